// The flight sections' per-frame drawing work. A corridor frame: the
// corridor's phases and band rows, then its ramps, band and flat rows over
// the real fills. A clouds frame: the cloud bank's plane A lines and the
// sky's plane B lines. A beam-ship frame: the sky, then the beam's triangle
// and the spot's disc through the real span routines. Time per iteration is
// one frame of that work.
#include <benchmark/benchmark.h>

#include "bench/bench_setup.h"

#include "game/stage2/stage2.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "runtime/hint_raster.h"
#include "tests/support/game_fiber.h"
#include "tests/support/rom_builder.h"

using namespace flight;

// The cloud bank's layer step is not measured.
QZ_ROUTINE(0x012A28, Layer_ScrollStep, ()) {}

namespace {

// Band speeds and a sine table in the ROM image; the next raster table.
void power_on()
{
    bench_power_on();
    vt::test::RomBuilder rom;
    for (u32 i = 0; i < 32; ++i) rom.put32(0x024880 + 4 * i, 0x8000 * i + 0x10000);
    for (u32 i = 0; i < 512; ++i) rom.put16(k_sine_base + 2 * i, u16(s16((i & 255) * 128 - 16384)));
    rom.install();
    RasterNext() = 0xA000;
}

}  // namespace

static void BM_CorridorFrame(benchmark::State& state)
{
    power_on();
    Camera().y = 37 << 16;
    bench_on_runtime([&] {
        for (auto _ : state) {
            FlightDistance() = FlightDistance() + 384;
            qz::flow::call(0x024824);
        }
    });
    if (CorridorLinesLeft() > 0) state.SkipWithError("the corridor was not drawn");
}
BENCHMARK(BM_CorridorFrame)->Unit(benchmark::kMicrosecond);

static void BM_CloudsFrame(benchmark::State& state)
{
    power_on();
    ViewY() = 20 << 16;
    bench_on_runtime([&] {
        qz::flow::call(0x0334B4);  // the wobble table, once per clouds start
        for (auto _ : state) {
            LayerA().x = 2000;
            qz::flow::call(0x03342E);
        }
    });
    if (CloudWobblePhase() == 0 || SkyScrollFast() == 0) state.SkipWithError("the clouds were not drawn");
}
BENCHMARK(BM_CloudsFrame)->Unit(benchmark::kMicrosecond);

static void BM_BeamShipFrame(benchmark::State& state)
{
    power_on();
    BeamSpotRadius() = 24;
    bench_on_runtime([&] {
        for (auto _ : state) {
            TriVertex* v = TriVertices();
            v[0].x = 260, v[0].y = 40;   // the ship
            v[1].x = 120, v[1].y = 170;  // the spot
            qz::flow::call(0x033A88);
        }
    });
    if (SkyScrollFast() == 0 || TriVertices()[2].y == 0) state.SkipWithError("the beam was not drawn");
}
BENCHMARK(BM_BeamShipFrame)->Unit(benchmark::kMicrosecond);
