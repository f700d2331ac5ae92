// The road-boss section's steering actor, which sets the road's speed and
// its two steering inputs from its own position, and the swirl at the far
// end of the road, which the section runner gives a turn every frame
// outside the object list.
#include "game/actors/actors.h"
#include "game/motion/m68k_math.h"
#include "game/stage3/stage3.h"
#include "qz_routines.h"

using namespace road;

namespace {

constexpr u32 k_steer_script = 0x03DA8C;
constexpr u32 k_swirl_script = 0x03DBC6;
// The lateral position of the road's middle lane.
constexpr s16 k_road_middle = 196;

}  // namespace

// A 4-block boss actor at (D4, D5) with its two first coroutines idle and
// its speed variables cleared; a full pool abandons the caller.
QZ_ROUTINE(0x03DA64, Boss_Moltrip_SpawnRoadSteer, (u16 d4, u16 d5, u32* d7, u32 a4, u32* a6, qz::Flags* cc))
{
    u32 d0 = 0, a0 = 0, a3 = 0, a5 = 0;
    u16 d1 = 0;
    qz::Flags spawn_cc{};
    Obj_SpawnBossOrQuit(&d0, &d1, d4, d5, d7, &a0, k_steer_script, &a3, &a4, &a5, a6, &spawn_cc);
    Vm2Block* block = at<Vm2Block>(a4);
    block->coroutine[0] = k_vm2_idle_coroutine;
    block->coroutine[1] = k_vm2_idle_coroutine;
    block->var[0] = 0;
    block->var[1] = 0;
    block->var[2] = 0;
    cc->n = false;
    cc->z = true;
    cc->v = false;
    cc->c = false;
}

// Operands T (whole target speed) and R (8.8 step). The step long at +36
// covers variable 1, the target's fraction word, so the target long reads
// T:(R's whole part with its sign).
QZ_ROUTINE_NZ(0x03DB50, Boss_Moltrip_SetRoadSpeed, (u32* d0, u32* a2, Vm2Block* a4))
{
    a4->var[0] = mem_read16(*a2);
    a4->var[1] = 0;
    *d0 = u32(s32(s16(mem_read16(*a2 + 2)))) << 8;
    a4->var[1] = u16(*d0 >> 16);
    a4->var[2] = u16(*d0);
    *a2 += 4;
}

// One step of the speed toward the target without passing it, and the
// actor's position / 16 as the steering inputs.
QZ_ROUTINE_NZ(0x03DB66, Boss_Moltrip_SteerRoad, (u32* d0, u32* d1, u32* d2, Vm2Block* a4, const Vm2Obj* a6))
{
    *d1 = u32(a4->var[1]) << 16 | a4->var[2];
    *d2 = u32(a4->var[0]) << 16 | a4->var[1];
    const s32 target = s32(*d2);
    const s32 speed = RoadSpeed();
    if (speed >= target) {
        const s32 next = s32(u32(speed) - *d1);
        RoadSpeed() = next > target ? next : target;
    } else {
        const s32 next = s32(u32(speed) + *d1);
        RoadSpeed() = next < target ? next : target;
    }
    RoadSteerX() = s32(m68k::asr(u32(a6->x) << 16 | a6->x_frac, 4));
    RoadSteerY() = s32(m68k::asr(u32(a6->y) << 16 | a6->y_frac, 4));
    *d0 = u32(RoadSteerY().get());
}

// The swirl is made unlinked: only its handle reaches it. A full pool
// abandons this routine before the handle is stored.
QZ_ROUTINE(0x03DBB2, Stage3_SpawnRoadEndSwirl, (u16 d4, u16 d5, u32* a3, u32* a4, u32* a6))
{
    u32 d0 = 0, d7 = 0, a0 = 0, a5 = 0;
    u16 d1 = 0;
    qz::Flags cc{};
    Obj_SpawnEnemyUnlinkedOrQuit(&d0, &d1, d4, d5, &d7, &a0, k_swirl_script, a3, a4, &a5, a6, &cc);
    RoadSwirlHandle() = u16(*a6);
}

// One turn of the swirl's script, which ends back in the section runner.
QZ_ROUTINE(0x03DBA2, Stage3_RunRoadEndSwirl,
           (u16* d0, [[maybe_unused]] u32* a0, [[maybe_unused]] u32* a2, [[maybe_unused]] u32* a3,
            [[maybe_unused]] u32* a4, [[maybe_unused]] u32* a5, u32* a6))
{
    const u16 handle = RoadSwirlHandle();
    *d0 = handle;
    if (handle == 0) return;
    *a6 = u32(s32(s16(handle)));
    qz::flow::jump(k_vm2_run_object);
}

// Pins the swirl to the middle of the road's horizon segment, in screen
// coordinates.
QZ_ROUTINE(0x03DC6A, Stage3_PlaceRoadEndSwirl, (u32* d4, u16* d5, u32* a1, Vm2Obj* a6))
{
    const RoadSegment& horizon = RoadSegments()[k_road_last_segment];
    m68k::set_low(*d4, u16(horizon.shift + k_road_middle));
    const s32 product = s32(s16(*d4)) * s32(horizon.scale.get());
    *d4 = m68k::swap(u32(product) << 4);
    m68k::set_low(*d4, u16(*d4 + RoadSpriteCentreX()));
    *d5 = u16(horizon.screen_y + RoadSpriteCentreY() + 1);
    *a1 = 0xFFFFF59C;
    a6->x = u16(*d4);
    a6->y = *d5;
}
