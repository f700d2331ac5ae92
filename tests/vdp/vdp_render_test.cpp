// Scanline renderer: line layout, planes, scrolling, window, priorities,
// shadow/highlight.
#include "tests/vdp/vdp_fixture.h"

using namespace vdptest;

namespace {

// Codes of the fixture's tiles: plane A palette 1 colour 1, plane B
// palette 2 colour 2, sprites palette 0 colour 3, backdrop 5.
constexpr int A = 16 + 1, B = 32 + 2, S = 3, BD = 5;

class Render : public Vdp {
protected:
    void SetUp() override {
        Vdp::SetUp();
        solid_tile(1, 1);
        solid_tile(2, 2);
        solid_tile(3, 3);
    }
    void fill_plane(std::uint32_t base, int width, int height, std::uint16_t entry) {
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) cell(base, width, c, r, entry);
    }
    void hscroll(int index, std::uint16_t a, std::uint16_t b) {
        word(k_hscroll + index * 4, a);
        word(k_hscroll + index * 4 + 2, b);
    }
};

TEST_F(Render, LineLayoutAndBars) {
    struct Case {
        bool h40;
        int extra, canvas;
        bool black;
        int width, left_bar, right_bar;
    };
    const Case cases[] = {
        {true, 0, 0, false, 320, 0, 0},    {false, 0, 0, false, 256, 0, 0},
        {true, 0, 400, false, 400, 40, 40}, {true, 0, 401, true, 401, 40, 41},
        {true, 200, 0, false, 512, 0, 0},  {false, 200, 0, false, 512, 0, 0},
        {true, 40, 0, false, 400, 0, 0},   {false, 40, 400, true, 400, 32, 32},
        {true, 0, 321, true, 321, 0, 1},   {true, -5, 900, true, 512, 96, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "extra " << c.extra << " canvas " << c.canvas);
        v->regs[12] = c.h40 ? 1 : 0;
        kvdp_set_ws_extra(c.extra);
        kvdp_set_ws_canvas(c.canvas);
        kvdp_set_ws_bar_black(c.black);
        EXPECT_EQ(kvdp_active_width(v), c.width);
        for (bool display : {true, false}) {
            v->regs[1] = display ? 0x44 : 0x04;
            auto out = line(0);
            ASSERT_EQ(static_cast<int>(out.size()), c.width);
            const int bar = c.black ? 192 : BD;
            for (int p = 0; p < c.width; ++p) {
                const bool in_bar = p < c.left_bar || p >= c.width - c.right_bar;
                ASSERT_EQ(out[p], in_bar ? bar : BD) << "position " << p;
            }
        }
    }
}

TEST_F(Render, DisplayOffDrawsNoSpritesAndCountsNoLine) {
    sprite(0, 128, 0, 0, name(3, 0), 128);
    v->regs[1] = 0x04;
    auto out = line(0);
    EXPECT_EQ(out[0], BD);
    EXPECT_EQ(stats().lines, 0u);
    v->regs[1] = 0x44;
    out = line(0);
    EXPECT_EQ(out[0], S);
    EXPECT_EQ(stats().lines, 1u);
}

