// Headings: the direction of a vector, the setters, aims and the target
// flags, passing the target, the turn step modulo a turn, launching and
// steering along a heading through the sine words.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qz_routines.h"
#include "tests/game/motion/motion_test_kit.h"
#include "tests/support/rom_plants.h"

using namespace vt::test;

namespace {

namespace op {
constexpr u16 turn_rate = 0x12BA, heading = 0x12C8, cur_heading_arg0 = 0x12E4, add_heading = 0x12F4,
              heading_now = 0x1306, from_vel = 0x131C, aim_arg_point = 0x1364, aim_offset = 0x1382,
              aim_arg_offset = 0x13A4, branch_past = 0x1450, launch = 0x14F0, aim_tracked = 0x1528,
              snap_steer = 0x1554, turn_steer = 0x155C, turn = 0x1562, steer = 0x15BE;
}

constexpr u32 S = k_script_rom;
constexpr u32 k_atan2 = 0x014EC6, k_args = 0xFFDECE, k_player1 = 0xFFF650;
// Sine words of the planted table: a quarter turn and an eighth.
constexpr u32 k_sine_max = 32767, k_sine_45 = 23170;
constexpr u32 px(int p) { return u32(p) << 16; }

class HeadingTest : public MotionTest {
protected:
    void SetUp() override
    {
        MotionTest::SetUp();
        plant_sine_table(rom);
        ram.put16(actor.block + 46, 0x0100);
        set_x(px(100) | 0x8000);
        set_y(px(50) | 0x4000);
    }
    void m(u32 offset, u32 v) { ram.put32(actor.motion + offset, v); }
    void m16(u32 offset, u16 v) { ram.put16(actor.motion + offset, v); }
    u32 m(u32 offset) const { return ram.get32(actor.motion + offset); }
    u16 m16(u32 offset) const { return ram.get16(actor.motion + offset); }
    u8 flags() const { return ram.get8(actor.motion); }
    void args(u16 a0, u16 a1) { ram.put16(k_args, a0).put16(k_args + 4, a1); }
};

}  // namespace

