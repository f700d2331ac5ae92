// An actor's reaction to strikes: the struck tests, which consume a body
// box's struck mark and keep the box in StruckBox; the energy set from the
// script (scaled for enemies and bosses) and its percentage test; the
// damage and knockback taken from the struck box; the boss meter's energy;
// and the switch on the struck box's attacker.
#include "game/actors/actors.h"
#include "game/hud/hud.h"
#include "game/motion/m68k_math.h"
#include "game/objects/objects.h"
#include "game/players/players.h"
#include "game/sprites/sprites.h"
#include "qz_routines.h"

namespace {

constexpr u16 k_boss_id = 11;

// Tests and clears a box's struck mark; set, the box becomes StruckBox.
bool take_mark(u32* d0, u32 box)
{
    qz::mem<u8>& flags = vm2_cell<u8>(box, offsetof(HitBox, struck));
    const bool struck = (flags & 1) != 0;
    flags = u8(flags & ~1u);
    if (struck) hc_Obj_SetStruckBox(d0, box);
    return struck;
}

}  // namespace

// D0 = 1 when a body box was struck: the first marked one in slot order,
// its mark cleared and A1 left past its slot; else D0 = 0.
QZ_ROUTINE_NZ(0x003960, Obj_TestStruck, (u32* d0, u32* d7, u32* a1, u32 a4))
{
    m68k::set_low(*d7, u16(vm2_cell<u16>(a4, offsetof(Vm2Block, body_count)) - 1));
    *a1 = a4 + offsetof(Vm2Block, body_box);
    if (s16(u16(*d7)) >= 0) {
        for (;;) {
            m68k::set_low(*d0, mem_read16(*a1));
            *a1 += 2;
            if (u16(*d0) != 0 && take_mark(d0, vm2_handle(u16(*d0)))) return;
            const u16 left = u16(*d7);
            m68k::set_low(*d7, u16(left - 1));
            if (left == 0) break;
        }
    }
    *d0 = 0;
}

QZ_ROUTINE_NZ(0x003982, Obj_SetStruckBox, (u32* d0, u32 a0))
{
    StruckBox() = a0;
    *d0 = 1;
}

// The index word at A2 (A2 steps past it): D0 = 1 when that body box was
// struck (its mark cleared); an index at or past the count, or an empty
// slot, gives 0.
QZ_ROUTINE_NZ(0x00398A, Obj_TestBoxStruck, (u32* d0, u32* a1, u32* a2, u32 a4))
{
    m68k::set_low(*d0, vm2_word(*a2));
    *a2 += 2;
    if (s16(u16(*d0)) >= s16(vm2_cell<u16>(a4, offsetof(Vm2Block, body_count)).get())) {
        *d0 = 0;
        return;
    }
    *a1 = a4 + offsetof(Vm2Block, body_box);
    m68k::set_low(*d0, mem_read16(*a1 + 2 * u32(s32(s16(u16(*d0))))));
    if (u16(*d0) == 0 || !take_mark(d0, vm2_handle(u16(*d0)))) *d0 = 0;
}

QZ_ROUTINE(0x0038F0, Op2_BranchStruck, (u32* d0, u32* d7, u32* a0, u32* a1, u32* a2, u32 a4))
{
    hc_Obj_TestStruck(d0, d7, a1, a4);
    vm2_branch(*d0 != 0, a2, a0);
}

QZ_ROUTINE(0x0038FE, Op2_BranchNotStruck, (u32* d0, u32* d7, u32* a0, u32* a1, u32* a2, u32 a4))
{
    hc_Obj_TestStruck(d0, d7, a1, a4);
    vm2_branch(*d0 == 0, a2, a0);
}

// Operands: index, rel16.
QZ_ROUTINE(0x003928, Op2_BranchBoxStruck, (u32* d0, u32* a0, u32* a1, u32* a2, u32 a4))
{
    hc_Obj_TestBoxStruck(d0, a1, a2, a4);
    vm2_branch(*d0 != 0, a2, a0);
}

QZ_ROUTINE(0x003936, Op2_BranchBoxNotStruck, (u32* d0, u32* a0, u32* a1, u32* a2, u32 a4))
{
    hc_Obj_TestBoxStruck(d0, a1, a2, a4);
    vm2_branch(*d0 == 0, a2, a0);
}

