// One frame of diagonal map streaming: the layer's scroll step crossing a
// block boundary on both axes (a 16-block column and a 22-block row queued
// in the tile queue), then the queue's flush through the video chip's
// ports into VRAM. The time per iteration is one frame's streaming.
#include <benchmark/benchmark.h>

#include "bench/bench_setup.h"

#include <cstring>

#include "game/video/video.h"
#include "game/world/world.h"
#include "machine/machine.h"
#include "machine/machine_internal.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "runtime/hint_raster.h"
#include "runtime/kestron_platform.h"
#include "tests/support/game_fiber.h"
#include "tests/support/rom_builder.h"

namespace {

constexpr u32 k_header = 0x020000, k_cells = 0x030000, k_blocks = 0x040000, k_empty = 0x020100;
constexpr u32 k_scroll_step = 0x012A28;
constexpr u16 k_width = 64, k_height = 32;

void no_wait() {}

// A synthetic map of distinct blocks and a header whose other entries
// point at an empty table.
void plant_map(vt::test::RomBuilder& rom)
{
    const u32 targets[8] = {k_empty, k_empty, k_cells, k_blocks, k_empty, k_empty, k_empty, k_empty};
    for (u32 k = 0; k < 8; ++k) rom.put32(k_header + 4 * k, targets[k] - (k_header + 4 * k));
    rom.put16(k_cells, k_width).put16(k_cells + 2, k_height);
    for (u32 i = 0; i < u32(k_width) * k_height; ++i) {
        rom.put16(k_cells + 4 + 2 * i, u16(8 * i));
        rom.put32(k_blocks + 8 * i, (4 * i) << 16 | (4 * i + 1));
        rom.put32(k_blocks + 8 * i + 4, (4 * i + 2) << 16 | (4 * i + 3));
    }
}

}  // namespace

// The layer unit's camera step calls the camera's tracking; no frame here
// runs it.
QZ_ROUTINE(0x00943E, Camera_TrackPlayersX, (u32* d0, u32* d1, u32* d2)) { (void)d0, (void)d1, (void)d2; }

static void BM_DiagonalStreamingFrame(benchmark::State& state)
{
    bench_power_on();
    vt::test::RomBuilder rom;
    plant_map(rom);
    rom.install();
    hw::port_write16(k_vdp_control, 0x8134);
    hw::port_write16(k_vdp_control, 0x8F02);

    hc_Layer_SetPlanes64x64();
    LayerA().name_table = 0xC000;
    u16 d0 = 0x0100, d1 = 0, d6 = 0;
    u32 d2 = 0, a1 = 0, a2 = 0, a3 = 0, a4 = 0;
    hc_Layer_Init(&d0, &d1, &d2, &d6, k_header, &a1, &a2, &a3, &a4, k_layer_a);
    hc_Layer_ResetTileQueue();
    bool full = true;
    vt::test::on_fiber([&] {
        qz::flow::install(
            qz::flow::Host{mem_read16, mem_read32, mem_write16, mem_write32, nullptr, no_wait, qz_ram_code});
        qz::flow::g_regs.a7 = 0xFFFE00;
        for (auto _ : state) {
            LayerA().pending_x = 16;
            LayerA().pending_y = 16;
            qz::flow::g_regs.a[6] = k_layer_a;
            qz::flow::call(k_scroll_step);
            full = full && TileQueuePtr() == k_tile_queue + 464;
            u16 count = 0;
            u32 r3 = 0, r4 = 0;
            hc_Layer_FlushTileQueue(&count, k_vdp_control, k_vdp_data, &r3, &r4);
        }
    });
    if (!full || TileQueuePtr() != k_tile_queue) state.SkipWithError("a frame did not queue a column and a row");
}
BENCHMARK(BM_DiagonalStreamingFrame)->Unit(benchmark::kMicrosecond);
