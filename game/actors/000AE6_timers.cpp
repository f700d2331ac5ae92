// Actor speed and timers. The speed setting is an 8.8 factor (Vm2Block
// +46) with the timer tick derived from it (+48, speed >> 4) and the
// squared factor (+50, the low word of tick x tick). The four timers (+26,
// 2 bytes each) run while non-zero; a tick step lowers one by the tick and
// stops it at exactly 0 in the step in which it would reach or pass 0.
//
// The set-and-yield forms end a coroutine's step: the coroutine's counter
// becomes the word after their operands and the stepping script goes on at
// the return point the step pushed. The slot written is the operation's
// own coroutine, whichever is running. A wait that finds its timer running
// leaves through Return instead, keeping the counter, so the coroutine's
// next step starts again at its last yield.
//
// Random operands come as range, base: the value is base + a draw below
// range (16-bit wrap); the draws keep the condition codes.
#include "game/actors/actors.h"
#include "game/objects/objects.h"
#include "qz_routines.h"

namespace {

// base + a random number below range, from the operands at A2 (range
// first), left in D0 with its high word 0.
u16 random_operand(u32* a2, u32* d0)
{
    const u16 range = vm2_word(*a2), base = vm2_word(*a2 + 2);
    *a2 += 4;
    const u16 sr = qz::flow::status_register();
    *d0 = range;
    Rand_Below(d0);
    qz::flow::set_status_register(sr);
    *d0 = u16(*d0 + base);
    return u16(*d0);
}

u16 value_operand(u32* a2)
{
    const u16 v = vm2_word(*a2);
    *a2 += 2;
    return v;
}

// The speed factor is the operand scaled by GlobalSpeed's low word; the
// tick and the squared factor follow from it. D0 is left at tick x tick.
void set_speed(u16 value, Vm2Block* a4, u32* d0)
{
    const u32 scaled = (u32(value) * u16(GlobalSpeed())) >> 8;
    a4->speed = u16(scaled);
    const u16 tick = u16(u16(scaled) >> 4);
    a4->tick = tick;
    *d0 = u32(tick) * tick;
    a4->speed_sq = u16(*d0);
}

// The tick step on timer n; true when the timer expired (it is then 0). D0's
// low word is left at the tick.
bool expired(int n, Vm2Block* a4, u16* d0)
{
    const u16 tick = a4->tick;
    *d0 = tick;
    const u16 t = a4->timer[n];
    if (t > tick) {
        a4->timer[n] = u16(t - tick);
        return false;
    }
    a4->timer[n] = 0;
    return true;
}

// The coroutine yield: slot m := A2, then on at the popped return point.
void yield_coroutine(int m, u32* a2, Vm2Block* a4, u32* a0)
{
    a4->coroutine[m] = *a2;
    *a2 = qz::flow::pop_long();
    vm2_dispatch(a2, a0);
}
void yield1(u32* a2, Vm2Block* a4, u32* a0) { yield_coroutine(1, a2, a4, a0); }
void yield2(u32* a2, Vm2Block* a4, u32* a0) { yield_coroutine(2, a2, a4, a0); }

// The waits: on while the timer runs, out of the step at once otherwise.
void wait(int n, u32* a2, Vm2Block* a4, u32* a0, u16* d0)
{
    if (expired(n, a4, d0))
        vm2_dispatch(a2, a0);
    else
        hc_Op2_Return(a2, a0);
}

// The tick branches (A2 at the offset word): the offset's target once the
// timer expires, the word after it while it runs.
void tick_branch(int n, u32* a2, Vm2Block* a4, u32* a0, u16* d0)
{
    vm2_branch(expired(n, a4, d0), a2, a0);
}

// The loops: back by the offset while the timer runs, on after it once it
// expires.
void loop(int n, u32* a2, Vm2Block* a4, u32* a0, u16* d0)
{
    vm2_branch(!expired(n, a4, d0), a2, a0);
}

}  // namespace

QZ_ROUTINE(0x000AE6, Op2_SetSpeedRand, (u32* a2, u32* a0, Vm2Block* a4, u32* d0))
{
    set_speed(random_operand(a2, d0), a4, d0);
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x000AF2, Op2_SetSpeed, (u32* a2, u32* a0, Vm2Block* a4, u32* d0))
{
    set_speed(value_operand(a2), a4, d0);
    vm2_dispatch(a2, a0);
}

// Set a timer and yield a coroutine.
QZ_ROUTINE(0x000BF6, Op2_SetTimer0Yield0, (u32* a2, u32* a0, Vm2Block* a4))
{
    a4->timer[0] = value_operand(a2);
    yield_coroutine(0, a2, a4, a0);
}

QZ_ROUTINE(0x000C04, Op2_SetTimer1Yield0, (u32* a2, u32* a0, Vm2Block* a4))
{
    a4->timer[1] = value_operand(a2);
    yield_coroutine(0, a2, a4, a0);
}

