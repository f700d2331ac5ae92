// The inline native of Tavik's script block: Drelk's pad copy.
#include "game/players/players.h"
#include "qz_routines.h"

QZ_ROUTINE(0x04FE7E, Player_CopyPadToVar2Tavik, (u32 a4)) { player_copy_pad_to_var2(a4, 0x04FE88); }
