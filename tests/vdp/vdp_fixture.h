// Small hand-built video states: a few solid tiles, name entries and
// sprites, with the module-level settings reset around every test.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "machine/kestron_vdp.h"

namespace vdptest {

// Name-table bases used by the fixtures.
inline constexpr std::uint32_t k_plane_a = 0xC000; // R2 = $30
inline constexpr std::uint32_t k_plane_b = 0xE000; // R4 = $07
inline constexpr std::uint32_t k_window = 0xB000;  // R3 = $2C
inline constexpr std::uint32_t k_hscroll = 0xAC00; // R13 = $2B
inline constexpr std::uint32_t k_sat = 0xF800;     // R5 = $7C

// Name entry: priority, palette, flips, tile.
inline std::uint16_t name(int tile, int pal, bool prio = false, bool hflip = false,
                          bool vflip = false) {
    return static_cast<std::uint16_t>((prio ? 0x8000 : 0) | (pal << 13) | (vflip ? 0x1000 : 0) |
                                      (hflip ? 0x0800 : 0) | (tile & 0x7FF));
}

inline void reset_settings() {
    kvdp_set_ws_extra(0);
    kvdp_set_ws_canvas(0);
    kvdp_set_ws_bar_black(0);
    kvdp_clear_ws_vscroll_columns();
    kvdp_set_unlimited_sprites(0);
    kvdp_set_ws_authentic_sprite_budget(1);
    kvdp_set_host_sat(nullptr, 0);
    kvdp_set_host_sprites(nullptr, nullptr);
    kvdp_reset_stats();
}

class Vdp : public ::testing::Test {
protected:
    std::unique_ptr<KVDP> owner = std::make_unique<KVDP>();
    KVDP* v = owner.get();

    void SetUp() override {
        reset_settings();
        kvdp_init(v);
        v->regs[1] = 0x44;  // display on, mode 5
        v->regs[2] = 0x30;
        v->regs[3] = 0x2C;
        v->regs[4] = 0x07;
        v->regs[5] = 0x7C;
        v->regs[7] = 0x05;  // backdrop: palette 0 colour 5
        v->regs[12] = 0x01; // H40
        v->regs[13] = 0x2B;
        v->regs[16] = 0x01; // 64 x 32 cells
    }
    void TearDown() override { reset_settings(); }

    void word(std::uint32_t a, std::uint16_t w) { kvdp_store_vram_word(v, a, w); }

    // Tile of one colour (32-byte tiles; 64 bytes in interlace mode 2).
    void solid_tile(int tile, int colour, int size = 32) {
        for (int i = 0; i < size; ++i)
            v->vram[(tile * size + i) & 0xFFFF] = static_cast<std::uint8_t>(colour << 4 | colour);
    }
    // Tile opaque (colour) only in pixel column col.
    void column_tile(int tile, int col, int colour) {
        for (int row = 0; row < 8; ++row)
            for (int b = 0; b < 4; ++b) {
                std::uint8_t byte = 0;
                if (col / 2 == b) byte = static_cast<std::uint8_t>(col & 1 ? colour : colour << 4);
                v->vram[tile * 32 + row * 4 + b] = byte;
            }
    }
    // Name entry of a plane with the given width in cells.
    void cell(std::uint32_t base, int width, int col, int row, std::uint16_t entry) {
        word(base + (row * width + col) * 2, entry);
    }
    // Sprite-table entry i written through the VRAM store (so the cache follows).
    void sprite(int i, int y, int size, int link, std::uint16_t attr, int x,
                std::uint32_t sat = k_sat) {
        word(sat + 8 * i, static_cast<std::uint16_t>(y));
        word(sat + 8 * i + 2, static_cast<std::uint16_t>(size << 8 | link));
        word(sat + 8 * i + 4, attr);
        word(sat + 8 * i + 6, static_cast<std::uint16_t>(x));
    }
    std::vector<std::uint8_t> line(int r) {
        std::vector<std::uint8_t> out(512, 0xEE);
        int w = kvdp_render_scanline(v, r, out.data());
        EXPECT_GE(w, 0);
        EXPECT_LE(w, 512);
        out.resize(w);
        return out;
    }
    KVDPStats stats() {
        KVDPStats s;
        kvdp_get_stats(&s);
        return s;
    }
};

} // namespace vdptest
