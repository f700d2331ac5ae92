// The motion-axis operations on the object in A5, the last child spawned
// (the running object itself until a spawn in the turn): the amounts of
// the running object's own operations, giving back the condition codes of
// the add where the caller reads them.
#include "game/effects/effects.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_radius = k_vm4_radius, k_heading = k_vm4_heading, k_x = k_vm4_x, k_y = k_vm4_y;
constexpr u32 k_vel = k_vm4_vel, k_accel = k_vm4_accel;

u16 take(u32* a4) { return vm4_take(a4); }

u16 draw() { return u16(hc_Rand_Next()); }

// Unlike the running object's file, the adds here keep the flags that vm4_add_long and
// vm4_add_whole return, so routines whose callers test the condition codes can hand them on.
qz::Flags add_long(u32 record, u32 offset, u32 amount) { return vm4_add_long(record, offset, amount); }
qz::Flags add_whole(u32 record, u32 offset, u16 w) { return vm4_add_whole(record, offset, w); }

// Pairs an amount with the flags of the add that applied it; give copies both out.
struct Added {
    u32 delta;
    qz::Flags cc;
};

Added add(u32 record, u32 offset, u32 delta) { return {delta, add_long(record, offset, delta)}; }

Added add_motion(u32* a4, u32 record, u32 axis)
{
    // Zero-initialised only to have a value. The loop always runs three times, so the result
    // carries the acceleration long and the flags of that third add alone, not those of the
    // position or velocity adds.
    Added last{};
    for (const u32 field : {0u, k_vel, k_accel}) {
        last = add(record, axis + field, vm4_long(*a4));
        *a4 += 4;
    }
    return last;
}

// These mirror the running object's helpers but return the flags of the add along with the amount.
Added add88(u32* a4, u32 record, u32 offset) { return add(record, offset, vm4_delta88(take(a4))); }
Added pos_jitter(u32* a4, u32 record, u32 offset) { return add(record, offset, vm4_pos_jitter(draw(), take(a4))); }
Added jitter(u32* a4, u32 record, u32 offset) { return add(record, offset, vm4_jitter(draw(), take(a4))); }
Added rand_amount(u32* a4, u32 record, u32 offset) { return add(record, offset, vm4_rand(draw(), take(a4))); }

Added range(u32* a4, u32 record, u32 offset, u32* base)
{
    *base = vm4_delta88(take(a4));
    // The base is written out before the add, so D1 holds the fixed part while the returned amount
    // is the sum.
    return add(record, offset, *base + vm4_rand(draw(), take(a4)));
}

Added scatter(u32* a4, u32 record, u32 offset, u32* signed_base)
{
    const u32 base = vm4_delta88(take(a4));
    // signed_base is filled by vm4_scatter; the routines that call scatter pass D1 for it.
    return add(record, offset, vm4_scatter(base, vm4_jitter(draw(), take(a4)), signed_base));
}

// D0 = the amount, the flags of its add, A0 = the next routine.
void give(const Added& a, u32* d0, qz::Flags* cc)
{
    *d0 = a.delta;
    *cc = a.cc;
}

}  // namespace

// D0 gets the acceleration long, the flags come from the acceleration add, and the operand pointer
// ends 12 bytes on.
QZ_ROUTINE(0x00568E, Op4_ChildAddMotionX, (u32* d0, u32* a0, u32* a4, u32 a5, qz::Flags* cc))
{
    give(add_motion(a4, a5, k_x), d0, cc);
    vm4_dispatch(a4, a0);
}
QZ_ROUTINE(0x0056A4, Op4_ChildAddMotionY, (u32* d0, u32* a0, u32* a4, u32 a5, qz::Flags* cc))
{
    give(add_motion(a4, a5, k_y), d0, cc);
    vm4_dispatch(a4, a0);
}
QZ_ROUTINE(0x0056BA, Op4_ChildAddMotionRadius, (u32* d0, u32* a0, u32* a4, u32 a5, qz::Flags* cc))
{
    give(add_motion(a4, a5, k_radius), d0, cc);
    vm4_dispatch(a4, a0);
}

// N and Z from the word, V and C clear, X kept.
QZ_ROUTINE(0x0056EE, Op4_ChildSetDamage, (u32* a0, u32* a4, u32 a5, qz::Flags* cc))
{
    // Example: a word of 0x8000 gives N set and Z clear, and a word of 0 gives Z set and N clear.
    const u16 d = take(a4);
    VM4_FIELD(a5, damage) = d;
    *cc = qz::Flags{cc->x, (d & 0x8000) != 0, d == 0, false, false};
    vm4_dispatch(a4, a0);
}

