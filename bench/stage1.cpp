// One street frame of stage 1: the facade and sky scroll step (224 plane B
// lines and the fire's sway lines), then the V-int's fire frame (the tile
// DMA and 8 name rows) with one sign panel redrawn, all through the video
// chip's ports. The time per iteration is one frame's street work.
#include <benchmark/benchmark.h>

#include "bench/bench_setup.h"

#include "game/framework/framework.h"
#include "game/stage1/stage1.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "machine/machine.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "runtime/hint_raster.h"
#include "runtime/kestron_platform.h"
#include "tests/support/game_fiber.h"
#include "tests/support/rom_builder.h"

namespace {

constexpr u32 k_update = 0x015D34, k_vint_facade = 0x015C5E;
constexpr u32 k_art = 0xFF2000, k_signs = 0xFF3000;

void no_wait() {}

// Two fire records of 8 rows each (the second the last), a sine wave, and
// four signs of two slots each.
void plant(vt::test::RomBuilder& rom)
{
    for (u32 i = 0; i < 512; ++i) rom.put16(k_sine_base + 2 * i, u16(s16(((i % 64) - 32) * 256)));
    for (u32 k = 0; k < 2; ++k) {
        const u32 r = k_fire_anim_first + 20 * k;
        rom.put16(r, u16(800 * k)).put32(r + 2, 0x60000083).put16(r + 6, 7).put16(r + 8, 0x2000);
        rom.put16(r + 10, u16(224 * k)).put32(r + 12, 0x41000003).put16(r + 16, u16(4 * k)).put16(r + 18, k);
    }
    for (u32 sign = 0; sign < 4; ++sign)
        for (u32 slot = 0; slot < 2; ++slot)
            rom.put32(k_sign_table + 16 * sign + 8 * slot, 0x60000003 + (sign << 20))
                .put32(k_sign_table + 16 * sign + 8 * slot + 4, 0x100 * slot);
}

}  // namespace

static void BM_StreetFrame(benchmark::State& state)
{
    bench_power_on();
    vt::test::RomBuilder rom;
    plant(rom);
    rom.install();
    hw::port_write16(k_vdp_control, 0x8174);
    hw::port_write16(k_vdp_control, 0x8F02);
    FireArtBase() = k_art;
    mem_write32(k_art, 0x100);
    mem_write32(k_art + 4, 0x800);
    SignMapBase() = k_signs;
    StreetFxState() = k_street_fire_on;
    FireAnimPtr() = k_fire_anim_first;
    FireX() = 0x00A00000;
    ViewY() = 0x00080000;
    u32 frames = 0;
    vt::test::on_fiber([&] {
        qz::flow::install(
            qz::flow::Host{mem_read16, mem_read32, mem_write16, mem_write32, nullptr, no_wait, qz_ram_code});
        qz::flow::g_regs.a7 = 0xFFFE00;
        for (auto _ : state) {
            ViewX() = s32((frames & 0xFF) << 16 | 0x8000);  // the fire stays in reach of the view
            qz::flow::call(k_update);
            SignWanted()[frames & 3] = u8(SignWanted()[frames & 3] ^ k_sign_blasted);
            qz::flow::g_regs.a[0] = k_vdp_control;
            qz::flow::g_regs.a[1] = k_vdp_data;
            qz::flow::g_regs.a[2] = 0xFFFF9910;
            qz::flow::call(k_vint_facade);
            ++frames;
        }
    });
    if (FireSwayPhase() != u16(2 * frames) || SignDrawn()[0] != SignWanted()[0].get())
        state.SkipWithError("a frame did not sway the fire or redraw its sign");
}
BENCHMARK(BM_StreetFrame)->Unit(benchmark::kMicrosecond);
