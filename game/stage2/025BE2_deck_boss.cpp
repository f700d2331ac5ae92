// The deck boss: a hull actor and four turrets that are not linked into
// the object list (the hull runs them itself, right after its own move, so
// that they follow it exactly). The natives here are pieces of the hull's
// and the turrets' scripts; each goes on in the script behind itself or
// jumps to the next piece.
#include "game/actors/actors.h"
#include "game/motion/m68k_math.h"
#include "game/stage2/stage2.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_boss = 0x008E58, k_boss_unlinked = 0x008E8E, k_vm2_enter = 0x0007FE;
constexpr u32 k_floor_wait_yield = 0x025D14, k_floor_turning = 0x025D1A, k_tick = 0x025D80,
              k_explosion_due = 0x025D90;
constexpr s32 k_hull_top = s32(0xFE0C0000);  // -500.0: the hull rises no higher
constexpr u32 k_turret_handle[4] = {30, 32, 34, 36};
constexpr u32 k_rate = offsetof(Vm2Block, var) + 6, k_accum = offsetof(Vm2Block, var) + 4;
using spawn_stub::jump_to;

void go_on(u32 script) { qz::flow::jump_script(k_vm2_enter, script); }

void set_int_word(qz::mem<s32>& cell, u16 whole)
{
    cell = s32((u32(whole) << 16) | (u32(cell.get()) & 0xFFFF));
}

// The coroutine 0 of the turret whose handle lies at the hull's `field` =
// the script address the operand word at A2 names, relative to itself.
void set_turret_coroutine(u32 field, u32* a1, u32* a2, u32 a6, qz::Flags* cc)
{
    *a1 = *a2 + u32(s32(s16(mem_read16(*a2))));
    *a2 += 2;
    const u32 turret = vm2_handle(mem_read16(a6 + field));
    const u32 block = vm2_handle(mem_read16(turret + offsetof(Vm2Obj, block)));
    mem_write32(block + offsetof(Vm2Block, coroutine), *a1);
    *cc = qz::Flags{cc->x, s32(*a1) < 0, *a1 == 0, false, false};
}

}  // namespace

// The spawner takes the position and leaves its outputs for the caller.
QZ_ROUTINE(0x025BE2, Boss_Stage2_Spawn, (u32* a2)) { jump_to(0x025BEE, k_boss, a2); }

QZ_ROUTINE(0x025C2C, Boss_Stage2_StartFight, ())
{
    lift::DeckTiltAllowed() = 0xFF;
    lift::DeckFightStarted() = 0xFF;
    go_on(0x025C38);
}

QZ_ROUTINE(0x025C80, Boss_Stage2_ReadTurretsDown, (u32 a4))
{
    vm2_cell<u16>(a4, offsetof(Vm2Block, var)) = deck_boss::DeckTurretsDown().get();
    go_on(0x025C8A);
}

// The deck is still while its drift has no speed.
QZ_ROUTINE(0x025D00, Boss_Stage2_WaitFloorStill, ())
{
    if (lift::DeckDriftSpeed() == 0) {
        go_on(0x025D0A);
    } else {
        qz::flow::jump(k_floor_wait_yield);
    }
}

QZ_ROUTINE(0x025D0E, Boss_Stage2_WaitFloorTurn, ())
{
    if (lift::DeckDriftSpeed() != 0) {
        qz::flow::jump(k_floor_turning);
    } else {
        go_on(0x025D18);
    }
}

QZ_ROUTINE(0x025D14, Boss_Stage2_FloorWaitYield, ()) { go_on(0x025D18); }

QZ_ROUTINE(0x025D1A, Boss_Stage2_FloorTurning, ()) { go_on(0x025D1E); }

QZ_ROUTINE(0x025D2A, Boss_Stage2_EndPlayerTilts, ())
{
    lift::DeckTiltAllowed() = 0;
    go_on(0x025D32);
}

// The explosion rate grows by 128 a call and holds at $FFFF.
QZ_ROUTINE(0x025D6E, Boss_Stage2_RampExplosions, (u32 a4))
{
    const u32 rate = u32(mem_read16(a4 + k_rate)) + 128;
    mem_write16(a4 + k_rate, u16(rate > 0xFFFF ? 0xFFFF : rate));
    qz::flow::jump(k_tick);
}

