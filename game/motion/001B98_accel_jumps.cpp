// The acceleration for a distance and a time, the vertical cruise
// operations, and jumps, falls and bounces: a jump's height (pixels) and
// time (timer units) become a constant pull and a launch speed, scaled by
// the actor's speed so that a jump takes the same timer units at any speed.
// Every division is the 68000's, with its overflow rule: a quotient that
// does not fit 16 bits leaves the dividend, whose low word is used on.
#include "game/motion/m68k_math.h"
#include "game/motion/motion.h"
#include "game/sprites/sprites.h"
#include "qz_routines.h"

namespace {

qz::mem<u32>& sprite_long(u32 a5, std::size_t offset) { return vm2_cell<u32>(a5, offset); }

// Fetches the word at A2 and goes on at the routine it names (A0 := that
// routine for the operations that bind A0).
void next(u32* a2, u32* a0 = nullptr)
{
    if (a0)
        vm2_dispatch(a2, a0);
    else
        vm2_dispatch(a2);
}

// Target speed Y := cruise Y with the sign of the direction.
void cruise_y_toward(u32* a0, u32* a2, u32 a3, bool down)
{
    motion_cruise_toward(a3, offsetof(Vm2Motion, cruise_y), offsetof(Vm2Motion, target_speed_y), down);
    next(a2, a0);
}

// The sprite's velocity bands over 0 .. the cruise speed: width cruise / 100,
// at least 1 unless the division overflowed.
void bands_by_cruise(u32* d0, u32* a2, u32 a3, u32 a5, std::size_t cruise)
{
    *d0 = motion_u32(a3, cruise);
    if (m68k::divs(*d0, 100) && m68k::low(*d0) == 0) *d0 = 1;
    vm2_cell<u16>(a5, offsetof(Vm2Sprite, band_width)) = m68k::low(*d0);
    sprite_long(a5, offsetof(Vm2Sprite, band_origin)) = 0;
    next(a2);
}

// The launch speed L = -v into the band origin and L / 50 into the band
// width: a jump runs from band 0 through 50 at its top to 100.
void jump_bands(u32* d1, u32 a5)
{
    *d1 = m68k::neg(*d1);
    sprite_long(a5, offsetof(Vm2Sprite, band_origin)) = *d1;
    m68k::divs(*d1, 50);
    vm2_cell<u16>(a5, offsetof(Vm2Sprite, band_width)) = m68k::low(*d1);
}

// After the gravity subroutine (D1 = g): the pull is always a positive step;
// a negative height reverses the speed limit instead. The launch speed is
// added to the current velocity.
void jump_anim_tail(u32* d0, u32* d1, u32* a2, u32 a3, Vm2Block* a4, u32 a5)
{
    const u32 cruise_y = motion_u32(a3, offsetof(Vm2Motion, cruise_y));
    motion_u32(a3, offsetof(Vm2Motion, target_speed_y)) = cruise_y;
    motion_u32(a3, offsetof(Vm2Motion, accel_y)) = *d1;
    if (s32(*d1) < 0) {
        motion_u32(a3, offsetof(Vm2Motion, accel_y)) = m68k::neg(*d1);
        motion_u32(a3, offsetof(Vm2Motion, target_speed_y)) = m68k::neg(cruise_y);
    }
    hc_Mot_JumpLaunchSpeed(d0, d1, *a2, a4);
    qz::mem<u32>& vel_y = motion_u32(a3, offsetof(Vm2Motion, vel_y));
    vel_y = m68k::add(vel_y, *d1);
    jump_bands(d1, a5);
    next(a2);
}

}  // namespace

