// The aim direction of an actor's sprite (+26, four times a direction
// index): aimed at its player target, and the switch over it.
#include "game/sprites/sprites.h"
#include "qz_routines.h"

// The operand is the number of directions a turn. Without a player target
// the operand is skipped and nothing else changes.
QZ_ROUTINE(0x003C66, Op2_AimDirAtPlayer,
           (u32* a2, u32* d0, u32* d1, u16* d2, u16* d3, u16* d4, u32* a0, const Vm2Obj* a6, u32 a5,
            u32 a4))
{
    const u16 target = vm2_cell<u16>(a4, offsetof(Vm2Block, player_target));
    *d0 = (*d0 & 0xFFFF0000u) | target;
    if (target == 0) return hc_Op2_SkipWord(a2, a0);
    *a0 = vm2_handle(target);
    *d2 = a6->x;
    *d3 = a6->y;
    *d4 = vm2_word(*a2);
    *a2 += 2;
    Mot_DirToPlayer(d0, d1, d2, *d3, *d4, *a0);
    *d2 = u16(*d2 * 4);
    VM2_SPRITE(a5, aim) = *d2;
    vm2_dispatch(a2, a0);
}

// One rel16 entry a direction, with no count: the table must cover every
// direction the aim takes.
QZ_ROUTINE(0x003CCA, Op2_SwitchAimDir, (u32* a2, u32 a5))
{
    *a2 = vm2_rel(*a2 + ((VM2_SPRITE(a5, aim) >> 1) & 0x7FFE));
    vm2_dispatch(a2);
}
