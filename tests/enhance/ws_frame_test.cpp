// The wide view's frame set-up and geometry, the VRAM journal with the
// game's own reads and writes through the data port, and the per-line work:
// re-shifted scroll words, streamed cells handed back, margin columns.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "enhance/enh_check.h"
#include "enhance/ws_changes.h"
#include "tests/enhance/wide_fixture.h"

using namespace vt::test;

namespace {

std::vector<int> view()
{
    const WsView& v = g_ws_view;
    return {v.wide, v.margin, v.shift, v.bar_left, v.bar_right, v.x0, v.gameplay};
}

class FrameTest : public WideTest {
protected:
    // Blank cells in both planes at one plane cell column, every row.
    void blank_column(int column, int rows_from = 0, int rows_to = 32)
    {
        for (int row = rows_from; row < rows_to; ++row) {
            set_vram16(k_plane_a + 2 * (row * 64 + column), ws::k_blank_cell);
            set_vram16(k_plane_b + 2 * (row * 64 + column), ws::k_blank_cell);
        }
    }
    // VRAM commands: a write or a read of VRAM at an address.
    void vram_write_at(std::uint32_t a)
    {
        vdp_ctrl_w(std::uint16_t(0x4000 | (a & 0x3FFF)));
        vdp_ctrl_w(std::uint16_t(a >> 14));
    }
    void vram_read_at(std::uint32_t a)
    {
        vdp_ctrl_w(std::uint16_t(a & 0x3FFF));
        vdp_ctrl_w(std::uint16_t(a >> 14));
    }
    std::vector<std::uint8_t> vram() const { return {g_machine.vdp.vram, g_machine.vdp.vram + 65536}; }
};

TEST_F(FrameTest, ANonWideSceneIsCentredAndChangesNoVram)
{
    ws_scene_begin(0x049674);  // title
    for (std::uint32_t a = 0; a < 65536; a += 2) set_vram16(a, std::uint16_t(a * 7));
    const std::vector<std::uint8_t> before = vram();
    ws_frame_setup();
    EXPECT_EQ(view(), (std::vector<int>{0, 0, 0, 0, 0, 40, 0}));
    EXPECT_EQ(g_ws_window, 1);
    EXPECT_EQ(g_enh.wide, 1);
    EXPECT_EQ(g_enh_centre_x0, 40);
    EXPECT_EQ(kvdp_active_width(&g_machine.vdp), 400);
    EXPECT_EQ(g_ws_bars.width, 400);
    for (int y = 0; y < 224; ++y) ws_line(y);
    ws_frame_check();
    EXPECT_EQ(g_ws_window, 0);
    EXPECT_TRUE(vram() == before);

    // With the option off: nothing but the gameplay flag, no journal.
    stage();
    g_opt.widescreen = 0;
    ws_frame_setup();
    EXPECT_EQ(view(), (std::vector<int>{0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(g_enh_centre_x0, -1);
    EXPECT_EQ(g_ws_window, 0);
    ws_frame_check();
}

struct SetupCase {
    const char* what;
    int x, map_w;
    bool usable, fade;
    std::vector<int> view;
    int rx_l, rx_r;
};

TEST_F(FrameTest, WideFramesTakeTheirShiftAndBarsFromTheLayer)
{
    blank_column(62);  // game x -16..-9
    blank_column(40);  // game x 320..327
    const SetupCase cases[] = {
        {"left end", 10, 63, true, false, {1, 40, 30, 0, 0, 10, 1}, -10, 998},
        {"right end", 700, 63, true, false, {1, 40, -40, 0, 0, 80, 1}, -700, 308},
        {"narrow map", 0, 20, true, false, {1, 40, 0, 40, 40, 40, 1}, 0, 320},
        {"redraw under way", 10, 63, false, false, {1, 40, 0, 32, 40, 40, 1}, -8, 320},
        {"redraw in a fade", 10, 63, false, true, {1, 40, 0, 0, 0, 40, 0}, -40, 360},
    };
    stage();
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(c.what);
        layer(c.x, c.map_w);
        ram.put32(0xFFE03A, c.usable ? 0 : 0x0000743A);
        ram.put8(0xFFF703, c.fade ? 4 : 0);
        ws_frame_setup();
        EXPECT_EQ(view(), c.view);
        EXPECT_EQ(ws::s_rx_l, c.rx_l);
        EXPECT_EQ(ws::s_rx_r, c.rx_r);
        EXPECT_EQ(g_enh_centre_x0, c.view[5]);
        EXPECT_EQ(ws::s_host_shift, c.view[2]);
        EXPECT_EQ(ws::s_hs_saved, 1);
        EXPECT_EQ(kvdp_active_width(&g_machine.vdp), 400);
        ws_frame_check();
        EXPECT_EQ(ws::s_hs_saved, 0);
    }
}

TEST_F(FrameTest, ContentBarsComeFromTheBlankCellsBesideEachLine)
{
    int l = -1, r = -1;
    ws::content_bars(ws::planes_now(), &l, &r);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 0);
    // Row 0 (lines 0-7) would give a bar of 40, but its edge cell is blank.
    blank_column(63, 0, 1);
    blank_column(0, 0, 1);
    // Row 1: the first blank column left of the picture at x -25.
    blank_column(60, 1, 2);
    // Row 3: on the right at x 352.
    blank_column(44, 3, 4);
    ws::content_bars(ws::planes_now(), &l, &r);
    EXPECT_EQ(l, 16);
    EXPECT_EQ(r, 8);
}

struct LayerCase {
    const char* what;
    std::uint32_t field;  // offset in the record, or the job hook
    int bytes;
    std::uint32_t value;
    bool valid;
};

TEST_F(FrameTest, LayerNowTakesOnlyAUsableLayer)
{
    const LayerCase cases[] = {
        {"usable", 46, 2, 63, true},
        {"no width", 46, 2, 0, false},
        {"negative width", 46, 2, 0xFFF0, false},
        {"no height", 48, 2, 0, false},
        {"no block map", 12, 4, 0, false},
        {"block map of no 24-bit address", 12, 4, 0xFF000000, false},
        {"no block table", 16, 4, 0, false},
        {"name table of neither plane", 36, 2, 0xA000, false},
        {"plane B", 36, 2, k_plane_b, true},
        {"another plane width", 58, 2, 32, false},
        {"whole-screen redraw", 0xFFE03A, 4, 0x0000743A, false},
        {"whole-screen redraw, high byte set", 0xFFE03A, 4, 0x5500743A, false},
        {"another job", 0xFFE03A, 4, 0x0000743C, true},
    };
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(c.what);
        ram.put32(0xFFE03A, 0);
        layer(10, 63);
        const std::uint32_t at = c.field > 0xFFFF ? c.field : k_layer + c.field;
        if (c.bytes == 2)
            ram.put16(at, std::uint16_t(c.value));
        else
            ram.put32(at, c.value);
        EXPECT_EQ(ws::layer_now(ws::planes_now()).valid, c.valid ? 1 : 0);
    }
    ram.put16(k_layer + 36, k_plane_b).put16(k_layer + 2, 0xFFF8).put32(k_layer + 8, 0x12345678).put16(k_layer + 38, 0xFFFE);
    ram.put16(k_layer + 40, 3).put16(k_layer + 42, 0x80).put16(k_layer + 50, 60).put16(k_layer + 52, 6);
    const ws::Layer l = ws::layer_now(ws::planes_now());
    EXPECT_EQ(l.plane, 1);
    EXPECT_EQ(l.x, 10);
    EXPECT_EQ(l.y, -8);
    EXPECT_EQ(l.tile_base, 0x12345678u);
    EXPECT_EQ(l.col, -2);
    EXPECT_EQ(l.row, 3);
    EXPECT_EQ(l.stride, 0x80);
    EXPECT_EQ(l.plane_col, 60u);
    EXPECT_EQ(l.plane_row, 6u);
    EXPECT_EQ(l.block_map, 0xFF8000u);
    EXPECT_EQ(l.blocks, 0xFF8800u);
    EXPECT_EQ(l.map_w, 63);
    EXPECT_EQ(l.map_h, 14);
}

TEST_F(FrameTest, CellAtOutsideThePictureUsesTheEdgeOrMarginColumns)
{
    g_machine.vdp.regs[11] = 0x07;  // per-column vertical scroll
    g_machine.vdp.vsram[0] = 16;    // column 0, plane A: row 2 on line 0
    g_machine.vdp.vsram[38] = 24;   // column 19: row 3
    set_vram16(k_plane_a + 2 * (2 * 64 + 63), 0x1111);
    set_vram16(k_plane_a + 2 * (3 * 64 + 40), 0x2222);
    set_vram16(k_plane_a + 2 * (1 * 64 + 63), 0x3333);
    const ws::Planes p = ws::planes_now();
    EXPECT_EQ(ws::cell_at(p, 0, -1, 0), 0x1111);
    EXPECT_EQ(ws::cell_at(p, 0, 320, 0), 0x2222);
    ws::s_col_set[7] = 1;  // column -1 at row 1
    ws::s_col_val[7][0] = 8;
    EXPECT_EQ(ws::cell_at(p, 0, -1, 0), 0x3333);
    EXPECT_EQ(ws::cell_at(p, 0, -1, 0, false), 0x1111);
    ws::s_col_set[7] = 0;
}

TEST_F(FrameTest, GameWritesDuringTheFrameWinByteByByte)
{
    ws_scene_begin(0x049674);
    set_vram16(0xF806, 0x0123);
    set_vram16(0xF808, 0x1111);
    ws_frame_setup();
    ws::pw16(0xF806, 0x0456);
    ws::pw16(0xF808, 0x2222);
    ws::pw16(0xF809, 0x3333);  // the same word again: the first saved value stays
    EXPECT_EQ(g_machine.vdp.sat_cache[6], 0x04);  // the sprite-table cache follows
    // The game writes the even byte of the first word (as a DMA does).
    ws_vram_touch(0xF806);
    g_machine.vdp.vram[0xF806] = 0xAB;
    kvdp_sat_byte(&g_machine.vdp, 0xF806, 0xAB);
    EXPECT_EQ(ws_vram_game8(0xF806), 0xAB);
    EXPECT_EQ(ws_vram_game8(0xF807), 0x23);
    EXPECT_EQ(ws_vram_game8(0xF808), 0x11);
    EXPECT_EQ(vram16(0xF808), 0x3333);
    ws_frame_check();
    EXPECT_EQ(vram16(0xF806), 0xAB23);
    EXPECT_EQ(vram16(0xF808), 0x1111);
    EXPECT_EQ(g_machine.vdp.sat_cache[6], 0xAB);
    EXPECT_EQ(g_machine.vdp.sat_cache[9], 0x11);
    // Between frames the game's bytes are VRAM's.
    g_machine.vdp.vram[0xF807] = 0x77;
    EXPECT_EQ(ws_vram_game8(0xF807), 0x77);
}

TEST_F(FrameTest, DataPortReadsGiveTheSavedWordUntilTheGameWritesIt)
{
    ws_scene_begin(0x049674);
    g_machine.vdp.regs[15] = 2;
    set_vram16(0x8000, 0x1234);
    ws_frame_setup();
    ws::pw16(0x8000, 0x5678);
    vram_read_at(0x8000);
    EXPECT_EQ(vdp_data_r(), 0x1234);
    vram_write_at(0x8000);
    vdp_data_w(0xBEEF);
    vram_read_at(0x8000);
    EXPECT_EQ(vdp_data_r(), 0xBEEF);
    ws_frame_check();
    EXPECT_EQ(vram16(0x8000), 0xBEEF);
}

TEST_F(FrameTest, TheStampWrapClearsEveryStamp)
{
    ws_scene_begin(0x049674);
    ws::s_stamp = 0;  // the next frame gets stamp 1
    ws_frame_setup();
    ws::pw16(0x1000, 0x1111);
    ws_frame_check();
    ws::s_stamp = 0xFFFFFFFEu;
    ws_frame_setup();
    ws::pw16(0x2000, 0x2222);
    EXPECT_EQ(ws::s_stamp, 0xFFFFFFFFu);
    ws_frame_check();
    EXPECT_EQ(ws::s_stamp, 1u);
    EXPECT_EQ(vram16(0x2000), 0);
    // The word of stamp 1 from long ago is not in the journal.
    set_vram16(0x1000, 0x4444);
    EXPECT_EQ(ws_vram_game8(0x1000), 0x44);
}

TEST_F(FrameTest, ScrollWordsAnHIntHandlerRewritesAreShiftedAgain)
{
    stage();
    layer(10, 63);  // shift 30
    ws_frame_setup();  // with the scroll shift
    g_machine.vdp.regs[15] = 4;
    for (int y = 0; y < 224; ++y) {
        if (y == 100) {  // the handler between lines 99 and 100: plane A's words of lines 100 on
            vram_write_at(k_hscroll + 4 * 100);
            for (int i = 100; i < 224; ++i) vdp_data_w(5);
        }
        ws_line(y);
        if (y == 100) {
            EXPECT_EQ(vram16(k_hscroll + 4 * 100), (5 - 30) & 0x3FF);
            EXPECT_EQ(vram16(k_hscroll + 4 * 223), (5 - 30) & 0x3FF);
            EXPECT_EQ(vram16(k_hscroll + 4 * 100 + 2), (0 - 30) & 0x3FF);
            EXPECT_EQ(vram16(k_hscroll + 4 * 99), (0 - 30) & 0x3FF);
        }
    }
    ws_frame_check();
    EXPECT_EQ(vram16(k_hscroll + 4 * 100), 5);
    EXPECT_EQ(vram16(k_hscroll + 4 * 223), 5);
    EXPECT_EQ(vram16(k_hscroll + 4 * 100 + 2), 0);
    EXPECT_EQ(vram16(k_hscroll + 4 * 99), 0);
}

TEST_F(FrameTest, AStreamedCellShowsTheGamesWordWhereItIsInsideThePicture)
{
    stage();
    layer(10, 63);
    // Lines 50-60 scroll plane column 60 to game x 100; the other lines leave
    // it outside the picture.
    for (int line = 50; line <= 60; ++line) set_vram16(k_hscroll + 4 * line, 644);
    const std::uint32_t cell6 = k_plane_a + 2 * (6 * 64 + 60), cell7 = k_plane_a + 2 * (7 * 64 + 60);
    set_vram16(cell6, 0x0106);
    set_vram16(cell7, 0x0107);
    for (std::uint8_t r11 : {0x03, 0x07}) {  // whole-screen and per-column vertical scroll
        SCOPED_TRACE(int(r11));
        g_machine.vdp.regs[11] = r11;
        ws_frame_setup();
        const std::uint64_t given = ws::s_reclaimed;
        ws::s_jnext_kind = 1;
        ws::pw16(cell6, 0x0A06);
        ws::pw16(cell7, 0x0A07);
        ws::s_jnext_kind = 0;
        ws::s_streamed = 1;
        ws::s_stream_plane = 0;
        for (int y = 0; y < 224; ++y) {
            ws_line(y);
            EXPECT_EQ(vram16(cell6), y >= 50 && y <= 55 ? 0x0106 : 0x0A06) << "line " << y;
            EXPECT_EQ(vram16(cell7), y >= 56 && y <= 60 ? 0x0107 : 0x0A07) << "line " << y;
        }
        EXPECT_EQ(ws::s_reclaimed - given, 2u);
        ws_frame_check();
        EXPECT_EQ(vram16(cell6), 0x0106);
        EXPECT_EQ(vram16(cell7), 0x0107);
    }
}

TEST_F(FrameTest, MarginColumnsContinueTheColumnScrollAcrossTheWrap)
{
    stage();
    layer(10, 63);
    KVDP& v = g_machine.vdp;
    v.regs[11] = 0x07;
    v.vsram[0] = 2040;
    v.vsram[38] = 8;
    v.vsram[1] = 100;
    v.vsram[39] = 62;
    frame();
    std::int32_t* set = nullptr;
    std::uint16_t* val = nullptr;
    ws_frame_setup();
    ASSERT_EQ(ws_margin_columns(&set, &val), 36);
    const int columns[] = {-1, -2, -3, 20, 21, 22};
    const int plane_a[] = {2039, 2038, 2037, 9, 10, 11};
    const int plane_b[] = {102, 104, 106, 60, 58, 56};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(columns[i]);
        EXPECT_EQ(set[columns[i] + 8], 1);
        EXPECT_EQ(val[2 * (columns[i] + 8)], plane_a[i]);
        EXPECT_EQ(val[2 * (columns[i] + 8) + 1], plane_b[i]);
    }
    // The video model has them for every margin column of the line.
    std::uint8_t out[512];
    kvdp_reset_stats();
    kvdp_render_scanline(&v, 0, out);
    KVDPStats st;
    kvdp_get_stats(&st);
    EXPECT_EQ(st.column_lookups, 6u);
    EXPECT_EQ(st.column_fallbacks, 0u);
    ws_frame_check();

    // Per-column scroll off: they stay as they were.
    v.regs[11] = 0x03;
    v.vsram[0] = 0;
    frame();
    EXPECT_EQ(val[2 * 7], 2039);
    // A frame without margins clears them.
    ws_scene_begin(0x049674);
    frame();
    EXPECT_EQ(ws_margin_columns(&set, &val), 0);
    EXPECT_EQ(set[7], 0);
}

TEST_F(FrameTest, ThePlantedColumnFaultLeavesColumnMinusThree)
{
    setenv("VQ_WS_PLANT_VCOL", "0", 1);  // set at all
    stage();
    layer(10, 63);
    g_machine.vdp.regs[11] = 0x07;
    g_machine.vdp.vsram[38] = 38;
    frame();
    std::int32_t* set = nullptr;
    std::uint16_t* val = nullptr;
    ws_margin_columns(&set, &val);
    EXPECT_EQ(set[8 - 2], 1);
    EXPECT_EQ(set[8 - 3], 0);
    EXPECT_EQ(set[8 + 22], 1);
    EXPECT_EQ(val[2 * (8 + 22)], 38 + 6);
}

}  // namespace
