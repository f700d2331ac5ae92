// World routines called by the game that are not written yet.
#include "qz_routines.h"

QZ_PLACEHOLDER(0x006F9A, SpawnAction_GroupMemberGone, (u16 d1))
