// The checks of a finished wide frame: their order and conditions, HUD
// pixels under the bars, HUD and lost sprites, the host sprite table, the
// margins against the level map, blank margins, the street's and the fire's
// scroll, bars not needed, the dump and the picture shots.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "enhance/spr_host.h"
#include "enhance/ws_changes.h"
#include "enhance/ws_check.h"
#include "enhance/ws_draw.h"
#include "enhance/ws_street.h"
#include "tests/enhance/wide_fixture.h"
#include "tests/support/json_check.h"

using namespace vt::test;

namespace {

// The environment switches these tests may set; TearDown unsets each one and then calls
// forget_switches, so that a later test does not see switches left over from an earlier one.
constexpr const char* k_switches[] = {"VQ_WS_PLANT_COLUMN", "VQ_WS_PLANT_HUD",    "VQ_WS_PLANT_HUD_KIND",
                                      "VQ_WS_PLANT_HUD_BARS", "VQ_WS_PLANT_HOST", "VQ_WS_HOST_MIRROR",
                                      "VQ_WS_CHECK_ALL",    "VQ_WS_DUMP",         "VQ_WS_DUMP_EVERY",
                                      "VQ_WS_SHOT",         "VQ_WS_SHOT_AT",      "VQ_WS_SHOT_EVERY",
                                      "VQ_WS_SHOT_SCREEN",  "VQ_WS_SHOT_VRAM"};

// Modulo that stays in 0..m-1 for negative v when m is positive, because C++ % keeps the sign of
// v: wrap(-5, 126) gives -5 + 126 = 121, and 121 % 126 = 121.
int wrap(int v, int m) { return ((v % m) + m) % m; }

// Fixture for the checks of a finished wide frame. SetUp paints two solid tiles and a per-process
// scratch folder that tests use for dumps and shots. The helpers build a level whose expected
// plane cells can be recomputed, and read back framebuffer pixels and written files.
class VerifyTest : public WideHudTest {
protected:
    void SetUp() override
    {
        WideHudTest::SetUp();
        // Turns the street model off and empties every first-error text, so each test's counters
        // and messages come only from its own frames.
        ws::street_off();
        for (ws::ErrorText* t : {&ws::s_first_terrain, &ws::s_first_lost, &ws::s_first_hud, &ws::s_first_host,
                                 &ws::s_first_street, &ws::s_first_fire})
            t->text.clear();
        KVDP& v = g_machine.vdp;
        // CRAM byte address 2 * 17 = 34 is word 17, which is palette 17 / 16 = 1, colour 17 % 16 =
        // 1.
        kvdp_store_cram(&v, 2 * 17, 0x0EEE);  // palette 1 colour 1: white
        kvdp_store_cram(&v, 2 * 18, 0x000E);  // palette 1 colour 2: red
        for (int b = 0; b < 32; ++b) {
            // Each 4-bit tile is 32 bytes, and 0x11 puts the colour in both pixels of a byte. The
            // & 0x7FF keeps only the tile index of the panel's attribute word, so the panel tile
            // becomes solid colour 1.
            v.vram[32 * (k_panel1 & 0x7FF) + b] = 0x11;  // the panel tile: solid colour 1
            // Tile 0x7F0 is the index in attribute 0x27F0, which the covering sprite uses in
            // HudPixelsInsideTheBars.
            v.vram[32 * 0x7F0 + b] = 0x22;               // another tile: solid colour 2
        }
        // The folder name carries the process id, so concurrent test runs use separate folders.
        // TearDown removes it with all its contents.
        dir_ = std::filesystem::temp_directory_path() / ("ws_verify_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        for (const char* s : k_switches) unsetenv(s);
        ws::forget_switches();
        // Resets the host sprite table and clears the engine's host SAT override, so HostSprites
        // cases cannot leak into the next test.
        spr_host_power_on();
        kvdp_set_host_sat(nullptr, 0);
        std::filesystem::remove_all(dir_);
        WideHudTest::TearDown();
    }
    void set(const char* name, const char* value)
    {
        setenv(name, value, 1);
        // Switches are re-read only after forget_switches, so it is called after each setenv. A
        // direct setenv right after set() is picked up by the same re-read.
        ws::forget_switches();
    }

    // A level whose map (map_w x 14 blocks, 40 distinct blocks of four
    // tiles) fills plane A where the layer (at x, current block column col,
    // plane cell 0,0) puts it, with the plane scrolled as the layer says.
    void level(int x, int col, int map_w)
    {
        stage();
        layer(x, map_w);
        map_w_ = map_w;
        // Layer words: offset 38 is the current block column and offset 42 is the map row stride
        // in bytes (two per block). The word at 0xFFEDDC is the number of drawn block rows, which
        // the apart-lines test overrides.
        ram.put16(k_layer + 38, std::uint16_t(col)).put16(k_layer + 40, 0).put16(k_layer + 42, std::uint16_t(2 * map_w));
        ram.put16(k_layer + 50, 0).put16(k_layer + 52, 0).put16(0xFFEDDC, 14);
        for (int br = 0; br < 14; ++br)
            for (int bc = 0; bc < map_w; ++bc)
                ram.put16(0xFF8000 + std::uint32_t(br * 2 * map_w + 2 * bc), std::uint16_t(8 * ((bc + 5 * br) % 40)));
        for (int k = 0; k < 40; ++k) {
            // Each eight-byte definition lists four tile words, 0x100 + 4k through 0x103 + 4k.
            // This is the same formula map_cell uses to predict a cell.
            ram.put32(0xFF8800 + 8 * k, std::uint32_t(0x100 + 4 * k) << 16 | (0x101 + 4 * k));
            ram.put32(0xFF8800 + 8 * k + 4, std::uint32_t(0x102 + 4 * k) << 16 | (0x103 + 4 * k));
        }
        for (int row = 0; row < 32; ++row)
            for (int pc = 0; pc < 64; ++pc)
                set_vram16(k_plane_a + 2 * (row * 64 + pc), map_cell((pc >= 54 ? pc - 64 : pc) + 2 * col, row));
        // The plane scroll that puts map position x at screen x 0. For x 100 and col 6: 100 - 96 =
        // 4, wrap keeps it at 4, & 511 gives 4, and -4 & 0x3FF = 0x3FC.
        h_ = (-(wrap(x - 16 * col, 16 * map_w) & 511)) & 0x3FF;
        for (int line = 0; line < 240; ++line) {
            // Every line gets the same plane A word and a plane B word of 0. This covers 240
            // lines, beyond the 224 that are drawn.
            set_vram16(k_hscroll + 4 * line, std::uint16_t(h_));
            set_vram16(k_hscroll + 4 * line + 2, 0);
        }
    }
    std::uint16_t map_cell(int mc, int mr) const
    {
        mc = wrap(mc, 2 * map_w_);
        mr = wrap(mr, 28);
        // Tile in each block = 2 * (row parity) + (column parity). Example: map_cell(7, 4) has
        // block 7 / 2 + 5 * (4 / 2) = 13, row 4 even, column 7 odd, giving 0x100 + 52 + 1 = 0x135.
        return std::uint16_t(0x100 + 4 * ((mc / 2 + 5 * (mr / 2)) % 40) + 2 * (mr & 1) + (mc & 1));
    }
    static std::uint32_t pixel(int x, int line)
    {
        int stride = 0, w = 0, h = 0;
        // Reads one framebuffer pixel, stepping by the returned stride rather than the width. Bars
        // show as 0xFF000000.
        return nm_framebuffer(&stride, &w, &h)[line * stride + x];
    }
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto& f : std::filesystem::directory_iterator(dir_)) names.push_back(f.path().filename().string());
        // Sorted so the listing can be compared with an expected vector whatever order the
        // directory yields.
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string read(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // map_w_ sets map_cell's wrap width (two cells per block). h_ keeps the plane A scroll word
    // from level() so a test can offset some lines from it.
    int map_w_ = 63, h_ = 0;
    std::filesystem::path dir_;
};

TEST_F(VerifyTest, ACorrectWideFrameCountsItsChecksAndFindsNothing)
{
    level(100, 6, 63);  // shift 0, no bars
    // A plane B filled with one word that matches no map cell, so only plane A is counted as
    // streamed.
    for (int i = 0; i < 64 * 32; ++i) set_vram16(k_plane_b + 2 * i, 0x0777);  // plane B is not the layer's
    entry(0, 0x0001, 200);
    entry(1, k_panel1, 150, true, 8);
    const std::uint64_t frame = ws::s_frame;
    rendered();
    // The frame counter advances once per rendered frame; later messages use s_frame - 1 as the
    // frame just checked.
    EXPECT_EQ(ws::s_frame, frame + 1);
    const EnhWsCounters& w = g_enh.ws;
    EXPECT_EQ(w.gameplay_frames, 1u);
    EXPECT_EQ(w.streamed_frames, 1u);  // plane A only
    EXPECT_EQ(w.streamed_lines, 224u);
    EXPECT_EQ(w.streamed_lines_apart, 0u);
    EXPECT_GT(w.streamed_cells_left, 0u);
    EXPECT_GT(w.streamed_cells_right, 0u);
    EXPECT_GT(w.terrain_checks, 0u);
    EXPECT_EQ(w.terrain_errors, 0u);
    EXPECT_EQ(w.sprites_lost, 0u);
    EXPECT_EQ(w.hud_misplaced, 0u);
    EXPECT_EQ(g_enh.hud_frames[1], 1u);
    EXPECT_EQ(g_enh.hud_frames[2], 0u);
    EXPECT_EQ(w.bars_unneeded, 0u);
    ASSERT_EQ(g_enh.screen_count, 1);
    EXPECT_STREQ(g_enh.screens[0].mode, "wide");
    const std::string extra = ws_json_extra();
    // With nothing found, each first-error string is present in the JSON but empty.
    EXPECT_NE(extra.find("\"first_terrain_error\": \"\", \"first_sprite_lost\": \"\", \"first_hud_misplaced\": "
                         "\"\", \"first_host_misplaced\": \"\""),
              std::string::npos)
        << extra;
    EXPECT_TRUE(vt_test::JsonCheck::valid(enh_json(1)));
}

TEST_F(VerifyTest, APlantedMarginColumnIsNamedByItsPlaneCell)
{
    set("VQ_WS_PLANT_COLUMN", "-3");
    level(100, 6, 63);
    rendered();
    EXPECT_GT(g_enh.ws.terrain_errors, 0u);
    // Block column -3, block row 2: cell -5 (plane column 59), row 4 is the
    // first visible one.
    EXPECT_EQ(ws::s_first_terrain.text, "section-1100 frame " + std::to_string(ws::s_frame - 1) +
                                            ": plane A cell (59,4) vram 0134 map 0135");
}

// Each case plants one wrong word in plane A row 0 and checks whether it is counted. This depends
// on whether some lines disagree on scroll, where the cell lies against the layer's streamed
// columns, how many block rows are drawn, and VQ_WS_CHECK_ALL.
TEST_F(VerifyTest, CellsSeenOnlyOnApartLinesAreComparedInTheStreamedColumnsAndDrawnRows)
{
    struct Case {
        int raster_cells;       // lines 0..7 scrolled this many cells further left (0: all agree)
        int bad_column;         // plane A row 0 cell holding a wrong word
        int rows_drawn;         // block rows the layer draws
        bool check_all;
        std::uint64_t errors;
    };
    const Case cases[] = {
        {20, 39, 14, false, 0},  // apart-only, outside the streamed columns
        {8, 52, 14, false, 1},   // apart-only, 44..53 right of the layer's column
        {8, 52, 0, false, 0},    // ... but below the drawn rows
        {0, 60, 0, false, 1},    // seen on agreeing lines: always compared
        {0, 20, 14, false, 0},   // the game's own columns
        {0, 20, 14, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad_column);
        if (c.check_all)
            set("VQ_WS_CHECK_ALL", "1");
        level(100, 6, 63);
        ram.put16(0xFFEDDC, std::uint16_t(c.rows_drawn));
        for (int line = 0; line < 8; ++line) set_vram16(k_hscroll + 4 * line, std::uint16_t((h_ + 8 * c.raster_cells) & 0x3FF));
        set_vram16(k_plane_a + 2 * std::uint32_t(c.bad_column), 0x0FFF);
        // level() does not reset counters, so each case starts from zero here.
        g_enh = EnhCounters{};
        ws::s_planes = ws::planes_now();
        ws::s_hs_saved = 0;
        ws::check_plane(ws::layer_now(ws::s_planes), 0, 40, 0, 0, 0);
        ws::check_plane(ws::layer_now(ws::s_planes), 1, 40, 0, 0, 0);
        EXPECT_EQ(g_enh.ws.terrain_errors, c.errors);
        EXPECT_EQ(g_enh.ws.streamed_frames, 1u);
        EXPECT_EQ(g_enh.ws.streamed_lines_apart, c.raster_cells ? 8u : 0u);
        // Unset before the next case, so only the last case checks every column.
        unsetenv("VQ_WS_CHECK_ALL");
        ws::forget_switches();
    }
}

TEST_F(VerifyTest, NothingDrawnIsTestedEveryEightPixelsBesideADrawnEdge)
{
    // Both planes blank but plane A's cell at game x 0 on lines 0..7; no
    // usable layer.
    stage();
    for (int i = 0; i < 64 * 32; ++i) {
        set_vram16(k_plane_a + 2 * i, ws::k_blank_cell);
        set_vram16(k_plane_b + 2 * i, ws::k_blank_cell);
    }
    set_vram16(k_plane_a, 0x0100);
    for (int line = 0; line < 224; ++line) set_vram16(k_hscroll + 4 * line, 0);
    ws::s_rx_l = 0;
    ws::s_rx_r = 320;
    ws::s_planes = ws::planes_now();
    ws::s_hs_saved = 0;
    g_ws_view = WsView{1, 40, 0, 16, 0, 40, 1};  // a left bar of 16, shift 0
    ws::terrain_checks();
    // x -24, -16, -8, then 320 .. 352 on every line.
    EXPECT_EQ(g_enh.ws.terrain_checks, 224u * 8u);
    EXPECT_EQ(g_enh.ws.terrain_errors, 8u * 3u);
    EXPECT_EQ(ws::s_first_terrain.text.substr(ws::s_first_terrain.text.find(':')),
              ": nothing drawn at x -24 line 0 (planes A 05FC B 05FC)");
    EXPECT_EQ(g_enh.ws.bars_unneeded, 0u);
}

TEST_F(VerifyTest, BarsOverContentThatSpansTheCanvasAreUnneeded)
{
    stage();
    ws::s_planes = ws::planes_now();
    // Content from -40 to span - 40 covers the 400-pixel canvas only when span reaches 400, and
    // only then are bars counted as unneeded.
    for (int span : {399, 400}) {
        g_enh = EnhCounters{};
        ws::s_rx_l = -40;
        ws::s_rx_r = span - 40;
        g_ws_view = WsView{1, 40, 0, 8, 0, 40, 1};
        ws::terrain_checks();
        EXPECT_EQ(g_enh.ws.bars_unneeded, span >= 400 ? 1u : 0u) << span;
    }
}

TEST_F(VerifyTest, FireAndStreetLinesAreComparedWithTheirModels)
{
    stage();
    ws::screen_now();
    g_machine.vdp.regs[16] = 0x03;
    ws::s_planes = ws::planes_now();
    // Marks every street sprite pixel as set, so the street check below compares only scroll
    // words.
    std::memset(ws::s_st_sprite, 1, sizeof ws::s_st_sprite);  // the street's pixels are not compared here
    ws::s_hs_saved = 0;
    for (int line = 0; line < 224; ++line) {
        // Bit 10 (0x0400) lies above the 10-bit scroll and must not cause a mismatch. The low part
        // is line + 5, which the fire values reproduce.
        set_vram16(k_hscroll + 4 * line, std::uint16_t(0x0400 | (line + 5)));  // upper bits ignored
        set_vram16(k_hscroll + 4 * line + 2, std::uint16_t((line * 3) & 0x3FF));
        ws::s_st.facade[line] = std::uint16_t(line * 3 + (line == 7 ? 1 : 0));
    }
    ws::s_st.active = 1;
    ws::s_st.paint = 0;
    ws::s_fire.active = 1;
    ws::s_fire.lines = 6;
    ws::s_fire.clamped = 1;
    for (int i = 0; i < 6; ++i) ws::s_fire.values[i] = std::int16_t(i + 5 + (i == 4 ? 1024 : 0) + (i == 5 ? 2 : 0));
    g_ws_view = WsView{1, 40, 0, 0, 0, 40, 1};
    ws::s_frame = 12;
    ws::terrain_checks();
    EXPECT_EQ(g_enh.fire.frames, 1u);
    EXPECT_EQ(g_enh.fire.continued, 1u);
    EXPECT_EQ(g_enh.fire.lines, 6u);
    EXPECT_EQ(g_enh.fire.errors, 1u);  // line 5; line 4 differs only above 10 bits
    EXPECT_EQ(g_enh.street.frames, 1u);
    EXPECT_EQ(g_enh.street.errors, 1u);
    EXPECT_EQ(ws::s_first_fire.text, "section-1100 frame 12: frame 12 line 5: plane A scroll 10, the fire's 12 (past the cut)");
    EXPECT_EQ(ws::s_first_street.text, "section-1100 frame 12: line 7: plane B scroll 21, the street's replica 22");
    EXPECT_EQ(ws::s_first_terrain.text, "section-1100 frame 12: fire line 5: plane A scroll 10, the model 12");
    ws::street_off();
}

TEST_F(VerifyTest, HudPixelsInsideTheBars)
{
    struct Case {
        const char* name;
        bool plant;        // the bars ignore the HUD keep mask
        bool covered;      // a sprite before the HUD sprite in the table covers it
        std::uint64_t hidden, unmatched;
    };
    for (const Case& c : {Case{"kept", false, false, 0, 0}, Case{"planted", true, false, 64, 0},
                          Case{"covered", false, true, 0, 64}}) {
        SCOPED_TRACE(c.name);
        if (c.plant) set("VQ_WS_PLANT_HUD_BARS", "1");
        ws::s_first_hud.text.clear();
        g_enh = EnhCounters{};
        // Game x is entry x minus 128, so 136 puts the panel at game x 8. Without a shift, a
        // 320-pixel map leaves 40-pixel bars, and the panel stays at canvas 8, 32 pixels into the
        // left bar.
        level(0, 0, 20);  // a 320-pixel map: bars of 40 on both sides
        // Panel 1 at game x 8, moved 40 left into the left bar (canvas 8..15).
        if (c.covered) {
            // Ordinary sprites are moved 40 right: 96 - 128 + 40 = 8. This sprite lands on the
            // panel's pixels, and being earlier in the table it is drawn over them, so the HUD's
            // pixels are unmatched.
            entry(0, 0x27F0, 96, false, 20);  // drawn at canvas 8 too
            entry(1, k_panel1, 136, true, 20);
        } else {
            entry(0, k_panel1, 136, true, 20);
        }
        rendered();
        ASSERT_EQ(g_ws_view.bar_left, 40);
        const EnhHudBarCounters& h = g_enh.hud_bars;
        EXPECT_EQ(h.frames, 1u);
        // One 8 x 8 panel cell gives 64 HUD pixels in the bar in every case.
        EXPECT_EQ(h.pixels, 64u);
        EXPECT_EQ(h.hidden_pixels, c.hidden);
        EXPECT_EQ(h.hidden_frames, c.hidden ? 1u : 0u);
        EXPECT_EQ(h.unmatched, c.unmatched);
        EXPECT_EQ(g_enh.ws.hud_misplaced, c.hidden ? 1u : 0u);
        ASSERT_EQ(g_enh.hud_bar_count, 1);
        EXPECT_STREQ(g_enh.hud_bar_table[0].screen, "section-1100");
        EXPECT_EQ(g_enh.hud_bar_table[0].item, 1);
        EXPECT_EQ(g_enh.hud_bar_table[0].depth, 32);  // canvas x 8: 32 into the bar of 40
        if (c.hidden) {
            EXPECT_NE(ws::s_first_hud.text.find(": HUD item 1: x 8 line 20 painted over by the left bar (40 | 40)"),
                      std::string::npos)
                << ws::s_first_hud.text;
            // With the keep mask ignored the bar paints black over the panel.
            EXPECT_EQ(pixel(8, 20), 0xFF000000u);
        } else {
            EXPECT_EQ(ws::s_first_hud.text, "");
            EXPECT_NE(pixel(8, 20), 0xFF000000u);
        }
        unsetenv("VQ_WS_PLANT_HUD_BARS");
        ws::forget_switches();
    }
}

TEST_F(VerifyTest, HudTilesPastTheEndOfVideoMemoryWrapToItsStart)
{
    // A boss-meter sprite of 2 x 2 cells from tile $7FF, left in place at
    // canvas x 8: its other cells are tiles 0, 1 and 2.
    KVDP& v = g_machine.vdp;
    // 0xFFE0 is 32 * 0x7FF. Tile 0x7FF and tiles 0, 1 and 2 are all solid colour 1, so each of the
    // four cells counts 64 pixels.
    for (std::uint32_t b = 0; b < 32; ++b) v.vram[0xFFE0 + b] = v.vram[b] = v.vram[32 + b] = v.vram[64 + b] = 0x11;
    level(0, 0, 20);
    // Size byte 0x05 makes a 2 x 2 cell sprite, so the HUD pixel count is 4 * 64 = 256.
    entry(0, 0x27FF, 96, true, 20, 0x05);
    ws_hud_tag(0x9B56, 0x9B56 + 8, 4);
    ws_draw_sent();
    rendered();
    EXPECT_EQ(g_enh.hud_bars.pixels, 256u);
    ASSERT_EQ(g_enh.hud_bar_count, 1);
    EXPECT_EQ(g_enh.hud_bar_table[0].item, 4);
    EXPECT_EQ(g_enh.hud_bars.hidden_pixels, 0u);
}

TEST_F(VerifyTest, TheThirtyThirdHudPairGetsNoRecordButCounts)
{
    set("VQ_WS_PLANT_HUD_BARS", "1");
    // Fills all 32 slots of the per-screen record table beforehand.
    g_enh.hud_bar_count = 32;
    for (int i = 0; i < 32; ++i) std::snprintf(g_enh.hud_bar_table[i].screen, 24, "screen-%d", i);
    level(0, 0, 20);
    entry(0, k_panel1, 136, true, 20);
    rendered();
    EXPECT_EQ(g_enh.hud_bar_count, 32);
    EXPECT_EQ(g_enh.hud_bars.pixels, 64u);
    EXPECT_EQ(g_enh.hud_bars.hidden_frames, 1u);
    EXPECT_EQ(g_enh.ws.hud_misplaced, 1u);
}

TEST_F(VerifyTest, InterlacedOutputPaintsTheBarsWithoutTheHudCheck)
{
    set("VQ_WS_PLANT_HUD_BARS", "1");
    level(0, 0, 20);
    g_machine.vdp.regs[12] |= 0x06;  // interlace mode 2: 448 output lines
    entry(0, k_panel1, 136, true, 20);
    rendered();
    EXPECT_EQ(g_enh.hud_bars.frames, 0u);
    EXPECT_EQ(g_enh.hud_bars.pixels, 0u);
    EXPECT_EQ(pixel(8, 40), 0xFF000000u);
    EXPECT_EQ(g_enh.ws.gameplay_frames, 1u);
}

TEST_F(VerifyTest, HudSpritesMovedOtherThanTheirKindSaysAreMisplaced)
{
    for (const char* kind : {"1", "2"}) {
        SCOPED_TRACE(kind);
        set("VQ_WS_PLANT_HUD", "4");
        set("VQ_WS_PLANT_HUD_KIND", kind);
        ws::s_first_hud.text.clear();
        g_enh = EnhCounters{};
        level(100, 6, 63);
        entry(0, k_panel1, 150);
        entry(1, k_panel2, 300, true);
        rendered();
        EXPECT_EQ(g_enh.ws.hud_misplaced, 1u);
        // Each message gives the planted sprite's table address, its x and the x the game had
        // placed it at.
        const std::string want = kind[0] == '1' ? "HUD sprite (item 1) at F800 x -14, the game's 22"
                                                : "HUD sprite (item 2) at F808 x 216, the game's 172";
        EXPECT_NE(ws::s_first_hud.text.find(want), std::string::npos) << ws::s_first_hud.text;
        EXPECT_EQ(g_enh.hud_frames[1], 1u);
        EXPECT_EQ(g_enh.hud_frames[2], 1u);
    }
}

TEST(SpriteLost, OnlyAPlaceTheXFieldCannotHoldInsideTheWideViewIsLost)
{
    struct Case {
        int wanted, width, margin;
        bool lost;
    };
    // Each case gives a wanted x, a sprite width and the view's margin. Lost is expected only
    // where no value the X field can hold puts the sprite inside the view widened by that margin.
    for (const Case& c : {Case{-30, 32, 40, false}, Case{60, 32, 40, false}, Case{487, 8, 40, false},
                          Case{520, 8, 40, false}, Case{1004, 8, 40, false}, Case{520, 8, 80, true},
                          Case{-10, 32, 120, true}, Case{-40, 32, 120, false}})
        EXPECT_EQ(ws::sprite_lost(c.wanted, c.width, c.margin), c.lost) << c.wanted << " " << c.width << " " << c.margin;
}

TEST_F(VerifyTest, CorrectlyMovedSpritesAreNeverLost)
{
    // Sprites at the ends of the X field, ordinary ones with the view shift
    // (30 at layer x 10) and HUD ones to the canvas edges.
    level(10, 0, 63);
    const std::uint16_t xs[] = {1, 20, 39, 100, 480, 500, 511};
    int n = 0;
    // Index of the final entry of the 7 x 3 sprites, 20. The flag passed for it marks it as the
    // last one in the table.
    const int last = 3 * int(std::size(xs)) - 1;
    for (std::uint16_t x : xs) {
        entry(n, 0x0001, x, false, 0, 0x0F);
        entry(n + 1, k_panel1, x, false);
        entry(n + 2, k_panel2, x, n + 2 == last);
        n += 3;
    }
    rendered();
    ASSERT_EQ(g_ws_view.shift, 30);
    EXPECT_EQ(g_enh.ws.sprites_lost, 0u);
    EXPECT_EQ(ws::s_first_lost.text, "");
}

TEST_F(VerifyTest, HostSprites)
{
    g_opt.unlimited_sprites = 1;
    // Three host pieces with x words of 128 plus 10, 20 and 30, the second using the panel
    // attribute.
    const SprHostPiece game[3] = {{128 + 10, 0, 0, 0x0001, 200}, {128 + 20, 0, 0, k_panel1, 150},
                                  {128 + 30, 0, 0, 0x0002, 0}};
    struct Case {
        const char* name;
        bool plant, mirror, desync;
        std::uint64_t checked, misplaced;
        const char* first;
    };
    const Case cases[] = {
        {"in place", false, false, false, 3, 0, ""},
        {"planted", true, false, false, 3, 2, "host sprite 0 x 72, the game's 72 moved -30 (shift 30)"},
        {"mirrors", false, true, false, 4, 0, ""},
        {"mirrors planted", true, true, false, 4, 3, "host sprite 0 x 72"},
        {"engine count", false, false, true, 0, 3, "the engine draws 1 host sprites, 3 sent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared at the start of each case because TearDown runs only once for the whole loop.
        for (const char* s : k_switches) unsetenv(s);
        if (c.plant) setenv("VQ_WS_PLANT_HOST", "1", 1);
        if (c.mirror) setenv("VQ_WS_HOST_MIRROR", "1", 1);
        ws::forget_switches();
        ws::s_first_host.text.clear();
        g_enh = EnhCounters{};
        spr_host_power_on();
        spr_host_table_built(game, 3, 0);
        spr_host_table_sent();
        level(10, 0, 63);  // shift 30
        entry(0, 0x0001, 250, true);  // a chip sprite: the mirror's twin
        ws_frame_setup();
        // Makes the engine report one host sprite while three were sent. This gives the count
        // message, and no piece is checked.
        if (c.desync) kvdp_set_host_sat(game, 1);
        // Drives the frame by hand, setup then every one of 224 lines, instead of rendered(), so
        // the desync can be set between setup and lines.
        for (int y = 0; y < 224; ++y) ws_line(y);
        ws_frame_check();
        EXPECT_EQ(g_enh.host_sprites_checked, c.checked);
        EXPECT_EQ(g_enh.host_sprites_misplaced, c.misplaced);
        EXPECT_EQ(g_enh.host_shift_frames, 1u);
        EXPECT_NE(ws::s_first_host.text.find(c.first), std::string::npos) << ws::s_first_host.text;
        if (c.plant && c.mirror) {
            // The planted table leaves the mirror where the game had it.
            ws::s_first_host.text.clear();
            EXPECT_EQ(c.misplaced, 3u);
        }
        // After the frame check the engine's host table is the game's three pieces again.
        EXPECT_EQ(kvdp_host_sat_count(), 3);  // the game's own table again
    }
}

TEST_F(VerifyTest, WidescreenOffRunsOnlyTheJournalStepsAndTheDump)
{
    const std::string stem = (dir_ / "dump").string();
    set("VQ_WS_DUMP", stem.c_str());
    level(0, 0, 20);
    entry(0, k_panel1, 136, true, 20);
    g_opt.widescreen = 0;
    int stride = 0, w = 0, h = 0;
    std::uint32_t* fb = nm_framebuffer(&stride, &w, &h);
    // A marker where a bar would paint. It must survive because widescreen off paints no bars.
    fb[20 * stride + 8] = 0x12345678u;
    const std::uint64_t frame = ws::s_frame;
    ws_frame_setup();
    ws_frame_check();
    EXPECT_EQ(ws::s_frame, frame + 1);
    EXPECT_EQ(fb[20 * stride + 8], 0x12345678u);  // no bars
    EXPECT_EQ(g_enh.ws.gameplay_frames, 0u);
    EXPECT_EQ(g_enh.screen_count, 0);
    ws::forget_switches();  // closes the dump
    EXPECT_EQ(files().size(), 1u);
    const std::string text = read(dir_ / files()[0]);
    // Two newlines: the header and the single frame's line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

TEST_F(VerifyTest, AWideFrameOutsideGameplayPaintsBarsAndChecksHostSprites)
{
    g_opt.unlimited_sprites = 1;
    const SprHostPiece game[1] = {{128 + 10, 0, 0, 0x0001, 200}};
    spr_host_table_built(game, 1, 0);
    spr_host_table_sent();
    level(0, 0, 20);
    // A nonzero word here makes the frame not gameplay: bars are painted, but terrain checks are
    // skipped.
    ram.put16(0xFFF702, 0x0100);  // a fade under way
    rendered();
    EXPECT_EQ(g_ws_view.gameplay, 0);
    EXPECT_EQ(g_ws_view.bar_left, 40);
    EXPECT_EQ(pixel(5, 100), 0xFF000000u);
    EXPECT_EQ(g_enh.ws.gameplay_frames, 0u);
    EXPECT_EQ(g_enh.ws.terrain_checks, 0u);
    EXPECT_EQ(g_enh.host_sprites_checked, 1u);
    EXPECT_EQ(g_enh.screen_count, 1);
    // Every member is there with the gameplay-only counts at 0.
    const std::string report = enh_json(1);
    EXPECT_TRUE(vt_test::JsonCheck::valid(report)) << report;
    EXPECT_NE(report.find("\"hud_bars\": {\"frames\": 0, \"pixels\": 0, \"hidden_frames\": 0, \"hidden_pixels\": 0, "
                          "\"unmatched\": 0, \"by\": []}"),
              std::string::npos);
    EXPECT_NE(report.find("\"hud_frames\": {\"panel_p1\": 0, \"panel_p2\": 0, \"boss_meter\": 0, \"go_sign\": 0}"),
              std::string::npos);
}

TEST_F(VerifyTest, TheDumpWritesEveryNthFrameWithItsSpriteList)
{
    const std::string stem = (dir_ / "d").string();
    set("VQ_WS_DUMP", stem.c_str());
    setenv("VQ_WS_DUMP_EVERY", "2", 1);
    level(100, 6, 63);
    // Register 13 is recorded as given (6B), even though the table address ignores bit 6.
    g_machine.vdp.regs[13] = 0x6B;  // bit 6 beyond the chip's address: the table stays at $AC00
    entry(0, 0x0001, 200, false, 5, 0x05);
    entry(1, k_panel1, 150, true, 8);
    for (int i = 0; i < 4; ++i) rendered();
    ws::forget_switches();
    // The dump is named stem.pid.0, and with VQ_WS_DUMP_EVERY 2 only two of the four frames are
    // written.
    const std::string name = "d." + std::to_string(getpid()) + ".0";
    ASSERT_EQ(files(), std::vector<std::string>{name});
    std::istringstream in(read(dir_ / name));
    std::string header, line;
    std::getline(in, header);
    EXPECT_EQ(header, "frame,section,scene,gameplay,cam_x,lock_x,view_x,lx,ly,bcol,brow,col,row,width,height,plane,"
                      "cells_x,cells_y,blocks_x,r11,r16,r2,r4,r13,hsA,hsB,vsA,vsB,mode,sat");
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& l : lines) {
        EXPECT_EQ(std::stoull(l) % 2, 0u) << l;
        // 29 commas give the 30 fields named by the header.
        EXPECT_EQ(std::count(l.begin(), l.end(), ','), 29) << l;
        // The scroll words as the game left them, signed 10 bits: 508 is -4.
        EXPECT_NE(l.find(",6B,-4,0,0,0,0,0:72:5:5:0001 1:-18:8:0:2410"), std::string::npos) << l;
        EXPECT_NE(l.find(",1100,01A000,1,"), std::string::npos) << l;
    }
}

TEST_F(VerifyTest, OneShotPerScreenVisitInItsFirstWideFrame)
{
    set("VQ_WS_SHOT", dir_.string().c_str());
    setenv("VQ_WS_SHOT_AT", "1", 1);
    setenv("VQ_WS_SHOT_EVERY", "0", 1);
    setenv("VQ_WS_SHOT_VRAM", "1", 1);
    level(100, 6, 63);
    const std::uint64_t first = ws::s_frame;
    rendered();
    rendered();
    // Changing screen counts as a new visit, and so does returning. Each visit's first wide frame
    // takes a ppm and a vram shot.
    stage(0x1200);  // another screen
    rendered();
    stage(0x1100);  // and back
    rendered();
    const std::string pid = std::to_string(getpid());
    auto shot = [&](const char* screen, std::uint64_t frame, const char* ext) {
        return std::string("ws_") + screen + "_" + pid + "_" + std::to_string(frame) + ext;
    };
    std::vector<std::string> want = {shot("section-1100", first, ".ppm"), shot("section-1100", first, ".vram"),
                                     shot("section-1200", first + 2, ".ppm"), shot("section-1200", first + 2, ".vram"),
                                     shot("section-1100", first + 3, ".ppm"), shot("section-1100", first + 3, ".vram")};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(files(), want);
    const std::string ppm = read(dir_ / shot("section-1100", first, ".ppm"));
    EXPECT_EQ(ppm.substr(0, 15), "P6\n400 224\n255\n");
    // 15 header bytes plus 400 * 224 pixels of three bytes each.
    EXPECT_EQ(ppm.size(), 15u + 400u * 224u * 3u);
    EXPECT_EQ(read(dir_ / shot("section-1100", first, ".vram")).size(), 65536u + 80u + 24u + 128u);
}

TEST_F(VerifyTest, AShotScreenFilterNamingAnotherScreenTakesNoShot)
{
    set("VQ_WS_SHOT", dir_.string().c_str());
    // With VQ_WS_SHOT_SCREEN naming section-1200, section-1100 frames take no shot. The count for
    // VQ_WS_SHOT_AT 2 starts at the filtered screen's first frame, so the shot comes on its second
    // frame.
    setenv("VQ_WS_SHOT_AT", "2", 1);
    setenv("VQ_WS_SHOT_SCREEN", "section-1200", 1);
    level(100, 6, 63);
    rendered();
    rendered();
    EXPECT_TRUE(files().empty());
    // The filtered screen's count starts with its own frames.
    stage(0x1200);
    rendered();
    EXPECT_TRUE(files().empty());
    rendered();
    EXPECT_EQ(files().size(), 1u);
}

TEST_F(VerifyTest, DumpAndShotFilesThatCannotBeCreatedAreSkippedQuietly)
{
    set("VQ_WS_DUMP", "/nonexistent-folder/dump");
    setenv("VQ_WS_SHOT", "/nonexistent-folder", 1);
    setenv("VQ_WS_SHOT_AT", "1", 1);
    level(100, 6, 63);
    rendered();
    rendered();
    // Both frames still count as gameplay even though neither dump nor shot files could be opened.
    EXPECT_EQ(g_enh.ws.gameplay_frames, 2u);
}

}  // namespace
