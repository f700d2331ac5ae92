// Sprite walk: per-line and pixel limits, x = 0 masking, the host table,
// the per-line callback and the statistics.
#include "tests/vdp/vdp_fixture.h"

using namespace vdptest;

namespace {

constexpr int BD = 5;

class Sprites : public Vdp {
protected:
    void SetUp() override {
        Vdp::SetUp();
        for (int c = 1; c <= 4; ++c) solid_tile(c, c);
        for (int c = 0; c < 8; ++c) {
            column_tile(10 + c, c, 3);
            column_tile(20 + c, c, 4);
        }
    }
    // n sprites of the given size on line 0, linked 0 -> 1 -> ... in order,
    // sprite i at screen x first_x + i * step, tile `tile`.
    void row_of_sprites(int n, int size, int first_x, int step, int tile = 3) {
        for (int i = 0; i < n; ++i)
            sprite(i, 128, size, i + 1 < n ? i + 1 : 0, name(tile, 0), 128 + first_x + i * step);
    }
};

TEST_F(Sprites, PerLineSpriteLimit) {
    struct Case {
        bool h40;
        int limit;
    };
    for (const Case c : {Case{true, 20}, Case{false, 16}}) {
        SCOPED_TRACE(c.h40 ? "H40" : "H32");
        SetUp();
        v->regs[12] = c.h40 ? 1 : 0;
        const int n = c.limit + 3;
        row_of_sprites(n, 0, 0, 8);
        auto out = line(0);
        for (int i = 0; i < n; ++i) ASSERT_EQ(out[8 * i], i < c.limit ? 3 : BD) << "sprite " << i;
        auto s = stats();
        EXPECT_EQ(s.lines, 1u);
        EXPECT_EQ(s.drop_lines, 1u);
        EXPECT_EQ(s.over_count, 3u); // the refused one and two more crossing sprites
        EXPECT_EQ(s.over_dots, 0u);
        EXPECT_EQ(v->dot_overflow, 0);

        kvdp_set_unlimited_sprites(1);
        kvdp_reset_stats();
        out = line(0);
        for (int i = 0; i < n; ++i) ASSERT_EQ(out[8 * i], 3) << "sprite " << i;
        EXPECT_EQ(stats().drop_lines, 0u);
        kvdp_set_unlimited_sprites(0);
    }
}

TEST_F(Sprites, SpritesOffTheLineDoNotCount) {
    row_of_sprites(25, 0, 0, 8);
    for (int i = 1; i < 25; i += 2) word(k_sat + 8 * i, 128 + 64); // lines 64..71
    line(0);
    auto s = stats();
    EXPECT_EQ(s.drop_lines, 0u);
    EXPECT_EQ(s.over_count, 0u);
}

TEST_F(Sprites, PixelBudgetCarriesToTheNextLineInH32) {
    v->regs[12] = 0;
    // Nine 32-pixel sprites on lines 0-7; the ninth sits alone at x 224.
    for (int i = 0; i < 8; ++i) sprite(i, 128, 0x0C, i + 1, name(1, 0), 128 + 16 * i);
    sprite(8, 128, 0x0C, 9, name(2, 0), 128 + 224);
    // Lines 8-15: a sprite at x 0 first, then one at x 100.
    sprite(9, 136, 0x00, 10, name(3, 0), 0);
    sprite(10, 136, 0x00, 0, name(4, 0), 128 + 100);

    auto out = line(7);
    EXPECT_EQ(out[0], 1);   // a 4-cell sprite shows tiles 1, 2, 3, 4
    EXPECT_EQ(out[143], 4);
    EXPECT_EQ(out[224], BD);
    auto s = stats();
    EXPECT_EQ(s.drop_lines, 1u);
    EXPECT_EQ(s.over_count, 0u);
    EXPECT_EQ(s.over_dots, 1u);
    EXPECT_EQ(v->dot_overflow, 1);

    out = line(8); // starts with seen_nonzero: the x = 0 sprite masks the rest
    EXPECT_EQ(out[100], BD);
    EXPECT_EQ(stats().masked_lines, 1u);
    EXPECT_EQ(v->dot_overflow, 0);

    out = line(9); // first on its line, the x = 0 sprite hides nothing
    EXPECT_EQ(out[100], 4);
    EXPECT_EQ(stats().masked_lines, 1u);
}

TEST_F(Sprites, BudgetCutsTheLastSprite) {
    v->regs[12] = 0;
    // Eleven 24-pixel sprites: 240 dots, then the eleventh gets 16 pixels.
    for (int i = 0; i < 10; ++i) sprite(i, 128, 0x08, i + 1, name(1, 0), 128 + 8 * i);
    sprite(10, 128, 0x08, 11, name(2, 0), 128 + 200);
    sprite(11, 128, 0x00, 0, name(3, 0), 128 + 240);
    auto out = line(0);
    for (int x = 200; x < 208; ++x) ASSERT_EQ(out[x], 2) << x;
    for (int x = 208; x < 216; ++x) ASSERT_EQ(out[x], 3) << x;
    for (int x = 216; x < 224; ++x) ASSERT_EQ(out[x], BD) << x;
    EXPECT_EQ(out[240], BD);
    auto s = stats();
    EXPECT_EQ(s.drop_lines, 1u);
    EXPECT_EQ(s.over_dots, 2u); // the cut one and the one after it
    EXPECT_EQ(s.over_count, 0u);
}

TEST_F(Sprites, WideBudgetFollowsTheAuthenticSetting) {
    kvdp_set_ws_extra(96); // 512-pixel line
    for (int i = 0; i < 11; ++i)
        sprite(i, 128, 0x0C, i + 1 < 11 ? i + 1 : 0, name(1, 0), 128 - 96 + 32 * i);
    auto out = line(0);
    EXPECT_EQ(out[32 * 10], BD); // 320 dots used after ten sprites
    EXPECT_EQ(stats().over_dots, 1u);
    kvdp_set_ws_authentic_sprite_budget(0);
    kvdp_reset_stats();
    out = line(0);
    EXPECT_EQ(out[32 * 10], 1);
    EXPECT_EQ(stats().drop_lines, 0u);
}

TEST_F(Sprites, XZeroMaskingAfterAnotherSprite) {
    v->regs[12] = 0;
    kvdp_set_ws_extra(128); // screen x -128 is output 0, so an x = 0 sprite is visible
    sprite(0, 128, 0, 0, name(1, 0), 0);
    auto out = line(0);
    EXPECT_EQ(out[0], 1); // first on the line: hides nothing, itself drawn
    EXPECT_EQ(stats().masked_lines, 0u);

    sprite(0, 128, 0, 1, name(2, 0), 128 + 50);
    sprite(1, 128, 0, 2, name(1, 0), 0);
    sprite(2, 128, 0, 0, name(3, 0), 128 + 150);
    out = line(0);
    EXPECT_EQ(out[128 + 50], 2);
    EXPECT_EQ(out[0], BD);         // the masking sprite itself is hidden
    EXPECT_EQ(out[128 + 150], BD); // and every later one
    EXPECT_EQ(stats().masked_lines, 1u);
    // x = 512 is also position 0 for masking.
    word(k_sat + 8 + 6, 0x200);
    kvdp_reset_stats();
    line(0);
    EXPECT_EQ(stats().masked_lines, 1u);
}

TEST_F(Sprites, SizesFlipsAndOrder) {
    // 2 x 2 cells, tiles 1..4 in column order: row 0 tiles 1, 3; row 1 tiles 2, 4.
    sprite(0, 128, 0x05, 1, name(1, 0), 128);
    sprite(1, 128, 0x05, 2, name(1, 0, false, true), 128 + 32);
    sprite(2, 128, 0x05, 3, name(1, 0, false, false, true), 128 + 64);
    // A later sprite stays behind an earlier one, whatever its priority.
    sprite(3, 128, 0x00, 0, name(4, 0, true), 128 + 12);
    auto out = line(0);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[8], 3);
    EXPECT_EQ(out[15], 3);
    EXPECT_EQ(out[16], 4);
    EXPECT_EQ(out[32], 3);
    EXPECT_EQ(out[40], 1);
    EXPECT_EQ(out[64], 2);
    EXPECT_EQ(out[72], 4);
    out = line(8);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[8], 4);
    EXPECT_EQ(out[64], 1);
    EXPECT_EQ(out[72], 3);
    EXPECT_EQ(line(16)[0], BD);
}

