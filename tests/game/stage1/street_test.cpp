// The street's scenery: the facade position and its period, the sign shift,
// the five plane B bands, the waving and swaying plane A bands (with the
// bands that have no lines at large view Y), the fire start's windows and
// the V-int's fire frames and sign panels through the ports.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/framework/framework.h"
#include "game/stage1/stage1.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "tests/game/stage1/stage1_stand_ins.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_vint_facade = 0x015C5E, k_draw_sign = 0x015CA6,
                        k_update = 0x015D34, k_facade_lines = 0x015D90, k_start_fire = 0x015E22,
                        k_sway = 0x015E7E, k_wave = 0x015EEE;
constexpr std::uint16_t k_mark = 0xEEEE;

std::uint32_t facade_of(std::uint32_t v) { return v + (v >> 3) - (v >> 5); }

// The smallest view X whose facade position has these 1/128 px units.
std::uint32_t view_for(std::uint32_t units)
{
    std::uint32_t lo = 0, hi = 0x7FFFFFFF;
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if ((facade_of(mid) >> 9) < units)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::uint16_t hi(std::uint32_t v) { return std::uint16_t(v >> 16); }

class StreetTest : public stage1_test::Stage1Test {
protected:
    void SetUp() override
    {
        Stage1Test::SetUp();
        for (int i = 0; i < 2 * 224; ++i) ram.put16(0xFFE1D2 + 2 * std::uint32_t(i), k_mark);
        sine_all(0x2000);
    }
    void sine_all(std::uint16_t w)
    {
        for (std::uint32_t i = 0; i < 512; ++i) rom.put16(k_sine_base + 2 * i, w);
    }
    void view(std::uint32_t x, std::int16_t y)
    {
        ViewX() = std::int32_t(x);
        ViewY() = std::int32_t(std::uint32_t(std::uint16_t(y)) << 16);
    }
    std::uint16_t line_a(int i) { return ram.get16(0xFFE1D2 + 2 * std::uint32_t(i)); }
    std::uint16_t line_b(int i) { return ram.get16(0xFFE392 + 2 * std::uint32_t(i)); }
    static Cpu ports()
    {
        Cpu in;
        in.a[0] = 0xC00004;
        in.a[1] = 0xC00000;
        in.a[2] = 0xFFFF9910;
        return in;
    }
};

// The period boundary at 180 px: exactly there the scroll is +180 px and
// the index the next period's; 1/128 px less, the negative position and
// the same index.
TEST_F(StreetTest, HalfPeriodBoundaryPicksScrollAndIndex)
{
    struct Case {
        std::uint32_t units;  // 1/128 px into the facade
        std::int32_t scroll;
        std::int16_t period;
    } cases[] = {
        {23040, 0xB40000, 1},
        {23039, -(0xB40000 - 0x200), 0},
        {46080 + 23040, 0xB40000, 2},
        {46080, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        SetUp();
        StreetFxState() = -1;
        view(view_for(c.units), 0);
        run(k_update);
        EXPECT_EQ(FacadeX(), facade_of(view_for(c.units)));
        EXPECT_EQ(FacadeScroll(), c.scroll);
        EXPECT_EQ(FacadePeriod(), c.period);
    }
}

// Signs 2 and 3 move to 0 and 1 once however many periods were passed;
// an index that is not greater shifts nothing.
TEST_F(StreetTest, PassingPeriodsShiftsTheSignsOnce)
{
    struct Case {
        std::int16_t period_before;
        std::uint32_t units;
        std::vector<std::uint8_t> wanted;
        std::int16_t period_after;
    } cases[] = {
        {0, 2 * 46080 + 100, {3, 4, 0, 0}, 2},
        {0, 46080 + 100, {3, 4, 0, 0}, 1},
        {2, 2 * 46080 + 100, {1, 2, 3, 4}, 2},
        {3, 2 * 46080 + 100, {1, 2, 3, 4}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period_before);
        SetUp();
        StreetFxState() = -1;
        FacadePeriod() = c.period_before;
        ram.bytes(0xFFF4FA, {1, 2, 3, 4});
        view(view_for(c.units), 0);
        run(k_update);
        EXPECT_EQ(ram.get(0xFFF4FA, 4), c.wanted);
        EXPECT_EQ(FacadePeriod(), c.period_after);
    }
}

// Bands of 88 - vy, 16, 8, 64 and vy + 48 lines: each band a ramp of its
// own step; the fourth starts 24 steps of band 1 past band 1's end.
TEST_F(StreetTest, FacadeBandsFollowTheViewY)
{
    const std::int32_t e = 0xB40000;  // 180 px
    const std::uint32_t s1 = std::uint32_t(-16 * (e / 14112)), s2 = 16 * (e / 5280), s3 = std::uint32_t(-16 * (e / 7200)),
                        s5 = 16 * (e / 6480);
    for (const std::int16_t vy : {std::int16_t(0), std::int16_t(10)}) {
        SCOPED_TRACE(vy);
        SetUp();
        FacadeScroll() = e;
        view(0, vy);
        const RunResult r = run(k_facade_lines);
        struct Band {
            int lines;
            std::uint32_t start, step;
        };
        const std::uint32_t b1 = std::uint32_t(e) - 0xAF8000 + std::uint32_t(vy) * s1;
        const std::uint32_t end1 = b1 + std::uint32_t(88 - vy) * s1;
        const std::uint32_t b4 = end1 + 24 * s1;
        const Band bands[] = {{88 - vy, b1, s1}, {16, end1, s2}, {8, end1 + 15 * s2, s3},
                              {64, b4, s1},      {48 + vy, b4 + 64 * s1, s5}};
        int line = 0;
        for (const Band& b : bands)
            for (int i = 0; i < b.lines; ++i, ++line)
                ASSERT_EQ(line_b(line), hi(b.start + std::uint32_t(i) * b.step)) << "line " << line;
        EXPECT_EQ(line, 224);
        EXPECT_EQ(r.cpu.d[1], s5);
        EXPECT_EQ(r.cpu.d[2], std::uint32_t(e));
        EXPECT_EQ(r.cpu.d[3], end1);
        EXPECT_EQ(r.cpu.d[4], 24 * s1);
        EXPECT_EQ(r.cpu.d[6] & 0xFFFF, 0xFFFFu);
    }
}

// A band count outside 0-224 is the fill's fatal: vy above 88 or below -48.
TEST_F(StreetTest, ViewYOutsideTheBandsIsFatal)
{
    for (const std::int16_t vy : {std::int16_t(88), std::int16_t(-48)}) {
        SetUp();
        view(0, vy);
        run(k_facade_lines);
        EXPECT_NE(line_b(223), k_mark) << vy;
    }
    for (const std::int16_t vy : {std::int16_t(89), std::int16_t(-49)}) {
        EXPECT_DEATH(
            {
                SetUp();
                view(0, vy);
                run(k_facade_lines);
            },
            "Mem_FillRamp: displacement")
            << vy;
    }
}

// The wave: 48 - vy lines of (sine >> 10) - facade X with bit 0 from the
// frame toggle; from vy 48 on no line at all, the phase still stepping.
TEST_F(StreetTest, WaveLinesTakeBitZeroFromTheFrameToggle)
{
    struct Case {
        std::uint16_t sine;
        std::uint8_t toggle;
        std::uint16_t value;
    } cases[] = {
        {0x0C00, 0, 0xFFF2}, {0x0C00, 0xFF, 0xFFF3}, {0x0800, 0, 0xFFF2}, {0x0800, 0xFF, 0xFFF3},
    };
    for (const Case& c : cases) {
        SetUp();
        sine_all(c.sine);
        FrameToggle() = c.toggle;
        FacadeX() = 0x00108000;  // x = 16
        view(0, 10);
        SkyWavePhase() = 0x0100;
        const RunResult r = run(k_wave);
        EXPECT_EQ(line_a(0), c.value);
        EXPECT_EQ(line_a(37), c.value);
        EXPECT_EQ(line_a(38), k_mark);
        EXPECT_EQ(SkyWavePhase(), 0x0102);
        EXPECT_EQ(r.cpu.d[1] & 0xFFFF, std::uint32_t(0x0102 + 24 * 10 + 24 * 38) & 0xFFFF);
        EXPECT_EQ(r.cpu.d[6], 240u);
    }
    for (const std::int16_t vy : {std::int16_t(48), std::int16_t(60)}) {
        SetUp();
        view(0, vy);
        const RunResult r = run(k_wave);
        EXPECT_EQ(line_a(0), k_mark) << vy;
        EXPECT_EQ(ram.get16(0xFFE1D0), 0u) << vy;  // nothing before the table either
        EXPECT_EQ(SkyWavePhase(), 2);
        EXPECT_EQ(r.cpu.d[1] & 0xFFFF, std::uint32_t(2 + 24 * vy) & 0xFFFF);
        EXPECT_EQ(r.cpu.d[6], std::uint32_t(24 * vy));
    }
}

// The fire: 80 - vy lines bottom-up from the frame's X offset, leaning by
// the sway step; 160 px or more left of the facade origin nothing at all.
TEST_F(StreetTest, FireLinesSwayAndStopFarLeft)
{
    sine_all(0x3000);  // a step of 1/16 px a line
    FireXOffset() = 7;
    FireX() = 0x00200000;
    FacadeX() = 0x00200000;
    view(0, 0);
    RunResult r = run(k_sway);
    EXPECT_EQ(line_a(79), 7);
    EXPECT_EQ(line_a(0), 7 + 5);  // $8000 + 79 x $1000 = 5.4 px
    EXPECT_EQ(line_a(80), k_mark);
    EXPECT_EQ(FireSwayPhase(), 2);
    EXPECT_EQ(r.cpu.d[1], 0x1000u);
    EXPECT_EQ(r.cpu.d[4], 0u);

    struct Case {
        std::int32_t g;
        bool drawn;
    } cases[] = {{-0x9FFFFF, true}, {-0xA00000, false}, {-0x7FFFFFFF, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.g);
        SetUp();
        FacadeX() = 0x01000000;
        FireX() = std::uint32_t(0x01000000 + c.g);
        view(0, 0);
        run(k_sway);
        EXPECT_EQ(line_a(79) != k_mark, c.drawn);
        EXPECT_EQ(FireSwayPhase(), c.drawn ? 2 : 0);
    }
    for (const std::int16_t vy : {std::int16_t(80), std::int16_t(100)}) {
        SetUp();
        view(0, vy);
        run(k_sway);
        EXPECT_EQ(line_a(0), k_mark) << vy;
        EXPECT_EQ(ram.get16(0xFFE1D0), 0u) << vy;
        EXPECT_EQ(FireSwayPhase(), 2);
    }
}

// The street's frame ends in the band its state names.
TEST_F(StreetTest, StateChoosesThePlaneABand)
{
    struct Case {
        std::int8_t state;
        std::uint16_t wave, sway;
    } cases[] = {{0, 2, 0}, {1, 0, 2}, {2, 0, 2}, {-1, 0, 0}};
    for (const Case& c : cases) {
        SetUp();
        StreetFxState() = c.state;
        view(0, 0);
        run(k_update);
        EXPECT_EQ(SkyWavePhase(), c.wave) << int(c.state);
        EXPECT_EQ(FireSwayPhase(), c.sway) << int(c.state);
    }
}

// The window for a place r in the period, and FireX's whole pixels at the
// period's start plus its left edge; only a street without fire asks for
// one, a running fire is moved.
TEST_F(StreetTest, FireStartPicksTheWindow)
{
    struct Case {
        std::uint16_t r, left;
    } cases[] = {{0, 24}, {72, 24}, {73, 80}, {128, 80}, {200, 208}, {248, 208}, {249, 264}, {359, 264}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        SetUp();
        std::uint16_t x = 0;
        while (std::uint16_t(x + (x >> 3) - (x >> 5)) != 720 + c.r) ++x;
        FireX() = 0x1234ABCD;
        Cpu in;
        in.d[4] = 0x55550000u | x;
        in.d[2] = 0x77770000;
        const RunResult r = run(k_start_fire, in);
        EXPECT_EQ(r.cpu.d[1], 2u << 16 | c.r);
        EXPECT_EQ(r.cpu.d[2], 0x77770000u | c.left);
        EXPECT_EQ(r.cpu.d[0], 0u);
        EXPECT_TRUE(r.cpu.sr & 0x04);
        EXPECT_EQ(FireX(), std::uint32_t(720 + c.left) << 16 | 0xABCD);
        EXPECT_EQ(StreetFxState(), 2);
    }
    for (const std::int8_t state : {std::int8_t(1), std::int8_t(2), std::int8_t(-1)}) {
        SetUp();
        StreetFxState() = state;
        Cpu in;
        in.d[4] = 400;
        run(k_start_fire, in);
        EXPECT_EQ(StreetFxState(), state);
        EXPECT_NE(FireX(), 0u);
    }
}

// A fire record: its tiles' source address in the three DMA source
// registers, the command through the RAM scratch, its name rows plus the
// record's add word, then the next record (or the first after a last one).
TEST_F(StreetTest, FireFrameGoesOutThroughThePorts)
{
    FireArtBase() = 0xFF2000;
    ram.put32(0xFF2000, 0x100).put32(0xFF2004, 0x200);
    for (std::uint32_t i = 0; i < 14; ++i) ram.put32(0xFF2214 + 4 * i, 0x00200021);
    const std::uint32_t recs = 0x015A7E;
    for (const std::uint32_t r : {recs, recs + 20}) {
        rom.put16(r + 0, 0x0040).put32(r + 2, 0x60000083).put16(r + 6, 1).put16(r + 8, 0x0100);
        rom.put16(r + 10, 0x0010).put32(r + 12, 0x41000003).put16(r + 16, 0xFFFB);
        rom.put16(r + 18, r == recs ? 0 : 1);
    }
    FireAnimPtr() = recs;
    StreetFxState() = 1;
    run(k_vint_facade, ports());
    EXPECT_EQ(port_lines(),
              "W32 C00004 93909401\nW32 C00004 977F95A0\nW16 C00004 9690\nW16 C00004 6000\nW16 C00004 0083\n"
              "W32 C00004 41000003\nW32 C00000 01200121 x7\nW32 C00004 42000003\nW32 C00000 01200121 x7\n");
    EXPECT_EQ(ram.get32(0xFF9910), 0x60000083u);
    EXPECT_EQ(FireXOffset(), -5);
    EXPECT_EQ(FireAnimPtr(), recs + 20);
    run(k_vint_facade, ports());
    EXPECT_EQ(FireAnimPtr(), recs);
}

// The request blanks the fire rows and starts the animation; a busy frame
// sends nothing at all and the fire goes on at the next V-int.
TEST_F(StreetTest, FireRequestClearsAndBusyFramesWait)
{
    StreetFxState() = 2;
    FrameBusy() = 1;
    SignWanted()[0] = 8;
    run(k_vint_facade, ports());
    EXPECT_TRUE(port_trace().empty());
    EXPECT_EQ(StreetFxState(), 2);
    EXPECT_EQ(SignDrawn()[0], 0);
    FrameBusy() = 0;
    SignWanted()[0] = 0;
    run(k_vint_facade, ports());
    EXPECT_EQ(port_lines(), "W32 C00004 40000003\nW32 C00000 05FC05FC x384\n");
    EXPECT_EQ(StreetFxState(), 1);
}

// A sign is drawn from the slot of its state (state >> 3), 7 rows of 12
// name words plus the art's add, rows 216 bytes apart in the source and
// 256 in VRAM; equal wanted and drawn states draw nothing.
TEST_F(StreetTest, SignsRedrawOnlyWhenChanged)
{
    SignMapBase() = 0xFF3000;
    for (std::uint32_t sign = 0; sign < 4; ++sign)
        for (std::uint32_t slot = 0; slot < 3; ++slot)
            rom.put32(k_sign_table + 16 * sign + 8 * slot, 0x60000003 + (sign << 20) + (slot << 16))
                .put32(k_sign_table + 16 * sign + 8 * slot + 4, 0x40 * slot);
    for (std::uint32_t row = 0; row < 7; ++row) ram.put32(0xFF3040 + 216 * row, row + 1);
    StreetFxState() = -1;
    ram.bytes(0xFFF4FA, {0, 8, 0, 0}).bytes(0xFFF4FE, {0, 0, 0, 0});
    run(k_vint_facade, ports());
    std::string want;
    char line[64];
    for (std::uint32_t row = 0; row < 7; ++row) {
        std::snprintf(line, sizeof line, "W32 C00004 %08X\nW32 C00000 %08X\nW32 C00000 23122312 x5\n",
                      0x60110003u + (row << 24), 0x23122313u + row);
        want += line;
    }
    EXPECT_EQ(port_lines(), want);
    EXPECT_EQ(ram.get(0xFFF4FE, 4), (std::vector<std::uint8_t>{0, 8, 0, 0}));
    run(k_vint_facade, ports());
    EXPECT_TRUE(port_trace().empty());

    // A state of 16 takes the slot after slot 1: the next sign's first.
    Cpu in = ports();
    in.d[0] = 0xFF10;
    in.a[4] = k_sign_table;
    run(k_draw_sign, in);
    EXPECT_EQ(port_trace().front().value, 0x60100003u);
}

}  // namespace
