// Shots: the velocity from the heading, the step with its screen test and
// enemy test on alternate frames, the frame ring and the direct front-list
// node.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game/effects/vm4_fixture.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t S = 0x060000, k_ring = 0x061000;
constexpr std::uint32_t k_sine = 0x059B22;
constexpr std::uint16_t set_shot_frames = 0x6952, set_vel_from_heading = 0x695E, shot_step = 0x6990,
                        shot_step_at = 0x69A8;
constexpr std::uint32_t k_camera_x = 0xFFDFC4, k_camera_y = 0xFFDFC8, k_toggle = 0xFFF4B6, k_slots = 0xFFF4AE,
                        k_front = 0xFF9DDE;
constexpr std::uint16_t k_front_first = 0x9E16;
constexpr std::uint32_t x = 46, y = 50, vx = 62, vy = 66, hit_phase = 24, attr = 34, ring = 12;
// Frame records named by the ring (any address; a shot only passes it on).
constexpr std::uint32_t k_frame_a = 0x1DDB60, k_frame_b = 0x1DDB6A;

std::int32_t entry(std::uint32_t i) { return std::int32_t(16 * i) - 4096; }

class ShotTest : public Vm4Test {
protected:
    void SetUp() override
    {
        Vm4Test::SetUp();
        for (std::uint32_t i = 0; i < 640; ++i) rom.put16(k_sine + 2 * i, std::uint16_t(entry(i)));
        // A ring of two records, A -> B -> A.
        rom.put32(k_ring, k_ring + 8).put32(k_ring + 4, k_frame_a);
        rom.put32(k_ring + 8, k_ring).put32(k_ring + 12, k_frame_b);
        ram.put8(k_slots, 80).put16(k_front, k_front_first);
        self = effect(S);
        ram.put32(self + ring, k_ring).put16(self + attr, 0x8123).put8(self + hit_phase, 0xFF);
    }
    // ShotStepAt at (d4, d5) with operands hw, hh and a hit branch to note 9.
    RunResult step_at(std::int16_t px, std::int16_t py, std::uint16_t hw = 4, std::uint16_t hh = 2)
    {
        Script s(S);
        s.ops({hw, hh}).rel("hit").label("hit").ops({op4::note, 9, op4::ret});
        s.plant(rom);
        Cpu in;
        in.d[4] = 0xEEEE0000u | std::uint16_t(px);
        in.d[5] = 0xFFFF0000u | std::uint16_t(py);
        in.a[4] = S;
        in.a[6] = self;
        return run(shot_step_at, in);
    }
    bool alive()
    {
        const std::vector<std::uint32_t> l = list();
        return std::count(l.begin(), l.end(), self) == 1;
    }
    int drawn() { return (ram.get16(k_front) - k_front_first) / 18; }
    // The node of the n-th shot drawn (from 0): link, X, Y, attributes, frame.
    std::uint32_t node(int n) { return 0xFFFF0000u | std::uint32_t(k_front_first + 18 * n - 12); }
    std::uint32_t self = 0;
};

}  // namespace

// The velocity is speed x (cos, sin) >> 8 of the heading's even entry; the
// position steps back once, so the step in the same turn leaves it where
// it was and each later step moves it by one velocity.
TEST_F(ShotTest, VelocityFromHeadingAndTheFirstStep)
{
    struct Case {
        std::uint32_t heading;
        std::uint32_t entry;  // the sine entry read
    };
    for (const Case& c : {Case{0, 0}, Case{0x00010000, 0}, Case{0x04000000, 0}, Case{0x00290000, 20},
                          Case{0xFFFE0000, 511}}) {
        SCOPED_TRACE(c.heading);
        SetUp();
        ram.put32(self + 42, c.heading).put32(self + x, 0x03E88000).put32(self + y, 0x00321234);
        ram.put8(k_toggle, 0x00);  // a screen-test frame
        ram.put32(k_camera_x, 0x03E80000).put32(k_camera_y, 0);
        Script s(S);
        s.ops({set_vel_from_heading, 0xFF80, set_shot_frames}).lng(k_ring);
        s.label("loop").ops({shot_step, 4, 2}).rel("").op(op4::ret);
        s.plant(rom);
        frame();
        const std::int32_t want_vx = (-128 * entry(c.entry + 128)) >> 8, want_vy = (-128 * entry(c.entry)) >> 8;
        EXPECT_EQ(std::int32_t(ram.get32(self + vx)), want_vx);
        EXPECT_EQ(std::int32_t(ram.get32(self + vy)), want_vy);
        EXPECT_EQ(ram.get32(self + x), 0x03E88000u);
        EXPECT_EQ(ram.get32(self + y), 0x00321234u);
        EXPECT_EQ(ram.get32(self + 8), s.at("loop"));
        EXPECT_EQ(drawn(), 1);
        frame();
        EXPECT_EQ(ram.get32(self + x), 0x03E88000u + std::uint32_t(want_vx));
        EXPECT_EQ(ram.get32(self + y), 0x00321234u + std::uint32_t(want_vy));
    }
}

