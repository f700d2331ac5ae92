// Script vectors: three script addresses in the actor's record (Vm2Obj +50,
// +54, +58) that a script sets and later continues at or calls. Unlike a
// gosub's return point they stay across yields and turns until the script
// sets them again. The here-goto forms keep the point after their offset
// and jump to its target (a call whose return point the vector holds); the
// argument forms first leave their words in ScriptArgs, the last in slot 0.
// Vector 2 is also the base of a block of entries reached by displacement.
#include "game/actors/actors.h"
#include "qz_routines.h"

namespace {

// The here-goto, with A2 at the offset word.
void here_goto(int v, u32* a2, Vm2Obj* a6)
{
    a6->vector[v] = *a2 + 2;
    *a2 = vm2_rel(*a2);
}

// One argument word at A2 into the high word of a slot.
void take_arg(int slot, u32* a2)
{
    ScriptArgWord(slot) = vm2_word(*a2);
    *a2 += 2;
}

// A gosub to `target`: the return point is pushed as Gosub pushes it.
void gosub(u32 return_point, u32 target, u32* a2)
{
    qz::flow::push_long(return_point);
    *a2 = target;
    vm2_dispatch(a2);
}

}  // namespace

QZ_ROUTINE(0x003A8E, Op2_SetVector0, (u32* a2, Vm2Obj* a6))
{
    a6->vector[0] = vm2_rel(*a2);
    *a2 += 2;
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x003A9A, Op2_SetVector1, (u32* a2, Vm2Obj* a6))
{
    a6->vector[1] = vm2_rel(*a2);
    *a2 += 2;
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x003ABE, Op2_SetVector0HereGotoArg, (u32* a2, Vm2Obj* a6))
{
    take_arg(0, a2);
    hc_Op2_SetVector0HereGoto(a2, a6);
}

QZ_ROUTINE(0x003AC2, Op2_SetVector0HereGoto, (u32* a2, Vm2Obj* a6))
{
    here_goto(0, a2, a6);
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x003ADE, Op2_SetVector1HereGoto, (u32* a2, Vm2Obj* a6))
{
    here_goto(1, a2, a6);
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x003AEA, Op2_SetVector2HereGotoArgs4, (u32* a2, u32* a0, Vm2Obj* a6))
{
    take_arg(3, a2);
    take_arg(2, a2);
    hc_Op2_SetVector2HereGotoArgs2(a2, a0, a6);
}

QZ_ROUTINE(0x003AF2, Op2_SetVector2HereGotoArgs2, (u32* a2, u32* a0, Vm2Obj* a6))
{
    take_arg(1, a2);
    hc_Op2_SetVector2HereGotoArg(a2, a0, a6);
}

QZ_ROUTINE(0x003AF6, Op2_SetVector2HereGotoArg, (u32* a2, u32* a0, Vm2Obj* a6))
{
    take_arg(0, a2);
    hc_Op2_SetVector2HereGoto(a2, a0, a6);
}

QZ_ROUTINE(0x003AFA, Op2_SetVector2HereGoto, (u32* a2, u32* a0, Vm2Obj* a6))
{
    here_goto(2, a2, a6);
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x003B06, Op2_GotoVector0, (u32* a2, const Vm2Obj* a6))
{
    *a2 = a6->vector[0];
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x003B0E, Op2_GotoVector1, (u32* a2, const Vm2Obj* a6))
{
    *a2 = a6->vector[1];
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x003B16, Op2_GotoVector2, (u32* a2, const Vm2Obj* a6))
{
    *a2 = a6->vector[2];
    vm2_dispatch(a2);
}

// The called stretch's Return goes on at the word after the GosubVector word.
QZ_ROUTINE(0x003B1E, Op2_GosubVector0, (u32* a2, const Vm2Obj* a6)) { gosub(*a2, a6->vector[0], a2); }
QZ_ROUTINE(0x003B28, Op2_GosubVector1, (u32* a2, const Vm2Obj* a6)) { gosub(*a2, a6->vector[1], a2); }
QZ_ROUTINE(0x003B32, Op2_GosubVector2, (u32* a2, const Vm2Obj* a6)) { gosub(*a2, a6->vector[2], a2); }

// Vector 2 plus a signed displacement, a 32-bit sum on the address.
QZ_ROUTINE(0x003B50, Op2_GotoVector2Plus, (u32* a2, const Vm2Obj* a6))
{
    *a2 = a6->vector[2] + u32(s32(s16(vm2_word(*a2))));
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x003B76, Op2_GosubVector2Plus, (u32* a2, const Vm2Obj* a6))
{
    gosub(*a2 + 2, a6->vector[2] + u32(s32(s16(vm2_word(*a2)))), a2);
}