// One cell column per priority case; sprites are 1 x 1 cells.
TEST_F(Render, PrioritiesAndShadowHighlightBase) {
    struct Col {
        int a, b;           // 0 none, 1 low, 2 high (A: tile 1, B: tile 2)
        int spr;            // 0 none, 1 low, 2 high
        bool a_transparent_high;
        int plain, sh;      // expected codes
    };
    const Col cols[] = {
        {0, 0, 0, false, BD, BD + 64}, // backdrop
        {0, 1, 0, false, B, B + 64},   // low B
        {1, 1, 0, false, A, A + 64},   // low A over low B
        {1, 1, 1, false, S, S + 64},   // low sprite over low planes
        {0, 2, 1, false, B, B},        // high B over low sprite
        {2, 2, 1, false, A, A},        // high A over high B
        {2, 2, 2, false, S, S},        // high sprite over everything
        {1, 2, 0, false, B, B},        // high B over low A
        {0, 1, 0, true, B, B + 64},    // transparent high A shows low B
        {2, 0, 1, false, A, A},        // high A over low sprite
    };
    int n = 0;
    for (const Col& c : cols) {
        const int col = n++;
        if (c.a) cell(k_plane_a, 64, col, 0, name(1, 1, c.a == 2));
        if (c.a_transparent_high) cell(k_plane_a, 64, col, 0, name(0, 1, true));
        if (c.b) cell(k_plane_b, 64, col, 0, name(2, 2, c.b == 2));
    }
    int link_from = -1, entry = 0;
    for (int col = 0; col < n; ++col) {
        if (!cols[col].spr) continue;
        if (link_from >= 0) word(k_sat + 8 * link_from + 2, static_cast<std::uint16_t>(entry));
        sprite(entry, 128, 0, 0, name(3, 0, cols[col].spr == 2), 128 + 8 * col);
        link_from = entry++;
    }
    for (bool sh : {false, true}) {
        SCOPED_TRACE(sh ? "shadow/highlight" : "plain");
        v->regs[12] = sh ? 0x09 : 0x01;
        auto out = line(3);
        for (int col = 0; col < n; ++col)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(out[col * 8 + x], sh ? cols[col].sh : cols[col].plain)
                    << "column " << col << " x " << x;
        EXPECT_EQ(out[n * 8], sh ? BD + 64 : BD);
    }
}

TEST_F(Render, ShadowHighlightOperators) {
    solid_tile(4, 15); // shadow operator in palette 3
    solid_tile(5, 14); // highlight operator in palette 3
    // Columns: 0 shadow op over high B; 1 highlight op over high B;
    // 2 highlight op over backdrop; 3 both ops over high B; 4 shadow op
    // followed by a high sprite at the same place; 5 highlight op over low B.
    cell(k_plane_b, 64, 0, 0, name(2, 2, true));
    cell(k_plane_b, 64, 1, 0, name(2, 2, true));
    cell(k_plane_b, 64, 3, 0, name(2, 2, true));
    cell(k_plane_b, 64, 5, 0, name(2, 2, false));
    const std::uint16_t shadow = name(4, 3), hilite = name(5, 3);
    sprite(0, 128, 0, 1, shadow, 128 + 0);
    sprite(1, 128, 0, 2, hilite, 128 + 8);
    sprite(2, 128, 0, 3, hilite, 128 + 16);
    sprite(3, 128, 0, 4, shadow, 128 + 24);
    sprite(4, 128, 0, 5, hilite, 128 + 24);
    sprite(5, 128, 0, 6, shadow, 128 + 32);
    sprite(6, 128, 0, 7, name(3, 0, true), 128 + 32);
    sprite(7, 128, 0, 0, hilite, 128 + 40);
    v->regs[12] = 0x09;
    auto out = line(0);
    const int expect[] = {B + 64, B + 128, BD, B, S + 64, B};
    for (int col = 0; col < 6; ++col) EXPECT_EQ(out[col * 8 + 4], expect[col]) << "column " << col;
    // Without shadow/highlight palette-3 colours 14 and 15 are plain colours.
    v->regs[12] = 0x01;
    out = line(0);
    EXPECT_EQ(out[16], 48 + 14);
    EXPECT_EQ(out[32], 48 + 15); // and it takes the position from the later sprite
}

TEST_F(Render, FlipsAndPatternNibbles) {
    // Tile 6: row 0 holds colours 1..8 left to right, row 7 all colour 9.
    for (int b = 0; b < 4; ++b) v->vram[6 * 32 + b] = static_cast<std::uint8_t>((2 * b + 1) << 4 | (2 * b + 2));
    for (int b = 0; b < 4; ++b) v->vram[6 * 32 + 28 + b] = 0x99;
    cell(k_plane_a, 64, 0, 0, name(6, 0));
    cell(k_plane_a, 64, 1, 0, name(6, 0, false, true));
    cell(k_plane_a, 64, 2, 0, name(6, 0, false, false, true));
    auto out = line(0);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(out[x], x + 1);
        EXPECT_EQ(out[8 + x], 8 - x);
        EXPECT_EQ(out[16 + x], 9);
    }
}