// The octants, the axes, the zero vector (which clears the whole of D2),
// the magnitudes of -32768 and the 1024 just below the +X axis. The
// register divided (D0 steep, D1 shallow) ends as remainder:quotient, the
// other keeps its high word with the magnitude in its low word.
TEST_F(HeadingTest, Atan2Octants)
{
    struct Case {
        s16 dx, dy;
        u32 d2;      // the high word planted is $ABCD
        u32 d0, d1;  // planted $5555:dx and $6666:dy
    };
    const Case cases[] = {
        {10, 5, 64, 0x5555000A, 0x00000040},      {5, 10, 192, 0x00000040, 0x6666000A},
        {10, -5, 960, 0x5555000A, 0x00000040},    {5, -10, 832, 0x00000040, 0x6666000A},
        {-10, 5, 448, 0x5555000A, 0x00000040},    {-5, 10, 320, 0x00000040, 0x6666000A},
        {-10, -5, 576, 0x5555000A, 0x00000040},   {-5, -10, 704, 0x00000040, 0x6666000A},
        {7, 7, 128, 0x55550007, 0x00000080},      {-7, -7, 640, 0x55550007, 0x00000080},
        {10, 10, 128, 0x5555000A, 0x00000080},    {10, -10, 896, 0x5555000A, 0x00000080},
        {-10, 10, 384, 0x5555000A, 0x00000080},   {-10, -10, 640, 0x5555000A, 0x00000080},
        {1000, -1, 1024, 0x555503E8, 0x00800000}, {200, -1, 1024, 0x555500C8, 0x00800000},
        {3, 1, 42, 0x55550003, 0x0002002A},       {1, 3, 214, 0x0002002A, 0x66660003},
        {3, 0, 0, 0x55550003, 0x66660000},        {5, 0, 0, 0x55550005, 0x66660000},
        {-3, 0, 512, 0x55550003, 0x66660000},     {-5, 0, 512, 0x55550005, 0x66660000},
        {0, 9, 256, 0x55550000, 0x66660009},      {0, -9, 768, 0x55550000, 0x6666FFF7},
        {0, 5, 256, 0x55550000, 0x66660005},      {0, -5, 768, 0x55550000, 0x6666FFFB},
        {-32768, 1, 512, 0x55558000, 0x00800000}, {1, -32768, 768, 0x00800000, 0x66668000},
        // Both magnitudes 32768: the shallow division overflows and keeps
        // its dividend, the word $8000 sign-extended and shifted.
        {-32768, -32768, 512, 0x55558000, 0xFFC00000},
        {0, 0, 0, 0x55550000, 0x66660000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        Cpu in;
        in.d[0] = 0x55550000u | u16(c.dx);
        in.d[1] = 0x66660000u | u16(c.dy);
        in.d[2] = 0xABCD1234;
        const RunResult r = run(k_atan2, in);
        const u32 want = (c.dx == 0 && c.dy == 0) || (c.dx > 0 && c.dy == 0) ? 0u : 0xABCD0000u | c.d2;
        EXPECT_EQ(r.cpu.d[2], want);
        EXPECT_EQ(r.cpu.d[0], c.d0);
        EXPECT_EQ(r.cpu.d[1], c.d1);
    }
}

// The setters cut headings to one turn; the turn rate takes the speed
// factor; argument 0 sets the current heading's whole units only.
TEST_F(HeadingTest, Setters)
{
    ram.put16(actor.block + 46, 0x0180);
    m16(10, 1000);
    m(12, 0x7777ABCD);
    ram.put16(k_args, 0x0405);
    go_probed({op::turn_rate, u16(-3), op::add_heading, 30, op::cur_heading_arg0});
    EXPECT_EQ(m(16), u32(-3 * 0x180));
    EXPECT_EQ(m16(10), 6);
    EXPECT_EQ(m(12), 0x0005ABCDu);
    EXPECT_EQ(u16(seen.at(0).d[0]), 5);

    go_probed({op::heading, 0x1401});
    EXPECT_EQ(m16(10), 1);
    EXPECT_EQ(m(12), 0x0005ABCDu);
    go_probed({op::heading_now, 0x07FF});
    EXPECT_EQ(m16(10), 1023);
    EXPECT_EQ(m(12), px(1023));
}

// Aims: the target point, the flags (bit 3: Y offset at least as large,
// bit 4: that offset negative; the other bits kept) and the heading.
TEST_F(HeadingTest, AimsSetTargetAndFlags)
{
    struct Case {
        const char* what;
        std::vector<u16> words;
        u16 ax, ay;  // the arguments
        s16 tx, ty;  // the target point after
        u8 bits;     // bits 3 and 4
        u16 heading;
        u16 d3;
    };
    const Case cases[] = {
        {"tie: dx 5, dy -5", {op::aim_arg_point}, 105, 45, 105, 45, 0x18, 896, 5},
        {"right, shallow", {op::aim_arg_point}, 110, 52, 110, 52, 0x00, 25, 2},
        {"left, shallow", {op::aim_arg_point}, 90, 52, 90, 52, 0x10, 487, 2},
        {"on the actor", {op::aim_arg_point}, 100, 50, 100, 50, 0x08, 0, 0},
        {"just below +X", {op::aim_arg_point}, 1100, 49, 1100, 49, 0x00, 0, 1},
        {"down", {op::aim_arg_point}, 100, 90, 100, 90, 0x08, 256, 40},
        {"offset from the target", {op::aim_offset, u16(-100), u16(-20)}, 0, 0, 100, 20, 0x18, 768, 30},
        {"argument offset", {op::aim_arg_offset}, u16(-200), 0, 0, 40, 0x10, 524, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ram.put8(actor.motion, u8(0x07 | (c.bits ^ 0x18)));
        m16(20, 200);
        m16(22, 40);
        m(12, 0x12345678);
        args(c.ax, c.ay);
        go_probed(c.words);
        EXPECT_EQ(s16(m16(20)), c.tx);
        EXPECT_EQ(s16(m16(22)), c.ty);
        EXPECT_EQ(flags(), 0x07 | c.bits);
        EXPECT_EQ(m16(10), c.heading);
        EXPECT_EQ(m(12), 0x12345678u);
        EXPECT_EQ(u16(seen.at(0).d[3]), c.d3);
    }
}

// The player target's direction; no target changes nothing.
TEST_F(HeadingTest, AimAtTracked)
{
    ram.put32(k_player1 + 46, px(100)).put32(k_player1 + 50, px(10) | 0xFFFF);
    m16(10, 5);
    ram.put8(actor.motion, 0x03);
    go_probed({op::aim_tracked});
    EXPECT_EQ(m16(10), 5);
    ram.put16(actor.block + 16, 0xF650);
    go_probed({op::aim_tracked});
    EXPECT_EQ(m16(10), 768);
    EXPECT_EQ(ram.get8(actor.motion), 0x03);
}

// Passing the target along the dominant axis: a point recorded to the
// right or below is passed strictly beyond it, one to the left or above on
// reaching it. The branch sets the heading from the velocity.
TEST_F(HeadingTest, BranchPastTarget)
{
    struct Case {
        const char* what;
        u8 bits;
        s16 tx, ty;  // the actor is at (100, 50)
        bool branches;
    };
    const Case cases[] = {
        {"on it, bit 4 set", 0x10, 100, 0, true},
        {"on it, bit 4 clear", 0x00, 100, 0, false},
        {"right, not yet", 0x00, 101, 0, false},
        {"right, passed", 0x00, 99, 0, true},
        {"left, not yet", 0x10, 99, 0, false},
        {"left, passed", 0x10, 101, 0, true},
        {"Y: below, not yet", 0x08, 0, 51, false},
        {"Y: below, passed", 0x08, 0, 49, true},
        {"Y: above, reached", 0x18, 0, 50, true},
        {"Y: X ignored", 0x08, 500, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ram.put8(actor.motion, c.bits);
        m16(20, u16(c.tx));
        m16(22, u16(c.ty));
        m(24, 0);
        m(28, px(-3));
        m(36, 0x11111111);
        m(44, 0x22222222);
        go({op::branch_past, 4, probe, probe});
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0].a[2], S + (c.branches ? 8 : 6));
        EXPECT_EQ(m16(10), c.branches ? 768 : 0);
        EXPECT_EQ(m(12), c.branches ? px(768) : 0u);
        EXPECT_EQ(m(36), c.branches ? 0u : 0x11111111u);
    }
}

// A zero velocity: both headings 0 and no target speeds.
TEST_F(HeadingTest, HeadingFromZeroVelocity)
{
    m16(10, 300);
    m(12, 0x01234567);
    m(36, 5);
    m(44, 6);
    go_probed({op::from_vel});
    EXPECT_EQ(m16(10), 0);
    EXPECT_EQ(m(12), 0u);
    EXPECT_EQ(m(36), 0u);
    EXPECT_EQ(m(44), 0u);
    // A velocity of (1.5, -1.5) px: up and right, 896.
    m(24, 0x00018000);
    m(28, 0xFFFE8000);
    go_probed({op::from_vel});
    EXPECT_EQ(m16(10), 896);
    EXPECT_EQ(seen.at(0).d[2], px(896));
}

// The turn step: the shorter way (half a turn upward), the wrap without
// reduction, the snap on reaching or passing, and rate 0.
TEST_F(HeadingTest, TurnStep)
{
    struct Case {
        const char* what;
        u16 target;
        u32 heading, rate;
        u32 after, d2;
    };
    const Case cases[] = {
        {"512 away: up", 512, 0, 0x10000, 0x10000, 0x1FF0000},
        {"513 away: down", 513, 0, 0x10000, 0xFFFF0000, 0x2020000},
        {"no reduction", 4, px(1020), 0x80000, px(1028), 0},
        {"overshoot snaps", 4, px(1028), 0x80000, px(4), 0x3F80000},
        {"on target, rate 1", 5, px(1029), 1, px(5), 0x3FFFFFF},
        {"on target, rate 1 px", 5, px(1029), 0x10000, px(5), 0x3FF0000},
        {"on target, half a turn", 5, px(1029), 0x2000000, px(5), 0x2000000},
        {"on target, rate 0", 5, px(1029), 0, px(1029), 0},
        {"half a turn, rate 0", 512, 0, 0, px(512), 0x2000000},
        {"fraction kept", 100, px(10) | 0x8000, 0x14000, px(11) | 0xC000, 0x584000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        m16(10, c.target);
        m(12, c.heading);
        m(16, c.rate);
        go_probed({op::turn});
        EXPECT_EQ(m(12), c.after);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].d[0], px(c.target));
        EXPECT_EQ(seen[0].d[1], c.after);
        EXPECT_EQ(seen[0].d[2], c.d2);
    }
}