// The flags of this add are dropped, and no register keeps the word.
QZ_ROUTINE(0x0058CA, Op4_ChildAddX, (u32* a4, u32 a5))
{
    add_whole(a5, k_x, take(a4));
    vm4_dispatch(a4);
}
// D0 keeps the operand word, so the caller sees what was added.
QZ_ROUTINE(0x0058DA, Op4_ChildAddY, (u16* d0, u32* a4, u32 a5))
{
    *d0 = take(a4);
    add_whole(a5, k_y, *d0);
    vm4_dispatch(a4);
}
// X, then the Y operation on the second word.
QZ_ROUTINE(0x0058D4, Op4_ChildAddXY, (u16* d0, u32* a4, u32 a5))
{
    // X takes the first word. hc_Op4_ChildAddY then takes the second, leaves it in D0 and
    // dispatches, so no dispatch follows here.
    add_whole(a5, k_x, take(a4));
    hc_Op4_ChildAddY(d0, a4, a5);
}
// Both the word and the flags of its add go back, so the caller can test the heading's new value.
QZ_ROUTINE(0x0058EE, Op4_ChildAddHeading, (u16* d0, u32* a0, u32* a4, u32 a5, qz::Flags* cc))
{
    *d0 = take(a4);
    *cc = add_whole(a5, k_heading, *d0);
    vm4_dispatch(a4, a0);
}

// Some of these drop the flags and give only D0. The Y velocity, Y acceleration and radius
// acceleration adds give both and pass A0 to the dispatch.
QZ_ROUTINE(0x0058F8, Op4_ChildAddVelX, (u32* d0, u32* a4, u32 a5)) { *d0 = add88(a4, a5, k_x + k_vel).delta; vm4_dispatch(a4); }
QZ_ROUTINE(0x005906, Op4_ChildAddVelY, (u32* d0, u32* a0, u32* a4, u32 a5, qz::Flags* cc))
{
    give(add88(a4, a5, k_y + k_vel), d0, cc);
    vm4_dispatch(a4, a0);
}
QZ_ROUTINE(0x005914, Op4_ChildAddVelRadius, (u32* d0, u32* a4, u32 a5)) { *d0 = add88(a4, a5, k_radius + k_vel).delta; vm4_dispatch(a4); }
QZ_ROUTINE(0x005922, Op4_ChildAddVelHeading, (u32* d0, u32* a4, u32 a5)) { *d0 = add88(a4, a5, k_heading + k_vel).delta; vm4_dispatch(a4); }
QZ_ROUTINE(0x005930, Op4_ChildAddAccelX, (u32* d0, u32* a4, u32 a5)) { *d0 = add88(a4, a5, k_x + k_accel).delta; vm4_dispatch(a4); }
QZ_ROUTINE(0x00593E, Op4_ChildAddAccelY, (u32* d0, u32* a0, u32* a4, u32 a5, qz::Flags* cc))
{
    give(add88(a4, a5, k_y + k_accel), d0, cc);
    vm4_dispatch(a4, a0);
}
QZ_ROUTINE(0x00594C, Op4_ChildAddAccelRadius, (u32* d0, u32* a0, u32* a4, u32 a5, qz::Flags* cc))
{
    give(add88(a4, a5, k_radius + k_accel), d0, cc);
    vm4_dispatch(a4, a0);
}

QZ_ROUTINE(0x005CF2, Op4_ChildJitterX, (u32* d0, u32* a0, u32* a4, u32 a5, qz::Flags* cc))
{
    give(pos_jitter(a4, a5, k_x), d0, cc);
    vm4_dispatch(a4, a0);
}
// The amount and flags of the Y jitter are both dropped.
QZ_ROUTINE(0x005D24, Op4_ChildJitterY, (u32* a4, u32 a5))
{
    pos_jitter(a4, a5, k_y);
    vm4_dispatch(a4);
}
// X, then the Y operation on the second word with its own draw.
QZ_ROUTINE(0x005D1A, Op4_ChildJitterXY, (u32* a4, u32 a5))
{
    // The second word and second draw are used by hc_Op4_ChildJitterY, which also dispatches, so
    // it must be the last step.
    pos_jitter(a4, a5, k_x);
    hc_Op4_ChildJitterY(a4, a5);
}
QZ_ROUTINE(0x005D74, Op4_ChildJitterHeading, (u32* d0, u32* a0, u32* a4, u32 a5, qz::Flags* cc))
{
    give(pos_jitter(a4, a5, k_heading), d0, cc);
    vm4_dispatch(a4, a0);
}
// Whole heading units: the base b in the high word, the offset r x w.
QZ_ROUTINE(0x005D82, Op4_ChildScatterHeading, (u32* a4, u32 a5))
{
    // Example: an operand word of 3 gives a base of 0x00030000, three whole heading units with no
    // fraction, unlike the vm4_delta88 base that scatter uses.
    const u32 base = u32(take(a4)) << 16;
    u32 signed_base;
    // The signed base lands in a local and is discarded, and the add's flags are not given back.
    // The jitter here is pos_jitter, not the jitter used by the other scatters.
    add_long(a5, k_heading, vm4_scatter(base, vm4_pos_jitter(draw(), take(a4)), &signed_base));
    vm4_dispatch(a4);
}

