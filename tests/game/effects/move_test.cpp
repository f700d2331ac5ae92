// Effect movement: the polar lookup and the draw position, the movement
// steps, the polar fold, the saves of the draw position and the bounces.
// The sine table holds entry i = 16i - 4096, so each product shows the
// entry it read.
#include <gtest/gtest.h>

#include "tests/game/effects/vm4_fixture.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t S = 0x060000;
constexpr std::uint32_t k_sine = 0x059B22;
constexpr std::uint16_t save_draw_pos = 0x57C0, child_save_draw_pos = 0x57F6, set_xy_from_draw = 0x61FC,
                        spawn_at_draw_pos = 0x6238, calc_draw_pos_op = 0x6240, bounce_y = 0x6276, move = 0x6286,
                        move_polar = 0x62E2, move_xy = 0x632E, load_xy = 0x634E, polar_to_xy = 0x635A,
                        bounce_y_random = 0x63E2;
constexpr std::uint32_t calc_draw_pos = 0x00624C;

std::int32_t entry(std::uint32_t i) { return std::int32_t(16 * i) - 4096; }
// The products r x cos and r x sin of a heading's whole part.
std::uint32_t rcos(std::int16_t r, std::uint16_t h) { return std::uint32_t(r * entry(((h >> 1) & 0x1FF) + 128)); }
std::uint32_t rsin(std::int16_t r, std::uint16_t h) { return std::uint32_t(r * entry((h >> 1) & 0x1FF)); }

enum Field : std::uint32_t { radius = 38, heading = 42, x = 46, y = 50, vel = 54, accel = 70 };

class Vm4MoveTest : public Vm4Test {
protected:
    void SetUp() override
    {
        Vm4Test::SetUp();
        for (std::uint32_t i = 0; i < 640; ++i) rom.put16(k_sine + 2 * i, std::uint16_t(entry(i)));
        Script(S).op(op4::ret).plant(rom);
        self = effect(0);
    }
    // One opcode on `self` with A4 at a lone Return.
    RunResult op(std::uint16_t code, Cpu in = {})
    {
        in.a[4] = S;
        if (in.a[5] == 0) in.a[5] = self;
        in.a[6] = self;
        return run(code, in);
    }
    std::uint32_t self = 0;
};

}  // namespace

// D4/D5 = X + r cos, Y + r sin for the entry the heading's whole part
// names; a whole part of 0 adds nothing and leaves D1.
TEST_F(Vm4MoveTest, DrawPositionReadsTheEntryOfTheHeadingsWholePart)
{
    struct Case {
        std::uint32_t radius, heading;
        std::uint32_t dx, dy;  // expected offsets
    };
    const Case cases[] = {
        {0x00030000, 0x00010000, rcos(3, 0), rsin(3, 0)},           // heading 1 reads entry 0
        {0x00030000, 0x04280000, rcos(3, 0x28), rsin(3, 0x28)},     // 1,024 + h reads h
        {0x00020000, 0xFFFE0000, std::uint32_t(2 * entry(639)), std::uint32_t(2 * entry(511))},
        {0xFFFF0000, 0x00100000, std::uint32_t(-entry(136)), std::uint32_t(-entry(8))},  // r = -1
        {0x0000FFFF, 0x00100000, 0, 0},                              // no whole part
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        ram.put32(self + radius, c.radius).put32(self + heading, c.heading);
        ram.put32(self + x, 0x00101234).put32(self + y, 0x00205678);
        Cpu in;
        in.d[0] = 0xAAAA5555;
        in.d[1] = 0xBBBB6666;
        in.a[6] = self;
        const RunResult r = run(calc_draw_pos, in);
        Cpu want = in;
        want.d[4] = 0x00101234 + c.dx;
        want.d[5] = 0x00205678 + c.dy;
        if (c.radius >> 16) {
            want.d[0] = c.dx;
            want.d[1] = c.dy;
        } else {
            want.d[0] = 0xAAAA0000;
        }
        EXPECT_TRUE(same_cpu(want, r.cpu));
    }
}

