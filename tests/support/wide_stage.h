// A stage as the wide view sees it, for its tests and benchmark: the chip
// registers (plane A $C000, plane B $E000, per-line horizontal scroll at
// $AC00, 64 x 32 cells, sprite table $F800, 40 cells, display on) and plane
// A's layer record in work RAM.
#pragma once
#include <cstdint>
#include <cstring>

#include "enhance/widescreen.h"
#include "enhance/ws_draw.h"
#include "machine/machine.h"
#include "runtime/arena.h"
#include "runtime/settings.h"

namespace vt::test {

inline constexpr std::uint32_t k_plane_a = 0xC000, k_plane_b = 0xE000, k_hscroll = 0xAC00;
inline constexpr std::uint32_t k_layer = 0xFFED9C;

inline void stage_registers()
{
    std::uint8_t* r = g_machine.vdp.regs;
    r[1] = 0x44;
    r[2] = 0x30;
    r[4] = 0x07;
    r[5] = 0x7C;
    r[11] = 0x03;
    r[12] = 0x81;
    r[13] = 0x2B;
    r[16] = 0x01;
}

// A bare machine showing a busy stage (for benchmarks): work RAM cleared,
// the stage's registers, pseudo-random tiles below $8000, both planes' 64 x
// 32 cells of varied tiles.
inline void stage_machine()
{
    qz_arena_init();
    std::memset(qz_arena, 0, k_ram_size);
    std::memset(qz_tags, 0, k_ram_size);
    KVDP& v = g_machine.vdp;
    kvdp_init(&v);
    stage_registers();
    std::uint32_t seed = 7;
    for (std::uint32_t a = 0; a < 0x8000; ++a) {
        seed = seed * 1103515245u + 12345u;
        v.vram[a] = std::uint8_t(seed >> 16);
    }
    for (std::uint32_t i = 0; i < 64 * 32; ++i) {
        kvdp_store_vram_word(&v, k_plane_a + 2 * i, std::uint16_t(i & 0x3FF));
        kvdp_store_vram_word(&v, k_plane_b + 2 * i, std::uint16_t((i * 3) & 0x3FF));
    }
}

// A map of map_w x map_h blocks with plane A's layer at x, drawn on plane A
// with the chip's plane width.
inline void stage_layer(int x, int map_w, int map_h = 14)
{
    nm_ram_write16(k_layer + 0, std::uint16_t(x));
    nm_ram_write32(k_layer + 12, 0xFF8000);  // block map
    nm_ram_write32(k_layer + 16, 0xFF8800);  // block table
    nm_ram_write16(k_layer + 36, k_plane_a);
    nm_ram_write16(k_layer + 46, std::uint16_t(map_w));
    nm_ram_write16(k_layer + 48, std::uint16_t(map_h));
    nm_ram_write16(k_layer + 58, 64);
}

// A stage section in 16:9 wide gameplay with plane A's layer at x on a map
// map_w blocks wide, 64 x 32 cells of varied tiles in both planes, per-line
// horizontal scroll.
inline void stage_wide(int x, int map_w)
{
    stage_machine();
    KVDP& v = g_machine.vdp;
    for (int line = 0; line < 224; ++line) {
        kvdp_store_vram_word(&v, k_hscroll + 4 * line, std::uint16_t(line / 2));
        kvdp_store_vram_word(&v, k_hscroll + 4 * line + 2, std::uint16_t(line / 4));
    }
    for (int i = 0; i < 40; ++i) v.vsram[i] = std::uint16_t(i * 3);

    g_opt.widescreen = 1;
    g_opt.wide_gameplay = 1;
    ws_power_on();
    ws_scene_begin(0x01A000);
    nm_ram_write16(0xFFF602, 0x1100);
    nm_ram_write16(0xFFDFC4, std::uint16_t(x));
    stage_layer(x, map_w);
    nm_ram_write16(0xFFEDDC, 14);  // block rows streamed per column
}

// The street section's planes (128 x 32 cells) with 80 linked chip sprites
// and the margin drawing installed; the street's scroll mode when street.
inline void stage_wide_contents(bool street)
{
    stage_wide(10, 63);
    KVDP& v = g_machine.vdp;
    v.regs[16] = 0x03;
    nm_ram_write16(k_layer + 58, 128);
    nm_ram_write16(0xFFE55A, street ? 12 : 0);
    nm_ram_write32(0xFFF50A, 0x00800000);
    nm_ram_write16(0xFFDFF4, 0);
    for (int n = 0; n < 80; ++n) {
        const std::uint32_t a = 0xF800 + 8 * n;
        kvdp_store_vram_word(&v, a, std::uint16_t(128 + (n * 37) % 200));
        kvdp_store_vram_word(&v, a + 2, std::uint16_t(0x0500 | (n == 79 ? 0 : n + 1)));
        kvdp_store_vram_word(&v, a + 4, std::uint16_t(0x2000 | (n * 5)));
        kvdp_store_vram_word(&v, a + 6, std::uint16_t(128 + (n * 53) % 320));
    }
    ws_draw_power_on();
}

// A frame's 256 margin pieces, queued on both sides and sent.
inline void stage_margin_pieces()
{
    ws_draw_begin();
    for (int i = 0; i < 256; ++i) {
        const int x = (i & 1) ? 320 + (i % 5) * 8 : -40 + (i % 5) * 8;
        const WsMarginPiece p{std::int16_t(x), std::int16_t((i * 7) % 208), 0x05, 0, std::uint16_t(0x4000 | i), 0};
        ws_draw_piece(&p);
    }
    ws_draw_walk_end();
    ws_draw_sent();
}

// Renders one line of the machine's picture into its framebuffer (both
// output lines of a line in interlace mode 2), as the machine's V-int wait
// does.
inline void render_framebuffer_line(int y)
{
    int stride = 0, w = 0, h = 0;
    std::uint32_t* fb = nm_framebuffer(&stride, &w, &h);
    const std::uint32_t* palette = nm_palette();
    std::uint8_t idx[k_kvdp_max_width];
    const int d = kvdp_interlace_double(&g_machine.vdp);
    for (int i = 0; i <= d; ++i) {
        const int r = (y << d) + i;
        const int n = kvdp_render_scanline(&g_machine.vdp, r, idx);
        std::uint32_t* row = fb + r * stride;
        for (int x = 0; x < n; ++x) row[x] = palette[idx[x]];
    }
}

}  // namespace vt::test
