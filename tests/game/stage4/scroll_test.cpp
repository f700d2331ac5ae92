// Stage 4's scroll effects: the hall ripple's phases and their swap, the
// lab's lines at view X 0 and its stores kept inside the line tables under
// any shake, the tube's speed easing, position wrap and circle walk.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_hall = 0x047674, k_lab = 0x0477D4, k_tube = 0x047A72;
constexpr std::uint32_t k_a = 0xFFFFE1D2, k_b = 0xFFFFE392, k_end = 0xFFFFE552;
constexpr std::uint32_t k_vscroll_a = 0xFFFFDFB6, k_vscroll_b = 0xFFFFDFB8;
constexpr std::uint32_t k_camera_x = 0xFFFFDFC4, k_view_x = 0xFFFFDFF0, k_view_y = 0xFFFFDFF4;
constexpr std::uint32_t k_shake = 0xFFFFE016, k_toggle = 0xFFFFF4B6, k_sine = 0x059B22;
constexpr std::uint32_t k_state = 0xFFFFF4F4;

class Stage4Scroll : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        for (std::uint32_t i = 0; i < 1024; ++i) rom.put8(k_sine + i, std::uint8_t(i * 37 + 5));
    }
    std::int16_t a(int line) const { return std::int16_t(ram.get16(k_a + 2 * std::uint32_t(line))); }
    std::int16_t b(int line) const { return std::int16_t(ram.get16(k_b + 2 * std::uint32_t(line))); }
    void fill(std::uint16_t v)
    {
        for (std::uint32_t p = k_a - 64; p < k_end + 64; p += 2) ram.put16(p, v);
    }
};

}  // namespace

TEST_F(Stage4Scroll, TheHallRipplesPlaneBsFloorFromTwoPhasesThatSwapOnToggleFrames)
{
    ram.put32(k_view_y, 0x00800000).put32(k_camera_x, 0x00300000);
    ram.put16(k_state, 7).put16(k_state + 4, 100).put16(k_state + 6, 300);
    fill(0x5555);
    run(k_hall);
    EXPECT_EQ(ram.get16(k_vscroll_b), 112);  // 7/8 of 128
    std::vector<std::int16_t> plain;
    for (int line = 160; line < 224; ++line) plain.push_back(b(line));
    EXPECT_EQ(b(159), 0x5555);
    EXPECT_EQ(ram.get16(k_a), 0x5555);

    ram.put16(k_state, 7).put16(k_state + 4, 100).put16(k_state + 6, 300).put8(k_toggle, 1);
    run(k_hall);
    for (int k = 0; k < 32; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(b(160 + 2 * k), plain[2 * k + 1]);
        EXPECT_EQ(b(161 + 2 * k), plain[2 * k]);
    }
    // Line 160 from phase 101 masked to 100, less the camera's 48.
    EXPECT_EQ(plain[0], std::int16_t((std::int8_t(std::uint8_t(100 * 37 + 5)) >> 2) - 48));
    EXPECT_EQ(plain[2], std::int16_t((std::int8_t(std::uint8_t(114 * 37 + 5)) >> 2) - 48));
    EXPECT_EQ(ram.get16(k_state), 8);  // the counter, +1 a frame
}

TEST_F(Stage4Scroll, TheLabAtViewXZeroDrawsAFlatFloorAndItsBase)
{
    ram.put32(k_view_y, 0x00200000);
    fill(0x5555);
    run(k_lab);
    EXPECT_EQ(ram.get16(k_vscroll_a), 32);
    EXPECT_EQ(ram.get16(k_vscroll_b), 32);
    EXPECT_EQ(ram.get32(k_state + 4), 0u);
    for (int line = 120; line < 216; ++line) EXPECT_EQ(a(line), -288) << line;
    EXPECT_EQ(std::int32_t(ram.get32(k_state + 10)), -0x008E4000);  // -142.25 px
    for (int line = 24; line < 120; ++line) EXPECT_NE(ram.get16(k_a + 2 * std::uint32_t(line)), 0x5555) << line;
    EXPECT_EQ(a(23), 0x5555);
    EXPECT_EQ(a(216), 0x5555);
    for (int line = 32; line < 120; ++line) EXPECT_NE(ram.get16(k_b + 2 * std::uint32_t(line)), 0x5555) << line;
    for (int line = 176; line < 224; ++line) EXPECT_EQ(b(line), 0) << line;  // camera at 0
    EXPECT_EQ(b(31), 0x5555);
    EXPECT_EQ(b(175), 0x5555);
}

