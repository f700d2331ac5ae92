// Sound requests from scripts, and the waits on the whole game's state:
// on the population falling below a bound and on the graphics job script
// finishing.
//
// A wait re-runs itself. At turn level it points the resume address at its
// own operation word and ends the turn; inside a coroutine it parks the
// coroutine's program counter there and the stepping script goes on at the
// return point the step pushed.
#include "game/actors/actors.h"
#include "game/objects/objects.h"
#include "game/video/video.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_yield = 0x000822;
constexpr u32 k_vm6_resume = 0x000070A8;

// The stepping script's pointer, pushed by the coroutine step.
u32 pop_script() { return qz::flow::pop_long(); }

// The three ways a wait goes: on (A2 already past the operands), or back to
// the operation word `op` next turn (m < 0) or at coroutine m's next step.
void wait_or_go(bool go, int m, u32 op, u32* a0, u32* a2, u32 a4)
{
    if (go) return vm2_dispatch(a2, a0);
    *a2 = op;
    if (m < 0) return qz::flow::jump(k_yield);
    vm2_cell<u32>(a4, offsetof(Vm2Block, coroutine) + 4 * u32(m)) = *a2;
    *a2 = pop_script();
    vm2_dispatch(a2, a0);
}

void wait_pop_below(int m, u32* d0, u32* a0, u32* a2, u32 a4)
{
    const u32 op = *a2 - 2;
    const u16 n = vm2_word(*a2);
    *a2 += 2;
    const u16 population = Population();
    *d0 = (*d0 & 0xFFFF0000u) | population;
    wait_or_go(s16(population) < s16(n), m, op, a0, a2, a4);
}

void wait_job(int m, u32* a0, u32* a2, u32 a4) { wait_or_go(Vm6Busy() == 0, m, *a2 - 2, a0, a2, a4); }

}  // namespace

QZ_ROUTINE(0x00433E, Op2_PlaySound, (u32* d0, u32* a0, u32* a2))
{
    *d0 = (*d0 & 0xFFFF0000u) | vm2_word(*a2);
    *a2 += 2;
    Snd_PlaySfx(d0);
    vm2_dispatch(a2, a0);
}

// The music request may use A1-A6: they are kept on the stack around it.
QZ_ROUTINE(0x00434A, Op2_PlayMusic,
           (u32* d0, u32* d1, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    *d0 = (*d0 & 0xFFFF0000u) | vm2_word(*a2);
    *a2 += 2;
    for (u32* r : {a6, a5, a4, a3, a2, a1}) qz::flow::push_long(*r);
    Sound_PlayMusic(d0, d1, d7);
    for (u32* r : {a1, a2, a3, a4, a5, a6}) *r = qz::flow::pop_long();
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x00435E, Op2_BranchPopulationNz, (u32* a0, u32* a2)) { vm2_branch(Population() != 0, a2, a0); }

// Operand n, compared signed: a population of $8000 or more is below any
// bound that is not itself negative.
QZ_ROUTINE(0x00437A, Op2_WaitPopBelow, (u32* d0, u32* a0, u32* a2, u32 a4)) { wait_pop_below(-1, d0, a0, a2, a4); }
QZ_ROUTINE(0x00438A, Op2_WaitPopBelowYield0, (u32* d0, u32* a0, u32* a2, u32 a4))
{
    wait_pop_below(0, d0, a0, a2, a4);
}
QZ_ROUTINE(0x0043A0, Op2_WaitPopBelowYield1, (u32* d0, u32* a0, u32* a2, u32 a4))
{
    wait_pop_below(1, d0, a0, a2, a4);
}

// Operand: the job script's address, high word first. A job started while
// another runs replaces it; the job clears the busy flag when it ends.
QZ_ROUTINE(0x0043E2, Op2_StartA6Script, (u32* a0, u32* a2))
{
    Vm6State().script = vm2_long(*a2);
    *a2 += 4;
    Vm6State().hook = k_vm6_resume;
    Vm6Busy() = 0xFF;
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x0043F6, Op2_WaitA6Script, (u32* a0, u32* a2, u32 a4)) { wait_job(-1, a0, a2, a4); }
QZ_ROUTINE(0x004404, Op2_WaitA6ScriptYield0, (u32* a0, u32* a2, u32 a4)) { wait_job(0, a0, a2, a4); }
QZ_ROUTINE(0x004418, Op2_WaitA6ScriptYield1, (u32* a0, u32* a2, u32 a4)) { wait_job(1, a0, a2, a4); }
