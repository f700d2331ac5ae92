// The velocity step with its hit pause and impulse, the area clamps, the
// moves that stop on a line, and the lift compensation.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/motion/motion_test_kit.h"

using namespace vt::test;

namespace {

constexpr u32 S = k_script_rom;

namespace op {
constexpr u16 step = 0x4B74, clamp = 0x4C08, clamp_x = 0x4C1E, clamp_y = 0x4C38, apply = 0x4C52,
              branch_at_y = 0x4C5E, land_at_y = 0x4C9A, sub_lift = 0x4D9C;
}

constexpr u32 px(int p) { return u32(p) << 16; }

class VelocityTest : public MotionTest {
protected:
    void motion(u32 offset, u32 v) { ram.put32(actor.motion + offset, v); }
    u32 motion(u32 offset) const { return ram.get32(actor.motion + offset); }
};

}  // namespace

// Each axis approaches its target by its step and stops on it; the sum
// wraps before the compare. The new velocity goes to +24/+28 and +56/+60.
TEST_F(VelocityTest, ApproachNeverPassesTheTarget)
{
    struct Case {
        u32 v, target, step, out;
    };
    const Case cases[] = {
        {0, px(3), px(1), px(1)},                           // toward, short of it
        {px(3) - 1, px(3), px(1), px(3)},                   // less than a step away: on it
        {px(5), px(3), px(1), px(4)},                       // down toward it
        {px(3) + 1, px(3), px(1), px(3)},
        {px(-2), px(3), 0, px(-2)},                         // step 0: unchanged
        {px(3), px(3), px(1), px(3)},                       // on it: stays
        {0x7FFFF000, 0x7FFFFFFF, 0x2000, 0x80001000},       // the sum wraps negative: taken as short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.v << " to " << c.target);
        SetUp();
        for (u32 axis : {0u, 4u}) {
            motion(24 + axis, c.v);
            motion(36 + 8 * axis / 4, c.target);
            motion(32 + 8 * axis / 4, c.step);
        }
        ASSERT_TRUE(go({op::step, probe}).yielded());
        EXPECT_EQ(seen[0].d[1], c.out);
        EXPECT_EQ(seen[0].d[2], c.out);
        for (u32 offset : {24u, 28u, 56u, 60u}) EXPECT_EQ(motion(offset), c.out) << offset;
        EXPECT_EQ(seen[0].d[3], c.step);
        EXPECT_EQ(seen[0].d[4], c.target);
        EXPECT_EQ(seen[0].d[5], c.step);
        EXPECT_EQ(seen[0].d[6], c.target);
    }
}

// Native steering enters the approach with its own velocity, targets and
// steps in D1-D6.
TEST_F(VelocityTest, SteeringEntersTheApproachWithItsOwnValues)
{
    vm2_ram_op(0xFF8030, [] {
        auto& d = qz::flow::g_regs.d;
        d[1] = px(1), d[2] = px(-1), d[3] = px(2), d[4] = px(10), d[5] = 0x8000, d[6] = px(-5);
        qz::flow::jump(0x004B8A);
    });
    ASSERT_TRUE(go({0x8030, probe}).yielded());
    EXPECT_EQ(seen[0].d[1], px(3));
    EXPECT_EQ(seen[0].d[2], px(-1) - 0x8000);
    EXPECT_EQ(motion(56), px(3));
    EXPECT_EQ(motion(28), px(-1) - 0x8000);
}

// A hit pause of n: n steps move by nothing but the impulse and keep the
// velocity; step n + 1 moves.
TEST_F(VelocityTest, HitPauseHoldsTheVelocity)
{
    ram.put8(actor.motion + 1, 2);
    motion(24, px(1));
    motion(36, px(4));
    motion(32, px(1));
    motion(56, 0xDEAD);
    script(S, {load, op::step, probe, op2::yield_again});
    resume_at(S);
    move_x = move_y = 0x12345678;
    const std::vector<u32> want_d1 = {0, 0, px(2)};
    for (size_t n = 0; n < want_d1.size(); ++n) {
        SCOPED_TRACE(n);
        seen.clear();
        ASSERT_TRUE(turn().yielded());
        EXPECT_EQ(seen[0].d[1], want_d1[n]);
        EXPECT_EQ(seen[0].d[2], 0u);
        EXPECT_EQ(ram.get8(actor.motion + 1), n < 2 ? 1 - n : 0);
        EXPECT_EQ(motion(24), n < 2 ? px(1) : px(2));
        EXPECT_EQ(motion(56), n < 2 ? 0xDEADu : px(2));
        if (n < 2) {
            EXPECT_EQ(seen[0].d[3], 0u);  // D3-D6 as they were
        }
    }
}

