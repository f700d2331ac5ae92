// Stage 1's spawns: the enemy and prop entries (script behind the entry,
// the spawner's results straight to the caller), the copters (OrQuit spawn,
// one parameter word), the balloon launchers with their height lists and
// the balloons' bob, and the trash can's drop question.
#include <gtest/gtest.h>

#include <vector>

#include "game/actors/actors.h"
#include "game/stage1/stage1.h"
#include "qz_routines.h"
#include "tests/game/stage1/stage1_stand_ins.h"

using namespace vt::test;
using stage1_test::block;
using stage1_test::entered;
using stage1_test::entry_of;
using stage1_test::stand_ins;

namespace {

constexpr std::uint32_t k_spawn_enemy = 0x008DB6, k_spawn_or_quit = 0x008DD0, k_scripted_or_quit = 0x008EFA;

class SpawnsTest : public stage1_test::Stage1Test {
protected:
    static Cpu at_point()
    {
        Cpu in;
        in.d[4] = 0x11110040;
        in.d[5] = 0x22220050;
        in.a[1] = 0xFFFF0100;
        in.a[6] = 0x00FFAAAA;
        return in;
    }
};

// Every entry's script lies 12 bytes behind it; the spawner's answer is
// the caller's, D0 = -1 and nothing made on a full pool.
TEST_F(SpawnsTest, EntriesHandTheScriptBehindThemToTheSpawner)
{
    const std::uint32_t entries[] = {0x01ACE0, 0x01AD1E, 0x01AD5C, 0x01AED0, 0x01AF0E, 0x01B634,
                                     0x01B68E, 0x01B6FA, 0x01B754, 0x01B7C0, 0x01BF5E, 0x01BFB8,
                                     0x0204C8, 0x0204F8, 0x02061C, 0x020792};
    for (const std::uint32_t e : entries) {
        SCOPED_TRACE(testing::Message() << std::hex << e);
        SetUp();
        RunResult r = run(e, at_point());
        EXPECT_EQ(entered(), std::vector<std::uint32_t>{k_spawn_enemy});
        EXPECT_EQ(entry_of(k_spawn_enemy).a[2], e + 12);
        EXPECT_EQ(entry_of(k_spawn_enemy).d[4], 0x11110040u);
        EXPECT_EQ(r.cpu.d[0], 0u);
        EXPECT_EQ(r.cpu.a[6], block(0));
        EXPECT_EQ(at<Vm2Block>(r.cpu.a[4])->resume, e + 12);

        SetUp();
        stand_ins().blocks_free = 0;
        r = run(e, at_point());
        EXPECT_EQ(r.cpu.d[0], 0xFFFFFFFFu);
        EXPECT_EQ(r.cpu.a[6], 0x00FFAAAAu);
    }
}

// A copter takes one parameter word as its counter 0 (0 included), its
// script 22 bytes behind its entry; a full pool abandons it inside the
// spawn: its caller goes on, the word not consumed.
TEST_F(SpawnsTest, CoptersTakeOneWordOrQuit)
{
    for (const std::uint32_t e : {0x01F480u, 0x01F634u, 0x01F75Cu, 0x01F882u}) {
        SCOPED_TRACE(testing::Message() << std::hex << e);
        for (const std::uint16_t word : {std::uint16_t(0), std::uint16_t(0x8123)}) {
            SetUp();
            ram.put16(0xFFFF0100, word).put16(0xFFFF0102, 0x7777);
            const RunResult r = run_called(e, at_point());
            EXPECT_TRUE(stand_ins().caller_resumed);
            EXPECT_EQ(r.cpu.a[1], 0xFFFF0102u);
            EXPECT_EQ(r.cpu.a[6], block(0));
            const Vm2Block& b = *at<Vm2Block>(r.cpu.a[4]);
            EXPECT_EQ(b.resume, e + 22);
            EXPECT_EQ(b.counter[0], word);
        }
        SetUp();
        stand_ins().blocks_free = 3;
        const RunResult r = run_called(e, at_point());
        EXPECT_TRUE(stand_ins().caller_resumed);
        EXPECT_EQ(r.cpu.a[1], 0xFFFF0100u);
        EXPECT_EQ(stage1_test::entries_of(k_scripted_or_quit), 1);
    }
}

// Launcher A starts on the list at $02036E and B on $020354, answering
// D0 = 0 with Z set; a full pool abandons the entry.
TEST_F(SpawnsTest, LauncherEntriesChooseTheirFirstList)
{
    struct Case {
        std::uint32_t entry, script, list;
    } cases[] = {{0x01FFA6, 0x01FFB8, 0x02036E}, {0x020082, 0x020094, 0x020354}};
    for (const Case& c : cases) {
        SetUp();
        Cpu in = at_point();
        in.d[0] = 0x12345678;
        const RunResult r = run_called(c.entry, in);
        EXPECT_TRUE(stand_ins().caller_resumed);
        EXPECT_EQ(entry_of(k_spawn_or_quit).a[2], c.script);
        EXPECT_EQ(r.cpu.a[2], c.script);
        EXPECT_EQ(r.cpu.a[6], block(0));
        EXPECT_EQ(at<BalloonLauncherObj>(block(0))->heights, c.list);
        EXPECT_EQ(r.cpu.d[0], 0u);
        EXPECT_EQ(r.cpu.sr & 0x0F, 0x04);

        SetUp();
        stand_ins().blocks_free = 0;
        const RunResult full = run_called(c.entry, in);
        EXPECT_TRUE(stand_ins().caller_resumed);
        EXPECT_EQ(full.cpu.d[0], 0xFFFFFFFFu);  // the spawner's, not the entry's answer
    }
    for (const auto& [routine, list] : {std::pair{0x020276u, 0x020354u}, std::pair{0x020282u, 0x02036Eu}}) {
        SetUp();
        Cpu in;
        in.a[6] = block(3);
        in.cc("XN-VC");
        const RunResult r = run(routine, in);
        EXPECT_EQ(at<BalloonLauncherObj>(block(3))->heights, list);
        EXPECT_EQ(r.cpu.d[0], 0u);
        EXPECT_EQ(r.cpu.sr & 0x1F, 0x14);  // X kept, Z set
    }
}

// Each launch hands out the pair at the cursor; the pair before the end
// mark is used and the next launch restarts at the routine's list; a
// failed launch keeps the cursor.
TEST_F(SpawnsTest, LaunchesWalkTheHeightList)
{
    const std::uint32_t la = 0x020354, lb = 0x02036E, lc = 0x020388;
    const auto lists = [&] {
    rom.put16(la, 10).put16(la + 2, 20).put16(la + 4, 30).put16(la + 6, 40).put16(la + 8, 0xFFFF);
    rom.put16(lb, 50).put16(lb + 2, 60).put16(lb + 4, 0x8000);
    rom.put16(lc, 70).put16(lc + 2, 80).put16(lc + 4, 0xFFFF);
    };
    struct Case {
        std::uint32_t routine;
        std::vector<std::pair<std::int16_t, std::int16_t>> pairs;
    } cases[] = {
        {0x02029A, {{10, 20}, {30, 40}, {10, 20}, {30, 40}}},
        {0x0202D8, {{10, 20}, {30, 40}, {50, 60}, {50, 60}}},
        {0x020316, {{10, 20}, {30, 40}, {70, 80}, {70, 80}}},
    };
    const std::uint32_t launcher = block(30);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.routine);
        SetUp();
        lists();
        BalloonLauncherObj& l = *at<BalloonLauncherObj>(launcher);
        l.heights = la;
        l.x = 300;
        l.y = -12;
        for (std::size_t i = 0; i < c.pairs.size(); ++i) {
            Cpu in;
            in.a[6] = launcher;
            in.a[4] = 0x00FF4444;
            const RunResult r = run(c.routine, in);
            ASSERT_EQ(r.cpu.d[0], 0u);
            EXPECT_EQ(r.cpu.a[1], block(4 * int(i)));
            EXPECT_EQ(r.cpu.a[6], launcher);
            EXPECT_EQ(r.cpu.a[4], 0x00FF4444u);
            EXPECT_EQ(r.cpu.d[4] & 0xFFFF, 300u);
            EXPECT_EQ(r.cpu.d[5] & 0xFFFF, 0xFFF4u);
            EXPECT_EQ(entry_of(k_spawn_enemy, int(i)).a[2], 0x0203E0u);
            const BalloonBombObj& b = *at<BalloonBombObj>(r.cpu.a[1]);
            EXPECT_EQ(b.target, c.pairs[i].first) << i;
            EXPECT_EQ(b.other, c.pairs[i].second) << i;
        }
    }
    SetUp();
    lists();
    at<BalloonLauncherObj>(launcher)->heights = la + 4;
    stand_ins().blocks_free = 3;
    Cpu in;
    in.a[6] = launcher;
    const RunResult r = run(0x02029A, in);
    EXPECT_EQ(r.cpu.d[0], 0xFFFFFFFFu);
    EXPECT_EQ(at<BalloonLauncherObj>(launcher)->heights, la + 4);
}

