// Small natives of the flight enemies' scripts: which muzzle a black drone
// fires from next, a dome craft's fire request, and a biplane's propeller
// phase and frame. Each answers in D0 (and D1) for the script to branch on
// or draw with.
#include "game/actors/actors.h"
#include "game/sprites/sprites.h"
#include "qz_routines.h"

namespace {

qz::mem<u16>& var(u32 a4, int k) { return vm2_cell<u16>(a4, offsetof(Vm2Block, var) + 2 * u32(k)); }

qz::mem<u16>& sprite_var0(u32 a5) { return vm2_cell<u16>(a5, offsetof(Vm2Sprite, var)); }

}  // namespace

// Variable 0 is the drone's shot count, variable 1 the count last answered
// for: D0.l = 0 while they agree; else 1 for an even count, 2 for an odd
// one (the low word only), and variable 1 catches up.
QZ_ROUTINE(0x027E3E, Enemy_BlackDrone_NextMuzzle, (u32* d0, u32 a4))
{
    const u16 shots = var(a4, 0);
    if (shots == var(a4, 1)) {
        *d0 = 0;
        return;
    }
    var(a4, 1) = shots;
    *d0 = (*d0 & 0xFFFF0000u) | u16((shots & 1) + 1);
}

// Bit 0 of variable 0 is the request; reading it consumes the variable.
QZ_ROUTINE(0x028168, Enemy_DomeCraft_TakeFireRequest, (u16* d0, u32 a4))
{
    *d0 = var(a4, 0) & 1;
    var(a4, 0) = 0;
}

// The propeller counter (sprite variable 0) starts at a random value; D0
// and the condition codes as the random draw leaves them.
QZ_ROUTINE_R(0x028302, Enemy_Biplane_RandAnimPhase, (u32 a5), u32, d0)
{
    const u32 r = Rand_Next();
    sprite_var0(a5) = u16(r);
    return r;
}

// One step of the counter: D1.w picks the blade picture (bits 2-4), D0.w
// the alternate of the pair it shows, 2 and 3 for picture 0, 0 and 1 else.
QZ_ROUTINE(0x02830E, Enemy_Biplane_NextPropFrame, (u16* d0, u16* d1, u32 a5))
{
    const u16 v = u16(sprite_var0(a5) + 1);
    sprite_var0(a5) = v;
    *d1 = v & 0x1C;
    *d0 = u16((v & 1) + (*d1 == 0 ? 2 : 0));
}
