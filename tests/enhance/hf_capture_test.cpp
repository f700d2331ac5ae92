// Frame captures and the owner tags of captured sprites: what a rendered
// frame keeps, when the walked sprite table's tags are taken, and how each
// tagged sprite's motion since the frame before is measured.
#include <gtest/gtest.h>

#include <algorithm>

#include "enhance/spr_host.h"
#include "enhance/widescreen.h"
#include "enhance/ws_view.h"
#include "tests/enhance/hf_fixture.h"

namespace {

using vt::test::HfTest;
using vt::test::Spr;

TEST_F(HfTest, CaptureKeepsLinesAndOneColourRecordPerChange)
{
    frame(224, [](int y) {
        if (y == 10) {
            g_machine.vdp.vram[0xC000] = 0x55;
            hf_display_vram(0xC000);
        }
    });
    hf_display_line(240);  // past the lines kept: ignored
    const Cap* c = hf_cap_latest();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->valid, 1);
    EXPECT_EQ(c->lines, 224);
    EXPECT_EQ(c->gameplay, 1);
    EXPECT_EQ(c->section, 0x1100);
    EXPECT_EQ(c->colours.size(), 1u);
    ASSERT_EQ(c->changes.size(), 1u);
    EXPECT_EQ(c->changes[0].line, 10);  // in force from the line about to be captured
    EXPECT_EQ(c->changes[0].value, 0x55);

    // A raster colour change from line 100 on.
    frame(224, [](int y) {
        if (y == 100) kvdp_store_cram(&g_machine.vdp, 2, 0x000E);
    });
    c = hf_cap_latest();
    ASSERT_EQ(c->colours.size(), 2u);
    ASSERT_EQ(c->palettes.size(), 2u);
    EXPECT_EQ(c->line[99].colour, 0);
    EXPECT_EQ(c->line[100].colour, 1);
    EXPECT_EQ(c->line[223].colour, 1);
    EXPECT_EQ(c->colours[1][1], 0x000E);
    EXPECT_NE(c->palettes[0][1], c->palettes[1][1]);
}

TEST_F(HfTest, MarginColumnsOfEachLine)
{
    g_opt.widescreen = 1;
    g_ws_view.margin = 40;
    std::int32_t* set = nullptr;
    std::uint16_t* values = nullptr;
    ASSERT_EQ(ws_margin_columns(&set, &values), 36);
    std::fill(set, set + 36, 0);
    frame(224, [&](int y) {
        set[35] = y >= 50 && y < 60;
        values[70] = std::uint16_t(y);
        values[71] = 7;
    });
    std::fill(set, set + 36, 0);
    g_ws_view.margin = 0;
    const Cap* c = hf_cap_latest();
    EXPECT_EQ(c->margin, 1);
    EXPECT_EQ(c->line[49].any_column, 0);
    EXPECT_EQ(c->line[49].column[35][0], 0);  // a clear column keeps no values
    EXPECT_EQ(c->line[55].any_column, 1);
    EXPECT_EQ(c->line[55].column_set[35], 1);
    EXPECT_EQ(c->line[55].column[35][0], 55);
    EXPECT_EQ(c->line[55].column[35][1], 7);
}

TEST_F(HfTest, HighRateOffCapturesNothingButOwnersStillStore)
{
    g_opt.high_fps = 0;
    logic({{0x9000, 0xFFAD54, 10, 10}});
    EXPECT_EQ(hf_cap_latest(), nullptr);
    EXPECT_EQ(g_hf_dbg[1], 0u);  // no walk noted
    hf_spr_owner(0xFFAD54);
    EXPECT_EQ(hf_spr_current_owner(), 0xFFAD54u);
    hf_spr_piece(0x12345678);
    EXPECT_EQ(hf_spr_current_owner(), 0x7F345678u);
    hf_spr_piece(0);
    EXPECT_EQ(hf_spr_current_owner(), 0xFFAD54u);
}