QZ_ROUTINE(0x005D9C, Op4_ChildJitterVelX, (u32* d0, u32* a0, u32* a4, u32 a5, qz::Flags* cc))
{
    give(jitter(a4, a5, k_x + k_vel), d0, cc);
    vm4_dispatch(a4, a0);
}
// D0 and the flags are those of the added amount, and D1 is the signed base from vm4_scatter.
QZ_ROUTINE(0x005DAE, Op4_ChildScatterVelX, (u32* d0, u32* d1, u32* a0, u32* a4, u32 a5, qz::Flags* cc))
{
    give(scatter(a4, a5, k_x + k_vel, d1), d0, cc);
    vm4_dispatch(a4, a0);
}
// D0 and the flags come from the add of the sum, while D1 holds the base alone.
QZ_ROUTINE(0x005DDE, Op4_ChildRangeVelX, (u32* d0, u32* d1, u32* a0, u32* a4, u32 a5, qz::Flags* cc))
{
    give(range(a4, a5, k_x + k_vel, d1), d0, cc);
    vm4_dispatch(a4, a0);
}
QZ_ROUTINE(0x005E28, Op4_ChildRandVelY, (u32* d0, u32* a0, u32* a4, u32 a5, qz::Flags* cc))
{
    give(rand_amount(a4, a5, k_y + k_vel), d0, cc);
    vm4_dispatch(a4, a0);
}
QZ_ROUTINE(0x005E3A, Op4_ChildRangeVelY, (u32* d0, u32* d1, u32* a0, u32* a4, u32 a5, qz::Flags* cc))
{
    give(range(a4, a5, k_y + k_vel, d1), d0, cc);
    vm4_dispatch(a4, a0);
}
QZ_ROUTINE(0x005E66, Op4_ChildScatterVelRadius, (u32* d0, u32* d1, u32* a0, u32* a4, u32 a5, qz::Flags* cc))
{
    give(scatter(a4, a5, k_radius + k_vel, d1), d0, cc);
    vm4_dispatch(a4, a0);
}
QZ_ROUTINE(0x005F0C, Op4_ChildJitterAccelX, (u32* d0, u32* a0, u32* a4, u32 a5, qz::Flags* cc))
{
    give(jitter(a4, a5, k_x + k_accel), d0, cc);
    vm4_dispatch(a4, a0);
}
QZ_ROUTINE(0x005F1E, Op4_ChildScatterAccelX, (u32* d0, u32* d1, u32* a0, u32* a4, u32 a5, qz::Flags* cc))
{
    give(scatter(a4, a5, k_x + k_accel, d1), d0, cc);
    vm4_dispatch(a4, a0);
}
QZ_ROUTINE(0x005F4E, Op4_ChildRangeAccelX, (u32* d0, u32* d1, u32* a0, u32* a4, u32 a5, qz::Flags* cc))
{
    give(range(a4, a5, k_x + k_accel, d1), d0, cc);
    vm4_dispatch(a4, a0);
}
QZ_ROUTINE(0x005F68, Op4_ChildJitterAccelY, (u32* d0, u32* a0, u32* a4, u32 a5, qz::Flags* cc))
{
    give(jitter(a4, a5, k_y + k_accel), d0, cc);
    vm4_dispatch(a4, a0);
}
// Neither the amount nor the flags reach a register.
QZ_ROUTINE(0x005F98, Op4_ChildRandAccelY, (u32* a4, u32 a5))
{
    rand_amount(a4, a5, k_y + k_accel);
    vm4_dispatch(a4);
}
// Only the base is given back, in D1.
QZ_ROUTINE(0x005FAA, Op4_ChildRangeAccelY, (u32* d1, u32* a4, u32 a5))
{
    range(a4, a5, k_y + k_accel, d1);
    vm4_dispatch(a4);
}
