// Spawn groups: opening over an old group (reuse or a new block), the
// empty pool, closing when the wave ends, and the reward with its deadline
// as members are defeated or destroyed.
#include <gtest/gtest.h>

#include <vector>

#include "qz_routines.h"
#include "tests/game/objects/objects_fixture.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t W = blk(0), G = blk(1), k_script = 0xFFFF0100, k_frame = 0xFFFFE02E;

std::vector<std::uint32_t> g_actions;  // D0 of each spawn action run

}  // namespace

QZ_ROUTINE(0x012ED0, SpawnAction_Run,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a1, u32 a2, u32 a3, u32 a4,
            u32 a5, u32 a6))
{
    (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a1, (void)a2, (void)a3, (void)a4,
        (void)a5, (void)a6;
    g_actions.push_back(*d0);
}

namespace {

class SpawnGroups : public ObjTest {
protected:
    void SetUp() override
    {
        ObjTest::SetUp();
        g_actions.clear();
        free_list({blk(2), blk(3)});
        ram.put16(W + 50, 0).put32(k_frame, 1000);
    }
    // StartGroup size, action, time, then a yield.
    void start(std::uint16_t size, std::uint16_t action, std::uint16_t time)
    {
        const std::uint16_t words[] = {0x6F0A, size, action, time, 0x6A68};
        for (int i = 0; i < 5; ++i) ram.put16(k_script + 2 * std::uint32_t(i), words[i]);
        Cpu in;
        in.a[5] = k_script + 2;
        in.a[6] = W;
        ram.put32(0xFFFFDFA6, k_test_stack - 4);  // the yield returns from the run
        run_routine(0x006F0A, in);
    }
    void defeat(std::uint32_t group)
    {
        Cpu in;
        in.d[1] = std::uint16_t(group);
        run_routine(0x006F70, in);
    }
    void gone(std::uint32_t group)
    {
        Cpu in;
        in.d[1] = std::uint16_t(group);
        run_routine(0x006F9A, in);
    }
};

TEST_F(SpawnGroups, RewardByDeadlineAndTheBlockFreedEitherWay)
{
    struct Case {
        std::uint16_t time;
        std::uint32_t frame;
        bool reward;
    } cases[] = {{0, 5000, true}, {600, 1600, true}, {600, 1601, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        SetUp();
        start(3, 5, c.time);
        const std::uint32_t g = 0xFFFF0000u | ram.get16(W + 50);
        ASSERT_EQ(g, blk(2));
        ram.put16(g + 6, 3).put16(W + 50, 0);  // three members spawned
        ram.put32(k_frame, c.frame);
        defeat(g);
        defeat(g);
        EXPECT_TRUE(g_actions.empty());
        defeat(g);
        EXPECT_EQ(g_actions, c.reward ? std::vector<std::uint32_t>{5} : std::vector<std::uint32_t>{});
        EXPECT_EQ(free_blocks(1), std::vector<std::uint32_t>{g});
    }
}

TEST_F(SpawnGroups, OldGroupReusedOnlyWhenNoMemberLives)
{
    for (std::uint16_t gone_before : {2, 1}) {
        SCOPED_TRACE(gone_before);
        SetUp();
        ram.put16(W + 50, std::uint16_t(G)).put16(G + 0, 5).put16(G + 6, 2).put16(G + 8, gone_before);
        start(4, 1, 0);
        EXPECT_EQ(0xFFFF0000u | ram.get16(W + 50), gone_before == 2 ? G : blk(2));
        if (gone_before == 1) {
            EXPECT_EQ(ram.get16(G + 0), 2);  // closed with what it had
            gone(G);
            EXPECT_EQ(free_blocks(1), std::vector<std::uint32_t>{G});
        }
    }
}

TEST_F(SpawnGroups, EmptyPoolOpensNothingAndGoesOn)
{
    free_list({}, 0);
    start(3, 5, 0);
    EXPECT_EQ(ram.get16(W + 50), 0);
    EXPECT_EQ(ram.get32(W + 30), k_script + 10);  // the yield after the operands ran
}

TEST_F(SpawnGroups, ClosingFreesAGroupWithNoneAlive)
{
    for (std::uint16_t gone_before : {3, 2}) {
        SCOPED_TRACE(gone_before);
        SetUp();
        ram.put16(W + 50, std::uint16_t(G)).put16(G + 0, 5).put16(G + 6, 3).put16(G + 8, gone_before);
        Cpu in;
        in.a[6] = W;
        const RunResult r = run_routine(0x006F56, in);
        EXPECT_EQ(r.cpu.d[0] & 0xFFFF, 3u);
        EXPECT_EQ(free_blocks(1)[0] == G, gone_before == 3);
        if (gone_before == 2) {
            EXPECT_EQ(ram.get16(G + 0), 3);  // closed with the members it has
        }
    }
}

}  // namespace