// However far the shake moves the lab's lines, nothing lands outside the
// two line tables; a shake that wraps the band's count writes no band.
TEST_F(Stage4Scroll, TheLabsShakenLinesStayInsideTheTables)
{
    for (std::int16_t s : {30, 200, -60, -300, 24, -47}) {
        SCOPED_TRACE(s);
        fill(0x5555);
        ram.put32(k_shake, std::uint32_t(std::uint16_t(s)) << 16).put32(k_view_x, 0x01234567);
        run(k_lab);
        for (std::uint32_t p = k_a - 64; p < k_a; p += 2) EXPECT_EQ(ram.get16(p), 0x5555);
        for (std::uint32_t p = k_end; p < k_end + 64; p += 2) EXPECT_EQ(ram.get16(p), 0x5555);
    }
    fill(0x5555);
    ram.put32(k_shake, 0xFFC40000);  // -60
    run(k_lab);
    for (int line = 120; line < 224; ++line) EXPECT_EQ(b(line), 0x5555) << line;
    ram.put32(k_shake, 0xFFD10000);  // -47: one line
    run(k_lab);
    EXPECT_NE(b(223), 0x5555);
    EXPECT_EQ(b(222), 0x5555);
}

// A base of 0 in the cell (no lab frame before) gives a walk step of 0:
// the walk still ends, inside the tables.
TEST_F(Stage4Scroll, TheLabUpperWalkEndsForABaseOfZero)
{
    fill(0x5555);
    EXPECT_EQ(run(0x04788C).end, End::returned);
    for (std::uint32_t p = k_a - 64; p < k_a; p += 2) EXPECT_EQ(ram.get16(p), 0x5555);
    for (std::uint32_t p = k_end; p < k_end + 64; p += 2) EXPECT_EQ(ram.get16(p), 0x5555);
}

TEST_F(Stage4Scroll, TheTubeSpeedEasesDownTakesAHigherTargetAndStaysInItsRange)
{
    struct Case {
        std::int32_t speed, target, after;
    } cases[] = {
        {-0x40000, -0x80000, -0x40800},  // falls by $800 toward a lower target
        {-0x80000, -0x30000, -0x30000},  // takes a higher one at once
        {-0xC0000, -0x100000, -0xC0000}, // never below -12 px
        {-0x30000, 0, -0x20000},         // never above -2 px
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        ram.put32(k_state, std::uint32_t(c.target)).put32(k_state + 4, std::uint32_t(c.speed));
        ram.put32(k_state + 8, 0xFFE00000);
        run(k_tube);
        EXPECT_EQ(std::int32_t(ram.get32(k_state + 4)), c.after);
    }
    struct Wrap {
        std::int32_t before, after;  // at speed -2 px
    } wraps[] = {{0x20000, -0x400000}, {-0x3E0001, -1}, {-0x100000, -0x120000}};
    for (const Wrap& w : wraps) {
        SCOPED_TRACE(w.before);
        ram.put32(k_state, 0).put32(k_state + 4, 0xFFFE0000).put32(k_state + 8, std::uint32_t(w.before));
        run(k_tube);
        EXPECT_EQ(std::int32_t(ram.get32(k_state + 8)), w.after);
    }
}

TEST_F(Stage4Scroll, TheTubeWalkWritesEveryPairOffsetByTheCircle)
{
    // Position -32 px after the step: Q = -$2492 (pos / 224).
    for (std::int32_t pos : {-0x200000, -0x64}) {
        SCOPED_TRACE(pos);
        fill(0x5555);
        ram.put32(k_state, 0).put32(k_state + 4, 0xFFFE0000).put32(k_state + 8, std::uint32_t(pos + 0x20000));
        run(k_tube);
        ASSERT_EQ(std::int32_t(ram.get32(k_state + 8)), pos);
        for (std::uint32_t p = k_a; p < k_a + 4 * 224; p += 2) EXPECT_NE(ram.get16(p), 0x5555) << p - k_a;
        EXPECT_EQ(ram.get16(k_a + 4 * 224), 0x5555);
        EXPECT_EQ(ram.get16(k_a - 2), 0x5555);
        const std::int32_t q = pos / 224;
        const auto pair = [&](int y, std::int32_t off) {
            EXPECT_EQ(ram.get16(k_a + 4 * std::uint32_t(y)), std::uint16_t(std::uint32_t(pos + off) >> 16)) << y;
            EXPECT_EQ(ram.get16(k_a + 4 * std::uint32_t(y) + 2), std::uint16_t(std::uint32_t(pos - off) >> 16)) << y;
        };
        pair(0, q);
        pair(223, q);
        pair(111, 111 * q);
        pair(112, 111 * q);
    }
}
