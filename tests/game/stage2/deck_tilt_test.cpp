// The deck's tilt drawing over the real fills: the level deck before and at
// the start of the fight, tilted decks against the tables' closed forms
// (split clamp, the two push-off limits, the wreck's shift), a split line
// past the tables; and the two floor routines.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game/stage2/lift_kit.h"

using namespace vt::test;
using namespace lift_kit;

namespace {

class DeckTilt : public LiftTest {
protected:
    std::int16_t word(std::uint32_t a) { return std::int16_t(ram.get16(a)); }
    void deck(std::int16_t slope, std::int32_t shake, std::int16_t pivot, std::int32_t drift)
    {
        ram.put16(k_slope, std::uint16_t(slope));
        ram.put32(k_shake, std::uint32_t(shake));
        ram.put32(k_pivot, std::uint32_t(pivot) << 16 | 0x8000);  // the fraction is not drawn
        ram.put16(k_floor_y, 196);
        ram.put32(k_drift, std::uint32_t(drift));
        for (int n = 0; n < 224; ++n) ram.put16(k_line_scroll_b + 2 * n, 0x7777);
    }
};

// The whole part of a 16.16 value, toward minus infinity.
std::int16_t hi(std::int64_t v) { return std::int16_t(v >> 16); }

TEST_F(DeckTilt, LevelDeckBeforeTheFight)
{
    deck(0, px(3) + 0x4000, 168, px(10));
    run(k_draw_tilt);
    for (int n = 0; n < 224; ++n) ASSERT_EQ(word(k_line_scroll_a + 2 * n), -8) << n;
    for (int c = 0; c < 20; ++c) {
        EXPECT_EQ(word(k_columns_a + 2 * c), 13) << c;
        EXPECT_EQ(word(k_columns_b_low + 2 * c), 3) << c;
    }
    EXPECT_EQ(ram.get16(k_split), 0);
    EXPECT_EQ(ram.get16(k_line_scroll_b), 0xFE00);
    for (int n = 1; n < 224; ++n) ASSERT_EQ(word(k_line_scroll_b + 2 * n), -688) << n;
}

// The arrival's upper picture lies 300 px up: pushed off the top.
TEST_F(DeckTilt, ArrivalValuesPushTheUpperPictureOff)
{
    deck(0, 0, 168, 0);
    ram.put8(k_fight_started, 1);
    ram.put32(k_upper_x, std::uint32_t(px(-70)));
    ram.put32(k_upper_y, std::uint32_t(px(-300)));
    const RunResult r = run(k_draw_tilt);
    EXPECT_EQ(ram.get16(k_split), 128);
    EXPECT_EQ(std::uint16_t(r.cpu.d[3]), 128);
    for (int n = 0; n <= 128; ++n) ASSERT_EQ(word(k_line_scroll_b + 2 * n), 0) << n;
    for (int n = 129; n < 224; ++n) ASSERT_EQ(word(k_line_scroll_b + 2 * n), -688) << n;
    for (int c = 0; c < 20; ++c) EXPECT_EQ(ram.get16(k_columns_b_top + 2 * c), 0x0080) << c;
}

// Every table against its closed form, for slopes either way.
TEST_F(DeckTilt, TiltedDeckTables)
{
    struct Case {
        const char* what;
        std::int16_t slope;
        int upper_y;
        bool wreck;
        bool pushed_off;
        int split;
    } cases[] = {
        {"leaning left", -0x1800, -60, false, false, 81},
        {"leaning right, wreck shown", 0x1800, -60, true, false, 87},
        {"split clamped to 64", 0x1800, -130, false, false, 64},
        {"past the lower limit when leaning left", -0x1800, -140, false, true, 128},
    };
    const std::int64_t Y = px(2) + 0x8000, F = 196, P = 100, drift = px(-5), upper_x = px(-70) + 0x1234;
    const std::int64_t y = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        deck(c.slope, std::int32_t(Y), std::int16_t(P), std::int32_t(drift));
        ram.put8(k_fight_started, 1);
        ram.put8(k_wreck_shown, c.wreck);
        ram.put32(k_upper_x, std::uint32_t(upper_x));
        ram.put32(k_upper_y, std::uint32_t(px(c.upper_y)));
        run(k_draw_tilt);
        const std::int64_t S = c.slope, D2 = Y + S * P, T = D2 - px(c.upper_y);
        ASSERT_EQ(ram.get16(k_split), c.split);
        const int L = c.split;
        for (int n = 0; n < 224; ++n) {
            ASSERT_EQ(word(k_line_scroll_a + 2 * n), hi(S * (y + F - n) - px(8))) << n;
            std::int16_t b;
            if (n < L)
                b = c.pushed_off ? 0 : hi(upper_x + S * (y + F - n) + (c.wreck ? px(512) : 0));
            else if (n == L)
                b = 0;
            else
                b = hi(px(-688) + S * (n - 1 - y - F));
            ASSERT_EQ(word(k_line_scroll_b + 2 * n), b) << n;
        }
        for (int k = 0; k < 20; ++k) {
            EXPECT_EQ(word(k_columns_a + 2 * k), hi(drift + D2 - 16 * k * S)) << k;
            EXPECT_EQ(word(k_columns_b_top + 2 * k), c.pushed_off ? 0x0080 : hi(T - 16 * k * S)) << k;
            EXPECT_EQ(word(k_columns_b_low + 2 * k), hi(Y + S * (16 * k - P))) << k;
        }
    }
}

