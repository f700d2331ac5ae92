// Player routines called by the game that are not written yet.
#include "qz_routines.h"

QZ_PLACEHOLDER(0x01098A, Weapon_KeepShotArt,
               (u32* d0, u32* d1, u32* d2, u32* d3, u32* a0, u32* a1, u32* a5, u32* a6))
QZ_PLACEHOLDER(0x014F78, Mot_DirToPlayer, (u32* d0, u32* d1, u16* d2, u16 d3, u16 d4, u32 a0))
QZ_PLACEHOLDER(0x01056A, Player_SetBits300All, (u32* a0))
QZ_PLACEHOLDER(0x010598, Player_ClearBits300All, (u32* a0))
