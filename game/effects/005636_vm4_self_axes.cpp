// The motion-axis operations on the running object (A6): fixed, random,
// ranged and scattered amounts added to a position, velocity or
// acceleration, and the damage word. Long fields take 32-bit adds; a word
// operation on a position adds to its high word only (no carry into or out
// of the fraction). Each random amount is one draw of Rand_Next.
#include "game/effects/effects.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_radius = k_vm4_radius, k_heading = k_vm4_heading, k_x = k_vm4_x, k_y = k_vm4_y;
constexpr u32 k_vel = k_vm4_vel, k_accel = k_vm4_accel;

// Every operand word in this file is read through take, and the ranged and scattered helpers call
// it twice, so each of those operations uses two operand words.
u16 take(u32* a4) { return vm4_take(a4); }

void add_long(u32 record, u32 offset, u32 amount) { vm4_add_long(record, offset, amount); }
void add_whole(u32 record, u32 offset, u16 w) { vm4_add_whole(record, offset, w); }

// Only the low 16 bits of the Rand_Next result are kept, so each random amount starts from one
// word per draw.
u16 draw() { return u16(hc_Rand_Next()); }

// p, v, a added to the position, velocity and acceleration of an axis.
u32 add_motion(u32* a4, u32 record, u32 axis)
{
    // The loop always runs three times, so the 0 start is never returned; the result is the third
    // long, the acceleration amount.
    u32 amount = 0;
    // Example: with longs L0, L1, L2 at operand pointer P, the axis position gains L0, its
    // velocity L1 and its acceleration L2; the pointer ends at P+12 and the caller gets L2.
    for (const u32 field : {0u, k_vel, k_accel}) {
        amount = vm4_long(*a4);
        *a4 += 4;
        add_long(record, axis + field, amount);
    }
    return amount;
}

u32 add88(u32* a4, u32 record, u32 offset)
{
    // One operand word becomes a long amount through vm4_delta88, and that same amount is added
    // and returned so the caller can put it in D0.
    const u32 delta = vm4_delta88(take(a4));
    add_long(record, offset, delta);
    return delta;
}

// pos_jitter, jitter and rand_amount share one shape: a 16-bit draw and one operand word are
// combined by their vm4_ function into a long amount that is added and returned. Only the
// combining function differs.
u32 pos_jitter(u32* a4, u32 record, u32 offset)
{
    const u32 delta = vm4_pos_jitter(draw(), take(a4));
    add_long(record, offset, delta);
    return delta;
}

u32 jitter(u32* a4, u32 record, u32 offset)
{
    const u32 delta = vm4_jitter(draw(), take(a4));
    add_long(record, offset, delta);
    return delta;
}

u32 rand_amount(u32* a4, u32 record, u32 offset)
{
    const u32 delta = vm4_rand(draw(), take(a4));
    add_long(record, offset, delta);
    return delta;
}

// Operands b, w; D1 = the base.
u32 range(u32* a4, u32 record, u32 offset, u32* base)
{
    *base = vm4_delta88(take(a4));
    // The base goes out through the pointer before the random part is added, so a caller passing
    // D1 sees the fixed part alone while the return value, and so D0, holds the sum.
    const u32 delta = *base + vm4_rand(draw(), take(a4));
    add_long(record, offset, delta);
    return delta;
}

u32 scatter(u32* a4, u32 record, u32 offset, u32* signed_base)
{
    const u32 base = vm4_delta88(take(a4));
    // vm4_scatter takes the base and the jittered second word, and also fills signed_base, which
    // the scatter routines pass as D1.
    const u32 delta = vm4_scatter(base, vm4_jitter(draw(), take(a4)), signed_base);
    add_long(record, offset, delta);
    return delta;
}

}  // namespace