// The bob: speed toward the target as it was; the targets swap exactly
// when the balloon is within a - 4 .. a + 3 on screen.
TEST_F(SpawnsTest, BalloonBobSwapsNearItsTarget)
{
    struct Case {
        std::int16_t s;  // screen Y
        bool down, swaps;
    } cases[] = {{95, true, false}, {96, true, true}, {99, true, true}, {100, false, true},
                 {103, false, true}, {104, false, false}, {150, false, false}, {20, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        SetUp();
        const std::uint32_t motion = block(10), balloon = block(11);
        at<Vm2Motion>(motion)->cruise_y = 0x00018000;
        BalloonBombObj& b = *at<BalloonBombObj>(balloon);
        b.target = 100;
        b.other = 40;
        CameraY() = 0x00208000;  // 32 px
        b.y = std::int16_t(c.s + 32);
        Cpu in;
        in.a[3] = motion;
        in.a[6] = balloon;
        in.d[1] = 0x11110000;
        const RunResult r = run(0x0203AA, in);
        const std::int32_t speed = c.down ? 0x00018000 : -0x00018000;
        EXPECT_EQ(at<Vm2Motion>(motion)->target_speed_y, speed);
        EXPECT_EQ(r.cpu.d[0], std::uint32_t(speed));
        EXPECT_EQ(b.target, c.swaps ? 40 : 100);
        EXPECT_EQ(b.other, c.swaps ? 100 : 40);
        EXPECT_EQ(r.cpu.d[1], 0x11110000u | std::uint16_t(b.target));
        EXPECT_EQ(r.cpu.d[2] & 0xFFFF, std::uint16_t(b.other));
    }
}

// A spawn action makes D0 = 1; none clears only D0's low word.
TEST_F(SpawnsTest, TrashCanAnswersFromItsSpawnAction)
{
    for (const std::uint8_t action : {std::uint8_t(0), std::uint8_t(1), std::uint8_t(0x80)}) {
        SetUp();
        at<Vm2Obj>(block(0))->spawn_action = action;
        Cpu in;
        in.a[6] = block(0);
        in.d[0] = 0xABCD1234;
        const RunResult r = run(0x020550, in);
        EXPECT_EQ(r.cpu.d[0], action ? 1u : 0xABCD0000u) << int(action);
    }
}

}  // namespace
