// Stage 3 routines called by the game that are not written yet.
#include "qz_routines.h"

QZ_PLACEHOLDER(0x035CB8, Enemy_BombRabbit_SpawnDropIn,
               (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
QZ_PLACEHOLDER(0x035CF2, Enemy_BombRabbit_SpawnHop,
               (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
