// Oscillators on synthetic blocks: the axis step (caps, turns, stops), a
// whole swing, the axis start from its operands, allocation from the pool,
// the stops, empty cells, and the motion block clear.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/qz_types.h"
#include "tests/game/motion/motion_test_kit.h"

using namespace vt::test;

namespace {

constexpr u16 k_set_x = 0x4FD4, k_set_y = 0x500C, k_alloc = 0x5046, k_clear_motion = 0x5078, k_stop = 0x50A2,
              k_stop_y = 0x50CE, k_step = 0x50E2, k_add = 0x50E6;
constexpr u16 k_cell = 14;  // the first extra-block word of the record

struct Axis {
    s32 offset, turn, vel, limit, accel;
    bool operator==(const Axis&) const = default;
};

constexpr s32 px(double v) { return s32(v * 65536); }

class OscTest : public MotionTest {
protected:
    void SetUp() override
    {
        MotionTest::SetUp();
        osc = vm2_actor(1).obj;
        ram.put16(actor.obj + k_cell, u16(osc));
    }
    void put_axis(u32 at, const Axis& a)
    {
        ram.put32(at, u32(a.offset)).put32(at + 4, u32(a.turn)).put32(at + 8, u32(a.vel));
        ram.put32(at + 12, u32(a.limit)).put32(at + 16, u32(a.accel));
    }
    Axis axis(u32 at) const
    {
        return {s32(ram.get32(at)), s32(ram.get32(at + 4)), s32(ram.get32(at + 8)), s32(ram.get32(at + 12)),
                s32(ram.get32(at + 16))};
    }
    // One StepOsc; the registers after it.
    Cpu step()
    {
        go_probed({k_step, k_cell});
        return seen.at(0);
    }
    u32 osc = 0;
};

}  // namespace

