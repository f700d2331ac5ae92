// The flight enemies' spawn stubs, every one from its table row: the script
// it names and the spawner it hands it to, what the finishing step writes
// into the new actor, and what a short pool leaves (nothing written, the
// spawner's failure for the stub's caller); the finishing routines alone.
#include <gtest/gtest.h>

#include <vector>

#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/stage2/pool_kit.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

// Three argument longs that only the missile finisher reads. Their high words end up in the new
// missile.
constexpr std::uint32_t k_args = 0xFFFFDECE;
// The new actor's record and its script-state block, from a pool that
// starts at block 20.
constexpr std::uint32_t k_actor = blk(20), k_motion = blk(21), k_state = blk(22);
// The parameter words the stub reads through A1. A timed finisher takes one of them and steps past
// it.
constexpr std::uint32_t k_params = k_stub_params;

// The spawners a stub can hand its script to. The boss ones mark the actor with 11 rather than 10,
// and the unlinked ones leave the actor's word at +4 zero.
enum Spawner : std::uint32_t {
    enemy = 0x008DB6,
    enemy_unlinked = 0x008DEC,
    boss_unlinked = 0x008E8E,
    enemy_or_quit = 0x008DD0,
    boss_or_quit = 0x008E72,
};
// The finishing routine a stub runs after a successful spawn. `none` means no finisher is checked.
enum Then : std::uint32_t { none = 0, timer0 = 0x027C92, timer1 = 0x027C9A, missile = 0x028794, pod = 0x028D70 };

struct Row {
    const char* name;
    std::uint32_t entry, script;
    Spawner spawner;
    Then then;
};

