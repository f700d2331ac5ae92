// Headings, aims and steering. An actor has a target heading (+10, 0-1023
// units a turn: 0 right, 256 down, 512 left, 768 up) and a current heading
// (+12, 16.16, only its low 10 bits of whole units counting, never reduced).
// The operations set either, aim the target heading at a point or at the
// player target, turn the current heading toward it by the turn rate the
// shorter way, and turn a heading into a velocity or a target velocity
// through the ROM's sine words. One operation branches once the actor has
// passed the target point it aimed at.
#include "game/motion/m68k_math.h"
#include "game/motion/motion.h"
#include "game/video/video.h"
#include "qz_routines.h"

namespace {

constexpr std::size_t k_flags = offsetof(Vm2Motion, flags), k_pause = offsetof(Vm2Motion, hit_pause),
                      k_target_heading = offsetof(Vm2Motion, target_heading),
                      k_heading = offsetof(Vm2Motion, heading), k_rate = offsetof(Vm2Motion, turn_rate),
                      k_target_x = offsetof(Vm2Motion, target_x), k_target_y = offsetof(Vm2Motion, target_y),
                      k_vel_x = offsetof(Vm2Motion, vel_x), k_vel_y = offsetof(Vm2Motion, vel_y),
                      k_accel_x = offsetof(Vm2Motion, accel_x), k_accel_y = offsetof(Vm2Motion, accel_y),
                      k_speed_x = offsetof(Vm2Motion, target_speed_x),
                      k_speed_y = offsetof(Vm2Motion, target_speed_y), k_cruise_x = offsetof(Vm2Motion, cruise_x),
                      k_cruise_y = offsetof(Vm2Motion, cruise_y);
constexpr std::size_t k_player_x = 46, k_player_y = 50;  // PlayerRec, 16.16

// Bits 3 and 4 of the flags: the target point's larger offset was in Y
// (ties included), and that offset was negative.
constexpr u8 k_flag_y_dominant = 0x08, k_flag_negative = 0x10;

// A full turn and half a turn of the 16.16 heading.
constexpr u32 k_turn_mask = 0x3FFFFFF, k_half_turn = 0x2000000;
constexpr u16 k_units = 0x3FF, k_sine_index = 0x3FE, k_cosine_offset = 256;

u16 whole_x(u32 a6) { return vm2_cell<u16>(a6, offsetof(Vm2Obj, x)); }
u16 whole_y(u32 a6) { return vm2_cell<u16>(a6, offsetof(Vm2Obj, y)); }

u16 sine_word(u32 address) { return vm2_word(address); }

// A 16.16 speed along an axis: the trigonometric word times the speed's
// whole and high fraction bits (bits 8-23), back to 16.16.
u32 along(u16 trig, u32 speed) { return m68k::asr(m68k::muls(trig, u16(speed >> 8)), 7); }

void set_flag(u32 a3, u8 bit, bool on)
{
    qz::mem<u8>& f = vm2_cell<u8>(a3, k_flags);
    f = on ? u8(f | bit) : u8(f & ~bit);
}

// The direction in D2.w, cut to one turn and stored as the target heading.
void store_direction(u32* d2, u32 a3)
{
    m68k::set_low(*d2, m68k::low(*d2) & k_units);
    motion_u16(a3, k_target_heading) = m68k::low(*d2);
}

// Target point (D0.w, D1.w), then the target heading toward it.
void aim(u32* d0, u32* d1, u32* d2, u16* d3, u32* a0, u32* a2, u32 a3, u32 a6)
{
    u16 x = m68k::low(*d0), y = m68k::low(*d1);
    hc_Mot_SetTarget(&x, &y, d3, a3, a6);
    m68k::set_low(*d0, x);
    m68k::set_low(*d1, y);
    hc_Mot_Atan2(d0, d1, d2);
    store_direction(d2, a3);
    vm2_dispatch(a2, a0);
}

}  // namespace

