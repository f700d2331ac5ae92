// The flight enemies' spawn stubs: each names the actor script that lies
// in the ROM behind its own code and hands it to a spawner, at the spawn
// position in D4.w/D5.w. The plain stubs jump to the spawner, which answers
// for them. The others call a spawner whose name ends in OrQuit, so that a
// short pool abandons the stub (its caller gets the spawner's failure,
// nothing is written), and then finish the new actor: a timer from the
// trigger record's first parameter word at A1, a missile's heading and
// variables from the script arguments, or a turret pod's empty slots.
#include "game/stage2/stage2.h"
#include "qz_routines.h"

namespace {

// These are the spawners the plain stubs jump to. k_enemy serves most of them. Only the dome
// cannon's core, left and right domes and ball turret use k_enemy_unlinked, and only the turret
// pod's three turret creators use k_boss_unlinked.
constexpr u32 k_enemy = 0x008DB6, k_enemy_unlinked = 0x008DEC, k_boss_unlinked = 0x008E8E;
// spawn_then calls one of these finishers once the new actor exists, and all four are shown
// elsewhere in this document. 0x027C92 and 0x027C9A set timer 0 or timer 1 from the word at A1 and
// step A1 by 2. 0x028794 takes a missile's heading and variables 0 and 1 from the script
// arguments. 0x028D70 zeroes a turret pod's slots at +30, +34 and +38. Each of the four leaves Z
// set.
constexpr u32 k_timer0 = 0x027C92, k_timer1 = 0x027C9A, k_missile = 0x028794, k_pod = 0x028D70;

using spawn_stub::jump_to;
using spawn_stub::spawn_then;

}  // namespace


