// The scanline renderer against the reference renderer, line by line, on a
// busy picture under every mode: both screen widths, interlace, each scroll
// mode, the window on each side, plane sizes, shadow/highlight with the
// sprite operators, the sprite limits and masking, the wide canvas with its
// bars and column overrides, the host sprite table and the line callback.
#include "tests/support/kvdp_reference.h"
#include "tests/vdp/vdp_fixture.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace vdptest;

namespace {

class Reference : public Vdp {
protected:
    std::uint32_t seed = 2024;
    std::uint32_t rnd() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    }

    // Random patterns and name entries all over VRAM, a quarter of the
    // tiles and some rows empty; the scroll tables random; 80 linked
    // sprites spread over the lines, a few at x 0 (the masking position).
    void busy_picture() {
        for (std::uint32_t a = 0; a < 0x10000; a += 2) word(a, static_cast<std::uint16_t>(rnd()));
        for (int t = 0; t < 2048; t += 4)
            for (int i = 0; i < 32; ++i) v->vram[t * 32 + i] = 0;
        for (std::uint32_t a = 0; a < 0x10000; a += 52) std::memset(v->vram + (a & ~3u), 0, 4);
        for (int i = 0; i < 40; ++i) kvdp_store_vsram(v, 2 * i, static_cast<std::uint16_t>(rnd()));
        for (int i = 0; i < 80; ++i) {
            const int x = i % 11 == 5 ? 0 : i % 13 == 7 ? 0x200 : 64 + static_cast<int>(rnd() % 400);
            sprite(i, 120 + (i * 37) % 260, static_cast<int>(rnd() & 15), i + 1 < 80 ? i + 1 : 0,
                   static_cast<std::uint16_t>(rnd()), x);
        }
    }

    void expect_same(const char* what) {
        const int rows = kvdp_output_height(v) + 16;
        EXPECT_EQ(kvdp_compare_renderers(*v, 0, rows), "") << what;
    }
};

// Host pixels on every fourth position where no sprite is, some of them
// codes past 63 (already shaded), as the margin drawing adds them.
void host_pixels(void*, KVDP*, KVDPSpriteLayer* layer) {
    for (int p = layer->line & 3; p < layer->width; p += 4) {
        if (layer->op[p]) continue;
        layer->op[p] = 1;
        layer->idx[p] = static_cast<std::uint8_t>((p * 7 + layer->line) % 64 + (p % 12 == 0 ? 64 : 0));
        layer->hi[p] = static_cast<std::uint8_t>((p >> 3) & 1);
    }
}