TEST_F(Render, HorizontalScrollModes) {
    cell(k_plane_a, 64, 0, 0, name(1, 1));
    cell(k_plane_a, 64, 0, 1, name(1, 1));
    hscroll(0, 8, 0);
    hscroll(5, 16, 0);
    hscroll(8, 24, 0);  // (13 & ~7) * 4 = 32 bytes in
    hscroll(13, 40, 0);
    struct Case {
        int mode, r, shift;
    };
    const Case cases[] = {{0, 5, 8}, {3, 5, 16}, {1, 5, 16}, {2, 13, 24}, {3, 13, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " line " << c.r);
        v->regs[11] = static_cast<std::uint8_t>(c.mode);
        auto out = line(c.r);
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(out[x], (x >= c.shift && x < c.shift + 8) ? A : BD) << "x " << x;
    }
    // A negative scroll (10 bits): -8 shows plane column 1 at x 0.
    cell(k_plane_b, 64, 1, 0, name(2, 2));
    v->regs[11] = 0;
    hscroll(0, 8, 0x3F8);
    EXPECT_EQ(line(0)[0], B);
}

TEST_F(Render, VerticalScrollFullAndPerColumn) {
    cell(k_plane_a, 64, 0, 1, name(1, 1)); // row 1 of plane A, cells 0 and 4
    cell(k_plane_a, 64, 4, 1, name(1, 1));
    cell(k_plane_b, 64, 0, 31, name(2, 2)); // last row of plane B
    kvdp_store_vsram(v, 0, 8);              // entry 0: plane A, column 0
    auto out = line(0);
    EXPECT_EQ(out[0], A);
    EXPECT_EQ(out[32], A); // full screen: every column scrolls by entry 0
    v->regs[11] = 4;       // per 2-cell column: x 32..47 uses entries 4 and 5
    out = line(0);
    EXPECT_EQ(out[0], A);
    EXPECT_EQ(out[32], BD);
    kvdp_store_vsram(v, 8, 8); // entry 4: plane A, column 2
    out = line(0);
    EXPECT_EQ(out[32], A);
    // Plane B wraps at its height: a scroll of -8 shows row 31.
    v->regs[11] = 0;
    kvdp_store_vsram(v, 0, 0);
    kvdp_store_vsram(v, 2, 0x3F8);
    out = line(0);
    EXPECT_EQ(out[0], B);
}

TEST_F(Render, ExtraColumnsVerticalScrollUsesEdgeColumnsOrOverrides) {
    // Plane B: colour by row; row 0 tile 2, row 1 tile 1 (palette 2 both).
    fill_plane(k_plane_b, 64, 1, name(2, 2));
    for (int c = 0; c < 64; ++c) cell(k_plane_b, 64, c, 1, name(1, 2));
    v->regs[11] = 4;
    kvdp_set_ws_extra(40);
    kvdp_store_vsram(v, 2, 8);       // column 0 plane B: row 1
    kvdp_store_vsram(v, 39 * 2, 0);  // last column plane B: row 0
    auto out = line(0);
    ASSERT_EQ(out.size(), 400u);
    const int row1 = 32 + 1, row0 = 32 + 2;
    EXPECT_EQ(out[0], row1);          // x -40: falls back to column 0
    EXPECT_EQ(out[39], row1);
    EXPECT_EQ(out[40 + 320], row0);   // x 320: falls back to column 19
    EXPECT_EQ(out[399], row0);
    auto s = stats();
    EXPECT_EQ(s.column_lookups, 6u);
    EXPECT_EQ(s.column_fallbacks, 6u);

    ASSERT_EQ(kvdp_set_ws_vscroll_column(-1, 0, 0), 1); // x -16..-1: row 0
    ASSERT_EQ(kvdp_set_ws_vscroll_column(21, 0, 8), 1); // x 336..351: row 1
    EXPECT_EQ(kvdp_set_ws_vscroll_column(28, 0, 8), 0);
    EXPECT_EQ(kvdp_set_ws_vscroll_column(-9, 0, 8), 0);
    kvdp_reset_stats();
    out = line(0);
    EXPECT_EQ(out[40 - 16], row0);
    EXPECT_EQ(out[40 - 17], row1);
    EXPECT_EQ(out[40 + 336], row1);
    EXPECT_EQ(out[40 + 352], row0);
    s = stats();
    EXPECT_EQ(s.column_lookups, 6u);
    EXPECT_EQ(s.column_fallbacks, 4u);

    kvdp_clear_ws_vscroll_column(-1);
    out = line(0);
    EXPECT_EQ(out[40 - 16], row1);
    // Full-screen mode uses entries 0 and 1 everywhere, ignores overrides and
    // counts no lookups.
    kvdp_store_vsram(v, 2, 0);
    v->regs[11] = 0;
    kvdp_reset_stats();
    out = line(0);
    EXPECT_EQ(out[40 + 336], row0);
    EXPECT_EQ(out[40 + 320], row0);
    EXPECT_EQ(stats().column_lookups, 0u);
    kvdp_clear_ws_vscroll_columns();
    v->regs[11] = 4;
    kvdp_reset_stats();
    line(0);
    EXPECT_EQ(stats().column_fallbacks, 6u);
}