// Plain stubs keep their script 0x0C bytes past the stub: 0x0299D2 + 0x0C = 0x0299DE. The first
// argument has to match where the script lies, so moving either one means changing this value.
QZ_ROUTINE(0x0299D2, Enemy_SpinMine_SpawnDown,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    // The argument order is script, spawner, A2, then the data registers. Unlike the finishing
    // stubs further down, no A1 and no flag pointer go in.
    jump_to(0x0299DE, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x029AA4 + 0x0C = 0x029AB0; same shape as SpawnDown, with its own script.
QZ_ROUTINE(0x029AA4, Enemy_SpinMine_SpawnUp,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x029AB0, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x029BBA + 0x0C = 0x029BC6.
QZ_ROUTINE(0x029BBA, Enemy_Jet_SpawnTrackY,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x029BC6, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x029D0C + 0x0C = 0x029D18. The missile stub Enemy_Missile_SpawnFromJet follows at 0x029DCC.
QZ_ROUTINE(0x029D0C, Enemy_Jet_SpawnMissileLauncher,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x029D18, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// Finishing stubs in this stretch keep their script 0x10 bytes past the stub: 0x029DCC + 0x10 =
// 0x029DDC.
QZ_ROUTINE(0x029DCC, Enemy_Missile_SpawnFromJet,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    // No A1 goes in, because k_missile reads the script argument words rather than a trigger
    // record. It writes through A3 and A4, so it has to run after the spawner, once those point at
    // the new missile's motion and variable blocks.
    spawn_then(0x029DDC, Obj_SpawnEnemyOrQuit, k_missile, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

// 0x029DF2 + 0x0C = 0x029DFE; a second launcher with its own script, spawned the same way as the
// first.
QZ_ROUTINE(0x029DF2, Enemy_Jet_SpawnMissileLauncherB,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x029DFE, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x029EAA + 0x10 = 0x029EBA. It uses the same spawner and finisher as the jet's missile; only the
// script differs.
QZ_ROUTINE(0x029EAA, Enemy_Missile_SpawnRandomTurn,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_then(0x029EBA, Obj_SpawnEnemyOrQuit, k_missile, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

// Drone stubs pass A1 last. Timer 1 of the new drone takes the trigger record's first parameter
// word, and A1 ends 2 bytes further on. For example, a word of 0x0040 at A1 gives timer 1 = 0x0040
// and leaves A1 advanced by 2. Here 0x029EFC + 0x10 = 0x029F0C.
QZ_ROUTINE(0x029EFC, Enemy_BlackDrone_SpawnWaypointsA,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    // k_timer1 writes the word at offsetof(Vm2Block, timer) + 2; timer 0 would be at + 0.
    spawn_then(0x029F0C, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x029F7A + 0x10 = 0x029F8A; finished exactly as WaypointsA.
QZ_ROUTINE(0x029F7A, Enemy_BlackDrone_SpawnWaypointsB,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x029F8A, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x029FF8 + 0x10 = 0x02A008. k_timer1 writes only the timer word, not variables 0 and 1, which
// Enemy_BlackDrone_NextMuzzle compares.
QZ_ROUTINE(0x029FF8, Enemy_BlackDrone_SpawnHoverA,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02A008, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02A072 + 0x10 = 0x02A082.
QZ_ROUTINE(0x02A072, Enemy_BlackDrone_SpawnHoverBelow,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02A082, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02A0DC + 0x10 = 0x02A0EC.
QZ_ROUTINE(0x02A0DC, Enemy_BlackDrone_SpawnHoverAbove,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02A0EC, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02A146 + 0x10 = 0x02A156. HoverA and HoverB are not adjacent: HoverBelow and HoverAbove lie
// between them.
QZ_ROUTINE(0x02A146, Enemy_BlackDrone_SpawnHoverB,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02A156, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02A1C6 + 0x10 = 0x02A1D6.
QZ_ROUTINE(0x02A1C6, Enemy_BlackDrone_SpawnHoverC,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02A1D6, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02A276 + 0x10 = 0x02A286. The three HoverLong stubs are 0x74 and then 0x70 bytes apart.
QZ_ROUTINE(0x02A276, Enemy_BlackDrone_SpawnHoverLongA,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02A286, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02A2EA + 0x10 = 0x02A2FA.
QZ_ROUTINE(0x02A2EA, Enemy_BlackDrone_SpawnHoverLongB,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02A2FA, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02A35A + 0x10 = 0x02A36A.
QZ_ROUTINE(0x02A35A, Enemy_BlackDrone_SpawnHoverLongC,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02A36A, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02A3FA + 0x10 = 0x02A40A. Waypoints E to H come before C and D in the ROM, so the letters do
// not follow address order.
QZ_ROUTINE(0x02A3FA, Enemy_BlackDrone_SpawnWaypointsE,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02A40A, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02A48A + 0x10 = 0x02A49A.
QZ_ROUTINE(0x02A48A, Enemy_BlackDrone_SpawnWaypointsF,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02A49A, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02A4F4 + 0x10 = 0x02A504.
QZ_ROUTINE(0x02A4F4, Enemy_BlackDrone_SpawnWaypointsG,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02A504, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02A584 + 0x10 = 0x02A594.
QZ_ROUTINE(0x02A584, Enemy_BlackDrone_SpawnWaypointsH,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02A594, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02A5EE + 0x10 = 0x02A5FE.
QZ_ROUTINE(0x02A5EE, Enemy_BlackDrone_SpawnWaypointsC,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02A5FE, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02A66C + 0x10 = 0x02A67C.
QZ_ROUTINE(0x02A66C, Enemy_BlackDrone_SpawnWaypointsD,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02A67C, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02A718 + 0x10 = 0x02A728. The timer word still comes from the trigger record; this stub makes
// no random draw of its own.
QZ_ROUTINE(0x02A718, Enemy_BlackDrone_SpawnHoverRandomA,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02A728, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02A7BC + 0x10 = 0x02A7CC.
QZ_ROUTINE(0x02A7BC, Enemy_BlackDrone_SpawnHoverRandomB,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02A7CC, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02A860 + 0x10 = 0x02A870.
QZ_ROUTINE(0x02A860, Enemy_BlackDrone_SpawnHoverRandomC,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02A870, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// Red and black drone stubs share the spawner and the finisher, so at this level only the script
// tells them apart; here it is at 0x02A904 + 0x10 = 0x02A914.
QZ_ROUTINE(0x02A904, Enemy_RedDrone_SpawnTrackYB,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02A914, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02A996 + 0x10 = 0x02A9A6; this stub is placed after TrackYB in the ROM.
QZ_ROUTINE(0x02A996, Enemy_RedDrone_SpawnTrackY,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02A9A6, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02AA28 + 0x10 = 0x02AA38.
QZ_ROUTINE(0x02AA28, Enemy_BlackDrone_SpawnTrackYA,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02AA38, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02AAA8 + 0x10 = 0x02AAB8.
QZ_ROUTINE(0x02AAA8, Enemy_BlackDrone_SpawnTrackYB,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02AAB8, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02AB48 + 0x10 = 0x02AB58.
QZ_ROUTINE(0x02AB48, Enemy_BlackDrone_SpawnTrackYC,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02AB58, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02ABC2 + 0x10 = 0x02ABD2.
QZ_ROUTINE(0x02ABC2, Enemy_RedDrone_SpawnCircuit,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02ABD2, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02ACE0 + 0x10 = 0x02ACF0.
QZ_ROUTINE(0x02ACE0, Enemy_RedDrone_SpawnCircuitB,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02ACF0, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02AE3C + 0x10 = 0x02AE4C.
QZ_ROUTINE(0x02AE3C, Enemy_BlackDrone_SpawnCircuitA,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02AE4C, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02AF5A + 0x10 = 0x02AF6A.
QZ_ROUTINE(0x02AF5A, Enemy_BlackDrone_SpawnCircuitB,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02AF6A, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02B09E + 0x10 = 0x02B0AE.
QZ_ROUTINE(0x02B09E, Enemy_BlackDrone_SpawnCircuitC,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02B0AE, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02B28A + 0x10 = 0x02B29A.
QZ_ROUTINE(0x02B28A, Enemy_RedDrone_SpawnCircuitC,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02B29A, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02B48E + 0x10 = 0x02B49E.
QZ_ROUTINE(0x02B48E, Enemy_BlackDrone_SpawnCircuitD,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02B49E, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// This is the only jet stub that finishes with a timer; the other jet stubs jump straight to
// k_enemy. 0x02B67A + 0x10 = 0x02B68A.
QZ_ROUTINE(0x02B67A, Enemy_Jet_SpawnLane,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02B68A, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02B6F8 + 0x10 = 0x02B708. The black drone's HoverOnPlayer stub below differs only in its
// script, at 0x02B7BC.
QZ_ROUTINE(0x02B6F8, Enemy_RedDrone_SpawnHoverOnPlayer,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02B708, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02B7AC + 0x10 = 0x02B7BC.
QZ_ROUTINE(0x02B7AC, Enemy_BlackDrone_SpawnHoverOnPlayer,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02B7BC, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02B7D6 + 0x10 = 0x02B7E6, only 0x2A bytes after the black drone's stub.
QZ_ROUTINE(0x02B7D6, Enemy_RedDrone_SpawnHoverRight,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02B7E6, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02B880 + 0x10 = 0x02B890.
QZ_ROUTINE(0x02B880, Enemy_RedDrone_SpawnSweepA,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02B890, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02B9B6 + 0x10 = 0x02B9C6.
QZ_ROUTINE(0x02B9B6, Enemy_RedDrone_SpawnSweepB,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02B9C6, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02BA7A + 0x10 = 0x02BA8A.
QZ_ROUTINE(0x02BA7A, Enemy_RedDrone_SpawnLoops,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02BA8A, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02BE86 + 0x10 = 0x02BE96.
QZ_ROUTINE(0x02BE86, Enemy_RedDrone_SpawnZigzag,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02BE96, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02C020 + 0x10 = 0x02C030.
QZ_ROUTINE(0x02C020, Enemy_RedDrone_SpawnDropA,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02C030, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02C0CA + 0x10 = 0x02C0DA.
QZ_ROUTINE(0x02C0CA, Enemy_RedDrone_SpawnDropB,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02C0DA, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02C1B2 + 0x10 = 0x02C1C2.
QZ_ROUTINE(0x02C1B2, Enemy_RedDrone_SpawnRiseA,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02C1C2, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02C29A + 0x10 = 0x02C2AA.
QZ_ROUTINE(0x02C29A, Enemy_RedDrone_SpawnRiseB,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02C2AA, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02C382 + 0x10 = 0x02C392. Each of the six red hover stubs from here to HoverBelowAbove is
// finished by k_timer1 from the word at A1.
QZ_ROUTINE(0x02C382, Enemy_RedDrone_SpawnHoverAbove,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02C392, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02C3F6 + 0x10 = 0x02C406.
QZ_ROUTINE(0x02C3F6, Enemy_RedDrone_SpawnHoverLevel,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02C406, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02C46A + 0x10 = 0x02C47A.
QZ_ROUTINE(0x02C46A, Enemy_RedDrone_SpawnHoverBelow,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02C47A, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02C51C + 0x10 = 0x02C52C.
QZ_ROUTINE(0x02C51C, Enemy_RedDrone_SpawnHoverAboveLevel,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02C52C, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02C5A0 + 0x10 = 0x02C5B0.
QZ_ROUTINE(0x02C5A0, Enemy_RedDrone_SpawnHoverLevelBelow,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02C5B0, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x02C624 + 0x10 = 0x02C634.
QZ_ROUTINE(0x02C624, Enemy_RedDrone_SpawnHoverBelowAbove,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x02C634, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// Back to plain stubs: 0x02C6E6 + 0x0C = 0x02C6F2.
QZ_ROUTINE(0x02C6E6, Enemy_Gunship_SpawnA,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02C6F2, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x02CC52 + 0x0C = 0x02CC5E.
QZ_ROUTINE(0x02CC52, Enemy_Gunship_SpawnB,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02CC5E, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// The gunship's four missile stubs are 0x26, 0x26 and 0x2A bytes apart. Each script sits 0x10 past
// its stub, here 0x02CE7E + 0x10 = 0x02CE8E.
QZ_ROUTINE(0x02CE7E, Enemy_Missile_SpawnGunshipA,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_then(0x02CE8E, Obj_SpawnEnemyOrQuit, k_missile, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

// 0x02CEA4 + 0x10 = 0x02CEB4.
QZ_ROUTINE(0x02CEA4, Enemy_Missile_SpawnGunshipB,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_then(0x02CEB4, Obj_SpawnEnemyOrQuit, k_missile, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

// 0x02CECA + 0x10 = 0x02CEDA.
QZ_ROUTINE(0x02CECA, Enemy_Missile_SpawnGunshipC,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_then(0x02CEDA, Obj_SpawnEnemyOrQuit, k_missile, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

// 0x02CEF4 + 0x10 = 0x02CF04.
QZ_ROUTINE(0x02CEF4, Enemy_Missile_SpawnGunshipD,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_then(0x02CF04, Obj_SpawnEnemyOrQuit, k_missile, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

// 0x02CFCC + 0x10 = 0x02CFDC. The spawner and k_missile finish are the same as for the other
// missiles, so any difference lies in this stub's script.
QZ_ROUTINE(0x02CFCC, Enemy_Missile_SpawnGunshipFast,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_then(0x02CFDC, Obj_SpawnEnemyOrQuit, k_missile, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

// 0x02CFF2 + 0x10 = 0x02D002.
QZ_ROUTINE(0x02CFF2, Enemy_Missile_SpawnStraightFast,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_then(0x02D002, Obj_SpawnEnemyOrQuit, k_missile, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

// 0x02D018 + 0x0C = 0x02D024.
QZ_ROUTINE(0x02D018, Enemy_DomeCraft_SpawnFromLeft,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02D024, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x02D19E + 0x0C = 0x02D1AA.
QZ_ROUTINE(0x02D19E, Enemy_DomeCraft_SpawnA,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02D1AA, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x02D2D6 + 0x0C = 0x02D2E2.
QZ_ROUTINE(0x02D2D6, Enemy_DomeCraft_SpawnB,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02D2E2, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x02D408 + 0x0C = 0x02D414.
QZ_ROUTINE(0x02D408, Enemy_DomeCraft_SpawnC,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02D414, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x02D496 + 0x0C = 0x02D4A2.
QZ_ROUTINE(0x02D496, Enemy_Biplane_SpawnZigzagA,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02D4A2, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x02D660 + 0x0C = 0x02D66C.
QZ_ROUTINE(0x02D660, Enemy_Biplane_SpawnShuttle,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02D66C, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x02D762 + 0x0C = 0x02D76E.
QZ_ROUTINE(0x02D762, Enemy_Biplane_SpawnWeave,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02D76E, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x02D886 + 0x0C = 0x02D892.
QZ_ROUTINE(0x02D886, Enemy_Biplane_SpawnZigzagDown,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02D892, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x02D97E + 0x0C = 0x02D98A.
QZ_ROUTINE(0x02D97E, Enemy_Biplane_SpawnZigzagUp,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02D98A, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x02DA76 + 0x0C = 0x02DA82. WideDown starts only 0x1C bytes after this stub, so the script here
// has 0x10 bytes before it.
QZ_ROUTINE(0x02DA76, Enemy_Biplane_SpawnNarrowDown,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02DA82, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x02DA92 + 0x0C = 0x02DA9E.
QZ_ROUTINE(0x02DA92, Enemy_Biplane_SpawnWideDown,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02DA9E, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x02DB6A + 0x0C = 0x02DB76.
QZ_ROUTINE(0x02DB6A, Enemy_Biplane_SpawnWideUp,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02DB76, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x02DD14 + 0x0C = 0x02DD20.
QZ_ROUTINE(0x02DD14, Enemy_Biplane_SpawnNarrowUp,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02DD20, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x02DE02 + 0x0C = 0x02DE0E.
QZ_ROUTINE(0x02DE02, Enemy_Biplane_SpawnZigzagB,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02DE0E, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x02E282 + 0x10 = 0x02E292. Pod missile C lies before the pod's own stub, while A and B come
// after it.
QZ_ROUTINE(0x02E282, Enemy_Missile_SpawnFromPodC,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_then(0x02E292, Obj_SpawnEnemyOrQuit, k_missile, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

// This is the only stub that uses Obj_SpawnBossOrQuit. 0x02EA1E + 0x10 = 0x02EA2E.
QZ_ROUTINE(0x02EA1E, Boss_TurretPod_Spawn,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    // k_pod zeroes the slots at +30, +34 and +38. Boss_TurretPod_RunTurrets passes Z set for a
    // handle of 0 and the turn then returns at once, so each slot stays idle until a turret is
    // made into it.
    spawn_then(0x02EA2E, Obj_SpawnBossOrQuit, k_pod, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

// 0x02F038 + 0x0C = 0x02F044. The three creators are 0x22 bytes apart.
QZ_ROUTINE(0x02F038, Boss_TurretPod_CreateTurret1,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02F044, k_boss_unlinked, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x02F05A + 0x0C = 0x02F066.
QZ_ROUTINE(0x02F05A, Boss_TurretPod_CreateTurret2,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02F066, k_boss_unlinked, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x02F07C + 0x0C = 0x02F088.
QZ_ROUTINE(0x02F07C, Boss_TurretPod_CreateTurret3,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02F088, k_boss_unlinked, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x02F514 + 0x10 = 0x02F524; pod missile B follows 0x28 bytes on.
QZ_ROUTINE(0x02F514, Enemy_Missile_SpawnFromPodA,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_then(0x02F524, Obj_SpawnEnemyOrQuit, k_missile, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

// 0x02F53C + 0x10 = 0x02F54C.
QZ_ROUTINE(0x02F53C, Enemy_Missile_SpawnFromPodB,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_then(0x02F54C, Obj_SpawnEnemyOrQuit, k_missile, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

// 0x02F5F4 + 0x0C = 0x02F600.
QZ_ROUTINE(0x02F5F4, Flight_SpawnAirshipPathObj,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02F600, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x02F69E + 0x0C = 0x02F6AA.
QZ_ROUTINE(0x02F69E, Flight_SpawnStrobeLight,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02F6AA, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// The four nav light stubs are 0x18 apart, so each script has 0x0C bytes before the next stub:
// 0x02F6CE + 0x0C = 0x02F6DA.
QZ_ROUTINE(0x02F6CE, Flight_SpawnRedNavLight,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02F6DA, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x02F6E6 + 0x0C = 0x02F6F2.
QZ_ROUTINE(0x02F6E6, Flight_SpawnRedNavLightFlip,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02F6F2, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x02F6FE + 0x0C = 0x02F70A.
QZ_ROUTINE(0x02F6FE, Flight_SpawnGreenNavLight,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02F70A, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x02F716 + 0x0C = 0x02F722.
QZ_ROUTINE(0x02F716, Flight_SpawnGreenNavLightFlip,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02F722, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x02F72E + 0x0C = 0x02F73A; 0x18 after the last nav light, like them.
QZ_ROUTINE(0x02F72E, Flight_SpawnSearchlight,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02F73A, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x030FE8 + 0x0C = 0x030FF4.
QZ_ROUTINE(0x030FE8, Enemy_HullTurret_SpawnAiming,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x030FF4, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x031236 + 0x0C = 0x031242.
QZ_ROUTINE(0x031236, Enemy_HullTurret_SpawnSpinning,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x031242, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// From here the finishing stubs are 0x12 bytes long: 0x0312FC + 0x12 = 0x03130E. This one fills
// timer 0 rather than timer 1 from the word at A1.
QZ_ROUTINE(0x0312FC, Enemy_HullTurret_SpawnDelayed,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x03130E, Obj_SpawnEnemyOrQuit, k_timer0, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x03158E + 0x12 = 0x0315A0; back to timer 1.
QZ_ROUTINE(0x03158E, Enemy_MissileDome_SpawnSingles,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x0315A0, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x0315EE + 0x12 = 0x031600.
QZ_ROUTINE(0x0315EE, Enemy_MissileDome_SpawnFan,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x031600, Obj_SpawnEnemyOrQuit, k_timer1, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// Missile stubs here are 0x12 bytes long too, 0x40 or 0x42 bytes apart: 0x03165E + 0x12 =
// 0x031670.
QZ_ROUTINE(0x03165E, Enemy_Missile_SpawnAgile,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_then(0x031670, Obj_SpawnEnemyOrQuit, k_missile, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

// 0x03169E + 0x12 = 0x0316B0.
QZ_ROUTINE(0x03169E, Enemy_Missile_SpawnAgileSlow,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_then(0x0316B0, Obj_SpawnEnemyOrQuit, k_missile, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

// 0x0316DE + 0x12 = 0x0316F0.
QZ_ROUTINE(0x0316DE, Enemy_Missile_SpawnSlow,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_then(0x0316F0, Obj_SpawnEnemyOrQuit, k_missile, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

// 0x031720 + 0x12 = 0x031732.
QZ_ROUTINE(0x031720, Enemy_Missile_SpawnFast,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_then(0x031732, Obj_SpawnEnemyOrQuit, k_missile, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

// 0x031760 + 0x12 = 0x031772.
QZ_ROUTINE(0x031760, Enemy_Missile_SpawnTurning,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    spawn_then(0x031772, Obj_SpawnEnemyOrQuit, k_missile, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc);
}

// 0x031790 + 0x12 = 0x0317A2. The ball turret takes timer 0, like the delayed hull turret.
QZ_ROUTINE(0x031790, Enemy_BallTurret_SpawnVolley,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x0317A2, Obj_SpawnEnemyOrQuit, k_timer0, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// 0x0317E8 + 0x12 = 0x0317FA.
QZ_ROUTINE(0x0317E8, Enemy_BallTurret_SpawnStream,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32* a6, qz::Flags* cc))
{
    spawn_then(0x0317FA, Obj_SpawnEnemyOrQuit, k_timer0, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6, cc, a1);
}

// Plain again: 0x031892 + 0x0C = 0x03189E.
QZ_ROUTINE(0x031892, Enemy_PipeCannon_Spawn3Way,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x03189E, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x031950 + 0x0C = 0x03195C.
QZ_ROUTINE(0x031950, Enemy_PipeCannon_Spawn3Then5Way,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x03195C, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x031A64 + 0x0C = 0x031A70.
QZ_ROUTINE(0x031A64, Enemy_PipeCannon_Spawn5Way,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x031A70, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x031B42 + 0x0C = 0x031B4E. The dome cannon's three arrangement stubs go through k_enemy, while
// its core, domes and ball turret below go through k_enemy_unlinked.
QZ_ROUTINE(0x031B42, Boss_DomeCannon_SpawnTwoDomes,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x031B4E, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x031D30 + 0x0C = 0x031D3C.
QZ_ROUTINE(0x031D30, Boss_DomeCannon_SpawnDomesTurrets,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x031D3C, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x0320DE + 0x0C = 0x0320EA.
QZ_ROUTINE(0x0320DE, Boss_DomeCannon_SpawnFourDomes,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x0320EA, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x0327FE + 0x0C = 0x03280A; the first of the four k_enemy_unlinked stubs.
QZ_ROUTINE(0x0327FE, Boss_DomeCannon_SpawnCore,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x03280A, k_enemy_unlinked, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x032AAA + 0x0C = 0x032AB6; the right dome's stub is 0x18 bytes further on.
QZ_ROUTINE(0x032AAA, Boss_DomeCannon_SpawnDomeLeft,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x032AB6, k_enemy_unlinked, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x032AC2 + 0x0C = 0x032ACE.
QZ_ROUTINE(0x032AC2, Boss_DomeCannon_SpawnDomeRight,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x032ACE, k_enemy_unlinked, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// 0x032D4E + 0x0C = 0x032D5A; the last k_enemy_unlinked stub.
QZ_ROUTINE(0x032D4E, Boss_DomeCannon_SpawnBallTurret,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x032D5A, k_enemy_unlinked, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}