// An explosion falls due each time the accumulator carries out of 16 bits.
QZ_ROUTINE(0x025D80, Boss_Stage2_TickExplosions, (u16* d0, u32 a4))
{
    *d0 = mem_read16(a4 + k_rate);
    const u32 sum = u32(mem_read16(a4 + k_accum)) + *d0;
    mem_write16(a4 + k_accum, u16(sum));
    if (sum > 0xFFFF) {
        qz::flow::jump(k_explosion_due);
    } else {
        go_on(0x025D8E);
    }
}

QZ_ROUTINE(0x025D90, Boss_Stage2_ExplosionDue, ()) { go_on(0x025D94); }

QZ_ROUTINE(0x025DD8, Boss_Stage2_ShowWreck, ())
{
    lift::DeckWreckShown() = 0xFF;
    go_on(0x025DE0);
}

// Inline: s16 dx, s16 dy, then the effect script's address, which the
// effect run reads.
QZ_ROUTINE(0x025E4C, Boss_Stage2_FxAtHullPoint,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32* a6))
{
    const u16 dx = mem_read16(*a2), dy = mem_read16(*a2 + 2);
    *a2 += 4;
    m68k::set_low(*d0, dx);
    m68k::set_low(*d1, dy);
    u16 slope = 0;
    hc_Boss_Stage2_TiltPoint(dx, dy, &slope, d3, d4, d5);
    *d2 = 0;
    *d3 = 0;
    *d4 = m68k::swap(*d4);
    *d5 = m68k::swap(*d5);
    hc_Fx_RunScriptArg(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x02604C, Boss_Stage2_SetTurret1Coroutine, (u32* a1, u32* a2, u32 a6, qz::Flags* cc))
{
    set_turret_coroutine(k_turret_handle[0], a1, a2, a6, cc);
}

QZ_ROUTINE(0x026052, Boss_Stage2_SetTurret2Coroutine, (u32* a1, u32* a2, u32 a6, qz::Flags* cc))
{
    set_turret_coroutine(k_turret_handle[1], a1, a2, a6, cc);
}

QZ_ROUTINE(0x026058, Boss_Stage2_SetTurret3Coroutine, (u32* a1, u32* a2, u32 a6, qz::Flags* cc))
{
    set_turret_coroutine(k_turret_handle[2], a1, a2, a6, cc);
}

QZ_ROUTINE(0x02605E, Boss_Stage2_SetTurret4Coroutine, (u32* a1, u32* a2, u32 a6, qz::Flags* cc))
{
    set_turret_coroutine(k_turret_handle[3], a1, a2, a6, cc);
}

// The hull rises with a quarter less than the deck's drift, no higher than
// -500.0, and shows its whole pixels as the upper plane B picture; then
// each turret takes its turn, in order, nested in the hull's. Each turn
// records its own Vm2YieldSP; the hull's comes back afterwards, with its
// registers, so that its own yield leaves from its turn.
QZ_ROUTINE(0x026070, Boss_Stage2_MoveHullRunTurrets,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32 a1, u32 a6))
{
    const s32 drift = lift::DeckDriftSpeed();
    s32 y = s32(mem_read32(a6 + offsetof(Vm2Obj, y)) + m68k::asr(u32(drift), 2) - u32(drift));
    if (y < k_hull_top) y = k_hull_top;
    mem_write32(a6 + offsetof(Vm2Obj, y), u32(y));
    set_int_word(lift::DeckUpperScrollX(), mem_read16(a6 + offsetof(Vm2Obj, x)));
    set_int_word(lift::DeckUpperScrollY(), u16(u32(y) >> 16));

    const qz::flow::Regs& r = qz::flow::g_regs;
    const u32 saved[6] = {a1, r.a[2], r.a[3], r.a[4], r.a[5], a6};
    qz::flow::push_long(Vm2YieldSP());
    for (int n = 5; n >= 0; --n) qz::flow::push_long(saved[n]);
    for (int k = 3; k >= 1; --k) qz::flow::push_word(mem_read16(a6 + k_turret_handle[k]));
    u32 turret = vm2_handle(mem_read16(a6 + k_turret_handle[0]));
    for (int k = 0; k < 4; ++k) {
        if (k > 0) {
            turret = vm2_handle(mem_read16(qz::flow::stack_pointer()));
            qz::flow::set_stack_pointer(qz::flow::stack_pointer() + 2);
        }
        u32 a0 = r.a[0], ta1 = a1, a2 = r.a[2], a3 = r.a[3], a4 = r.a[4], a5 = r.a[5];
        VM2_RunObject(d0, d1, d2, d3, d4, d5, d6, d7, &a0, &ta1, &a2, &a3, &a4, &a5, at<const Vm2Obj>(turret));
    }
    for (int n = 0; n < 6; ++n) qz::flow::pop_long();
    Vm2YieldSP() = qz::flow::pop_long();
}

