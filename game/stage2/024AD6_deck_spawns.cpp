// The lift and deck thugs' spawn stubs: each names the actor script lying
// in the ROM behind its own code and jumps to the enemy spawner, which
// spawns at D4.w/D5.w and answers the stub's caller.
#include "game/stage2/stage2.h"
#include "qz_routines.h"

namespace {

// The one enemy spawner that all eight stubs jump to; the six barrel thug stubs and the two green
// thug stubs differ only in the actor script they name.
constexpr u32 k_enemy = 0x008DB6;
using spawn_stub::jump_to;

}  // namespace

// D4 and D5 go in by value as the spawn position; the other registers go by pointer so that the
// spawner's results reach the stub's caller.
QZ_ROUTINE(0x024AD6, Enemy_BarrelThug_SpawnA,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    // Each stub's script lies 12 bytes past the stub itself (0x024AD6 + 0xC = 0x024AE2), and the
    // seven stubs below keep that same spacing, so a stub address and its script address must
    // change together.
    jump_to(0x024AE2, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x024B18, Enemy_BarrelThug_SpawnB,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x024B24, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x024B5A, Enemy_BarrelThug_SpawnC,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x024B66, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x024B9E, Enemy_BarrelThug_SpawnD,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x024BAA, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x024BE0, Enemy_BarrelThug_SpawnE,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x024BEC, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x024C20, Enemy_BarrelThug_SpawnF,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x024C2C, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// The green thugs use the same spawner and the same stub-plus-12 script layout as the barrel thugs
// above.
QZ_ROUTINE(0x024C60, Enemy_GreenThug_SpawnA,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x024C6C, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x024C9A, Enemy_GreenThug_SpawnB,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x024CA6, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}
