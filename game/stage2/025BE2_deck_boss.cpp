// The deck boss: its spawn at the lift's arrival, and its four turrets,
// spawned unlinked (the boss runs them itself).
#include "game/stage2/stage2.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_boss = 0x008E58, k_boss_unlinked = 0x008E8E;
using spawn_stub::jump_to;

}  // namespace

// The spawner takes the position and leaves its outputs for the caller.
QZ_ROUTINE(0x025BE2, Boss_Stage2_Spawn, (u32* a2)) { jump_to(0x025BEE, k_boss, a2); }

QZ_ROUTINE(0x02613C, Boss_Stage2_SpawnTurret1,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x026148, k_boss_unlinked, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x026158, Boss_Stage2_SpawnTurret2,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x026164, k_boss_unlinked, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x026174, Boss_Stage2_SpawnTurret3,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x026180, k_boss_unlinked, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x026190, Boss_Stage2_SpawnTurret4,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02619C, k_boss_unlinked, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}
