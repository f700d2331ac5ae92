// The text map: a script filling all 28 rows with 35 characters of text and
// a five-digit number each (1,120 characters), and the upload of the whole
// buffer as 28 row entries of the DMA queue. Times per iteration are one
// script run and one upload; per_char is the script's time per character
// written.
#include <benchmark/benchmark.h>

#include "bench/bench_setup.h"

#include <vector>

#include "game/hud/hud.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/arena.h"
#include "runtime/hint_raster.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "tests/support/game_fiber.h"
#include "tests/support/rom_builder.h"

namespace {

constexpr u32 k_table = 0x030000, k_script = 0x040000, k_numbers = 0xFFF700;
constexpr u32 k_run = 0x01438C;
constexpr int k_chars = k_textmap_rows * k_textmap_columns;

void no_wait() {}

void install_flow()
{
    qz::flow::install(
        qz::flow::Host{mem_read16, mem_read32, mem_write16, mem_write32, nullptr, no_wait, qz_ram_code});
    qz::flow::g_regs.a7 = 0xFFFE00;
}

// Per row: the cursor to its start, a text of 35 characters (with its count
// byte an even length: no pad), then the row's number, 10000 and up.
void plant_script(vt::test::RomBuilder& rom)
{
    for (u32 c = 32; c < 128; ++c) rom.put16(k_table + 2 * (c - 32), u16(0x0100 + c));
    std::vector<u8> s;
    auto word = [&](u16 w) {
        s.push_back(u8(w >> 8));
        s.push_back(u8(w));
    };
    for (int row = 0; row < k_textmap_rows; ++row) {
        word(0x0022);
        s.push_back(0);
        s.push_back(u8(2 * row));
        word(0x0058);
        s.push_back(35);
        for (int i = 0; i < 35; ++i) s.push_back(u8('A' + (row + i) % 26));
        word(0x00A0);
        word(u16(k_numbers >> 16));
        word(u16(k_numbers + 2 * u32(row)));
    }
    word(0x0000);
    rom.bytes(k_script, s);
}

void set_up()
{
    bench_power_on();
    vt::test::RomBuilder rom;
    plant_script(rom);
    rom.install();
    TextMapState().char_table = k_table;
    TextMapState().attr_base = 0x2000;
    for (int row = 0; row < k_textmap_rows; ++row) mem_write16(k_numbers + 2 * u32(row), u16(10000 + 1111 * row));
    PlaneGeometry().plane_a = 0xC000;
    PlaneGeometry().row_stride = 128;
}

}  // namespace

static void BM_TextMapFillScript(benchmark::State& state)
{
    set_up();
    vt::test::on_fiber([&] {
        install_flow();
        for (auto _ : state) {
            qz::flow::g_regs.a[0] = k_script;
            qz::flow::call(k_run);
        }
    });
    // The last row's number ends the last row.
    if (TextMapBuffer()[k_chars - 1] != u16(0x2100 + '0' + (10000 + 1111 * 27) % 10))
        state.SkipWithError("the script did not fill the last cell");
    state.counters["per_char"] =
        benchmark::Counter(double(k_chars), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TextMapFillScript)->Unit(benchmark::kMicrosecond);

static void BM_TextMapUpload(benchmark::State& state)
{
    set_up();
    bool queued = true;
    vt::test::on_fiber([&] {
        install_flow();
        for (auto _ : state) {
            hc_DMA_ResetQueue();
            DmaBudgetLeft() = 1000;
            u32 d0 = 0, d1 = 0, d2 = 0, a0 = 0;
            u16 d3 = 0, d4 = 0, d5 = 0, d6 = 0, d7 = 0;
            hc_TextMap_Upload(&d0, &d1, &d2, &d3, &d4, &d5, &d6, &d7, &a0);
            queued = queued && d0 == 0 && d7 == 0xFFFF;
        }
    });
    if (!queued) state.SkipWithError("an upload was refused");
}
BENCHMARK(BM_TextMapUpload)->Unit(benchmark::kMicrosecond);