// One row per stub, checked below to be 114 rows in ascending entry order. The script always lies
// a few bytes past its stub's entry.
const Row k_rows[] = {
    {"Enemy_SpinMine_SpawnDown", 0x0299D2, 0x0299DE, enemy, none},
    {"Enemy_SpinMine_SpawnUp", 0x029AA4, 0x029AB0, enemy, none},
    {"Enemy_Jet_SpawnTrackY", 0x029BBA, 0x029BC6, enemy, none},
    {"Enemy_Jet_SpawnMissileLauncher", 0x029D0C, 0x029D18, enemy, none},
    {"Enemy_Missile_SpawnFromJet", 0x029DCC, 0x029DDC, enemy_or_quit, missile},
    {"Enemy_Jet_SpawnMissileLauncherB", 0x029DF2, 0x029DFE, enemy, none},
    {"Enemy_Missile_SpawnRandomTurn", 0x029EAA, 0x029EBA, enemy_or_quit, missile},
    {"Enemy_BlackDrone_SpawnWaypointsA", 0x029EFC, 0x029F0C, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnWaypointsB", 0x029F7A, 0x029F8A, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnHoverA", 0x029FF8, 0x02A008, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnHoverBelow", 0x02A072, 0x02A082, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnHoverAbove", 0x02A0DC, 0x02A0EC, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnHoverB", 0x02A146, 0x02A156, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnHoverC", 0x02A1C6, 0x02A1D6, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnHoverLongA", 0x02A276, 0x02A286, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnHoverLongB", 0x02A2EA, 0x02A2FA, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnHoverLongC", 0x02A35A, 0x02A36A, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnWaypointsE", 0x02A3FA, 0x02A40A, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnWaypointsF", 0x02A48A, 0x02A49A, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnWaypointsG", 0x02A4F4, 0x02A504, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnWaypointsH", 0x02A584, 0x02A594, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnWaypointsC", 0x02A5EE, 0x02A5FE, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnWaypointsD", 0x02A66C, 0x02A67C, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnHoverRandomA", 0x02A718, 0x02A728, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnHoverRandomB", 0x02A7BC, 0x02A7CC, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnHoverRandomC", 0x02A860, 0x02A870, enemy_or_quit, timer1},
    {"Enemy_RedDrone_SpawnTrackYB", 0x02A904, 0x02A914, enemy_or_quit, timer1},
    {"Enemy_RedDrone_SpawnTrackY", 0x02A996, 0x02A9A6, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnTrackYA", 0x02AA28, 0x02AA38, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnTrackYB", 0x02AAA8, 0x02AAB8, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnTrackYC", 0x02AB48, 0x02AB58, enemy_or_quit, timer1},
    {"Enemy_RedDrone_SpawnCircuit", 0x02ABC2, 0x02ABD2, enemy_or_quit, timer1},
    {"Enemy_RedDrone_SpawnCircuitB", 0x02ACE0, 0x02ACF0, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnCircuitA", 0x02AE3C, 0x02AE4C, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnCircuitB", 0x02AF5A, 0x02AF6A, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnCircuitC", 0x02B09E, 0x02B0AE, enemy_or_quit, timer1},
    {"Enemy_RedDrone_SpawnCircuitC", 0x02B28A, 0x02B29A, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnCircuitD", 0x02B48E, 0x02B49E, enemy_or_quit, timer1},
    {"Enemy_Jet_SpawnLane", 0x02B67A, 0x02B68A, enemy_or_quit, timer1},
    {"Enemy_RedDrone_SpawnHoverOnPlayer", 0x02B6F8, 0x02B708, enemy_or_quit, timer1},
    {"Enemy_BlackDrone_SpawnHoverOnPlayer", 0x02B7AC, 0x02B7BC, enemy_or_quit, timer1},
    {"Enemy_RedDrone_SpawnHoverRight", 0x02B7D6, 0x02B7E6, enemy_or_quit, timer1},
    {"Enemy_RedDrone_SpawnSweepA", 0x02B880, 0x02B890, enemy_or_quit, timer1},
    {"Enemy_RedDrone_SpawnSweepB", 0x02B9B6, 0x02B9C6, enemy_or_quit, timer1},
    {"Enemy_RedDrone_SpawnLoops", 0x02BA7A, 0x02BA8A, enemy_or_quit, timer1},
    {"Enemy_RedDrone_SpawnZigzag", 0x02BE86, 0x02BE96, enemy_or_quit, timer1},
    {"Enemy_RedDrone_SpawnDropA", 0x02C020, 0x02C030, enemy_or_quit, timer1},
    {"Enemy_RedDrone_SpawnDropB", 0x02C0CA, 0x02C0DA, enemy_or_quit, timer1},
    {"Enemy_RedDrone_SpawnRiseA", 0x02C1B2, 0x02C1C2, enemy_or_quit, timer1},
    {"Enemy_RedDrone_SpawnRiseB", 0x02C29A, 0x02C2AA, enemy_or_quit, timer1},
    {"Enemy_RedDrone_SpawnHoverAbove", 0x02C382, 0x02C392, enemy_or_quit, timer1},
    {"Enemy_RedDrone_SpawnHoverLevel", 0x02C3F6, 0x02C406, enemy_or_quit, timer1},
    {"Enemy_RedDrone_SpawnHoverBelow", 0x02C46A, 0x02C47A, enemy_or_quit, timer1},
    {"Enemy_RedDrone_SpawnHoverAboveLevel", 0x02C51C, 0x02C52C, enemy_or_quit, timer1},
    {"Enemy_RedDrone_SpawnHoverLevelBelow", 0x02C5A0, 0x02C5B0, enemy_or_quit, timer1},
    {"Enemy_RedDrone_SpawnHoverBelowAbove", 0x02C624, 0x02C634, enemy_or_quit, timer1},
    {"Enemy_Gunship_SpawnA", 0x02C6E6, 0x02C6F2, enemy, none},
    {"Enemy_Gunship_SpawnB", 0x02CC52, 0x02CC5E, enemy, none},
    {"Enemy_Missile_SpawnGunshipA", 0x02CE7E, 0x02CE8E, enemy_or_quit, missile},
    {"Enemy_Missile_SpawnGunshipB", 0x02CEA4, 0x02CEB4, enemy_or_quit, missile},
    {"Enemy_Missile_SpawnGunshipC", 0x02CECA, 0x02CEDA, enemy_or_quit, missile},
    {"Enemy_Missile_SpawnGunshipD", 0x02CEF4, 0x02CF04, enemy_or_quit, missile},
    {"Enemy_Missile_SpawnGunshipFast", 0x02CFCC, 0x02CFDC, enemy_or_quit, missile},
    {"Enemy_Missile_SpawnStraightFast", 0x02CFF2, 0x02D002, enemy_or_quit, missile},
    {"Enemy_DomeCraft_SpawnFromLeft", 0x02D018, 0x02D024, enemy, none},
    {"Enemy_DomeCraft_SpawnA", 0x02D19E, 0x02D1AA, enemy, none},
    {"Enemy_DomeCraft_SpawnB", 0x02D2D6, 0x02D2E2, enemy, none},
    {"Enemy_DomeCraft_SpawnC", 0x02D408, 0x02D414, enemy, none},
    {"Enemy_Biplane_SpawnZigzagA", 0x02D496, 0x02D4A2, enemy, none},
    {"Enemy_Biplane_SpawnShuttle", 0x02D660, 0x02D66C, enemy, none},
    {"Enemy_Biplane_SpawnWeave", 0x02D762, 0x02D76E, enemy, none},
    {"Enemy_Biplane_SpawnZigzagDown", 0x02D886, 0x02D892, enemy, none},
    {"Enemy_Biplane_SpawnZigzagUp", 0x02D97E, 0x02D98A, enemy, none},
    {"Enemy_Biplane_SpawnNarrowDown", 0x02DA76, 0x02DA82, enemy, none},
    {"Enemy_Biplane_SpawnWideDown", 0x02DA92, 0x02DA9E, enemy, none},
    {"Enemy_Biplane_SpawnWideUp", 0x02DB6A, 0x02DB76, enemy, none},
    {"Enemy_Biplane_SpawnNarrowUp", 0x02DD14, 0x02DD20, enemy, none},
    {"Enemy_Biplane_SpawnZigzagB", 0x02DE02, 0x02DE0E, enemy, none},
    {"Enemy_Missile_SpawnFromPodC", 0x02E282, 0x02E292, enemy_or_quit, missile},
    {"Boss_TurretPod_Spawn", 0x02EA1E, 0x02EA2E, boss_or_quit, pod},
    {"Boss_TurretPod_CreateTurret1", 0x02F038, 0x02F044, boss_unlinked, none},
    {"Boss_TurretPod_CreateTurret2", 0x02F05A, 0x02F066, boss_unlinked, none},
    {"Boss_TurretPod_CreateTurret3", 0x02F07C, 0x02F088, boss_unlinked, none},
    {"Enemy_Missile_SpawnFromPodA", 0x02F514, 0x02F524, enemy_or_quit, missile},
    {"Enemy_Missile_SpawnFromPodB", 0x02F53C, 0x02F54C, enemy_or_quit, missile},
    {"Flight_SpawnAirshipPathObj", 0x02F5F4, 0x02F600, enemy, none},
    {"Flight_SpawnStrobeLight", 0x02F69E, 0x02F6AA, enemy, none},
    {"Flight_SpawnRedNavLight", 0x02F6CE, 0x02F6DA, enemy, none},
    {"Flight_SpawnRedNavLightFlip", 0x02F6E6, 0x02F6F2, enemy, none},
    {"Flight_SpawnGreenNavLight", 0x02F6FE, 0x02F70A, enemy, none},
    {"Flight_SpawnGreenNavLightFlip", 0x02F716, 0x02F722, enemy, none},
    {"Flight_SpawnSearchlight", 0x02F72E, 0x02F73A, enemy, none},
    {"Enemy_HullTurret_SpawnAiming", 0x030FE8, 0x030FF4, enemy, none},
    {"Enemy_HullTurret_SpawnSpinning", 0x031236, 0x031242, enemy, none},
    {"Enemy_HullTurret_SpawnDelayed", 0x0312FC, 0x03130E, enemy_or_quit, timer0},
    {"Enemy_MissileDome_SpawnSingles", 0x03158E, 0x0315A0, enemy_or_quit, timer1},
    {"Enemy_MissileDome_SpawnFan", 0x0315EE, 0x031600, enemy_or_quit, timer1},
    {"Enemy_Missile_SpawnAgile", 0x03165E, 0x031670, enemy_or_quit, missile},
    {"Enemy_Missile_SpawnAgileSlow", 0x03169E, 0x0316B0, enemy_or_quit, missile},
    {"Enemy_Missile_SpawnSlow", 0x0316DE, 0x0316F0, enemy_or_quit, missile},
    {"Enemy_Missile_SpawnFast", 0x031720, 0x031732, enemy_or_quit, missile},
    {"Enemy_Missile_SpawnTurning", 0x031760, 0x031772, enemy_or_quit, missile},
    {"Enemy_BallTurret_SpawnVolley", 0x031790, 0x0317A2, enemy_or_quit, timer0},
    {"Enemy_BallTurret_SpawnStream", 0x0317E8, 0x0317FA, enemy_or_quit, timer0},
    {"Enemy_PipeCannon_Spawn3Way", 0x031892, 0x03189E, enemy, none},
    {"Enemy_PipeCannon_Spawn3Then5Way", 0x031950, 0x03195C, enemy, none},
    {"Enemy_PipeCannon_Spawn5Way", 0x031A64, 0x031A70, enemy, none},
    {"Boss_DomeCannon_SpawnTwoDomes", 0x031B42, 0x031B4E, enemy, none},
    {"Boss_DomeCannon_SpawnDomesTurrets", 0x031D30, 0x031D3C, enemy, none},
    {"Boss_DomeCannon_SpawnFourDomes", 0x0320DE, 0x0320EA, enemy, none},
    {"Boss_DomeCannon_SpawnCore", 0x0327FE, 0x03280A, enemy_unlinked, none},
    {"Boss_DomeCannon_SpawnDomeLeft", 0x032AAA, 0x032AB6, enemy_unlinked, none},
    {"Boss_DomeCannon_SpawnDomeRight", 0x032AC2, 0x032ACE, enemy_unlinked, none},
    {"Boss_DomeCannon_SpawnBallTurret", 0x032D4E, 0x032D5A, enemy_unlinked, none},
};

using FlightSpawns = SpawnStubTest;

}  // namespace

// A native routine that calls the stub under test, standing in as its caller, so the tests can see
// what that caller gets back.
QZ_ROUTINE(0x050200, T_StubCaller, ()) { call_stub_target(); }

TEST(FlightSpawnTable, HoldsEveryStubOnceInRomOrder)
{
    EXPECT_EQ(std::size(k_rows), 114u);
    // A strictly rising order also rules out a stub listed twice.
    for (std::size_t k = 1; k < std::size(k_rows); ++k) EXPECT_LT(k_rows[k - 1].entry, k_rows[k].entry);
}

TEST_F(FlightSpawns, EveryStubSpawnsItsScriptThroughItsSpawnerAndFinishes)
{
    for (const Row& r : k_rows) {
        SCOPED_TRACE(r.name);
        // The fixture's own SetUp runs once per test, so it is run again here to give each row a
        // fresh start.
        SetUp();
        // Eight free blocks, enough for the actor, its motion block and its state block at blocks
        // 20 to 22.
        pool(8);
        // The first parameter word is 0xFFFF, so a timer that copies it shows up as 0xFFFF against
        // the zero of the unused timer.
        ram.put16(k_params, 0xFFFF).put16(k_params + 2, 0x1234);
        // The high words 0x0100, 3 and 0xFFFF are what the missile finisher writes to the motion
        // block at +12 and the state block at +34 and +36.
        ram.put32(k_args, 0x01000000).put32(k_args + 4, 0x00030000).put32(k_args + 8, 0xFFFF0000);
        const Cpu in = caller();
        const RunResult run_ = from_caller(r.entry, in);
        EXPECT_TRUE(g_stub_returned);
        EXPECT_EQ(calls_of(r.spawner), 1);
        if (r.then != none) {
            EXPECT_EQ(calls_of(r.then), 1);
        }
        // A2 still holds the script address on return, and the same address is stored in the state
        // block at +42.
        EXPECT_EQ(run_.cpu.a[2], r.script);
        EXPECT_EQ(ram.get32(k_state + 42), r.script);
        const bool boss = r.spawner == boss_unlinked || r.spawner == boss_or_quit;
        EXPECT_EQ(ram.get16(k_actor + 88), boss ? 11 : 10);
        const bool unlinked = r.spawner == enemy_unlinked || r.spawner == boss_unlinked;
        EXPECT_EQ(ram.get16(k_actor + 4) == 0, unlinked);
        EXPECT_EQ(ram.get16(k_actor + 62), 0x0064);
        EXPECT_EQ(ram.get16(k_actor + 66), 0xFFF0);
        // Whatever the spawner, A6 comes back pointing at the new actor.
        EXPECT_EQ(run_.cpu.a[6], k_actor);
        // The unlinked enemy's spawner hands back only D7 and A6.
        const bool copies = r.spawner == enemy_unlinked;
        // Every spawner except the unlinked enemy's returns the state block in A4 and zero in D0.
        // That one returns only D7 and A6, so A4 and D0 keep the caller's values.
        EXPECT_EQ(run_.cpu.a[4], copies ? in.a[4] : k_state);
        EXPECT_EQ(run_.cpu.d[0], copies ? in.d[0] : 0u);
        // Z set is the success the stub's caller sees.
        EXPECT_TRUE(z(run_));

        const bool timed = r.then == timer0 || r.then == timer1;
        // Only the timer finishers consume a parameter word, moving A1 on by 2. Every other row
        // leaves A1 at the first word.
        EXPECT_EQ(run_.cpu.a[1], k_params + (timed ? 2 : 0));
        EXPECT_EQ(ram.get16(k_state + 26), r.then == timer0 ? 0xFFFF : 0);
        EXPECT_EQ(ram.get16(k_state + 28), r.then == timer1 ? 0xFFFF : 0);
        const bool armed = r.then == missile;
        // The missile fields are checked as zero for every other row, so a finisher writing where
        // it should not shows up here.
        EXPECT_EQ(ram.get16(k_motion + 10), armed ? 256 : 0);
        EXPECT_EQ(ram.get32(k_motion + 12), armed ? 0x01000000u : 0u);
        EXPECT_EQ(ram.get16(k_state + 34), armed ? 3 : 0);
        EXPECT_EQ(ram.get16(k_state + 36), armed ? 0xFFFF : 0);
    }
}

// Three free blocks: the stubs that call an OrQuit spawner are abandoned at
// the spawn (their finishing step never runs) and the stubs that jump hand
// on the spawner's answer; either way the stub's caller goes on with Z
// clear and D0 = -1 (but from the unlinked enemy's spawner, which keeps
// D0), and nothing is written.
TEST_F(FlightSpawns, AShortPoolWritesNothingAndHandsOnTheSpawnersFailure)
{
    for (const Row& r : k_rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        ram.put16(k_params, 0xFFFF);
        ram.put32(k_args, 0x01000000);
        // The last argument marks the unlinked enemy's spawner, which leaves D0 as it was instead
        // of returning −1.
        expect_short_pool_run(r.entry, r.spawner, r.then, r.spawner == enemy_unlinked);
    }
}

// A timer takes the word at A1 whole, the other timer keeps its value, and
// A1 moves on to the next word; Z set, N, V and C clear, X kept.
TEST_F(FlightSpawns, TimerFinishersCopyTheParameterWordAndStepA1)
{
    struct Case {
        std::uint32_t routine;
        std::uint32_t timer, other;
        std::uint16_t word;
    } cases[] = {{timer0, 26, 28, 0}, {timer0, 26, 28, 0xFFFF}, {timer1, 28, 26, 0}, {timer1, 28, 26, 0xFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.routine << " word " << c.word);
        // A sentinel in both timers, so a write to the wrong one is seen.
        ram.put16(k_state + 26, 0x1111).put16(k_state + 28, 0x1111);
        ram.put16(k_params, c.word);
        Cpu in;
        in.a[1] = k_params;
        in.a[4] = k_state;
        in.cc("XN-VC");
        const RunResult r = run(c.routine, in);
        EXPECT_EQ(ram.get16(k_state + c.timer), c.word);
        EXPECT_EQ(ram.get16(k_state + c.other), 0x1111);
        Cpu want = in;
        want.a[1] = k_params + 2;
        // All flags go in set, and only X and Z come out set, whatever word was copied.
        want.cc("X-Z--");
        EXPECT_TRUE(same_cpu(want, r.cpu));
    }
    // Chained, the second routine reads the second word.
    ram.put16(k_params, 0x0A0A).put16(k_params + 2, 0x0B0B);
    Cpu in;
    in.a[1] = k_params;
    in.a[4] = k_state;
    // The second routine starts from the first one's registers, so A1 already points at the second
    // word.
    const RunResult first = run(timer0, in);
    run(timer1, first.cpu);
    EXPECT_EQ(ram.get16(k_state + 26), 0x0A0A);
    EXPECT_EQ(ram.get16(k_state + 28), 0x0B0B);
}

// Only the high words of the argument longs count; the heading's fraction
// stays; D0 = 0 with Z set.
TEST_F(FlightSpawns, MissileStartTakesTheArgumentsHighWords)
{
    // Nonzero low words, to show that only the high words are taken.
    ram.put32(k_args, 0x0100ABCD).put32(k_args + 4, 0x00031234).put32(k_args + 8, 0xFFFF5678);
    // The earlier fraction 0x8000 must survive, while its high word 0x02F0 is replaced by 0x0100.
    ram.put32(k_motion + 12, 0x02F08000);
    Cpu in;
    // Garbage in D0, which the missile start clears to zero.
    in.d[0] = 0xDEADBEEF;
    in.a[3] = k_motion;
    in.a[4] = k_state;
    in.cc("XN-VC");
    const RunResult r = run(missile, in);
    EXPECT_EQ(ram.get16(k_motion + 10), 256);
    EXPECT_EQ(ram.get32(k_motion + 12), 0x01008000u);
    EXPECT_EQ(ram.get16(k_state + 34), 3);
    EXPECT_EQ(ram.get16(k_state + 36), 0xFFFF);
    Cpu want = in;
    want.d[0] = 0;
    want.cc("X-Z--");
    EXPECT_TRUE(same_cpu(want, r.cpu));
}
