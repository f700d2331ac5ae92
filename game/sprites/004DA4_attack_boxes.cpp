// The attack tests: each attack box of the actor, placed at its position
// (or where it was drawn) with its sprite's flips, strikes the boxes of the
// list its kind names that it overlaps, the first or every one. A strike
// gives the struck box the attacker's id, then runs the attack box's hit
// routine and the struck box's. The scans return their box in A2, so the
// script pointer waits on the 68000 stack meanwhile.
#include "game/actors/actors.h"
#include "game/motion/m68k_math.h"
#include "game/objects/objects.h"
#include "game/sprites/sprites.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

namespace {

constexpr u32 k_attack_kinds = 0x004E22;
constexpr u32 k_hit_first_player = 0x004E32, k_hit_all_players = 0x004E3A;
constexpr u32 k_hit_first_enemy = 0x004E42, k_hit_all_enemies = 0x004E4A;
constexpr u32 k_strike = 0x004E52, k_strike_all = 0x004E64;

// A box's hit routine as a subroutine, with A1 = its address; A1, A2, A3
// and A5 come back as they were.
void run_hit(u32 routine, u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0,
             u32 a2, u32 a3, u32* a4, u32 a5, u32* a6)
{
    qz::flow::g_regs.a[1] = routine;
    HitCallback(routine & 0xFFFFFF, d0, d1, d2, d3, d4, d5, d6, d7, a0, a2, a3, a4, a5, a6);
}

u32 hit_routine(u32 box) { return mem_read32(box + offsetof(HitBox, hit_routine)); }

// The struck box takes the id of the attacker (A6).
void mark_attacker(u32 box, u32 a6)
{
    vm2_cell<u16>(box, offsetof(HitBox, attacker)) = vm2_cell<u16>(a6, offsetof(Vm2Obj, owner_id)).get();
}

// A scan's outcome: found goes on into the strike, else back to the test.
void scan_then(bool enemies, u32 strike, u32* d0, s16 d4, s16 d5, s16 d6, s16 d7, u32* a2)
{
    qz::Flags cc{};
    if (enemies)
        hc_Hitbox_FindEnemyBox(d0, d4, d5, d6, d7, a2, &cc);
    else
        hc_Hitbox_FindPlayerBox(d0, d4, d5, d6, d7, a2, &cc);
    if (!cc.z) qz::flow::jump(strike);
}

}  // namespace

// Tests every attack box at the actor's position; while the attack-box
// hold count runs it only counts it down.
QZ_ROUTINE(0x004DA4, Op2_TestAttackBoxes,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a4, u32 a5, u32* a6))
{
    qz::mem<u8>& hold = vm2_cell<u8>(*a4, offsetof(Vm2Block, attack_hold));
    if (hold != 0) {
        hold = u8(hold - 1);
        return op_next_reg(a0, a2);
    }
    m68k::set_low(*d7, u16(vm2_cell<u16>(*a4, offsetof(Vm2Block, attack_count)) - 1));
    if (s16(u16(*d7)) < 0) return op_next_reg(a0, a2);
    qz::flow::push_long(*a2);
    if (u16(*d7) == 0) {
        *a0 = vm2_handle(vm2_cell<u16>(*a4, offsetof(Vm2Block, attack_box)));
        Hitbox_TestAttackBox(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a4, a5, a6);
    } else {
        // The slot walker and the counter wait on the stack across each
        // test, out of the hit routines' reach.
        *a1 = *a4 + offsetof(Vm2Block, attack_box);
        for (;;) {
            *a0 = vm2_handle(mem_read16(*a1));
            *a1 += 2;
            qz::flow::push_long(*d7);
            qz::flow::push_long(*a1);
            Hitbox_TestAttackBox(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a4, a5, a6);
            *a1 = qz::flow::pop_long();
            *d7 = qz::flow::pop_long();
            const u16 left = u16(*d7);
            m68k::set_low(*d7, u16(left - 1));
            if (left == 0) break;
        }
    }
    *a2 = qz::flow::pop_long();
    op_next_reg(a0, a2);
}

QZ_ROUTINE(0x004DEC, Hitbox_TestAttackBox,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a4, u32 a5, u32* a6))
{
    m68k::set_low(*d1, vm2_cell<u16>(*a6, offsetof(Vm2Obj, x)));
    m68k::set_low(*d2, vm2_cell<u16>(*a6, offsetof(Vm2Obj, y)));
    hc_Hitbox_TestAttackBoxAt(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a4, a5, a6);
}

// The attack box A0 placed at (D1, D2); on by its kind. What comes back
// is what the scans and the hit routines leave.
QZ_ROUTINE(0x004DF4, Hitbox_TestAttackBoxAt,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a4, u32 a5, u32* a6))
{
    (void)d0, (void)a1, (void)a2, (void)a4, (void)a6;
    box_read_rect(*a0 + offsetof(HitBox, kind), d3, d4, d5, d6, d7);
    box_place_rect(d4, d5, d6, d7, VM2_SPRITE(a5, attr), u16(*d1), u16(*d2));
    qz::flow::jump(k_attack_kinds + *d3);
}

