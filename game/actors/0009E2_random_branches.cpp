// Random branches: a branch taken for random words at or above a threshold,
// and a switch over a table of thresholds. The draw leaves the new random
// word, sign-extended, in D0; the condition codes stay as they were.
#include "game/actors/actors.h"
#include "qz_routines.h"

namespace {

// One draw of the game's generator; the flags its bridge sets are undone.
u32 draw()
{
    const u16 sr = qz::flow::status_register();
    const u32 word = Rand_Next();
    qz::flow::set_status_register(sr);
    return word;
}

}  // namespace

// Operands: u16 threshold, then the offset of the branch (taken with
// probability (65536 - threshold) / 65536).
QZ_ROUTINE(0x0009E2, Op2_BranchRandom, (u32* d0, u32* a2, u32* a0))
{
    *d0 = draw();
    const u16 threshold = vm2_word(*a2);
    *a2 += 2;
    vm2_branch(u16(*d0) >= threshold, a2, a0);
}

// Operand: entries {u16 threshold, offset}, scanned in order up to the first
// whose threshold is at or below the random word; no length, no bound (an
// entry of threshold 0 always matches).
QZ_ROUTINE(0x0009F4, Op2_SwitchRandom, (u32* d0, u32* a2, u32* a0))
{
    *d0 = draw();
    const u16 r = u16(*d0);
    u32 entry = *a2;
    while (vm2_word(entry) > r) entry += 4;
    *a2 = vm2_rel(entry + 2);
    vm2_dispatch(a2, a0);
}
