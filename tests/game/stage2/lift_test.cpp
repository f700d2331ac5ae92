// The lift: start and stop, the update's acceleration, clamp and rest with
// its one shake, and the arrival at the top that turns the section into the
// deck arena before the boss spawns.
#include <gtest/gtest.h>

#include "tests/game/stage2/lift_kit.h"

using namespace vt::test;
using namespace lift_kit;

namespace {

class LiftMotion : public LiftTest {
protected:
    std::int32_t get(std::uint32_t a) { return std::int32_t(ram.get32(a)); }
    void lift(std::int32_t speed, std::int32_t target, std::int32_t pos = px(1000))
    {
        ram.put32(k_speed, std::uint32_t(speed));
        ram.put32(k_target_speed, std::uint32_t(target));
        ram.put32(k_pos, std::uint32_t(pos));
    }
};

TEST_F(LiftMotion, StartAndStopSetTheSpeeds)
{
    Cpu in;
    in.d[0] = 0x12345678;
    RunResult r = run(k_lift_start, in);
    EXPECT_EQ(get(k_target_speed), -0x10000);
    EXPECT_EQ(get(k_speed), -0x2000);
    EXPECT_EQ(r.cpu.d[0], 0u);
    r = run(k_lift_stop, in);
    EXPECT_EQ(get(k_target_speed), 0);
    EXPECT_EQ(get(k_speed), -0x2000);  // the stop leaves the speed to the update
    EXPECT_EQ(r.cpu.d[0], 0u);
}

// One update: the speed stored, the position moved by it, the shakes, and
// D0 (the speed), D1 (the target) and D2 (768).
TEST_F(LiftMotion, UpdateAcceleratesClampsAndRests)
{
    struct Case {
        const char* what;
        std::int32_t speed, target, want_speed;
        int shakes;
    } cases[] = {
        {"up", -0x2000, -0x10000, -0x2300, 0},
        {"up, landing on the target", -0xFE00, -0x10000, -0x10000, 0},
        {"up at the target", -0x10000, -0x10000, -0x10000, 0},
        {"down", 0, 0x10000, 0x300, 0},
        {"down, landing on the target", 0xFF00, 0x10000, 0x10000, 0},
        {"stop just after the start", -0x2000, 0, 0, 1},
        {"stop at full speed", -0x10000, 0, -0xFD00, 0},
        {"stop on the rest window", -0x4300, 0, 0, 1},
        {"stop short of the window", -0x4301, 0, -0x4001, 0},
        {"stop moving down", 0x4300, 0, 0, 1},
        {"stop moving down, short", 0x4301, 0, 0x4001, 0},
        {"at rest", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit_reset();
        lift(c.speed, c.target);
        const RunResult r = run(k_lift_update);
        EXPECT_EQ(get(k_speed), c.want_speed);
        EXPECT_EQ(get(k_pos), px(1000) + c.want_speed);
        EXPECT_EQ(calls_of(k_shake_start), c.shakes);
        EXPECT_EQ(r.cpu.d[0], std::uint32_t(c.want_speed));
        EXPECT_EQ(r.cpu.d[1], std::uint32_t(c.target));
        EXPECT_EQ(r.cpu.d[2], 768u);
        EXPECT_EQ(get(k_deck_mode), 0);
    }
}

TEST_F(LiftMotion, StopFromFullSpeedRestsOnTheSixtyFourthUpdate)
{
    lift(-0x10000, 0);
    for (int n = 1; n <= 64; ++n) {
        run(k_lift_update);
        ASSERT_EQ(calls_of(k_shake_start), n == 64 ? 1 : 0) << n;
        if (n < 64) {
            ASSERT_EQ(get(k_speed), -0x10000 + 768 * n) << n;
        }
    }
    EXPECT_EQ(get(k_speed), 0);
    run(k_lift_update);
    EXPECT_EQ(calls_of(k_shake_start), 0);  // resting: no further shake
}

// The frame that passes the top: the arrival (the deck) with the boss spawn
// at its end, then the shake, then the three lift cells cleared.
TEST_F(LiftMotion, ArrivalFrame)
{
    lift(-0x10000, -0x10000, 0x8000);
    ram.put32(0xFFB100, 0x000244A8);  // the lift's V-int object, its lift handler
    ram.put16(k_vint_obj_cell, 0xB100);
    ram.put8(k_vint_lock, 2);
    // The fraction words the arrival must keep, and the deck's drift.
    for (std::uint32_t cell : {0xFFFFF5A0u, 0xFFFFF5A8u, 0xFFFFF5ACu, 0xFFFFF5B6u, 0xFFFFF5BAu})
        ram.put16(cell, std::uint16_t(cell));
    Cpu in;
    in.d[4] = 0x00AA00A0;
    in.d[5] = 0x00BB00B0;
    run(k_lift_update, in);
    const std::vector<std::uint32_t> want = {k_lift_update, k_arrive_top, k_boss_spawn, k_shake_start};
    EXPECT_EQ(calls(), want);
    EXPECT_EQ(std::uint16_t(entry_of(k_boss_spawn).cpu.d[4]), 0x00A0);
    EXPECT_EQ(std::uint16_t(entry_of(k_boss_spawn).cpu.d[5]), 0x00B0);
    EXPECT_EQ(get(k_pos), 0);
    EXPECT_EQ(get(k_speed), 0);
    EXPECT_EQ(get(k_target_speed), 0);
    EXPECT_EQ(ram.get16(k_deck_mode), 1);
    EXPECT_EQ(ram.get32(0xFFB100), 0x0002456Au);
    EXPECT_EQ(ram.get8(k_vint_lock), 2);
    EXPECT_EQ(ram.get32(0xFFEA1A), 0x000247C6u);
    EXPECT_EQ(ram.get32(0xFFEA1E), 0x000247F8u);
    EXPECT_EQ(ram.get16(k_upper_x), 0xFFBA);  // -70
    EXPECT_EQ(ram.get16(k_upper_y), 0xFED4);  // -300
    EXPECT_EQ(ram.get16(k_pivot), 168);
    EXPECT_EQ(ram.get16(k_pivot_target), 168);
    EXPECT_EQ(ram.get16(k_floor_y), 196);
    for (std::uint32_t cell : {0xFFFFF5A0u, 0xFFFFF5A8u, 0xFFFFF5ACu, 0xFFFFF5B6u, 0xFFFFF5BAu})
        EXPECT_EQ(ram.get16(cell), std::uint16_t(cell)) << std::hex << cell;
}

// A section without its V-int object arrives all the same, writing no
// handler anywhere.
TEST_F(LiftMotion, ArrivalWithoutAVIntObjectSwapsNoHandler)
{
    ram.put32(0xFF0000, 0x11223344);
    run(k_arrive_top);
    EXPECT_EQ(ram.get32(0xFF0000), 0x11223344u);
    EXPECT_EQ(ram.get16(k_deck_mode), 1);
    EXPECT_EQ(ram.get8(k_vint_lock), 0);
    EXPECT_EQ(calls_of(k_boss_spawn), 1);
}

}  // namespace
