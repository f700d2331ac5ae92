// The wide frame's video-memory changes: HUD and sprite moves, the scroll
// shift, streamed margin cells, centre rectangles, the HUD keep mask and the
// bars painted over finished pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "enhance/enh_check.h"
#include "enhance/ws_changes.h"
#include "enhance/ws_draw.h"
#include "tests/enhance/wide_fixture.h"

using namespace vt::test;

namespace {

class ChangesTest : public WideHudTest {
protected:
    std::uint16_t x_of(int n) { return vram16(k_sat + 8 * n + 6); }
};

TEST_F(ChangesTest, HudKindsMoveToTheEdgesAndOtherSpritesWithTheShift)
{
    // Entries 5 and 6 carry the game's tags (boss meter, GO sign), sent with
    // the table.
    ws_hud_tag(0x9B56 + 8 * 5, 0x9B56 + 8 * 6, 4);
    ws_hud_tag(0x9B56 + 8 * 6, 0x9B56 + 8 * 7, 5);
    ws_draw_sent();
    struct Row {
        std::uint16_t attributes, x;
        int move_shift30, move_shift0;
    };
    const std::vector<Row> rows = {
        {0x0001, 200, -30, 0},         // kind 0
        {0x0001, 0, 0, 0},             // kind 0 with x word 0: a masking slot
        {k_panel1, 0x8140, -40, -40},  // panel 1, upper bits kept
        {k_panel2, 150, 40, 40},       // panel 2
        {0x05D8, 130, -40, -40},       // the mask tile
        {0x0002, 180, 0, 0},           // tagged 4
        {0x0003, 190, 40, 40},         // tagged 5
    };
    for (int shift : {30, 0}) {
        SCOPED_TRACE(shift);
        for (int n = 0; n < int(rows.size()); ++n) entry(n, rows[n].attributes, rows[n].x, n + 1 == int(rows.size()));
        for (int line = 0; line < 224; ++line) set_vram16(k_hscroll + 4 * line, 100);
        stage();
        layer(shift == 30 ? 10 : 100, 63);  // a 1008-pixel map: shift 30 at x 10, 0 at x 100
        ws_frame_setup();
        ASSERT_EQ(g_ws_view.shift, shift);
        int listed = 0;
        for (int n = 0; n < int(rows.size()); ++n) {
            const int d = shift ? rows[n].move_shift30 : rows[n].move_shift0;
            EXPECT_EQ(x_of(n), std::uint16_t((rows[n].x & 0xFC00) | ((rows[n].x + d) & 0x3FF))) << n;
            listed += d != 0 || n == 2 || n == 3 || n == 5 || n == 6;
        }
        EXPECT_EQ(ws::s_nspr, listed);
        EXPECT_EQ(ws::s_spr_want[0], shift ? 170 : 0x118);  // the first listed entry
        EXPECT_EQ(vram16(k_hscroll + 4 * 10), std::uint16_t((100 - shift) & 0x3FF));
        ws_frame_check();
        for (int n = 0; n < int(rows.size()); ++n) EXPECT_EQ(x_of(n), rows[n].x) << n;
        EXPECT_EQ(vram16(k_hscroll + 4 * 10), 100);
    }
}

TEST_F(ChangesTest, TheScrollShiftChangesEachDistinctEntryOnce)
{
    struct Case {
        std::uint8_t r11, r1;
        int entries;  // scroll entries changed
    };
    for (const Case& c : {Case{0x00, 0x44, 1}, Case{0x02, 0x44, 28}, Case{0x02, 0x4C, 30}, Case{0x03, 0x44, 224},
                          Case{0x03, 0x4C, 240}}) {
        SCOPED_TRACE(int(c.r11) * 256 + c.r1);
        g_machine.vdp.regs[11] = c.r11;
        g_machine.vdp.regs[1] = c.r1;
        for (int i = 0; i < 256; ++i) {
            set_vram16(k_hscroll + 4 * i, 0x0400 | 100);
            set_vram16(k_hscroll + 4 * i + 2, 7);
        }
        ws::s_planes = ws::planes_now();
        ws::journal_open();
        ws::shift_vram(30);
        int a_changed = 0, b_changed = 0;
        for (int i = 0; i < 256; ++i) {
            const std::uint16_t a = vram16(k_hscroll + 4 * i), b = vram16(k_hscroll + 4 * i + 2);
            if (a != (0x0400 | 100)) {
                ++a_changed;
                EXPECT_EQ(a, 0x0400 | 70) << i;  // shifted once, upper bits kept
                EXPECT_EQ(b, (7 - 30) & 0x3FF) << i;
            }
            b_changed += b != 7;
        }
        EXPECT_EQ(a_changed, c.entries);
        EXPECT_EQ(b_changed, c.entries);
        ws_frame_check();
        EXPECT_EQ(vram16(k_hscroll), 0x0400 | 100);
    }
}

TEST_F(ChangesTest, MarginColumnsWrapAroundANarrowMap)
{
    // A map 20 blocks wide, current block column 2 at plane column 4: column
    // offset -5 reads map column 17 and 26 reads column 8.
    stage();
    layer(40, 20);
    ram.put16(k_layer + 38, 2).put16(k_layer + 42, 40).put16(k_layer + 50, 4).put16(k_layer + 52, 3);
    ram.put16(0xFFEDDC, 1);
    for (int m = 0; m < 20; ++m) {
        ram.put16(0xFF8000 + 2 * m, std::uint16_t(8 * m));
        ram.put32(0xFF8800 + 8 * m, std::uint32_t(0x0100 + m) << 16 | (0x0200 + m));
        ram.put32(0xFF8800 + 8 * m + 4, std::uint32_t(0x0300 + m) << 16 | (0x0400 + m));
    }
    auto cell = [&](int row, int col) { return vram16(k_plane_a + 2 * (row * 64 + (col & 63))); };
    ws_frame_setup();
    EXPECT_EQ(cell(3, 4 - 10), 0x0100 + 17);
    EXPECT_EQ(cell(3, 4 - 9), 0x0200 + 17);
    EXPECT_EQ(cell(4, 4 - 10), 0x0300 + 17);
    EXPECT_EQ(cell(4, 4 - 9), 0x0400 + 17);
    EXPECT_EQ(cell(3, 4 + 52), 0x0100 + 8);
    EXPECT_EQ(cell(3, 4 + 2 * 26 + 1), 0x0200 + 8);
    ws_frame_check();
    EXPECT_EQ(cell(3, 4 - 10), 0);
}

TEST_F(ChangesTest, CentreRectanglesStopAtFortySevenAndCountTheFullFrame)
{
    for (int n = 0; n < 30; ++n) entry(n, k_panel1, std::uint16_t(128 + 8 * n), n == 29, 4);
    stage();
    layer(100, 63);  // shift 0: each panel sprite gives its rectangle and its moved one
    g_enh.centre_rects_full = 0;
    ws_frame_setup();
    EXPECT_EQ(g_enh_centre_nrects, 48);
    EXPECT_EQ(g_enh.centre_rects_full, 1u);
    const std::vector<int> first(g_enh_centre_rects[0], g_enh_centre_rects[0] + 4),
        moved(g_enh_centre_rects[1], g_enh_centre_rects[1] + 4);
    EXPECT_EQ(first, (std::vector<int>{0, 4, 8, 12}));
    EXPECT_EQ(moved, (std::vector<int>{-40, 4, -32, 12}));
    ws_frame_check();
}

TEST_F(ChangesTest, TheKeepMaskHoldsHudPixelsInsideTheBars)
{
    // A panel-1 sprite of one cell whose only opaque pixel is its first
    // column, at canvas x 10 (x word 138 moved 40 left), lines 0..7.
    for (int r = 0; r < 8; ++r) g_machine.vdp.vram[32 * (k_panel1 & 0x7FF) + 4 * r] = 0x30;
    entry(0, k_panel1, 98, true);  // the x word as moved
    for (int bar : {8, 20}) {
        SCOPED_TRACE(bar);
        g_ws_view = WsView{1, 40, 0, bar, 0, 40, 1};
        ws::hud_keep_mask();
        EXPECT_EQ(g_ws_bars.count, bar == 8 ? 0 : 8);
        EXPECT_EQ(g_ws_bars.keep[3][10], bar == 8 ? 0 : 1);
        std::vector<std::uint32_t> picture(400 * 224, 0xFF123456u);
        ws_bars_paint(&g_ws_bars, picture.data(), 400, 400, 224);
        EXPECT_EQ(picture[3 * 400 + 10], 0xFF123456u);  // outside the bar of 8, kept in the bar of 20
        EXPECT_EQ(picture[3 * 400 + 7], 0xFF000000u);
        EXPECT_EQ(picture[3 * 400 + 20], 0xFF123456u);
    }
}

TEST_F(ChangesTest, BarsPaintClampsAndIgnoresTheMaskOnAnotherWidth)
{
    WsBars& b = g_ws_bars;
    ws::bars_reset(20, 10);
    b.keep[0][5] = b.keep[0][80] = 1;
    b.count = 2;
    std::vector<std::uint32_t> picture(400, 1);
    ws_bars_paint(&b, picture.data(), 400, 400, 1);
    EXPECT_EQ(picture[5], 1u);
    EXPECT_EQ(picture[399], 1u);  // right mask byte 80: canvas x 399
    EXPECT_EQ(picture[398], 0xFF000000u);
    std::vector<std::uint32_t> narrow(320, 1);
    ws_bars_paint(&b, narrow.data(), 320, 320, 1);
    EXPECT_EQ(narrow[5], 0xFF000000u);
    EXPECT_EQ(narrow[319], 0xFF000000u);
    // Bars wider than the picture, and a left bar past the mask's 80 bytes.
    ws::bars_reset(96, 500);
    b.keep[0][85] = 1;  // a right-bar byte: not for canvas x 85
    b.count = 1;
    std::vector<std::uint32_t> wide(400, 1);
    ws_bars_paint(&b, wide.data(), 400, 400, 1);
    EXPECT_EQ(wide[85], 0xFF000000u);
    EXPECT_EQ(wide[394], 1u);  // 399 - 5
    EXPECT_EQ(wide[0], 0xFF000000u);
    ws::bars_reset(0, 0);
}

}  // namespace
