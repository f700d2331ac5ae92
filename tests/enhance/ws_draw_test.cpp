// The host sprite table with the wide view's mapping, the margin pieces as
// the video model's line callback paints them, the HUD tags, and the
// margin-drawing log and report member.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "enhance/spr_host.h"
#include "enhance/ws_changes.h"
#include "enhance/ws_draw.h"
#include "tests/enhance/wide_fixture.h"

using namespace vt::test;

namespace {

constexpr std::uint16_t k_panel2 = 0x4420;

// Teardown turns unlimited sprites off and powers the host table on again before the wide
// teardown, so the next test finds an empty table.
class HostTableTest : public WideTest {
protected:
    void TearDown() override
    {
        g_opt.unlimited_sprites = 0;
        spr_host_power_on();
        WideTest::TearDown();
    }
    // Builds n identical pieces (y 130, attribute 1, the given x), then marks the table sent. The
    // chip's host count changes only at a send.
    void built(int n, std::uint16_t x = 200)
    {
        std::vector<SprHostPiece> t(std::size_t(n), SprHostPiece{130, 0, 0, 1, x});
        spr_host_table_built(t.data(), n, 0);
        spr_host_table_sent();
    }
};

// With the option off, refusals leave no nodes. Three in one frame count as 3 drops in 1 frame,
// read after the list reset. A built table then draws nothing and the chip's host count stays 0.
TEST_F(HostTableTest, WithTheOptionOffRefusalsAreOnlyCounted)
{
    g_opt.unlimited_sprites = 0;
    spr_host_power_on();
    for (int i = 0; i < 3; ++i) spr_host_list_refused(1, 0x012345, 10, 20, 1, 7);
    const SprHostNode* nodes = nullptr;
    EXPECT_EQ(spr_host_nodes(&nodes), 0);
    spr_host_list_reset();
    EXPECT_EQ(g_enh.list_drops, 3u);
    EXPECT_EQ(g_enh.list_drop_frames, 1u);
    built(4);
    const SprHostPiece* drawn = nullptr;
    EXPECT_EQ(spr_host_drawn(&drawn), 0);
    EXPECT_EQ(kvdp_host_sat_count(), 0);
}

TEST_F(HostTableTest, RefusedNodesExtraRoomAndALoadThatResends)
{
    g_opt.unlimited_sprites = 1;
    spr_host_power_on();
    // The node's serial is its place in the list: node 1 gets serial 1, although 2 is passed in
    // the fifth place.
    spr_host_list_refused(2, 0x012345, -5, 20, 0x8001, 0);
    spr_host_list_refused(1, 0x012346, 6, 7, 2, 9);
    const SprHostNode* nodes = nullptr;
    ASSERT_EQ(spr_host_nodes(&nodes), 2);
    EXPECT_EQ(nodes[1].frame, 0x012346u);
    EXPECT_EQ(nodes[1].key, 9);
    EXPECT_EQ(nodes[1].kind, 1);
    EXPECT_EQ(nodes[1].serial, 1);

    // With 250 built entries, all 4 extras fit. Once 256 are built, none fit and set_extra returns
    // 0.
    SprHostPiece extra[4] = {};
    built(250);
    EXPECT_EQ(spr_host_set_extra(extra, 4), 4);
    EXPECT_EQ(kvdp_host_sat_count(), 250);  // shown at the next send
    spr_host_set_view(nullptr);             // no view before or now: nothing
    EXPECT_EQ(kvdp_host_sat_count(), 250);
    built(256);
    EXPECT_EQ(kvdp_host_sat_count(), 256);
    EXPECT_EQ(spr_host_set_extra(extra, 4), 0);

    // A null buffer asks only for the size, which must equal k_spr_host_save_bytes.
    std::vector<std::uint8_t> saved(spr_host_save(nullptr, 0));
    ASSERT_EQ(saved.size(), k_spr_host_save_bytes);
    ASSERT_EQ(spr_host_save(saved.data(), saved.size()), saved.size());
    // Clearing the extras and the table empties the chip's host count; loading the saved bytes
    // shows all 256 entries again without a new send.
    spr_host_set_extra(nullptr, 0);
    spr_host_table_cleared();
    EXPECT_EQ(kvdp_host_sat_count(), 0);
    spr_host_load(saved.data());
    EXPECT_EQ(kvdp_host_sat_count(), 256);
    // A damaged count stays inside the table.
    saved[9232] = 0xFF;
    saved[9233] = 0xFF;
    // The overwritten bytes hold the saved count. Loading them still gives 256 entries rather than
    // reading past the table.
    spr_host_load(saved.data());
    EXPECT_EQ(kvdp_host_sat_count(), 256);
}

// Panel 2 always moves 40 right (200 to 240). An x word of 0 stays put. Other entries move left by
// the shift and keep their upper bits: at x 10 the shift is 30, so 0x0200|200 becomes 0x0200|170.
// ws_frame_check puts every word back.
TEST_F(HostTableTest, TheWideViewMovesPanelTwoRightWhateverTheShift)
{
    // ws_power_on reads the panel attribute words from these cartridge rows, so they are installed
    // first.
    for (int i = 0; i < 7; ++i) rom.put16(0x0119AC + 8 * i + 4, k_panel2);
    rom.install();
    ws_power_on();
    g_opt.unlimited_sprites = 1;
    spr_host_power_on();
    std::vector<SprHostPiece> t = {{130, 0, 0, k_panel2, 200}, {130, 0, 0, 1, 0}, {130, 0, 0, 1, 0x0200 | 200}};
    spr_host_table_built(t.data(), 3, 0);
    spr_host_table_sent();
    stage();
    for (int x : {10, 100}) {  // shift 30, then 0
        layer(x, 63);
        ws_frame_setup();
        const SprHostPiece* d = nullptr;
        ASSERT_EQ(spr_host_drawn(&d), 3);
        EXPECT_EQ(d[0].x, 240);
        EXPECT_EQ(d[1].x, 0);  // an x word of 0 is never moved
        EXPECT_EQ(d[2].x, 0x0200 | (200 - g_ws_view.shift));
        ws_frame_check();
        ASSERT_EQ(spr_host_drawn(&d), 3);
        EXPECT_EQ(d[0].x, 200);
    }
}

// Margin pieces painted by the line callback on the 400-pixel canvas.
class MarginTest : public WideTest {
protected:
    // Tile t is filled with bytes 0x11*(4+t), so both pixels of every byte carry colour 4+t.
    void SetUp() override
    {
        WideTest::SetUp();
        ws_draw_power_on();  // the option is on now: the callback goes in
        ws_draw_counters_clear();
        // Tiles 1..3 of one colour each (5, 6, 7).
        for (int t = 1; t <= 3; ++t)
            for (int b = 0; b < 32; ++b) g_machine.vdp.vram[32 * t + b] = std::uint8_t(0x11 * (4 + t));
        // On a 400-pixel canvas with 40 extra pixels per side, the game's 320 pixels sit at canvas
        // x 40..359. Only x below 40 or at 360 and above are margin.
        kvdp_set_ws_canvas(400);
        kvdp_set_ws_extra(40);
        g_ws_view = WsView{1, 40, 0, 0, 0, 40, 1};
    }
    void TearDown() override
    {
        kvdp_set_host_sprites(nullptr, nullptr);
        WideTest::TearDown();
    }
    // Renders one scanline into a 512-byte buffer and trims it to the width the call returns (400
    // here).
    std::vector<std::uint8_t> line(int y)
    {
        std::vector<std::uint8_t> out(512);
        out.resize(std::size_t(kvdp_render_scanline(&g_machine.vdp, y, out.data())));
        return out;
    }
    // Bits 2-3 of the size byte hold the width in cells minus one, with a height of one cell.
    // Attribute 0x2000 selects palette 1, so tile 1 paints 16+5 = 21 and tile 2 paints 22.
    static WsMarginPiece piece(int x, int tile, int w = 1) { return {std::int16_t(x), 0, std::uint8_t((w - 1) << 2), 0, std::uint16_t(0x2000 | tile), 0}; }
};

// The chip sprite's x word 104 is game x -24, canvas 16..23. The first piece (game -8, two cells)
// reaches canvas 32..47, but only 32..39 is margin. The second (canvas 24..39) shows only where
// the first leaves a gap. The third lies under the chip sprite, so 8 + 8 = 16 pixels are counted.
TEST_F(MarginTest, PiecesFillOnlyTheMarginsAndYieldToEarlierPiecesAndChipSprites)
{
    // A chip sprite at game x -24 (colour 7); a piece straddling the left
    // edge; a second piece under the first; one under the chip sprite.
    set_vram16(0xF800, 128);
    set_vram16(0xF802, 0x0000);
    set_vram16(0xF804, 0x0003);
    set_vram16(0xF806, 128 - 24);
    const WsMarginPiece pieces[] = {piece(-8, 1, 2), piece(-16, 2, 2), piece(-24, 1)};
    for (const WsMarginPiece& p : pieces) ws_draw_piece(&p);
    ws_draw_sent();
    const std::vector<std::uint8_t> out = line(3);
    ASSERT_EQ(out.size(), 400u);
    for (int x = 16; x < 24; ++x) EXPECT_EQ(out[x], 7) << x;   // the chip's sprite
    for (int x = 24; x < 32; ++x) EXPECT_EQ(out[x], 22) << x;  // the second piece
    for (int x = 32; x < 40; ++x) EXPECT_EQ(out[x], 21) << x;  // the first piece wins
    EXPECT_EQ(out[40], 0);                                     // the game's own pixels are left alone
    EXPECT_EQ(out[10], 0);
    EXPECT_NE(ws_draw_json().find("\"pixels\": 16"), std::string::npos);

    // None in interlace mode.
    g_machine.vdp.regs[12] |= 0x06;
    EXPECT_EQ(line(3)[32], 0);
}

TEST_F(MarginTest, PiecesOfEverySizeAndFlipShowTheirTilesPixelForPixel)
{
    // Random tiles 16 up; each piece alone (each send replaces the last), on
    // every row on screen, against its pixels read one at a time from the
    // chip's tile layout (columns of h tiles).
    std::uint32_t seed = 5;
    // A linear congruential sequence fills tiles 16..79 with varied bytes, so some pixels have
    // index 0 and show as transparent.
    for (std::uint32_t a = 32 * 16; a < 32 * 80; ++a) {
        seed = seed * 1103515245u + 12345u;
        g_machine.vdp.vram[a] = std::uint8_t(seed >> 16);
    }
    struct Case {
        int x, y;
        std::uint8_t size;
        std::uint16_t attributes;
    };
    // Cases mix every width and height, palettes and both flips, pieces in the right margin (game
    // x 300 and 340 reach canvas 340 and up), and one starting 9 lines above the screen whose
    // hidden rows are skipped.
    for (const Case& c : {Case{-32, 0, 0x0F, 0x2010}, Case{-44, 5, 0x06, 0x4810}, Case{-20, 1, 0x09, 0x7020},
                          Case{300, 3, 0x0F, 0xF830}, Case{340, 0, 0x03, 0x0810}, Case{-8, 2, 0x0C, 0x1040}, Case{-24, -9, 0x07, 0x1020}}) {
        SCOPED_TRACE(c.x);
        const WsMarginPiece p{std::int16_t(c.x), std::int16_t(c.y), c.size, 0, c.attributes, 0};
        ws_draw_piece(&p);
        ws_draw_sent();
        const int w = ((c.size >> 2) & 3) + 1, h = (c.size & 3) + 1;
        for (int row = std::max(0, -c.y); row < 8 * h; ++row) {
            const std::vector<std::uint8_t> out = line(c.y + row);
            // Attribute bit 12 flips rows vertically and bit 11 flips columns horizontally.
            const int sr = (c.attributes & 0x1000) ? 8 * h - 1 - row : row;
            for (int cx = 0; cx < int(out.size()); ++cx) {
                const int j = cx - 40 - c.x;
                int want = 0;
                if ((cx < 40 || cx >= 360) && j >= 0 && j < 8 * w) {
                    const int sc = (c.attributes & 0x800) ? 8 * w - 1 - j : j;
                    // Tiles run in columns of h tiles. For size 0x06 (w 2, h 3), pixel column 9,
                    // row 17 reads tile base + 1*3 + 2.
                    const unsigned tile = (c.attributes & 0x7FFu) + unsigned((sc >> 3) * h + (sr >> 3));
                    const std::uint8_t b = g_machine.vdp.vram[tile * 32 + unsigned(sr & 7) * 4 + unsigned(sc & 7) / 2];
                    const int index = (sc & 1) ? b & 15 : b >> 4;
                    // The painted value is palette*16 + index, and index 0 leaves the canvas at 0.
                    if (index != 0) want = ((c.attributes >> 13) & 3) * 16 + index;
                }
                ASSERT_EQ(out[std::size_t(cx)], want) << "canvas x " << cx << " row " << row;
            }
        }
    }
}

TEST_F(MarginTest, NoMarginsWhenTheOptionWasOffAtPowerOn)
{
    // The callback is installed only if the option is on at power-on; turning it on afterwards
    // draws nothing.
    g_opt.widescreen = 0;
    ws_draw_power_on();
    g_opt.widescreen = 1;
    const WsMarginPiece p = piece(-8, 1);
    ws_draw_piece(&p);
    ws_draw_sent();
    EXPECT_EQ(line(0)[32], 0);
}

TEST_F(MarginTest, ArtOutsideTheCartridgeAndWorkRamDrawsNothing)
{
    // Source 1 reads the piece's art from a memory address instead of a tile. In work RAM, byte
    // 0x99 gives index 9 in palette 1, which is 25 at canvas 32. Address 0x500000 draws nothing at
    // canvas 24.
    for (int b = 0; b < 32; ++b) ram.put8(0xFF4000 + b, 0x99);
    WsMarginPiece in_ram = piece(-8, 0), outside = piece(-16, 0);
    in_ram.source = outside.source = 1;
    in_ram.art = 0xFF4000;
    outside.art = 0x500000;
    ws_draw_piece(&in_ram);
    ws_draw_piece(&outside);
    ws_draw_sent();
    const std::vector<std::uint8_t> out = line(0);
    EXPECT_EQ(out[32], 16 + 9);
    EXPECT_EQ(out[24], 0);
}

TEST_F(MarginTest, TheFullNodeListAndPieceQueueDropAndCount)
{
    // The node list holds 128 and the piece queue 256. The 129th node and the 257th piece are
    // dropped and counted as lost, and the stored 128 count as culled_nodes.
    for (int i = 0; i < 129; ++i) ws_draw_node(1, 0x012000, -50, 10, 1, 2, 0xFF1234);
    const WsMarginPiece p = piece(-8, 1);
    for (int i = 0; i < 257; ++i) ws_draw_piece(&p);
    const SprHostNode* nodes = nullptr;
    ASSERT_EQ(ws_draw_nodes(&nodes), 128);
    EXPECT_EQ(nodes[127].serial, 127);
    EXPECT_EQ(nodes[127].flag, 1);
    EXPECT_EQ(ws_draw_json(),
              "\"margin_draws\": {\"culled_nodes\": 128, \"nodes_lost\": 1, \"unsupported\": 0, \"pieces\": 256, "
              "\"pieces_lost\": 1, \"pixels\": 0, \"frames\": 0}");
    // Clearing the counters zeroes every margin_draws member.
    ws_draw_counters_clear();
    EXPECT_EQ(ws_draw_json(),
              "\"margin_draws\": {\"culled_nodes\": 0, \"nodes_lost\": 0, \"unsupported\": 0, \"pieces\": 0, "
              "\"pieces_lost\": 0, \"pixels\": 0, \"frames\": 0}");
}

TEST_F(MarginTest, AWalkDropsThePreviousWalksPiecesButKeepsLaterOnes)
{
    // Piece a falls in a walk that ends without a send, so the next ws_draw_begin drops it. Piece
    // b, drawn after that walk ended, survives the next walk: canvas 24 shows 22 and canvas 32
    // stays 0.
    const WsMarginPiece a = piece(-8, 1), b = piece(-16, 2);
    ws_draw_begin();
    ws_draw_piece(&a);
    ws_draw_walk_end();  // a walk without a send
    ws_draw_piece(&b);   // a direct draw after it
    ws_draw_begin();
    ws_draw_walk_end();
    ws_draw_sent();
    const std::vector<std::uint8_t> out = line(0);
    EXPECT_EQ(out[24], 22);
    EXPECT_EQ(out[32], 0);
}

TEST_F(MarginTest, LoadsClampTheirCounts)
{
    std::vector<std::uint8_t> saved(ws_draw_save(nullptr, 0));
    ASSERT_EQ(saved.size(), k_ws_draw_save_bytes);
    ws_draw_save(saved.data(), saved.size());
    // The current count (after nodes, owners, node count, queue, its count
    // and walk end, and the current pieces) set to a huge value.
    const std::size_t at = 2560 + 512 + 4 + 3072 + 8 + 3072;
    saved[at] = saved[at + 1] = saved[at + 2] = saved[at + 3] = 0xFF;
    ws_draw_load(saved.data());
    ws_draw_save(saved.data(), saved.size());
    // Loading clamps the count; saving again writes it back little-endian as 256.
    EXPECT_EQ(saved[at] | saved[at + 1] << 8 | saved[at + 2] << 16 | saved[at + 3] << 24, 256);
}

// VQ_WS_DRAW_LOG names a folder for the log; teardown unsets it along with the fixture's own
// switches.
class DrawLogTest : public WideTest {
protected:
    void TearDown() override
    {
        unsetenv("VQ_WS_DRAW_LOG");
        WideTest::TearDown();
    }
    // A scripted actor at handle h linked to next.
    void actor(std::uint16_t h, std::uint16_t next, std::uint16_t serial)
    {
        const std::uint32_t at = 0xFF0000 + h;
        ram.put32(at, 0x0007D2).put16(at + 6, next).put16(at + 86, serial).put16(at + 62, 300).put16(at + 66, 50);
        ram.put16(at + 10, 0x2000).put16(at + 12, 0x2100);
    }
};

TEST_F(DrawLogTest, SampledFramesNewActorsAndTheObjectCap)
{
    const std::string dir = temp_dir("wsdraw");
    setenv("VQ_WS_DRAW_LOG", dir.c_str(), 1);
    // Switches are read again after forget_switches, so the new folder takes effect.
    ws::forget_switches();
    stage();
    ram.put16(0xFFDFC4, 100).put16(0xFFDFC8, 20);
    ram.put32(0xFF2000 + 42, 0x00ABCDEF);
    ram.put16(0xFF2100 + 56, 0x0042).put16(0xFF2100 + 20, 2).put16(0xFF2100, 0x1111).put16(0xFF2100 + 2, 0x2222);
    // The list head word lives at 0xFFDE92, and 0xDE94 ends a chain, so this list is empty.
    ram.put16(0xFFDE92, 0xDE94);  // an empty list
    ws_draw_begin();              // frame 0: sampled
    actor(0x1000, 0xDE94, 5);
    ram.put16(0xFFDE92, 0x1000);
    // Only frames 0 and 4 are sampled and get S lines. An N line is written when an actor appears:
    // serial 5 on frame 1, and serial 6 on frame 2 in the same slot, on frames that are not
    // sampled.
    for (int f = 1; f < 5; ++f) {
        if (f == 2) actor(0x1000, 0xDE94, 6);  // another actor in the slot
        ws_draw_begin();
        EXPECT_EQ(ws_draw_logging(), f == 4);
        ws_draw_log_node(nullptr, 0x012345, -3, 4, 1, 2, 3, 4, 5, 6, 7);
    }
    // 250 actors in a chain: 200 walked.
    for (int i = 0; i < 250; ++i)
        actor(std::uint16_t(0x3000 + 0x60 * i), i == 249 ? 0xDE94 : std::uint16_t(0x3000 + 0x60 * (i + 1)),
              std::uint16_t(i));
    ram.put16(0xFFDE92, 0x3000);
    ws_draw_begin();
    // Closing the log before it is read ensures its lines are written.
    ws::forget_switches();  // closes the log

    std::vector<std::string> lines;
    for (const auto& f : std::filesystem::directory_iterator(dir)) {
        // Log files are named wsdraw_<process id>_...
        EXPECT_EQ(f.path().filename().string().rfind("wsdraw_" + std::to_string(getpid()) + "_", 0), 0u);
        lines = lines_of(read_file(f.path().string()));
    }
    std::vector<std::string> head(lines.begin(), lines.begin() + std::min<std::size_t>(lines.size(), 6));
    EXPECT_EQ(head, (std::vector<std::string>{
                        "S 0 1100 100 20",
                        "N 1 1000 7D2 0005 ABCDEF 200 30 1100",
                        "N 2 1000 7D2 0006 ABCDEF 200 30 1100",
                        "S 4 1100 100 20",
                        "O 1000 0006 300 50 0042 1111 2222",
                        "D L 0000 00012345 -3 4 1 2 3 4 5 6 7",
                    }));
    int n_lines = 0;
    for (const std::string& l : lines) n_lines += l.rfind("N 5 ", 0) == 0;
    EXPECT_EQ(n_lines, 200);
}

TEST_F(DrawLogTest, ALogThatCannotBeCreatedIsNone)
{
    // A folder that cannot be created leaves logging off on every frame instead of failing.
    setenv("VQ_WS_DRAW_LOG", "/nonexistent/folder", 1);
    ws::forget_switches();
    stage();
    ram.put16(0xFFDE92, 0xDE94);
    for (int f = 0; f < 2; ++f) {
        ws_draw_begin();
        EXPECT_FALSE(ws_draw_logging());
    }
}

}  // namespace