TEST_F(HfTest, TableTagsOnlyForTheDisplayedTable)
{
    struct Case {
        int byte;  // of entry 1 changed in VRAM after the walk; -1 none
        int widescreen;
        bool tagged;
    } cases[] = {
        {-1, 0, true}, {0, 0, false}, {1, 0, false}, {2, 0, false}, {3, 0, true},  // the link never counts
        {4, 0, false}, {5, 0, false}, {6, 0, false}, {7, 0, false},
        {6, 1, true},  {7, 1, true},  // the wide view moves sprites sideways
        {5, 1, false},
    };
    for (const Case& c : cases) {
        hf_reset_for_test();
        g_opt.widescreen = c.widescreen;
        const std::vector<Spr> sprites = {{0x9000, 0xFFAD54, 10, 20}, {0x9010, 0xFFAE00, 30, 40}};
        for (int g = 0; g < 2; ++g) entry(g, sprites[std::size_t(g)].x, sprites[std::size_t(g)].y, g == 0 ? 1 : 0);
        for (const Spr& s : sprites) {
            hf_spr_owner(s.owner);
            hf_spr_add(s.node);
        }
        for (int g = 0; g < 2; ++g) hf_spr_node(sprites[std::size_t(g)].node, 0, 0, g);
        hf_spr_walk_end(2);
        if (c.byte >= 0) g_machine.vdp.vram[(vt::test::k_sat + 8) + std::uint32_t(c.byte)] ^= 0x01;
        frame(8);
        EXPECT_EQ(tag(1).valid, c.tagged ? 1 : 0) << "byte " << c.byte << " widescreen " << c.widescreen;
        EXPECT_EQ(tag(0).valid, c.tagged ? 1 : 0);
        if (c.tagged) {
            EXPECT_EQ(tag(1).key, 0xFFAE00u);
        }
        EXPECT_EQ(g_hf_dbg[3], c.tagged ? 1u : 0u);  // displays tagged
    }
}

TEST_F(HfTest, TableTagsAreComparedAtTheChipsTableBase)
{
    // Register 5 = $7F in 40-cell mode: the chip's table is at $FC00 (bit 0
    // does not count), not at $FE00.
    g_machine.vdp.regs[5] = 0x7F;
    struct Case {
        std::uint32_t changed;  // VRAM byte changed after the walk; 0 none
        bool tagged;
    } cases[] = {{0, true}, {0xFE00, true}, {0xFC00, false}};
    for (const Case& c : cases) {
        const std::uint16_t words[4] = {128 + 50, 0, 1, 128 + 100};
        for (int i = 0; i < 4; ++i) {
            nm_ram_write16(vt::test::k_ram_sat + 2 * std::uint32_t(i), words[i]);
            kvdp_store_vram_word(&g_machine.vdp, 0xFC00 + 2 * std::uint32_t(i), words[i]);
        }
        hf_spr_owner(0xFFAD54);
        hf_spr_add(0x9000);
        hf_spr_node(0x9000, 100, 50, 0);
        hf_spr_walk_end(1);
        if (c.changed) g_machine.vdp.vram[c.changed] ^= 0x01;
        frame(8);
        EXPECT_EQ(tag(0).valid, c.tagged ? 1 : 0) << std::hex << c.changed;
    }
}

TEST_F(HfTest, WalksStartingBeforeTheTableTagOnlyItsEntries)
{
    entry(0, 10, 20, 0);
    hf_spr_owner(0xFFAD54);
    hf_spr_add(0x9000);
    hf_spr_node(0x9000, 10, 20, -2);
    hf_spr_walk_end(1);
    frame(8);
    EXPECT_EQ(tag(0).key, 0xFFAD54u);

    const HfWalkNode nodes[2] = {{0, 0xFFB100, 1, 2}, {0, 0xFFB200, 10, 20}};
    const std::uint16_t order[2] = {0, 1};
    hf_spr_walk2(nodes, 2, order, -1, 2, nullptr, 0);
    frame(8);
    EXPECT_EQ(tag(0).key, 0xFFB200u);
    EXPECT_EQ(tag(1).valid, 0);
}

TEST_F(HfTest, MotionFromTheFrameBefore)
{
    constexpr std::uint32_t obj = 0xFFAD54, other = 0xFFAE00;
    // Same key and ordinal wins over a nearer sprite of the key.
    logic({{0x9000, obj, 100, 50}, {0x9010, obj, 140, 50}});
    logic({{0x9000, obj, 139, 50}, {0x9010, obj, 200, 50}, {0x9020, obj, 145, 50}});
    EXPECT_EQ(tag(0).cls, hf_matched);
    EXPECT_EQ(tag(0).dx, 39);
    EXPECT_EQ(tag(1).dx, 60);
    // An ordinal the frame before lacked: the nearest of the key.
    EXPECT_EQ(tag(2).ordinal, 2);
    EXPECT_EQ(tag(2).dx, 145 - 140);

    // A piece not seen before matches a sprite of its object; unowned nodes
    // stay unowned.
    logic({{0x9000, obj, 150, 60, 0x00A000}, {0x9010, 0, 10, 10}});
    EXPECT_EQ(tag(0).key, 0x7F00A000u);
    EXPECT_EQ(tag(0).cls, hf_matched);
    EXPECT_EQ(tag(0).dy, 10);
    EXPECT_EQ(tag(1).cls, hf_unowned);

    // 48 pixels on an axis is motion, 49 a jump.
    hf_reset_for_test();
    logic({{0x9000, obj, 100, 50}, {0x9010, other, 100, 50}});
    logic({{0x9000, obj, 148, 50}, {0x9010, other, 100, 1}});
    EXPECT_EQ(tag(0).cls, hf_matched);
    EXPECT_EQ(tag(1).cls, hf_snapped);
    EXPECT_EQ(tag(1).dy, -49);

    // After a restore there is nothing to match against.
    hf_invalidate();
    logic({{0x9000, obj, 150, 50}});
    EXPECT_EQ(tag(0).cls, hf_new);
}

