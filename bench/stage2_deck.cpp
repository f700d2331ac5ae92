// The lift section's per-frame drawing work. A tilting deck frame: the
// scroll update's tilt machine (rumble, slope, drift, pivot and a piece of
// debris now and then) and the tilt drawing through the real fills, with
// the upper picture split off. A lift frame: the shaft's column scroll and
// the lift's V-int handler with its column transfer. Time per iteration is
// one frame of that work.
#include <benchmark/benchmark.h>

#include "bench/bench_setup.h"

#include "game/stage2/stage2.h"
#include "game/video/video.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "runtime/hint_raster.h"
#include "runtime/kestron_platform.h"
#include "tests/support/game_fiber.h"
#include "tests/support/rom_builder.h"

using namespace lift;

// The deck's neighbours that are not measured: the players' control bits,
// the layer step of the ride and the debris effect.
QZ_ROUTINE(0x01056A, Player_SetBits300All, ([[maybe_unused]] u32* a0)) {}
QZ_ROUTINE(0x010598, Player_ClearBits300All, ([[maybe_unused]] u32* a0)) {}
QZ_ROUTINE(0x012A28, Layer_ScrollStep, ()) {}
QZ_ROUTINE(0x00923C, Fx_RunScriptNoParent, ([[maybe_unused]] u32* a6)) {}
QZ_ROUTINE_NZ(0x008B7E, VIntObj_New, (u32* d0, [[maybe_unused]] u32 a0, [[maybe_unused]] u32* a1,
                                      [[maybe_unused]] u32* a6))
{
    *d0 = 0xFFFFFFFF;
}

namespace {

// A 5-group shaft table and eight debris scripts in the ROM image.
void power_on()
{
    bench_power_on();
    vt::test::RomBuilder rom;
    rom.put16(0x024642, 4);
    for (u32 g = 0; g < 5; ++g) rom.put16(0x024644 + 4 * g, 3).put16(0x024646 + 4 * g, u16(256 << g));
    for (u32 i = 0; i < 8; ++i) rom.put32(0x024360 + 4 * i, 0x070000);
    rom.install();
}

// Midway through a tilt to the left, the fight on and the hull in view.
void tilting()
{
    DeckSlope() = -0x0C00;
    DeckSlopeSpeed() = -0x40;
    DeckSlopeTarget() = -0x1800;
    DeckDriftSpeed() = 0x20000;
    DeckPivotX() = 100 << 16;
    DeckPivotSpeed() = -0x20000;
}

}  // namespace

static void BM_DeckTiltFrame(benchmark::State& state)
{
    power_on();
    DeckMode() = 1;
    DeckFloorY() = 196;
    DeckPivotTarget() = 40 << 16;
    DeckFightStarted() = 1;
    DeckUpperScrollX() = -70 << 16;
    DeckUpperScrollY() = -60 << 16;
    bench_on_runtime([&] {
        for (auto _ : state) {
            tilting();
            qz::flow::call(0x0241FC);
        }
    });
    if (DeckSplitLine() < 64 || DeckSlope() == -0x0C00) state.SkipWithError("the deck was not drawn");
}
BENCHMARK(BM_DeckTiltFrame)->Unit(benchmark::kMicrosecond);

static void BM_LiftFrame(benchmark::State& state)
{
    power_on();
    LiftViewY() = 3000 << 16;
    hw::port_write16(k_vdp_control, 0x8134);  // display off, DMA on, as the V-int leaves it
    bench_on_runtime([&] {
        for (auto _ : state) {
            qz::flow::call(0x02461C);
            qz::flow::g_regs.a[0] = k_vdp_control, qz::flow::g_regs.a[1] = k_vdp_data;
            qz::flow::g_regs.a[2] = 0xFF9910;
            qz::flow::call(0x0244A8);
        }
    });
    if (DeckColumnsA()[0] != 3000 || mem_read32(0xFFE562) != 0x024526) state.SkipWithError("the lift was not drawn");
}
BENCHMARK(BM_LiftFrame)->Unit(benchmark::kMicrosecond);
