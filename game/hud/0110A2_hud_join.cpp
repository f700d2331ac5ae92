// The HUD at stage start and the panel scripts that the join situation
// starts: a player joined, a player out of lives, joining locked for a boss
// fight and unlocked after it.
#include <cstddef>

#include "game/framework/framework.h"
#include "game/hud/hud.h"
#include "game/players/players.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_init_panel = 0x0110BC;
constexpr u32 k_show_boss_time = 0x0111C2;
constexpr u32 k_show_press_start = 0x0111FC;

// Panel scripts.
constexpr u32 k_script_present = 0x010F84;
constexpr u32 k_script_may_join = 0x010F8A;
constexpr u32 k_script_no_credits = 0x010FB6;
constexpr u32 k_script_joined = 0x010F76;
constexpr u32 k_script_other_no_credits = 0x010FBE;
constexpr u32 k_script_game_over = 0x010FD2;
constexpr u32 k_script_other_game_over = 0x010FD8;
constexpr u32 k_script_out_may_join = 0x010FE0;
constexpr u32 k_script_locked = 0x011012;
constexpr u32 k_script_out_no_credits = 0x010FB2;
constexpr u32 k_script_press_start = 0x010FF6;

// A panel's cell by its record's address (a null record is the accessors'
// fatal error).
template <class T>
qz::mem<T>& panel_cell(u32 rec, std::size_t offset)
{
    return player_cell<T>(rec, k_hud_panel_offset + offset);
}

bool present(u32 rec) { return (panel_cell<u8>(rec, offsetof(HudPanel, flags)) & k_player_present) != 0; }

void start_script(u32 rec, u32 script, u16 timer = 1)
{
    panel_cell<u32>(rec, offsetof(HudPanel, script)) = script;
    panel_cell<u16>(rec, offsetof(HudPanel, script_timer)) = timer;
}

// The flags of MOVE, CLR or TST of a value: N and Z from it, V and C clear,
// X kept.
qz::Flags move_flags(const qz::Flags& before, bool negative, bool zero) { return {before.x, negative, zero, false, false}; }

}  // namespace

QZ_ROUTINE_R(0x0110A2, HUD_Init, (), u32, a0)
{
    JoinLock() = 0;
    HudState().redraw_step = k_hud_step_fixed_art;
    HUD_InitPanel(k_player_recs[0]);
    qz::flow::jump(k_init_panel);
    return k_player_recs[1];
}

QZ_ROUTINE(0x0110BC, HUD_InitPanel, (u32 a0))
{
    panel_cell<u16>(a0, offsetof(HudPanel, script_timer)) = 1;
    panel_cell<u32>(a0, offsetof(HudPanel, text)) = 0;
    panel_cell<u8>(a0, offsetof(HudPanel, ring_anim)) = 0;
    PLAYER_CELL(u8, a0, targetable) = 0;
    qz::mem<u8>& flags = panel_cell<u8>(a0, offsetof(HudPanel, flags));
    flags = u8(flags | k_panel_text);
    panel_cell<u32>(a0, offsetof(HudPanel, script)) =
        present(a0) ? k_script_present : Credits() != 0 ? k_script_may_join : k_script_no_credits;
}

// The joiner's panel; the other one only when the join spent the last
// credit and nobody plays there.
QZ_ROUTINE_R(0x011100, HUD_PlayerJoined, (u32 a0), u32, a1)
{
    start_script(a0, k_script_joined);
    const u32 other = other_player_rec(a0);
    if (!present(other) && Credits() == 0) start_script(other, k_script_other_no_credits);
    return other;
}

// The out panel's timer is 4 in every case; the other panel changes only
// when nobody is left, and then joining is locked.
QZ_ROUTINE_R(0x011140, HUD_PlayerOut, (u32 a0), u32, a1)
{
    panel_cell<u16>(a0, offsetof(HudPanel, script_timer)) = 4;
    const u32 other = other_player_rec(a0);
    qz::mem<u32>& script = panel_cell<u32>(a0, offsetof(HudPanel, script));
    if (!present(other)) {
        script = k_script_game_over;
        start_script(other, k_script_other_game_over);
        JoinLock() = 0xFF;
    } else if (Credits() != 0) {
        script = JoinLock() != 0 ? k_script_locked : k_script_out_may_join;
    } else {
        script = k_script_out_no_credits;
    }
    return other;
}

QZ_ROUTINE(0x0111A8, HUD_LockJoin, (u32* a0))
{
    JoinLock() = 0xFF;
    if (Credits() == 0) return;
    HUD_ShowBossTime(k_player_recs[0]);
    *a0 = k_player_recs[1];
    qz::flow::jump(k_show_boss_time);
}

QZ_ROUTINE(0x0111C2, HUD_ShowBossTime, (u32 a0))
{
    if (!present(a0)) start_script(a0, k_script_locked);
}

QZ_ROUTINE(0x0111D8, HUD_BossTimeReturn, ()) {}

// No unlock while the frame callback lies in $020000-$02FFFF (its high
// word is 2): the lock and the panels stay.
QZ_ROUTINE(0x0111DA, HUD_UnlockJoin, (u32* a0, qz::Flags* cc))
{
    if (u16(FrameCallbackFn() >> 16) == 2) {
        *cc = move_flags(*cc, false, true);
        return;
    }
    JoinLock() = 0;
    *cc = move_flags(*cc, (Credits() & 0x8000) != 0, Credits() == 0);
    if (Credits() == 0) return;
    qz::Flags inner = *cc;
    HUD_ShowPressStart(k_player_recs[0], &inner);
    *a0 = k_player_recs[1];
    *cc = inner;
    qz::flow::jump(k_show_press_start);
}

// Z is clear on return either way: a present player's bit test, or the
// timer written for an absent one.
QZ_ROUTINE(0x0111FC, HUD_ShowPressStart, (u32 a0, qz::Flags* cc))
{
    if (present(a0)) {
        cc->z = false;
        return;
    }
    start_script(a0, k_script_press_start);
    *cc = move_flags(*cc, false, false);
}

QZ_ROUTINE(0x011212, HUD_PressStartReturn, ()) {}