// One step of the X axis (the Y axis all zero): the move is the new
// velocity, capped toward the limit's sign; a turn negates the turning
// point, the limit and the acceleration and keeps the velocity.
TEST_F(OscTest, AxisStepCapsAndTurns)
{
    struct Case {
        const char* what;
        Axis before, after;
    };
    const Case cases[] = {
        {"fresh: min(A, C)", {0, px(3), 0, px(1.5), px(1)}, {px(1), px(3), px(1), px(1.5), px(1)}},
        {"capped at C", {px(1), px(3), px(1), px(1.5), px(1)}, {px(2.5), px(3), px(1.5), px(1.5), px(1)}},
        {"reaches T: turns, velocity kept", {px(1.5), px(3), px(1.5), px(1.5), px(1)},
         {px(3), px(-3), px(1.5), px(-1.5), px(-1)}},
        {"negative limit caps below", {0, px(-3), px(-1), px(-1.5), px(-1)}, {px(-1.5), px(-3), px(-1.5), px(-1.5), px(-1)}},
        {"negative limit turns at or below T", {px(-2), px(-3), px(-1), px(-1.5), px(-1)},
         {px(-3.5), px(3), px(-1.5), px(1.5), px(1)}},
        {"stopped: velocity never above 0", {px(1), px(3), px(-1), 0, px(0.25)}, {px(0.25), px(3), px(-0.75), 0, px(0.25)}},
        {"stopped: rising velocity held at 0", {px(1), px(3), 0, 0, px(0.25)}, {px(1), px(3), 0, 0, px(0.25)}},
        {"never started: turns with nothing to negate", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {"negative turn operand turns at once", {0, px(-2), 0, px(1), px(0.5)}, {px(0.5), px(2), px(0.5), px(-1), px(-0.5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put_axis(osc, c.before);
        put_axis(osc + 20, {});
        const Cpu r = step();
        EXPECT_EQ(axis(osc), c.after);
        EXPECT_EQ(r.d[1], u32(c.after.vel));
        EXPECT_EQ(r.d[2], 0u);
    }
}

// A whole swing from rest: out past the turning point, back through -T.
TEST_F(OscTest, AxisSwingsBetweenTheTurningPoints)
{
    put_axis(osc, {0, px(2), 0, px(1), px(0.5)});
    const s32 moves[] = {px(0.5), px(1), px(1),    // offset 2.5: turned
                         px(0.5), 0, px(-0.5), px(-1), px(-1), px(-1), px(-1), px(-1)};  // offset -2.5
    s32 offset = 0;
    for (s32 m : moves) {
        offset += m;
        EXPECT_EQ(s32(step().d[1]), m);
        EXPECT_EQ(axis(osc).offset, offset);
    }
    EXPECT_EQ(axis(osc).turn, px(2));  // turned back at -2
    EXPECT_EQ(axis(osc).limit, px(1));
}

// AddOsc adds both axes' moves to D1 and D2 and leaves the Y step's values
// in D0 and D4-D7; StepOsc starts them from 0.
TEST_F(OscTest, AddOscAddsBothAxesAndLeavesTheYStep)
{
    put_axis(osc, {0, px(8), 0, px(2), px(1)});
    put_axis(osc + 20, {px(1), px(-8), px(-1), px(-2), px(-0.5)});
    move_x = u32(px(10));
    move_y = u32(px(20));
    go_probed({load, k_add, k_cell});
    const Cpu& r = seen.at(0);
    EXPECT_EQ(r.d[1], u32(px(11)));
    EXPECT_EQ(r.d[2], u32(px(18.5)));
    EXPECT_EQ(r.d[0], u32(px(-0.5)));
    EXPECT_EQ(r.d[4], u32(px(-8)));
    EXPECT_EQ(r.d[5], u32(px(-1.5)));
    EXPECT_EQ(r.d[6], u32(px(-2)));
    EXPECT_EQ(r.d[7], u32(px(-0.5)));
}

// An empty cell: StepOsc leaves no move, AddOsc keeps D1 and D2, the stops
// and the starts consume their operands, all leaving D0.w = 0.
TEST_F(OscTest, EmptyCellsOnlyConsumeOperands)
{
    ram.put16(actor.obj + k_cell, 0);
    move_x = 0x11111111;
    move_y = 0x22222222;
    struct Case {
        std::vector<u16> words;
        u32 d1, d2;
    };
    const Case cases[] = {
        {{load, k_step, k_cell}, 0, 0},
        {{load, k_add, k_cell}, 0x11111111, 0x22222222},
        {{load, k_stop, k_cell}, 0x11111111, 0x22222222},
        {{load, k_stop_y, k_cell}, 0x11111111, 0x22222222},
        {{load, k_set_x, k_cell, 1, 2, 3, 4}, 0x11111111, 0x22222222},
        {{load, k_set_y, k_cell, 1, 2, 3, 4}, 0x11111111, 0x22222222},
    };
    for (const Case& c : cases) {
        const u32 end = go_probed(c.words);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].a[2], end);
        EXPECT_EQ(u16(seen[0].d[0]), 0);
        EXPECT_EQ(seen[0].d[1], c.d1);
        EXPECT_EQ(seen[0].d[2], c.d2);
    }
}

// SetOscX/Y: turning point = turn x 256, limit = speed x limit operand,
// acceleration from the distance and time; offset and velocity restart at
// 0 and the other axis is untouched.
TEST_F(OscTest, SetOscStartsOneAxis)
{
    ram.put16(actor.block + 46, 0x0100).put16(actor.block + 50, 0x0100);
    const Axis other{1, 2, 3, 4, 5};
    for (const bool y : {false, true}) {
        SCOPED_TRACE(y ? "Y" : "X");
        const u32 at = osc + (y ? 20 : 0), rest = osc + (y ? 0 : 20);
        put_axis(at, {111, 222, 333, 444, 555});
        put_axis(rest, other);
        // turn 2 px, limit $180, distance 10, time 4: 10 x 256 / (4 x (16 + 4) / 2) = 64, x $100
        go_probed({y ? k_set_y : k_set_x, k_cell, 0x0200, 0x0180, 10, 4});
        EXPECT_EQ(axis(at), (Axis{0, px(2), 0, 0x18000, 0x4000}));
        EXPECT_EQ(axis(rest), other);
        const Cpu& r = seen.at(0);
        EXPECT_EQ(r.d[0], 0x00010010u);  // the limit's high word, the tick
        EXPECT_EQ(r.d[1], 0x4000u);
        EXPECT_EQ(u16(r.d[3]), 4);
    }
}

// A negative turn operand is sign-extended before the shift.
TEST_F(OscTest, SetOscTakesTheTurnSigned)
{
    ram.put16(actor.block + 46, 0x0100).put16(actor.block + 50, 0x0100);
    go_probed({k_set_x, k_cell, 0xFE00, 0x0100, 10, 4});
    EXPECT_EQ(axis(osc).turn, px(-2));
    EXPECT_EQ(axis(osc).limit, px(1));
}

TEST_F(OscTest, StopsZeroOnlyTheLimits)
{
    const Axis a{1, 2, 3, 4, 5};
    for (const bool both : {true, false}) {
        put_axis(osc, a);
        put_axis(osc + 20, a);
        go_probed({both ? k_stop : k_stop_y, k_cell});
        EXPECT_EQ(axis(osc), both ? (Axis{1, 2, 3, 0, 5}) : a);
        EXPECT_EQ(axis(osc + 20), (Axis{1, 2, 3, 0, 5}));
        EXPECT_EQ(u16(seen.at(0).d[0]), u16(osc));
    }
}

// A filled cell's block is cleared again (40 bytes exactly); an empty cell
// takes the pool's next block; an empty pool leaves the cell at 0.
TEST_F(OscTest, AllocOscTakesOrReusesABlock)
{
    for (u32 k = 0; k < 42; k += 2) ram.put16(osc + k, 0xEEEE);
    go_probed({k_alloc, k_cell});
    for (u32 k = 0; k < 40; k += 2) EXPECT_EQ(ram.get16(osc + k), 0) << k;
    EXPECT_EQ(ram.get16(osc + 40), 0xEEEE);
    EXPECT_EQ(ram.get16(actor.obj + k_cell), u16(osc));
    EXPECT_EQ(seen.at(0).d[0], 0u);
    EXPECT_EQ(u16(seen.at(0).d[1]), k_cell);

    const u32 free_block = vm2_actor(2).obj;
    for (u32 k = 0; k < 40; k += 2) ram.put16(free_block + k, 0xEEEE);
    ram.put16(actor.obj + k_cell, 0).put16(0xFFAD52, u16(free_block)).put8(0xFFF4B0, 1);
    go_probed({k_alloc, k_cell});
    EXPECT_EQ(ram.get16(actor.obj + k_cell), u16(free_block));
    EXPECT_EQ(ram.get16(free_block + 38), 0);
    EXPECT_EQ(seen.at(0).d[0], 0u);

    ram.put16(actor.obj + k_cell, 0).put8(0xFFF4B0, 0);
    go_probed({k_alloc, k_cell});
    EXPECT_EQ(ram.get16(actor.obj + k_cell), 0);
    EXPECT_EQ(seen.at(0).d[0], 0xFFFFFFFFu);
}

// The first 64 bytes of the motion block only; D0 = 0 with Z set, N, V, C
// clear and X kept.
TEST_F(OscTest, ClearMotionBlockKeepsTheProbeBoxes)
{
    for (u32 k = 0; k < 90; k += 2) ram.put16(actor.motion + k, 0x9999);
    Cpu in = actor_cpu();
    in.d[0] = 0x12345678;
    in.cc("XN-VC");
    script(script(k_script_rom, {k_clear_motion, probe}), {0x0822});
    resume_at(k_script_rom);
    seen.clear();
    turn(in);
    for (u32 k = 0; k < 90; k += 2) EXPECT_EQ(ram.get16(actor.motion + k), k < 64 ? 0 : 0x9999) << k;
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].d[0], 0u);
    EXPECT_EQ(seen[0].sr & 0x1F, 0x14);
}

TEST_F(OscTest, ClearMotionBlockWithoutABlockIsANullStore)
{
    ram.put16(actor.obj + 8, 0);
    EXPECT_EXIT(go({k_clear_motion}), ::testing::ExitedWithCode(5),
                fatal_exactly("a store through a null reference (+$0000)", k_clear_motion));
}
