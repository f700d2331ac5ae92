#include <gtest/gtest.h>

#include "enhance/present.h"

TEST(BetweenTimes, InstantsBetweenTwoFrames)
{
    const double T = 16688.15450008311;
    double out[64];
    struct Case {
        double rate;
        int max, count;
    } cases[] = {
        {144, 64, 1},  // n = 2: one instant half-way
        {240, 64, 3},  // n = 4
        {240, 2, 2},   // cut to max
        {60, 64, 0},   // n = 1: none
        {89, 64, 0},   // below 1.5 times the console's rate
        {0, 64, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(enh_between_times(T, 2 * T, c.rate, out, c.max), c.count) << c.rate;
    }
    ASSERT_EQ(enh_between_times(0, T, 240, out, 64), 3);
    EXPECT_DOUBLE_EQ(out[0], T / 4);
    EXPECT_DOUBLE_EQ(out[2], 3 * T / 4);
    EXPECT_EQ(enh_between_times(T, T, 240, out, 64), 0);
}
