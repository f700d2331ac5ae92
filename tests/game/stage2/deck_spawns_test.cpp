// The lift and deck enemies' spawn stubs, every one from its table row:
// the script and the spawner, what the finishing step leaves in the new
// actor, and what a short pool leaves (nothing run after the spawner, D0 =
// -1 for the stub's caller); the variables' finishing routine alone.
#include <gtest/gtest.h>

#include <vector>

#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/stage2/pool_kit.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

// The new actor's record, script-state block and (for a ladder) its sixth
// block, from a pool that starts at block 20.
constexpr std::uint32_t k_actor = blk(20), k_state = blk(22), k_ladder = blk(25);
constexpr std::uint32_t k_params = k_stub_params;

enum Spawner : std::uint32_t {
    enemy = 0x008DB6,
    boss = 0x008E58,
    boss_unlinked = 0x008E8E,
    enemy_or_quit = 0x008DD0,
    enemy_n_or_quit = 0x008DD2,
};
enum Then : std::uint32_t { none = 0, set_vars = 0x025554, init_ladder = 0x0265DC };

struct Row {
    const char* name;
    std::uint32_t entry, script;
    Spawner spawner;
    Then then;
};

const Row k_rows[] = {
    {"Enemy_BarrelThug_SpawnA", 0x024AD6, 0x024AE2, enemy, none},
    {"Enemy_BarrelThug_SpawnB", 0x024B18, 0x024B24, enemy, none},
    {"Enemy_BarrelThug_SpawnC", 0x024B5A, 0x024B66, enemy, none},
    {"Enemy_BarrelThug_SpawnD", 0x024B9E, 0x024BAA, enemy, none},
    {"Enemy_BarrelThug_SpawnE", 0x024BE0, 0x024BEC, enemy, none},
    {"Enemy_BarrelThug_SpawnF", 0x024C20, 0x024C2C, enemy, none},
    {"Enemy_GreenThug_SpawnA", 0x024C60, 0x024C6C, enemy, none},
    {"Enemy_GreenThug_SpawnB", 0x024C9A, 0x024CA6, enemy, none},
    {"Enemy_Barrel_Spawn", 0x0253D0, 0x0253DC, enemy, none},
    {"Stage2_SpawnLeapingThug", 0x025560, 0x025570, enemy_or_quit, set_vars},
    {"Enemy_PoleThug_SpawnA", 0x0255B2, 0x0255C2, enemy_or_quit, set_vars},
    {"Enemy_PoleThug_SpawnB", 0x025620, 0x025630, enemy_or_quit, set_vars},
    {"Enemy_PoleThug_SpawnC", 0x02567C, 0x02568C, enemy_or_quit, set_vars},
    {"Enemy_PoleThug_SpawnD", 0x0256BE, 0x0256CE, enemy_or_quit, set_vars},
    {"Enemy_PoleThug_SpawnE", 0x02570C, 0x02571C, enemy_or_quit, set_vars},
    {"Boss_Stage2_Spawn", 0x025BE2, 0x025BEE, boss, none},
    {"Boss_Stage2_SpawnTurret1", 0x02613C, 0x026148, boss_unlinked, none},
    {"Boss_Stage2_SpawnTurret2", 0x026158, 0x026164, boss_unlinked, none},
    {"Boss_Stage2_SpawnTurret3", 0x026174, 0x026180, boss_unlinked, none},
    {"Boss_Stage2_SpawnTurret4", 0x026190, 0x02619C, boss_unlinked, none},
    {"Boss_Stage2_SpawnEndLadder", 0x02658E, 0x0265A4, enemy_n_or_quit, init_ladder},
    {"Enemy_LadderThug_SpawnC", 0x02785E, 0x027872, enemy_n_or_quit, init_ladder},
    {"Enemy_LadderThug_SpawnD", 0x02787A, 0x02788E, enemy_n_or_quit, init_ladder},
    {"Enemy_LadderThug_SpawnE", 0x027896, 0x0278AA, enemy_n_or_quit, init_ladder},
    {"Enemy_LadderThug_SpawnA", 0x0278B2, 0x0278C6, enemy_n_or_quit, init_ladder},
    {"Enemy_LadderThug_SpawnB", 0x0278CE, 0x0278E2, enemy_n_or_quit, init_ladder},
};

using DeckSpawns = SpawnStubTest;

}  // namespace

