// The wide view's costs in 16:9 gameplay on synthetic work RAM and VRAM:
// - a game hook called within one sync interval (the extents cached), for
//   maps from 320 to 16,000 pixels wide, and the first call after a sync
//   point (the extents computed);
// - one wide gameplay frame: the set-up with its scroll shift, ten streamed
//   block columns of 14 block rows and the sprite moves through the journal,
//   224 lines with an H-interrupt rewriting a scroll word every fourth line,
//   and the undo. Its "ratio" counter compares it with rendering the
//   frame's 224 lines;
// - a full wide gameplay frame with its contents: 80 chip sprites moved, 256
//   margin pieces queued and sent, the set-up, 224 lines rendered with the
//   margin drawing on the line callback, and the undo; with the street
//   replica painting the margins (1) and without it (0);
// - the checks of a finished wide gameplay frame alone (ws_frame_check after
//   the frame was rendered into the framebuffer) on the street with bars of
//   40 on both sides, eight HUD sprites in the bars among 80, streamed
//   margins and the street replica, dumps and shots off: microseconds per
//   frame and the "ratio" to rendering the frame's 224 lines.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "enhance/enh_report.h"
#include "enhance/widescreen.h"
#include "enhance/ws_draw.h"
#include "enhance/ws_view.h"
#include "host/config/options.h"
#include "machine/machine.h"
#include "machine/machine_internal.h"
#include "runtime/arena.h"
#include "tests/support/wide_stage.h"