QZ_ROUTINE(0x000C12, Op2_SetTimer2Yield0, (u32* a2, u32* a0, Vm2Block* a4))
{
    a4->timer[2] = value_operand(a2);
    yield_coroutine(0, a2, a4, a0);
}

QZ_ROUTINE(0x000C2E, Op2_SetTimer0RandYield0, (u32* a2, u32* a0, Vm2Block* a4, u32* d0))
{
    a4->timer[0] = random_operand(a2, d0);
    yield_coroutine(0, a2, a4, a0);
}

QZ_ROUTINE(0x000C5E, Op2_SetTimer2RandYield0, (u32* a2, u32* a0, Vm2Block* a4, u32* d0))
{
    a4->timer[2] = random_operand(a2, d0);
    yield_coroutine(0, a2, a4, a0);
}

QZ_ROUTINE(0x000C8E, Op2_SetTimer0Yield1, (u32* a2, u32* a0, Vm2Block* a4))
{
    a4->timer[0] = value_operand(a2);
    yield1(a2, a4, a0);
}

QZ_ROUTINE(0x000C9C, Op2_SetTimer1Yield1, (u32* a2, u32* a0, Vm2Block* a4))
{
    a4->timer[1] = value_operand(a2);
    yield1(a2, a4, a0);
}

QZ_ROUTINE(0x000CAA, Op2_SetTimer2Yield1, (u32* a2, u32* a0, Vm2Block* a4))
{
    a4->timer[2] = value_operand(a2);
    yield1(a2, a4, a0);
}

QZ_ROUTINE(0x000CB8, Op2_SetTimer3Yield1, (u32* a2, u32* a0, Vm2Block* a4))
{
    a4->timer[3] = value_operand(a2);
    yield1(a2, a4, a0);
}

QZ_ROUTINE(0x000CC6, Op2_SetTimer0RandYield1, (u32* a2, u32* a0, Vm2Block* a4, u32* d0))
{
    a4->timer[0] = random_operand(a2, d0);
    yield1(a2, a4, a0);
}

QZ_ROUTINE(0x000CDE, Op2_SetTimer1RandYield1, (u32* a2, u32* a0, Vm2Block* a4, u32* d0))
{
    a4->timer[1] = random_operand(a2, d0);
    yield1(a2, a4, a0);
}

QZ_ROUTINE(0x000D26, Op2_SetTimer0Yield2, (u32* a2, u32* a0, Vm2Block* a4))
{
    a4->timer[0] = value_operand(a2);
    yield_coroutine(2, a2, a4, a0);
}

QZ_ROUTINE(0x000D42, Op2_SetTimer2Yield2, (u32* a2, u32* a0, Vm2Block* a4))
{
    a4->timer[2] = value_operand(a2);
    yield2(a2, a4, a0);
}

QZ_ROUTINE(0x000D50, Op2_SetTimer3Yield2, (u32* a2, u32* a0, Vm2Block* a4))
{
    a4->timer[3] = value_operand(a2);
    yield2(a2, a4, a0);
}

QZ_ROUTINE(0x000DE8, Op2_SetTimer3Yield3, (u32* a2, u32* a0, Vm2Block* a4))
{
    a4->timer[3] = value_operand(a2);
    yield_coroutine(3, a2, a4, a0);
}

QZ_ROUTINE(0x000E3E, Op2_SetTimer3RandYield3, (u32* a2, u32* a0, Vm2Block* a4, u32* d0))
{
    a4->timer[3] = random_operand(a2, d0);
    yield_coroutine(3, a2, a4, a0);
}

QZ_ROUTINE(0x000E56, Op2_WaitTimer0, (u32* a2, u32* a0, Vm2Block* a4, u16* d0)) { wait(0, a2, a4, a0, d0); }
QZ_ROUTINE(0x000E6A, Op2_WaitTimer1, (u32* a2, u32* a0, Vm2Block* a4, u16* d0)) { wait(1, a2, a4, a0, d0); }
QZ_ROUTINE(0x000E7E, Op2_WaitTimer2, (u32* a2, u32* a0, Vm2Block* a4, u16* d0)) { wait(2, a2, a4, a0, d0); }
QZ_ROUTINE(0x000E92, Op2_WaitTimer3, (u32* a2, u32* a0, Vm2Block* a4, u16* d0)) { wait(3, a2, a4, a0, d0); }

// Timer 0.
QZ_ROUTINE(0x000EA6, Op2_SetTimer0, (u32* a2, u32* a0, Vm2Block* a4))
{
    a4->timer[0] = value_operand(a2);
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x000EAE, Op2_SetTimer0Rand, (u32* a2, u32* a0, Vm2Block* a4, u32* d0))
{
    a4->timer[0] = random_operand(a2, d0);
    vm2_dispatch(a2, a0);
}

// A stopped timer skips the offset without a tick step.
QZ_ROUTINE(0x000EC0, Op2_TickTimer0Branch, (u32* a2, u32* a0, Vm2Block* a4, u16* d0))
{
    if (a4->timer[0] == 0) return hc_Op2_SkipWord(a2, a0);
    hc_Op2_TickTimer0BranchNoZeroTest(a2, a0, a4, d0);
}