QZ_ROUTINE(0x050200, T_DeckStubCaller, ()) { call_stub_target(); }

TEST(DeckSpawnTable, HoldsEveryStubOnceInRomOrder)
{
    EXPECT_EQ(std::size(k_rows), 26u);
    for (std::size_t k = 1; k < std::size(k_rows); ++k) EXPECT_LT(k_rows[k - 1].entry, k_rows[k].entry);
}

TEST_F(DeckSpawns, EveryStubSpawnsItsScriptThroughItsSpawnerAndFinishes)
{
    for (const Row& r : k_rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        pool(8);
        ram.put16(k_params, 0x8000).put16(k_params + 2, 0x1234);
        const Cpu in = caller();
        const RunResult run_ = from_caller(r.entry, in);
        EXPECT_TRUE(g_stub_returned);
        EXPECT_EQ(calls_of(r.spawner), 1);
        if (r.then != none) {
            EXPECT_EQ(calls_of(r.then), 1);
        }
        EXPECT_EQ(run_.cpu.a[2], r.script);
        EXPECT_EQ(ram.get32(k_state + 42), r.script);
        const bool is_boss = r.spawner == boss || r.spawner == boss_unlinked;
        EXPECT_EQ(ram.get16(k_actor + 88), is_boss ? 11 : 10);
        EXPECT_EQ(ram.get16(k_actor + 4) == 0, r.spawner == boss_unlinked);
        EXPECT_EQ(ram.get16(k_actor + 62), 0x0064);
        EXPECT_EQ(ram.get16(k_actor + 66), 0xFFF0);
        EXPECT_EQ(run_.cpu.a[6], k_actor);
        EXPECT_EQ(run_.cpu.a[4], k_state);
        EXPECT_EQ(run_.cpu.d[0], 0u);
        EXPECT_TRUE(z(run_));

        const bool vars = r.then == set_vars, ladder = r.then == init_ladder;
        EXPECT_EQ(run_.cpu.a[1], k_params + (vars ? 4 : 0));
        EXPECT_EQ(ram.get16(k_state + 34), vars ? 0x8000 : 0);
        EXPECT_EQ(ram.get16(k_state + 36), vars ? 0x1234 : 0);
        // A ladder actor has six blocks, the sixth the cleared ladder state
        // with the swing at 6.0; the others have four.
        EXPECT_EQ(ram.get16(k_actor + 16) != 0, ladder);
        if (ladder) {
            EXPECT_EQ(ram.get16(k_actor + 16), std::uint16_t(k_ladder));
            EXPECT_EQ(ram.get32(k_ladder), 0x00060000u);
            EXPECT_EQ(ram.get(k_ladder + 4, 86), std::vector<std::uint8_t>(86, 0));
        }
    }
}

// Three free blocks: an OrQuit stub is abandoned at the spawn, its
// finishing step never runs, and a jumping stub hands on the spawner's
// answer; the caller goes on with D0 = -1, Z clear and nothing written.
TEST_F(DeckSpawns, AShortPoolWritesNothingAndHandsOnTheSpawnersFailure)
{
    for (const Row& r : k_rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        ram.put16(k_params, 0xFFFF);
        expect_short_pool_run(r.entry, r.spawner, r.then, false);
    }
}

// Both words verbatim, the variables after them kept, A1 past the pair; Z
// set, N, V and C clear, X kept (from either X).
TEST_F(DeckSpawns, SpawnVariablesCopyTwoWordsAndAnswerZ)
{
    for (const char* x : {"XN-VC", "-N-VC"}) {
        SCOPED_TRACE(x);
        ram.put16(k_params, 0x8000).put16(k_params + 2, 0x7FFF);
        ram.put16(k_state + 34, 0x1111).put16(k_state + 36, 0x1111).put16(k_state + 38, 0x2222);
        Cpu in;
        in.a[1] = k_params;
        in.a[4] = k_state;
        in.cc(x);
        const RunResult r = run(set_vars, in);
        EXPECT_EQ(ram.get16(k_state + 34), 0x8000);
        EXPECT_EQ(ram.get16(k_state + 36), 0x7FFF);
        EXPECT_EQ(ram.get16(k_state + 38), 0x2222);
        Cpu want = in;
        want.a[1] = k_params + 4;
        want.cc(x[0] == 'X' ? "X-Z--" : "--Z--");
        EXPECT_TRUE(same_cpu(want, r.cpu));
    }
}
