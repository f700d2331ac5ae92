// Starting an actor's animation from its script, and the test of whether
// it has stopped.
#include "game/sprites/sprites.h"
#include "qz_routines.h"

QZ_ROUTINE(0x000BD0, Op2_SetAnim, (u32* a2, u32* a0, u32 a5))
{
    const u32 script = vm2_rel(*a2);
    *a2 += 2;
    spr_start_anim(a5, script);
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x000BE6, Op2_BranchAnimFlag, (u32* a2, u32* a0, u32 a5))
{
    vm2_branch(VM2_SPRITE(a5, anim_flags) & 1, a2, a0);
}