// Operands: distance d, time t. D1 := d x speed / (t x (tick + t) / 2),
// times the squared speed factor: about 2 d / (n (n + 1)) for n frames.
QZ_ROUTINE(0x001B98, Mot_AccelForDistance, (u32* d0, u32* d1, u32* d2, u16* d3, u32* a2, Vm2Block* a4))
{
    const u16 speed = a4->speed;
    m68k::set_low(*d0, speed);
    const u16 d = vm2_operand(a2);
    const u16 t = vm2_operand(a2);
    m68k::set_low(*d2, t);
    *d1 = m68k::muls(d, speed);
    m68k::set_low(*d0, u16(m68k::low(*d0) >> 4));
    *d3 = t;
    *d2 = m68k::mulu(t, u16(m68k::low(*d0) + t));
    m68k::set_low(*d2, u16(m68k::low(*d2) >> 1));
    const u16 q = m68k::low(*d2);
    if (q == 0) qz::fatal("Mot_AccelForDistance: divu.w by zero (a move time of 0)");
    m68k::divu(*d1, q);
    *d1 = m68k::mulu(m68k::low(*d1), a4->speed_sq);
}

QZ_ROUTINE(0x001BB4, Op2_SetAccelYForDist, (u32* d0, u32* d1, u32* d2, u16* d3, u32* a0, u32* a2, u32 a3, Vm2Block* a4))
{
    hc_Mot_AccelForDistance(d0, d1, d2, d3, a2, a4);
    motion_u32(a3, offsetof(Vm2Motion, accel_y)) = *d1;
    vm2_dispatch(a2, a0);
}

// The operand word is taken unsigned: $FF00 is 65,280 x the speed factor.
QZ_ROUTINE(0x001BBE, Op2_SetCruiseY, (u32* d0, u32* a0, u32* a2, u32 a3, Vm2Block* a4))
{
    *d0 = m68k::mulu(vm2_operand(a2), a4->speed);
    motion_u32(a3, offsetof(Vm2Motion, cruise_y)) = *d0;
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x001BDA, Op2_ClearVelY, (u32* a0, u32* a2, u32 a3))
{
    motion_u32(a3, offsetof(Vm2Motion, vel_y)) = 0;
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x001BEC, Op2_CruiseDown, (u32* a0, u32* a2, u32 a3))
{
    cruise_y_toward(a0, a2, a3, true);
}

QZ_ROUTINE(0x001BFE, Op2_CruiseUp, (u32* a0, u32* a2, u32 a3))
{
    cruise_y_toward(a0, a2, a3, false);
}

QZ_ROUTINE(0x001C3C, Op2_ClearTargetSpeedY, (u32* a0, u32* a2, u32 a3))
{
    motion_u32(a3, offsetof(Vm2Motion, target_speed_y)) = 0;
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x001C44, Op2_StopY, (u32* a0, u32* a2, u32 a3))
{
    motion_u32(a3, offsetof(Vm2Motion, target_speed_y)) = 0;
    motion_u32(a3, offsetof(Vm2Motion, vel_y)) = 0;
    vm2_dispatch(a2, a0);
}

// Operands: height, time. Only the pull is set, with its sign.
QZ_ROUTINE(0x001C50, Op2_SetJumpGravity, (u32* d0, u32* d1, u32* d2, u16* d3, u32* a2, u32 a3, Vm2Block* a4))
{
    hc_Mot_JumpGravity(d0, d1, d2, d3, a2, a4);
    motion_u32(a3, offsetof(Vm2Motion, accel_y)) = *d1;
    next(a2);
}

QZ_ROUTINE(0x001C5C, Op2_BranchIfNotRising, (u32* a0, u32* a2, u32 a3))
{
    vm2_branch(s32(u32(motion_u32(a3, offsetof(Vm2Motion, vel_y)))) >= 0, a2, a0);
}

QZ_ROUTINE(0x001C6A, Op2_BranchIfRising, (u32* a0, u32* a2, u32 a3))
{
    vm2_branch(s32(u32(motion_u32(a3, offsetof(Vm2Motion, vel_y)))) < 0, a2, a0);
}

