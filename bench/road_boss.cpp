// One frame of the road-boss section's road: 20 road pieces moved (the
// road advances 1 unit), projected through the segment table and queued
// in the sprite lists (hc_Boss_Moltrip_RoadHazardPlace each, called as a
// JSR), and one step of the road schedule that places two pieces (a
// hazard in a random lane and a right split) and then waits. Every
// distance shows one frame, so the frame changes are free. Before each
// frame the sprite list is emptied, the pool and object list are made
// anew (140 blocks, included in the time), the pieces go back to their
// distances and the schedule to its start; the time per iteration is one
// frame. The run checks that all 20 pieces were queued and that both new
// pieces were made.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/bench_setup.h"
#include "game/actors/actors.h"
#include "game/objects/objects.h"
#include "game/sprites/sprites.h"
#include "game/stage3/stage3.h"
#include "game/video/video.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "tests/support/game_fiber.h"

// The hazard's hit neighbours, which a frame without hits never reaches.
QZ_ROUTINE(0x0107DE, Hitbox_CanHitTarget, (u32* d0, u16* d1, u32* a1, u32 a2, qz::Flags* cc))
{
    (void)d0, (void)d1, (void)a1, (void)a2, (void)cc;
}

namespace {

constexpr u32 k_place = 0x03DE80, k_step = 0x03DC94;
constexpr u32 k_schedule = 0x062000;
constexpr u16 k_frame = 0x0010, k_residency = 0x8010;
constexpr int k_pieces = 20;
constexpr u32 k_pieces_ram = 0xFFFF9000;  // outside the pool
constexpr u32 k_schedule_actor = 0xFFFF9E20;

u32 piece_obj(int i) { return k_pieces_ram + 180 * u32(i); }
u32 piece_sprite(int i) { return piece_obj(i) + 90; }

void set_up()
{
    bench_bare_ram();
    for (u32 k = 0; k <= 160; ++k) bench_rom_words(0x03DF04 + 2 * k, {k_frame});
    bench_rom_words(k_rom_frames + k_frame, {k_residency});
    // Spawn0 in a random lane, Spawn1 in lane 1, both without a wait; Wait 0.
    bench_rom_words(k_schedule, {0x0800, 0x2900, 0x0100});
    for (int s = 1; s <= 20; ++s) {
        road::RoadSegment& seg = road::RoadSegments()[s];
        seg.screen_y = s16(200 - 8 * s);
        seg.priority = s16(200 - 8 * s);
        seg.shift = s16(-4 * s);
        seg.scale = s16(4096 - 150 * s);
    }
    road::RoadSpriteCentreX() = 128;
    road::RoadSpriteCentreY() = 20;
    road::RoadAdvance() = 1;
    for (int i = 0; i < k_pieces; ++i) {
        Vm2Obj* obj = at<Vm2Obj>(piece_obj(i));
        obj->x = u16(28 + 56 * (i % 7));
        at<Vm2Sprite>(piece_sprite(i))->frames[0] = k_frame;
    }
}

void frame()
{
    u32 a0 = 0, a1 = 0;
    hc_Spr_ResetList(&a0, &a1);
    hc_ObjPool_Init(k_pool_blocks, k_pool_first);
    hc_Obj_InitList();
    auto& regs = qz::flow::g_regs;
    for (int i = 0; i < k_pieces; ++i) {
        at<Vm2Obj>(piece_obj(i))->y = u16(1 + 110 * i);
        regs.a[5] = piece_sprite(i);
        regs.a[6] = piece_obj(i);
        qz::flow::call(k_place);
    }
    road_sched::RoadSchedPhase() = 0;
    road_sched::RoadSchedWait() = 0;
    const u32 block = k_schedule_actor + 90;
    at<Vm2Block>(block)->coroutine[2] = k_schedule;
    regs.a[4] = block;
    regs.a[6] = k_schedule_actor;
    qz::flow::call(k_step);
}

}  // namespace

static void BM_RoadFrame(benchmark::State& state)
{
    set_up();
    vt::test::on_fiber([&] {
        for (auto _ : state) frame();
    });
    if (SpriteSlotsLeft() != k_sprite_slots - k_pieces) state.SkipWithError("not every piece was queued");
    if (ObjPoolFreeCount() != k_pool_blocks - 8) state.SkipWithError("the schedule did not make both pieces");
}
BENCHMARK(BM_RoadFrame)->Unit(benchmark::kMicrosecond);
