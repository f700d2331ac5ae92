// The players' records and named work-RAM variables.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/game_mem.h"
#include "runtime/qz_types.h"

// A player's record (player 1 at $FFF650, player 2 at $FFF690). It outlives
// the player's actor: score, health, lives, weapon, the HUD panel, the
// flags and a copy of the actor's position. +10 to +37 are the HUD's view
// of it (HudPanel, game/hud/hud.h).
struct PlayerRec {
    qz::mem<u32> score;          // +0  an unsigned count
    qz::mem<s16> health;         // +4  256 full
    qz::mem<s16> lives;          // +6  tries left after the current one
    qz::mem<u16> shot_charge;    // +8  high byte: the weapon bar's fill
    qz::mem<u16> panel_x;        // +10 the HUD panel's position words
    qz::mem<u16> panel_y;
    unsigned char hud_panel_14[23];  // +14 the rest of the HudPanel view
    qz::mem<u8> flags;           // +37 k_player_* bits
    qz::mem<u16> rapid_charge;   // +38 rapid-charge frames left
    qz::mem<u16> weapon_kind;    // +40 0 to 2
    qz::mem<u16> weapon_level;   // +42 0 to 6
    qz::mem<u16> object;         // +44 handle of the player's object
    qz::mem<s32> x;              // +46 16.16 world position
    qz::mem<s32> y;              // +50
    qz::mem<u16> targeted_last;  // +54 enemies targeting the player, last frame
    qz::mem<u16> targeted_now;   // +56 and counted during this frame
    qz::mem<u8> targetable;      // +58 $FF or 0
    qz::mem<u8> unnamed_59;
    qz::mem<u16> serial;         // +60 serial of the player's current object
    qz::mem<u16> id;             // +62 1 or 2
};
static_assert(sizeof(PlayerRec) == 64);
static_assert(offsetof(PlayerRec, flags) == 37 && offsetof(PlayerRec, rapid_charge) == 38 &&
              offsetof(PlayerRec, x) == 46 && offsetof(PlayerRec, targeted_last) == 54 &&
              offsetof(PlayerRec, serial) == 60 && offsetof(PlayerRec, id) == 62);
inline constexpr u32 k_player_recs[2] = {0x00FFF650, 0x00FFF690};
inline PlayerRec& PlayerRecOf(int player) { return *at<PlayerRec>(k_player_recs[player]); }
// A record's cell by the record's 68000 address: a null record is the
// memory accessors' fatal error at the first access, never a host crash.
template <class T>
inline qz::mem<T>& player_cell(u32 rec, std::size_t offset)
{
    return *reinterpret_cast<qz::mem<T>*>(reinterpret_cast<std::uintptr_t>(qz::host(rec)) + offset);
}
#define PLAYER_CELL(T, rec, field) player_cell<T>(rec, offsetof(PlayerRec, field))

// The other player's record: $FFF690 for $FFF650, $FFF650 for any other.
inline u32 other_player_rec(u32 rec) { return u16(rec) == u16(k_player_recs[0]) ? k_player_recs[1] : k_player_recs[0]; }

// Flag bits (+37). Bits 2 and 4-7 are the HUD panel's (game/hud/hud.h).
inline constexpr u8 k_player_present = 0x01;  // in play, or joined and waiting to spawn
inline constexpr u8 k_player_started = 0x02;  // present when the section started
inline constexpr u8 k_player_tavik = 0x08;    // plays Tavik; clear: Drelk

// Health of a fresh life.
inline constexpr s16 k_player_full_health = 256;

// The object field that holds the record's 68000 address (Vm2Obj +30).
inline constexpr u32 k_player_obj_rec = 30;

// Credits left; one spent per join and per continue.
inline qz::mem<u16>& Credits() { return *at<qz::mem<u16>>(0xFFF64E); }
// 8.8 factors applied to the energy of enemies and of bosses.
inline qz::mem<u16>& EnemyEnergyFactor() { return *at<qz::mem<u16>>(0xFFF64A); }
inline qz::mem<u16>& BossEnergyFactor() { return *at<qz::mem<u16>>(0xFFF64C); }
// A copy of the settings word $FFF610 taken at a new game; nothing reads it.
inline qz::mem<u16>& NewGameFlagCopy() { return *at<qz::mem<u16>>(0xFFF634); }