// Operands: range, base, time; the height is base + a draw below range.
// The draw leaves the condition codes as they were.
QZ_ROUTINE(0x001C78, Op2_JumpAnimRandom,
           (u32* d0, u32* d1, u32* d2, u16* d3, u32* a2, u32 a3, Vm2Block* a4, u32 a5))
{
    m68k::set_low(*d0, vm2_operand(a2));
    const u16 sr = qz::flow::status_register();
    Rand_Below(d0);
    qz::flow::set_status_register(sr);
    m68k::set_low(*d0, u16(m68k::low(*d0) + vm2_operand(a2)));
    *d1 = *d0;
    hc_Mot_JumpGravityD1(d0, d1, d2, d3, a2, a4);
    jump_anim_tail(d0, d1, a2, a3, a4, a5);
}

QZ_ROUTINE(0x001C8C, Op2_JumpAnim, (u32* d0, u32* d1, u32* d2, u16* d3, u32* a2, u32 a3, Vm2Block* a4, u32 a5))
{
    hc_Mot_JumpGravity(d0, d1, d2, d3, a2, a4);
    jump_anim_tail(d0, d1, a2, a3, a4, a5);
}

// The velocity is replaced, the pull stored as computed (no sign
// correction), and no sprite bands are set.
QZ_ROUTINE(0x001CBE, Op2_Jump, (u32* d0, u32* d1, u32* d2, u16* d3, u32* a2, u32 a3, Vm2Block* a4))
{
    hc_Mot_JumpGravity(d0, d1, d2, d3, a2, a4);
    motion_u32(a3, offsetof(Vm2Motion, accel_y)) = *d1;
    hc_Mot_JumpLaunchSpeed(d0, d1, *a2, a4);
    motion_u32(a3, offsetof(Vm2Motion, vel_y)) = *d1;
    motion_u32(a3, offsetof(Vm2Motion, target_speed_y)) = u32(motion_u32(a3, offsetof(Vm2Motion, cruise_y)));
    next(a2);
}

// One pixel down first, then the fall.
QZ_ROUTINE(0x001CD8, Op2_FallAnim,
           (u32* d0, u32* d1, u32* d2, u16* d3, u32* a2, u32 a3, Vm2Block* a4, u32 a5, u32 a6))
{
    qz::mem<u16>& y = vm2_cell<u16>(a6, offsetof(Vm2Obj, y));
    y = u16(y + 1);
    hc_Op2_FallAnimInPlace(d0, d1, d2, d3, a2, a3, a4, a5, a6);
}

// The second half of a jump: it starts at rest at the top, band 50.
QZ_ROUTINE(0x001CDC, Op2_FallAnimInPlace,
           (u32* d0, u32* d1, u32* d2, u16* d3, u32* a2, u32 a3, Vm2Block* a4, u32 a5, u32 a6))
{
    (void)a6;
    hc_Mot_JumpGravity(d0, d1, d2, d3, a2, a4);
    motion_u32(a3, offsetof(Vm2Motion, accel_y)) = *d1;
    hc_Mot_JumpLaunchSpeed(d0, d1, *a2, a4);
    motion_u32(a3, offsetof(Vm2Motion, vel_y)) = 0;
    jump_bands(d1, a5);
    motion_u32(a3, offsetof(Vm2Motion, target_speed_y)) = u32(motion_u32(a3, offsetof(Vm2Motion, cruise_y)));
    next(a2);
}

QZ_ROUTINE(0x001D04, Op2_AnimByCruiseY, (u32* d0, u32* a2, u32 a3, u32 a5))
{
    bands_by_cruise(d0, a2, a3, a5, offsetof(Vm2Motion, cruise_y));
}

QZ_ROUTINE(0x001D1C, Op2_AnimByCruiseX, (u32* d0, u32* a2, u32 a3, u32 a5))
{
    bands_by_cruise(d0, a2, a3, a5, offsetof(Vm2Motion, cruise_x));
}

