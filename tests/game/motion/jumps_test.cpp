// Jumps, falls and bounces: the pull and launch speed from a height and a
// time at the actor's speed, the forms that store them, the division
// guards, the rising branches, the velocity bands and the bounces; and the
// 68000 division and negation rules they rest on.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/motion/m68k_math.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/motion/motion_test_kit.h"

using namespace vt::test;

namespace {

namespace op {
constexpr u16 set_gravity = 0x1C50, branch_not_rising = 0x1C5C, branch_rising = 0x1C6A, anim_random = 0x1C78,
              jump_anim = 0x1C8C, jump = 0x1CBE, fall_anim = 0x1CD8, fall_in_place = 0x1CDC,
              bands_cruise_y = 0x1D04, bands_cruise_x = 0x1D1C, bounce = 0x1D34, bounce_or_branch = 0x1D56;
}

constexpr u32 px(int p) { return u32(p) << 16; }

class JumpTest : public MotionTest {
protected:
    void SetUp() override
    {
        MotionTest::SetUp();
        speed(0x0100, 0x0100);
        m(52, px(3));  // cruise Y
    }
    void speed(u16 factor, u16 squared)
    {
        ram.put16(actor.block + 46, factor).put16(actor.block + 48, u16(factor >> 4)).put16(actor.block + 50,
                                                                                              squared);
    }
    void m(u32 offset, u32 v) { ram.put32(actor.motion + offset, v); }
    u32 m(u32 offset) const { return ram.get32(actor.motion + offset); }
    u32 band_origin() const { return ram.get32(actor.sprite + 50); }
    u16 band_width() const { return ram.get16(actor.sprite + 54); }
};

}  // namespace

// DIVS/DIVU: remainder over quotient, or the register unchanged when the
// quotient does not fit; $80000000 / -1 is such a case, never a host trap.
TEST(M68kMath, DivisionsAndNegation)
{
    struct Div {
        u32 r;
        int divisor;
        bool fits;
        u32 out;
    };
    const Div divs[] = {
        {0x00040000, 420, true, 0x00400270},   // 624 remainder 64
        {u32(-7), 2, true, 0xFFFFFFFD},        // -3 remainder -1, toward zero
        {0x00010000, 2, false, 0x00010000},    // 32,768 does not fit
        {u32(-0x10000), 2, true, 0x00008000},  // -32,768 does
        {0x80000000, -1, false, 0x80000000},
        {0x80000000, 1, false, 0x80000000},
    };
    for (const Div& c : divs) {
        u32 r = c.r;
        EXPECT_EQ(m68k::divs(r, s16(c.divisor)), c.fits) << std::hex << c.r;
        EXPECT_EQ(r, c.out) << std::hex << c.r;
    }
    const Div divu[] = {
        {25600, 14080, true, 0x2D000001},
        {0x0000FFFF, 1, true, 0x0000FFFF},
        {0x00010000, 1, false, 0x00010000},
        {0xFFFFFFFF, 0xFFFF, false, 0xFFFFFFFF},  // 65,537
    };
    for (const Div& c : divu) {
        u32 r = c.r;
        EXPECT_EQ(m68k::divu(r, u16(c.divisor)), c.fits) << std::hex << c.r;
        EXPECT_EQ(r, c.out) << std::hex << c.r;
    }
    EXPECT_EQ(m68k::neg(0x80000000), 0x80000000u);
    EXPECT_EQ(m68k::abs(0x80000000), 0x80000000u);
    EXPECT_EQ(m68k::asr(0x80000010, 4), 0xF8000001u);
    EXPECT_EQ(m68k::add(0xFFFFFFFF, 2), 1u);
    EXPECT_EQ(m68k::muls(0xFF00, 0x0100), 0xFFFF0000u);
    EXPECT_EQ(m68k::mulu(0xFF00, 0x0100), 0x00FF0000u);
}

