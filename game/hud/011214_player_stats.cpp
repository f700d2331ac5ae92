// The players' statistics for the enemy scripts: how many play, and the
// highest, lowest and total weapon level, health level and lives among
// them, gathered afresh every stage frame.
#include "game/hud/hud.h"
#include "game/players/players.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_add_stats = 0x011252;

// One value folded into its highest, lowest and sum words: signed
// compares, a sum that wraps at 16 bits.
void fold(qz::mem<s16>& max, qz::mem<s16>& min, qz::mem<u16>& sum, s16 v)
{
    sum = u16(sum + u16(v));
    if (max < v) max = v;
    if (v < min) min = v;
}

}  // namespace

// With nobody present the highest words stay 0 and the lowest $7FFF.
QZ_ROUTINE(0x011214, Player_GatherStats, (u32* d0, u32* a0))
{
    PlayerStatsRec& s = PlayerStats();
    s.count = 0;
    for (auto* w : {&s.weapon_max, &s.health_max, &s.lives_max}) *w = 0;
    for (auto* w : {&s.weapon_min, &s.health_min, &s.lives_min}) *w = 0x7FFF;
    for (auto* w : {&s.weapon_sum, &s.health_sum, &s.lives_sum}) *w = 0;
    *d0 = 0;
    {
        u16 lives = 0;
        Player_AddStats(&lives, k_player_recs[0]);
        *d0 = lives;
    }
    *a0 = k_player_recs[1];
    qz::flow::jump(k_add_stats);
}

// An absent player's targeting counts are cleared instead; a present one
// leaves its lives in D0.w.
QZ_ROUTINE(0x011252, Player_AddStats, (u16* d0, u32 a0))
{
    if ((PLAYER_CELL(u8, a0, flags) & k_player_present) == 0) {
        PLAYER_CELL(u8, a0, targetable) = 0;
        PLAYER_CELL(u16, a0, targeted_now) = 0;
        PLAYER_CELL(u16, a0, targeted_last) = 0;
        return;
    }
    PlayerStatsRec& s = PlayerStats();
    s.count = u16(s.count + 1);
    fold(s.weapon_max, s.weapon_min, s.weapon_sum, s16(u16(PLAYER_CELL(u16, a0, weapon_level))));
    const s16 health = PLAYER_CELL(s16, a0, health);
    fold(s.health_max, s.health_min, s.health_sum, health < 0 ? s16(0) : s16(health >> 4));
    const s16 lives = PLAYER_CELL(s16, a0, lives);
    fold(s.lives_max, s.lives_min, s.lives_sum, lives);
    *d0 = u16(lives);
}
