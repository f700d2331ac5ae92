// Stage 4's enemy spawn stubs: hover pods, jet troopers, the lab tech, vent
// and gun tanks and bomb bots. Each names the actor script that lies in the
// ROM behind its own code and jumps to the enemy spawner, which makes the
// enemy at D4/D5.
#include "game/stage4/stage4.h"
#include "qz_routines.h"

// Every stub in this file has one shape, its own address and a script address 0x0C past it, both
// handed to the spawner; here 0x0443DC + 0x0C = 0x0443E8, and each stub below keeps the same step.
QZ_ROUTINE(0x0443DC, Enemy_HoverPod_Spawn7G,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    // D4 and D5 reach the spawner as copies, so the place asked for is the one passed in; D2, D3,
    // D6 and A1 are not in the list, and the stub neither reads nor sets them.
    spawn_stub::jump_to(0x0443E8, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// The hover pod stubs differ only in their two addresses, so what sets one pod apart from another
// lies in the script each names, here the one at 0x044424.
QZ_ROUTINE(0x044418, Enemy_HoverPod_Spawn4D,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x044424, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// Measured from the stub before, the hover pod stubs stand 0x48 bytes apart from here down to
// Spawn3C, 0x0C for the stub and 0x3C after it; only Spawn7G to Spawn4D is 0x3C.
QZ_ROUTINE(0x044460, Enemy_HoverPod_Spawn5E,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x04446C, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x0444A8, Enemy_HoverPod_Spawn6F,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x0444B4, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// The two addresses change together: with its script moved, this stub would still name 0x0444FC,
// since 0x0444F0 + 0x0C is fixed in the call.
QZ_ROUTINE(0x0444F0, Enemy_HoverPod_Spawn1A,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x0444FC, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x044538, Enemy_HoverPod_Spawn2A,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x044544, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x044580, Enemy_HoverPod_Spawn3A,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x04458C, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x0445C8, Enemy_HoverPod_Spawn1B,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x0445D4, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x044610, Enemy_HoverPod_Spawn2B,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x04461C, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x044658, Enemy_HoverPod_Spawn3B,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x044664, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x0446A0, Enemy_HoverPod_Spawn1C,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x0446AC, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x0446E8, Enemy_HoverPod_Spawn2C,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x0446F4, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// Last of the hover pods, 0x044730 + 0x0C = 0x04473C; the next stub, the first jet trooper, comes
// only at 0x0453F4.
QZ_ROUTINE(0x044730, Enemy_HoverPod_Spawn3C,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x04473C, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// The jet trooper stubs start here with the same body, 0x0453F4 + 0x0C = 0x045400, so hovering,
// side to side, above and below differ only in the script named.
QZ_ROUTINE(0x0453F4, Enemy_JetTrooper_SpawnHoverOnJitter,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x045400, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x045454, Enemy_JetTrooper_SpawnHoverOn,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x045460, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// Left and right have separate stubs, each naming its own script; no register is set to tell the
// two sides apart.
QZ_ROUTINE(0x0454B6, Enemy_JetTrooper_SpawnHoverLeft,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x0454C2, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x045514, Enemy_JetTrooper_SpawnHoverRight,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x045520, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x045572, Enemy_JetTrooper_SpawnSideToSide,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x04557E, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x0455F2, Enemy_JetTrooper_SpawnHoverOnFast,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x0455FE, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// Above and below work the same way, 0x045676 + 0x0C = 0x045682 and 0x0456F6 + 0x0C = 0x045702;
// the stub sets no height of its own.
QZ_ROUTINE(0x045676, Enemy_JetTrooper_SpawnAbove,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x045682, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x0456F6, Enemy_JetTrooper_SpawnBelow,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x045702, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// The lab tech's only stub, 0x045802 + 0x0C = 0x04580E, with D4 and D5 passed by value like the
// rest.
QZ_ROUTINE(0x045802, Enemy_LabTech_Spawn,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x04580E, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// The vent tank stubs, Faster through Mid, pass no speed in any register; each differs only in the
// script it names, here 0x045850 + 0x0C = 0x04585C.
QZ_ROUTINE(0x045850, Enemy_VentTank_SpawnFaster,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x04585C, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x0458C0, Enemy_VentTank_SpawnFastest,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x0458CC, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// Even the random-speed variant draws no number itself; it just names 0x045938 and jumps.
QZ_ROUTINE(0x04592C, Enemy_VentTank_SpawnRandomSpeed,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x045938, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x04597E, Enemy_VentTank_SpawnSlow,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x04598A, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x045A02, Enemy_VentTank_SpawnFast,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x045A0E, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x045A74 + 0x0C = 0x045A80 closes the vent tanks; the gun tank stubs begin at 0x045BFC.
QZ_ROUTINE(0x045A74, Enemy_VentTank_SpawnMid,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x045A80, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// The gun tank stubs, Heavy to ToughSlow, share the body too: 0x045BFC + 0x0C = 0x045C08, and
// nothing in a stub sets toughness or speed.
QZ_ROUTINE(0x045BFC, Enemy_GunTank_SpawnHeavy,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x045C08, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x045D06, Enemy_GunTank_SpawnToughMid,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x045D12, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x045DB6, Enemy_GunTank_Spawn,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x045DC2, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x045E44, Enemy_GunTank_SpawnLow,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x045E50, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x045ED2, Enemy_GunTank_SpawnTough,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x045EDE, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x045F5A, Enemy_GunTank_SpawnToughFast,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x045F66, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// Last gun tank, 0x04601A + 0x0C = 0x046026; the stub before it stands 0xC0 bytes back at
// 0x045F5A.
QZ_ROUTINE(0x04601A, Enemy_GunTank_SpawnToughSlow,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x046026, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// The bomb bot stubs lie close together: at most 0x28 bytes fit between this stub's script at
// 0x04610C and the next stub at 0x046134.
QZ_ROUTINE(0x046100, Enemy_BombBot_Spawn,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x04610C, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// Between SpawnHall's script at 0x046140 and the NoDrop stub at 0x04616A lie 0x2A bytes.
QZ_ROUTINE(0x046134, Enemy_BombBot_SpawnHall,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x046140, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// The last stub, with its script at 0x046176, 0x0C past 0x04616A; nothing in it but the two
// addresses sets it apart from SpawnHall.
QZ_ROUTINE(0x04616A, Enemy_BombBot_SpawnHallNoDrop,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x046176, stage4::k_spawn_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}
