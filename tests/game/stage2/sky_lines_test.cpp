// The flight's line effects: the sky's two layers on alternate lines of
// plane B, the wobble table from the sine table, and the cloud bank's
// plane A lines.
#include <gtest/gtest.h>

#include "tests/game/stage2/flight_kit.h"

using namespace vt::test;
using namespace flight_kit;

namespace {

constexpr std::uint32_t k_draw_sky = 0x033448, k_cloud_bank = 0x033490, k_build_wobble = 0x0334B4,
                        k_bank_lines = 0x0334E2, k_scroll_step = 0x012A28;
constexpr std::uint32_t k_sky_fast = 0xFFFFF590, k_sky_slow = 0xFFFFF592, k_phase = 0xFFFFF594,
                        k_wobble = 0xFFFF9400, k_lines_a = 0xFFFFE1D2, k_lines_b = 0xFFFFE392,
                        k_vscroll_a = 0xFFFFDFB6, k_vscroll_b = 0xFFFFDFB8, k_view_y = 0xFFFFDFF4,
                        k_toggle = 0xFFFFF4B6, k_sine = 0x059B22;

class SkyLines : public FlightTest {};

struct SkyCase {
    std::uint8_t toggle;
    std::uint32_t view_y;
    std::uint16_t m;
    bool fast_on_odd;
};

TEST_F(SkyLines, LayersAlternateByToggleAndParity)
{
    const SkyCase cases[] = {
        {0x00, 0x00010000, 0, false},       // 1.0 px: each shift truncates to 0
        {0x00, 0x00080000, 7, true},        // 8.0 px: 4 + 2 + 1, odd
        {0xFF, 0x00080000, 7, false},       // the toggle flips it back
        {0xFF, 0x00000000, 0, true},
        {0x00, 0xFFF80000, 0xFFF9, true},   // -8.0 px: -4 - 2 - 1
        {0x00, 0x0003FFFF, 1, true},        // 3.99 px: 1 + 0 + 0, each shift truncated
    };
    for (const SkyCase& c : cases) {
        SCOPED_TRACE(c.view_y);
        ram.put8(k_toggle, c.toggle);
        ram.put32(k_view_y, c.view_y);
        ram.put16(k_sky_fast, 0x8003);  // wraps to $7FFC
        ram.put16(k_sky_slow, 0x0010);
        Cpu in;
        in.d[1] = 0x11111111, in.d[3] = 0x33333333, in.a[1] = 0xA1A1A1A1;
        const RunResult r = run(k_draw_sky, in);
        const std::uint16_t fast = 0x7FFC, slow = 0x000D;
        EXPECT_EQ(ram.get16(k_sky_fast), fast);
        EXPECT_EQ(ram.get16(k_sky_slow), slow);
        EXPECT_EQ(ram.get16(k_vscroll_b), c.m);
        EXPECT_EQ(std::uint16_t(r.cpu.d[2]), c.m);
        EXPECT_EQ(r.cpu.d[3], 0x33333300u | std::uint8_t((c.toggle ^ std::uint8_t(c.m)) >> 1));
        EXPECT_EQ(r.cpu.d[1], 0x11111111u);
        EXPECT_EQ(r.cpu.a[1], 0xA1A1A1A1u);
        const std::uint16_t even = c.fast_on_odd ? slow : fast, odd = c.fast_on_odd ? fast : slow;
        int wrong = 0;
        for (int line = 0; line < 224; ++line)
            wrong += ram.get16(k_lines_b + 2 * line) != (line % 2 ? odd : even);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(r.cpu.a[0], k_lines_b + 448);
    }
}

// Entry j of the first period is the high byte of sine word 2j, over 16;
// entries 256-479 repeat 0-223 and the word after the table is untouched.
TEST_F(SkyLines, WobbleTableFromEveryOtherSineWord)
{
    for (int j = 0; j < 256; ++j) {
        rom.put16(k_sine + 4 * j, std::uint16_t(std::uint8_t(j - 128) << 8 | 0xFF));
        rom.put16(k_sine + 4 * j + 2, 0x7F7F);  // the words skipped
    }
    ram.put16(k_wobble + 960, 0x1234);
    const RunResult r = run(k_build_wobble);
    int wrong = 0;
    for (int e = 0; e < 480; ++e) {
        const int j = e < 256 ? e : e - 256;
        wrong += std::int16_t(ram.get16(k_wobble + 2 * e)) != (j - 128) >> 4;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(std::int16_t(ram.get16(k_wobble)), -8);
    EXPECT_EQ(std::int16_t(ram.get16(k_wobble + 2 * 255)), 7);
    EXPECT_EQ(ram.get16(k_wobble + 960), 0x1234);
    EXPECT_EQ(std::uint16_t(r.cpu.d[7]), 0xFFFF);
    EXPECT_EQ(r.cpu.a[0], k_sine + 224 * 4);
    EXPECT_EQ(r.cpu.a[1], k_wobble + 960);
}

struct BankCase {
    std::uint16_t plane_row, layer_y, layer_x, phase;
    std::uint16_t v;
    int first;  // the wobble entry of line 0
};

// Line s = wobble[first + s] - (X - 32); the phase steps by 2 first.
TEST_F(SkyLines, CloudBankLinesFollowLayerAndPhase)
{
    const BankCase cases[] = {
        {3, 0x0025, 32, 0, 45, 46},          // X 32: the bare offsets
        {0, 0x0000, 100, 0xFFFE, 16, 16},    // the phase wraps to 0
        {28, 0x000F, 0x8000, 0x01FE, 255, 255},  // the highest first entry: reads up to 478
    };
    for (const BankCase& c : cases) {
        SCOPED_TRACE(c.v);
        for (int e = 0; e < 480; ++e) ram.put16(k_wobble + 2 * e, std::uint16_t(e * 3));
        ram.put16(k_wobble + 960, 0xDEAD);
        ram.put16(k_layer_a, c.layer_x);
        ram.put16(k_layer_a + 2, c.layer_y);
        ram.put16(k_layer_a + 52, c.plane_row);
        ram.put16(k_phase, c.phase);
        Cpu in;
        in.a[6] = k_layer_a;
        const RunResult r = run(k_bank_lines, in);
        EXPECT_EQ(ram.get16(k_phase), std::uint16_t(c.phase + 2));
        EXPECT_EQ(ram.get16(k_vscroll_a), c.v);
        const std::uint16_t shift = std::uint16_t(c.layer_x - 32);
        EXPECT_EQ(std::uint16_t(r.cpu.d[1]), shift);
        int wrong = 0;
        for (int s = 0; s < 224; ++s)
            wrong += ram.get16(k_lines_a + 2 * s) != std::uint16_t((c.first + s) * 3 - shift);
        EXPECT_EQ(wrong, 0);
        const std::uint16_t last = std::uint16_t((c.first + 223) * 3 - shift);
        EXPECT_EQ(r.cpu.d[0], last);
        EXPECT_EQ(r.cpu.a[0], k_wobble + 2u * (c.first + 224));
        EXPECT_EQ(r.cpu.a[1], k_lines_a + 448);
        EXPECT_EQ((r.cpu.sr & 0x08) != 0, std::int16_t(last) < 0);  // N and Z from the last word
        EXPECT_EQ((r.cpu.sr & 0x04) != 0, last == 0);
    }
}

// The bank moves one pixel and levels with the view's whole pixels before
// its lines are drawn.
TEST_F(SkyLines, ScrollCloudBankStepsTheLayer)
{
    ram.put32(k_view_y, 0x0005C000);
    ram.put16(k_layer_a + 2, 0x0009);
    ram.put16(k_layer_a, 40);
    const RunResult r = run(k_cloud_bank);
    EXPECT_EQ(ram.get16(k_layer_a + 4), 1);
    EXPECT_EQ(std::int16_t(ram.get16(k_layer_a + 6)), -4);
    EXPECT_EQ(lift_kit::entry_of(k_scroll_step).cpu.a[6], k_layer_a);
    EXPECT_EQ(calls_of(k_bank_lines), 1);
    EXPECT_EQ(r.cpu.a[6], k_layer_a);
    EXPECT_EQ(std::uint16_t(r.cpu.d[1]), 8);
}

}  // namespace
