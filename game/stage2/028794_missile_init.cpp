// A new missile's start from the script arguments its spawner filled: the
// heading and the target heading from the first, variables 0 and 1 from the
// second and third (the high word of each argument long).
#include "game/actors/actors.h"
#include "qz_routines.h"

// N and Z come from D0 = 0: Z set.
QZ_ROUTINE_NZ(0x028794, Enemy_Missile_InitFromArgs, (u32* d0, u32 a3, u32 a4))
{
    const u16 heading = ScriptArgWord(0);
    vm2_cell<u16>(a3, offsetof(Vm2Motion, target_heading)) = heading;
    vm2_cell<u16>(a3, offsetof(Vm2Motion, heading)) = heading;  // the integer word; the fraction stays
    vm2_cell<u16>(a4, offsetof(Vm2Block, var)) = ScriptArgWord(1).get();
    vm2_cell<u16>(a4, offsetof(Vm2Block, var) + 2) = ScriptArgWord(2).get();
    *d0 = 0;
}