// Operand r: the turn rate, scaled by the speed factor.
QZ_ROUTINE(0x0012BA, Op2_SetTurnRate, (u32* d0, u32* a0, u32* a2, u32 a3, Vm2Block* a4))
{
    *d0 = m68k::muls(vm2_operand(a2), a4->speed);
    motion_u32(a3, k_rate) = *d0;
    vm2_dispatch(a2, a0);
}

// Operand h.
QZ_ROUTINE(0x0012C8, Op2_SetHeading, (u16* d0, u32* a0, u32* a2, u32 a3))
{
    *d0 = vm2_operand(a2) & k_units;
    motion_u16(a3, k_target_heading) = *d0;
    vm2_dispatch(a2, a0);
}

// The current heading's whole units from argument 0; its fraction stays.
QZ_ROUTINE(0x0012E4, Op2_SetCurHeadingArg0, (u16* d0, u32* a0, u32* a2, u32 a3))
{
    *d0 = ScriptArgWord(0) & k_units;
    motion_u16(a3, k_heading) = *d0;
    vm2_dispatch(a2, a0);
}

// Operand d.
QZ_ROUTINE(0x0012F4, Op2_AddHeading, (u32* a0, u32* a2, u32 a3))
{
    qz::mem<u16>& h = motion_u16(a3, k_target_heading);
    h = u16(h + vm2_operand(a2)) & k_units;
    vm2_dispatch(a2, a0);
}

// Operand h: both headings, the current one with no fraction.
QZ_ROUTINE(0x001306, Op2_SetHeadingNow, (u32* a0, u32* a2, u32 a3))
{
    const u16 h = vm2_operand(a2) & k_units;
    motion_u16(a3, k_target_heading) = h;
    motion_u32(a3, k_heading) = u32(h) << 16;
    vm2_dispatch(a2, a0);
}

// Both headings along the velocity (a velocity of 0 gives 0, right), and
// no target speeds.
QZ_ROUTINE(0x00131C, Op2_HeadingFromVel, (u32* d0, u32* d1, u32* d2, u32* a0, u32* a2, u32 a3))
{
    *d0 = m68k::asr(motion_u32(a3, k_vel_x), 8);
    *d1 = m68k::asr(motion_u32(a3, k_vel_y), 8);
    hc_Mot_Atan2(d0, d1, d2);
    store_direction(d2, a3);
    *d2 = u32(m68k::low(*d2)) << 16;
    motion_u32(a3, k_heading) = *d2;
    motion_u32(a3, k_speed_x) = 0;
    motion_u32(a3, k_speed_y) = 0;
    vm2_dispatch(a2, a0);
}

// At the point (argument 0, argument 1).
QZ_ROUTINE(0x001364, Op2_AimAtArgPoint, (u32* d0, u32* d1, u32* d2, u16* d3, u32* a0, u32* a2, u32 a3, u32 a6))
{
    m68k::set_low(*d0, ScriptArgWord(0));
    m68k::set_low(*d1, ScriptArgWord(1));
    aim(d0, d1, d2, d3, a0, a2, a3, a6);
}

// Operands dx, dy: at that offset from the target point.
QZ_ROUTINE(0x001382, Op2_AimAtTargetOffset,
           (u32* d0, u32* d1, u32* d2, u16* d3, u32* a0, u32* a2, u32 a3, u32 a6))
{
    m68k::set_low(*d0, u16(motion_u16(a3, k_target_x) + vm2_operand(a2)));
    m68k::set_low(*d1, u16(motion_u16(a3, k_target_y) + vm2_operand(a2)));
    aim(d0, d1, d2, d3, a0, a2, a3, a6);
}

