// The touch test: a rectangle inline in the script, placed at the actor's
// position with its sprite's flips, is looked for in the box list its kind
// names. A box found is kept in FoundBox and the script branches; nothing
// is struck. The kind entries lie 4 bytes apart so that the kind word is
// the offset of its entry.
#include "game/actors/actors.h"
#include "game/sprites/sprites.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_touch_kinds = 0x00374A;
constexpr u32 k_touch_players = 0x00375A, k_touch_enemies = 0x003768, k_touch_hit = 0x00376E;

// A box of the list that meets the rectangle: on to the branch; none, on
// past the offset word.
void touch_scan(bool enemies, u32* d0, s16 d4, s16 d5, s16 d6, s16 d7, u32* a0, u32* a2)
{
    qz::Flags cc{};
    if (enemies)
        hc_Hitbox_FindEnemyBox(d0, d4, d5, d6, d7, a2, &cc);
    else
        hc_Hitbox_FindPlayerBox(d0, d4, d5, d6, d7, a2, &cc);
    if (!cc.z) return qz::flow::jump(k_touch_hit);
    hc_Op2_BranchTouchBox_Miss(a0, a2);
}

}  // namespace

// Operands: kind, left, top, right, bottom, then the rel16 of the branch.
// A2 stays on the operands; A0 is left on the rel16 word.
QZ_ROUTINE(0x003714, Op2_BranchTouchBox,
           (u16* d1, u16* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32 a2, u32 a5, u32 a6))
{
    *d1 = vm2_cell<u16>(a6, offsetof(Vm2Obj, x));
    *d2 = vm2_cell<u16>(a6, offsetof(Vm2Obj, y));
    box_read_rect(a2, d3, d4, d5, d6, d7);
    *a0 = a2 + 10;
    box_place_rect(d4, d5, d6, d7, VM2_SPRITE(a5, attr), *d1, *d2);
    qz::flow::jump(k_touch_kinds + *d3);
}

QZ_ROUTINE(0x00374A, Op2_BranchTouchBox_Kind0, ()) { qz::flow::jump(k_touch_players); }
QZ_ROUTINE(0x00374E, Op2_BranchTouchBox_Kind4, ()) { qz::flow::jump(k_touch_players); }
QZ_ROUTINE(0x003752, Op2_BranchTouchBox_Kind8, ()) { qz::flow::jump(k_touch_enemies); }
QZ_ROUTINE(0x003756, Op2_BranchTouchBox_KindC, ()) { qz::flow::jump(k_touch_enemies); }

QZ_ROUTINE(0x00375A, Op2_BranchTouchBox_Players, (u32* d0, s16 d4, s16 d5, s16 d6, s16 d7, u32* a0, u32* a2))
{
    touch_scan(false, d0, d4, d5, d6, d7, a0, a2);
}

// Nothing touched: the script goes on after the rel16 word at A0.
QZ_ROUTINE(0x003760, Op2_BranchTouchBox_Miss, (u32* a0, u32* a2))
{
    *a2 = *a0 + 2;
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x003768, Op2_BranchTouchBox_Enemies, (u32* d0, s16 d4, s16 d5, s16 d6, s16 d7, u32* a0, u32* a2))
{
    touch_scan(true, d0, d4, d5, d6, d7, a0, a2);
}

// The box at A2 touched: kept, and the script goes on at the rel16's target.
QZ_ROUTINE(0x00376E, Op2_BranchTouchBox_Hit, (u32* a0, u32* a2))
{
    FoundBox() = *a2;
    *a2 = vm2_rel(*a0);
    vm2_dispatch(a2, a0);
}