TEST_F(Sprites, LinkOrderAndVisitBound) {
    // 0 -> 5 -> 2, ended by link 0.
    sprite(0, 128, 0, 5, name(1, 0), 128);
    sprite(5, 128, 0, 2, name(2, 0), 128 + 8);
    sprite(2, 128, 0, 0, name(3, 0), 128 + 16);
    sprite(3, 128, 0, 0, name(4, 0), 128 + 24); // not linked
    auto out = line(0);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[8], 2);
    EXPECT_EQ(out[16], 3);
    EXPECT_EQ(out[24], BD);
    // A loop 0 -> 1 -> 2 -> 1 ... is cut by the 80-visit bound: the limit
    // stops the walk at the 21st visit, the loss count follows the links
    // for the remaining 59 visits.
    sprite(0, 128, 0, 1, name(1, 0), 128);
    sprite(1, 128, 0, 2, name(2, 0), 128 + 8);
    sprite(2, 128, 0, 1, name(3, 0), 128 + 16);
    kvdp_reset_stats();
    line(0);
    auto s = stats();
    EXPECT_EQ(s.drop_lines, 1u);
    EXPECT_EQ(s.over_count, 60u);
    kvdp_set_unlimited_sprites(1);
    kvdp_reset_stats();
    out = line(0);
    EXPECT_EQ(out[16], 3);
    EXPECT_EQ(stats().drop_lines, 0u);
    kvdp_set_unlimited_sprites(0);
    // Link 90 is past the 80-entry list: the walk ends.
    word(k_sat + 2, 90);
    out = line(0);
    EXPECT_EQ(out[8], BD);
}

