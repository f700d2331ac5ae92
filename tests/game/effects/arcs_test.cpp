// Arcs: the plan to a target from the script or the mark (gravity, launch
// velocities, flight time, the 68000's division rules and zero divisors),
// the step along the arc and the heading towards the mark.
#include <cmath>
#include <string>
#include <gtest/gtest.h>

#include "qz_routines.h"
#include "tests/game/effects/vm4_fixture.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t OPS = 0x061000;
constexpr std::uint32_t k_head_at_mark = 0x00924A, k_plan_to_args = 0x009266, k_plan_to_mark = 0x00926C,
                        k_step = 0x0092EA;
constexpr std::uint32_t k_mark_x = 0xFFFFDF96, k_mark_y = 0xFFFFDF9A;

std::vector<std::pair<std::int16_t, std::int16_t>> g_atan_in;

}  // namespace

// The direction of (D0.w, D1.w), 1,024 units a turn, 0 right and 256
// down; (0, 0) gives 0. D0 and D1 come back changed, as they may.
QZ_ROUTINE(0x014EC6, Mot_Atan2, (u32* d0, u32* d1, u32* d2))
{
    const std::int16_t dx = std::int16_t(*d0), dy = std::int16_t(*d1);
    g_atan_in.emplace_back(dx, dy);
    const double turns = (dx == 0 && dy == 0) ? 0.0 : std::atan2(double(dy), double(dx)) / (2 * M_PI);
    *d2 = (*d2 & 0xFFFF0000u) | (std::uint32_t(std::lround(turns * 1024)) & 1023);
    *d0 = 0xD0D0D0D0;
    *d1 = 0xD1D1D1D1;
}

namespace {

class ArcTest : public Vm4Test {
protected:
    void SetUp() override
    {
        Vm4Test::SetUp();
        g_atan_in.clear();
        self = effect(0);
        child = effect(0);
        for (const std::uint32_t o : {self, child}) ram.put32(o + 46, 0x00648000).put32(o + 50, 0x00320000);
    }
    void operands(const std::vector<std::uint16_t>& words)
    {
        std::uint32_t a = OPS;
        for (std::uint16_t w : words) {
            rom.put16(a, w);
            a += 2;
        }
    }
    // A planner run as a script's native call: A4 at its operands, A5 the
    // last child, A6 the running effect.
    RunResult plan(std::uint32_t routine, Cpu in = {})
    {
        in.a[4] = OPS;
        in.a[5] = child;
        in.a[6] = self;
        return run(routine, in);
    }
    std::uint32_t self = 0, child = 0;
};

}  // namespace

// T = 10, H = 20 from (100, 50): the divisor is 10 x 5 = 50, the gravity
// $6666 and the launch speed 1,023 (8.8). The flight time is q + 2T -
// (q asr 2) for q = |dy| x 256 / 1,023; a target above adds q x g to the
// launch speed. Everything goes into the last child, which A6 then names.
TEST_F(ArcTest, PlanGivesGravityLaunchSpeedAndTheXVelocityOverTheFlightTime)
{
    struct Case {
        std::int16_t tx, ty;
        std::uint32_t vel_x, vel_y, d1;
    };
    const Case cases[] = {
        {152, 80, 0x00020000, std::uint32_t(-262140), 519u << 16 | 1},  // 30 below: q = 7, time 26
        {140, 50, 0x00020000, std::uint32_t(-262140), 0},                // level: time 20
        {152, 20, 0x00020000, std::uint32_t(-(262140 + 7 * 26214)), 519u << 16 | 1},  // 30 above
        {48, 80, 0xFFFE0000, std::uint32_t(-262140), 519u << 16 | 1},    // 52 to the left
        {100, 50, 0, std::uint32_t(-262140), 0},                         // on the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tx << "," << c.ty);
        operands({std::uint16_t(c.tx), std::uint16_t(c.ty), 20, 10});
        ram.put32(child + 86, 0xAAAAAAAA);
        Cpu in;
        in.d[0] = 0xABCD0000;
        in.d[6] = 0xFFFFFFFF;
        in.cc("XNZVC");
        const RunResult r = plan(k_plan_to_args, in);
        EXPECT_EQ(ram.get32(child + 38), 0x00006666u);
        EXPECT_EQ(ram.get32(child + 62), c.vel_x);
        EXPECT_EQ(ram.get32(child + 66), c.vel_y);
        EXPECT_EQ(ram.get16(child + 86), 100);
        EXPECT_EQ(ram.get16(child + 88), 50);
        EXPECT_EQ(r.cpu.d[0], c.vel_x);
        EXPECT_EQ(r.cpu.d[1], c.d1);
        EXPECT_EQ(r.cpu.d[6], 1023u);
        EXPECT_EQ(r.cpu.a[4], OPS + 8);
        EXPECT_EQ(r.cpu.a[6], child);
        EXPECT_EQ(r.cpu.sr & 0x1F, Cpu{}.cc("X----").sr & 0x1F);
        EXPECT_EQ(ram.get32(self + 62), 0u);  // the running effect is not touched
    }
}

// The mark is the target; only H and T are read.
TEST_F(ArcTest, PlanToMarkTakesTheMarkAndTwoOperands)
{
    ram.put16(k_mark_x, 152).put16(k_mark_y, 80);
    operands({20, 10});
    const RunResult r = plan(k_plan_to_mark);
    EXPECT_EQ(r.cpu.a[4], OPS + 4);
    EXPECT_EQ(ram.get32(child + 62), 0x00020000u);
    EXPECT_EQ(ram.get32(child + 66), std::uint32_t(-262140));
}

