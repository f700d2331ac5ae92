// Coroutines: four strands of script per actor whose program counters live
// in the actor's Vm2Block (+56 + 4N). A step pushes the stepping script's
// place on the 68000 stack and goes on at the coroutine's counter in the
// same turn; the coroutine gives the step back by a coroutine yield (which
// saves its place, see the timer operations) or by Return (which does not,
// so its next step starts at the same word). Starting or stopping a
// coroutine only sets its counter.
//
// Counters hold the 68000 address form of the script pointer, as A2 does;
// a bad counter fails when the coroutine is stepped, at the fetch.
#include "game/actors/actors.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

QZ_ROUTINE(0x00231C, Op2_StopCoroutine0, (u32* a2, Vm2Block* a4))
{
    a4->coroutine[0] = k_vm2_idle_coroutine;
    vm2_dispatch(a2);
}

// Coroutine 0 will start at the word after this one, which the script
// itself runs next.
QZ_ROUTINE(0x002334, Op2_StartCoroutine0Here, (u32* a2, Vm2Block* a4, u32* a0))
{
    a4->coroutine[0] = *a2;
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x00233C, Op2_StartCoroutine0Rel, (u32* a2, Vm2Block* a4, u32* a0))
{
    a4->coroutine[0] = vm2_rel(*a2);
    *a2 += 2;
    vm2_dispatch(a2, a0);
}

// The long is stored as read, unchecked: a value that is no script address
// fails when the coroutine is stepped.
QZ_ROUTINE(0x002348, Op2_StartCoroutine0Abs, (u32* a2, Vm2Block* a4))
{
    a4->coroutine[0] = vm2_long(*a2);
    *a2 += 4;
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x00235A, Op2_StepCoroutine0, (u32* a2, Vm2Block* a4, u32* a0))
{
    qz::flow::push_long(*a2);  // the step's return point: the word after the step
    *a2 = a4->coroutine[0];
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x002364, Op2_StopCoroutine1, (u32* a2, Vm2Block* a4, u32* a0))
{
    a4->coroutine[1] = k_vm2_idle_coroutine;
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x00237C, Op2_StartCoroutine1Here, (u32* a2, Vm2Block* a4, u32* a0))
{
    a4->coroutine[1] = *a2;
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x002384, Op2_StartCoroutine1Rel, (u32* a2, Vm2Block* a4, u32* a0))
{
    a4->coroutine[1] = vm2_rel(*a2);
    *a2 += 2;
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x0023A2, Op2_StepCoroutine1, (u32* a2, Vm2Block* a4, u32* a0))
{
    qz::flow::push_long(*a2);
    hc_Op2_EnterCoroutine1(a2, a4, a0);
}

// Goes on at the coroutine's counter with nothing pushed: the coroutine's
// yield or Return ends the gosub or step inside which Enter ran.
QZ_ROUTINE(0x0023A4, Op2_EnterCoroutine1, (u32* a2, Vm2Block* a4, u32* a0))
{
    *a2 = a4->coroutine[1];
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x0023AC, Op2_StopCoroutine2, (u32* a2, Vm2Block* a4))
{
    a4->coroutine[2] = k_vm2_idle_coroutine;
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x0023C4, Op2_StartCoroutine2Here, (u32* a2, Vm2Block* a4, u32* a0))
{
    a4->coroutine[2] = *a2;
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x0023CC, Op2_StartCoroutine2Rel, (u32* a2, Vm2Block* a4, u32* a0))
{
    a4->coroutine[2] = vm2_rel(*a2);
    *a2 += 2;
    vm2_dispatch(a2, a0);
}

// Slot 2 as the address of a native routine, called as a subroutine with
// A0 = the slot and A2 at the word after this one (the routine may read
// inline words and step A2 past them). D0-D7, A0, A1 and A2 come back as
// the routine leaves them; A3-A6 as they were before the call.
QZ_ROUTINE(0x0023E0, Op2_CallSlot2Native,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, const Vm2Block* a4, const Vm2Obj* a6))
{
    *a0 = a4->coroutine[2];
    const u16* script = at<const u16>(*a2);
    Slot2NativeFn(*a0, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, &script, a4, a6);
    *a2 = qz::addr(script);
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x0023EA, Op2_StepCoroutine2, (u32* a2, Vm2Block* a4, u32* a0))
{
    qz::flow::push_long(*a2);
    hc_Op2_EnterCoroutine2(a2, a4, a0);
}

QZ_ROUTINE(0x0023EC, Op2_EnterCoroutine2, (u32* a2, Vm2Block* a4, u32* a0))
{
    *a2 = a4->coroutine[2];
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x0023F4, Op2_StopCoroutine3, (u32* a2, Vm2Block* a4))
{
    a4->coroutine[3] = k_vm2_idle_coroutine;
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x00240C, Op2_StartCoroutine3Here, (u32* a2, Vm2Block* a4))
{
    a4->coroutine[3] = *a2;
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x002414, Op2_StartCoroutine3Rel, (u32* a2, Vm2Block* a4))
{
    a4->coroutine[3] = vm2_rel(*a2);
    *a2 += 2;
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x002432, Op2_StepCoroutine3, (u32* a2, Vm2Block* a4))
{
    qz::flow::push_long(*a2);
    *a2 = a4->coroutine[3];
    vm2_dispatch(a2);
}