QZ_ROUTINE(0x004E22, Hitbox_KindFirstPlayer, ()) { qz::flow::jump(k_hit_first_player); }
QZ_ROUTINE(0x004E26, Hitbox_KindAllPlayers, ()) { qz::flow::jump(k_hit_all_players); }
QZ_ROUTINE(0x004E2A, Hitbox_KindFirstEnemy, ()) { qz::flow::jump(k_hit_first_enemy); }
QZ_ROUTINE(0x004E2E, Hitbox_KindAllEnemies, ()) { qz::flow::jump(k_hit_all_enemies); }

QZ_ROUTINE(0x004E32, Hitbox_HitFirstPlayerBox, (u32* d0, s16 d4, s16 d5, s16 d6, s16 d7, u32* a2))
{
    scan_then(false, k_strike, d0, d4, d5, d6, d7, a2);
}
QZ_ROUTINE(0x004E3A, Hitbox_HitAllPlayerBoxes, (u32* d0, s16 d4, s16 d5, s16 d6, s16 d7, u32* a2))
{
    scan_then(false, k_strike_all, d0, d4, d5, d6, d7, a2);
}
QZ_ROUTINE(0x004E42, Hitbox_HitFirstEnemyBox, (u32* d0, s16 d4, s16 d5, s16 d6, s16 d7, u32* a2))
{
    scan_then(true, k_strike, d0, d4, d5, d6, d7, a2);
}
QZ_ROUTINE(0x004E4A, Hitbox_HitAllEnemyBoxes, (u32* d0, s16 d4, s16 d5, s16 d6, s16 d7, u32* a2))
{
    scan_then(true, k_strike_all, d0, d4, d5, d6, d7, a2);
}

// The one box A2 struck by the attack box A0: the attack routine as a
// subroutine, then the struck box's routine in place of this one, so that
// its return ends the strike.
QZ_ROUTINE(0x004E52, Hitbox_Strike,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32 a2,
            u32 a3, u32* a4, u32 a5, u32* a6))
{
    mark_attacker(a2, *a6);
    *a1 = hit_routine(*a0);
    run_hit(*a1, d0, d1, d2, d3, d4, d5, d6, d7, a0, a2, a3, a4, a5, a6);
    *a1 = hit_routine(a2);
    qz::flow::jump(*a1);
}

// Every box overlapping the rectangle in D4-D7 (as the routines leave it),
// from A2 on in list order, struck in turn.
QZ_ROUTINE(0x004E64, Hitbox_StrikeAll,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32 a3, u32* a4, u32 a5, u32* a6))
{
    for (;;) {
        mark_attacker(*a2, *a6);
        *a1 = hit_routine(*a0);
        run_hit(*a1, d0, d1, d2, d3, d4, d5, d6, d7, a0, *a2, a3, a4, a5, a6);
        *a1 = hit_routine(*a2);
        run_hit(*a1, d0, d1, d2, d3, d4, d5, d6, d7, a0, *a2, a3, a4, a5, a6);
        qz::Flags cc{};
        hc_Hitbox_FindNextBox(d0, s16(*d4), s16(*d5), s16(*d6), s16(*d7), a2, &cc);
        if (cc.z) return;
    }
}

// Operand: a slot index. Tests that attack box at the drawn position.
QZ_ROUTINE(0x004EA8, Op2_TestAttackBoxAtDrawn,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a4, u32 a5, u32* a6))
{
    m68k::set_low(*d0, vm2_word(*a2));
    *a2 += 2;
    qz::mem<u8>& hold = vm2_cell<u8>(*a4, offsetof(Vm2Block, attack_hold));
    if (hold != 0) {
        hold = u8(hold - 1);
        return op_next_reg(a0, a2);
    }
    if (s16(u16(*d0)) >= s16(vm2_cell<u16>(*a4, offsetof(Vm2Block, attack_count)).get())) return op_next_reg(a0, a2);
    m68k::set_low(*d0, u16(2 * u16(*d0)));
    *a0 = vm2_handle(mem_read16(*a4 + offsetof(Vm2Block, attack_box) + u32(s32(s16(u16(*d0))))));
    qz::flow::push_long(*a2);
    m68k::set_low(*d1, vm2_cell<u16>(*a6, offsetof(Vm2Obj, drawn_x)));
    m68k::set_low(*d2, vm2_cell<u16>(*a6, offsetof(Vm2Obj, drawn_y)));
    Hitbox_TestAttackBoxAt(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a4, a5, a6);
    *a2 = qz::flow::pop_long();
    op_next_reg(a0, a2);
}
