// The section's scroll of a frame: the lift ride's layer step and shaft
// columns with the 68000's division, and on the deck the tilt machine: the
// requests, the rumble countdown, the slope and pivot steps, the drift and
// the debris.
#include <gtest/gtest.h>

#include "tests/game/stage2/lift_kit.h"

using namespace vt::test;
using namespace lift_kit;

namespace {

constexpr std::uint32_t k_debris_scripts = 0x024360;

class LiftScroll : public LiftTest {
protected:
    std::int32_t get(std::uint32_t a) { return std::int32_t(ram.get32(a)); }
    std::int16_t word(std::uint32_t a) { return std::int16_t(ram.get16(a)); }
    void deck()
    {
        ram.put16(k_deck_mode, 1);
        ram.put16(k_pivot, 168);
        ram.put16(k_pivot_target, 168);
    }
};

// Z and N as a TST of what was tested last; the countdown set only when
// the request goes through.
TEST_F(LiftScroll, TiltRequestsAndTheForce)
{
    struct Case {
        const char* what;
        std::uint32_t routine;
        std::uint8_t allowed;
        std::int32_t drift_speed;
        bool starts;
        const char* flags;
    } cases[] = {
        {"not allowed", k_request_tilt, 0, 0, false, "X-Z--"},
        {"drifting down", k_request_tilt, 1, 0x2000, false, "X----"},
        {"drifting up", k_request_tilt, 1, -0x2000, false, "XN---"},
        {"granted", k_request_tilt, 1, 0, true, "X-Z--"},
        {"forced while drifting", k_force_tilt, 0, -0x2000, true, "X-Z--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ram.put16(k_countdown, 0);
        ram.put8(k_debris_accum, 99);
        ram.put8(k_tilt_allowed, c.allowed);
        ram.put32(k_drift_speed, std::uint32_t(c.drift_speed));
        Cpu in;
        in.cc("XNZVC");
        const RunResult r = run(c.routine, in);
        Cpu want = in;
        want.cc(c.flags);
        EXPECT_TRUE(same_cpu(want, r.cpu));
        EXPECT_EQ(ram.get16(k_countdown), c.starts ? 4 : 0);
        EXPECT_EQ(ram.get8(k_debris_accum), c.starts ? 0 : 99);
    }
}

// From the arrival's values: three rumbles, then the tilt to -$1800 with
// the pivot sliding to 40, the last frame carrying the slope past the
// target and the next snapping it; the next tilt goes the other way.
TEST_F(LiftScroll, TiltFromArrivalAndBack)
{
    deck();
    run(k_force_tilt);
    for (int n = 1; n <= 3; ++n) {
        run(k_update_scroll);
        ASSERT_EQ(calls_of(k_rumble), 1) << n;
        ASSERT_EQ(calls_of(k_set_bits), 0) << n;
        ASSERT_EQ(ram.get16(k_countdown), 4 - n);
        ASSERT_EQ(word(k_slope), 0);
    }
    ram.put16(0xFFF4F8, 0x5555);
    run(k_update_scroll);
    EXPECT_EQ(calls_of(k_set_bits), 1);
    EXPECT_EQ(calls_of(k_rumble), 1);  // the slope step's
    EXPECT_EQ(word(k_slope_target), -0x1800);
    EXPECT_EQ(ram.get16(k_pivot_target), 40);
    EXPECT_EQ(ram.get16(0xFFF4F8), 0);
    EXPECT_EQ(word(k_slope), -2);
    EXPECT_EQ(get(k_drift_speed), 0x2000);

    std::int32_t top_drift = 0, drift = get(k_drift);
    int frames = 0;
    for (;;) {
        const std::int16_t before = word(k_slope);
        const std::int32_t pivot_before = get(k_pivot);
        run(k_update_scroll);
        ASSERT_LT(++frames, 200);
        ASSERT_GE(get(k_pivot), 40 * 0x10000) << "pivot overshoot";
        ASSERT_LE(get(k_pivot), pivot_before);
        if (before > -0x1800) {
            ASSERT_EQ(calls_of(k_shake_big), 0);
            ASSERT_EQ(calls_of(k_rumble), 1);
            top_drift = std::max(top_drift, get(k_drift_speed));
            ASSERT_LE(get(k_drift_speed), 0x30000);
            ASSERT_EQ(get(k_drift), drift + get(k_drift_speed));
            drift = get(k_drift);
            continue;
        }
        // The slope stood at or past the target: snapped, players released.
        EXPECT_LT(before, -0x1800) << "the last tilting step passes the target";
        EXPECT_EQ(word(k_slope), -0x1800);
        EXPECT_EQ(calls_of(k_shake_big), 1);
        EXPECT_EQ(calls_of(k_clear_bits), 1);
        EXPECT_EQ(calls_of(k_rumble), 0);
        EXPECT_EQ(get(k_drift_speed), 0);
        break;
    }
    EXPECT_EQ(top_drift, 0x30000);
    EXPECT_EQ(get(k_pivot), 40 * 0x10000);
    EXPECT_EQ(get(k_pivot_speed), 0);
    const std::int32_t rest_drift = get(k_drift);
    run(k_update_scroll);  // at rest: nothing moves
    EXPECT_EQ(calls(), std::vector<std::uint32_t>({k_update_scroll, k_draw_tilt, 0x00B934, 0x00B934, 0x00B934,
                                                    0x00B934}));
    EXPECT_EQ(get(k_drift), rest_drift);

    run(k_force_tilt);
    for (int n = 0; n < 4; ++n) run(k_update_scroll);
    EXPECT_EQ(word(k_slope_target), 0x1800);
    EXPECT_EQ(ram.get16(k_pivot_target), 280);
    EXPECT_EQ(word(k_slope), -0x1800 + 2);  // the start cleared the slope speed
}

// A carry of the accumulator starts one piece of debris: one of the eight
// scripts, at X 336 - the pivot's target +- 40 and the screen's bottom.
TEST_F(LiftScroll, DebrisFallsAwayFromThePivotTarget)
{
    for (std::uint32_t i = 0; i < 8; ++i) rom.put32(k_debris_scripts + 4 * i, 0x070000 + 0x100 * i);
    struct Case {
        std::uint16_t pivot_target;
        std::uint16_t below, signed_word;
        std::uint32_t script;
        std::uint16_t x;
    } cases[] = {
        {280, 0x17, 0xFFD8, 0x070500, 16},
        {280, 0x03, 39, 0x070000, 95},
        {40, 0x1F, 0xFFD8, 0x070700, 256},
        {40, 0x08, 39, 0x070200, 335},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        reset();
        kit_reset();
        deck();
        ram.put16(k_pivot_target, c.pivot_target);
        ram.put16(k_slope_target, 0xE800);
        ram.put8(k_debris_accum, 250);
        ram.put32(k_camera_y, 0x00500000);
        rand_below() = {c.below};
        rand_signed() = {c.signed_word};
        Cpu in;
        in.d[4] = 0x12345678;
        run(k_update_scroll, in);
        EXPECT_EQ(ram.get8(k_debris_accum), 30);
        EXPECT_EQ(std::uint16_t(entry_of(0x00998E).cpu.d[0]), 32);
        EXPECT_EQ(std::uint16_t(entry_of(0x009982).cpu.d[0]), 80);
        const Cpu& fx = entry_of(k_fx_no_parent).cpu;
        EXPECT_EQ(fx.a[4], c.script);
        EXPECT_EQ(fx.d[4], std::uint32_t(c.x) << 16 | 0x1234);
        EXPECT_EQ(fx.d[5], 0x01300000u);
    }
    // Without a carry no piece starts.
    kit_reset();
    ram.put8(k_debris_accum, 100);
    run(k_update_scroll);
    EXPECT_EQ(calls_of(k_fx_no_parent), 0);
}

// The ride: the layer's pending step toward the view, then the columns.
TEST_F(LiftScroll, RideStepsTheLayerAndTheShaftColumns)
{
    plant_groups(rom, {{20, 512}});
    ram.put32(k_pos, std::uint32_t(px(6416) + 0x8000));
    ram.put32(k_shake, std::uint32_t(px(3)));
    ram.put16(0xFFED9E, 6400);
    const RunResult r = run(k_update_scroll);
    EXPECT_EQ(get(k_view_y), px(6419) + 0x8000);
    EXPECT_EQ(ram.get16(0xFFEDA2), 19);
    EXPECT_EQ(entry_of(k_scroll_step).cpu.a[6], 0xFFFFED9Cu);
    EXPECT_EQ(calls(), std::vector<std::uint32_t>({k_update_scroll, k_scroll_step, k_column_scroll}));
    for (int c = 0; c < 20; ++c) EXPECT_EQ(ram.get16(k_columns_a + 2 * c), 3209) << c;  // 6419.5 / 2
    EXPECT_EQ(std::uint16_t(r.cpu.d[6]), 0xFFFF);
}

// Each group's words are v / divisor by DIVS.W: truncated toward zero, the
// remainder in D1's high word, an overflowing quotient leaving the dividend.
TEST_F(LiftScroll, ShaftColumnGroupsDivideAsTheChipDoes)
{
    plant_groups(rom, {{4, 256}, {6, 512}, {3, -256}, {2, 3}, {5, 9}});
    ram.put32(k_view_y, 0x03E80080);  // v = 256000 in 1/256 px
    RunResult r = run(k_column_scroll);
    const std::uint16_t want[20] = {1000, 1000, 1000, 1000, 500,    500,    500,    500,    500,    500,
                                    0xFC18, 0xFC18, 0xFC18, 0xE800, 0xE800, 28444, 28444, 28444, 28444, 28444};
    for (int c = 0; c < 20; ++c) EXPECT_EQ(ram.get16(k_columns_a + 2 * c), want[c]) << c;
    EXPECT_EQ(r.cpu.d[1], 0x00046F1Cu);  // 256000 = 9 x 28444 + 4

    plant_groups(rom, {{1, 256}});
    ram.put32(k_view_y, std::uint32_t(-px(1000) - 0x100));  // v = -256001
    r = run(k_column_scroll);
    EXPECT_EQ(r.cpu.d[1], 0xFFFFFC18u);  // -1000, remainder -1
}

// Groups covering more than the 20 columns stop at the last column: the
// next table is left alone.
TEST_F(LiftScroll, ShaftColumnGroupsStopAtTwentyColumns)
{
    plant_groups(rom, {{12, 256}, {12, 512}});
    ram.put32(k_view_y, 0x03E80000);
    ram.put16(k_columns_b_top, 0xABCD);
    ram.put16(k_columns_b_top + 6, 0xABCD);
    run(k_column_scroll);
    for (int c = 0; c < 20; ++c) EXPECT_EQ(ram.get16(k_columns_a + 2 * c), c < 12 ? 1000 : 500) << c;
    EXPECT_EQ(ram.get16(k_columns_b_top), 0xABCD);
    EXPECT_EQ(ram.get16(k_columns_b_top + 6), 0xABCD);
}

TEST_F(LiftScroll, ShaftGroupDivisorZeroIsFatal)
{
    plant_groups(rom, {{20, 0}});
    EXPECT_EXIT(run(k_column_scroll), ::testing::ExitedWithCode(5),
                fatal_exactly("Stage2_LiftColumnScroll: divs.w by zero (the 68000 traps)", k_column_scroll));
}

}  // namespace
