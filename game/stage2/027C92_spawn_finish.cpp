// Finishing steps of the flight enemies' spawn stubs: a word of the trigger
// record copied into one of the new actor's timers. Both answer Z set, so
// that the trigger that fired the stub counts as done.
#include "game/actors/actors.h"
#include "qz_routines.h"

namespace {

// Timer `k` of the actor whose Vm2Block is at `a4` = the word at A1, and
// A1 past it; Z set, N, V and C clear, X kept.
void timer_from_entry(int k, u32* a1, u32 a4, qz::Flags* cc)
{
    vm2_cell<u16>(a4, offsetof(Vm2Block, timer) + 2 * u32(k)) = mem_read16(*a1);
    *a1 += 2;
    *cc = qz::Flags{cc->x, false, true, false, false};
}

}  // namespace

QZ_ROUTINE(0x027C92, Spawn_SetTimer0FromEntry, (u32* a1, u32 a4, qz::Flags* cc)) { timer_from_entry(0, a1, a4, cc); }

QZ_ROUTINE(0x027C9A, Spawn_SetTimer1FromEntry, (u32* a1, u32 a4, qz::Flags* cc)) { timer_from_entry(1, a1, a4, cc); }
