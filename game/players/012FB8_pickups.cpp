// Pickups: the player who owns a touching box (a box of anyone else
// abandons the collecting routine), the random health drops with their
// shared countdown, the fixed health-drop entries and the health drop's own
// hit routine.
#include "game/motion/m68k_math.h"
#include "game/players/players.h"
#include "game/sprites/sprites.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_box_player = 0x012FBC, k_run_drop_script = 0x013288, k_fx_run_no_parent = 0x00923C;
constexpr u32 k_cells_a = 0x013006, k_cells_b = 0x013030;
constexpr u32 k_box_owner = 46, k_owner_id = 88;
constexpr u16 k_drop_health = 16;

// One random-drop family: counted down on every call; when the count goes
// negative a random word reloads it (its whole low word), picks a cell by
// its bits 9 and 10 and gives D1.w = its low 3 bits.
void random_drop(u32 cells, u32* d0, u32* d1, qz::Flags* cc)
{
    const u16 count = u16(HealthDropCount() - 1);
    HealthDropCount() = count;
    if (!(count & 0x8000)) {
        *cc = qz::Flags{false, false, count == 0, false, false};
        return;
    }
    *d0 = Rand_Next();
    m68k::set_low(*d1, u16(*d0 & 7));
    HealthDropCount() = m68k::low(*d0);
    m68k::set_low(*d0, u16((m68k::low(*d0) >> 8) & 6));
    qz::flow::jump(cells + m68k::low(*d0));
}

// A drop entry's two steps: its script, then the common run.
void drop_entry(u32* a4, u32 script)
{
    *a4 = script;
    qz::flow::jump(k_run_drop_script);
}

}  // namespace

u32 item_collecting_player(u32* a1)
{
    u32 a0 = 0;
    qz::Flags cc{};
    Item_FoundBoxPlayer(&a0, a1, &cc);
    return a0;
}

QZ_ROUTINE(0x012FB8, Item_FoundBoxPlayer, ([[maybe_unused]] u32* a0, u32* a1, [[maybe_unused]] qz::Flags* cc))
{
    *a1 = FoundBox();
    qz::flow::jump(k_box_player);
}

// A1 := the box's owning object; A0 := its player's record, Z set. Any
// other owner: the caller's return address is dropped, so the caller stops
// at this call.
QZ_ROUTINE(0x012FBC, Item_BoxPlayer, (u32* a0, u32* a1, qz::Flags* cc))
{
    *a1 = vm2_handle(mem_read16(*a1 + k_box_owner));
    const u16 id = mem_read16(*a1 + k_owner_id);
    for (int player = 0; player < 2; ++player) {
        *cc = m68k::sub_flags<u16>(id, u16(player + 1), cc->x);
        if (cc->z) {
            *a0 = k_player_recs[player];
            return;
        }
    }
    qz::flow::drop_return();
}

QZ_ROUTINE(0x012FE4, Drop_RandomHealthA, (u32* d0, u32* d1, qz::Flags* cc)) { random_drop(k_cells_a, d0, d1, cc); }
QZ_ROUTINE(0x01300E, Drop_RandomHealthB, (u32* d0, u32* d1, qz::Flags* cc)) { random_drop(k_cells_b, d0, d1, cc); }

// The cells: offsets 0 and 4 both lead to the family's first entry.
QZ_ROUTINE(0x013006, Drop_RandomHealthA_case0, ()) { qz::flow::jump(0x013038); }
QZ_ROUTINE(0x013008, Drop_RandomHealthA_case2, ()) { qz::flow::jump(0x013042); }
QZ_ROUTINE(0x01300A, Drop_RandomHealthA_case4, ()) { qz::flow::jump(0x013038); }
QZ_ROUTINE(0x01300C, Drop_RandomHealthA_case6, ()) { qz::flow::jump(0x01304C); }
QZ_ROUTINE(0x013030, Drop_RandomHealthB_case0, ()) { qz::flow::jump(0x013074); }
QZ_ROUTINE(0x013032, Drop_RandomHealthB_case2, ()) { qz::flow::jump(0x01307E); }
QZ_ROUTINE(0x013034, Drop_RandomHealthB_case4, ()) { qz::flow::jump(0x013074); }
QZ_ROUTINE(0x013036, Drop_RandomHealthB_case6, ()) { qz::flow::jump(0x013088); }

QZ_ROUTINE(0x013038, Drop_HealthA1, (u32* a4)) { drop_entry(a4, 0x0130F0); }
QZ_ROUTINE(0x013042, Drop_HealthA2, (u32* a4)) { drop_entry(a4, 0x0130E8); }
QZ_ROUTINE(0x01304C, Drop_HealthA3, (u32* a4)) { drop_entry(a4, 0x0130E0); }
QZ_ROUTINE(0x013056, Drop_HealthA5, (u32* a4)) { drop_entry(a4, 0x0130D0); }
QZ_ROUTINE(0x013060, Drop_HealthA9, (u32* a4)) { drop_entry(a4, 0x0130B0); }
QZ_ROUTINE(0x01306A, Drop_HealthARow, (u32* a4)) { drop_entry(a4, 0x013144); }
QZ_ROUTINE(0x013074, Drop_HealthB1, (u32* a4)) { drop_entry(a4, 0x01313A); }
QZ_ROUTINE(0x01307E, Drop_HealthB2, (u32* a4)) { drop_entry(a4, 0x013132); }
QZ_ROUTINE(0x013088, Drop_HealthB3, (u32* a4)) { drop_entry(a4, 0x01312A); }
QZ_ROUTINE(0x013092, Drop_HealthB5, (u32* a4)) { drop_entry(a4, 0x01311A); }
QZ_ROUTINE(0x01309C, Drop_HealthB9, (u32* a4)) { drop_entry(a4, 0x0130FA); }
QZ_ROUTINE(0x0130A6, Drop_HealthBRow, (u32* a4)) { drop_entry(a4, 0x0131B2); }

// The point's pixels in the low words become 16.16 positions; the script
// in A4 runs on the effect spawn block and returns to the drop's caller.
QZ_ROUTINE(0x013288, Drop_RunFxScript, (u32* d2, u32* d3, u32* d4, u32* d5))
{
    *d2 = 0;
    *d3 = 0;
    *d4 = m68k::swap(*d4);
    *d5 = m68k::swap(*d5);
    qz::flow::jump(k_fx_run_no_parent);
}

// The health drop's hit routine: 16 health to the player whose box touched
// it, at most 256.
QZ_ROUTINE(0x013296, Drop_CollectHealth, (u32* a1, u32 a2, qz::Flags* cc))
{
    u32 a0 = 0;
    *a1 = a2;
    Item_BoxPlayer(&a0, a1, cc);
    qz::mem<s16>& health = PLAYER_CELL(s16, a0, health);
    const u16 before = u16(health);
    const u16 after = u16(before + k_drop_health);
    health = s16(after);
    const bool carry = after < before;
    if (s16(after) > k_player_full_health) {
        health = k_player_full_health;
        *cc = qz::Flags{carry, false, false, false, false};
        return;
    }
    *cc = m68k::sub_flags<u16>(after, u16(k_player_full_health), carry);
}
