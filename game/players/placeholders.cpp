// Player routines called by the game that are not written yet.
#include "qz_routines.h"

QZ_PLACEHOLDER(0x011038, Player_NewGameSetup, (u32* a0))
QZ_PLACEHOLDER(0x011050, Player_InitRecords, (u32* a0))
