// World routines called by the game that are not written yet.
#include "qz_routines.h"

QZ_PLACEHOLDER(0x006F9A, SpawnAction_GroupMemberGone, (u16 d1))
QZ_PLACEHOLDER(0x012E02, Trigger_RunX,
               (u32* d0, u32* d1, u32* d2, u32 d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
                u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
QZ_PLACEHOLDER(0x010DCA, Coll_MoveScene,
               (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
                u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
QZ_PLACEHOLDER(0x010E20, Coll_FlatFloor, (u16* d0, u16 d1, u16 d2, u32* d3, u16* d4, u16* d5, u32* d6, u32* d7))