TEST_F(Sprites, UnlimitedDrawsAllChipAndHostSprites) {
    kvdp_set_ws_extra(96); // output position n is screen x n - 96
    // Object n (0..335) paints only output position n: tile column n % 8.
    for (int n = 0; n < 80; ++n)
        sprite(n, 128, 0, n + 1 < 80 ? n + 1 : 0, name(10 + n % 8, 0), 32 + 8 * (n / 8));
    std::vector<SprHostPiece> host(256);
    for (int k = 0; k < 256; ++k) {
        const int n = 80 + k;
        host[k] = SprHostPiece{128, 0, 0, name(20 + n % 8, 1), static_cast<std::uint16_t>(32 + 8 * (n / 8))};
    }
    ASSERT_EQ(kvdp_set_host_sat(host.data(), 256), 1);
    EXPECT_EQ(kvdp_host_sat_count(), 256);

    kvdp_set_unlimited_sprites(1);
    auto out = line(0);
    for (int n = 0; n < 336; ++n) ASSERT_EQ(out[n], n < 80 ? 3 : 16 + 4) << "object " << n;
    auto s = stats();
    EXPECT_EQ(s.host_drawn, 256u);
    EXPECT_EQ(s.drop_lines, 0u);

    // With the limits the chip walk stops at its 21st sprite and the host
    // table is not drawn: 60 chip sprites and 256 host sprites are lost.
    kvdp_set_unlimited_sprites(0);
    kvdp_reset_stats();
    out = line(0);
    EXPECT_EQ(out[19], 3);
    EXPECT_EQ(out[20], BD);
    EXPECT_EQ(out[80], BD);
    s = stats();
    EXPECT_EQ(s.host_drawn, 0u);
    EXPECT_EQ(s.drop_lines, 1u);
    EXPECT_EQ(s.over_count, 316u);
}

TEST_F(Sprites, HostTableDrawsBehindChipSpritesAndKeepsItsTable) {
    sprite(0, 128, 0, 0, name(1, 0), 128 + 8);
    SprHostPiece host[2] = {{128, 0x04, 0, name(2, 0), 128}, {128 + 200, 0, 0, name(3, 0), 128}};
    ASSERT_EQ(kvdp_set_host_sat(host, 2), 1);
    std::vector<SprHostPiece> big(257, host[0]);
    EXPECT_EQ(kvdp_set_host_sat(big.data(), 257), 0);
    EXPECT_EQ(kvdp_host_sat_count(), 2);
    auto out = line(0);
    EXPECT_EQ(out[0], 2);  // host sprite, 16 wide
    EXPECT_EQ(out[8], 1);  // chip sprite in front
    EXPECT_EQ(out[16], BD);
    EXPECT_EQ(stats().host_drawn, 1u); // the second crosses line 200 only
}

TEST_F(Sprites, HostSpritesNeverSetTheLineCarry) {
    v->regs[12] = 0;
    std::vector<SprHostPiece> host(9, SprHostPiece{128, 0x0C, 0, name(1, 0), 128});
    kvdp_set_host_sat(host.data(), 9);
    line(0);
    auto s = stats();
    EXPECT_EQ(s.host_drawn, 8u);
    EXPECT_EQ(s.over_dots, 1u);
    EXPECT_EQ(v->dot_overflow, 0);
}

struct Seen {
    int calls = 0;
    int line = -1, width = -1, origin = -1;
    int op_at_sprite = -1;
};

void paint_cb(void* user, KVDP*, KVDPSpriteLayer* layer) {
    auto* s = static_cast<Seen*>(user);
    s->calls++;
    s->line = layer->line;
    s->width = layer->width;
    s->origin = layer->origin;
    s->op_at_sprite = layer->op[layer->origin + 0];
    const int p = layer->origin + 100;
    if (!layer->op[p]) {
        layer->idx[p] = 200;
        layer->op[p] = 1;
        layer->hi[p] = 0;
    }
}

TEST_F(Sprites, PerLineCallbackSeesAndExtendsTheLayer) {
    sprite(0, 128, 0, 0, name(1, 0), 128);
    kvdp_set_ws_canvas(400);
    kvdp_set_ws_extra(20);
    Seen seen;
    kvdp_set_host_sprites(paint_cb, &seen);
    v->regs[12] = 0x09; // shadow/highlight: code 200 is written unchanged
    auto out = line(3);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.line, 3);
    EXPECT_EQ(seen.width, 400);
    EXPECT_EQ(seen.origin, 40);
    EXPECT_EQ(seen.op_at_sprite, 1);
    EXPECT_EQ(out[40 + 100], 200);
    EXPECT_EQ(out[40], 1 + 64); // low-priority sprite shadowed

    kvdp_set_host_sprites(nullptr, nullptr);
    line(3);
    EXPECT_EQ(seen.calls, 1);
}

} // namespace
