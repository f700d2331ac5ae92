// The game framework's records and named work-RAM variables: the main loop's
// section bookkeeping, the new-game settings, and the lock and state bytes
// that start-up seeds. Every cell is big-endian game memory (qz::mem).
#pragma once
#include "runtime/game_mem.h"
#include "runtime/qz_types.h"

// One pair of a section list: the section just played and the one to run
// next. Only a pair whose both words are 0 ends a list.
struct SectionPair {
    qz::mem<u16> played;
    qz::mem<u16> next;
};
static_assert(sizeof(SectionPair) == 4);

// One record of the section table: a section id and its routine.
struct SectionEntry {
    qz::mem<u16> id;
    qz::mem<u32> routine;
};
static_assert(sizeof(SectionEntry) == 6);

// The new-game settings, written once by the main start.
struct GameSettingsRec {
    qz::mem<u16> debug_enable;    // the pause's way into the debug menu
    qz::mem<u16> new_game_flag;   // copied to $FFF634 at a new game
    qz::mem<u16> credits;         // credits of a new game
    qz::mem<u16> weapon_kind;     // every player's first weapon
    qz::mem<u16> weapon_level;    // and its level
    qz::mem<u16> lives;           // every player's lives
    qz::mem<u16> unused_61a;
    qz::mem<u16> unused_61c;
    qz::mem<u16> enemy_energy;    // 8.8 energy factors
    qz::mem<u16> boss_energy;
};
static_assert(sizeof(GameSettingsRec) == 20);

// The section being played or just played: stage in the high byte, section
// in the low byte; 1-4 are the stage openings, 0 none yet.
inline qz::mem<u16>& SectionId() { return *at<qz::mem<u16>>(0xFFF602); }
// The code the last scene or section left: 0 ended by itself, 1 Start,
// 2 all players out.
inline qz::mem<u16>& SceneExit() { return *at<qz::mem<u16>>(0xFFF608); }
inline GameSettingsRec& GameSettings() { return *at<GameSettingsRec>(0xFFF60E); }
// The random state: a word and a long.
inline qz::mem<u16>& RandStateWord() { return *at<qz::mem<u16>>(0xFFF5FC); }
inline qz::mem<u32>& RandStateLong() { return *at<qz::mem<u32>>(0xFFF5FE); }
// Non-zero: the V-int handler returns at once.
inline qz::mem<u8>& VIntLock() { return *at<qz::mem<u8>>(0xFFF6FC); }
// Non-zero: music requests are ignored.
inline qz::mem<u8>& MusicLock() { return *at<qz::mem<u8>>(0xFFF6FE); }
// The player who last pressed Start (1 or 2).
inline qz::mem<u8>& StartPlayer() { return *at<qz::mem<u8>>(0xFFF6FF); }
// Non-zero: no scene can be skipped.
inline qz::mem<u8>& SceneSkipLock() { return *at<qz::mem<u8>>(0xFFF701); }

// Stores 16,384 zero longs over all of work RAM.
inline void fw_clear_work_ram()
{
    for (u32 a = 0xFF0000; a < 0x1000000; a += 4) *at<qz::mem<u32>>(a) = 0;
}
