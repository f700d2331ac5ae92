// Stage 2 routines called by the game that are not written yet.
#include "qz_routines.h"

QZ_PLACEHOLDER(0x025BE2, Boss_Stage2_Spawn, (u32* a2))
QZ_PLACEHOLDER(0x029250, Boss_BeamShip_Spawn, (u32* d1, u16 d4, u16 d5, u32* a3, u32* a4, u32* a5, u32* a6))
