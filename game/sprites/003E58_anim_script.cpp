// Animation scripts: the step that runs an actor's animation script when
// its timer runs out, the animation operations, and the switches that pick
// a script target from a velocity band, a heading sector or a clamped
// sector.
//
// An animation script is written like an actor script (operation words
// and inline operands). A step is a subroutine call of the operation at the
// script position; operations that go on chain within the call, and the
// call ends at an operation that returns: a frame (which makes its inline
// draw script the current one and adds the delay to the timer), a yield, a
// stop or a hold inside its band table. The timer counts in the actor's
// speed units; a step shows at most one frame and carries the leftover.
#include "game/sprites/sprites.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

namespace {

u16 operand(u32* a2)
{
    const u16 w = vm2_word(*a2);
    *a2 += 2;
    return w;
}

// The ends of a step that leave the condition codes as a cleared word
// leaves them: Z set, N, V and C clear, X as it is.
void set_cleared(qz::Flags* cc)
{
    cc->n = false;
    cc->z = true;
    cc->v = false;
    cc->c = false;
}

// A signed 32/16 divide as the 68000 does it: quotient in the low word,
// remainder in the high word; the dividend unchanged when the quotient does
// not fit in 16 bits.
u32 divs(u32 dividend, s16 divisor)
{
    const std::int64_t q = std::int64_t(s32(dividend)) / divisor;
    const std::int64_t r = std::int64_t(s32(dividend)) % divisor;
    if (q < -0x8000 || q > 0x7FFF) return dividend;
    return (u32(u16(r)) << 16) | u16(q);
}

u32 divu(u32 dividend, u16 divisor)
{
    const u32 q = dividend / divisor, r = dividend % divisor;
    if (q > 0xFFFF) return dividend;
    return (r << 16) | q;
}

// Continues at the target of the rel16 word at `entry`: the word there is
// the next operation.
void go_entry(u32 entry, u32* a2)
{
    *a2 = vm2_rel(entry);
    vm2_dispatch(a2);
}

// The band switch both velocity switches share. The table at A2 is a count
// n and n entries {threshold, rel16}; the last entry takes what passes the
// others' thresholds (its threshold is not read).
void switch_band(s32 velocity, u32* a2, u32* d0, u16* d1, u32 a5)
{
    *d0 = u32(velocity + VM2_SPRITE(a5, band_origin));
    const s16 width = s16(VM2_SPRITE(a5, band_width).get());
    if (width != 0) *d0 = divs(*d0, width);
    const u16 n = vm2_word(*a2);
    const u32 table = *a2 + 2;
    *d1 = u16(n - 2);
    if (s16(*d1) < 0) return go_entry(table + 2, a2);
    u32 entry = table;
    for (;;) {
        if (s16(*d0) <= s16(vm2_word(entry))) return go_entry(entry + 2, a2);
        entry += 4;
        *d1 = u16(*d1 - 1);
        if (*d1 == 0xFFFF) return go_entry(entry + 2, a2);
    }
}

// The heading's sector among n equal sectors of the turn, the heading
// turned by the offset first.
u16 heading_sector(u32* a2, u32 a3)
{
    const u16 offset = operand(a2), n = operand(a2);
    const u16 h = u16((vm2_cell<u16>(a3, offsetof(Vm2Motion, heading)) + offset) & 0x3FE);
    return u16((u32(h) * n) >> 10);
}

// The entry of index d0 / 2 (a word index) of the rel16 table at `table`.
void go_index(u32 table, u16 d0, u32* a2) { go_entry(table + u32(s32(s16(d0))), a2); }

}  // namespace