// An upper picture 143 px up is pushed off when the deck leans left (T =
// 133.6 past the limit 133) and drawn when it leans right (T = 152.4, the
// limit 158).
TEST_F(DeckTilt, PushOffLimitDependsOnTheLean)
{
    for (const std::int16_t slope : {std::int16_t(-0x1800), std::int16_t(0x1800)}) {
        deck(slope, 0, 100, 0);
        ram.put8(k_fight_started, 1);
        ram.put32(k_upper_y, std::uint32_t(px(-143)));
        run(k_draw_tilt);
        EXPECT_EQ(ram.get16(k_columns_b_top) == 0x0080, slope < 0) << slope;
    }
}

// An upper picture so low that the split lies past the 224 lines ends the
// run in the fill rather than writing past the tables.
TEST_F(DeckTilt, SplitPastTheTablesIsFatal)
{
    deck(0, 0, 168, 0);
    ram.put8(k_fight_started, 1);
    ram.put32(k_upper_y, std::uint32_t(px(200)));
    EXPECT_EXIT(run(k_draw_tilt), ::testing::ExitedWithCode(5), "Mem_FillRamp: displacement");
}

// Both floors: D3 = D6 = 0, X moved by D1; the line's height at the new X
// with its product's low word in D0's high word; the airborne routine lands
// an object at or below the line, however far below it was.
TEST_F(DeckTilt, FloorRoutines)
{
    struct Case {
        const char* what;
        std::uint32_t routine;
        std::int16_t slope;
        std::uint16_t x, y, dx, dy;
        std::uint32_t d7, want_d7, want_d0;
        std::uint16_t want_y;
    } cases[] = {
        {"standing at P + 100", k_tilt_floor_rest, 0x1800, 265, 150, 3, 9, 0xABCD0003, 0xABCD0001, 0x600000BB, 187},
        {"standing, leaning the other way", k_tilt_floor_rest, -0x1800, 268, 150, 0, 0, 1, 1, 0xA00000CE, 206},
        {"not standing moves freely", k_tilt_floor_rest, 0x1800, 268, 150, 0, 9, 0xABCD0002, 0, 0x5555AAAA, 159},
        {"falling onto the line", k_tilt_floor, 0x1800, 265, 180, 3, 7, 0xABCD0001, 0xABCD0001, 0x600000BB, 187},
        {"already below the line", k_tilt_floor, 0x1800, 268, 230, 0, 5, 1, 1, 0x600000BB, 187},
        {"above the line", k_tilt_floor, 0x1800, 268, 150, 0, 2, 1, 0, 0x600000BB, 152},
        {"not allowed to land", k_tilt_floor, 0x1800, 268, 230, 0, 5, 0xABCD0000, 0, 0x5555AAAA, 235},
    };
    ram.put32(k_pivot, 168u << 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ram.put16(k_slope, std::uint16_t(c.slope));
        Cpu in;
        in.d[0] = 0x5555AAAA;
        in.d[1] = c.dx;
        in.d[2] = c.dy;
        in.d[3] = in.d[6] = 0x12345678;
        in.d[4] = 0x77770000u | c.x;
        in.d[5] = 0x77770000u | c.y;
        in.d[7] = c.d7;
        const RunResult r = run(c.routine, in);
        Cpu want = in;
        want.d[0] = c.want_d0;
        want.d[3] = want.d[6] = 0;
        want.d[4] = 0x77770000u | 268;
        want.d[5] = 0x77770000u | c.want_y;
        want.d[7] = c.want_d7;
        EXPECT_TRUE(same_cpu(want, r.cpu));
    }
}

}  // namespace