// The Y word's sign and zero are the flags of the plan.
TEST_F(ArcTest, PlanFlagsComeFromTheYWord)
{
    for (const auto& [y, flags] : {std::pair<std::uint16_t, const char*>{0, "--Z--"}, {0xFFF0, "-N---"}}) {
        SCOPED_TRACE(y);
        ram.put16(child + 50, y);
        operands({0, std::uint16_t(y + 30), 20, 10});
        const RunResult r = plan(k_plan_to_args);
        EXPECT_EQ(r.cpu.sr & 0x1F, Cpu{}.cc(flags).sr & 0x1F);
    }
}

// Zero divisors end the run: T = 0 and T = 1 (whose gravity overflows to
// 0, leaving no launch speed) on the unsigned divides, a flight time of
// 65,536 frames on the signed one.
TEST_F(ArcTest, ZeroDivisorsEndTheRunWithTheirCause)
{
    struct Case {
        std::vector<std::uint16_t> ops;
        std::uint16_t y;
        const char* cause;
    };
    const char* divu = "Arc: divu.w by zero (the 68000 traps)";
    const char* divs = "Arc: divs.w by zero (the 68000 traps)";
    for (const Case& c : {Case{{150, 80, 20, 1}, 50, divu}, Case{{150, 80, 20, 0}, 50, divu},
                          Case{{150, 80, 0, 10}, 50, divu}, Case{{150, 32508, 1, 3}, 0, divs}}) {
        SCOPED_TRACE(c.cause);
        operands(c.ops);
        ram.put16(child + 50, c.y);
        EXPECT_EXIT(plan(k_plan_to_args), ::testing::ExitedWithCode(5), fatal_exactly(c.cause, k_plan_to_args));
    }
}

// One frame: gravity into the Y velocity first, then X by its velocity and
// Y by the new one; D4/D5 the velocity longs with the new whole X and Y in
// their low words, the flags of the Y word. Nothing else changes.
TEST_F(ArcTest, StepAddsGravityBeforeMovingY)
{
    struct Case {
        std::uint32_t y, vel_y;
        std::uint32_t new_y, new_vel_y, d5;
        const char* flags;
    };
    const Case cases[] = {
        {0x00320000, 0xFFFE0000, 0x00306666, 0xFFFE6666, 0xFFFE0030, "-----"},
        {0x00019999, 0xFFFF0000, 0x0000FFFF, 0xFFFF6666, 0xFFFF0000, "--Z--"},
        {0x00000000, 0xFFFF0000, 0xFFFF6666, 0xFFFF6666, 0xFFFFFFFF, "-N---"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        ram.put32(self + 46, 0x00640000).put32(self + 62, 0x00018000).put32(self + 38, 0x00006666);
        ram.put32(self + 50, c.y).put32(self + 66, c.vel_y).put32(self + 86, 0x12345678);
        Cpu in;
        in.a[6] = self;
        in.cc("X-Z-C");
        const RunResult r = run(k_step, in);
        EXPECT_EQ(ram.get32(self + 46), 0x00658000u);
        EXPECT_EQ(ram.get32(self + 66), c.new_vel_y);
        EXPECT_EQ(ram.get32(self + 50), c.new_y);
        EXPECT_EQ(ram.get32(self + 38), 0x00006666u);
        EXPECT_EQ(ram.get32(self + 86), 0x12345678u);
        EXPECT_EQ(r.cpu.d[4], 0x00010065u);
        EXPECT_EQ(r.cpu.d[5], c.d5);
        const std::string flags = std::string("X") + (c.flags + 1);  // X kept
        EXPECT_EQ(r.cpu.sr & 0x1F, Cpu{}.cc(flags.c_str()).sr & 0x1F);
    }
}

// The heading word becomes the direction from the object's whole position
// to the mark: 256 below, 768 above, 0 on itself; the fraction stays.
TEST_F(ArcTest, HeadAtMarkTurnsTheHeadingTowardsTheMark)
{
    struct Case {
        std::int16_t mx, my;
        std::uint16_t heading;
        const char* flags;
    };
    const Case cases[] = {{100, 80, 256, "-----"}, {100, 20, 768, "-----"}, {100, 50, 0, "--Z--"},
                          {130, 50, 0, "--Z--"},   {70, 50, 512, "-----"},  {-32768, 50, 0, "--Z--"}};  // dx wraps to +32,668
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mx << "," << c.my);
        g_atan_in.clear();
        ram.put16(k_mark_x, std::uint16_t(c.mx)).put16(k_mark_y, std::uint16_t(c.my));
        ram.put32(self + 42, 0x0123ABCD);
        Cpu in;
        in.d[0] = 0x11110000;
        in.d[1] = 0x22220000;
        in.d[2] = 0x33330000;
        in.a[6] = self;
        const RunResult r = run(k_head_at_mark, in);
        ASSERT_EQ(g_atan_in.size(), 1u);
        EXPECT_EQ(g_atan_in[0].first, std::int16_t(c.mx - 100));
        EXPECT_EQ(g_atan_in[0].second, std::int16_t(c.my - 50));
        EXPECT_EQ(ram.get16(self + 42), c.heading);
        EXPECT_EQ(ram.get16(self + 44), 0xABCD);
        EXPECT_EQ(r.cpu.d[2], 0x33330000u | c.heading);
        EXPECT_EQ(r.cpu.sr & 0x1F, Cpu{}.cc(c.flags).sr & 0x1F);
    }
}
