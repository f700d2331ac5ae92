// The motion-block register and the position operations: sub-block
// allocation, A3 pointed at a block and back, the saved position, inline
// sets and moves, the random jitter, and the position kept on the stack.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "qz_routines.h"
#include "tests/game/motion/motion_test_kit.h"

using namespace vt::test;

namespace {

std::deque<u16>& g_draws = rand_draws();

constexpr u32 S = k_script_rom;

namespace op {
constexpr u16 alloc_sub = 0x120E, load_a3 = 0x122C, reset_a3 = 0x1266, save_pos = 0x1282, save_x = 0x1288,
              swap_saved = 0x1292, step_saved = 0x12A6, set_pos = 0x161A, set_y = 0x1622, set_x = 0x162E,
              move_pos = 0x163A, move_y = 0x1640, move_x = 0x164A, move_x_facing = 0x1654, jitter = 0x3C36,
              push_pos = 0x3C4E, pop_pos = 0x3C5A;
}

}  // namespace

// Sets clear the fraction; moves change the whole-pixel word alone, which
// wraps without carrying; MoveXFacing moves backwards when facing left.
TEST_F(MotionTest, SetsAndMoves)
{
    struct Case {
        const char* what;
        std::vector<u16> words;
        u16 attr;
        u32 x, y;    // after; before: X $7FFF8000, Y $12345678
        int d0;      // D0.w after, -1 for not checked
    };
    const Case cases[] = {
        {"SetX -5", {op::set_x, 0xFFFB}, 0, 0xFFFB0000, 0x12345678, -1},
        {"SetY", {op::set_y, 7}, 0, 0x7FFF8000, 0x00070000, -1},
        {"SetPos", {op::set_pos, 1, 2}, 0, 0x00010000, 0x00020000, -1},
        {"MoveX 1 wraps", {op::move_x, 1}, 0, 0x80008000, 0x12345678, 1},
        {"MoveY -0x1235", {op::move_y, 0xEDCB}, 0, 0x7FFF8000, 0xFFFF5678, 0xEDCB},
        {"MovePos", {op::move_pos, 0xFFFF, 2}, 0, 0x7FFE8000, 0x12365678, 2},
        {"MoveXFacing right", {op::move_x_facing, 4}, 0x0000, 0x80038000, 0x12345678, -1},
        {"MoveXFacing left", {op::move_x_facing, 4}, 0x0800, 0x7FFB8000, 0x12345678, -1},
        {"MoveXFacing, other bits", {op::move_x_facing, 4}, 0xF7FF, 0x80038000, 0x12345678, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        set_x(0x7FFF8000);
        set_y(0x12345678);
        ram.put16(actor.sprite + 56, c.attr);
        const u32 end = go_probed(c.words);
        EXPECT_EQ(x(), c.x);
        EXPECT_EQ(y(), c.y);
        ASSERT_EQ(seen.size(), 1u);
        if (c.d0 >= 0) {
            EXPECT_EQ(u16(seen[0].d[0]), c.d0);
        }
        EXPECT_EQ(seen[0].a[2], end);
    }
}

// Save, swap (the registers get the old values), swap back, and the saved
// position advanced by the velocity of the block in A3.
TEST_F(MotionTest, SavedPosition)
{
    set_x(0x00108000);
    set_y(0xFFF00001);
    ram.put32(actor.obj + 70, 0x11111111).put32(actor.obj + 74, 0x22222222);
    ASSERT_TRUE(go({op::save_x, probe}).yielded());
    EXPECT_EQ(ram.get32(actor.obj + 70), 0x00108000u);
    EXPECT_EQ(ram.get32(actor.obj + 74), 0x22222222u);
    ASSERT_TRUE(go({op::save_pos}).yielded());
    EXPECT_EQ(ram.get32(actor.obj + 74), 0xFFF00001u);

    ram.put32(actor.obj + 70, 0x00050000).put32(actor.obj + 74, 0x00060000);
    ASSERT_TRUE(go({op::swap_saved, probe}).yielded());
    EXPECT_EQ(seen[0].d[0], 0x00050000u);
    EXPECT_EQ(seen[0].d[1], 0x00060000u);
    EXPECT_EQ(seen[0].d[2], 0x00108000u);
    EXPECT_EQ(seen[0].d[3], 0xFFF00001u);
    EXPECT_EQ(x(), 0x00050000u);
    EXPECT_EQ(y(), 0x00060000u);
    EXPECT_EQ(ram.get32(actor.obj + 70), 0x00108000u);
    EXPECT_EQ(ram.get32(actor.obj + 74), 0xFFF00001u);
    ASSERT_TRUE(go({op::swap_saved, op::swap_saved}).yielded());
    EXPECT_EQ(x(), 0x00050000u);
    EXPECT_EQ(ram.get32(actor.obj + 70), 0x00108000u);

    ram.put32(actor.motion + 24, 0x00018000).put32(actor.motion + 28, 0xFFFF0000);
    ASSERT_TRUE(go({op::step_saved, probe}).yielded());
    EXPECT_EQ(ram.get32(actor.obj + 70), 0x00120000u);  // one and a half pixels, carried
    EXPECT_EQ(ram.get32(actor.obj + 74), 0xFFEF0001u);
    EXPECT_EQ(seen[0].d[0], 0xFFFF0000u);
}

// Two draws, X first; the amount times the signed word as a 16.16 offset.
TEST_F(MotionTest, JitterDrawsTwiceXFirst)
{
    struct Case {
        u16 ax, ay, r1, r2;
        u32 x, y, d0;  // X and Y start at $00100000
    };
    const Case cases[] = {
        {16, 4, 0x8000, 0x4000, 0x00080000, 0x00110000, 0x00010000},  // -8 px, +1 px
        {0, 0, 0x7FFF, 0x8000, 0x00100000, 0x00100000, 0},
        {0xFFFF, 1, 0x0001, 0xFFFF, 0x000FFFFF, 0x000FFFFF, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ax);
        SetUp();
        set_x(0x00100000);
        set_y(0x00100000);
        g_draws = {c.r1, c.r2, 0x1234};
        ASSERT_TRUE(go({op::jitter, c.ax, c.ay, probe}).yielded());
        EXPECT_EQ(x(), c.x);
        EXPECT_EQ(y(), c.y);
        EXPECT_EQ(seen[0].d[0], c.d0);
        EXPECT_EQ(calls_of(0x00995A), 2);
        EXPECT_EQ(g_draws.size(), 1u);
    }
}

// PushPos, MoveX, PopPos in one stretch gives the position back exactly;
// the pushed longs are X, then Y on top.
TEST_F(MotionTest, PushAndPopPosition)
{
    set_x(0x12348765);
    set_y(0xABCD0001);
    ASSERT_TRUE(go({op::push_pos, probe, op::move_x, 9, op::set_y, 3, op::pop_pos, probe}).yielded());
    ASSERT_EQ(seen.size(), 2u);
    const u32 sp = seen[0].a[7];
    EXPECT_EQ(ram.get32(sp), 0xABCD0001u);
    EXPECT_EQ(ram.get32(sp + 4), 0x12348765u);
    EXPECT_EQ(seen[1].a[7], sp + 8);
    EXPECT_EQ(x(), 0x12348765u);
    EXPECT_EQ(y(), 0xABCD0001u);
}

// A filled cell: no allocation, the block's first 64 bytes cleared and the
// rest kept. An empty cell: a block from the pool. An empty pool: the
// turn ends on the operation itself, which tries again next turn.
TEST_F(MotionTest, AllocSubBlock)
{
    const u32 spare = vm2_actor(1).obj, spare2 = vm2_actor(1).motion;
    const auto fill = [&](u32 block) {
        for (u32 k = 0; k < 90; ++k) ram.put8(block + k, u8(0xA0 + k));
    };
    // A pool of one block.
    ram.put16(0xFFAD52, u16(spare2)).put8(0xFFF4B0, 1).put16(spare2, 0);

    fill(spare);
    ram.put16(actor.obj + 16, u16(spare));
    ASSERT_TRUE(go({op::alloc_sub, 16, probe}).yielded());
    EXPECT_EQ(ram.get8(0xFFF4B0), 1);
    EXPECT_EQ(ram.get(spare, 64), std::vector<u8>(64, 0));
    EXPECT_EQ(ram.get8(spare + 64), 0xA0 + 64);
    EXPECT_EQ(ram.get8(spare + 89), 0xA0 + 89);
    EXPECT_EQ(seen[0].d[0], 0u);
    EXPECT_EQ(u16(seen[0].d[1]), 16);
    EXPECT_EQ(seen[0].a[0], spare);

    fill(spare2);
    ASSERT_TRUE(go({op::alloc_sub, 18, probe}).yielded());
    EXPECT_EQ(ram.get16(actor.obj + 18), u16(spare2));
    EXPECT_EQ(ram.get8(0xFFF4B0), 0);
    EXPECT_EQ(ram.get(spare2, 64), std::vector<u8>(64, 0));
    EXPECT_EQ(seen[0].a[0], spare2);

    script(S, {op::alloc_sub, 20, probe, op2::yield});
    resume_at(S);
    for (int turn_no = 1; turn_no <= 2; ++turn_no) {
        seen.clear();
        const Vm2Turn t = turn();
        EXPECT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, S);
        ASSERT_EQ(t.yields.size(), 1u);
        EXPECT_EQ(t.yields[0].d[0], 0xFFFFFFFFu);
        EXPECT_TRUE(seen.empty());
        EXPECT_EQ(ram.get16(actor.obj + 20), 0);
        EXPECT_EQ(calls_of(0x0086FE), 1);
    }
}