// At the offset (argument 0, argument 1) from the target point.
QZ_ROUTINE(0x0013A4, Op2_AimAtTargetArgOffset,
           (u32* d0, u32* d1, u32* d2, u16* d3, u32* a0, u32* a2, u32 a3, u32 a6))
{
    m68k::set_low(*d0, u16(motion_u16(a3, k_target_x) + ScriptArgWord(0)));
    m68k::set_low(*d1, u16(motion_u16(a3, k_target_y) + ScriptArgWord(1)));
    aim(d0, d1, d2, d3, a0, a2, a3, a6);
}

// The target point (D0.w, D1.w) and which way its larger offset from the
// actor lies; D0.w, D1.w := the offsets, D3.w := |dy|.
QZ_ROUTINE(0x0013CA, Mot_SetTarget, (u16* d0, u16* d1, u16* d3, u32 a3, u32 a6))
{
    motion_u16(a3, k_target_x) = *d0;
    motion_u16(a3, k_target_y) = *d1;
    *d0 = u16(*d0 - whole_x(a6));
    *d1 = u16(*d1 - whole_y(a6));
    *d3 = u16(m68k::abs(u32(s32(s16(*d1)))));
    const s16 ax = s16(u16(m68k::abs(u32(s32(s16(*d0))))));
    const bool y_dominant = !(s16(*d3) < ax);
    set_flag(a3, k_flag_y_dominant, y_dominant);
    set_flag(a3, k_flag_negative, s16(y_dominant ? *d1 : *d0) < 0);
}

// Operand: offset. Passed once the offset left along the larger axis has
// turned: a point first seen to the left or above is passed once the actor
// is strictly beyond it, one to the right or below once it is reached. The
// branch goes on through HeadingFromVel.
QZ_ROUTINE(0x001450, Op2_BranchPastTarget, (u32* d0, u32* d1, u32* d2, u32* a0, u32* a2, u32 a3, u32 a6))
{
    const u8 flags = vm2_cell<u8>(a3, k_flags);
    const u16 left = (flags & k_flag_y_dominant) ? u16(motion_u16(a3, k_target_y) - whole_y(a6))
                                                 : u16(motion_u16(a3, k_target_x) - whole_x(a6));
    m68k::set_low(*d0, left);
    const bool passed = (flags & k_flag_negative) ? s16(left) >= 0 : s16(left) < 0;
    if (!passed) {
        *a2 += 2;
        vm2_dispatch(a2, a0);
        return;
    }
    *a2 = vm2_rel(*a2);
    hc_Op2_HeadingFromVel(d0, d1, d2, a0, a2, a3);
}

// The velocity at once along the target heading (not the current one) at
// the cruise speeds, which become the target speeds.
QZ_ROUTINE(0x0014F0, Op2_LaunchAlongHeading, (u16* d0, u32* d1, u32* d2, u32* a0, u32* a2, u32 a3))
{
    *d0 = motion_u16(a3, k_target_heading) & k_sine_index;
    *d1 = motion_u32(a3, k_cruise_x);
    *d2 = motion_u32(a3, k_cruise_y);
    motion_u32(a3, k_speed_x) = *d1;
    motion_u32(a3, k_speed_y) = *d2;
    const u32 entry = k_sine_base + *d0;
    *d1 = along(sine_word(entry + k_cosine_offset), *d1);
    *d2 = along(sine_word(entry), *d2);
    motion_u32(a3, k_vel_x) = *d1;
    motion_u32(a3, k_vel_y) = *d2;
    vm2_dispatch(a2, a0);
}

// The target heading toward the player target; none: nothing changes.
QZ_ROUTINE(0x001528, Op2_AimAtTracked, (u32* d0, u32* d1, u32* d2, u32* a0, u32* a2, u32 a3, u32 a4, u32 a6))
{
    m68k::set_low(*d0, vm2_cell<u16>(a4, offsetof(Vm2Block, player_target)));
    if (m68k::low(*d0) == 0) return hc_VM2_Next(a2, a0);
    const u32 player = vm2_handle(m68k::low(*d0));
    m68k::set_low(*d0, u16(vm2_cell<u16>(player, k_player_x) - whole_x(a6)));
    m68k::set_low(*d1, u16(vm2_cell<u16>(player, k_player_y) - whole_y(a6)));
    hc_Mot_Atan2(d0, d1, d2);
    store_direction(d2, a3);
    vm2_dispatch(a2, a0);
}