QZ_ROUTINE(0x003E58, Op2_RunAnim,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    const u16 speed = vm2_cell<u16>(*a4, offsetof(Vm2Block, speed));
    *d0 = (*d0 & 0xFFFF0000u) | speed;
    qz::mem<s16>& timer = VM2_SPRITE(*a5, anim_timer);
    const s16 before = timer;
    timer = s16(before - speed);
    if (s16(speed) < before) return vm2_dispatch(a2, a0);

    qz::flow::push_long(*a2);
    *a2 = VM2_SPRITE(*a5, anim_pos);
    *a0 = vm2_target(operand(a2));
    AnimOpFn(*a0, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
    VM2_SPRITE(*a5, anim_pos) = *a2;
    *a2 = qz::flow::pop_long();
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x003E78, Op2_AnimGoto, (u32* a2))
{
    *a2 = vm2_rel(*a2);
    vm2_dispatch(a2);
}

// The position stays on the stop, so every later step stops again; Z tells
// whether this one stopped the animation.
QZ_ROUTINE(0x003E7E, Op2_AnimStop, (u32* a2, qz::Flags* cc, u32 a5))
{
    *a2 -= 2;
    qz::mem<u8>& flags = VM2_SPRITE(a5, anim_flags);
    cc->z = (flags & 1) == 0;
    flags = u8(flags | 1);
}

QZ_ROUTINE(0x003E88, Op2_SetAnimLoop, (u32* a2, u32 a5))
{
    VM2_SPRITE(a5, anim_loop) = s16(operand(a2));
    vm2_dispatch(a2);
}

// base + a draw below range.
QZ_ROUTINE(0x003E90, Op2_SetAnimLoopRand, (u32* a2, u32* d0, u16* d1, u32 a5))
{
    *d1 = operand(a2);
    *d0 = (*d0 & 0xFFFF0000u) | operand(a2);
    Rand_Below(d0);
    *d0 = (*d0 & 0xFFFF0000u) | u16(*d0 + *d1);
    VM2_SPRITE(a5, anim_loop) = s16(u16(*d0));
    vm2_dispatch(a2);
}

// Back while the count before the decrement is above 1: a count of n runs
// the loop n times.
QZ_ROUTINE(0x003EA2, Op2_AnimLoop, (u32* a2, u32* a0, u32 a5))
{
    qz::mem<s16>& count = VM2_SPRITE(a5, anim_loop);
    const s16 before = count;
    count = s16(before - 1);
    vm2_branch(before > 1, a2, a0);
}

QZ_ROUTINE(0x003EB0, Op2_AnimGotoYield, (u32* a2, qz::Flags* cc, u32 a5))
{
    *a2 = vm2_rel(*a2);
    hc_Op2_AnimYield(a5, cc);
}

// Ends the step with the timer at 0: the next step runs at once.
QZ_ROUTINE(0x003EB2, Op2_AnimYield, (u32 a5, qz::Flags* cc))
{
    VM2_SPRITE(a5, anim_timer) = 0;
    set_cleared(cc);
}

QZ_ROUTINE(0x003EB8, Op2_SetAnimDelay, (u32* a2, u32* a0, u32 a5))
{
    VM2_SPRITE(a5, anim_delay) = operand(a2);
    VM2_SPRITE(a5, anim_timer) = 0;
    vm2_dispatch(a2, a0);
}

// base + about -spread/2 .. spread/2.
QZ_ROUTINE(0x003EC4, Op2_SetAnimDelayRand, (u32* a2, u32* d0, u32 a5))
{
    *d0 = (*d0 & 0xFFFF0000u) | operand(a2);
    Rand_Signed(d0);
    *d0 = (*d0 & 0xFFFF0000u) | u16(*d0 + operand(a2));
    VM2_SPRITE(a5, anim_delay) = u16(*d0);
    VM2_SPRITE(a5, anim_timer) = 0;
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x003ED8, Op2_AddAnimDelay, (u32* a2, u32 a5))
{
    qz::mem<u16>& delay = VM2_SPRITE(a5, anim_delay);
    delay = u16(delay + operand(a2));
    vm2_dispatch(a2);
}

// The frame of the band the vertical velocity (with gravity and the band
// origin) lies in, re-chosen at every step while it lies in the table;
// once it passes the last threshold the script goes on past the table in
// the same step. Operands: n, then n entries {threshold, rel16}.
QZ_ROUTINE(0x003EE2, Op2_AnimHoldByVelY,
           (u32* d0, u32* d1, u32* d2, u32 d3, u32 d4, u32 d5, u32 d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32 a3, u32 a4, u32 a5, u32 a6, qz::Flags* cc))
{
    qz::flow::push_long(*a2 - 2);
    const s32 v = s32(u32(vm2_cell<s32>(a3, offsetof(Vm2Motion, vel_y))) +
                      u32(vm2_cell<s32>(a3, offsetof(Vm2Motion, accel_y))) +
                      u32(VM2_SPRITE(a5, band_origin).get()));
    *d0 = u32(v);
    const u16 n = vm2_word(*a2);
    const u32 table = *a2 + 2;
    u32 entry = 0;
    if (v < 0) {
        entry = table;
    } else {
        const u16 width = VM2_SPRITE(a5, band_width);
        if (width != 0) *d0 = divu(*d0, width);
        *d1 = (*d1 & 0xFFFF0000u) | u16(n - 1);
        for (u32 e = table; u16(*d1) != 0xFFFF; e += 4) {
            if (s16(*d0) <= s16(vm2_word(e))) {
                entry = e;
                break;
            }
            *d1 = (*d1 & 0xFFFF0000u) | u16(*d1 - 1);
        }
        if (entry == 0) {
            qz::flow::pop_long();
            *a2 = table + 4u * n;
            return vm2_dispatch(a2, a0);
        }
    }
    // The band's operation (normally a frame) runs as a subroutine.
    const u32 target = vm2_rel(entry + 2);
    *a2 = target + 2;
    *a0 = vm2_target(vm2_word(target));
    u32 r3 = d3, r4 = d4, r5 = d5, r6 = d6, r_a3 = a3, r_a4 = a4, r_a5 = a5, r_a6 = a6;
    AnimOpFn(*a0, d0, d1, d2, &r3, &r4, &r5, &r6, d7, a0, a1, a2, &r_a3, &r_a4, &r_a5, &r_a6);
    VM2_SPRITE(a5, anim_timer) = 0;
    cc->x = (qz::flow::status_register() & 0x10) != 0;
    set_cleared(cc);
    *a2 = qz::flow::pop_long();
}

QZ_ROUTINE(0x003F1C, Op2_SwitchVelXBand, (u32* a2, u32* d0, u16* d1, u32 a5, u32 a3))
{
    switch_band(vm2_cell<s32>(a3, offsetof(Vm2Motion, vel_x)), a2, d0, d1, a5);
}

QZ_ROUTINE(0x003F22, Op2_SwitchVelYBand, (u32* a2, u32* d0, u16* d1, u32 a5, u32 a3))
{
    switch_band(vm2_cell<s32>(a3, offsetof(Vm2Motion, vel_y)), a2, d0, d1, a5);
}

// Operands: offset, n, then n rel16 entries, one a sector.
QZ_ROUTINE(0x003F6C, Op2_SwitchHeading, (u32* a2, u16* d0, u32 a3))
{
    *d0 = u16(heading_sector(a2, a3) * 2);
    go_index(*a2, *d0, a2);
}

// Operands: offset, n, base, max, then the entries 0 .. max: the sector
// less base, at least 0 and at most max.
QZ_ROUTINE(0x003F86, Op2_SwitchHeadingClamp, (u32* a2, u16* d0, u32 a3))
{
    const u16 sector = heading_sector(a2, a3);
    const u16 base = operand(a2), max = operand(a2);
    s16 s = s16(sector - base);
    if (s < 0) s = 0;
    if (s16(max) < s) s = s16(max);
    *d0 = u16(s * 2);
    go_index(*a2, *d0, a2);
}

// Shows a frame: its draw script is the one after the offset word, the
// offset names the operation after it. The timer gains the delay (the
// condition codes of that add) and the step ends.
QZ_ROUTINE(0x003FE4, Op2_AnimFrame, (u32* a2, u16* d0, u32* a0, qz::Flags* cc, u32 a5))
{
    *a0 = *a2 + 2;
    VM2_SPRITE(a5, draw_script) = *a0;
    *a2 = vm2_rel(*a2);
    *d0 = VM2_SPRITE(a5, anim_delay);
    qz::mem<s16>& timer = VM2_SPRITE(a5, anim_timer);
    const u16 t = u16(timer.get());
    const u32 sum = u32(t) + *d0;
    const u16 r = u16(sum);
    timer = s16(r);
    cc->c = cc->x = sum > 0xFFFF;
    cc->n = (r & 0x8000) != 0;
    cc->z = r == 0;
    cc->v = ((~(t ^ *d0) & (t ^ r)) & 0x8000) != 0;
}
