// Tessaly on the pole: her script's natives for aiming, turning and
// flashing, the pole's spring, the rumbles, the shots and the script
// continuations.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/game/stage1/stage1_stand_ins.h"

using namespace vt::test;
using namespace stage1_test;

namespace {

// The boss's three parts lie 90 bytes apart after it, each handed to the natives in its own
// address register by regs().
constexpr std::uint32_t k_boss = 0xFFB000, k_motion = 0xFFB05A, k_block = 0xFFB0B4, k_sprite = 0xFFB10E;
// k_pole and k_part are given as the long addresses their word handles extend to; SetUp stores
// only their low words in the boss, and pole_at reads through the full form.
constexpr std::uint32_t k_pole = 0xFFFFB300, k_part = 0xFFFFB400, k_p1 = 0xFFF650;
constexpr std::uint32_t k_enter = 0x0007FE, k_red_tint_2 = 0xFFF4CF;

class TessalyTest : public Stage1Test {
protected:
    void SetUp() override
    {
        Stage1Test::SetUp();
        ram.put16(k_boss + 16, std::uint16_t(k_pole)).put16(k_boss + 14, std::uint16_t(k_part));
        // The boss stands at X 200, Y 150. The aim tests put a target at Y 134 to be level with
        // the aim point, and the pole tests expect Y 150 minus the height's whole pixels.
        ram.put16(k_boss + 62, 200).put16(k_boss + 66, 150);
    }
    // The register binding every native is entered with: A3 motion, A4 block, A5 sprite, A6 the
    // boss itself.
    Cpu regs()
    {
        Cpu in;
        in.a[3] = k_motion;
        in.a[4] = k_block;
        in.a[5] = k_sprite;
        in.a[6] = k_boss;
        return in;
    }
    RunResult on(std::uint32_t routine) { return run(routine, regs()); }
    // Four longs in 16.16 pixels (60 << 16 is 60 px): the target height, the height, the velocity
    // and the acceleration, read back by pole_at(0..3).
    void pole(std::int32_t target, std::int32_t height, std::int32_t vel, std::int32_t accel)
    {
        ram.put32(k_pole, std::uint32_t(target)).put32(k_pole + 4, std::uint32_t(height));
        ram.put32(k_pole + 8, std::uint32_t(vel)).put32(k_pole + 12, std::uint32_t(accel));
    }
    std::int32_t pole_at(int k) { return std::int32_t(ram.get32(k_pole + 4 * std::uint32_t(k))); }
    // The block's word at +16 is the player handle, the byte at +58 whether it may be aimed at,
    // and +46 and +50 its X and Y.
    void target(bool live, std::int16_t x, std::int16_t y)
    {
        ram.put16(k_block + 16, std::uint16_t(k_p1)).put8(k_p1 + 58, live ? 1 : 0);
        ram.put16(k_p1 + 46, std::uint16_t(x)).put16(k_p1 + 50, std::uint16_t(y));
    }
};

// No target, or one that may not be aimed at, aims straight up; a player
// to her right (level with the aim point 16 px below) is a quarter turn.
TEST_F(TessalyTest, AimAtPlayerSetsTheWantedAim)
{
    struct Case {
        bool has, live;
        std::uint16_t want;
    };
    // The wanted aim is preset to 33, so writing 0 is visible: no target, a target not live, then
    // a live one 100 px right and level.
    for (const Case& c : {Case{false, false, 0}, {true, false, 0}, {true, true, 12}}) {
        SCOPED_TRACE(testing::Message() << c.has << c.live);
        SetUp();
        ram.put16(k_sprite + 36, 33);
        if (c.has) target(c.live, 300, 150 - 16);
        RunResult r = on(0x01A0AA);
        EXPECT_EQ(ram.get16(k_sprite + 36), c.want);
        EXPECT_EQ(r.cpu.d[2], c.want);
    }
}

// One half step the shorter way round 48; the frame is half the aim, 24 on
// while the flash bit is set on odd V-int pairs, with the line-2 red tint.
TEST_F(TessalyTest, TurnToAimStepsAndFlashes)
{
    struct Case {
        std::uint16_t aim, wanted, var0;
        std::uint32_t vints;
        std::uint16_t next, frame;
        std::int8_t tint;
    };
    // Tracing the first case: 46 to 2 is 4 steps up through the wrap and 44 down, so it steps to
    // 47 and the frame is 47 / 2 = 23. From 47 it wraps to 0. Var0 4 with vints 2 adds 24 and sets
    // tint 2; vints 1 or var0 0 leaves the frame plain and the tint cleared from 0x55.
    for (const Case& c : {Case{46, 2, 0, 0, 47, 23, 0}, {47, 2, 0, 0, 0, 0, 0}, {10, 10, 0, 2, 10, 5, 0},
                          {20, 10, 4, 2, 19, 9 + 24, 2}, {20, 10, 4, 1, 19, 9, 0}, {20, 10, 0, 2, 19, 9, 0}}) {
        SCOPED_TRACE(testing::Message() << c.aim << "->" << c.wanted << " var0 " << c.var0 << " vints " << c.vints);
        SetUp();
        ram.put16(k_sprite + 34, c.aim).put16(k_sprite + 36, c.wanted).put16(k_block + 34, c.var0);
        ram.put32(0xFFF5F8, c.vints).put8(k_red_tint_2, 0x55);
        RunResult r = on(0x01A11E);
        EXPECT_EQ(ram.get16(k_sprite + 34), c.next);
        EXPECT_EQ(r.cpu.d[0] & 0xFFFF, c.frame);
        EXPECT_EQ(std::int8_t(ram.get8(k_red_tint_2)), c.tint);
    }
    // The separate routine at 0x01A152 resets the line-2 tint to 0.
    ram.put8(k_red_tint_2, 2);
    run(0x01A152);
    EXPECT_EQ(ram.get8(k_red_tint_2), 0);
}

// Mode 0 gives 0; mode 1 the 8-way direction to a live target (0 with
// none); any other mode clears itself and picks up-right or up-left by her
// screen half.
TEST_F(TessalyTest, PickDir8ByVariable2)
{
    struct Case {
        std::uint16_t mode;
        bool target;
        std::int16_t screen_x;
        std::uint32_t d0;
        std::uint16_t mode_after;
    };
    // Camera X is 100, so the boss's screen X is the case's value. Mode 1's target sits 200 px
    // right and level. In the other modes, screen X 160 or more gives 7 and anything less,
    // negative included, gives 1.
    for (const Case& c : {Case{0, true, 0, 0, 0}, {1, false, 0, 0, 1}, {1, true, 0, 2, 1}, {5, false, 160, 7, 0},
                          {5, false, 159, 1, 0}, {2, false, -40, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.screen_x);
        SetUp();
        ram.put16(k_block + 38, c.mode).put32(0xFFDFC4, 0x00640000);  // camera X 100
        ram.put16(k_boss + 62, std::uint16_t(100 + c.screen_x));
        if (c.target) target(true, std::int16_t(100 + c.screen_x + 200), 150 - 16);
        RunResult r = run(0x01A0D2, [&] {
            Cpu in = regs();
            in.d[0] = 0xEEEEEEEE;
            return in;
        }());
        // D0 is preset to all E's. Only the targeted mode-1 case is checked in its low word; every
        // other case must clear the whole long.
        EXPECT_EQ(r.cpu.d[0] & (c.mode == 1 && c.target ? 0xFFFFu : 0xFFFFFFFFu), c.d0);
        EXPECT_EQ(ram.get16(k_block + 38), c.mode_after);
    }
}

// A step that passes its target stops on it with the velocity quartered
// and reversed; 130 px is the top.
TEST_F(TessalyTest, PoleSpringsTowardItsTarget)
{
    struct Case {
        std::int32_t target, height, vel, accel;
        std::int32_t h, v;
    };
    // Velocity takes the acceleration first, then the height takes the new velocity. In case one,
    // 3 + 1 = 4 and 20 + 4 = 24. In case two, 58 + 4 = 62 passes 60, so the height stops at 60 and
    // the velocity becomes -(4 / 4). In case four, -6 ends at 20 with +6/4 = 0x18000. In case
    // five, 129 + 3 is capped at 130 while the velocity is kept.
    for (const Case& c : {Case{60 << 16, 20 << 16, 0x30000, 0x10000, 24 << 16, 0x40000},
                          {60 << 16, 58 << 16, 0x30000, 0x10000, 60 << 16, -0x10000},
                          {20 << 16, 40 << 16, -0x50000, -0x10000, 34 << 16, -0x60000},
                          {20 << 16, 24 << 16, -0x50000, -0x10000, 20 << 16, 0x18000},
                          {200 << 16, 129 << 16, 0x20000, 0x10000, 0x820000, 0x30000}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.height << " v " << c.vel);
        SetUp();
        pole(c.target, c.height, c.vel, c.accel);
        RunResult r = on(0x01A1C4);
        EXPECT_EQ(pole_at(1), c.h);
        EXPECT_EQ(pole_at(2), c.v);
        // The drawn point keeps the boss's X and lifts its Y by the height. D0 returns the
        // target's high word over that Y.
        EXPECT_EQ(ram.get16(k_boss + 78), 200);
        EXPECT_EQ(ram.get16(k_boss + 80), std::uint16_t(150 - (c.h >> 16)));
        EXPECT_EQ(r.cpu.d[0], (std::uint32_t(c.target) & 0xFFFF0000u) | std::uint16_t(150 - (c.h >> 16)));
        EXPECT_EQ(r.cpu.d[3], std::uint32_t(c.accel));
    }
}

// Each call reads a pair of words at A2, target pixels then acceleration, and advances A2 by 4.
// The acceleration's sign points from the height (40) toward the target: +0x2000 for 80, negated
// for 10.
TEST_F(TessalyTest, PoleTargetRestAndPlacements)
{
    rom.put16(0x060000, 80).put16(0x060002, 0x2000).put16(0x060004, 10).put16(0x060006, 0x2000);
    pole(0, 40 << 16, 0, 0);
    Cpu in = regs();
    in.a[2] = 0x060000;
    RunResult r = run(0x01A1A6, in);
    EXPECT_EQ(r.cpu.a[2], 0x060004u);
    EXPECT_EQ(pole_at(0), 80 << 16);
    EXPECT_EQ(pole_at(3), 0x2000);
    in.a[2] = 0x060004;
    run(0x01A1A6, in);
    EXPECT_EQ(pole_at(0), 10 << 16);
    EXPECT_EQ(pole_at(3), -0x2000);

    // D0 is 1 only when target and height share whole pixels. 0x14.E666 and 0x14.1999 do, but
    // 0x15.0000 and 0x14.FFFF, 1/65536 apart, do not.
    for (const auto& [t, h, at] : {std::tuple{0x14E666, 0x141999, 1u}, {0x150000, 0x14FFFF, 0u}}) {
        pole(t, h, 0, 0);
        EXPECT_EQ(on(0x01A192).cpu.d[0], at);
    }

    // The reset sets target 20.5 px and height 20.25 px whatever they were, and clears velocity
    // and acceleration.
    pole(0x5A8000, 0x7B4000, 0x1234, 0x5678);
    on(0x01A210);
    EXPECT_EQ(pole_at(0), 0x148000);
    EXPECT_EQ(pole_at(1), 0x144000);
    EXPECT_EQ(pole_at(2), 0);
    EXPECT_EQ(pole_at(3), 0);

    // Height 100: top 100, 13/16 81, 5/8 62 (truncated).
    for (const auto& [routine, lift] : {std::pair{0x01A1FEu, 100}, {0x01A228u, 81}, {0x01A242u, 62}}) {
        SCOPED_TRACE(testing::Message() << std::hex << routine);
        pole(0, 100 << 16, 0, 0);
        r = on(routine);
        EXPECT_EQ(ram.get16(k_boss + 80), 150 - lift);
        // The top placement answers the lifted Y in D0; the two fractional ones answer the lift
        // itself.
        EXPECT_EQ(r.cpu.d[0] & 0xFFFF, std::uint32_t(routine == 0x01A1FEu ? 150 - lift : lift));
    }
}

// Fast means |velocity X| above $6000; a countdown going negative starts
// a 2 px shake and re-arms 4-13 (or 3 for the every-fourth form).
TEST_F(TessalyTest, RumbleWhileFast)
{
    struct Case {
        std::uint32_t routine;
        std::int32_t vel;
        std::uint16_t count, after;
        bool shakes;
    };
    // Only 0x01A04C tests speed: ±0x6000 counts as slow, leaving the count alone, and 0x6001
    // counts 5 to 4. From 0 the count goes negative and shakes. Rand_Below answers 7, so the
    // re-arm is 7 + 4 = 11, while 0x01A088 re-arms to 3.
    for (const Case& c : {Case{0x01A04C, 0x6000, 0, 0, false}, {0x01A04C, -0x6000, 0, 0, false},
                          {0x01A04C, 0x6001, 5, 4, false}, {0x01A04C, -0x6001, 0, 7 + 4, true},
                          {0x01A05E, 0, 1, 0, false}, {0x01A05E, 0, 0, 7 + 4, true}, {0x01A088, 0, 0, 3, true},
                          {0x01A088, 0, 2, 1, false}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.routine << " " << c.vel << " " << c.count);
        SetUp();
        stand_ins().rand_below = 7;
        ram.put32(k_motion + 24, std::uint32_t(c.vel)).put16(k_block + 36, c.count);
        ram.put32(0xFFE016, 0x1234).put32(0xFFE01A, 0x5678).put32(0xFFE01E, 0x9ABC);
        on(c.routine);
        EXPECT_EQ(ram.get16(k_block + 36), c.after);
        EXPECT_EQ(ram.get32(0xFFE01A), c.shakes ? 0x20000u : 0x5678u);
        EXPECT_EQ(ram.get32(0xFFE01E), c.shakes ? 0x10000u : 0x9ABCu);
        EXPECT_EQ(ram.get32(0xFFE016), c.shakes ? 0u : 0x1234u);
        if (c.shakes && c.routine != 0x01A088) {
            // The random-re-arm forms play their shake through 0x00998E with 10 in D0's low word.
            EXPECT_EQ(entry_of(0x00998E).d[0] & 0xFFFF, 10u);
        }
    }
}

TEST_F(TessalyTest, ScriptContinuations)
{
    struct Case {
        std::uint32_t routine;
        std::uint16_t arg, aim, wanted;
        std::uint32_t next;
    };
    // 0x0197FC goes on at 0x01980A. 0x01980E goes on at 0x01981C once the aim equals the wanted
    // one; otherwise it calls 0x01981E once and goes on at 0x019822.
    for (const Case& c : {Case{0x01806C, 0, 0, 0, 0x018076}, {0x0197FC, 5, 0, 0, 0x01980A},
                          {0x01980E, 0, 14, 14, 0x01981C}, {0x01980E, 0, 14, 16, 0x019822}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.routine);
        SetUp();
        ram.put16(0xFFDECE, c.arg).put16(k_sprite + 34, c.aim).put16(k_sprite + 36, c.wanted);
        on(c.routine);
        EXPECT_EQ(entry_of(k_enter).a[2], c.next);
        EXPECT_EQ(calls_of(0x01981E), c.next == 0x019822 ? 1 : 0);
    }
    // Only 0x01806C sets the byte at 0xFFF518. 0x0197FC writes twice the argument at 0xFFDECE as
    // the wanted aim: 5 gives 10.
    EXPECT_EQ(ram.get8(0xFFF518), 0x00);
    SetUp();
    on(0x01806C);
    EXPECT_EQ(ram.get8(0xFFF518), 0xFF);
    on(0x0197FC);
    EXPECT_EQ(ram.get16(k_sprite + 36), 0);
    ram.put16(0xFFDECE, 5);
    on(0x0197FC);
    EXPECT_EQ(ram.get16(k_sprite + 36), 10);
}

TEST_F(TessalyTest, FramesFlagsAndTint)
{
    // No SetUp runs between these cases; each writes all three inputs (var0, the frame toggle at
    // 0xFFF4B6 and the boss's X) before reading D0.
    for (const auto& [var0, toggle, x, want] :
         {std::tuple{0, 1, 2, 0u}, {1, 0, 2, 1u}, {1, 0, 4, 0u}, {3, 1, 4, 1u}, {3, 0, 2, 0u}}) {
        SCOPED_TRACE(testing::Message() << var0 << " " << toggle << " " << x);
        ram.put16(k_block + 34, std::uint16_t(var0)).put8(0xFFF4B6, std::uint8_t(toggle));
        ram.put16(k_boss + 62, std::uint16_t(x));
        EXPECT_EQ(on(0x01A158).cpu.d[0] & 0xFFFF, want);
    }
    // At tint level 3 the sprite's attribute word gains 0xE000 (0x0801 becomes 0xE801); at level 0
    // it is unchanged.
    for (const auto& [level, attr] : {std::pair{0, 0x0801}, {3, 0xE801}}) {
        stand_ins().tint_level = std::uint8_t(level);
        ram.put16(k_sprite + 56, 0x0801);
        on(0x01A182);
        EXPECT_EQ(ram.get16(k_sprite + 56), attr);
    }
    // D0 is the part's attribute bit 11: set in 0x0800, clear in 0xF7FF.
    for (const auto& [attr, want] : {std::pair{0x0800, 1u}, {0xF7FF, 0u}}) {
        ram.put16(k_part + 56, std::uint16_t(attr));
        EXPECT_EQ(on(0x019626).cpu.d[0], want);
    }
}

// Along the aim: the entry of aim / 2, its offsets and D3; the effect
// script is the long at A2. The lob marks the player and starts 65 px
// above her drawn point; no target fires nothing.
TEST_F(TessalyTest, Shots)
{
    // Aim 13 takes entry 6 of 8 bytes, at +48: offsets (-10, 20) from the boss give the fire point
    // (190, 170), and the long is D3.
    rom.put16(0x01A28E + 48, std::uint16_t(-10)).put16(0x01A28E + 50, 20).put32(0x01A28E + 52, 0x00012345);
    ram.put16(k_sprite + 34, 13);
    Cpu in = regs();
    in.a[2] = 0x060000;
    RunResult r = run(0x01A25C, in);
    const Cpu& fx = entry_of(0x0091F0);
    EXPECT_EQ(fx.d[4], 190u << 16);
    EXPECT_EQ(fx.d[5], 170u << 16);
    EXPECT_EQ(fx.d[2], 0u);
    EXPECT_EQ(fx.d[3], 0x00012345u);
    EXPECT_EQ(r.cpu.a[2], 0x060004u);

    SetUp();
    on(0x01A34E);
    EXPECT_TRUE(entered().empty());
    target(true, 321, 123);
    ram.put16(k_boss + 78, 210).put16(k_boss + 80, 100);
    on(0x01A34E);
    const Cpu& lob = entry_of(0x0091F2);
    EXPECT_EQ(lob.a[0], 0x01AB76u);
    EXPECT_EQ(lob.d[4], 210u << 16);
    EXPECT_EQ(lob.d[5], 35u << 16);
    EXPECT_EQ(lob.d[2] | lob.d[3], 0u);
    EXPECT_EQ(ram.get16(0xFFDF96), 321);
    EXPECT_EQ(ram.get16(0xFFDF9A), 123);
}

// The spawn enters 0x008E58 with her script at 0x018066 in A2 and returns with D0 cleared.
TEST_F(TessalyTest, SpawnIsABossWithHerScript)
{
    RunResult r = run(0x01805A);
    EXPECT_EQ(entry_of(0x008E58).a[2], 0x018066u);
    EXPECT_EQ(r.cpu.d[0], 0u);
}

}  // namespace