// The pull and the launch speed through Jump, which stores both as
// computed: at three speeds, an overflowing quotient, and a long jump that
// takes the coarser shifts.
TEST_F(JumpTest, GravityAndLaunchSpeed)
{
    struct Case {
        const char* what;
        u16 factor, squared, height, time;
        u32 g, v, d0;  // D0 after the launch: the frames x 16 (remainder above)
    };
    const Case cases[] = {
        {"normal speed", 0x0100, 0x0100, 64, 320, 0x00004E00, u32(-0x00061800), 0x00000140},
        {"half speed", 0x0080, 0x0040, 64, 320, 0x000013F8, u32(-0x00031D80), 0x00000280},
        {"double speed", 0x0200, 0x0400, 64, 320, 0x00012980, u32(-0x000B9F00), 0x000000A0},
        {"16 in 16 overflows", 0x0100, 0x0100, 16, 16, 0, 0, 0x00000010},
        {"a long jump", 0x0100, 0x0100, 100, 3000, 0x00000160, u32(-0x00000160 / 16 * 3000), 0x00000BB8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        speed(c.factor, c.squared);
        m(28, px(-9));
        ASSERT_TRUE(go({op::jump, c.height, c.time, probe}).yielded());
        EXPECT_EQ(m(40), c.g);
        EXPECT_EQ(m(28), c.v);  // replaced
        EXPECT_EQ(m(44), px(3));
        EXPECT_EQ(seen[0].d[1], c.v);
        EXPECT_EQ(seen[0].d[0], c.d0);
        EXPECT_EQ(seen[0].a[2], k_script_rom + 8);
    }
}

// SetJumpGravity stores only the pull and leaves the gravity subroutine's
// registers: D0 the tick, D2 the divisor word, D3.w the time.
TEST_F(JumpTest, SetJumpGravityLeavesTheSubroutinesRegisters)
{
    m(28, 0x1111);
    m(44, 0x2222);
    Cpu in = actor_cpu();
    in.d[3] = 0xABCD0000;
    ASSERT_TRUE(run_script({op::set_gravity, 0xFFC0, 320, probe}, in).yielded());
    EXPECT_EQ(m(40), u32(-0x4E00));  // a negative height: a negative pull
    EXPECT_EQ(m(28), 0x1111u);
    EXPECT_EQ(m(44), 0x2222u);
    EXPECT_EQ(seen[0].d[0], 16u);
    EXPECT_EQ(seen[0].d[2], 0x000001A4u);
    EXPECT_EQ(seen[0].d[3], 0xABCD0140u);
    // A time of 10 at normal speed is the shortest with a divisor: 1.
    ASSERT_TRUE(go({op::set_gravity, 1, 10, probe}).yielded());
    EXPECT_EQ(u16(seen[0].d[2]), 1);
}

// JumpAnim adds the launch speed to the velocity, makes the pull a positive
// step (reversing the speed limit for a negative height) and sets the
// sprite's bands from the launch speed; Jump keeps the sign and replaces.
TEST_F(JumpTest, JumpFormsAndTheirSigns)
{
    m(28, px(2));
    ASSERT_TRUE(go({op::jump_anim, 64, 320, probe}).yielded());
    EXPECT_EQ(m(40), 0x4E00u);
    EXPECT_EQ(m(44), px(3));
    EXPECT_EQ(m(28), px(2) - 0x61800);
    EXPECT_EQ(band_origin(), 0x00061800u);
    EXPECT_EQ(band_width(), 0x1F33);
    EXPECT_EQ(seen[0].d[1], 0x000A1F33u);

    SetUp();
    ASSERT_TRUE(go({op::jump_anim, 0xFFC0, 320}).yielded());
    EXPECT_EQ(m(40), 0x4E00u);
    EXPECT_EQ(m(44), px(-3));
    EXPECT_EQ(m(28), 0x61800u);  // launched downward

    SetUp();
    ASSERT_TRUE(go({op::jump, 0xFFC0, 320}).yielded());
    EXPECT_EQ(m(40), u32(-0x4E00));
    EXPECT_EQ(m(44), px(3));
    EXPECT_EQ(m(28), 0x61800u);
}

// JumpAnimRandom: height = base + a draw below the range (one draw), then
// JumpAnim's tail; the condition codes stay as they were before the draw.
TEST_F(JumpTest, JumpAnimRandomDrawsTheHeight)
{
    rand_draws() = {0x4000, 0x7777};  // 16 x $4000 >> 16 = 4: height 60 + 4
    vm2_ram_op(0xFF8030, [] { qz::flow::set_status_register(0x2715); });
    ASSERT_TRUE(go({0x8030, op::anim_random, 16, 60, 320, probe}).yielded());
    EXPECT_EQ(rand_draws().size(), 1u);
    EXPECT_EQ(m(40), 0x4E00u);
    EXPECT_EQ(band_width(), 0x1F33);
    EXPECT_EQ(seen[0].sr & 0x1F, 0x15);
    EXPECT_EQ(seen[0].a[2], k_script_rom + 12);
}

// The fall is the second half of the jump: at rest at the top, band 50;
// FallAnim first moves the actor one pixel down (the word wraps).
TEST_F(JumpTest, FallsStartAtRest)
{
    for (u16 op : {op::fall_anim, op::fall_in_place}) {
        SCOPED_TRACE(op);
        SetUp();
        set_y(0xFFFF8000);
        m(28, px(5));
        ASSERT_TRUE(go({op, 64, 320, probe}).yielded());
        EXPECT_EQ(y(), op == op::fall_anim ? 0x00008000u : 0xFFFF8000u);
        EXPECT_EQ(m(28), 0u);
        EXPECT_EQ(m(40), 0x4E00u);
        EXPECT_EQ(m(44), px(3));
        EXPECT_EQ(band_origin(), 0x00061800u);
        EXPECT_EQ(band_width(), 0x1F33);
        EXPECT_EQ(seen[0].d[1], 0x000A1F33u);
    }
}

// A time whose product has no bits in the divisor word, and a speed factor
// of 0, stop the run naming the subroutine.
TEST_F(JumpTest, DivisionGuards)
{
    struct Case {
        const char* what;
        u16 factor, time;
        const char* message;
    };
    const Case cases[] = {
        {"time 0", 0x0100, 0, "Mot_JumpGravityD1: divs.w by zero (a jump time of 0)"},
        {"time 9", 0x0100, 9, "Mot_JumpGravityD1: divs.w by zero (a jump time of 0)"},
        {"speed 0", 0x0000, 320, "Mot_JumpLaunchSpeed: divs.w by zero (a speed factor of 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        speed(c.factor, 0x0100);
        EXPECT_EXIT(go({op::jump, 64, c.time}), ::testing::ExitedWithCode(5),
                    fatal_exactly(c.message, op::jump));
    }
}

// Rising is a negative velocity Y.
TEST_F(JumpTest, RisingBranches)
{
    for (u32 v : {u32(-1), 0u, 1u}) {
        for (u16 op : {op::branch_rising, op::branch_not_rising}) {
            SCOPED_TRACE(testing::Message() << v << " " << op);
            SetUp();
            m(28, v);
            ASSERT_TRUE(go({op, 4, op2::yield, probe}).yielded());
            EXPECT_EQ(seen.size() == 1, (op == op::branch_rising) == (s32(v) < 0));
        }
    }
}

// The bands over the cruise speed: width cruise / 100, at least 1 unless
// the division overflowed; origin 0.
TEST_F(JumpTest, BandsByCruise)
{
    struct Case {
        u32 cruise;
        u16 width;
    };
    const Case cases[] = {
        {0x00000050, 1}, {u32(-0x50), 1}, {0x00020000, 0x051E}, {0x7FFFFFFF, 0xFFFF},  // overflow: the low word
    };
    for (const Case& c : cases) {
        for (u16 op : {op::bands_cruise_y, op::bands_cruise_x}) {
            SCOPED_TRACE(testing::Message() << std::hex << c.cruise << " " << op);
            SetUp();
            ram.put32(actor.sprite + 50, 0x12345678);
            m(op == op::bands_cruise_y ? 52 : 48, c.cruise);
            m(op == op::bands_cruise_y ? 48 : 52, 0x00990000);
            ASSERT_TRUE(go({op}).yielded());
            EXPECT_EQ(band_width(), c.width);
            EXPECT_EQ(band_origin(), 0u);
        }
    }
}

// A landed actor rebounds at half its landing speed while that exceeds the
// threshold (the pull, or 0.375 px for the branching form), else stops.
TEST_F(JumpTest, Bounces)
{
    struct Case {
        u16 op;
        u32 landing, accel;
        bool rebounds;
        u32 d0;
    };
    const Case cases[] = {
        {op::bounce, 0x00018000, 0x4000, true, u32(-0xC000)},
        {op::bounce, 0x00008000, 0x4000, false, 0x4000},
        {op::bounce, u32(-0x00018000), 0x4000, false, u32(-0xC000)},
        {op::bounce_or_branch, 0x0000C000, 0x100000, false, 0x6000},
        {op::bounce_or_branch, 0x0000C002, 0x100000, true, u32(-0x6001)},
        {op::bounce_or_branch, 0x0000C003, 0, true, u32(-0x6001)},  // toward minus infinity
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.op << " " << c.landing);
        SetUp();
        m(60, c.landing);
        m(40, c.accel);
        m(28, px(1));
        m(44, px(3));
        std::vector<u16> words = {c.op, probe};
        if (c.op == op::bounce_or_branch) words = {c.op, 4, probe, probe};
        ASSERT_TRUE(go(words).yielded());
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(m(28), c.rebounds ? c.d0 : 0u);
        EXPECT_EQ(m(44), c.rebounds ? px(3) : 0u);
        EXPECT_EQ(seen[0].d[0], c.d0);
        // The branching form branches when it stops: one probe then, two
        // when it goes on.
        if (c.op == op::bounce_or_branch) {
            EXPECT_EQ(seen.size(), c.rebounds ? 2u : 1u);
        }
    }
}
