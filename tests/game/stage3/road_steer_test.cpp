// The road's steering actor (speed target and step, the step toward the
// target, the steering inputs from its position, its spawn) and the end
// swirl (spawn through a handle, its turn from the runner, its place on
// the horizon segment).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/objects/objects.h"
#include "tests/game/stage3/road_fixture.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_spawn_steer = 0x03DA64, k_set_speed = 0x03DB50, k_steer = 0x03DB66;
constexpr std::uint32_t k_spawn_swirl = 0x03DBB2, k_run_swirl = 0x03DBA2, k_place_swirl = 0x03DC6A;
constexpr std::uint32_t k_swirl_script = 0x03DBC6;
constexpr std::uint32_t k_road_speed = 0xFFFFF5A6, k_steer_x = 0xFFFFF5B4, k_steer_y = 0xFFFFF5BA;
constexpr std::uint32_t k_swirl_handle = 0xFFFFF4F4, k_horizon = 0xFFFFF596;
constexpr std::uint32_t k_centre_x = 0xFFFFF5D8, k_centre_y = 0xFFFFF5DA;
constexpr std::uint32_t k_operands = 0x061000;
constexpr std::uint32_t k_free_count = 0xFFFFF4B0;

class RoadSteerTest : public RoadTest {
protected:
    // SetRoadSpeed with operands T, R; its result.
    RunResult set_speed(std::uint16_t t, std::uint16_t r)
    {
        rom.put16(k_operands, t).put16(k_operands + 2, r);
        Cpu in;
        in.a[2] = k_operands;
        in.a[4] = actor.block;
        return run(k_set_speed, in);
    }
    RunResult steer()
    {
        Cpu in;
        in.a[4] = actor.block;
        in.a[6] = actor.obj;
        return run(k_steer, in);
    }
    std::uint32_t speed() const { return ram.get32(k_road_speed); }
};

}  // namespace

// The step is R (8.8) as 16.16, stored over variable 1, so the target long
// is T and R's whole part; A2 steps over both operands and the flags
// follow D0.
TEST_F(RoadSteerTest, SetRoadSpeedStoresTargetAndStep)
{
    struct Case {
        std::uint16_t t, r;
        std::uint32_t step, target;
        bool n, z;
    };
    const Case cases[] = {
        {4, 0x0180, 0x00018000, 0x00040001, false, false},
        {2, 0xFF00, 0xFFFF0000, 0x0002FFFF, true, false},
        {7, 0x0000, 0x00000000, 0x00070000, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.r);
        ram.put32(actor.block + 34, 0xAAAAAAAA).put32(actor.block + 38, 0xBBBBBBBB);
        const RunResult r = set_speed(k.t, k.r);
        EXPECT_EQ(r.cpu.d[0], k.step);
        EXPECT_EQ(r.cpu.a[2], k_operands + 4);
        EXPECT_EQ(ram.get32(actor.block + 36), k.step);
        EXPECT_EQ(ram.get32(actor.block + 34), k.target);
        EXPECT_EQ(ram.get16(actor.block + 40), 0xBBBB) << "variable 3 is not the script's speed";
        EXPECT_EQ((r.cpu.sr & 0x0F), (k.n ? 0x08 : 0) | (k.z ? 0x04 : 0));
    }
}

// From rest the speed climbs by the step to the target and stays; a lower
// target is approached from above the same way, without passing it.
TEST_F(RoadSteerTest, SpeedApproachesTheTargetWithoutPassingIt)
{
    set_speed(4, 0x0180);
    std::vector<std::uint32_t> seen;
    for (int i = 0; i < 4; ++i) seen.push_back((steer(), speed()));
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x18000, 0x30000, 0x40001, 0x40001}));

    set_speed(2, 0x0180);
    seen.clear();
    for (int i = 0; i < 3; ++i) seen.push_back((steer(), speed()));
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x28001, 0x20001, 0x20001}));
    const RunResult r = steer();
    EXPECT_EQ(r.cpu.d[1], 0x18000u);
    EXPECT_EQ(r.cpu.d[2], 0x20001u);
}

// A step of 0 holds the speed wherever the target is; a negative step
// pushes it away from the target by its size.
TEST_F(RoadSteerTest, ZeroAndNegativeSteps)
{
    struct Case {
        std::uint32_t start, target, step, after;
    };
    const Case cases[] = {
        {0x30000, 0x00050000, 0, 0x30000},
        {0x30000, 0x00010000, 0, 0x30000},
        {0x30000, 0x0002FFFF, 0xFFFF0000, 0x40000},
        {0x10000, 0x0002FFFF, 0xFFFF0000, 0x00000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.start + k.target);
        ram.put32(k_road_speed, k.start);
        ram.put16(actor.block + 34, std::uint16_t(k.target >> 16));
        ram.put32(actor.block + 36, k.step);
        steer();
        EXPECT_EQ(speed(), k.after);
    }
}

// The steering cells are the actor's 16.16 position over 16, sign kept;
// D0 and the flags are the Y cell.
TEST_F(RoadSteerTest, PositionOverSixteenSteersTheRoad)
{
    struct Case {
        std::uint32_t x, y, steer_x, steer_y;
        std::uint16_t flags;
    };
    const Case cases[] = {
        {0x00640000, 0x00123456, 0x00064000, 0x00012345, 0x00},
        {0xFF9C0000, 0xFFF00000, 0xFFF9C000, 0xFFFF0000, 0x08},
        {0x00000000, 0x0000000F, 0x00000000, 0x00000000, 0x04},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.x);
        ram.put32(actor.obj + 62, k.x).put32(actor.obj + 66, k.y);
        const RunResult r = steer();
        EXPECT_EQ(ram.get32(k_steer_x), k.steer_x);
        EXPECT_EQ(ram.get32(k_steer_y), k.steer_y);
        EXPECT_EQ(r.cpu.d[0], k.steer_y);
        EXPECT_EQ(r.cpu.sr & 0x0F, k.flags);
    }
}

