// The high frame rate's costs on a synthetic stage (64 x 32 cells of varied
// tiles in both planes, per-line horizontal scroll, 120 Hz, no wide view):
// - one in-between picture at t = 0.5 from a pair of captures with nothing
//   moved (0), one 32-line sprite moved (1) and plane A's scroll moving on
//   every line (2), in microseconds a picture; its "ratio" counter compares
//   it with rendering the frame's 224 lines;
// - one frame's capture: begin, 224 lines and end, without the rendering.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "enhance/hf_capture.h"
#include "enhance/hf_display.h"
#include "enhance/present.h"
#include "host/config/options.h"
#include "machine/machine.h"
#include "machine/machine_internal.h"
#include "runtime/arena.h"
#include "tests/support/wide_stage.h"

namespace {

using namespace vt::test;

constexpr std::uint32_t k_sat = 0xF800;
constexpr std::uint32_t k_ram_sat = 0xFF9B56;

void stage()
{
    stage_machine();
    KVDP& v = g_machine.vdp;
    for (int i = 0; i < 64; ++i) kvdp_store_cram(&v, std::uint32_t(2 * i), std::uint16_t(i * 0x0246 & 0x0EEE));
    g_opt.high_fps = 120;
    g_opt.widescreen = 0;
    nm_ram_write16(0xFFF602, 0x1100);
    hf_reset_for_test();
}

void scroll(int shift)
{
    for (int line = 0; line < 224; ++line) {
        kvdp_store_vram_word(&g_machine.vdp, k_hscroll + 4 * line, std::uint16_t(line / 2 + shift));
        kvdp_store_vram_word(&g_machine.vdp, k_hscroll + 4 * line + 2, std::uint16_t(line / 4));
    }
}

// A 2 x 4 cell sprite (32 lines) at x, its owner noted and walked.
void sprite(int x)
{
    const std::uint16_t words[4] = {std::uint16_t(128 + 80), 0x0700, 0x0100, std::uint16_t(128 + x)};
    for (int i = 0; i < 4; ++i) {
        nm_ram_write16(k_ram_sat + 2 * std::uint32_t(i), words[i]);
        kvdp_store_vram_word(&g_machine.vdp, k_sat + 2 * std::uint32_t(i), words[i]);
    }
    hf_spr_owner(0xFFAD54);
    hf_spr_add(0x9000);
    hf_spr_owner(0);
    hf_spr_node(0x9000, std::int16_t(x), 80, 0);
    hf_spr_walk_end(1);
}

void capture(bool render)
{
    int stride = 0, w = 0, h = 0;
    std::uint32_t* fb = nm_framebuffer(&stride, &w, &h);
    std::uint8_t idx[k_kvdp_max_width];
    hf_display_begin();
    for (int y = 0; y < 224; ++y) {
        hf_display_line(y);
        if (!render) continue;
        const int n = kvdp_render_scanline(&g_machine.vdp, y, idx);
        for (int x = 0; x < n; ++x) fb[y * stride + x] = nm_palette()[idx[x]];
    }
    hf_display_end();
}

double render_224_us()
{
    using clock = std::chrono::steady_clock;
    std::uint8_t out[k_kvdp_max_width];
    constexpr int k_renders = 50;
    const auto r0 = clock::now();
    for (int i = 0; i < k_renders; ++i)
        for (int y = 0; y < 224; ++y) benchmark::DoNotOptimize(kvdp_render_scanline(&g_machine.vdp, y, out));
    return std::chrono::duration<double, std::micro>(clock::now() - r0).count() / k_renders;
}

void BM_InBetweenPicture(benchmark::State& state)
{
    using clock = std::chrono::steady_clock;
    const int kind = int(state.range(0));
    stage();
    scroll(0);
    sprite(100);
    capture(true);
    hf_frame_done();
    scroll(kind == 2 ? 8 : 0);
    sprite(kind == 1 ? 110 : 100);
    capture(true);
    static std::uint32_t picture[512 * 480];
    const double render_us = render_224_us();
    const auto t0 = clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(hf_interpolate(1, picture, 512, 320, 224, 0.5));
    const double us = std::chrono::duration<double, std::micro>(clock::now() - t0).count() / double(state.iterations());
    state.counters["us_per_picture"] = us;
    state.counters["render_224_us"] = render_us;
    state.counters["ratio"] = us / render_us;
    static const char* const labels[] = {"nothing moved", "one sprite moved over 32 lines", "scroll moving on every line"};
    state.SetLabel(labels[kind]);
}
BENCHMARK(BM_InBetweenPicture)->Arg(0)->Arg(1)->Arg(2);

void BM_FrameCapture(benchmark::State& state)
{
    using clock = std::chrono::steady_clock;
    stage();
    scroll(0);
    sprite(100);
    const auto t0 = clock::now();
    for (auto _ : state) {
        capture(false);
        hf_frame_done();
    }
    state.counters["us_per_frame"] =
        std::chrono::duration<double, std::micro>(clock::now() - t0).count() / double(state.iterations());
}
BENCHMARK(BM_FrameCapture);

}  // namespace
