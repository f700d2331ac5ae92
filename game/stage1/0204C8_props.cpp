// Stage 1's scripted props (the section-exit actor, trash cans, urns, gift
// boxes): spawn entries of the common form, and the trash can's question
// whether it carries a drop (a spawn action stored by its trigger).
#include "game/actors/actors.h"
#include "game/stage1/stage1.h"
#include "qz_routines.h"

QZ_ROUTINE(0x0204C8, Stage1_SpawnSectionExit, (u32* a2)) { spawn_enemy_behind(0x0204C8, a2); }
QZ_ROUTINE(0x0204F8, Stage1_SpawnTrashCan, (u32* a2)) { spawn_enemy_behind(0x0204F8, a2); }
QZ_ROUTINE(0x02061C, Stage1_SpawnUrn, (u32* a2)) { spawn_enemy_behind(0x02061C, a2); }
QZ_ROUTINE(0x020792, Stage1_SpawnGiftBox, (u32* a2)) { spawn_enemy_behind(0x020792, a2); }

// D0 = 1 with a spawn action; without one only D0's low word is cleared.
QZ_ROUTINE(0x020550, Stage1_TrashCanHasDrop, (u32* d0, u32 a6))
{
    if (at<Vm2Obj>(a6)->spawn_action != 0)
        *d0 = 1;
    else
        *d0 &= 0xFFFF0000u;
}
