// Branches on a statistic in D0: on what an earlier operation or native
// routine left there, or on the highest weapon level of the present
// players, against a signed threshold.
#include "game/actors/actors.h"
#include "game/hud/hud.h"
#include "qz_routines.h"

QZ_ROUTINE(0x003CEE, Op2_BranchWeaponLvlMaxGE, (u16* d0, u32* a2, u32* a0))
{
    *d0 = u16(PlayerStats().weapon_max);
    hc_Op2_BranchStatGE(*d0, a2, a0);
}

// Operands: s16 threshold, then the offset of the branch, taken when
// D0.w >= threshold (signed).
QZ_ROUTINE(0x003D58, Op2_BranchStatGE, (u16 d0, u32* a2, u32* a0))
{
    const s16 threshold = s16(vm2_word(*a2));
    *a2 += 2;
    vm2_branch(s16(d0) >= threshold, a2, a0);
}
