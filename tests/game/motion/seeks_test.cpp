// Seeking a point or a range on one axis, on the screen or in the world:
// the arrival zone -s <= d < s, inclusive ranges, which operands the
// branching forms step past, and the cruise each way.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qz_routines.h"
#include "tests/game/motion/motion_test_kit.h"

using namespace vt::test;

namespace {

namespace op {
constexpr u16 screen_x = 0x1918, screen_x4 = 0x191C, screen_x_or = 0x1944, screen_x8_or = 0x1948,
              screen_x_range = 0x197A, screen_x_range_or = 0x199A, world_x8_or = 0x19EC, world_x_range = 0x1A1A,
              screen_y4 = 0x1A5C, screen_y_or = 0x1A84, screen_y8_or = 0x1A88, screen_y_range = 0x1ABA,
              screen_y_range_or = 0x1ADA, world_y8_or = 0x1B2C, world_y_range = 0x1B5A;
}

constexpr u32 S = k_script_rom;
constexpr u32 k_camera_x = 0xFFDFC4, k_camera_y = 0xFFDFC8;
constexpr u32 k_cruise_x = 0xFFFE8000, k_cruise_y = 0x00008000;  // X negative: the seeks take abs()

enum Move { arrive, larger, smaller };

// The actor at world (300, 150), the camera at (100, 50): screen (200, 100).
class SeekTest : public MotionTest {
protected:
    void SetUp() override
    {
        MotionTest::SetUp();
        set_x(300u << 16 | 0x1234);
        set_y(150u << 16);
        ram.put32(k_camera_x, 100u << 16 | 0xFFFF).put32(k_camera_y, 50u << 16);
        ram.put32(actor.motion + 48, k_cruise_x).put32(actor.motion + 52, k_cruise_y);
        ram.put32(actor.motion + 36, 0x11111111).put32(actor.motion + 44, 0x22222222);
    }
    void target(s16 x, s16 y) { ram.put16(actor.motion + 20, u16(x)).put16(actor.motion + 22, u16(y)); }
    // The target speed the axis got.
    u32 speed(bool x) const { return ram.get32(actor.motion + (x ? 36 : 44)); }
    // Runs the operation and its operands, then (branching forms) an offset
    // of 4 to the second of two probes; checks where the script went on and
    // the target speed the axis got.
    void seek(std::vector<u16> words, bool branches, bool x, Move m)
    {
        if (branches) words.push_back(4);
        words.push_back(probe);
        words.push_back(probe);
        ASSERT_TRUE(go(words).yielded());
        ASSERT_FALSE(seen.empty());
        const bool branched = branches && m == arrive;
        EXPECT_EQ(seen[0].a[2], S + 2 * u32(words.size()) - (branched ? 0 : 2));
        EXPECT_EQ(speed(x), moved(x, m));
    }
    static u32 moved(bool x, Move m)
    {
        const u32 c = x ? 0x18000u : k_cruise_y;
        return m == arrive ? 0 : m == larger ? c : 0u - c;
    }
};

}  // namespace

