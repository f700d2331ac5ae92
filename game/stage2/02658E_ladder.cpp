// The deck boss's end ladder: its spawn stub, and the set-up every ladder
// actor's spawn ends in.
#include "game/actors/actors.h"
#include "game/stage2/stage2.h"
#include "qz_routines.h"

using spawn_stub::spawn_ladder;

QZ_ROUTINE(0x02658E, Boss_Stage2_SpawnEndLadder,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_ladder(0x0265A4, Obj_SpawnEnemyNOrQuit, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

// The ladder block named by the object's +16 cleared, the swing angle 6.0
// and the speed 0. D0 = 0 with N and Z from it, V and C clear, X kept.
QZ_ROUTINE(0x0265DC, Enemy_LadderThug_InitLadder, (u32* d0, u32 a6, qz::Flags* cc))
{
    const u32 block = vm2_handle(mem_read16(a6 + 16));
    hc_ObjPool_Clear(block);
    mem_write32(block + offsetof(LadderBlock, angle), 0x00060000);
    *d0 = 0;
    *cc = qz::Flags{cc->x, false, true, false, false};
}
