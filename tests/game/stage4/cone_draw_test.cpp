// The cone drawing: records visited in turn, empty turns clearing the
// tables on at most two frames in a row, the colours left alone when faded
// out, the shake lifting the whole triangle, the translations' low words
// kept; the raster set-up.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "qz_routines.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_init = 0x0471C0, k_draw = 0x0471CC, k_install = 0x00B1AE;
// The three cone records, 30 bytes apart; a draw leaves the record it handled in A6, whose low
// word the tests compare.
constexpr std::uint32_t k_rec[3] = {0xFFFFF444, 0xFFFFF462, 0xFFFFF480};
// k_slot holds the index of the record just handled. From 0, a draw handles record 1, then 2, then
// 0, so setting it to 0 makes the next draw handle record 1 again.
constexpr std::uint32_t k_slot = 0xFFFFF49E, k_shake = 0xFFFFE016, k_fade_shown = 0xFFFFF704;
// k_raster_next's word decides where a clear writes: 0xE800 here shows up as A1 = 0xFFFFE800.
constexpr std::uint32_t k_rot = 0xFFFFF3C4, k_upload3 = 0xFFFFF4E6, k_raster_next = 0xFFFFE554;
// ROM tables the test fills itself, so copied values reveal where they were read from.
constexpr std::uint32_t k_colours = 0x047508, k_sine = 0x059B22;

using Tri = std::array<std::int16_t, 6>;
// Each captured triangle is three x,y word pairs, read where the draw stub finds them.
std::vector<Tri> g_triangles;
std::vector<std::uint32_t> g_cleared;  // A1 of each clear
// A0 and A1 of the most recent triangle draw.
std::uint32_t g_draw_a0 = 0, g_draw_a1 = 0;

class ConeDraw : public GameTest {
protected:
    // The captures are file-scope globals, so they must be cleared before each test.
    void SetUp() override
    {
        GameTest::SetUp();
        g_triangles.clear();
        g_cleared.clear();
        // Word i is 0x0E00 + i. Colour set 8 is a byte offset, so it reads words 4 to 7, 0x0E04 to
        // 0x0E07.
        for (std::uint32_t i = 0; i < 24; ++i) rom.put16(k_colours + 2 * i, std::uint16_t(0x0E00 + i));
        for (std::uint32_t i = 0; i < 640; ++i) rom.put16(k_sine + 2 * i, std::uint16_t(i * 97));
        ram.put16(k_raster_next, 0xE800);
    }
    // Marks record n in use with colour set 8, tip at (120, 90), depth 144 at +20, length at +26
    // and half width at +28.
    void cone(int n, std::int16_t half, std::int16_t length)
    {
        ram.put8(k_rec[n], 0xFF).put16(k_rec[n] + 2, 8).put16(k_rec[n] + 4, 120).put16(k_rec[n] + 6, 90);
        ram.put16(k_rec[n] + 20, 144).put16(k_rec[n] + 26, std::uint16_t(length)).put16(k_rec[n] + 28, std::uint16_t(half));
    }
    RunResult draw() { return run(k_draw); }
};

}  // namespace

QZ_ROUTINE(0x00FBA4, Span_ClearScreenAlt, (u32* d0, u32* d2, u16* d7, u32* a0, u32* a1))
{
    (void)d0, (void)d2, (void)d7, (void)a0;
    g_cleared.push_back(*a1);
}

// Records the triangle's vertices and the A0/A1 the draw was given, without drawing anything.
QZ_ROUTINE(0x00F976, Span_DrawTriangle,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a2, (void)a3;
    Tri t;
    for (int i = 0; i < 6; ++i) t[std::size_t(i)] = s16(mem_read16(0xFFFFE5F8 + 2 * u32(i)));
    g_triangles.push_back(t);
    g_draw_a0 = *a0;
    g_draw_a1 = *a1;
}

// Does nothing; only its call count is checked.
QZ_ROUTINE(0x00B1AE, HInt_InstallVScrollA, (u32* d7, u32* a0, u32* a1)) { (void)d7, (void)a0, (void)a1; }

TEST_F(ConeDraw, TheRasterSetUpSelectsTheConeScrollModeAndInstallsTheHInt)
{
    run(k_init);
    EXPECT_EQ(ram.get16(0xFFFFE55A), 0x38);
    EXPECT_EQ(calls_of(k_install), 1);
}

TEST_F(ConeDraw, EmptyTurnsClearTwiceThenLeaveTheTablesWhileTheSlotCycles)
{
    ram.put8(k_rec[1], 0xFF);  // in use but closed: empty as well
    std::vector<std::uint32_t> handled;
    // Five frames with no drawable record; the A6 low word names the record each frame handled.
    for (int f = 0; f < 5; ++f) handled.push_back(draw().cpu.a[6] & 0xFFFF);
    EXPECT_EQ(handled, (std::vector<std::uint32_t>{0xF462, 0xF480, 0xF444, 0xF462, 0xF480}));
    // Five empty turns but only two clears: after two empty frames in a row, the tables are left
    // alone.
    EXPECT_EQ(g_cleared, (std::vector<std::uint32_t>{0xFFFFE800, 0xFFFFE800}));
    EXPECT_TRUE(g_triangles.empty());
    EXPECT_EQ(ram.get16(k_slot), 2);
}