// The impulse decays by $1400 a frame before it is added; what is left
// after the decay is what moves the actor.
TEST_F(VelocityTest, ImpulseDecaysThenAdds)
{
    struct Case {
        u32 ix, iy;
        std::vector<u32> moves_x, moves_y, d0;  // per frame
    };
    const Case cases[] = {
        {0x3000, 0, {0x1C00, 0x0800, 0}, {0, 0, 0}, {0, 0, 0}},
        {u32(-0x3000), 0x1400, {u32(-0x1C00), u32(-0x0800), 0}, {0, 0, 0}, {0, 0, 0}},
        {0x1401, u32(-0x2800), {1, 0, 0}, {u32(-0x1400), 0, 0}, {u32(-0x1400), 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ix);
        SetUp();
        motion(2, c.ix);
        motion(6, c.iy);
        script(S, {op::step, probe, op2::yield_again});
        resume_at(S);
        for (size_t n = 0; n < 3; ++n) {
            seen.clear();
            ASSERT_TRUE(turn().yielded());
            EXPECT_EQ(seen[0].d[1], c.moves_x[n]) << n;
            EXPECT_EQ(seen[0].d[2], c.moves_y[n]) << n;
            EXPECT_EQ(seen[0].d[0], c.d0[n]) << n;
        }
        EXPECT_EQ(motion(2), 0u);
        EXPECT_EQ(motion(6), 0u);
    }
}

// The area (left 100, width 200, top 50, height 100): a move ending on an
// edge stays, one a fraction past is cut back to it, and an actor outside
// with no move is pulled in at once. The wide view widens X only.
TEST_F(VelocityTest, ClampsKeepTheMoveInsideTheArea)
{
    struct Case {
        const char* what;
        u16 op;
        int wide;
        u32 x, y, dx, dy;
        u32 out_x, out_y;
    };
    const Case cases[] = {
        {"right edge", op::clamp_x, 0, px(290), 0, px(10), 0, px(10), 0},
        {"past the right edge", op::clamp_x, 0, px(290), 0, px(10) + 1, 0, px(10), 0},
        {"left edge", op::clamp_x, 0, px(110), 0, px(-10), 0, px(-10), 0},
        {"past the left edge", op::clamp_x, 0, px(110), 0, px(-10) - 1, 0, px(-10), 0},
        {"outside, no move", op::clamp_x, 0, px(400), 0, 0, 0, px(-100), 0},
        {"wide: past the area", op::clamp_x, 40, px(290), 0, px(50), 0, px(50), 0},
        {"wide: past the margin", op::clamp_x, 40, px(290), 0, px(51), 0, px(50), 0},
        {"wide: left margin", op::clamp_x, 40, px(100), 0, px(-41), 0, px(-40), 0},
        {"bottom edge", op::clamp_y, 40, 0, px(140), 0, px(10), 0, px(10)},
        {"past the bottom", op::clamp_y, 40, 0, px(140), 0, px(10) + 1, 0, px(10)},
        {"above the top, no move", op::clamp_y, 40, 0, px(0), 0, 0, 0, px(50)},
        {"both", op::clamp, 0, px(10), px(10), px(5), px(200), px(90), px(140)},
        {"both inside", op::clamp, 0, px(150), px(100), px(5), px(-5), px(5), px(-5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ram.put32(0xFFDFD8, px(100)).put32(0xFFDFDC, px(200)).put32(0xFFDFE0, px(50)).put32(0xFFDFE4, px(100));
        hooks.area_left = hooks.area_right = c.wide;
        set_x(c.x);
        set_y(c.y);
        move_x = c.dx;
        move_y = c.dy;
        ASSERT_TRUE(go({load, c.op, probe}).yielded());
        EXPECT_EQ(seen[0].d[1], c.out_x);
        EXPECT_EQ(seen[0].d[2], c.out_y);
        EXPECT_EQ(x(), c.x);  // the clamps move nothing
    }
}

// The moves add D1 and D2; the line forms stop on the line with a zero
// fraction. Starting on the line, BranchAtY counts it as above the actor
// and LandAtY as below.
TEST_F(VelocityTest, MovesStopOnTheLine)
{
    struct Case {
        const char* what;
        u32 y, dy;
        bool branched, landed;
        u32 y_after;  // for either line form
    };
    const Case cases[] = {
        {"on the line, moving down", px(100), px(1), false, true, 0},
        {"on the line, still", px(100), 0, true, true, px(100)},
        {"on the line, moving up", px(100), px(-1), true, false, px(99)},
        {"reached at a fraction", px(99) + 0xC000, 0x8000, true, true, px(100)},
        {"from below, reached", px(101) + 1, px(-2), true, true, px(100)},
        {"short of it", px(50), px(1), false, false, px(51)},
    };
    constexpr u32 T = S + 0x40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool land : {false, true}) {
            SCOPED_TRACE(land);
            SetUp();
            set_x(px(7));
            set_y(c.y);
            ram.put16(actor.motion + 84, 0x5555);
            motion(28, px(3));
            move_x = 0x00018000;
            move_y = c.dy;
            script(T, {probe, op2::yield});
            std::vector<u16> words = {load, land ? op::land_at_y : op::branch_at_y, 100};
            if (!land) words.push_back(rel(S + 6, T));
            words.push_back(probe);
            ASSERT_TRUE(go(words).yielded());
            EXPECT_EQ(x(), px(8) + 0x8000);
            EXPECT_EQ(seen[0].d[0], px(100));
            const bool reached = land ? c.landed : c.branched;
            if (reached) {
                EXPECT_EQ(y(), px(100));
            } else if (c.y_after != 0) {
                EXPECT_EQ(y(), c.y_after);
            } else {
                EXPECT_EQ(y(), c.y + c.dy);
            }
            if (land) {
                EXPECT_EQ(ram.get16(actor.motion + 84), reached ? 1 : 0);
                EXPECT_EQ(motion(28), reached ? 0 : px(3));
            } else {
                EXPECT_EQ(seen[0].a[2], reached ? T + 2 : S + 10);
                EXPECT_EQ(ram.get16(actor.motion + 84), 0x5555);
            }
        }
    }
}

TEST_F(VelocityTest, ApplyMoveAndLift)
{
    set_x(0x0001FFFF);
    set_y(0xFFFF0000);
    move_x = 1;
    move_y = px(2);
    ram.put32(0xFFE006, u32(-0x2000));
    ASSERT_TRUE(go({load, op::apply, op::sub_lift, probe}).yielded());
    EXPECT_EQ(x(), 0x00020000u);
    EXPECT_EQ(y(), 0x00010000u);
    EXPECT_EQ(seen[0].d[2], px(2) + 0x2000);
}
