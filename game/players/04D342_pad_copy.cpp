// The inline native of Drelk's script block, and the body it shares with
// Tavik's copy: the pad word (script variable 0) kept in variable 2, then
// the script goes on right after the native's 10 bytes.
#include <cstddef>

#include "game/actors/actors.h"
#include "game/players/players.h"
#include "qz_routines.h"

void player_copy_pad_to_var2(u32 a4, u32 next)
{
    vm2_cell<u16>(a4, offsetof(Vm2Block, var) + 4) = vm2_cell<u16>(a4, offsetof(Vm2Block, var)).get();
    qz::flow::jump_script(0x0007FE, next);  // VM2_Enter
}

QZ_ROUTINE(0x04D342, Player_CopyPadToVar2, (u32 a4)) { player_copy_pad_to_var2(a4, 0x04D34C); }