// On the frames that do not test for enemies, a shot outside the screen
// (widened left and right) is unlinked and freed; inside it is drawn.
TEST_F(ShotTest, ScreenTestFreesOutsideTheScreen)
{
    struct Case {
        int widen;
        std::int16_t x, y;
        bool drawn;
    };
    const Case cases[] = {
        {0, 1000, 0, true},    {0, 1319, 223, true},  {0, 999, 100, false}, {0, 1320, 100, false},
        {0, 1100, 224, false}, {0, 1100, -1, false},  {40, 960, 100, true}, {40, 1359, 100, true},
        {40, 959, 100, false}, {40, 1360, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.widen << " at " << c.x << "," << c.y);
        SetUp();
        hooks.win_left = hooks.win_right = c.widen;
        ram.put32(k_camera_x, 0x03E8FFFF).put32(k_camera_y, 0x0000FFFF).put8(k_toggle, 0x00);
        const std::uint8_t before = free_count();
        step_at(c.x, c.y);
        EXPECT_EQ(alive(), c.drawn);
        EXPECT_EQ(drawn(), c.drawn ? 1 : 0);
        EXPECT_EQ(free_count(), c.drawn ? before : before + 1);
        EXPECT_EQ(released(), std::vector<std::uint16_t>{});  // no kill: nothing of the art
    }
}

// On the frames that do, the box X +- hw, Y +- hh is tested against the
// enemy boxes (edges inclusive) instead: a hit goes on at the hit branch
// with A2 the box and every flag clear; a miss draws, even off screen.
TEST_F(ShotTest, EnemyTestOnTheHitPhaseFrames)
{
    struct Case {
        std::int16_t box_left;
        std::int16_t px;
        bool hit;
    };
    for (const Case& c : {Case{104, 100, true}, Case{105, 100, false}, Case{104, 3000, false}}) {
        SCOPED_TRACE(testing::Message() << c.box_left << " " << c.px);
        SetUp();
        ram.put8(k_toggle, 0xFF).put32(k_camera_x, 0).put32(k_camera_y, 0);
        const std::uint32_t box = linked_box();
        ram.put16(box + 18, std::uint16_t(c.box_left)).put16(box + 20, 50).put16(box + 22, 120).put16(box + 24, 50);
        const RunResult r = step_at(c.px, 50);
        EXPECT_TRUE(alive());
        if (c.hit) {
            ASSERT_EQ(tags(), std::vector<std::uint16_t>{9});
            const Cpu& at = notes()[0].cpu;
            EXPECT_EQ(at.a[2], box);
            EXPECT_EQ(at.sr & 0x1F, 0);
            EXPECT_EQ(at.d[2] & 0xFFFF, 100u);
            EXPECT_EQ(at.d[3] & 0xFFFF, 50u);
            EXPECT_EQ(at.d[4], 0xEEEE0000u | 96);
            EXPECT_EQ(at.d[5], 0xFFFF0000u | 48);
            EXPECT_EQ(at.d[6] & 0xFFFF, 104u);
            EXPECT_EQ(at.d[7] & 0xFFFF, 52u);
            EXPECT_EQ(drawn(), 0);
        } else {
            EXPECT_EQ(tags(), std::vector<std::uint16_t>{});
            EXPECT_EQ(drawn(), 1);
            EXPECT_EQ(r.cpu.a[4], S + 4);
        }
    }
}

// The node goes straight into the front list: link, X, Y, attributes and
// the ring record's frame; the ring advances one record a draw.
TEST_F(ShotTest, DrawsTheRingsFramesIntoTheFrontList)
{
    ram.put8(k_toggle, 0x00).put32(k_camera_x, 0).put32(k_camera_y, 0);
    std::vector<std::uint32_t> frames;
    for (int i = 0; i < 4; ++i) {
        const RunResult r = step_at(std::int16_t(10 + i), 20);
        const std::uint32_t n = node(i);
        frames.push_back(ram.get32(n + 8));
        EXPECT_EQ(ram.get16(n), std::uint16_t(n + 12));
        EXPECT_EQ(ram.get16(n + 2), 10 + i);
        EXPECT_EQ(ram.get16(n + 4), 20);
        EXPECT_EQ(ram.get16(n + 6), 0x8123);
        EXPECT_EQ(r.cpu.a[1], n);
        EXPECT_EQ(r.cpu.d[4] & 0xFFFF, 0x8123u);
        EXPECT_EQ(r.cpu.sr & 0x0E, 0x08);  // N of the attributes
    }
    EXPECT_EQ(frames, (std::vector<std::uint32_t>{k_frame_a, k_frame_b, k_frame_a, k_frame_b}));
    EXPECT_EQ(ram.get8(k_slots), 76);
}

// With no sprite slot left the shot is not drawn, the count stays 0 and
// the ring still moves on.
TEST_F(ShotTest, NoSlotLeftDrawsNothing)
{
    ram.put8(k_toggle, 0x00).put32(k_camera_x, 0).put32(k_camera_y, 0).put8(k_slots, 0);
    const RunResult r = step_at(10, 20);
    EXPECT_EQ(drawn(), 0);
    EXPECT_EQ(ram.get8(k_slots), 0);
    EXPECT_EQ(ram.get32(self + ring), k_ring + 8);
    EXPECT_EQ(r.cpu.sr & 0x04, 0x04);
}

// A shot that leaves the screen inside a subroutine ends the whole turn:
// nothing of its script runs on in the freed block.
TEST_F(ShotTest, FreedInsideASubroutineEndsTheTurn)
{
    ram.put8(k_toggle, 0x00).put32(k_camera_x, 0).put32(k_camera_y, 0);
    ram.put32(self + x, 0x7FFF0000);
    Script s(S);
    s.op(op4::gosub).rel("sub").ops({op4::note, 1, op4::ret});
    s.label("sub").ops({shot_step, 4, 2}).rel("").op(op4::ret);
    s.plant(rom);
    Cpu in;
    const RunResult r = turn(self, in);
    EXPECT_FALSE(alive());
    EXPECT_EQ(tags(), std::vector<std::uint16_t>{});
    EXPECT_EQ(r.cpu.a[7], in.a[7]);
}
