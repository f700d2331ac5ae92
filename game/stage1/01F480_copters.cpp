// The copters: a 4-block script actor each, red or green, normal or fast,
// differing only in the script (22 bytes behind the entry), which takes
// one set-up word from the caller's parameter words as its counter 0. A
// full pool abandons the entry inside the spawner, the word unconsumed.
#include "game/actors/actors.h"
#include "qz_routines.h"

namespace {

void spawn_copter(u32 entry, u16* d1, u16 d4, u16 d5, u32* d7, u32* a1, u32* a3, u32* a4, u32* a6)
{
    u32 d0 = 0, a0 = 0, a5 = 0;
    Obj_SpawnScriptedOrQuit(&d0, d1, d4, d5, d7, &a0, a3, a4, &a5, a6);
    Vm2Block& block = *at<Vm2Block>(*a4);
    block.resume = entry + 22;
    block.counter[0] = mem_read16(*a1);
    *a1 += 2;
}

}  // namespace

QZ_ROUTINE(0x01F480, Enemy_Copter_SpawnRed, (u16* d1, u16 d4, u16 d5, u32* d7, u32* a1, u32* a3, u32* a4, u32* a6))
{
    spawn_copter(0x01F480, d1, d4, d5, d7, a1, a3, a4, a6);
}

QZ_ROUTINE(0x01F634, Enemy_Copter_SpawnGreenFast,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a1, u32* a3, u32* a4, u32* a6))
{
    spawn_copter(0x01F634, d1, d4, d5, d7, a1, a3, a4, a6);
}

QZ_ROUTINE(0x01F75C, Enemy_Copter_SpawnGreen, (u16* d1, u16 d4, u16 d5, u32* d7, u32* a1, u32* a3, u32* a4, u32* a6))
{
    spawn_copter(0x01F75C, d1, d4, d5, d7, a1, a3, a4, a6);
}

QZ_ROUTINE(0x01F882, Enemy_Copter_SpawnRedFast,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a1, u32* a3, u32* a4, u32* a6))
{
    spawn_copter(0x01F882, d1, d4, d5, d7, a1, a3, a4, a6);
}
