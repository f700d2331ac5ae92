// Stage 2 routines called by the game that are not written yet.
#include "qz_routines.h"

QZ_PLACEHOLDER(0x025BE2, Boss_Stage2_Spawn, (u32* a2))
