// Loop counters: three words of the actor's Vm2Block (+20, +22, +24) that
// close counted loops. The loop operation stores the decremented word
// (wrapping) but decides on the old one as a signed word: it goes back while
// old - 1 > 0, so a count of n from 1 to $7FFF runs the body n times, and
// 0 or $8000-$FFFF run it once.
#include "game/actors/actors.h"
#include "qz_routines.h"

namespace {

void set(int n, u32* a2, Vm2Block* a4)
{
    a4->counter[n] = vm2_word(*a2);
    *a2 += 2;
    vm2_dispatch(a2);
}

void loop(int n, u32* a2, u32* a0, Vm2Block* a4)
{
    const u16 old = a4->counter[n];
    a4->counter[n] = u16(old - 1);
    vm2_branch(s16(old) > 1, a2, a0);
}

}  // namespace

QZ_ROUTINE(0x002C3A, Op2_SetCounter0, (u32* a2, Vm2Block* a4)) { set(0, a2, a4); }

// base, then range: counter 0 := base + a draw below range. D1.w is left at
// base, D0 as it was, the condition codes as the generator's step sets them.
QZ_ROUTINE(0x002C42, Op2_SetCounter0Rand, (u32* a2, Vm2Block* a4, u16* d1))
{
    *d1 = vm2_word(*a2);
    u32 r = vm2_word(*a2 + 2);
    *a2 += 4;
    Rand_Below(&r);
    a4->counter[0] = u16(*d1 + r);
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x002C54, Op2_LoopCounter0, (u32* a2, u32* a0, Vm2Block* a4)) { loop(0, a2, a0, a4); }
QZ_ROUTINE(0x002C62, Op2_SetCounter1, (u32* a2, Vm2Block* a4)) { set(1, a2, a4); }
QZ_ROUTINE(0x002C7C, Op2_LoopCounter1, (u32* a2, u32* a0, Vm2Block* a4)) { loop(1, a2, a0, a4); }
QZ_ROUTINE(0x002C8A, Op2_SetCounter2, (u32* a2, Vm2Block* a4)) { set(2, a2, a4); }
QZ_ROUTINE(0x002CA4, Op2_LoopCounter2, (u32* a2, u32* a0, Vm2Block* a4)) { loop(2, a2, a0, a4); }
