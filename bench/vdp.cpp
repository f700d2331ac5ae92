// Scanline renderer throughput on a dense synthetic frame: both planes
// full of varied tiles with per-line horizontal and per-column vertical
// scroll, a window strip, 80 sprites of mixed sizes, shadow/highlight on;
// and on a light one (one plane, eight sprites). The reference renderer
// runs the same frames beside it, so the speed-up is read from one run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/dense_frame.h"
#include "tests/support/kvdp_reference.h"

namespace {

void BM_RenderLine(benchmark::State& state) {
    auto v = dense_frame();
    kvdp_set_ws_extra(static_cast<int>(state.range(0)));
    kvdp_set_ws_canvas(state.range(0) ? 400 : 0);
    std::uint8_t out[512];
    int r = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kvdp_render_scanline(v.get(), r, out));
        benchmark::ClobberMemory();
        r = r == 223 ? 0 : r + 1;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("lines");
    kvdp_set_ws_extra(0);
    kvdp_set_ws_canvas(0);
}
BENCHMARK(BM_RenderLine)->Arg(0)->Arg(40);

using RenderFn = int (*)(KVDP*, int, std::uint8_t*);

// Whole 224-line frames; range(0) the extra columns a side (40: the
// 400-pixel canvas).
void render_frames(benchmark::State& state, std::unique_ptr<KVDP> v, RenderFn render) {
    kvdp_set_ws_extra(static_cast<int>(state.range(0)));
    kvdp_set_ws_canvas(state.range(0) ? 400 : 0);
    std::uint8_t out[512];
    for (auto _ : state) {
        for (int r = 0; r < 224; ++r) benchmark::DoNotOptimize(render(v.get(), r, out));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
    kvdp_set_ws_extra(0);
    kvdp_set_ws_canvas(0);
}

void BM_RenderFrame(benchmark::State& state) { render_frames(state, dense_frame(), kvdp_render_scanline); }
BENCHMARK(BM_RenderFrame)->Arg(0)->Arg(40);

void BM_RenderFrameReference(benchmark::State& state) {
    render_frames(state, dense_frame(), kvdp_reference_render_scanline);
}
BENCHMARK(BM_RenderFrameReference)->Arg(0)->Arg(40);

void BM_RenderFrameLight(benchmark::State& state) { render_frames(state, light_frame(), kvdp_render_scanline); }
BENCHMARK(BM_RenderFrameLight)->Arg(0)->Arg(40);

void BM_RenderFrameLightReference(benchmark::State& state) {
    render_frames(state, light_frame(), kvdp_reference_render_scanline);
}
BENCHMARK(BM_RenderFrameLightReference)->Arg(0)->Arg(40);

} // namespace