// Velocity first, then position with the new velocity, on all four axes.
TEST_F(Vm4MoveTest, MoveIntegratesEveryAxis)
{
    // Acceleration 0: each position moves by its velocity.
    const std::uint32_t v[4] = {0x00018000, 0x00020000, 0xFFFF4000, 0x00030001};
    for (std::uint32_t k = 0; k < 4; ++k) ram.put32(self + vel + 4 * k, v[k]).put32(self + radius + 4 * k, 0x10 << 16);
    ram.put16(self + 86, 0x1111).put16(self + 88, 0x2222);
    for (std::uint32_t n = 1; n <= 3; ++n) op(move);
    for (std::uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ram.get32(self + radius + 4 * k), (0x10u << 16) + 3 * v[k]);
    EXPECT_EQ(ram.get16(self + 86), 0x1111);
    EXPECT_EQ(ram.get16(self + 88), 0x2222);

    // From rest with acceleration a: a n(n+1)/2 after n steps; the draw
    // position's whole pixels in the low words of D4/D5.
    SetUp();
    const std::uint32_t a = 0x00001800;
    for (std::uint32_t k = 0; k < 4; ++k) ram.put32(self + accel + 4 * k, a);
    ram.put32(self + radius, 0x00020000);
    RunResult r;
    for (std::uint32_t n = 1; n <= 5; ++n) {
        r = op(move);
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::uint32_t base = k == 0 ? 0x00020000 : 0;
            EXPECT_EQ(ram.get32(self + radius + 4 * k), base + a * n * (n + 1) / 2) << n;
            EXPECT_EQ(ram.get32(self + vel + 4 * k), a * n);
        }
    }
    const std::uint32_t rad = ram.get16(self + radius), h = ram.get16(self + heading);
    const std::uint32_t dx = ram.get32(self + x) + rcos(std::int16_t(rad), std::uint16_t(h));
    const std::uint32_t dy = ram.get32(self + y) + rsin(std::int16_t(rad), std::uint16_t(h));
    EXPECT_EQ(r.cpu.d[4], dx << 16 | dx >> 16);
    EXPECT_EQ(r.cpu.d[5], dy << 16 | dy >> 16);
    EXPECT_EQ(r.cpu.d[0], rcos(std::int16_t(rad), std::uint16_t(h)));
    EXPECT_EQ(r.cpu.a[0], op4::ret);
}

// MovePolar adds the products' whole parts to whole X/Y (no carry of the
// fractions); CalcDrawPos carries them.
TEST_F(Vm4MoveTest, MovePolarDropsTheFractionsThatCalcDrawPosCarries)
{
    // r = 6 against a cosine of $4000: r x cos = $00018000.
    for (std::uint32_t i = 0; i < 640; ++i) rom.put16(k_sine + 2 * i, 0);
    rom.put16(k_sine + 256, 0x4000);  // cos of heading 0
    ram.put32(self + radius, 0x00060000).put32(self + x, 0x0010FFFF).put32(self + y, 0x00200000);
    Cpu in;
    in.d[4] = 0x12340000;
    const RunResult p = op(move_polar, in);
    EXPECT_EQ(p.cpu.d[4], 0x80000011u);  // $00018000 exchanged, + $10
    EXPECT_EQ(p.cpu.d[5] & 0xFFFF, 0x20u);
    EXPECT_EQ(ram.get32(self + x), 0x0010FFFFu);
    const RunResult c = op(calc_draw_pos_op);
    EXPECT_EQ(c.cpu.d[4] & 0xFFFF, 0x12u);
    EXPECT_EQ(c.cpu.d[4] >> 16, 0x7FFFu);
    const RunResult s = op(spawn_at_draw_pos);
    EXPECT_EQ(s.cpu.d[4], 0x00127FFFu);
    // SetXYFromDraw after CalcDrawPos: whole pixels, old fractions.
    Cpu set;
    set.d[4] = 0xDEAD0042;
    set.d[5] = 0xBEEF0043;
    op(set_xy_from_draw, set);
    EXPECT_EQ(ram.get32(self + x), 0x0042FFFFu);
    EXPECT_EQ(ram.get32(self + y), 0x00430000u);
}

TEST_F(Vm4MoveTest, MoveXYAndLoadXYGiveWholePixelsAndKeepTheHighWords)
{
    ram.put32(self + radius, 0x00050000).put32(self + x, 0x00108000).put32(self + y, 0xFFF08000);
    ram.put32(self + vel + 8, 0x00008000).put32(self + accel + 8, 0x00008000);
    ram.put32(self + vel + 12, 0xFFFF0000);
    Cpu in;
    in.d[4] = 0xAAAA0000;
    in.d[5] = 0xBBBB0000;
    const RunResult m = op(move_xy, in);
    EXPECT_EQ(ram.get32(self + x), 0x00118000u);
    EXPECT_EQ(ram.get32(self + vel + 8), 0x00010000u);
    EXPECT_EQ(m.cpu.d[4], 0xAAAA0011u);
    EXPECT_EQ(m.cpu.d[5], 0xBBBBFFEFu);
    EXPECT_EQ(m.cpu.d[0], 0xFFFF0000u);
    EXPECT_EQ(ram.get32(self + radius), 0x00050000u);
    const RunResult l = op(load_xy, in);
    EXPECT_EQ(l.cpu.d[4], 0xAAAA0011u);
    EXPECT_EQ(ram.get32(self + x), 0x00118000u);
}

