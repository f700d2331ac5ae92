// Player routines called by the game that are not written yet.
#include "qz_routines.h"

QZ_PLACEHOLDER(0x01098A, Weapon_KeepShotArt,
               (u32* d0, u32* d1, u32* d2, u32* d3, u32* a0, u32* a1, u32* a5, u32* a6))