// Each of these gives D0 the acceleration long of its axis and hands vm4_dispatch the pointer 12
// bytes on.
QZ_ROUTINE(0x005636, Op4_AddMotionX, (u32* d0, u32* a4, u32 a6)) { *d0 = add_motion(a4, a6, k_x); vm4_dispatch(a4); }
QZ_ROUTINE(0x00564C, Op4_AddMotionY, (u32* d0, u32* a4, u32 a6)) { *d0 = add_motion(a4, a6, k_y); vm4_dispatch(a4); }
QZ_ROUTINE(0x005662, Op4_AddMotionRadius, (u32* d0, u32* a4, u32 a6)) { *d0 = add_motion(a4, a6, k_radius); vm4_dispatch(a4); }
QZ_ROUTINE(0x005678, Op4_AddMotionHeading, (u32* d0, u32* a4, u32 a6)) { *d0 = add_motion(a4, a6, k_heading); vm4_dispatch(a4); }

// The operand word is stored unchanged and no flags are given back; A0 is passed on to the
// dispatch.
QZ_ROUTINE(0x0056E6, Op4_SetDamage, (u32* a0, u32* a4, u32 a6))
{
    VM4_FIELD(a6, damage) = take(a4);
    vm4_dispatch(a4, a0);
}

// The Y and radius velocity adds each exist at two entry points with identical bodies, so either
// address gives the same result.
QZ_ROUTINE(0x00578C, Op4_AddVelY, (u32* d0, u32* a4, u32 a6)) { *d0 = add88(a4, a6, k_y + k_vel); vm4_dispatch(a4); }
QZ_ROUTINE(0x00579A, Op4_AddVelRadius, (u32* d0, u32* a4, u32 a6)) { *d0 = add88(a4, a6, k_radius + k_vel); vm4_dispatch(a4); }
QZ_ROUTINE(0x00585A, Op4_AddVelX, (u32* d0, u32* a4, u32 a6)) { *d0 = add88(a4, a6, k_x + k_vel); vm4_dispatch(a4); }
QZ_ROUTINE(0x005868, Op4_AddVelYAlt, (u32* d0, u32* a4, u32 a6)) { *d0 = add88(a4, a6, k_y + k_vel); vm4_dispatch(a4); }
QZ_ROUTINE(0x005876, Op4_AddVelRadiusAlt, (u32* d0, u32* a4, u32 a6)) { *d0 = add88(a4, a6, k_radius + k_vel); vm4_dispatch(a4); }
QZ_ROUTINE(0x0058A0, Op4_AddAccelY, (u32* d0, u32* a4, u32 a6)) { *d0 = add88(a4, a6, k_y + k_accel); vm4_dispatch(a4); }

// D0 is a word here: it keeps the operand word itself, not a long amount.
QZ_ROUTINE(0x00583C, Op4_AddY, (u16* d0, u32* a0, u32* a4, u32 a6))
{
    *d0 = take(a4);
    add_whole(a6, k_y, *d0);
    vm4_dispatch(a4, a0);
}
QZ_ROUTINE(0x005846, Op4_AddRadius, (u16* d0, u32* a4, u32 a6))
{
    *d0 = take(a4);
    add_whole(a6, k_radius, *d0);
    vm4_dispatch(a4);
}
// Unlike AddY and AddRadius, this routine keeps the word in no register.
QZ_ROUTINE(0x005850, Op4_AddHeading, (u32* a4, u32 a6))
{
    add_whole(a6, k_heading, take(a4));
    vm4_dispatch(a4);
}

QZ_ROUTINE(0x005968, Op4_JitterX, (u32* a4, u32 a6)) { pos_jitter(a4, a6, k_x); vm4_dispatch(a4); }
QZ_ROUTINE(0x00599A, Op4_JitterY, (u32* a4, u32 a6)) { pos_jitter(a4, a6, k_y); vm4_dispatch(a4); }
// X, then the Y operation on the second word with its own draw.
QZ_ROUTINE(0x005990, Op4_JitterXY, (u32* a4, u32 a6))
{
    // The X part draws and takes first. hc_Op4_JitterY then does the Y part and the dispatch, so
    // that call must stay last and no dispatch follows it.
    pos_jitter(a4, a6, k_x);
    hc_Op4_JitterY(a4, a6);
}
QZ_ROUTINE(0x0059EA, Op4_JitterHeading, (u32* d0, u32* a4, u32 a6)) { *d0 = pos_jitter(a4, a6, k_heading); vm4_dispatch(a4); }