// The current heading's whole units := the target heading, then steer.
QZ_ROUTINE(0x001554, Op2_SnapHeadingSteer,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* a0, u32* a2, u32 a3))
{
    motion_u16(a3, k_heading) = u16(motion_u16(a3, k_target_heading));
    hc_Mot_SteerToHeading(d0, d1, d2, d3, d4, d5, d6, a0, a2, a3);
}

QZ_ROUTINE(0x00155C, Op2_TurnSteer,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* a0, u32* a2, u32 a3))
{
    hc_Mot_TurnTowardHeading(d0, d1, d2, a3);
    hc_Mot_SteerToHeading(d0, d1, d2, d3, d4, d5, d6, a0, a2, a3);
}

QZ_ROUTINE(0x001562, Op2_TurnHeading, (u32* d0, u32* d1, u32* d2, u32* a0, u32* a2, u32 a3))
{
    hc_Mot_TurnTowardHeading(d0, d1, d2, a3);
    vm2_dispatch(a2, a0);
}

// One step of the current heading toward the target heading by the turn
// rate, the shorter way (half a turn goes upward), modulo a turn; a step
// that reaches or passes the target lands on it exactly. D0 := the target
// as 16.16, D1 := the new heading, D2 := the difference left after the
// step, before any snap.
QZ_ROUTINE(0x00156A, Mot_TurnTowardHeading, (u32* d0, u32* d1, u32* d2, u32 a3))
{
    const u32 target = u32(u16(motion_u16(a3, k_target_heading))) << 16;
    const u32 heading = motion_u32(a3, k_heading), rate = motion_u32(a3, k_rate);
    const bool upward = ((target - heading) & k_turn_mask) <= k_half_turn;
    u32 next = upward ? heading + rate : heading - rate;
    const u32 left = (target - next) & k_turn_mask;
    if (upward ? left > k_half_turn - 1 : left <= k_half_turn) next = target;
    motion_u32(a3, k_heading) = next;
    *d0 = target;
    *d1 = next;
    *d2 = left;
}

// The frame's velocity step along the current heading: target speeds
// become target velocities along it; with both 0 the accelerations become
// per-axis decelerations toward rest. A hit pause counts down instead and
// leaves only the impulse.
QZ_ROUTINE(0x0015BE, Mot_SteerToHeading,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* a0, u32* a2, u32 a3))
{
    qz::mem<u8>& pause = vm2_cell<u8>(a3, k_pause);
    if (pause != 0) {
        pause = u8(pause - 1);
        *d1 = 0;
        *d2 = 0;
        return hc_Op2_StepVelocity_Impulse(d0, d1, d2, a0, a2, a3);
    }
    *d1 = motion_u32(a3, k_vel_x);
    *d2 = motion_u32(a3, k_vel_y);
    *d3 = motion_u32(a3, k_accel_x);
    *d4 = motion_u32(a3, k_speed_x);
    *d5 = motion_u32(a3, k_accel_y);
    *d6 = motion_u32(a3, k_speed_y);
    *a0 = k_sine_base + (motion_u16(a3, k_heading) & k_sine_index);
    const u16 s = sine_word(*a0), c = sine_word(*a0 + k_cosine_offset);
    *d0 = *d4 | *d6;
    if (*d0 != 0) {
        *d4 = along(c, *d4);
        *d6 = along(s, *d6);
    } else {
        *d3 = m68k::abs(along(c, *d3));
        *d5 = m68k::abs(along(s, *d5));
    }
    hc_Op2_StepVelocity_Steer(d0, d1, d2, a0, a2, *d3, *d4, *d5, *d6, a3);
}
