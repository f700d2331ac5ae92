// One run of the road renderer (hc_Stage3_DrawRoad, called as a JSR): 18
// rows of a synthetic row table filling all 224 lines, the entries handing
// on by jumps. Reported in microseconds a run and as a share of rendering
// the dense synthetic frame (no wide view) in the same program. The run
// checks that the screen was filled.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "bench/bench_setup.h"
#include "bench/dense_frame.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "tests/support/game_fiber.h"

namespace {

constexpr u32 k_draw = 0x0406CC, k_row_table = 0x040C78, k_recip = 0x040ECA, k_last_word = 0x040EB6;

// Base line 224 and boundaries 12 lines apart from the bottom (the last
// row 20 lines): every row's accumulator high word is 8 x 224, so a word
// T puts its boundary at (16 x 224 x T) >> 16.
void set_up()
{
    bench_bare_ram();
    for (int n = 1; n < 64; ++n) bench_rom_words(k_recip + 2 * u32(n), {u16(1024 / n)});
    for (int r = 0; r < 18; ++r) {
        const int line = r < 17 ? 224 - 12 * (r + 1) : 0;
        const u16 t = u16((line * 4096 + 223) / 224);
        for (int p = 0; p < 16; ++p) bench_rom_words(k_row_table + 32 * u32(r + 1) + 2 * u32(p), {t});
        if (r == 17) bench_rom_words(k_last_word, {t});
        if (r == 16)  // its phase-0 word is the last row's
            bench_rom_words(k_row_table + 32 * 17 + 30, {t});
    }
    for (int p = 0; p < 16; ++p) bench_rom_words(k_row_table + 2 * u32(p), {0x0800});
    mem_write16(0xFFFFE016, 124);     // shake offset: base line 224
    mem_write16(0xFFFFE554, 0x9240);  // the raster table being built
    mem_write16(0xFFFFF5AE, 8);       // odometer: phase 1
}

void draw_road() { qz::flow::call(k_draw); }

double us_per(int n, void (*fn)())
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) fn();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / n;
}

}  // namespace

static void BM_DrawRoad(benchmark::State& state)
{
    set_up();
    double road_us = 0;
    vt::test::on_fiber([&] {
        for (auto _ : state) draw_road();
        road_us = us_per(200, draw_road);
    });
    // The top line of the last row is drawn: nothing was left to clear.
    if (mem_read16(0xFFFFF506 + 8 * 18 + 2) != 0) state.SkipWithError("the rows did not fill the screen");

    static std::unique_ptr<KVDP> frame = dense_frame();
    const double frame_us = us_per(20, [] {
        std::uint8_t out[512];
        for (int r = 0; r < 224; ++r) benchmark::DoNotOptimize(kvdp_render_scanline(frame.get(), r, out));
    });
    state.counters["road_us"] = road_us;
    state.counters["of_dense_frame"] = road_us / frame_us;
}
BENCHMARK(BM_DrawRoad)->Unit(benchmark::kMicrosecond);
