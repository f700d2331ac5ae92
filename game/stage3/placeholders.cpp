// Stage 3 routines called by the game that are not written yet.
#include "qz_routines.h"

QZ_PLACEHOLDER(0x03B91E, Boss_CatHead_FrameScroll, ())
QZ_PLACEHOLDER(0x03D026, Boss_Moltrip_Spawn, (u16 d4, u16 d5, u32* a2, u32* a3, u32* a4, u32 a6))
QZ_PLACEHOLDER(0x03DBA2, Stage3_RunRoadEndSwirl, (u16* d0, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
QZ_PLACEHOLDER(0x03DBB2, Stage3_SpawnRoadEndSwirl, (u16 d4, u16 d5, u32* a3, u32* a4, u32* a6))