// Steering: target speeds along the heading, or the accelerations as
// decelerations when both are 0; the heading's high word is never reduced.
TEST_F(HeadingTest, Steering)
{
    struct Case {
        const char* what;
        u16 op;
        u32 heading;
        u32 speed_x, speed_y, accel_x, accel_y;
        u32 d3, d4, d5, d6;
    };
    const u32 twice = 2 * k_sine_max;
    const Case cases[] = {
        {"rest, heading 0", op::steer, 0, 0, 0, 0x10000, 0x10000, twice, 0, 0, 0},
        {"rest, heading 512", op::steer, px(512), 0, 0, 0x10000, 0x10000, twice, 0, 0, 0},
        {"speeds, down, unreduced", op::steer, px(0x1100), 0x20000, 0x20000, 0x4000, 0x8000, 0x4000, 0,
         0x8000, 2 * twice},
        {"speeds, left", op::steer, px(512) | 0xFFFF, 0x10000, 0, 7, 9, 7, u32(-s32(twice)), 9, 0},
        {"negative speed, eighth", op::steer, px(128), u32(-0x10000), 0x10000, 1, 1, 1,
         u32(-s32(2 * k_sine_45)), 1, 2 * k_sine_45},
        {"snap first", op::snap_steer, px(700) | 0x1234, 0, 0x10000, 1, 1, 1, 0, 1, twice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        m16(10, 256);
        m(12, c.heading);
        m(24, 0x00050000);
        m(28, 0);
        m(32, c.accel_x);
        m(36, c.speed_x);
        m(40, c.accel_y);
        m(44, c.speed_y);
        go_probed({c.op});
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].d[3], c.d3);
        EXPECT_EQ(seen[0].d[4], c.d4);
        EXPECT_EQ(seen[0].d[5], c.d5);
        EXPECT_EQ(seen[0].d[6], c.d6);
    }
    // At rest the velocity X falls toward 0 by twice the cosine word.
    SetUp();
    m(24, 0x00050000);
    m(32, 0x10000);
    go_probed({op::steer});
    EXPECT_EQ(m(24), 0x00050000u - twice);
}

