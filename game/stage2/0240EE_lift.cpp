// The lift of stage 2: its start and stop (the target speed), the frame's
// update that accelerates it toward the target, shakes the screen once when
// it comes to rest and moves it, and the arrival at the top, which turns the
// section into the deck arena and starts the deck boss.
#include "game/framework/framework.h"
#include "game/stage2/stage2.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_boss_spawn = 0x025BE2;
constexpr u32 k_accel = 768;          // 3/256 px a frame, every frame
constexpr s32 k_rest_window = 0x4000;  // slower than 0.25 px a frame: at rest

// A word store to the cell's address: its whole pixels, the fraction kept.
void set_whole(u32 cell, s16 value) { mem_write16(cell, u16(value)); }

}  // namespace

QZ_ROUTINE(0x0240EE, Stage2_LiftStop, (u32* d0))
{
    LiftTargetSpeed() = 0;
    *d0 = 0;
}

QZ_ROUTINE(0x0240F6, Stage2_LiftStart, (u32* d0))
{
    LiftTargetSpeed() = -0x10000;
    LiftSpeed() = -0x2000;
    *d0 = 0;
}

QZ_ROUTINE(0x02410A, Stage2_LiftUpdate,
           (u32* d0, u32* d1, u32* d2, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    *d2 = k_accel;
    u32 v = u32(LiftSpeed().get());
    const s32 target = LiftTargetSpeed();
    *d1 = u32(target);
    if (target > 0) {
        v += k_accel;
        if (s32(v) > target) v = u32(target);
        LiftSpeed() = s32(v);
    } else if (target < 0) {
        v -= k_accel;
        if (s32(v) < target) v = u32(target);
        LiftSpeed() = s32(v);
    } else if (v != 0) {
        bool rests;
        if (s32(v) < 0) {
            v += k_accel;
            rests = s32(v) >= -k_rest_window;
        } else {
            v -= k_accel;
            rests = s32(v) <= k_rest_window;
        }
        if (rests) {
            Shake_Start();
            v = 0;
        }
        LiftSpeed() = s32(v);
    }
    *d0 = v;
    LiftPos() = s32(u32(LiftPos().get()) + v);
    if (LiftPos() >= 0) return;
    // Past the top: the deck, then the shake, then the lift cells cleared.
    u16 w1 = u16(*d1);
    Stage2_LiftArriveTop(d0, &w1, d4, d5, d7, a2, a3, a4, a5, a6);
    *d1 = (*d1 & 0xFFFF0000u) | w1;
    Shake_Start();
    LiftPos() = 0;
    LiftSpeed() = 0;
    LiftTargetSpeed() = 0;
}

// The lift's V-int object takes the deck's handler with the V-int held off.
// A section whose V-int object could not be made (LiftVIntObj 0) has no
// handler to swap; the rest of the arrival is the same.
QZ_ROUTINE(0x02417E, Stage2_LiftArriveTop,
           ([[maybe_unused]] u32* d0, [[maybe_unused]] u16* d1, [[maybe_unused]] u16 d4,
            [[maybe_unused]] u16 d5, [[maybe_unused]] u32* d7, [[maybe_unused]] u32* a2,
            [[maybe_unused]] u32* a3, [[maybe_unused]] u32* a4, [[maybe_unused]] u32* a5,
            [[maybe_unused]] u32* a6))
{
    using namespace lift;
    VIntLock() = u8(VIntLock() + 1);
    if (const u16 obj = LiftVIntObj(); obj != 0) mem_write32(0xFFFF0000u | obj, k_arena_vint_scroll);
    DeckMode() = 1;
    VIntLock() = u8(VIntLock() - 1);
    TerrainRoutines()[0] = k_tilt_floor;
    TerrainRoutines()[1] = k_tilt_floor_rest;
    set_whole(0xFFF5B4, -70);   // DeckUpperScrollX
    set_whole(0xFFF5B8, -300);  // DeckUpperScrollY
    set_whole(0xFFF5A6, 168);   // DeckPivotX
    set_whole(0xFFF59E, 168);   // DeckPivotTarget
    set_whole(0xFFF5AA, 196);   // DeckFloorY
    qz::flow::jump(k_boss_spawn);
}