// The fold keeps the draw position; a radius velocity under one pixel is
// lost; the heading stays.
TEST_F(Vm4MoveTest, PolarToXYKeepsTheDrawPosition)
{
    for (const std::uint32_t rv : {0x00020000u, 0x00008000u}) {
        SCOPED_TRACE(rv);
        SetUp();
        ram.put32(self + radius, 0x00030000).put32(self + heading, 0x00500000).put32(self + x, 0x00100000);
        ram.put32(self + vel, rv).put32(self + accel, 0x00001000).put32(self + vel + 8, 0x00010000);
        const RunResult before = op(calc_draw_pos_op);
        op(polar_to_xy);
        const RunResult after = op(calc_draw_pos_op);
        EXPECT_EQ(after.cpu.d[4], before.cpu.d[4]);
        EXPECT_EQ(after.cpu.d[5], before.cpu.d[5]);
        const std::int16_t s = std::int16_t(rv >> 16);
        EXPECT_EQ(ram.get32(self + vel + 8), 0x00010000u + rcos(s, 0x50));
        EXPECT_EQ(ram.get32(self + vel + 12), rsin(s, 0x50));
        EXPECT_EQ(ram.get32(self + radius) | ram.get32(self + vel) | ram.get32(self + accel), 0u);
        EXPECT_EQ(ram.get32(self + heading), 0x00500000u);
    }
}

// SaveDrawPos: the object's radius and position with the heading of A5;
// ChildSaveDrawPos saves A5's and sets N and Z from D7.
TEST_F(Vm4MoveTest, SavesOfTheDrawPosition)
{
    const std::uint32_t child = effect(0);
    ram.put32(self + radius, 0x00020000).put32(self + heading, 0x00100000);
    ram.put32(self + x, 0x00400000).put32(self + y, 0x00300000);
    ram.put32(child + heading, 0x00200000).put32(child + radius, 0xFFFF0000);
    ram.put32(child + x, 0x00050000).put32(child + y, 0xFFFF0000);
    Cpu in;
    in.a[5] = child;
    const RunResult r = op(save_draw_pos, in);
    const std::uint32_t dx = 0x00400000 + rcos(2, 0x20), dy = 0x00300000 + rsin(2, 0x20);
    EXPECT_EQ(ram.get16(self + 86), dx >> 16);
    EXPECT_EQ(ram.get16(self + 88), dy >> 16);
    EXPECT_EQ(r.cpu.d[6], dx << 16 | dx >> 16);

    in.cc("X----");
    const RunResult c = op(child_save_draw_pos, in);
    const std::uint32_t cy = 0xFFFF0000 + rsin(-1, 0x20);
    EXPECT_EQ(ram.get16(child + 88), cy >> 16);
    Cpu want = in;
    want.d[0] = rcos(-1, 0x20);
    want.d[1] = rsin(-1, 0x20);
    want.d[6] = c.cpu.d[6];
    want.d[7] = cy << 16 | cy >> 16;
    want.a[0] = op4::ret;
    want.a[4] = S + 2;
    want.a[6] = self;
    want.cc(std::int32_t(want.d[7]) < 0 ? "XN---" : "X----");
    EXPECT_TRUE(same_cpu(want, c.cpu));

    // No whole radius: no offset, D1 untouched, Z from a zero D7.
    ram.put32(child + radius, 0x0000FFFF).put32(child + x, 0).put32(child + y, 0);
    in.d[1] = 0x12345678;
    const RunResult z = op(child_save_draw_pos, in);
    EXPECT_EQ(z.cpu.d[1], 0x12345678u);
    EXPECT_EQ(z.cpu.sr & 0x1F, 0x14);  // X and Z
}

TEST_F(Vm4MoveTest, Bounces)
{
    struct Case {
        std::uint16_t code;
        std::uint32_t v;
        std::uint16_t draw;
        std::uint32_t want;
    };
    const Case cases[] = {
        {bounce_y, 0x00000001, 0, 0},
        {bounce_y, 0xFFFFFFFF, 0, 1},
        {bounce_y, 0x00030000, 0, 0xFFFE8000},
        {bounce_y_random, 0x00040000, 0x4000, 0xFFFE0000},
        {bounce_y_random, 0x00040000, 0x3FFF, 0u - (0x00020000 + 2 * 16383)},
        {bounce_y_random, 0xFFFFFFFF, 0x0001, 0u - (0xFFFFFFFF + 0xFFFF)},  // upward: no guard
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        SetUp();
        ram.put32(self + vel + 12, c.v);
        draws().assign({c.draw});
        const RunResult r = op(c.code);
        EXPECT_EQ(ram.get32(self + vel + 12), c.want);
        EXPECT_EQ(r.cpu.d[0], c.want);
        EXPECT_EQ(draw_count(), c.code == bounce_y_random ? 1 : 0);
    }
}