namespace {

using namespace vt::test;

void BM_HookWithinASyncInterval(benchmark::State& state)
{
    stage_wide(10, int(state.range(0)));
    g_platform.sync_count = 1;
    for (auto _ : state) benchmark::DoNotOptimize(ws_win_left());
    state.SetLabel(std::to_string(16 * state.range(0)) + " pixels");
}
BENCHMARK(BM_HookWithinASyncInterval)->Arg(20)->Arg(63)->Arg(1000);

void BM_HookAfterASyncPoint(benchmark::State& state)
{
    stage_wide(10, 63);
    std::uint64_t sync = 1;
    for (auto _ : state) {
        g_platform.sync_count = ++sync;
        benchmark::DoNotOptimize(ws_win_left());
    }
}
BENCHMARK(BM_HookAfterASyncPoint);

void render_lines()
{
    std::uint8_t out[512];
    for (int y = 0; y < 224; ++y) benchmark::DoNotOptimize(kvdp_render_scanline(&g_machine.vdp, y, out));
}

void wide_frame()
{
    ws_frame_setup();
    for (int y = 0; y < 224; ++y) {
        if ((y & 3) == 0) {  // an H-interrupt rewrites the next line's plane A word
            const std::uint32_t a = k_hscroll + 4 * (y + 1);
            ws_vram_touch(a);
            ws_vram_touch(a + 1);
            kvdp_store_vram_word(&g_machine.vdp, a, std::uint16_t(y));
        }
        ws_line(y);
    }
    ws_frame_check();
}

void BM_WideGameplayFrame(benchmark::State& state)
{
    stage_wide(10, 63);
    g_platform.sync_count = 1;
    wide_frame();
    // Rendering the frame's 224 lines on the wide canvas, for the ratio.
    using clock = std::chrono::steady_clock;
    constexpr int k_renders = 50;
    const auto r0 = clock::now();
    for (int i = 0; i < k_renders; ++i) render_lines();
    const double render_us = std::chrono::duration<double, std::micro>(clock::now() - r0).count() / k_renders;

    const auto t0 = clock::now();
    for (auto _ : state) wide_frame();
    const double frame_us =
        std::chrono::duration<double, std::micro>(clock::now() - t0).count() / double(state.iterations());
    state.counters["render_224_us"] = render_us;
    state.counters["ratio"] = frame_us / render_us;
}
BENCHMARK(BM_WideGameplayFrame)->Unit(benchmark::kMicrosecond);

void contents_frame()
{
    stage_margin_pieces();
    ws_frame_setup();
    std::uint8_t out[512];
    for (int y = 0; y < 224; ++y) {
        ws_line(y);
        benchmark::DoNotOptimize(kvdp_render_scanline(&g_machine.vdp, y, out));
    }
    ws_frame_check();
}

void BM_WideFrameContents(benchmark::State& state)
{
    stage_wide_contents(state.range(0) != 0);
    g_platform.sync_count = 1;
    contents_frame();
    for (auto _ : state) contents_frame();
    state.SetLabel(state.range(0) ? "street replica on" : "street replica off");
}
BENCHMARK(BM_WideFrameContents)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void check_stage()
{
    stage_wide(0, 20);  // a 320-pixel map: bars of 40 on both sides
    KVDP& v = g_machine.vdp;
    v.regs[16] = 0x03;
    nm_ram_write16(k_layer + 58, 128);
    nm_ram_write16(0xFFE55A, 12);
    nm_ram_write32(0xFFF50A, 0x00B40000);  // the street facade at its left end
    nm_ram_write16(0xFFDFF4, 0);
    for (std::uint32_t b = 0; b < 32; ++b) v.vram[32 * 0x410 + b] = 0x11;  // the HUD sprites' tile
    for (int n = 0; n < 80; ++n) {
        const std::uint32_t a = 0xF800 + 8 * n;
        // Entries 0-3 player 1's panel at game x 8..32, 4-7 player 2's at
        // 296..320: both moved 40 into the bars.
        const int x = n < 4 ? 136 + 8 * n : n < 8 ? 424 + 8 * (n - 4) : 128 + (n * 53) % 320;
        kvdp_store_vram_word(&v, a, std::uint16_t(128 + 16 + (n * 37) % 180));
        kvdp_store_vram_word(&v, a + 2, std::uint16_t(0x0500 | (n == 79 ? 0 : n + 1)));
        kvdp_store_vram_word(&v, a + 4, std::uint16_t(n < 8 ? 0x2410 : 0x2000 | (n * 5)));
        kvdp_store_vram_word(&v, a + 6, std::uint16_t(x));
    }
    ws_draw_power_on();
    ws_hud_tag(0x9B56, 0x9B56 + 32, 1);
    ws_hud_tag(0x9B56 + 32, 0x9B56 + 64, 2);
    ws_draw_sent();
}

void BM_WideFrameCheck(benchmark::State& state)
{
    check_stage();
    g_platform.sync_count = 1;
    using clock = std::chrono::steady_clock;
    auto render = [] {
        for (int y = 0; y < 224; ++y) {
            ws_line(y);
            render_framebuffer_line(y);
        }
    };
    // Rendering the frame's 224 lines into the framebuffer, for the ratio.
    ws_frame_setup();
    constexpr int k_renders = 20;
    const auto r0 = clock::now();
    for (int i = 0; i < k_renders; ++i) render();
    const double render_us = std::chrono::duration<double, std::micro>(clock::now() - r0).count() / k_renders;
    ws_frame_check();

    double total_us = 0;
    for (auto _ : state) {
        ws_frame_setup();
        render();
        const auto t0 = clock::now();
        ws_frame_check();
        const double us = std::chrono::duration<double, std::micro>(clock::now() - t0).count();
        total_us += us;
        state.SetIterationTime(us / 1e6);
    }
    const double check_us = total_us / double(state.iterations());
    state.counters["check_us"] = check_us;
    state.counters["render_224_us"] = render_us;
    state.counters["ratio"] = check_us / render_us;
    state.counters["street_pixels"] = double(g_enh.street.pixels) / double(state.iterations() + 1);
    state.counters["hud_bar_pixels"] = double(g_enh.hud_bars.pixels) / double(state.iterations() + 1);
}
BENCHMARK(BM_WideFrameCheck)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