namespace {

// The energy from D1.w times the actor's 8.8 scale (the bosses' own for
// id 11), and the percent unit, energy / 100 as DIVU leaves it in D0.
void set_energy(u32* d0, u32* d1, u32* a0, u32* a2, u32 a6)
{
    const u16 scale = vm2_cell<u16>(a6, offsetof(Vm2Obj, owner_id)) == k_boss_id ? BossEnergyFactor().get()
                                                                                   : EnemyEnergyFactor().get();
    *d1 = m68k::mulu(u16(*d1), scale) >> 8;
    const u16 energy = u16(*d1);
    vm2_cell<u16>(a6, offsetof(Vm2Obj, energy)) = energy;
    *d0 = energy;
    m68k::divu(*d0, 100);
    vm2_cell<u16>(a6, offsetof(Vm2Obj, energy_pct)) = u16(*d0);
    vm2_dispatch(a2, a0);
}

// The struck box's damage, taken (the word back to 0) from the energy,
// which stops at 0: the branch when nothing is left.
void take_damage(u32* d0, u32* a0, u32* a2, u32 a6)
{
    qz::mem<u16>& damage = vm2_cell<u16>(*a0, offsetof(HitBox, damage));
    m68k::set_low(*d0, damage);
    damage = 0;
    qz::mem<u16>& energy = vm2_cell<u16>(a6, offsetof(Vm2Obj, energy));
    const s32 left = s32(s16(energy.get())) - s32(s16(u16(*d0)));
    energy = u16(left);
    if (left <= 0) energy = 0;
    vm2_branch(left <= 0, a2, a0);
}

void take_knockback(u32 a0, u32 a3)
{
    vm2_cell<u32>(a3, offsetof(Vm2Motion, impulse_x)) = vm2_cell<u32>(a0, k_box_knockback).get();
}

}  // namespace

// Operands: the energy with one player present, then with two.
QZ_ROUTINE(0x0039AC, Op2_SetEnergy1P2P, (u32* d0, u32* d1, u32* a0, u32* a2, u32 a6))
{
    m68k::set_low(*d1, vm2_word(*a2));
    *a2 += 4;
    if (PlayerStats().count == 2) m68k::set_low(*d1, vm2_word(*a2 - 2));
    set_energy(d0, d1, a0, a2, a6);
}

QZ_ROUTINE(0x0039BA, Op2_SetEnergy, (u32* d0, u32* d1, u32* a0, u32* a2, u32 a6))
{
    m68k::set_low(*d1, vm2_word(*a2));
    *a2 += 2;
    set_energy(d0, d1, a0, a2, a6);
}

// Operands: pct, rel16. Branches when the energy is at or below pct times
// the percent unit (signed words).
QZ_ROUTINE(0x0039E6, Op2_BranchEnergyAtPct, (u32* d0, u32* a0, u32* a2, u32 a6))
{
    *d0 = m68k::mulu(vm2_word(*a2), vm2_cell<u16>(a6, offsetof(Vm2Obj, energy_pct)));
    *a2 += 2;
    vm2_branch(s16(u16(*d0)) >= s16(vm2_cell<u16>(a6, offsetof(Vm2Obj, energy)).get()), a2, a0);
}

QZ_ROUTINE(0x0039FA, Op2_TakeDamage, (u32* d0, u32* a0, u32* a2, u32 a6))
{
    *a0 = StruckBox();
    take_damage(d0, a0, a2, a6);
}

// Only the horizontal impulse is taken.
QZ_ROUTINE(0x003A18, Op2_TakeKnockback, (u32* a0, u32* a2, u32 a3))
{
    *a0 = StruckBox();
    take_knockback(*a0, a3);
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x003A26, Op2_TakeHit, (u32* d0, u32* a0, u32* a2, u32 a3, u32 a6))
{
    *a0 = StruckBox();
    take_knockback(*a0, a3);
    take_damage(d0, a0, a2, a6);
}

QZ_ROUTINE(0x003A4A, Op2_SetBossEnergy, (u32* a0, u32* a2, u32 a6))
{
    HudState().boss_energy = vm2_cell<u16>(a6, offsetof(Vm2Obj, energy)).get();
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x003A54, Op2_AddBossEnergy, (u32* a0, u32* a2, u32 a6))
{
    HudState().boss_energy = u16(HudState().boss_energy + vm2_cell<u16>(a6, offsetof(Vm2Obj, energy)));
    vm2_dispatch(a2, a0);
}

// Operands: n, then n + 1 pairs (id, rel16). The first pair whose id is
// the struck box's attacker branches; none, the script goes on after them.
QZ_ROUTINE(0x003A74, Op2_SwitchAttacker, (u32* d0, u32* d7, u32* a0, u32* a2))
{
    *a0 = StruckBox();
    m68k::set_low(*d0, vm2_cell<u16>(*a0, offsetof(HitBox, attacker)));
    m68k::set_low(*d7, vm2_word(*a2));
    *a2 += 2;
    for (;;) {
        const u16 id = vm2_word(*a2);
        *a2 += 2;
        if (id == u16(*d0)) return vm2_branch(true, a2, a0);
        *a2 += 2;
        const u16 left = u16(*d7);
        m68k::set_low(*d7, u16(left - 1));
        if (left == 0) break;
    }
    vm2_dispatch(a2, a0);
}
