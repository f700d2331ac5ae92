// The street replica and the fire lines: the console's divide rule, the
// facade's line blocks, the scene test, the older panel states on the left,
// the replica's line walk against its pixel-at-a-time form, and the fire
// lines' clamp.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "enhance/ws_check.h"
#include "enhance/ws_draw.h"
#include "enhance/ws_street.h"
#include "tests/enhance/wide_fixture.h"

using namespace vt::test;

namespace {

// The expected results show the rule: a quotient that fits in 16 bits is truncated toward zero
// (1000000 / 14112 = 70.86 gives 70, the negative case -70); one that does not fit gives back the
// dividend's own low word. For example, 0x12345678 / 5280 is 57844, past 32767, so the result is
// 0x5678. And 32768 x 6480 = 0x0CA80000 divided by 6480 is 32768, one past the range, so the
// result is 0.
TEST(StreetDivide, AQuotientOutOfRangeTakesTheLowWord)
{
    struct Case {
        std::int32_t value, divisor;
        std::int16_t result;
    };
    for (const Case& c : {Case{1000000, 14112, 70}, Case{-1000000, 14112, -70}, Case{0x12345678, 5280, 0x5678},
                          Case{std::int32_t(0x80001234u), 7200, 0x1234}, Case{32767 * 6480, 6480, 32767},
                          Case{32768 * 6480, 6480, 0}})
        EXPECT_EQ(ws::divs(c.value, c.divisor), c.result) << c.value << " / " << c.divisor;
}

// The expectations rebuild the accumulator independently: it starts at P - 0xAF8000, moves by one
// block constant per line, and only its high word reaches out[].
TEST(StreetFacade, ItsFiveBlocksAtViewPositionZero)
{
    // k1 = 16 x 4755, k2 = 16 x 12710, k3 = 16 x 9320, k4 = 16 x 10356.
    const std::int32_t P = 0x04000000;
    std::int16_t out[224];
    ASSERT_TRUE(ws::facade_lines(unsigned(P), 0, out));
    const std::uint32_t k1 = 16 * 4755, k2 = 16 * 12710, k3 = 16 * 9320, k4 = 16 * 10356;
    const std::uint32_t a = std::uint32_t(P) - 0xAF8000u, a88 = a - 88 * k1;
    const std::uint32_t b = a88 + 24 * std::uint32_t(std::int32_t(std::int16_t(-std::int32_t(k1)))), c = b - 64 * k1;
    // hi keeps the upper 16 bits as a signed word, the part a line's scroll value takes.
    auto hi = [](std::uint32_t v) { return std::int16_t(v >> 16); };
    // First and last line of each block: 88 falling, 16 rising, 8 falling,
    // 64 of the fourth and 48 of the last.
    const std::vector<std::pair<int, std::int16_t>> ends = {
        {0, hi(a)},           {87, hi(a - 87 * k1)},        {88, hi(a88)},      {103, hi(a88 + 15 * k2)},
        {104, hi(a88 + 15 * k2)}, {111, hi(a88 + 15 * k2 - 7 * k3)}, {112, hi(b)}, {175, hi(b - 63 * k1)},
        {176, hi(c)},         {223, hi(c + 47 * k4)},
    };
    for (const auto& [line, value] : ends) EXPECT_EQ(out[line], value) << line;
    // View positions 0 to 88 are accepted; 89 and -1 fall outside and return false.
    EXPECT_FALSE(ws::facade_lines(unsigned(P), 89, out));
    EXPECT_FALSE(ws::facade_lines(unsigned(P), -1, out));
    EXPECT_TRUE(ws::facade_lines(unsigned(P), 88, out));
}

// The fixture sets the 128-cell-wide plane layout and street mode 12 with a facade value, so now()
// can switch the replica on or off by the view position and mode alone.
class StreetTest : public WideTest {
protected:
    void SetUp() override
    {
        WideTest::SetUp();
        g_machine.vdp.regs[16] = 0x03;  // 128 x 32 cells
        stage(0x1100);
        ram.put16(0xFFE55A, 12).put32(0xFFF50A, 0x00800000);
    }
    // Writes the view position and mode to RAM, reruns street_now with a margin of 40 into saved,
    // and reports whether the replica is active.
    bool now(int e, std::uint16_t mode = 12)
    {
        ram.put16(0xFFDFF4, std::uint16_t(e)).put16(0xFFE55A, mode);
        ws::street_now(ws::planes_now(), 40, &saved);
        return ws::street_active();
    }
    ws::StreetSaved saved{};
};

TEST_F(StreetTest, TheReplicaAppliesOnlyToTheStreetsOwnScroll)
{
    EXPECT_TRUE(now(0));
    EXPECT_TRUE(now(88));
    EXPECT_FALSE(now(89));
    EXPECT_FALSE(now(-3));
    // The same in-range position under mode 8 is rejected, and saved is left invalid.
    EXPECT_FALSE(now(0, 8));  // the street's other phases
    EXPECT_EQ(saved.valid, 0);
    // A different plane size also turns the replica off.
    g_machine.vdp.regs[16] = 0x01;
    EXPECT_FALSE(now(0));
}

// A panel entry at 0x015CF4 holds the cell's VRAM address in the control-port form (low 14 bits in
// the high word, upper bits in the low word), followed by pointers to two pictures of 7 x 108
// words.
TEST_F(StreetTest, TheLeftSideShowsTheOlderPanelStates)
{
    // Panel 0's pictures: words $1000 + k in the first, $5000 + k in the
    // second, shown with the art offset $2312 added.
    auto plant_panel = [&](int row, int col) {
        const std::uint32_t address = k_plane_b + 2 * (128 * row + col);
        rom.put32(0x015CF4, (address & 0x3FFF) << 16 | (address >> 14));
        rom.put32(0x015CF4 + 4, 0x1000).put32(0x015CF4 + 12, 0x2000);
        for (std::uint32_t k = 0; k < 7 * 108; ++k) {
            rom.put16(0x1000 + 2 * k, std::uint16_t(0x1000 + k));
            rom.put16(0x2000 + 2 * k, std::uint16_t(0x5000 + k));
        }
        rom.install();
    };
    ram.put32(0xFFF502, 0);
    int side = 0, px = 0, py = 0;
    ASSERT_TRUE(now(0));
    ws::street_bword(g_machine.vdp.vram, k_plane_b, 0, 0, -10, 40, &side, &px, &py, 0);
    ASSERT_EQ(side, -1);
    plant_panel(py >> 3, px >> 3);

    // Each call sets the frame counter and the current panel state, then recomputes the replica
    // and reads the same pixel's word.
    auto frame = [&](std::int16_t counter, std::uint8_t state0) {
        ram.put16(0xFFF50E, std::uint16_t(counter)).put8(0xFFF4FE, state0);
        now(0);
        const std::uint16_t w = ws::street_bword(g_machine.vdp.vram, k_plane_b, 0, 0, -10, 40, &side, &px, &py, 0);
        return w;
    };
    // 0x3312 is the first picture's word 0x1000 plus 0x2312, and 0x7312 is the second picture's
    // 0x5000 plus 0x2312. So state 0 selects the first picture and state 8 the second.
    EXPECT_EQ(frame(5, 8), 0x3312);  // first frame: older states 0
    EXPECT_EQ(frame(6, 0), 0x7312);  // the counter advanced: the left shows state 8
    EXPECT_EQ(frame(6, 0), 0x7312);  // the same counter: unchanged
    EXPECT_EQ(frame(9, 8), 0x3312);  // a jump: state 0
}

// The replica's pixel at game x decoded one pixel at a time: plane A, the
// replica's plane B and the game's own plane B, then the priority mix.
ws::StreetPixel street_px_reference(int hA, int hB, int x, int line, int nudge)
{
    const std::uint8_t* vram = g_machine.vdp.vram;
    // Reads a big-endian word, wrapping both bytes inside the 64 KB VRAM.
    auto word = [&](std::uint32_t a) { return std::uint16_t(vram[a & 0xFFFF] << 8 | vram[(a + 1) & 0xFFFF]); };
    // Bit 11 flips horizontally and bit 12 vertically. A tile is 32 bytes with 4 per row and two
    // pixels per byte, and the even pixel is the high nibble.
    auto pixel = [&](std::uint16_t w, int px, int py) {
        if (w & 0x800) px = 7 - px;
        if (w & 0x1000) py = 7 - py;
        const std::uint8_t b = vram[(unsigned(w & 0x7FF) * 32 + unsigned(py) * 4 + unsigned(px) / 2) & 0xFFFF];
        return (px & 1) ? b & 15 : b >> 4;
    };
    const ws::Planes& p = ws::s_planes;
    const int vA = g_machine.vdp.vsram[0] & 0x7FF, vB = g_machine.vdp.vsram[1] & 0x7FF;
    ws::StreetPixel out{};
    // Plane A's cell: the row is (vA + line) / 8 mod 32 and the column (x - hA) / 8 mod 128, with
    // 128 words per row.
    const std::uint16_t wa =
        word(std::uint32_t(p.base_a) + 2u * unsigned((((vA + line) >> 3) & 31) * 128 + (((x - hA) >> 3) & 127)));
    const int ca = pixel(wa, (x - hA) & 7, (vA + line) & 7);
    int px = 0, py = 0;
    // Only the replica's plane B word comes from street_bword, which also reports the side and the
    // plane pixel to decode.
    const std::uint16_t wb =
        ws::street_bword(vram, std::uint32_t(p.base_b), hB, vB, x, line, &out.side, &px, &py, nudge);
    const int cb = pixel(wb, px & 7, py & 7);
    // The game's own plane B word at its unshifted scroll, kept apart for the own_ fields.
    const std::uint16_t wo =
        word(std::uint32_t(p.base_b) + 2u * unsigned((((vB + line) >> 3) & 31) * 128 + (((x - hB) >> 3) & 127)));
    const int co = pixel(wo, (x - hB) & 7, (vB + line) & 7);
    // A colour is the palette (bits 13-14) times 16 plus the pixel index; bit 15 is priority.
    out.own_colour = std::uint8_t(((wo >> 13) & 3) * 16 + co);
    out.own_opaque = co != 0;
    out.own_priority = (wo >> 15) & 1;
    const int a_colour = ((wa >> 13) & 3) * 16 + ca, b_colour = ((wb >> 13) & 3) * 16 + cb;
    const bool a_high = wa & 0x8000, b_high = wb & 0x8000;
    // Mixing order: an opaque high A pixel wins. Next, a high B pixel beats a low opaque A. Then
    // any opaque A, then any opaque B. Otherwise the backdrop from register 7's low six bits is
    // used.
    if (ca != 0 && a_high)
        out.colour = std::uint8_t(a_colour), out.priority = 1;
    else if (ca != 0 && cb != 0 && b_high)
        out.colour = std::uint8_t(b_colour), out.priority = 1;
    else if (ca != 0)
        out.colour = std::uint8_t(a_colour), out.priority = 0;
    else if (cb != 0)
        out.colour = std::uint8_t(b_colour), out.priority = b_high ? 1 : 0;
    else
        out.colour = std::uint8_t(g_machine.vdp.regs[7] & 0x3F), out.priority = 0;
    return out;
}

TEST_F(StreetTest, TheLineWalkGivesThePixelAtATimeReplica)
{
    // Random tiles and name-table words (flips, palettes, priorities, blank
    // tiles), a sign panel on each side of the period, the backdrop 37.
    std::uint32_t seed = 11;
    // A fixed-seed linear congruential generator, so every run draws the same tiles.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    // About one byte in four is zero, which leaves transparent pixels in most tiles.
    for (std::uint32_t a = 0; a < 0xC000; ++a) g_machine.vdp.vram[a] = std::uint8_t(next() % 4 == 0 ? 0 : next());
    for (int i = 0; i < 128 * 32; ++i) {
        set_vram16(k_plane_a + 2 * i, std::uint16_t(next() % 3 == 0 ? 0 : next()));
        set_vram16(k_plane_b + 2 * i, std::uint16_t(next()));
    }
    g_machine.vdp.regs[7] = 37;
    ram.put32(0xFFF502, 0);
    // Four sign panels w, at plane B row 3 + 6w and column 20w, in entries 16 bytes apart.
    for (int w = 0; w < 4; ++w) {
        const std::uint32_t address = k_plane_b + 2 * (128 * (3 + 6 * w) + 20 * w);
        rom.put32(0x015CF4 + 16 * w, (address & 0x3FFF) << 16 | (address >> 14));
        rom.put32(0x015CF4 + 16 * w + 4, 0x1000).put32(0x015CF4 + 16 * w + 12, 0x2000);
    }
    for (std::uint32_t k = 0; k < 2 * 7 * 108; ++k) rom.put16(0x1000 + 2 * k, std::uint16_t(next()));
    rom.install();
    ram.put8(0xFFF4FE, 8).put8(0xFFF500, 8);

    struct Case {
        std::uint32_t facade;
        int e, hA, hB, vA, vB, nudge;
    };
    // The cases wrap every scroll: hA up to 1023, hB 1000, vA 0x7FF, and nudges both below and
    // above a plane width.
    for (const Case& c : {Case{0x00800000, 0, 0, 0, 0, 0, 0}, Case{0x00B40000, 0, 517, 3, 9, 250, 0},
                          Case{0x00800000, 40, 1023, 766, 0x7FF, 5, 3}, Case{0x01200000, 88, 100, 768, 33, 64, 100},
                          Case{0x00400000, 12, 7, 1000, 255, 256, 4096}}) {
        SCOPED_TRACE(c.hB);
        ram.put32(0xFFF50A, c.facade);
        ASSERT_TRUE(now(c.e));
        g_machine.vdp.vsram[0] = std::uint16_t(c.vA);
        g_machine.vdp.vsram[1] = std::uint16_t(c.vB);
        int folded = 0;
        // Lines -1 and 224 lie just outside the 224 drawn lines.
        for (int line : {-1, 0, 57, 111, 180, 223, 224}) {
            ws::StreetPixel row[600];
            // row[x + 100] holds game x for x from -100 to 499.
            ws::street_row(g_machine.vdp.vram, c.hA, c.hB, line, c.nudge, -100, 500, row);
            for (int x = -100; x < 500; ++x) {
                const ws::StreetPixel want = street_px_reference(c.hA, c.hB, x, line, c.nudge), got = row[x + 100];
                folded += got.side != 0;
                ASSERT_EQ(std::make_tuple(got.colour, got.priority, got.side, got.own_colour, got.own_opaque,
                                          got.own_priority),
                          std::make_tuple(want.colour, want.priority, want.side, want.own_colour, want.own_opaque,
                                          want.own_priority))
                    << "x " << x << " line " << line;
            }
        }
        // Each case must fold some pixels to another side, or the side field would go untested.
        EXPECT_GT(folded, 0);
    }

    // The fold inside one cell, the left side's plane x a whole plane width
    // from the period's own and a sign panel there: the cell's two halves
    // show different words.
    ram.put32(0xFFF50A, 0x00800000);
    ASSERT_TRUE(now(0));
    int line = 0;
    while (line < 223 && (ws::s_st.left_limit[line] & 7) == 0) ++line;
    const int limit = ws::s_st.left_limit[line], nudge = -std::int16_t(ws::s_st.left_offset[line]) & 1023;
    // The panel is planted at the plane B cell under that limit, so the two halves of the cell
    // read different words.
    const std::uint32_t at = k_plane_b + 2 * (128 * ((line & 0xFF) >> 3) + ((limit & 0x3FF) >> 3));
    rom.put32(0x015CF4, (at & 0x3FFF) << 16 | (at >> 14));
    rom.install();
    ASSERT_TRUE(now(0));
    g_machine.vdp.vsram[0] = g_machine.vdp.vsram[1] = 0;
    ws::StreetPixel row[16];
    ws::street_row(g_machine.vdp.vram, 0, 0, line, nudge, limit - 8, limit + 8, row);
    for (int x = limit - 8; x < limit + 8; ++x) {
        const ws::StreetPixel want = street_px_reference(0, 0, x, line, nudge), got = row[x - limit + 8];
        EXPECT_EQ(got.side, x < limit ? -1 : 0) << x;
        EXPECT_EQ(got.colour, want.colour) << x;
    }
}

TEST_F(StreetTest, TheReplicaPaintsTheMarginsUnlessPlanted)
{
    // Plane B all tile 4 (colour 9); plane A transparent.
    for (int b = 0; b < 32; ++b) g_machine.vdp.vram[32 * 4 + b] = 0x99;
    for (int i = 0; i < 128 * 32; ++i) set_vram16(k_plane_b + 2 * i, 4);
    ram.put16(0xFFDFF4, 0);
    ws_draw_power_on();
    for (const char* plant : {"", "1"}) {
        SCOPED_TRACE(plant);
        setenv("VQ_WS_PLANT_STREET", plant, 1);
        ws::forget_switches();
        ws_frame_setup();
        ASSERT_TRUE(ws::street_active());
        ASSERT_EQ(g_ws_view.margin, 40);
        const std::uint64_t before = ws::s_st_painted;
        ws::s_st_sprite[10][0] = 7;
        std::uint8_t out[512];
        ASSERT_EQ(kvdp_render_scanline(&g_machine.vdp, 10, out), 400);
        const std::uint64_t painted = ws::s_st_painted - before;
        if (*plant) {
            EXPECT_EQ(painted, 0u);
        } else {
            // With no plant setting, all 40 left-margin pixels are painted from plane B, colour 9.
            // With "1", nothing is painted.
            EXPECT_GE(painted, 40u);  // the whole left margin lies left of the facade period
            EXPECT_EQ(out[0], 9);
        }
        EXPECT_EQ(ws::s_st_sprite[10][0], 0);  // the chip sprite bytes of the line, before the painting
        ws_frame_check();
    }
    unsetenv("VQ_WS_PLANT_STREET");
    kvdp_set_host_sprites(nullptr, nullptr);
}

TEST_F(StreetTest, TheMarginPixelsAreCheckedAgainstTheReplica)
{
    // Plane B's columns of four tiles of their own colours, plane A
    // transparent, the street's scroll as its facade gives it.
    for (int t = 0; t < 4; ++t)
        for (int b = 0; b < 32; ++b) g_machine.vdp.vram[32 * (4 + t) + b] = std::uint8_t(0x11 * (3 + t));
    for (int i = 0; i < 128 * 32; ++i) set_vram16(k_plane_b + 2 * i, std::uint16_t(4 + (i * 5 / 3) % 4));
    // CRAM entries 1 to 15 get c x 0x0246 kept to even components, so each index shows a distinct
    // colour.
    for (int c = 1; c < 16; ++c) kvdp_store_cram(&g_machine.vdp, 2 * c, std::uint16_t(c * 0x0246 & 0x0EEE));
    // The facade at its left end: the left margin shows its period to the left.
    ram.put16(0xFFDFF4, 0).put8(0xFFF518, 0).put32(0xFFF50A, 0x00B40000);
    std::int16_t facade[224];
    ASSERT_TRUE(ws::facade_lines(0x00B40000, 0, facade));
    // Plane B's scroll words (offset 2 on each line) are set from the facade's own lines, kept to
    // 10 bits.
    for (int line = 0; line < 224; ++line) set_vram16(k_hscroll + 4 * line + 2, std::uint16_t(facade[line] & 0x3FF));
    ws_draw_power_on();
    // Both plant settings must raise street errors, with a message naming an x position.
    // Unplanted, neither the street check nor the terrain check may report anything.
    for (const char* plant : {"", "1", "3"}) {
        SCOPED_TRACE(plant);
        setenv("VQ_WS_PLANT_STREET", plant, 1);
        ws::forget_switches();
        ws::s_first_street.text.clear();
        g_enh = EnhCounters{};
        rendered();
        ASSERT_EQ(g_enh.street.frames, 1u);
        EXPECT_GT(g_enh.street.pixels, 0u);
        EXPECT_GT(g_enh.street.folded, 0u);
        if (*plant) {
            EXPECT_GT(g_enh.street.errors, 0u);
            EXPECT_NE(ws::s_first_street.text.find(": x "), std::string::npos) << ws::s_first_street.text;
        } else {
            EXPECT_EQ(g_enh.street.errors, 0u) << ws::s_first_street.text;
            EXPECT_EQ(g_enh.ws.terrain_errors, 0u) << ws::s_first_terrain.text;
        }
    }
    unsetenv("VQ_WS_PLANT_STREET");
    ws::forget_switches();
    kvdp_set_host_sprites(nullptr, nullptr);
}

TEST_F(StreetTest, FireLinesLeftAsTheGameWroteThemPastTheCutAreFound)
{
    // The byte at 0xFFF518 switches the fire lines on; the test clears it again at its end.
    ram.put8(0xFFF518, 1).put32(0xFFF506, 0).put16(0xFFF4F8, 0x0100).put16(0xFFDFF4, 10);
    ram.put32(0xFFF512, std::uint32_t(-0xA00000));
    for (const char* plant : {"", "1"}) {
        SCOPED_TRACE(plant);
        setenv("VQ_WS_PLANT_FIRE", plant, 1);
        ws::forget_switches();
        ws::s_first_fire.text.clear();
        g_enh = EnhCounters{};
        rendered();
        EXPECT_EQ(g_enh.fire.frames, 1u);
        EXPECT_EQ(g_enh.fire.continued, 1u);
        // Seventy fire lines are expected, and the "1" plant must be reported as a line past the
        // cut.
        EXPECT_EQ(g_enh.fire.lines, 70u);
        if (*plant) {
            EXPECT_GT(g_enh.fire.errors, 0u);
            EXPECT_NE(ws::s_first_fire.text.find("(past the cut)"), std::string::npos) << ws::s_first_fire.text;
        } else {
            EXPECT_EQ(g_enh.fire.errors, 0u) << ws::s_first_fire.text;
        }
    }
    unsetenv("VQ_WS_PLANT_FIRE");
    ws::forget_switches();
    ram.put8(0xFFF518, 0);
}

TEST_F(StreetTest, FireLinesClampFromMinusA00000)
{
    ram.put8(0xFFF518, 1).put32(0xFFF506, 0).put16(0xFFF4F8, 0x0100);
    // The top six bits of plane A's first scroll word are set so the test can see they survive.
    set_vram16(k_hscroll, 0xFC00);
    for (std::int32_t D : {-0xA00000, -0x9FFFFF}) {
        SCOPED_TRACE(D);
        ram.put32(0xFFF512, std::uint32_t(D));
        ASSERT_TRUE(now(10));
        // The journal is opened first, so the scroll words written by street_fire are put back by
        // ws_frame_check.
        ws::journal_open();
        ws::street_fire(ws::planes_now(), 40, &saved);
        EXPECT_EQ(ws::s_fire.active, 1);
        EXPECT_EQ(ws::s_fire.lines, 70);
        // Only -0xA00000 clamps; one step above it, -0x9FFFFF, leaves the lines as the game wrote
        // them.
        EXPECT_EQ(ws::s_fire.clamped, D == -0xA00000);
        // Clamped lines are written into plane A's scroll words.
        EXPECT_EQ(vram16(k_hscroll), D == -0xA00000 ? (0xFC00 | (ws::s_fire.values[0] & 0x3FF)) : 0xFC00);
        ws_frame_check();
        EXPECT_EQ(vram16(k_hscroll), 0xFC00);
    }
    ram.put8(0xFFF518, 0);
    // With the flag byte cleared, street_fire leaves the fire lines inactive.
    ws::street_fire(ws::planes_now(), 40, &saved);
    EXPECT_EQ(ws::s_fire.active, 0);
}

}  // namespace