TEST_F(Reference, EveryModeMatchesLineByLine) {
    busy_picture();
    struct Case {
        const char* name;
        std::function<void(KVDP*)> set;
    };
    auto regs = [](std::initializer_list<std::pair<int, int>> list) {
        return [rv = std::vector<std::pair<int, int>>(list)](KVDP* p) {
            for (auto [r, val] : rv) p->regs[r] = static_cast<std::uint8_t>(val);
        };
    };
    const Case cases[] = {
        {"H40 full scroll", regs({})},
        {"H32 full scroll", regs({{12, 0x00}})},
        {"H40 cell scroll", regs({{11, 0x02}})},
        {"H40 line scroll", regs({{11, 0x03}})},
        {"H40 scroll mode 1", regs({{11, 0x01}})},
        {"H40 column scroll", regs({{11, 0x04}})},
        {"H40 line and column scroll", regs({{11, 0x07}})},
        {"H32 cell and column scroll", regs({{12, 0x00}, {11, 0x06}})},
        {"H40 240 lines", regs({{1, 0x4C}, {11, 0x07}})},
        {"H40 interlace", regs({{12, 0x07}, {11, 0x07}})},
        {"H32 interlace", regs({{12, 0x06}, {11, 0x03}})},
        {"interlace mode 1 (not doubled)", regs({{12, 0x03}, {11, 0x05}})},
        {"H40 interlace shadow/highlight", regs({{12, 0x0F}, {11, 0x07}})},
        {"window left", regs({{17, 0x05}, {11, 0x07}})},
        {"window right", regs({{17, 0x87}, {11, 0x07}})},
        {"window top", regs({{18, 0x06}, {11, 0x03}})},
        {"window bottom", regs({{18, 0x8A}, {11, 0x03}})},
        {"window right and top", regs({{17, 0x88}, {18, 0x04}, {11, 0x07}})},
        {"window whole screen", regs({{18, 0x1F}})},
        {"window past the screen, H32", regs({{12, 0x00}, {17, 0x1F}})},
        {"H32 window right, interlace", regs({{12, 0x06}, {17, 0x83}, {18, 0x83}})},
        {"planes 32x32", regs({{16, 0x00}, {11, 0x07}})},
        {"planes 128x32", regs({{16, 0x03}, {11, 0x07}})},
        {"planes 32x64", regs({{16, 0x10}, {11, 0x04}})},
        {"planes 64x64", regs({{16, 0x11}, {11, 0x04}})},
        {"planes 32x128", regs({{16, 0x30}, {11, 0x07}})},
        {"plane size code 2", regs({{16, 0x22}})},
        {"shadow/highlight", regs({{12, 0x09}, {11, 0x07}})},
        {"shadow/highlight H32 window", regs({{12, 0x08}, {17, 0x04}, {11, 0x03}})},
        {"other table bases", regs({{2, 0x08}, {3, 0x3E}, {4, 0x03}, {5, 0x7F}, {13, 0x3F}, {12, 0x09}})},
        {"H32 sprite table at an odd base", regs({{5, 0x7D}, {12, 0x08}})},
        {"display off", regs({{1, 0x04}})},
        {"unlimited sprites",
         [](KVDP* p) {
             p->regs[12] = 0x09;
             kvdp_set_unlimited_sprites(1);
         }},
        {"wide 400, black bars",
         [](KVDP* p) {
             p->regs[11] = 0x07;
             p->regs[12] = 0x09;
             kvdp_set_ws_extra(40);
             kvdp_set_ws_canvas(400);
             kvdp_set_ws_bar_black(1);
         }},
        {"wide 400 with column overrides",
         [](KVDP* p) {
             p->regs[11] = 0x07;
             kvdp_set_ws_extra(40);
             kvdp_set_ws_canvas(400);
             for (int c : {-3, -1, 20, 22}) kvdp_set_ws_vscroll_column(c, static_cast<std::uint16_t>(c * 37), static_cast<std::uint16_t>(c * 91));
         }},
        {"wide canvas past the extra columns, odd",
         [](KVDP* p) {
             p->regs[11] = 0x03;
             kvdp_set_ws_extra(24);
             kvdp_set_ws_canvas(401);
             kvdp_set_ws_bar_black(1);
         }},
        {"H32 widest, sprite budget of the whole line",
         [](KVDP* p) {
             p->regs[12] = 0x08;
             p->regs[11] = 0x06;
             p->regs[17] = 0x82;
             kvdp_set_ws_extra(200);
             kvdp_set_ws_authentic_sprite_budget(0);
         }},
        {"H40 widest, interlace",
         [](KVDP* p) {
             p->regs[12] = 0x0F;
             p->regs[11] = 0x07;
             kvdp_set_ws_extra(96);
         }},
        {"host sprite table and line callback",
         [](KVDP* p) {
             p->regs[11] = 0x07;
             p->regs[12] = 0x09;
             kvdp_set_ws_extra(40);
             kvdp_set_ws_canvas(400);
             SprHostPiece host[40];
             for (int i = 0; i < 40; ++i)
                 host[i] = SprHostPiece{static_cast<std::uint16_t>(128 + i * 11 % 230), static_cast<std::uint8_t>(i & 15), 0,
                                        static_cast<std::uint16_t>(0x6000 | i * 97), static_cast<std::uint16_t>(70 + i * 29 % 400)};
             kvdp_set_host_sat(host, 40);
             kvdp_set_host_sprites(host_pixels, nullptr);
         }},
    };
    for (const Case& c : cases) {
        auto saved = std::make_unique<KVDP>(*v);
        c.set(v);
        expect_same(c.name);
        *v = *saved;
        reset_settings();
    }
}

// Every sprite size and flip, each sprite crossing the left and right edges
// and the wide canvas, on plain and interlaced lines.
TEST_F(Reference, SpritesAcrossTheEdges) {
    busy_picture();
    for (int i = 0; i < 64; ++i) {
        const int x = 128 - 40 + (i % 8) * 9 + (i / 8 % 2) * 300;
        sprite(i, 128 + (i / 8) * 24, i & 15, i + 1 < 64 ? i + 1 : 0,
               static_cast<std::uint16_t>((i & 3) << 11 | (i & 4) << 13 | (i * 5 & 0x7FF) | 0x6000), x);
    }
    for (int il : {0, 6})
        for (int extra : {0, 40}) {
            v->regs[12] = static_cast<std::uint8_t>(0x09 | il);
            kvdp_set_ws_extra(extra);
            kvdp_set_unlimited_sprites(1);
            expect_same(il ? "interlace" : "progressive");
        }
}

} // namespace