QZ_ROUTINE(0x000EC8, Op2_TickTimer0BranchNoZeroTest, (u32* a2, u32* a0, Vm2Block* a4, u16* d0))
{
    tick_branch(0, a2, a4, a0, d0);
}

// On while timer 0 runs; once it expires, at vector 0 or 1.
QZ_ROUTINE(0x000EDE, Op2_TickTimer0GotoV0, (u32* a2, u32* a0, Vm2Block* a4, const Vm2Obj* a6, u16* d0))
{
    if (expired(0, a4, d0)) *a2 = a6->vector[0];
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x000EF6, Op2_TickTimer0GotoV1, (u32* a2, u32* a0, Vm2Block* a4, const Vm2Obj* a6, u16* d0))
{
    if (expired(0, a4, d0)) *a2 = a6->vector[1];
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x000F2E, Op2_LoopTimer0, (u32* a2, u32* a0, Vm2Block* a4, u16* d0)) { loop(0, a2, a4, a0, d0); }

// Timer 1.
QZ_ROUTINE(0x000F80, Op2_SetTimer1, (u32* a2, u32* a0, Vm2Block* a4))
{
    a4->timer[1] = value_operand(a2);
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x000F88, Op2_SetTimer1Rand, (u32* a2, u32* a0, Vm2Block* a4, u32* d0))
{
    a4->timer[1] = random_operand(a2, d0);
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x000F9A, Op2_TickTimer1Branch, (u32* a2, u32* a0, Vm2Block* a4, u16* d0))
{
    if (a4->timer[1] == 0) return hc_Op2_SkipWord(a2, a0);
    hc_Op2_TickTimer1BranchNoZeroTest(a2, a0, a4, d0);
}

QZ_ROUTINE(0x000FA2, Op2_TickTimer1BranchNoZeroTest, (u32* a2, u32* a0, Vm2Block* a4, u16* d0))
{
    tick_branch(1, a2, a4, a0, d0);
}

// A stopped timer keeps the loop going without a tick step.
QZ_ROUTINE(0x001000, Op2_LoopTimer1, (u32* a2, u32* a0, Vm2Block* a4, u16* d0))
{
    if (a4->timer[1] == 0) return hc_Op2_Goto(a2, a0);
    hc_Op2_LoopTimer1NoZeroTest(a2, a0, a4, d0);
}

QZ_ROUTINE(0x001008, Op2_LoopTimer1NoZeroTest, (u32* a2, u32* a0, Vm2Block* a4, u16* d0)) { loop(1, a2, a4, a0, d0); }

// Timer 2.
QZ_ROUTINE(0x00105A, Op2_SetTimer2, (u32* a2, u32* a0, Vm2Block* a4))
{
    a4->timer[2] = value_operand(a2);
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x001062, Op2_SetTimer2Rand, (u32* a2, u32* a0, Vm2Block* a4, u32* d0))
{
    a4->timer[2] = random_operand(a2, d0);
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x001074, Op2_TickTimer2Branch, (u32* a2, u32* a0, Vm2Block* a4, u16* d0))
{
    if (a4->timer[2] == 0) return hc_Op2_SkipWord(a2, a0);
    hc_Op2_TickTimer2BranchNoZeroTest(a2, a0, a4, d0);
}

QZ_ROUTINE(0x00107C, Op2_TickTimer2BranchNoZeroTest, (u32* a2, u32* a0, Vm2Block* a4, u16* d0))
{
    tick_branch(2, a2, a4, a0, d0);
}

QZ_ROUTINE(0x0010E2, Op2_LoopTimer2, (u32* a2, u32* a0, Vm2Block* a4, u16* d0)) { loop(2, a2, a4, a0, d0); }

// Timer 3.
QZ_ROUTINE(0x001134, Op2_SetTimer3, (u32* a2, u32* a0, Vm2Block* a4))
{
    a4->timer[3] = value_operand(a2);
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x00113C, Op2_SetTimer3Rand, (u32* a2, u32* a0, Vm2Block* a4, u32* d0))
{
    a4->timer[3] = random_operand(a2, d0);
    vm2_dispatch(a2, a0);
}

// No zero test: a stopped timer expires at once and takes the branch.
QZ_ROUTINE(0x001156, Op2_TickTimer3Branch, (u32* a2, u32* a0, Vm2Block* a4, u16* d0))
{
    tick_branch(3, a2, a4, a0, d0);
}

QZ_ROUTINE(0x0011B4, Op2_LoopTimer3, (u32* a2, u32* a0, Vm2Block* a4, u16* d0))
{
    if (a4->timer[3] == 0) return hc_Op2_Goto(a2, a0);
    hc_Op2_LoopTimer3NoZeroTest(a2, a0, a4, d0);
}

QZ_ROUTINE(0x0011BC, Op2_LoopTimer3NoZeroTest, (u32* a2, u32* a0, Vm2Block* a4, u16* d0)) { loop(3, a2, a4, a0, d0); }
