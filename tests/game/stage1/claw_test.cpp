// The crane claw: its spawn, hit pause and Tessaly branch, the pendulum
// and the swing modes, the finger placement and the ball drawing (over a
// projection stand-in whose depth word is the record's z).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/game/stage1/stage1_stand_ins.h"

using namespace vt::test;
using namespace stage1_test;

namespace {

constexpr std::uint32_t k_claw = 0xFFB000, k_block = 0xFFB400, k_slots = 0xFFFFB100;
constexpr std::uint32_t k_fingers[3] = {0xFFFFB200, 0xFFFFB240, 0xFFFFB280};
constexpr std::uint32_t k_spin = 0xFFF3EE, k_beaten = 0xFFF4F4;
constexpr std::uint32_t k_change = 0x007EF6, k_add = 0x007A4A, k_enter = 0x0007FE;

class ClawTest : public Stage1Test {
protected:
    Cpu claw_regs()
    {
        Cpu in;
        in.a[6] = k_claw;
        in.a[4] = k_block;
        return in;
    }
    void link_blocks()
    {
        ram.put16(k_claw + 14, std::uint16_t(k_slots));
        for (int i = 0; i < 3; ++i) ram.put16(k_claw + 16 + 2 * i, std::uint16_t(k_fingers[i]));
    }
    std::vector<std::uint32_t> piece_tags()
    {
        std::vector<std::uint32_t> v;
        for (const HookCall& h : hooks.calls)
            if (h.name == "hf_spr_piece") v.push_back(std::uint32_t(h.args[0]));
        return v;
    }
};

TEST_F(ClawTest, SpawnMakesAnEightBlockActor)
{
    ram.put8(k_beaten, 0xFF);
    ram.put16(block(0) + 14, 0xB100);
    for (std::uint32_t k = 0; k < 90; ++k) ram.put8(k_slots + k, 0x5A);
    Cpu in;
    in.d[4] = 100;
    in.d[5] = 50;
    RunResult r = run(0x01E70A, in);
    EXPECT_EQ(r.cpu.d[0], 0u);
    EXPECT_EQ(r.cpu.sr & 0x0C, 0x04);
    EXPECT_EQ(entered(), (std::vector<std::uint32_t>{0x008F0E, 0x008780, 0x00AC1E}));
    EXPECT_EQ(entry_of(0x008F0E).d[7] & 0xFFFF, 8u);
    EXPECT_EQ(entry_of(0x008F0E).a[0], 0x0007D2u);
    EXPECT_EQ(entry_of(0x00AC1E).a[0], 0x01E748u);
    EXPECT_EQ(ram.get32(block(0) + 180 + 42), 0x01E778u);
    EXPECT_EQ(ram.get(k_slots, 90), std::vector<std::uint8_t>(90, 0));
    EXPECT_EQ(ram.get16(k_spin), 760);
    EXPECT_EQ(ram.get8(k_beaten), 0);

    SetUp();
    stand_ins().blocks_free = 7;
    ram.put8(k_beaten, 0xFF);
    r = run(0x01E70A, in);
    EXPECT_EQ(r.cpu.d[0], 0xFFFFFFFFu);
    EXPECT_EQ(r.cpu.sr & 0x0C, 0x08);
    EXPECT_EQ(entered(), std::vector<std::uint32_t>{0x008F0E});
    EXPECT_EQ(ram.get8(k_beaten), 0xFF);
}

// The pause restarts at 8 on a knock that took (even while it runs) and
// counts down by 1 a tick.
TEST_F(ClawTest, HitPauseStartsOnAKnockAndCountsDown)
{
    for (const auto& [took, before, after] : {std::tuple{true, 0, 8}, {true, 3, 8}, {false, 3, 3}}) {
        SCOPED_TRACE(testing::Message() << took << " " << before);
        SetUp();
        stand_ins().knock_took = took;
        ram.put16(k_claw + 48, std::uint16_t(before));
        run(0x01E768, claw_regs());
        EXPECT_EQ(entries_of(0x010614), 1);
        EXPECT_EQ(ram.get16(k_claw + 48), after);
    }
    for (const auto& [pause, d0, left] : {std::tuple{0, 0xABCD0000u, 0}, {1, 1u, 0}, {8, 1u, 7}}) {
        ram.put16(k_claw + 48, std::uint16_t(pause));
        Cpu in = claw_regs();
        in.d[0] = 0xABCD1234;
        EXPECT_EQ(run(0x01E9A4, in).cpu.d[0], d0);
        EXPECT_EQ(ram.get16(k_claw + 48), left);
    }
}

TEST_F(ClawTest, TessalyBranchContinuesTheScript)
{
    for (const auto& [flag, at, via] : {std::tuple{0xFF, 0x01E86Eu, 0}, {0x00, 0x01E87Eu, 1}}) {
        SetUp();
        ram.put8(k_beaten, std::uint8_t(flag));
        run(0x01E864);
        EXPECT_EQ(entry_of(k_enter).a[2], at);
        EXPECT_EQ(calls_of(0x01E87A), via);
    }
}

// From P = 0 the pendulum first accelerates negative.
TEST_F(ClawTest, PendulumSwingsAboutZero)
{
    rom.put16(0x060000, 0).put16(0x060002, 0x4000).put16(0x060004, 0x0123);
    ram.put32(0xFFF3D8, 0x77778888);
    Cpu in = claw_regs();
    in.a[2] = 0x060000;
    RunResult r = run(0x01E9B2, in);
    EXPECT_EQ(r.cpu.a[2], 0x060006u);
    EXPECT_EQ(ram.get32(k_claw + 34), 0x4000u);
    EXPECT_EQ(ram.get32(0xFFF3D8), 0x01238888u);
    r = run(0x01E9D0, claw_regs());
    EXPECT_EQ(r.cpu.d[2], 0xFFFFC000u);
    EXPECT_EQ(r.cpu.d[1], 0xFFFFC000u);
    EXPECT_EQ(std::int32_t(ram.get32(k_claw + 30)), -0x4000);
    EXPECT_EQ(r.cpu.d[0], 0xC000FFFFu);

    // From above 0 it is pulled back down: 10.0 with 0.5 gives 9.5.
    ram.put32(k_claw + 30, 10u << 16).put32(k_claw + 38, 0).put32(k_claw + 34, 0x8000);
    r = run(0x01E9D0, claw_regs());
    EXPECT_EQ(ram.get32(k_claw + 30), 0x00098000u);
    EXPECT_EQ(r.cpu.d[0], 0x80000009u);
    EXPECT_EQ(r.cpu.d[2], 0xFFFF8000u);
}

// Each mode sets its angles from the swing; sideways and fingers place the
// fingers afterwards, the crane mode places them once and installs its step.
TEST_F(ClawTest, SwingModesSetTheirAngles)
{
    link_blocks();
    struct Case {
        std::uint32_t routine;
        std::uint16_t c4, c8, cc, f2;
        int placements;
    };
    // The swing after one step from 5.0 with acceleration 1.0: 4.0.
    for (const Case& c : {Case{0x01E9F0, 0, 0, 0xFFE4, 0, 1}, {0x01EA18, 0, 4, 0xFFE0, 0, 1},
                          {0x01EA24, 0, 4, 0xFFE0, 0, 0}, {0x01EA60, 0, 0, 0xFFE0, 4, 1}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.routine);
        SetUp();
        link_blocks();
        ram.put32(k_claw + 30, 5u << 16).put32(k_claw + 34, 0x10000).put32(k_claw + 38, 0);
        for (std::uint32_t a : {0xFFF3C4u, 0xFFF3C8u, 0xFFF3CCu, 0xFFF3F2u, 0xFFF3F6u}) ram.put16(a, 0x5555);
        ram.put16(k_spin, 100).put32(0xFFDFC4, 1000u << 16).put16(k_claw + 62, 7);
        RunResult r = run(c.routine, claw_regs());
        EXPECT_EQ(ram.get16(0xFFF3C4), c.c4);
        EXPECT_EQ(ram.get16(0xFFF3C8), c.c8);
        EXPECT_EQ(ram.get16(0xFFF3CC), c.cc);
        EXPECT_EQ(ram.get16(0xFFF3F2), c.f2);
        EXPECT_EQ(ram.get16(0xFFF3F6), 0);
        EXPECT_EQ(ram.get16(k_spin), std::uint16_t(100 + 1032 * c.placements));
        if (c.routine == 0x01E9F0) {
            EXPECT_EQ(r.cpu.d[0] & 0xFFFF, 0xFFE4u);
        }
        const bool crane = c.routine == 0x01EA18 || c.routine == 0x01EA24;
        // Camera X 1000: 1000 - 400 + 952.
        EXPECT_EQ(ram.get16(k_claw + 62), crane ? 1552 : 7);
        EXPECT_EQ(ram.get32(k_block + 64), c.routine == 0x01EA18 ? 0x01EA24u : 0u);
    }
}

// Three fingers a third of a turn apart from the shared ROM records, each
// ball 270 lower, size and attribute copied; the spin wraps.
TEST_F(ClawTest, FingersArePlacedFromTheSharedRecords)
{
    link_blocks();
    for (std::uint16_t k = 0; k < 3; ++k) {
        const std::uint32_t r = 0x01EC86 + 10 * k;
        rom.put16(r, std::uint16_t(10 + k)).put16(r + 2, std::uint16_t(20 + k)).put16(r + 4, std::uint16_t(30 + k));
        rom.put16(r + 6, std::uint16_t(40 + k)).put16(r + 8, std::uint16_t(0x2000 + k));
    }
    ram.put16(k_spin, 0xFF00);
    run(0x01EAD0, claw_regs());
    EXPECT_EQ(ram.get16(k_spin), 0x0308);
    EXPECT_EQ(entries_of(0x0154A6), 3);
    EXPECT_EQ(entries_of(0x01543E), 9);
    for (int f = 0; f < 3; ++f)
        for (std::uint16_t k = 0; k < 3; ++k) {
            const std::uint32_t r = k_fingers[f] + 10 * k;
            EXPECT_EQ(ram.get16(r), 10 + k);
            EXPECT_EQ(ram.get16(r + 2), 20 + k + 270);
            EXPECT_EQ(ram.get16(r + 4), 30 + k);
            EXPECT_EQ(ram.get16(r + 6), 40 + k);
            EXPECT_EQ(ram.get16(r + 8), 0x2000 + k);
        }
}

class ClawDraw : public ClawTest {
protected:
    // Every ball at depth word `z` with size 600 and attribute $2000 + i;
    // frame words $0100 + quotient.
    void figure(std::uint16_t z)
    {
        link_blocks();
        ram.put16(k_claw + 62, 1000).put16(k_claw + 66, 500);
        for (std::uint16_t q = 0; q < 64; ++q) rom.put16(0x01EBCE + 2 * q, std::uint16_t(0x100 + q));
        for (std::uint16_t i = 0; i < 21; ++i) {
            const std::uint32_t r = i < 12 ? 0x01EC0E + 10u * i : k_fingers[(i - 12) / 3] + 10u * ((i - 12) % 3);
            const std::uint16_t w[5] = {i, std::uint16_t(2 * i), z, 600, std::uint16_t(0x2000 + i)};
            for (int k = 0; k < 5; ++k) {
                if (i < 12) {
                    rom.put16(r + 2 * k, w[k]);
                } else {
                    ram.put16(r + 2 * k, w[k]);
                }
            }
        }
        for (std::uint32_t s = 0; s < 21; ++s) ram.put16(k_slots + 2 * s, std::uint16_t(0x0900 + s));
    }
    void depth_of(std::uint16_t ball, std::uint16_t z) { rom.put16(0x01EC0E + 10u * ball + 4, z); }
};

// 21 balls in 21 consecutive slots, each sprite between its slot's tag and
// 0, at the claw's position plus the ball's, keyed by depth.
TEST_F(ClawDraw, AllBallsInConsecutiveSlots)
{
    figure(600);  // halved 300: the near layer, frame quotient 2
    RunResult r = run(0x01EA88, claw_regs());
    EXPECT_EQ(r.cpu.a[7], k_test_stack);
    EXPECT_EQ(r.cpu.d[0] & 0xFFFF, 0u);
    ASSERT_EQ(entries_of(k_change), 21);
    ASSERT_EQ(entries_of(k_add), 21);
    std::vector<std::uint32_t> tags;
    for (std::uint32_t i = 0; i < 21; ++i) {
        SCOPED_TRACE(i);
        const Cpu& c = entry_of(k_change, int(i));
        EXPECT_EQ(c.d[1] & 0xFFFF, 0x102u);
        EXPECT_EQ(c.d[2] & 0xFFFF, 0x0900 + i);
        EXPECT_EQ(ram.get16(k_slots + 2 * i), 0x102);
        const Cpu& a = entry_of(k_add, int(i));
        EXPECT_EQ(a.d[4] & 0xFFFF, 1000 + i);
        EXPECT_EQ(a.d[5] & 0xFFFF, 500 + 2 * i);
        EXPECT_EQ(a.d[6] & 0xFFFF, 0x8000u | (0x2000 + i));
        EXPECT_EQ(a.d[7] & 0xFFFF, 0x4000u - 300);
        EXPECT_EQ(a.a[0], 0x1DDB60u + 0x102);
        tags.push_back(k_slots + 2 * i);
        tags.push_back(0);
    }
    EXPECT_EQ(piece_tags(), tags);
    EXPECT_EQ(ram.get16(k_claw + 78), 1000);
    EXPECT_EQ(ram.get16(k_claw + 80), 500);
}

// The first chain ball's halved depth: the window flag (returned in D0.w)
// for 1,792-2,048, the far layer above 1,920.
TEST_F(ClawDraw, FirstBallDecidesLayerAndWindow)
{
    struct Case {
        std::uint16_t z;
        std::uint16_t window, key, attr;
    };
    for (const Case& c : {Case{3582, 0, 0x4000, 0x8000}, {3584, 1, 0x4000, 0x8000}, {3840, 1, 0x4000, 0x8000},
                          {3842, 1, 0x1000, 0}, {4096, 1, 0x1000, 0}, {4098, 0, 0x1000, 0}}) {
        SCOPED_TRACE(c.z);
        SetUp();
        figure(600);
        depth_of(0, c.z);
        RunResult r = run(0x01EA88, claw_regs());
        EXPECT_EQ(r.cpu.d[0] & 0xFFFF, c.window);
        EXPECT_EQ(ram.get16(k_claw + 42), c.key);
        EXPECT_EQ(ram.get16(k_claw + 44), c.attr);
        EXPECT_EQ(entry_of(k_add, 1).d[7] & 0xFFFF, c.key - 300u);
    }
}

// A negative depth divides as a large divisor (frame 0); a depth word of
// 0 or 1 halves to 0 and leaves its ball out, slot kept, the rest drawn.
TEST_F(ClawDraw, NegativeAndZeroDepths)
{
    figure(600);
    depth_of(3, 0xF000);
    depth_of(5, 1);
    depth_of(6, 0);
    RunResult r = run(0x01EA88, claw_regs());
    EXPECT_EQ(r.cpu.a[7], k_test_stack);
    EXPECT_EQ(entries_of(k_change), 19);
    EXPECT_EQ(entries_of(k_add), 19);
    EXPECT_EQ(ram.get16(k_slots + 6), 0x100);
    EXPECT_EQ(ram.get16(k_slots + 10), 0x0905);
    EXPECT_EQ(ram.get16(k_slots + 12), 0x0906);
    EXPECT_EQ(ram.get16(k_slots + 14), 0x102);
    EXPECT_EQ(ram.get16(k_slots + 40), 0x102);
    EXPECT_EQ(entry_of(k_add, 5).d[4] & 0xFFFF, 1007u);  // the ball after the two left out
}

}  // namespace