TEST_F(ConeDraw, OneConeIsDrawnEveryThirdFrameAndTheFramesBetweenClear)
{
    cone(2, 64, 160);
    std::vector<int> drawn_on;
    for (int f = 0; f < 6; ++f) {
        const std::size_t before = g_triangles.size();
        draw();
        if (g_triangles.size() > before) drawn_on.push_back(f);
    }
    // Record 2 comes up on every third frame, starting with frame 1.
    EXPECT_EQ(drawn_on, (std::vector<int>{1, 4}));
    // Each of the four other frames (0, 2, 3, 5) follows at most one other empty frame, so each
    // clears.
    EXPECT_EQ(g_cleared.size(), 4u);
    EXPECT_EQ(g_draw_a0, 0xFFFFE1D2u);
    EXPECT_EQ(g_draw_a1, 0xFFFFE800u);
    // The first vertex is the record's tip.
    EXPECT_EQ(g_triangles[0][0], 120);
    EXPECT_EQ(g_triangles[0][1], 90);
    // Colour set 8: the second four words into entries 58, 59, 60, 62.
    for (auto [entry, word] : {std::pair{58, 0x0E04}, {59, 0x0E05}, {60, 0x0E06}, {62, 0x0E07}}) {
        // Two copies of the palette, 0x80 bytes apart, get the same words; entry 61 is skipped.
        EXPECT_EQ(ram.get16(0xFFFFE152 + 2 * std::uint32_t(entry)), word) << entry;
        EXPECT_EQ(ram.get16(0xFFFFE0D2 + 2 * std::uint32_t(entry)), word) << entry;
    }
    EXPECT_EQ(ram.get8(k_upload3), 0xFF);
}

TEST_F(ConeDraw, FadedOutTheGeometryIsDrawnAndThePaletteLeftAlone)
{
    cone(1, 64, 160);
    // At a fade level of -10 the geometry is still drawn, but the palette stays zero and the
    // upload flag stays clear.
    ram.put8(k_fade_shown, std::uint8_t(-10));
    draw();
    EXPECT_EQ(g_triangles.size(), 1u);
    for (int entry : {58, 59, 60, 62}) EXPECT_EQ(ram.get16(0xFFFFE152 + 2 * std::uint32_t(entry)), 0) << entry;
    EXPECT_EQ(ram.get8(k_upload3), 0);
    // One step brighter, -9, is enough for the palette to be written again; slot 0 makes the draw
    // handle record 1 once more.
    ram.put8(k_fade_shown, std::uint8_t(-9)).put16(k_slot, 0);
    draw();
    EXPECT_EQ(ram.get8(k_upload3), 0xFF);
}

TEST_F(ConeDraw, TheShakeLiftsTheWholeTriangleAndTheTranslationsKeepTheirLowWords)
{
    // A negative length, plus angles at +14 and +18 that end up in k_rot+4 and k_rot+8.
    cone(1, 100, -200);
    ram.put16(k_rec[1] + 8, 30).put16(k_rec[1] + 10, 200).put16(k_rec[1] + 14, 400).put16(k_rec[1] + 18, 77);
    // Marker high words in k_rot show which words the draw overwrites.
    ram.put32(k_rot + 12, 0x11112222).put32(k_rot + 16, 0x33334444).put32(k_rot + 20, 0x55556666);
    draw();
    // A shake high word of 3 applies to the second draw only; the slot reset redraws record 1.
    ram.put32(k_shake, 0x00030000).put16(k_slot, 0);
    draw();
    ASSERT_EQ(g_triangles.size(), 2u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(g_triangles[1][std::size_t(2 * k)], g_triangles[0][std::size_t(2 * k)]) << k;
        // Only y moves: each vertex rises by exactly the shake's 3 pixels, and x is unchanged.
        EXPECT_EQ(g_triangles[1][std::size_t(2 * k + 1)], g_triangles[0][std::size_t(2 * k + 1)] - 3) << k;
    }
    // The high words are replaced, by the record's depth at +20 for the third long and by zero for
    // the others, while every low word survives.
    EXPECT_EQ(ram.get32(k_rot + 12), 0x00002222u);
    EXPECT_EQ(ram.get32(k_rot + 16), 0x00004444u);
    EXPECT_EQ(ram.get32(k_rot + 20), 0x00906666u);  // the depth, 144
    // The second turn's angles are the last ones set.
    EXPECT_EQ(ram.get16(k_rot + 4), 400);
    EXPECT_EQ(ram.get16(k_rot + 8), 77);
}
