// Tessaly's jet: three boss spawns (the second one over a flat floor at
// Y 210), the native that marks Tessaly beaten for the crane claw's script,
// and the mirror test of the jet's sprite.
#include "game/actors/actors.h"
#include "game/sprites/sprites.h"
#include "game/stage1/stage1.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_spawn_boss = 0x008E58;
constexpr u32 k_jet_first = 0x01EE64, k_jet_second = 0x01EE34, k_jet_final = 0x01EDF4;
constexpr u32 k_after_beaten = 0x01EFCE;
constexpr u16 k_second_floor_y = 210;

// The spawner's results go straight to the caller.
void spawn_jet(u32* a2, u32 script)
{
    *a2 = script;
    qz::flow::jump(k_spawn_boss);
}

}  // namespace

QZ_ROUTINE(0x01EDE8, Boss_TessalyJet_SpawnFinal, (u32* a2)) { spawn_jet(a2, k_jet_final); }

// The floor is set before the spawn, so it stays even when the pool is
// full.
QZ_ROUTINE(0x01EE1E, Boss_TessalyJet_SpawnSecond, (u32* d0, u32* a2))
{
    *d0 = (*d0 & 0xFFFF0000u) | k_second_floor_y;
    qz::Flags cc{};
    Coll_SetFlatFloor(k_second_floor_y, &cc);
    spawn_jet(a2, k_jet_second);
}

QZ_ROUTINE(0x01EE58, Boss_TessalyJet_Spawn, (u32* a2)) { spawn_jet(a2, k_jet_first); }

QZ_ROUTINE(0x01EFC6, Boss_TessalyJet_SetBeatenFlag, ())
{
    TessalyBeaten() = 0xFF;
    qz::flow::jump_script(0x0007FE, k_after_beaten);  // VM2_Enter
}

QZ_ROUTINE(0x01F0CC, Boss_TessalyJet_IsFlipped, (u32* d0, u32 a5))
{
    *d0 = (vm2_cell<u16>(a5, offsetof(Vm2Sprite, attr)) >> 11) & 1u;
}