// A boss actor at (D4, D5) with coroutines 0 and 1 idle and the speed
// variables cleared, Z set; a full pool abandons the spawn and its caller.
TEST_F(RoadSteerTest, SpawnsTheSteeringActor)
{
    Cpu in;
    in.d[4] = 0x1111'0064;
    in.d[5] = 0x2222'0032;
    in.a[4] = 0x0A0A0A0A;
    in.sr = 0x270F;
    const RunResult r = run(k_spawn_steer, in);
    const std::uint32_t obj = r.cpu.a[6];
    ASSERT_NE(obj, 0u);
    const std::uint32_t block = 0xFFFF0000u | ram.get16(obj + 10);
    EXPECT_EQ(ram.get16(obj + 62), 100);
    EXPECT_EQ(ram.get16(obj + 66), 50);
    EXPECT_EQ(ram.get16(obj + 88), 11);
    EXPECT_EQ(ram.get32(block + 56), 0x2D28u);
    EXPECT_EQ(ram.get32(block + 60), 0x2D28u);
    EXPECT_EQ(ram.get16(block + 34), 0);
    EXPECT_EQ(ram.get32(block + 36), 0u);
    EXPECT_EQ(r.cpu.a[4], 0x0A0A0A0Au);
    EXPECT_EQ(r.cpu.sr & 0x0F, 0x04);

    ram.put8(k_free_count, 0);
    in.a[6] = 0x66666666;
    const RunResult full = run(k_spawn_steer, in);
    EXPECT_EQ(full.end, End::returned);
    EXPECT_EQ(full.cpu.a[6], 0x66666666u);
}

// The swirl is made outside the object list and reached through its
// handle; with the pool full the handle stays 0.
TEST_F(RoadSteerTest, SwirlSpawnKeepsItsHandle)
{
    Cpu in;
    in.d[4] = 196;
    in.d[5] = 12;
    const RunResult r = run(k_spawn_swirl, in);
    EXPECT_EQ(ram.get16(k_swirl_handle), std::uint16_t(r.cpu.a[6]));
    EXPECT_EQ(r.cpu.a[6] >> 16, 0xFFFFu);
    EXPECT_EQ(ram.get16(r.cpu.a[6] + 4), 0) << "not linked";

    ram.put16(k_swirl_handle, 0);
    ram.put8(k_free_count, 0);
    run(k_spawn_swirl, in);
    EXPECT_EQ(ram.get16(k_swirl_handle), 0);
}

// Without a swirl the runner's call changes D0's low word and nothing else;
// with one, the swirl's script runs one turn and control comes back.
TEST_F(RoadSteerTest, RunnerGivesTheSwirlOneTurn)
{
    Cpu in;
    for (int i = 0; i < 7; ++i) in.d[i] = in.a[i] = 0x01010101u * std::uint32_t(i + 1);
    in.d[0] = 0x1234ABCD;
    const RunResult idle = run(k_run_swirl, in);
    Cpu want = in;
    want.d[0] = 0x12340000;
    EXPECT_TRUE(same_cpu(want, idle.cpu));
    EXPECT_EQ(calls_of(k_vm2_run), 0);

    rom.put16(k_swirl_script, op2::yield);
    Cpu spawn;
    run(k_spawn_swirl, spawn);
    const std::uint16_t handle = ram.get16(k_swirl_handle);
    ASSERT_NE(handle, 0);
    const RunResult turn = run(k_run_swirl, in);
    EXPECT_EQ(turn.end, End::returned);
    EXPECT_EQ(calls_of(k_vm2_run), 1);
    EXPECT_EQ(calls_of(op2::yield), 1);
    EXPECT_EQ(turn.cpu.a[6], 0xFFFF0000u | handle);
    EXPECT_EQ(turn.cpu.a[7], in.a[7]);
}

// The swirl stands on lateral 196 of the horizon segment, scaled and
// moved to the sprite centre; D4's high word keeps the product's low bits.
TEST_F(RoadSteerTest, SwirlSitsOnTheHorizonSegment)
{
    struct Case {
        std::int16_t shift, scale, screen_y;
        std::uint32_t d4;
        std::uint16_t d5;
    };
    const Case cases[] = {
        {4, 4096, 40, 0x000000D2, 46},          // (200 x 1.0) + 10
        {-96, 3000, -3, 0x3E000053, 3},         // 300000 >> 12 = 73, + 10
        {-300, 4096, 0, 0x0000FFA2, 6},         // -104 + 10
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.shift);
        ram.put16(k_horizon, std::uint16_t(k.screen_y)).put16(k_horizon + 4, std::uint16_t(k.shift));
        ram.put16(k_horizon + 6, std::uint16_t(k.scale));
        ram.put16(k_centre_x, 10).put16(k_centre_y, 5);
        Cpu in;
        in.a[6] = actor.obj;
        in.d[4] = 0x77777777;
        in.d[5] = 0x55550000;
        const RunResult r = run(k_place_swirl, in);
        EXPECT_EQ(r.cpu.d[4], k.d4);
        EXPECT_EQ(r.cpu.d[5], 0x55550000u | k.d5);
        EXPECT_EQ(r.cpu.a[1], 0xFFFFF59Cu);
        EXPECT_EQ(ram.get16(actor.obj + 62), std::uint16_t(k.d4));
        EXPECT_EQ(ram.get16(actor.obj + 66), k.d5);
    }
}
