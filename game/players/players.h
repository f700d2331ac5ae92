// The players' records and named work-RAM variables.
#pragma once
#include "runtime/game_mem.h"
#include "runtime/qz_types.h"

// A player's record (player 1 at $FFF650, player 2 at $FFF690).
struct PlayerRec {
    unsigned char unnamed_0[10];
    qz::mem<u16> panel_x;  // the HUD panel's position words
    qz::mem<u16> panel_y;
    unsigned char unnamed_14[23];
    qz::mem<u8> flags;     // bit 0 present; bit 1 present when the section started
    unsigned char unnamed_38[6];
    qz::mem<u16> object;   // handle of the player's object
    qz::mem<s32> x;        // 16.16 world position
    qz::mem<s32> y;
    unsigned char unnamed_54[10];
};
static_assert(sizeof(PlayerRec) == 64);
inline constexpr u32 k_player_recs[2] = {0x00FFF650, 0x00FFF690};
inline PlayerRec& PlayerRecOf(int player) { return *at<PlayerRec>(k_player_recs[player]); }
inline constexpr u8 k_player_present = 0x01;
inline constexpr u8 k_player_started = 0x02;

// Non-zero: no player may join.
inline qz::mem<u8>& JoinLock() { return *at<qz::mem<u8>>(0xFFF4EB); }
// Frames a cleared section still waits once every present player has
// walked off.
inline qz::mem<u16>& ExitCountdown() { return *at<qz::mem<u16>>(0xFFEA06); }
// The section's mode bits.
inline qz::mem<u16>& SectionMode() { return *at<qz::mem<u16>>(0xFFEA08); }
// Where a player who joins during the section is put, relative to the camera.
inline qz::mem<s16>& JoinPointX() { return *at<qz::mem<s16>>(0xFFEA0A); }
inline qz::mem<s16>& JoinPointY() { return *at<qz::mem<s16>>(0xFFEA0C); }
// Credits left: set at a new game, spent per join and per continue.
inline qz::mem<u16>& Credits() { return *at<qz::mem<u16>>(0xFFF64E); }

// 8.8 factors of the energies actor scripts set, copied from the game
// settings at every new game: bosses (owner id 11) take the second.
inline qz::mem<u16>& EnemyEnergyFactor() { return *at<qz::mem<u16>>(0xFFF64A); }
inline qz::mem<u16>& BossEnergyFactor() { return *at<qz::mem<u16>>(0xFFF64C); }
