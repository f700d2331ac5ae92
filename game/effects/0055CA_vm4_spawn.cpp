// The spawning operations and the spawn registers D2-D5 (radius, heading,
// X, Y; 16.16 each): spawns of a child from the three operand words (fail,
// script, motion), with the spawner's velocity added or with the turn
// handed to the child; random and fixed offsets of the registers.
//
// A spawn calls VM4_SpawnChild as a subroutine: on an empty pool it drops
// that call's return, so the spawning operation is abandoned there and the
// script goes on at the fail word's target or its level returns.
#include "game/effects/effects.h"
#include "qz_routines.h"

namespace {

// One draw of the random word, signed, times a signed operand: w units of
// a fraction in [-1/2, 1/2) as a 16.16 amount.
u32 jitter(s16 w) { return u32(s32(s16(hc_Rand_Next())) * s32(w)); }

s16 operand(u32 a4) { return s16(vm4_word(a4)); }

u32 whole(s16 pixels) { return u32(s32(pixels)) << 16; }

u32 swap_halves(u32 v) { return v << 16 | v >> 16; }

}  // namespace

// A spawn, then the rest of this turn runs the child's script as the
// child's first turn; the spawner resumes at its own +8 next frame.
QZ_ROUTINE(0x0055CA, Op4_SpawnRunChild,
           (u32* d0, u32* d1, u32 d2, u32 d3, u32 d4, u32 d5, u32* a0, u32* a1, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    VM4_SpawnChild(d0, d1, d2, d3, d4, d5, a0, a1, a3, a4, a5, *a6, cc);
    if (g_vm4_turn.active && g_vm4_turn.object == (*a6 & 0xFFFFFF)) g_vm4_turn.object = *a5 & 0xFFFFFF;
    *a6 = *a5;
    *a4 = VM4_FIELD(*a6, resume);
    vm4_dispatch(a4, a0);
}

QZ_ROUTINE(0x005606, Op4_Spawn,
           (u32* d0, u32* d1, u32 d2, u32 d3, u32 d4, u32 d5, u32* a0, u32* a1, u32* a3, u32* a4, u32* a5,
            u32 a6, qz::Flags* cc))
{
    VM4_SpawnChild(d0, d1, d2, d3, d4, d5, a0, a1, a3, a4, a5, a6, cc);
    vm4_dispatch(a4, a0);
}

// The child's four velocities gain the spawner's (32-bit adds).
QZ_ROUTINE(0x00560E, Op4_SpawnAddVel,
           (u32* d0, u32* d1, u32 d2, u32 d3, u32 d4, u32 d5, u32* a0, u32* a1, u32* a3, u32* a4, u32* a5,
            u32 a6, qz::Flags* cc))
{
    VM4_SpawnChild(d0, d1, d2, d3, d4, d5, a0, a1, a3, a4, a5, a6, cc);
    for (u32 axis = 0; axis < 4; ++axis) {
        const u32 at_vel = offsetof(Vm4Obj, vel) + 4 * axis;
        qz::mem<s32>& child = vm4_cell<s32>(*a5, at_vel);
        child = s32(u32(child.get()) + u32(vm4_cell<s32>(a6, at_vel).get()));
    }
    vm4_dispatch(a4, a0);
}

QZ_ROUTINE(0x0056F6, Op4_JitterSpawnX, (u32* d4, u32* a4))
{
    const s16 w = operand(*a4);
    *a4 += 2;
    *d4 += jitter(w);
    vm4_dispatch(a4);
}

QZ_ROUTINE(0x005702, Op4_JitterSpawnXY, (u32* d4, u32* d5, u32* a4))
{
    const s16 wx = operand(*a4), wy = operand(*a4 + 2);
    *a4 += 4;
    *d4 += jitter(wx);
    *d5 += jitter(wy);
    vm4_dispatch(a4);
}

QZ_ROUTINE(0x005722, Op4_JitterSpawnHeading, (u32* d0, u32* d3, u32* a4))
{
    const s16 w = operand(*a4);
    *a4 += 2;
    *d0 = jitter(w);
    *d3 += *d0;
    vm4_dispatch(a4);
}

// On registers that hold whole pixels in their low words: the offset's
// whole part goes to the low word and its fraction to the high word, in
// one 32-bit add.
QZ_ROUTINE(0x00572E, Op4_JitterDrawXY, (u32* d0, u32* d4, u32* d5, u32* a4))
{
    const s16 wx = operand(*a4), wy = operand(*a4 + 2);
    *a4 += 4;
    *d4 += swap_halves(jitter(wx));
    *d0 = swap_halves(jitter(wy));
    *d5 += *d0;
    vm4_dispatch(a4);
}

QZ_ROUTINE(0x005750, Op4_OffsetSpawnXY, (u32* d4, u32* d5, u32* a4))
{
    *d4 += whole(operand(*a4));
    *d5 += whole(operand(*a4 + 2));
    *a4 += 4;
    vm4_dispatch(a4);
}

QZ_ROUTINE(0x005756, Op4_OffsetSpawnY, (u32* d5, u32* a4))
{
    *d5 += whole(operand(*a4));
    *a4 += 2;
    vm4_dispatch(a4);
}

// N and Z from the new heading, V and C clear, X kept.
QZ_ROUTINE(0x00576A, Op4_OffsetSpawnHeading, (u32* d3, u32* a4, u32* a0, qz::Flags* cc))
{
    *d3 += whole(operand(*a4));
    *a4 += 2;
    *cc = qz::Flags{cc->x, (*d3 & 0x80000000u) != 0, *d3 == 0, false, false};
    vm4_dispatch(a4, a0);
}