// These give D0 the added amount, which comes from jitter rather than the pos_jitter that the
// position operations use.
QZ_ROUTINE(0x005A12, Op4_JitterVelX, (u32* d0, u32* a4, u32 a6)) { *d0 = jitter(a4, a6, k_x + k_vel); vm4_dispatch(a4); }
QZ_ROUTINE(0x005ACA, Op4_JitterVelRadius, (u32* d0, u32* a4, u32 a6)) { *d0 = jitter(a4, a6, k_radius + k_vel); vm4_dispatch(a4); }
QZ_ROUTINE(0x005B82, Op4_JitterAccelX, (u32* d0, u32* a4, u32 a6)) { *d0 = jitter(a4, a6, k_x + k_accel); vm4_dispatch(a4); }
QZ_ROUTINE(0x005BDE, Op4_JitterAccelY, (u32* d0, u32* a0, u32* a4, u32 a6))
{
    *d0 = jitter(a4, a6, k_y + k_accel);
    vm4_dispatch(a4, a0);
}

// The random velocity amounts are added but kept in no register.
QZ_ROUTINE(0x005A9E, Op4_RandVelY, (u32* a4, u32 a6)) { rand_amount(a4, a6, k_y + k_vel); vm4_dispatch(a4); }
QZ_ROUTINE(0x005AFA, Op4_RandVelRadius, (u32* a4, u32 a6)) { rand_amount(a4, a6, k_radius + k_vel); vm4_dispatch(a4); }

QZ_ROUTINE(0x005A54, Op4_RangeVelX, (u32* a4, u32 a6))
{
    // The base is filled only because range needs somewhere to write it; this routine discards it,
    // as RangeAccelX does.
    u32 base;
    range(a4, a6, k_x + k_vel, &base);
    vm4_dispatch(a4);
}
// D0 gets the whole amount added, and D1 gets the fixed base from the first operand word.
QZ_ROUTINE(0x005AB0, Op4_RangeVelY, (u32* d0, u32* d1, u32* a4, u32 a6)) { *d0 = range(a4, a6, k_y + k_vel, d1); vm4_dispatch(a4); }
QZ_ROUTINE(0x005B0C, Op4_RangeVelRadius, (u32* d0, u32* d1, u32* a4, u32 a6)) { *d0 = range(a4, a6, k_radius + k_vel, d1); vm4_dispatch(a4); }
QZ_ROUTINE(0x005BC4, Op4_RangeAccelX, (u32* a4, u32 a6))
{
    u32 base;
    range(a4, a6, k_x + k_accel, &base);
    vm4_dispatch(a4);
}
// Only the base survives, in D1; the added sum is not returned in D0.
QZ_ROUTINE(0x005C20, Op4_RangeAccelY, (u32* d1, u32* a4, u32 a6)) { range(a4, a6, k_y + k_accel, d1); vm4_dispatch(a4); }
QZ_ROUTINE(0x005C7C, Op4_RangeAccelRadius, (u32* d0, u32* d1, u32* a4, u32 a6)) { *d0 = range(a4, a6, k_radius + k_accel, d1); vm4_dispatch(a4); }

// D0 gets the added amount, and D1 gets whatever vm4_scatter wrote as the signed base.
QZ_ROUTINE(0x005A24, Op4_ScatterVelX, (u32* d0, u32* d1, u32* a4, u32 a6)) { *d0 = scatter(a4, a6, k_x + k_vel, d1); vm4_dispatch(a4); }
QZ_ROUTINE(0x005A80, Op4_ScatterVelY, (u32* d0, u32* d1, u32* a4, u32 a6)) { *d0 = scatter(a4, a6, k_y + k_vel, d1); vm4_dispatch(a4); }
