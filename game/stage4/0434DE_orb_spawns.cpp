// The gas orbs' spawn stubs: each names the orb script that lies in the ROM
// behind its own code and jumps to the enemy spawner (the boss variants
// too), which makes the orb at D4/D5.
#include "game/stage4/stage4.h"
#include "qz_routines.h"

// Every stub here has one body with two addresses in it, its own and the script's 0x0C past it:
// 0x0434DE + 0x0C = 0x0434EA, the same step each stub below keeps.
QZ_ROUTINE(0x0434DE, Enemy_GasOrb_SpawnSideSweep,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    // D4 and D5 reach the spawner as copies, so the stub cannot move the place asked for; D2, D3,
    // D6 and A1 are not in its list and are not passed on.
    spawn_stub::jump_to(0x0434EA, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x0435B4, Enemy_GasOrb_SpawnPairJets,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x0435C0, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x04367E, Enemy_GasOrb_SpawnTripleJets,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x04368A, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// The Far stubs keep the shared body as well; only the pair of addresses changes, 0x043748 + 0x0C
// = 0x043754.
QZ_ROUTINE(0x043748, Enemy_GasOrb_SpawnPairJetsFar,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x043754, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x043812, Enemy_GasOrb_SpawnTripleJetsFar,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x04381E, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// The boss stubs differ from the plain ones only in their two addresses, so whatever sets a boss
// orb apart comes from the script at 0x043AD8 and not from this code.
QZ_ROUTINE(0x043ACC, Enemy_GasOrb_SpawnBossPairJets,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x043AD8, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x043BA0, Enemy_GasOrb_SpawnBossTripleJets,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x043BAC, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x043C74, Enemy_GasOrb_SpawnBossPairJetsFar,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x043C80, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x043D48, Enemy_GasOrb_SpawnBossTripleJetsFar,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    // The two addresses move together: 0x043D48 + 0x0C = 0x043D54, and a stub whose script moved
    // would still name the old address unless both are changed.
    spawn_stub::jump_to(0x043D54, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}