// The calling actor on the tilted hull at its offset (variables 1 and 2):
// the whole pixels of its position; the fractions stay.
QZ_ROUTINE(0x0260DC, Boss_Stage2_PlaceTurret,
           (u16* d0, u16* d1, u16* d2, u32* d3, u32* d4, u32* d5, u32 a4, u32 a6))
{
    *d0 = mem_read16(a4 + offsetof(Vm2Block, var) + 2);
    *d1 = mem_read16(a4 + offsetof(Vm2Block, var) + 4);
    hc_Boss_Stage2_TiltPoint(*d0, *d1, d2, d3, d4, d5);
    mem_write16(a6 + offsetof(Vm2Obj, x), m68k::low(*d4));
    mem_write16(a6 + offsetof(Vm2Obj, y), m68k::low(*d5));
}

// A point (dx, dy) of the hull, turned about the tilt pivot by the deck's
// slope K: X = PX + dx - V x K/65536 + K/4096 and Y = PY + dy + U x K/65536
// (+ 32 K/65536 for a negative slope), where U and V are the point's
// distances from the pivot. D4 and D5 come back with the whole pixels in
// the low word and the fraction in the high word.
QZ_ROUTINE(0x0260F2, Boss_Stage2_TiltPoint, (u16 d0, u16 d1, u16* d2, u32* d3, u32* d4, u32* d5))
{
    const u16 slope = u16(lift::DeckSlope().get());
    const u32 px = u32(lift::DeckUpperScrollX().get()), py = u32(lift::DeckUpperScrollY().get());
    *d2 = slope;
    const u16 u = u16((px - u32(lift::DeckPivotX().get())) >> 16) + d0;
    const u16 v = u16((py - deck_boss::pivot_y()) >> 16) + d1;
    const u32 bias = s16(slope) < 0 ? m68k::neg(u32(s32(s16(slope))) << 5) : 0;
    *d5 = m68k::swap(m68k::muls(u, slope) + bias + py);
    m68k::set_low(*d5, u16(*d5 + d1));
    *d3 = px - m68k::muls(v, slope);
    *d4 = m68k::swap(*d3 + (u32(s32(s16(slope))) << 4));
    m68k::set_low(*d4, u16(*d4 + d0));
}

QZ_ROUTINE(0x02613C, Boss_Stage2_SpawnTurret1,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x026148, k_boss_unlinked, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x026158, Boss_Stage2_SpawnTurret2,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x026164, k_boss_unlinked, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x026174, Boss_Stage2_SpawnTurret3,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x026180, k_boss_unlinked, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x026190, Boss_Stage2_SpawnTurret4,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    jump_to(0x02619C, k_boss_unlinked, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// A lost turret's bit (its variable 0) joins the others.
QZ_ROUTINE(0x026212, Boss_Stage2_TurretDestroyed, (u16* d0, u32 a4))
{
    *d0 = mem_read16(a4 + offsetof(Vm2Block, var));
    deck_boss::DeckTurretsDown() = u16(deck_boss::DeckTurretsDown().get() | *d0);
    go_on(0x02621E);
}