// Frames a cleared section still waits once every present player has
// walked off.
inline qz::mem<u16>& ExitCountdown() { return *at<qz::mem<u16>>(0xFFEA06); }
// The section's mode bits: every spawned player's first control word.
inline qz::mem<u16>& SectionMode() { return *at<qz::mem<u16>>(0xFFEA08); }
// Where a player who joins during the section is put, relative to the camera.
inline qz::mem<s16>& JoinPointX() { return *at<qz::mem<s16>>(0xFFEA0A); }
inline qz::mem<s16>& JoinPointY() { return *at<qz::mem<s16>>(0xFFEA0C); }

// The player's control word (Vm2Block +36, script variable 1): bits the
// native code reads or sets. The scripts own the rest.
inline constexpr u16 k_ctl_b_attacks = 0x0006;     // releasing B counts as an attack release
inline constexpr u16 k_ctl_released = 0x0020;      // an attack button was let go
inline constexpr u16 k_ctl_targetable = 0x0040;    // enemies may target the player
inline constexpr u16 k_ctl_walk = 0x0380;          // walk-cycle request
inline constexpr u16 k_ctl_walk_right = 0x0200;    // forward while facing right
inline constexpr u16 k_ctl_walk_left = 0x0100;     // forward while facing left
inline constexpr u16 k_ctl_pad_off = 0x0400;       // the pad word and bit 5 are left alone

// The actor scripts of the two characters.
inline constexpr u32 k_drelk_script = 0x04ACD0;
inline constexpr u32 k_tavik_script = 0x04D80C;

// The two characters' pad-copy natives: script variable 2 = variable 0 of
// the script-state block at A4, then the script continues at `next`.
void player_copy_pad_to_var2(u32 a4, u32 next);

// --- weapons, shots and pickups ---

// The shot art a player's weapon keeps loaded: player 1 at $FFEA0E,
// player 2 at $FFEA14. The previous art is held for 20 frames after a
// change, so that shots still in flight keep theirs.
struct ShotArtSlot {
    qz::mem<u16> frame;      // +0 frame id of the art held, 0 = none
    qz::mem<u16> countdown;  // +2 frames until the previous art goes, 0 = none pending
    qz::mem<u16> previous;   // +4 frame id of the previous art
};
static_assert(sizeof(ShotArtSlot) == 6);
inline constexpr u32 k_shot_art_slots[2] = {0x00FFEA0E, 0x00FFEA14};

// Countdown of the random health drops (shared by both families).
inline qz::mem<u16>& HealthDropCount() { return *at<qz::mem<u16>>(0xFFF370); }
// Weapon items on screen, and the handle of the weapon-drop spawner (0: none).
inline qz::mem<u16>& WeaponItemsOut() { return *at<qz::mem<u16>>(0xFFF372); }
inline qz::mem<u16>& WeaponDropSpawner() { return *at<qz::mem<u16>>(0xFFF374); }

// The record of the player whose box the last touch test found (A1 := the
// player's object), through hc_Item_FoundBoxPlayer: a box of anyone else
// abandons the collecting routine at this call.
u32 item_collecting_player(u32* a1);

// A weapon item's view of its actor record: the value it gives now, the
// next one worked out ahead, and where its ROM value sequence goes on.
struct ItemObj {
    unsigned char actor_0[30];
    qz::mem<u32> sequence;  // +30 ROM address of the next sequence entry
    unsigned char actor_34[8];
    qz::mem<u16> value;     // +42 0: weapon level down; n: weapon kind n - 1
    qz::mem<u16> next;      // +44
};
static_assert(offsetof(ItemObj, sequence) == 30 && offsetof(ItemObj, value) == 42 && offsetof(ItemObj, next) == 44);

// ---- Combat: section exits, the control bits $0300, edge push ----------

// Mode and control bits the section exit and the stage routines switch.
inline constexpr u16 k_mode_exit = 0x0800;    // the section exit is under way
inline constexpr u16 k_mode_bits300 = 0x0300; // set and cleared together
// The frame callback that waits for the players to walk off.
inline constexpr u32 k_cb_wait_players_exit = 0x009D96;

// The push of a player struck at the edge of the players' area: with the
// box (A2) centred at or outside a bound, D0 (a 16.16 knock speed) turns to
// point into the screen (negated at the right bound) and grows by a quarter
// of itself, the quarter in D1, and true comes back; otherwise D0 and D1
// stay and false comes back. D2.w is the box centre's screen X either way.
bool edge_push(u32* d0, u32* d1, u32* d2, u32 a2);
