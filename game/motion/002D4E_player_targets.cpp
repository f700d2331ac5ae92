// The actor's player target (Vm2Block +16, the low word of a player
// record's address, 0 for none) and the pursuer census in the player
// records: picking the less pursued player, keeping, balancing and swapping
// the choice, and branching on where the target stands.
#include "game/motion/motion.h"
#include "qz_routines.h"

namespace {

constexpr std::size_t k_target = 16;  // Vm2Block +16
constexpr u16 k_player1 = 0xF650, k_player2 = 0xF690;
constexpr std::size_t k_x = 46, k_y = 50, k_claims = 54, k_counts = 56, k_targetable = 58;

u32 record(u16 word) { return u32(s32(s16(word))); }
qz::mem<u16>& target(u32 a4) { return vm2_cell<u16>(a4, k_target); }
qz::mem<u16>& field(u16 player, std::size_t offset) { return vm2_cell<u16>(record(player), offset); }
bool targetable(u16 player) { return vm2_cell<u8>(record(player), k_targetable) != 0; }
u16 other(u16 player) { return player == k_player1 ? k_player2 : k_player1; }

void count(u16 player) { field(player, k_counts) = u16(field(player, k_counts) + 1); }

// Branch by the offset word at A2 or skip it, then dispatch; A0 receives
// the routine's address only where the operation binds it.
void branch(bool taken, u32* a2, u32* a0)
{
    *a2 = taken ? vm2_rel(*a2) : *a2 + 2;
    if (a0) vm2_dispatch(a2, a0);
    else vm2_dispatch(a2);
}

void take_target(u16 player, u32* a2, u32* a0, u32 a4)
{
    target(a4) = player;
    field(player, k_claims) = u16(field(player, k_claims) + 1);
    count(player);
    branch(true, a2, a0);
}

void pick_target(u16* d0, u32* a2, u32* a0, u32 a4)
{
    const bool t1 = targetable(k_player1), t2 = targetable(k_player2);
    if (!t1 && !t2) {
        target(a4) = 0;
        branch(false, a2, a0);
        return;
    }
    u16 player = t1 ? k_player1 : k_player2;
    if (t1 && t2) {
        const s16 c1 = s16(field(k_player1, k_claims)), c2 = s16(field(k_player2, k_claims));
        *d0 = u16(c1);
        if (c2 < c1) player = k_player2;
        else if (c1 == c2) {
            TargetTieToggle() = u8(~TargetTieToggle());
            if (TargetTieToggle() != 0) player = k_player2;
        }
    }
    take_target(player, a2, a0, a4);
}

// The position branches: no target skips; equal coordinates branch.
void branch_on_player(u16* d0, u32* a0, u32* a2, u32 a4, u32 a6, std::size_t player_field,
                      std::size_t actor_field, bool player_above_or_right)
{
    *d0 = target(a4);
    if (*d0 == 0) {
        hc_Op2_SkipWord(a2, a0);
        return;
    }
    *d0 = field(*d0, player_field);
    const s16 p = s16(*d0), a = s16(vm2_cell<u16>(a6, actor_field));
    branch(player_above_or_right ? p >= a : p <= a, a2, a0);
}

}  // namespace

QZ_ROUTINE(0x002D4E, Op2_ClearPlayerTarget, (u32* a2, u32 a4))
{
    target(a4) = 0;
    vm2_dispatch(a2);
}

// Operand: offset. Moves to the other player only when the current one is
// strictly more claimed; the count left behind is not lowered.
QZ_ROUTINE(0x002D56, Op2_BalancePlayerTarget, (u16* d0, u32* a1, u32* a2, u32 a4))
{
    *d0 = target(a4);
    if (*d0 == 0 || !targetable(*d0)) {
        pick_target(d0, a2, nullptr, a4);
        return;
    }
    const u16 current = *d0, alternative = other(current);
    *a1 = record(alternative);
    if (targetable(alternative)) {
        *d0 = field(current, k_claims);
        if (s16(*d0) > s16(field(alternative, k_claims))) {
            take_target(alternative, a2, nullptr, a4);
            return;
        }
    }
    count(current);
    branch(true, a2, nullptr);
}

// Operand: offset. Moves to the other player whenever it is targetable.
QZ_ROUTINE(0x002DEA, Op2_SwapPlayerTarget, (u16* d0, u32* a0, u32* a1, u32* a2, u32 a4))
{
    *d0 = target(a4);
    if (*d0 == 0) {
        pick_target(d0, a2, a0, a4);
        return;
    }
    const u16 alternative = *d0 == k_player1 ? k_player2 : k_player1;
    *a1 = record(alternative);
    if (targetable(alternative)) {
        target(a4) = alternative;
        count(alternative);
        branch(true, a2, a0);
    } else if (targetable(*d0)) {
        count(*d0);
        branch(true, a2, a0);
    } else {
        target(a4) = 0;
        branch(false, a2, a0);
    }
}

QZ_ROUTINE(0x002E2E, Op2_KeepPlayerTarget, (u16* d0, u32* a0, u32* a2, u32 a4))
{
    *d0 = target(a4);
    if (*d0 != 0) {
        if (targetable(*d0)) count(*d0);
        else target(a4) = 0;
    }
    hc_VM2_Next(a2, a0);
}

// Operand: offset, taken when there is no valid target.
QZ_ROUTINE(0x002E4E, Op2_BranchNoPlayerTarget, (u16* d0, u32* a0, u32* a2, u32 a4))
{
    *d0 = target(a4);
    if (*d0 == 0) {
        hc_Op2_Goto(a2, a0);
        return;
    }
    if (targetable(*d0)) {
        count(*d0);
        branch(false, a2, a0);
    } else {
        target(a4) = 0;
        branch(true, a2, a0);
    }
}

// Operand: offset. A kept target skips it; a newly taken one branches.
QZ_ROUTINE(0x002E72, Op2_KeepOrPickPlayerTarget, (u16* d0, u32* a2, u32 a4))
{
    *d0 = target(a4);
    if (*d0 != 0 && targetable(*d0)) {
        count(*d0);
        branch(false, a2, nullptr);
        return;
    }
    pick_target(d0, a2, nullptr, a4);
}

QZ_ROUTINE(0x002E8E, Op2_BranchPlayerRight, (u16* d0, u32* a0, u32* a2, u32 a4, u32 a6))
{
    branch_on_player(d0, a0, a2, a4, a6, k_x, offsetof(Vm2Obj, x), true);
}

QZ_ROUTINE(0x002EAA, Op2_BranchPlayerLeft, (u16* d0, u32* a0, u32* a2, u32 a4, u32 a6))
{
    branch_on_player(d0, a0, a2, a4, a6, k_x, offsetof(Vm2Obj, x), false);
}

QZ_ROUTINE(0x002EC6, Op2_BranchPlayerBelow, (u16* d0, u32* a0, u32* a2, u32 a4, u32 a6))
{
    branch_on_player(d0, a0, a2, a4, a6, k_y, offsetof(Vm2Obj, y), true);
}

QZ_ROUTINE(0x002EE2, Op2_BranchPlayerAbove, (u16* d0, u32* a0, u32* a2, u32 a4, u32 a6))
{
    branch_on_player(d0, a0, a2, a4, a6, k_y, offsetof(Vm2Obj, y), false);
}