// A hit pause of 3: three steps leave the velocity and move nothing; the
// fourth steers again.
TEST_F(HeadingTest, HitPause)
{
    ram.put8(actor.motion + 1, 3);
    m(24, 0x00020000);
    m(32, 0x8000);
    m(36, 0x00040000);
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        go_probed({op::steer});
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(ram.get8(actor.motion + 1), step < 3 ? 2 - step : 0);
        if (step < 3) {
            EXPECT_EQ(seen[0].d[1], 0u);
            EXPECT_EQ(seen[0].d[2], 0u);
            EXPECT_EQ(m(24), 0x00020000u);
        } else {
            EXPECT_EQ(m(24), 0x00028000u);
            EXPECT_EQ(seen[0].d[1], 0x00028000u);
        }
    }
}

// The turn then the steer, as one operation.
TEST_F(HeadingTest, TurnSteer)
{
    m16(10, 256);
    m(12, 0);
    m(16, px(256));
    m(32, 1);
    m(40, 0x8000);
    m(44, 0x10000);
    go_probed({op::turn_steer});
    EXPECT_EQ(m(12), px(256));
    EXPECT_EQ(m(28), 0x8000u);
}

// Launch: along the target heading (+10), not the current one (+12), at the
// cruise speeds, which become the target speeds.
TEST_F(HeadingTest, Launch)
{
    m16(10, 0x0101);
    m(12, 0);
    m(48, 0x10000);
    m(52, 0x10000);
    go_probed({op::launch});
    EXPECT_EQ(m(24), 0u);
    EXPECT_EQ(m(28), 2 * k_sine_max);
    EXPECT_EQ(m(36), 0x10000u);
    EXPECT_EQ(m(44), 0x10000u);
    EXPECT_EQ(u16(seen.at(0).d[0]), 0x100);
}