TEST_F(Render, WindowEdges) {
    fill_plane(k_plane_a, 64, 32, name(1, 1));
    fill_plane(k_window, 64, 32, name(3, 0));
    struct Case {
        std::uint8_t r17, r18;
        int r;
        int win_from, win_to; // window screen x range [from, to)
    };
    const Case cases[] = {
        {0x85, 0x00, 0, 80, 320},  {0x05, 0x00, 0, 0, 80},   {0x00, 0x0A, 0, 0, 320},
        {0x00, 0x0A, 79, 0, 320},  {0x00, 0x0A, 80, 0, 0},   {0x00, 0x8A, 79, 0, 0},
        {0x00, 0x8A, 80, 0, 320},  {0x80, 0x00, 0, 0, 320},  {0x00, 0x00, 0, 0, 0},
        {0x9F, 0x00, 0, 0, 0},     {0x1F, 0x00, 5, 0, 320},  {0x85, 0x0A, 100, 80, 320},
        {0x85, 0x0A, 50, 0, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "R17 " << int(c.r17) << " R18 " << int(c.r18)
                                        << " line " << c.r);
        v->regs[17] = c.r17;
        v->regs[18] = c.r18;
        auto out = line(c.r);
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(out[x], (x >= c.win_from && x < c.win_to) ? S : A) << "x " << x;
    }
}

TEST_F(Render, WindowIsNeverInExtraColumnsAndIgnoresScroll) {
    fill_plane(k_plane_a, 64, 32, name(1, 1));
    cell(k_window, 64, 0, 0, name(3, 0));
    v->regs[18] = 0x0A;
    hscroll(0, 24, 0);
    kvdp_store_vsram(v, 0, 64);
    kvdp_set_ws_extra(40);
    auto out = line(0);
    for (int p = 0; p < 40; ++p) ASSERT_EQ(out[p], A);
    for (int p = 360; p < 400; ++p) ASSERT_EQ(out[p], A);
    for (int x = 0; x < 8; ++x) ASSERT_EQ(out[40 + x], S);
    EXPECT_EQ(out[48], BD); // window cell 1 is empty
}

TEST_F(Render, WindowBaseDropsBit10InH40AndIsNarrowInH32) {
    v->regs[3] = 0x2D; // $B400, read as $B000 in H40
    v->regs[18] = 0x0A;
    cell(0xB000, 64, 1, 1, name(1, 1));
    auto out = line(8);
    EXPECT_EQ(out[8], A);
    v->regs[12] = 0; // H32: base $B400, 32 cells a row
    cell(0xB400, 32, 1, 1, name(2, 2));
    out = line(8);
    EXPECT_EQ(out[8], B);
}

TEST_F(Render, PlaneSizes) {
    // 128 x 32 cells: column 100 is reachable with a scroll of -800.
    v->regs[16] = 0x03;
    cell(k_plane_a, 128, 100, 1, name(1, 1));
    hscroll(0, static_cast<std::uint16_t>((1024 - 800) & 0x3FF), 0);
    auto out = line(8);
    EXPECT_EQ(out[0], A);
    // 32 x 64 cells: row 40 reachable with a vertical scroll of 320.
    v->regs[16] = 0x10;
    hscroll(0, 0, 0);
    cell(k_plane_a, 32, 3, 40, name(1, 1));
    kvdp_store_vsram(v, 0, 320);
    out = line(0);
    EXPECT_EQ(out[24], A);
    EXPECT_EQ(out[32], BD);
}

