// The interpreter's core: the turn of a script actor, the dispatch of the
// next word, the passages between script and native code, the resume
// address and the yields that end a turn.
//
// A turn is a subroutine call of the actor's handler. It marks the stack
// in Vm2YieldSP, and a yield (or a kill) resets A7 to that mark and
// returns: the return takes the turn caller's return address, so control
// goes back to whoever started the turn from any depth of gosubs,
// coroutine steps and native routines, and whatever they pushed is gone.
#include "game/actors/actors.h"
#include "qz_routines.h"

// Loads the actor's registers and resumes its script: A3-A5 from the
// handles of its blocks, A2 from the resume address. D0-D7, A0 and A1
// hold what the caller left; the script uses them freely.
QZ_ROUTINE(0x0007D2, VM2_RunObject,
           ([[maybe_unused]] u32* d0, [[maybe_unused]] u32* d1, [[maybe_unused]] u32* d2,
            [[maybe_unused]] u32* d3, [[maybe_unused]] u32* d4, [[maybe_unused]] u32* d5,
            [[maybe_unused]] u32* d6, [[maybe_unused]] u32* d7, u32* a0, [[maybe_unused]] u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, const Vm2Obj* a6))
{
    Vm2YieldSP() = qz::flow::stack_pointer();
    *a3 = vm2_handle(a6->motion);
    *a4 = vm2_handle(a6->block);
    *a5 = vm2_handle(a6->sprite);
    *a2 = vm2_cell<u32>(*a4, offsetof(Vm2Block, resume));
    hc_VM2_Next(a2, a0);
}

QZ_ROUTINE(0x0007E0, VM2_Next, (u32* a2, u32* a0)) { vm2_dispatch(a2, a0); }

// Steps over one word unread; also the not-taken end of many branches.
QZ_ROUTINE(0x0007E4, Op2_SkipWord, (u32* a2, u32* a0))
{
    *a2 += 2;
    hc_VM2_Next(a2, a0);
}

// The words after this one are 68000 code: control goes to the routine at
// A2 with all of the actor's registers.
QZ_ROUTINE(0x0007FC, Op2_Native, (u32 a2)) { qz::flow::jump(qz::addr(qz::host(a2))); }

// Native code continues as the script whose address it pushed (through
// qz::flow::jump_script): the address is taken off the stack, which is then
// as it was before, and the script goes on inside the current turn.
QZ_ROUTINE(0x0007FE, VM2_Enter, (u32* a2, u32* a0))
{
    *a2 = qz::flow::return_address();
    qz::flow::drop_return();
    hc_VM2_Next(a2, a0);
}

QZ_ROUTINE(0x000804, Op2_SetOwnerId, (u32* a2, Vm2Obj* a6))
{
    a6->owner_id = vm2_word(*a2);
    *a2 += 2;
    vm2_dispatch(a2);
}

// The next turn starts at a relative target; this one goes on.
QZ_ROUTINE(0x00080C, Op2_SetResume, (u32* a2, Vm2Block* a4))
{
    a4->resume = vm2_rel(*a2);
    *a2 += 2;
    vm2_dispatch(a2);
}

// The next turn starts at the word after this one.
QZ_ROUTINE(0x000818, Op2_SetResumeHere, (u32* a2, Vm2Block* a4))
{
    a4->resume = *a2;
    vm2_dispatch(a2);
}

// The three yields share one tail: each ends the turn with D0 = 0 and the
// flags set from it (Z set, N, V, C clear, X kept), returning to the
// turn's caller.
QZ_ROUTINE_NZ(0x000820, Op2_YieldGoto, (u32* a2, Vm2Block* a4, u32* d0))
{
    *a2 = vm2_rel(*a2);
    hc_Op2_Yield(*a2, a4, d0);
}

QZ_ROUTINE_NZ(0x000822, Op2_Yield, (u32 a2, Vm2Block* a4, u32* d0))
{
    a4->resume = a2;
    hc_Op2_YieldAgain(d0);
}

// The next turn starts where the resume address already points.
QZ_ROUTINE_NZ(0x000826, Op2_YieldAgain, (u32* d0))
{
    qz::flow::set_stack_pointer(Vm2YieldSP());
    *d0 = 0;
    hc_Native_NoOp();
}

// Does nothing and returns: the routine for wherever one is required and
// nothing is to happen.
QZ_ROUTINE(0x00082C, Native_NoOp, ()) {}
