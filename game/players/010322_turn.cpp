// The player's turn: the pad handed to the script and attack releases
// flagged, one script turn, then the record brought up to date (position,
// targeting counts, rapid charge, shot charge); and the case selectors the
// players' scripts branch on.
#include <cstddef>

#include "game/actors/actors.h"
#include "game/framework/framework.h"
#include "game/players/players.h"
#include "game/sprites/sprites.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_player_run_script = 0x01036E;
// Shot charge rates, eight words a weapon kind: the rapid-charge rate, then
// one rate for each weapon level 0-6.
constexpr u32 k_shot_charge_rates = 0x0103CE;
constexpr u8 k_pad_a_c = 0x60;
constexpr u8 k_pad_a_b_c = 0x70;

qz::mem<u16>& control_word(u32 block) { return vm2_cell<u16>(block, offsetof(Vm2Block, var) + 2); }

// The condition codes of a 16-bit ADD.
qz::Flags add16_flags(u16 a, u16 b)
{
    const u32 sum = u32(a) + b;
    const u16 r = u16(sum);
    const bool carry = sum > 0xFFFF;
    const bool overflow = ((a ^ r) & (b ^ r) & 0x8000) != 0;
    return {carry, (r & 0x8000) != 0, r == 0, overflow, carry};
}

}  // namespace

QZ_ROUTINE(0x010322, Player_Run,
           (u32* d0, u32* d1, [[maybe_unused]] u32 d2, [[maybe_unused]] u32 d3, [[maybe_unused]] u32 d4,
            [[maybe_unused]] u32 d5, [[maybe_unused]] u32 d6, [[maybe_unused]] u32 d7, u32* a0,
            [[maybe_unused]] u32 a1, [[maybe_unused]] u32* a2, [[maybe_unused]] u32* a3, u32* a4, u32 a6))
{
    *a4 = vm2_handle(vm2_cell<u16>(a6, offsetof(Vm2Obj, block)));
    qz::mem<u16>& control = control_word(*a4);
    if (!(control & k_ctl_pad_off)) {
        *a0 = vm2_cell<u16>(a6, offsetof(Vm2Obj, owner_id)) == 1 ? k_pad_rec : k_pad_rec + sizeof(PadRec);
        const PadRec& pad = *at<const PadRec>(*a0);
        vm2_cell<u16>(*a4, offsetof(Vm2Block, var)) = u16(pad.pressed << 8 | pad.held);
        *d1 = (*d1 & 0xFFFF0000u) | u16(control & k_ctl_b_attacks);
        const u8 mask = u16(*d1) == 0 ? k_pad_a_c : k_pad_a_b_c;
        const u8 released = u8(pad.released & mask);
        *d0 = (*d0 & 0xFFFF0000u) | released;
        if (released) control = u16(control | k_ctl_released);
    }
    qz::flow::jump(k_player_run_script);
}

// After the script's turn, even one in which the script took the player out
// of play: the blocks are back in the pool then, and a freed block keeps
// everything but its first word, so the control word is still the script's.
QZ_ROUTINE(0x01036E, Player_RunScript,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32 a6, qz::Flags* cc))
{
    VM2_RunObject(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, at<const Vm2Obj>(a6));
    const u32 rec = vm2_cell<u32>(a6, k_player_obj_rec);
    *a0 = rec;
    PLAYER_CELL(u32, rec, x) = vm2_cell<u32>(a6, offsetof(Vm2Obj, x)).get();
    PLAYER_CELL(u32, rec, y) = vm2_cell<u32>(a6, offsetof(Vm2Obj, y)).get();
    qz::mem<u16>& last = PLAYER_CELL(u16, rec, targeted_last);
    qz::mem<u16>& now = PLAYER_CELL(u16, rec, targeted_now);
    if (control_word(*a4) & k_ctl_targetable) {
        PLAYER_CELL(u8, rec, targetable) = 0xFF;
        last = now.get();
    } else {
        PLAYER_CELL(u8, rec, targetable) = 0;
        last = 0;
    }
    now = 0;

    qz::mem<u16>& rapid = PLAYER_CELL(u16, rec, rapid_charge);
    u16 index = 0;
    if (rapid != 0)
        rapid = u16(rapid - 1);
    else
        index = u16(PLAYER_CELL(u16, rec, weapon_level) * 2 + 2);
    *d1 = (*d1 & 0xFFFF0000u) | index;
    const u16 offset = u16(PLAYER_CELL(u16, rec, weapon_kind) * 16 + index);
    *a1 = k_shot_charge_rates;
    const u16 entry = mem_read16(u32(k_shot_charge_rates + s32(s16(offset))));
    *d0 = (*d0 & 0xFFFF0000u) | entry;
    qz::mem<u16>& charge = PLAYER_CELL(u16, rec, shot_charge);
    *cc = add16_flags(charge, entry);
    charge = u16(charge + entry);
}

QZ_ROUTINE(0x0104BA, Player_CaseSprVar26, (u16* d0, u32 a5))
{
    *d0 = vm2_cell<u16>(a5, offsetof(Vm2Sprite, var) + 4);
}

// The walk-cycle frame: 0 standing, 1-6 walking forward (a 96-step phase),
// 7-11 backward (80 steps). Forward is the way the sprite faces.
QZ_ROUTINE(0x0104C0, Player_CaseStepFrame, (u16* d0, u32 a4, u32 a5))
{
    const u16 walk = u16(control_word(a4) & k_ctl_walk);
    if (walk == 0) {
        *d0 = 0;
        return;
    }
    const bool mirrored = (vm2_cell<u16>(a5, offsetof(Vm2Sprite, attr)) & k_attr_faces_left) != 0;
    const bool forward = (walk & (mirrored ? k_ctl_walk_left : k_ctl_walk_right)) != 0;
    const s16 cycle = forward ? 96 : 80;
    qz::mem<u16>& phase = vm2_cell<u16>(a5, offsetof(Vm2Sprite, var));
    s16 p = s16(phase + 4);
    if (p > cycle - 1) p = s16(p - cycle);
    phase = u16(p);
    *d0 = u16((u16(p) >> 4) + (forward ? 1 : 7));
}

// 0, 0, 1, 1, 2, 2, 3, 3, 4, 4 and round again; the wrap clears all of D0.
QZ_ROUTINE(0x010512, Player_CaseCycle5, (u32* d0, u32 a5))
{
    qz::mem<u16>& counter = vm2_cell<u16>(a5, offsetof(Vm2Sprite, var) + 2);
    u16 v = u16(counter + 1);
    if (s16(v) > 9) {
        v = 0;
        *d0 = 0;
    } else {
        *d0 = (*d0 & 0xFFFF0000u) | v;
    }
    counter = v;
    *d0 = (*d0 & 0xFFFF0000u) | u16(v >> 1);
}