// Point seeks: d = coordinate - target. Scripts: the operation, its step
// operand where it has one, an offset of 4 (to the second probe) where it
// branches, then two probes.
TEST_F(SeekTest, PointSeeks)
{
    struct Case {
        const char* what;
        u16 op;
        int step;      // -1: the entry's own
        bool branches;
        bool x;
        s16 d;         // coordinate - target
        bool world;
        Move move;
    };
    const Case cases[] = {
        {"s 4: d -4 arrives", op::screen_x, 4, false, true, -4, false, arrive},
        {"s 4: d 3 arrives", op::screen_x, 4, false, true, 3, false, arrive},
        {"s 4: d 4 moves left", op::screen_x, 4, false, true, 4, false, smaller},
        {"s 4: d -5 moves right", op::screen_x, 4, false, true, -5, false, larger},
        {"step 0, d 0: left", op::screen_x, 0, false, true, 0, false, smaller},
        {"step 0, d -1: right", op::screen_x, 0, false, true, -1, false, larger},
        {"step -2, d 2: empty zone", op::screen_x, 0xFFFE, false, true, 2, false, smaller},
        {"step -2, d -3: empty zone", op::screen_x, 0xFFFE, false, true, -3, false, larger},
        {"X4 entry", op::screen_x4, -1, false, true, -4, false, arrive},
        {"X or branch", op::screen_x_or, 2, true, true, 1, false, arrive},
        {"X8 or branch, moving", op::screen_x8_or, -1, true, true, 8, false, smaller},
        {"X8 or branch, arriving", op::screen_x8_or, -1, true, true, -8, false, arrive},
        {"world X8", op::world_x8_or, -1, true, true, 7, true, arrive},
        {"world X8 moving", op::world_x8_or, -1, true, true, -9, true, larger},
        {"Y4", op::screen_y4, -1, false, false, 4, false, smaller},
        {"Y4 arrives", op::screen_y4, -1, false, false, -4, false, arrive},
        {"Y or branch", op::screen_y_or, 1, true, false, -2, false, larger},
        {"Y8 or branch", op::screen_y8_or, -1, true, false, 0, false, arrive},
        {"world Y8", op::world_y8_or, -1, true, false, 8, true, smaller},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const s16 coordinate = c.world ? (c.x ? 300 : 150) : (c.x ? 200 : 100);
        const s16 t = s16(coordinate - c.d);
        target(c.x ? t : 0, c.x ? 0 : t);
        std::vector<u16> words{c.op};
        if (c.step >= 0) words.push_back(u16(c.step));
        seek(words, c.branches, c.x, c.move);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(speed(!c.x), c.x ? 0x22222222u : 0x11111111u);
        const s16 s = c.step >= 0 ? s16(u16(c.step)) : (c.op == op::screen_x4 || c.op == op::screen_y4 ? 4 : 8);
        EXPECT_EQ(s16(seen[0].d[0]), s16(c.move == larger ? c.d + s : c.d - s));
    }
}

// Range seeks: both edges inside; lo is tested first.
TEST_F(SeekTest, RangeSeeks)
{
    struct Case {
        const char* what;
        u16 op;
        bool branches, x;
        s16 lo, hi;
        Move move;
    };
    const Case cases[] = {
        {"lo = hi on it", op::screen_x_range, false, true, 200, 200, arrive},
        {"lo = hi beyond", op::screen_x_range, false, true, 201, 201, larger},
        {"lo = hi before", op::screen_x_range, false, true, 199, 199, smaller},
        {"lo > hi, below lo", op::screen_x_range, false, true, 250, 100, larger},
        {"lo > hi, above lo", op::screen_x_range, false, true, 150, 100, smaller},
        {"or branch inside", op::screen_x_range_or, true, true, 190, 200, arrive},
        {"or branch right", op::screen_x_range_or, true, true, 210, 220, larger},
        {"or branch left", op::screen_x_range_or, true, true, 150, 199, smaller},
        {"world X", op::world_x_range, false, true, 300, 310, arrive},
        {"world X left", op::world_x_range, false, true, 250, 299, smaller},
        {"Y inside", op::screen_y_range, false, false, 100, 100, arrive},
        {"Y down", op::screen_y_range, false, false, 101, 120, larger},
        {"Y or branch up", op::screen_y_range_or, true, false, 0, 99, smaller},
        {"Y or branch inside", op::screen_y_range_or, true, false, -5, 100, arrive},
        {"world Y", op::world_y_range, false, false, 140, 149, smaller},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        seek({c.op, u16(c.lo), u16(c.hi)}, c.branches, c.x, c.move);
        ASSERT_FALSE(seen.empty());
        const bool world = c.op == op::world_x_range || c.op == op::world_y_range;
        EXPECT_EQ(u16(seen[0].d[0]), world ? (c.x ? 300 : 150) : (c.x ? 200 : 100));
    }
}

// The screen seeks follow the camera: the same target on the screen, a
// scrolled camera, a different answer.
TEST_F(SeekTest, ScreenSeekFollowsCamera)
{
    target(160, 0);
    ASSERT_TRUE(go({op::screen_x4, probe}).yielded());
    EXPECT_EQ(speed(true), moved(true, smaller));
    ram.put32(k_camera_x, 140u << 16);
    ASSERT_TRUE(go({op::screen_x4, probe}).yielded());
    EXPECT_EQ(speed(true), 0u);
    ram.put32(k_camera_x, 145u << 16);
    ASSERT_TRUE(go({op::screen_x4, probe}).yielded());
    EXPECT_EQ(speed(true), moved(true, larger));
}