// Register values game data can write must not send any VRAM address the
// renderer forms past the 64 KB: the addresses wrap.
TEST_F(Render, VramAddressesWrap) {
    // H-scroll table at R13 = $FF: $3FC00 wraps to $FC00.
    v->regs[13] = 0xFF;
    word(0xFC00, 8);
    cell(k_plane_a, 64, 0, 0, name(1, 1));
    auto out = line(0);
    EXPECT_EQ(out[8], A);
    EXPECT_EQ(out[0], BD);
    // 128 x 128 plane at $E000: row 127's entry lies at $15F00, i.e. $5F00.
    v->regs[13] = 0x2B;
    v->regs[4] = 0x07;
    v->regs[16] = 0x33;
    word(0xC000, 0);
    kvdp_store_vsram(v, 2, 127 * 8);
    word(0x5F00, name(2, 2));
    out = line(0);
    EXPECT_EQ(out[0], B);
    // H40 window rows at $F800 (R3 = $3E): line 232's entry at $10680 -> $0680.
    v->regs[16] = 0x01;
    v->regs[3] = 0x3E;
    v->regs[18] = 0x1F;
    word(0x0680, name(3, 0));
    out = line(232);
    EXPECT_EQ(out[0], S);
}

TEST_F(Render, InterlaceMode2UsesTallCells) {
    v->regs[12] = 0x07;
    // 64-byte tile 2 (for 16-line cells): row 15 colour 4, other rows colour 1.
    solid_tile(2, 1, 64);
    for (int b = 0; b < 4; ++b) v->vram[2 * 64 + 15 * 4 + b] = 0x44;
    cell(k_plane_a, 64, 0, 0, name(2, 0));
    cell(k_plane_a, 64, 0, 1, name(2, 0));
    EXPECT_EQ(line(15)[0], 4);
    EXPECT_EQ(line(14)[0], 1);
    EXPECT_EQ(line(16)[0], 1); // cell row 1
    EXPECT_EQ(line(31)[0], 4);
    EXPECT_EQ(line(32)[0], BD);
}

} // namespace

namespace {

// Any register values and memory contents: every line renders within the
// record (the sanitizer build checks the reads) and within the line width.
TEST_F(Vdp, ArbitraryRegistersStayInsideTheRecord) {
    std::uint32_t seed = 1;
    auto rnd = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int i = 0; i < 65536; ++i) v->vram[i] = static_cast<std::uint8_t>(rnd());
    for (int i = 0; i < 40; ++i) v->vsram[i] = static_cast<std::uint16_t>(rnd() & 0x7FF);
    for (int i = 0; i < 1024; ++i) v->sat_cache[i] = static_cast<std::uint8_t>(rnd());
    std::vector<SprHostPiece> host(256);
    for (auto& h : host)
        h = SprHostPiece{static_cast<std::uint16_t>(rnd()), static_cast<std::uint8_t>(rnd()), 0,
                         static_cast<std::uint16_t>(rnd()), static_cast<std::uint16_t>(rnd())};
    kvdp_set_host_sat(host.data(), 256);
    for (int round = 0; round < 300; ++round) {
        for (int r = 0; r < 24; ++r) v->regs[r] = static_cast<std::uint8_t>(rnd());
        v->regs[1] |= 0x40;
        kvdp_set_ws_extra(static_cast<int>(rnd() % 160));
        kvdp_set_ws_canvas(static_cast<int>(rnd() % 600));
        kvdp_set_unlimited_sprites(round & 1);
        kvdp_set_ws_vscroll_column(static_cast<int>(rnd() % 36) - 8, 0x7FF, 0x7FF);
        std::uint8_t out[512];
        for (int k = 0; k < 8; ++k) {
            const int w = kvdp_render_scanline(v, static_cast<int>(rnd() % 480), out);
            ASSERT_EQ(w, kvdp_active_width(v));
            ASSERT_LE(w, 512);
        }
    }
}

} // namespace