// A3 at the block a handle cell names, then back at the actor's own; the
// motion operations follow A3.
TEST_F(MotionTest, MotionRegisterFollowsTheHandleCells)
{
    const u32 other = vm2_actor(1).motion;
    ram.put16(actor.obj + 14, u16(other)).put16(actor.obj - 2, 0x8000);
    ram.put32(other + 24, 0x00030000).put32(actor.motion + 24, 0x00050000);
    ASSERT_TRUE(go({op::load_a3, 14, probe, op::step_saved, op::load_a3, 0xFFFE, probe, op::reset_a3, probe,
                    op::step_saved})
                    .yielded());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].a[3], other);
    EXPECT_EQ(u16(seen[0].d[0]), 14);
    EXPECT_EQ(seen[1].a[3], 0xFFFF8000u);
    EXPECT_EQ(seen[2].a[3], actor.motion);
    EXPECT_EQ(ram.get32(actor.obj + 70), 0x00080000u);
}

// ClearNewBlock clears at A0, which a plain dispatch leaves at the
// operation's own ROM address: the store is the runtime's fatal error.
TEST_F(MotionTest, ClearNewBlockDispatchedDirectlyStoresIntoTheRom)
{
    EXPECT_EXIT(go({0x1240}), ::testing::ExitedWithCode(5),
                fatal_exactly("a store into the ROM image at $001240", 0x001240));
}
