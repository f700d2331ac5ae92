// The pseudo-3D drawing of one frame, each part on its own: a full-height
// triangle into the span tables, plain and dithered; a radius-40 disc (its
// table built, the screen cleared, the disc merged); and the mode-$0C
// scroll upload that sends the line tables. Time per iteration is one
// frame's worth of that part.
#include <benchmark/benchmark.h>

#include "bench/bench_setup.h"

#include <cstring>

#include "game/framework/framework.h"
#include "game/video/video.h"
#include "machine/machine.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "runtime/hint_raster.h"
#include "runtime/kestron_platform.h"
#include "tests/support/game_fiber.h"
#include "tests/support/rom_builder.h"

namespace {

constexpr u32 k_left = k_line_scroll_a, k_rows = k_raster_table_0;

void power_on()
{
    bench_power_on();
    vt::test::RomBuilder().install();
}

void vertices()
{
    TriVertex* v = TriVertices();
    v[0].x = 160, v[0].y = 0;
    v[1].x = 10, v[1].y = 224;
    v[2].x = 310, v[2].y = 224;
}

void triangle(benchmark::State& state, bool dither)
{
    power_on();
    vertices();
    for (auto _ : state) {
        FrameToggle() = u8(~FrameToggle());
        u32 d[8] = {}, a[4] = {k_left, k_rows, 0, 0};
        if (dither)
            hc_Span_DrawTriangleDither(&d[0], &d[1], &d[2], &d[4], &d[5], &d[7], &a[0], &a[1]);
        else
            hc_Span_DrawTriangle(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &a[0], &a[1], &a[2], &a[3]);
        benchmark::DoNotOptimize(a[0]);
    }
    // The middle line is half the base wide.
    if (u16(at<const qz::mem<u16>>(k_left + 224)->get()) > 90) state.SkipWithError("the triangle was not drawn");
}

void no_wait() {}

}  // namespace

static void BM_TrianglePlain(benchmark::State& state) { triangle(state, false); }
BENCHMARK(BM_TrianglePlain)->Unit(benchmark::kMicrosecond);

static void BM_TriangleDither(benchmark::State& state) { triangle(state, true); }
BENCHMARK(BM_TriangleDither)->Unit(benchmark::kMicrosecond);

static void BM_Disc40(benchmark::State& state)
{
    power_on();
    for (auto _ : state) {
        FrameToggle() = u8(~FrameToggle());
        u32 d2 = 0, d3 = 0, d5 = 0, d6 = 0, a0 = k_left, a1 = k_rows, a2 = 0, a3 = 0;
        u16 d4 = 0, d3w = 0, d7 = 0;
        hc_Span_BuildCircle(40, &d2, &d3, &d4);
        hc_Span_ClearDrawDisc(40, 160, 112, &d3w, &d4, &d5, &d6, &d7, &a0, &a1, &a2, &a3);
        benchmark::DoNotOptimize(a0);
    }
    if (at<const qz::mem<u16>>(k_rows + 2 * 112)->get() != u16(40 - 112)) state.SkipWithError("the disc was not drawn");
}
BENCHMARK(BM_Disc40)->Unit(benchmark::kMicrosecond);

// Through the runtime as the V-int calls it: the mode table's jumps and
// the two 224-word transfers of the line tables.
static void BM_ScrollUpload0C(benchmark::State& state)
{
    power_on();
    for (u32 n = 0; n < 224; ++n) {
        *at<qz::mem<u16>>(k_line_scroll_a + 2 * n) = u16(n);
        *at<qz::mem<u16>>(k_line_scroll_b + 2 * n) = u16(0x100 + n);
    }
    ScrollMode() = 0x0C;
    hw::port_write16(k_vdp_control, 0x8134);  // display off, DMA on, as the V-int leaves it
    vt::test::on_fiber([&] {
        qz::flow::install(
            qz::flow::Host{mem_read16, mem_read32, mem_write16, mem_write32, nullptr, no_wait, qz_ram_code});
        qz::flow::g_regs.a7 = 0xFFFE00;
        for (auto _ : state) {
            qz::flow::g_regs.a[0] = k_vdp_control, qz::flow::g_regs.a[1] = k_vdp_data;
            qz::flow::g_regs.a[2] = 0xFF9910;
            qz::flow::call(0x00AE74);
            hw::port_write16(k_vdp_control, 0x8134);
        }
    });
    if (DmaCmdScratch() != 0x7C020082) state.SkipWithError("the upload did not run");
}
BENCHMARK(BM_ScrollUpload0C)->Unit(benchmark::kMicrosecond);
