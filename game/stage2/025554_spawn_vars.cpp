// The deck's leaping and pole thugs: their spawn stubs spawn through the
// OrQuit enemy spawner (a short pool abandons the stub with the spawner's
// failure) and finish the new actor with two words of the trigger record.
#include "game/actors/actors.h"
#include "game/stage2/stage2.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_set_vars = 0x025554;
using spawn_stub::spawn_then;

}  // namespace

// Variables 0 and 1 of the new actor's script block = the two words at A1,
// sign and all, and A1 past them. Z set, N, V and C clear, X kept: the
// trigger list takes it as a spawn done.
QZ_ROUTINE(0x025554, Stage2_SetSpawnVarsFromEntry, (u32* a1, u32 a4, qz::Flags* cc))
{
    for (u32 k = 0; k < 2; ++k) {
        vm2_cell<u16>(a4, offsetof(Vm2Block, var) + 2 * k) = mem_read16(*a1);
        *a1 += 2;
    }
    *cc = qz::Flags{cc->x, false, true, false, false};
}

QZ_ROUTINE(0x025560, Stage2_SpawnLeapingThug,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_then(0x025570, Obj_SpawnEnemyOrQuit, k_set_vars, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

QZ_ROUTINE(0x0255B2, Enemy_PoleThug_SpawnA,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_then(0x0255C2, Obj_SpawnEnemyOrQuit, k_set_vars, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

QZ_ROUTINE(0x025620, Enemy_PoleThug_SpawnB,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_then(0x025630, Obj_SpawnEnemyOrQuit, k_set_vars, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

QZ_ROUTINE(0x02567C, Enemy_PoleThug_SpawnC,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_then(0x02568C, Obj_SpawnEnemyOrQuit, k_set_vars, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

QZ_ROUTINE(0x0256BE, Enemy_PoleThug_SpawnD,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_then(0x0256CE, Obj_SpawnEnemyOrQuit, k_set_vars, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

QZ_ROUTINE(0x02570C, Enemy_PoleThug_SpawnE,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_then(0x02571C, Obj_SpawnEnemyOrQuit, k_set_vars, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}
