// A synthetic map layer for the layer, streaming and parallax tests: a ROM
// map header with its block map, block table and animated-tile table, and
// the layer record planted by running the layer's own set-up. Every block
// is distinct: block i (map row r, column c, i = r x W + c) holds the tile
// words 4i, 4i + 1 (top pair) and 4i + 2, 4i + 3 (bottom pair), so a
// name-table word tells which block and corner it came from.
#pragma once
#include <cstdint>

#include "tests/support/game_kit.h"

namespace vt::test {

inline constexpr std::uint32_t k_layer = 0xFFFFED9C;
inline constexpr std::uint32_t k_map_header = 0x020000, k_map_extra0 = 0x020100, k_map_extra1 = 0x020200,
                               k_map_cells = 0x030000, k_map_blocks = 0x040000, k_map_collision = 0x020300,
                               k_map_shapes = 0x020400, k_map_anim = 0x020500, k_map_art = 0x0B29C0;
inline constexpr std::uint32_t k_set_planes_64 = 0x012572, k_set_planes_128 = 0x0125A4, k_layer_init = 0x0127D0;
inline constexpr std::uint32_t k_queue_ptr = 0xFFFFEE44, k_queue = 0xFFFFEE48;

// Layer fields by offset.
enum LayerField : std::uint32_t {
    f_x = 0, f_y = 2, f_pend_x = 4, f_pend_y = 6, f_base = 8, f_cells = 12, f_blocks = 16, f_coll = 20,
    f_shapes = 24, f_anim_entries = 28, f_anim_art = 32, f_name = 36, f_col = 38, f_row = 40, f_stride = 42,
    f_size = 44, f_width = 46, f_height = 48, f_pcol = 50, f_prow = 52, f_pstride = 54, f_psize = 56,
    f_pwidth = 58, f_pheight = 60, f_cols = 62, f_rows = 64, f_anim_n = 66, f_anim_i = 68, f_anim_count = 70,
    f_anim_reload = 72, f_tile_vram = 74
};

// The stored (relative) tile word of a block's corner: 0 top-left, 1
// top-right, 2 bottom-left, 3 bottom-right.
inline std::uint16_t block_tile(int width, int col, int row, int corner)
{
    return std::uint16_t(4 * (row * width + col) + corner);
}

class MapTest : public GameTest {
protected:
    int width = 30, height = 20;
    std::uint16_t first_tile = 0x0123;

    // The header's eight self-relative entries, the block map and table,
    // and an animated-tile table of `anim` entries {i x 64, i x 32, 32}.
    void plant_map(int anim = 0)
    {
        const std::uint32_t targets[8] = {k_map_extra0, k_map_extra1, k_map_cells, k_map_blocks,
                                          k_map_collision, k_map_shapes, k_map_anim, k_map_art};
        for (std::uint32_t k = 0; k < 8; ++k) rom.put32(k_map_header + 4 * k, targets[k] - (k_map_header + 4 * k));
        rom.put16(k_map_cells, std::uint16_t(width)).put16(k_map_cells + 2, std::uint16_t(height));
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) {
                const std::uint32_t i = std::uint32_t(r * width + c);
                rom.put16(k_map_cells + 4 + 2 * i, std::uint16_t(8 * i));
                for (int k = 0; k < 4; ++k) rom.put16(k_map_blocks + 8 * i + 2 * k, block_tile(width, c, r, k));
            }
        rom.put16(k_map_anim, std::uint16_t(anim));
        for (int i = 0; i < anim; ++i) {
            const std::uint32_t e = k_map_anim + 2 + 6 * std::uint32_t(i);
            rom.put16(e, std::uint16_t(64 * i)).put16(e + 2, std::uint16_t(32 * i)).put16(e + 4, 32);
        }
    }

    // The layout, the name table, then the layer's set-up.
    RunResult init_layer(bool wide = false, std::uint16_t name_table = 0xC000, int anim = 0)
    {
        plant_map(anim);
        run(wide ? k_set_planes_128 : k_set_planes_64);
        ram.put16(k_layer + f_name, name_table);
        Cpu in;
        in.d[0] = first_tile;
        in.a[0] = k_map_header;
        in.a[6] = k_layer;
        return run(k_layer_init, in);
    }

    std::uint16_t field(std::uint32_t offset) const { return ram.get16(k_layer + offset); }
    void set_field(std::uint32_t offset, std::uint16_t v) { ram.put16(k_layer + offset, v); }
    static Cpu on_layer()
    {
        Cpu in;
        in.a[6] = k_layer;
        return in;
    }
};

}  // namespace vt::test
