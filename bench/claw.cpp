// One frame of the crane claw's drawing: the claw transform's matrix, then
// 21 balls (a chain of 12, three fingers of 3) projected with the real 3D
// kit, their frames kept (each frame change free) and each added to the
// depth-sorted sprite list. The time per iteration is one frame's drawing.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/bench_setup.h"

#include "game/video/video.h"
#include "machine/machine.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "tests/support/game_fiber.h"
#include "tests/support/rom_builder.h"

namespace {

constexpr u32 k_draw = 0x01EA88;
constexpr u32 k_claw = 0xFFB000, k_slots = 0xFFFFB100, k_fingers = 0xFFFFB200;
constexpr u32 k_pieces = 0x100000, k_art = 0x101000;
constexpr u16 k_resident = 0x8010;
constexpr u32 k_entry = 0xFFA774;

void no_wait() {}

// A sine wave, frame word 0 (two pieces, art resident) for every size over
// depth, 12 chain balls and 9 finger balls spread around the model's
// origin.
void plant(vt::test::RomBuilder& rom)
{
    for (u32 i = 0; i < 640; ++i) rom.put16(k_sine_base + 2 * i, u16(s16(((i % 64) - 32) * 512)));
    bench_plant_two_pieces(rom, k_pieces, k_art);
    rom.put16(k_rom_frames, k_resident).put32(k_rom_frames + 2, k_pieces).put32(k_rom_frames + 6, k_art);
    for (u32 q = 0; q < 32; ++q) rom.put16(0x01EBCE + 2 * q, 0);
    for (u32 i = 0; i < 12; ++i) {
        const u32 r = 0x01EC0E + 10 * i;
        rom.put16(r, u16(s16(8 * i - 40))).put16(r + 2, u16(s16(-20 * i))).put16(r + 4, u16(s16(4 * i)));
        rom.put16(r + 6, 600).put16(r + 8, 0x2000);
    }
    rom.install();
    for (u32 f = 0; f < 3; ++f) {
        for (u32 k = 0; k < 3; ++k) {
            const u32 r = k_fingers + 0x40 * f + 10 * k;
            mem_write16(r, u16(s16(20 * f - 20)));
            mem_write16(r + 2, u16(270 + 10 * k));
            mem_write16(r + 4, u16(s16(10 * k - 10)));
            mem_write16(r + 6, 450);
            mem_write16(r + 8, 0x2000);
        }
        mem_write16(k_claw + 16 + 2 * f, u16(k_fingers + 0x40 * f));
    }
    *at<qz::mem<u16>>(0xFF0000u | k_resident) = u16(k_entry);
    *at<qz::mem<u16>>(k_entry + 6) = 0x0100;
    *at<qz::mem<u16>>(k_entry + 8) = 0x0200;
    mem_write16(k_claw + 14, u16(k_slots));
    mem_write16(k_claw + 62, 200);
    mem_write16(k_claw + 66, 40);
    // The claw transform: turned a little on every axis, 16 units deep.
    mem_write16(0xFFF3C4, 24);
    mem_write16(0xFFF3C8, 40);
    mem_write16(0xFFF3CC, 0xFFE0);
    mem_write32(0xFFF3D8, 0x00100000);
}

}  // namespace

// The claw unit's other neighbours, which its drawing never reaches.
QZ_ROUTINE(0x008F0E, Obj_Spawn,
           (u32* d0, u16* d1, u16 d4, u16 d5, u16* d7, u32* a0, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d4, (void)d5, (void)d7, (void)a0, (void)a3, (void)a4, (void)a5, (void)a6;
}
QZ_ROUTINE_R(0x008780, ObjPool_Clear, (u32 a0), u32, d0)
{
    (void)a0;
    return 0;
}
QZ_ROUTINE(0x00AC1E, Pal_LoadLine3, (u32* a0, u32* a1, qz::Flags* cc)) { (void)a0, (void)a1, (void)cc; }
QZ_ROUTINE(0x010614, EnemyAtk_HitKnock,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32 a2, u32 a3,
            u32* a4, u32 a5, u32* a6, qz::Flags* cc))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a2, (void)a3;
    (void)a4, (void)a5, (void)a6, (void)cc;
}

static void BM_ClawDraw(benchmark::State& state)
{
    bench_power_on();
    vt::test::RomBuilder rom;
    plant(rom);
    u32 frames = 0, added = 0;
    vt::test::on_fiber([&] {
        qz::flow::install(
            qz::flow::Host{mem_read16, mem_read32, mem_write16, mem_write32, nullptr, no_wait, nullptr});
        qz::flow::g_regs.a7 = 0xFFFE00;
        for (auto _ : state) {
            u32 a0 = 0, a1 = 0;
            hc_Spr_ResetList(&a0, &a1);
            const u16 pool = SprSortedPool();
            qz::flow::g_regs.a[6] = k_claw;
            qz::flow::call(k_draw);
            added = u16(pool - SprSortedPool()) / 18u;
            ++frames;
        }
    });
    if (qz::flow::g_regs.a7 != 0xFFFE00 || mem_read16(k_slots + 40) != 0 || frames == 0 || added != 21)
        state.SkipWithError("a frame did not draw the 21 balls with their frames unchanged");
}
BENCHMARK(BM_ClawDraw)->Unit(benchmark::kMicrosecond);
