// The ladder thugs' spawn stubs: six-block actors through the N-block
// OrQuit spawner (a short pool abandons the stub), then the ladder set-up.
#include "game/stage2/stage2.h"
#include "qz_routines.h"

using spawn_stub::spawn_ladder;

// The five stubs sit 0x1C bytes apart in the order C, D, E, A, B. Each script starts 0x14 bytes
// past its stub: 0x02785E + 0x14 = 0x027872, which leaves 8 bytes before the next stub.
QZ_ROUTINE(0x02785E, Enemy_LadderThug_SpawnC,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    // spawn_ladder takes the script address first, then the spawner; from stub to stub only the
    // script address changes.
    spawn_ladder(0x027872, Obj_SpawnEnemyNOrQuit, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

QZ_ROUTINE(0x02787A, Enemy_LadderThug_SpawnD,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_ladder(0x02788E, Obj_SpawnEnemyNOrQuit, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

QZ_ROUTINE(0x027896, Enemy_LadderThug_SpawnE,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_ladder(0x0278AA, Obj_SpawnEnemyNOrQuit, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

// A sits after E in the ROM: 0x0278B2 + 0x14 = 0x0278C6.
QZ_ROUTINE(0x0278B2, Enemy_LadderThug_SpawnA,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_ladder(0x0278C6, Obj_SpawnEnemyNOrQuit, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

// The last stub: 0x0278CE + 0x14 = 0x0278E2.
QZ_ROUTINE(0x0278CE, Enemy_LadderThug_SpawnB,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_ladder(0x0278E2, Obj_SpawnEnemyNOrQuit, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}
