// Where a script goes on: calls of native routines (with the whole register
// file, with saved registers, or followed by a jump table indexed by the
// routine's D0), gosubs with their argument words, jumps and the return.
//
// A gosub pushes its return point on the 68000 stack, the same stack as
// coroutine steps and native calls, and Return pops it; a yield discards
// whatever is still pushed. Argument words go into the high words of the
// ScriptArgs slots, the last word into slot 0.
#include "game/actors/actors.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

namespace {

// The switch after a native call: D0.w doubled (the upper word kept)
// selects the entry of the table at A2, whose offset is the target. There
// is no bound: D0 names the entry.
void native_switch(u32* d0, u32* a2, u32* a0)
{
    const u16 twice = u16(*d0 + *d0);
    *d0 = (*d0 & 0xFFFF0000u) | twice;
    *a2 = vm2_rel(*a2 + u32(s32(s16(twice))));
    vm2_dispatch(a2, a0);
}

// Argument words from `at` into the slots count-1 .. 0.
void store_args(u32 at, int count)
{
    for (int i = 0; i < count; ++i) ScriptArgWord(count - 1 - i) = vm2_word(at + 2 * u32(i));
}

}  // namespace

QZ_ROUTINE(0x002CB2, Op2_CallNativeRel,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    *a0 = vm2_rel(*a2);
    *a2 += 2;
    NativeFn(*a0, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x002CBC, Op2_CallNative,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    *a0 = vm2_long(*a2);
    *a2 += 4;
    NativeFn(*a0, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
    vm2_dispatch(a2, a0);
}

// A1-A6 are kept on the stack during the call, where the routine finds
// them (A1 at A7 + 4 up to A6 at A7 + 24). The script goes on at the saved
// A2, as the routine may have changed it there; A1 and A3-A6 come back as
// they were.
QZ_ROUTINE(0x002CC4, Op2_CallNativeRelSaved,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32 a1,
            u32* a2, u32 a3, u32 a4, u32 a5, u32 a6))
{
    using qz::flow::pop_long;
    using qz::flow::push_long;
    *a0 = vm2_rel(*a2);
    u32 r[] = {a1, *a2 + 2, a3, a4, a5, a6};  // A1 to A6 as the routine gets them
    for (int i = 5; i >= 0; --i) push_long(r[i]);
    NativeFn(*a0, d0, d1, d2, d3, d4, d5, d6, d7, a0, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5]);
    pop_long();
    *a2 = pop_long();
    for (int i = 0; i < 4; ++i) pop_long();
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x002CE6, Op2_GosubAbsArgs, (u32* a2))
{
    store_args(*a2, 4);
    const u32 target = vm2_long(*a2 + 8);
    qz::flow::push_long(*a2 + 12);
    *a2 = target;
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x002D00, Op2_GosubArgs, (u32* a2))
{
    ScriptArgWord(3) = vm2_word(*a2);
    *a2 += 2;
    hc_Op2_GosubArgs3(a2);
}

QZ_ROUTINE(0x002D04, Op2_GosubArgs3, (u32* a2))
{
    ScriptArgWord(2) = vm2_word(*a2);
    *a2 += 2;
    hc_Op2_GosubArgs2(a2);
}

QZ_ROUTINE(0x002D08, Op2_GosubArgs2, (u32* a2))
{
    store_args(*a2, 2);
    *a2 += 4;
    hc_Op2_Gosub(a2);
}

QZ_ROUTINE(0x002D10, Op2_Gosub, (u32* a2))
{
    qz::flow::push_long(*a2 + 2);
    *a2 = vm2_rel(*a2);
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x002D1A, Op2_GotoAbs, (u32* a2))
{
    *a2 = vm2_long(*a2);
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x002D20, Op2_SkipGoto, (u32* a2, u32* a0))
{
    *a2 += 2;
    hc_Op2_Goto(a2, a0);
}

QZ_ROUTINE(0x002D22, Op2_Goto, (u32* a2, u32* a0)) { vm2_branch(true, a2, a0); }

// Pops one long: the return point of a gosub, or of a coroutine step that
// ends without saving its place.
QZ_ROUTINE(0x002D2A, Op2_Return, (u32* a2, u32* a0))
{
    *a2 = qz::flow::pop_long();
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x002D30, Op2_CallNativeRelSwitch,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    *a0 = vm2_rel(*a2);
    *a2 += 2;
    NativeFn(*a0, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
    native_switch(d0, a2, a0);
}

QZ_ROUTINE(0x002D40, Op2_CallNativeSwitch,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    *a0 = vm2_long(*a2);
    *a2 += 4;
    NativeFn(*a0, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
    native_switch(d0, a2, a0);
}