TEST_F(HfTest, SpritesMissingAFrameAreFoundWhereLastSeen)
{
    constexpr std::uint32_t obj = 0xFFAD54, other = 0xFFAE00;
    logic({{0x9000, obj, 100, 50}, {0x9010, other, 100, 80}});
    logic({});
    logic({{0x9000, obj, 120, 50}});  // two frames after: half the motion
    EXPECT_EQ(tag(0).cls, hf_matched);
    EXPECT_EQ(tag(0).dx, 10);
    logic({{0x9010, other, 130, 80}});  // last seen three frames before
    EXPECT_EQ(tag(0).cls, hf_new);
}

TEST_F(HfTest, PieceKeysAndObjectsSharingLowBitsStayApart)
{
    // The object $00FFAD54 and the piece key $7F12AD54 (another object's
    // piece) agree in their low 16 bits; a 32-bit map key would mix them.
    logic({{0x9000, 0xFFAD54, 100, 50}});
    logic({{0x9010, 0xFFB000, 130, 50, 0x12AD54}});
    EXPECT_EQ(tag(0).key, 0x7F12AD54u);
    EXPECT_EQ(tag(0).cls, hf_new);
    EXPECT_EQ(tag(0).dx, 0);
}

TEST_F(HfTest, UncappedWalkTagsTableAndHostSprites)
{
    constexpr std::uint32_t obj = 0xFFAD54;
    g_opt.unlimited_sprites = 1;
    spr_host_power_on();
    for (int round = 0; round < 2; ++round) {
        entry(0, 10 + 4 * round, 20, 0);
        hf_spr_owner(obj);
        hf_spr_add(0x9000);
        hf_spr_owner(0);
        hf_spr_node(0x9000, std::int16_t(10 + 4 * round), 20, 0);
        hf_spr_walk_end(1);
        // The table sprite, then two host sprites of a kept node (key in the record).
        const HfWalkNode nodes[2] = {{0x9000, 0, std::int16_t(10 + 4 * round), 20},
                                     {0, 0xFFB100, std::int16_t(200 + 2 * round), 30}};
        const std::uint16_t order[3] = {0, 1, 1};
        const SprHostPiece host[2] = {{158, 0, 0, 1, std::uint16_t(328 + 2 * round)},
                                      {158, 0, 0, 1, std::uint16_t(336 + 2 * round)}};
        hf_spr_walk2(nodes, 2, order, 0, 1, host, 2);
        spr_host_table_built(host, 2, 0);
        spr_host_table_sent();
        frame(8);
        hf_frame_done();
    }
    const Cap* c = hf_cap_latest();
    EXPECT_EQ(c->host_count, 2);
    EXPECT_EQ(tag(0).cls, hf_matched);
    EXPECT_EQ(tag(0).dx, 4);
    for (int i : {80, 81}) {
        EXPECT_EQ(c->tags[i].key, 0xFFB100u) << i;
        EXPECT_EQ(c->tags[i].cls, hf_matched) << i;
        EXPECT_EQ(c->tags[i].dx, 2) << i;
    }
    EXPECT_EQ(c->tags[81].ordinal, 0);  // both come from one node
    EXPECT_EQ(g_hf_dbg[6], 2u);
    EXPECT_EQ(g_hf_dbg[7], 2u);

    // A host table other than the walked one in y: no host tags.
    const SprHostPiece moved[2] = {{159, 0, 0, 1, 330}, {158, 0, 0, 1, 338}};
    spr_host_table_built(moved, 2, 0);
    spr_host_table_sent();
    frame(8);
    EXPECT_EQ(hf_cap_latest()->tags[80].valid, 0);
}

}  // namespace
