// A new game and a continue: the settings copied into the live counters,
// then both records given their ids, presence and character, and a fresh
// set of lives.
#include "game/framework/framework.h"
#include "game/players/players.h"
#include "qz_routines.h"

namespace {
constexpr u32 k_init_records = 0x011050;
constexpr u32 k_init_record = 0x0101A8;
constexpr u8 k_p2_panel_flags = 0x84;  // right-hand panel, text mode
}  // namespace

QZ_ROUTINE(0x011038, Player_NewGameSetup, ([[maybe_unused]] u32* a0))
{
    NewGameFlagCopy() = GameSettings().new_game_flag.get();
    Credits() = GameSettings().credits.get();
    EnemyEnergyFactor() = GameSettings().enemy_energy.get();
    BossEnergyFactor() = GameSettings().boss_energy.get();
    qz::flow::jump(k_init_records);
}

// Exactly one player is present (the one whose pad started the game; any
// value but 2 means player 1) and exactly one plays Tavik. The flags bytes
// are written whole.
QZ_ROUTINE(0x011050, Player_InitRecords, (u32* a0))
{
    const bool second_started = StartPlayer() == 2;
    const bool p1_tavik = HeroChoice() != 0;
    PlayerRec& p1 = PlayerRecOf(0);
    PlayerRec& p2 = PlayerRecOf(1);
    p1.id = 1;
    p1.flags = u8((second_started ? 0 : k_player_present) | (p1_tavik ? k_player_tavik : 0));
    p2.id = 2;
    p2.flags = u8(k_p2_panel_flags | (second_started ? k_player_present : 0) | (p1_tavik ? 0 : k_player_tavik));
    Player_InitRecord(k_player_recs[0]);
    *a0 = k_player_recs[1];
    qz::flow::jump(k_init_record);
}
