// Scanline renderer throughput on a dense synthetic frame: both planes
// full of varied tiles with per-line horizontal and per-column vertical
// scroll, a window strip, 80 sprites of mixed sizes, shadow/highlight on.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/dense_frame.h"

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

void BM_RenderFrame(benchmark::State& state) {
    auto v = dense_frame();
    kvdp_set_ws_extra(static_cast<int>(state.range(0)));
    kvdp_set_ws_canvas(state.range(0) ? 400 : 0);
    std::uint8_t out[512];
    for (auto _ : state) {
        for (int r = 0; r < 224; ++r) benchmark::DoNotOptimize(kvdp_render_scanline(v.get(), r, out));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
    kvdp_set_ws_extra(0);
    kvdp_set_ws_canvas(0);
}
BENCHMARK(BM_RenderFrame)->Arg(0)->Arg(40);

} // namespace
