// The direction from a point to a player among N a turn, and the turn step
// toward a direction on a circle of N.
#include <gtest/gtest.h>

#include <cstdint>

#include "qz_routines.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_dir_to_player = 0x014F78, k_step = 0x01501C, k_p1 = 0xFFF650;

class DirectionTest : public GameTest {};

}  // namespace

// The player's (X, Y + 16) seen from (D2, D3): clockwise from up; a zero
// delta counts as one pixel; D2's high word stays.
TEST_F(DirectionTest, DirToPlayer)
{
    struct Case {
        const char* what;
        std::int16_t px, py, sx, sy;
        std::uint16_t n, want;
    };
    for (const Case& c : {Case{"level, right", 110, 84, 100, 100, 8, 2},
                          {"straight below", 100, 94, 100, 100, 8, 4},
                          {"level, left", 90, 84, 100, 100, 8, 6},
                          {"same point", 100, 84, 100, 100, 8, 3},
                          {"straight above, 24", 100, 34, 100, 100, 24, 0},
                          {"up and right, 8", 150, 34, 100, 100, 8, 1},
                          {"down and left, 8", 50, 134, 100, 100, 8, 5},
                          {"up and left, 8", 50, 34, 100, 100, 8, 7},
                          {"just left of up wraps to 0", 99, -916, 100, 100, 8, 0},
                          {"a quarter, 48", 300, 84, 100, 100, 48, 12}}) {
        SCOPED_TRACE(c.what);
        ram.put16(k_p1 + 46, std::uint16_t(c.px)).put16(k_p1 + 50, std::uint16_t(c.py));
        Cpu in;
        in.d[2] = 0xABCD0000u | std::uint16_t(c.sx);
        in.d[3] = std::uint16_t(c.sy);
        in.d[4] = c.n;
        in.a[0] = k_p1;
        const RunResult r = run(k_dir_to_player, in);
        EXPECT_EQ(r.cpu.d[2], 0xABCD0000u | c.want);
    }
}

// The divided register holds remainder:quotient; a zero delta is a whole 1;
// leftward shallow vectors leave q + 2 octants in D1.w.
TEST_F(DirectionTest, DirToPlayerRegisters)
{
    struct Case {
        const char* what;
        std::int16_t px, py;
        std::uint32_t d0, d1;
    };
    // From (100, 84 + 16) with N = 8 (octant 256).
    for (const Case& c : {Case{"same point", 100, 84, 0x00000001, 0x00000100},
                          {"steep, right and down", 101, 94, 0x00060019, 0x7777000A},
                          {"shallow, left and up", 90, 82, 0x5555000A, 0x00020233}}) {
        SCOPED_TRACE(c.what);
        ram.put16(k_p1 + 46, std::uint16_t(c.px)).put16(k_p1 + 50, std::uint16_t(c.py));
        Cpu in;
        in.d[0] = 0x55550000;
        in.d[1] = 0x77770000;
        in.d[2] = 100;
        in.d[3] = 100;
        in.d[4] = 8;
        in.a[0] = k_p1;
        const RunResult r = run(k_dir_to_player, in);
        EXPECT_EQ(r.cpu.d[0], c.d0);
        EXPECT_EQ(r.cpu.d[1], c.d1);
    }
}

// One step the shorter way, up at half a turn; equal directions leave D0
// and D3 and set D2.w to 0.
TEST_F(DirectionTest, StepDirToward)
{
    struct Case {
        std::uint16_t current, n, target, d0, d2, d3;
    };
    for (const Case& c : {Case{47, 48, 0, 0, std::uint16_t(-47), std::uint16_t(-24)},
                          {0, 48, 47, 47, 47, 24},
                          {0, 48, 24, 1, 24, 24},
                          {24, 48, 0, 25, std::uint16_t(-24), std::uint16_t(-24)},
                          {10, 48, 20, 11, 10, 24},
                          {20, 48, 10, 19, std::uint16_t(-10), std::uint16_t(-24)},
                          {3, 8, 3, 3, 0, 0x3333},
                          {7, 8, 1, 0, std::uint16_t(-6), std::uint16_t(-4)}}) {
        SCOPED_TRACE(testing::Message() << c.current << " toward " << c.target << " of " << c.n);
        Cpu in;
        in.d[0] = 0x11110000u | c.current;
        in.d[1] = c.n;
        in.d[2] = 0x22220000u | c.target;
        in.d[3] = 0x44443333;
        const RunResult r = run(k_step, in);
        EXPECT_EQ(r.cpu.d[0], 0x11110000u | c.d0);
        EXPECT_EQ(r.cpu.d[2], 0x22220000u | c.d2);
        EXPECT_EQ(r.cpu.d[3], 0x44440000u | c.d3);
    }
}