// After a landing: rebound at half the landing speed while that exceeds
// the pull, else stop for good.
QZ_ROUTINE(0x001D34, Op2_BounceY, (u32* d0, u32* a0, u32* a2, u32 a3))
{
    *d0 = m68k::asr(motion_u32(a3, offsetof(Vm2Motion, last_vel_y)), 1);
    if (s32(*d0) > s32(u32(motion_u32(a3, offsetof(Vm2Motion, accel_y))))) {
        *d0 = m68k::neg(*d0);
        motion_u32(a3, offsetof(Vm2Motion, vel_y)) = *d0;
    } else {
        motion_u32(a3, offsetof(Vm2Motion, vel_y)) = 0;
        motion_u32(a3, offsetof(Vm2Motion, target_speed_y)) = 0;
    }
    vm2_dispatch(a2, a0);
}

// The same against a fixed 0.375 px a frame; stopping branches.
QZ_ROUTINE(0x001D56, Op2_BounceYOrBranch, (u32* d0, u32* a0, u32* a2, u32 a3))
{
    *d0 = m68k::asr(motion_u32(a3, offsetof(Vm2Motion, last_vel_y)), 1);
    const bool bounce = s32(*d0) > 0x6000;
    if (bounce) {
        *d0 = m68k::neg(*d0);
        motion_u32(a3, offsetof(Vm2Motion, vel_y)) = *d0;
    } else {
        motion_u32(a3, offsetof(Vm2Motion, vel_y)) = 0;
        motion_u32(a3, offsetof(Vm2Motion, target_speed_y)) = 0;
    }
    vm2_branch(!bounce, a2, a0);
}

// Reads the height word at A2, then goes on as the form below with D1 = it.
QZ_ROUTINE(0x001D7E, Mot_JumpGravity, (u32* d0, u32* d1, u32* d2, u16* d3, u32* a2, Vm2Block* a4))
{
    *d1 = vm2_operand(a2);
    hc_Mot_JumpGravityD1(d0, d1, d2, d3, a2, a4);
}

// D1.w = the height, then the time word at A2: D1 := the pull g, 16.16
// pixels a frame per frame. The shifts keep the product's middle bits in
// the divisor word; a long jump (time + tick over 2,048) takes the coarser
// pair.
QZ_ROUTINE(0x001D82, Mot_JumpGravityD1, (u32* d0, u32* d1, u32* d2, u16* d3, u32* a2, Vm2Block* a4))
{
    *d0 = a4->speed;
    *d1 = m68k::swap(*d1);
    const u16 t = vm2_operand(a2);
    m68k::set_low(*d2, t);
    *d3 = t;
    *d0 >>= 4;
    const u16 s = u16(t + m68k::low(*d0));
    const u32 p = m68k::muls(t, s);
    if (s16(s) > 0x0800) {
        *d1 = m68k::asr(*d1, 6);
        *d2 = m68k::swap(p << 6);
    } else {
        *d1 = m68k::asr(*d1, 4);
        *d2 = m68k::swap(p << 8);
    }
    const s16 divisor = s16(m68k::low(*d2));
    if (divisor == 0) qz::fatal("Mot_JumpGravityD1: divs.w by zero (a jump time of 0)");
    m68k::divs(*d1, divisor);
    *d1 = m68k::asr(m68k::muls(a4->speed_sq, m68k::low(*d1)), 3);
}

// D1 = g, A2 just past the time word: D1 := the launch velocity -g x n for
// a jump of n frames, negative (upward) for a positive g.
QZ_ROUTINE(0x001DBC, Mot_JumpLaunchSpeed, (u32* d0, u32* d1, u32 a2, Vm2Block* a4))
{
    *d0 = u32(vm2_word(a2 - 2)) << 8;
    const u16 speed = a4->speed;
    if (speed == 0) qz::fatal("Mot_JumpLaunchSpeed: divs.w by zero (a speed factor of 0)");
    m68k::divs(*d0, s16(speed));
    *d1 = m68k::neg(m68k::muls(m68k::low(m68k::asr(*d1, 4)), m68k::low(*d0)));
}
