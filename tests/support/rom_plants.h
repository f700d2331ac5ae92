// Data planted into a synthetic ROM image where the game's routines read it,
// in the formats those routines read. Every value is made up for the test:
// none comes from the cartridge.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "tests/support/rom_builder.h"

namespace vt::test {

// The vectors: initial A7 at 0, reset $000300, level 4 (H-int) the RAM code
// $00FFE560, level 6 (V-int) $00007736.
void plant_vectors(RomBuilder& rom, std::uint32_t initial_a7 = 0x00FFFE00);

// A VDP register table: byte n is register n's value (0-18).
void plant_vdp_regs(RomBuilder& rom, std::uint32_t address, const std::array<std::uint8_t, 19>& regs);

// A scene descriptor (18 bytes) and a stage section's (60 bytes).
struct SceneDescPlant {
    std::uint16_t section = 0;     // SectionId, 0 = unchanged
    std::uint16_t art_blocks = 1;  // art-cache blocks
    std::uint32_t regs = 0;        // VDP register table
    std::uint32_t setup = 0;       // the scene's own set-up routine
    std::uint16_t dma_budget = 0;
    std::uint16_t sprite_attr = 0;
    std::uint8_t shadow = 0, left_mask = 0;
};
struct StageDescPlant : SceneDescPlant {
    std::int16_t area_left = 0, area_right = 0, area_top = 0, area_bottom = 0;
    std::int16_t p1_panel[2] = {}, p2_panel[2] = {};  // player records +10, +12 less 8 (8, 212 for player 2)
    std::int16_t p1_start[2] = {}, p2_start[2] = {};  // X, Y
    std::uint16_t join_x = 0, join_y = 0, mode = 0;
    std::uint32_t terrain_air = 0, terrain_ground = 0;
    std::int16_t camera_x = 0, camera_y = 0;
};
void plant_scene_desc(RomBuilder& rom, std::uint32_t address, const SceneDescPlant& d);
void plant_stage_desc(RomBuilder& rom, std::uint32_t address, const StageDescPlant& d);

// The brightness tables (red $00A6A8, green $00A728, blue $00A7A8): the
// word at table + o is clamp(o / 2, 0, 7) in its channel's place (shifted
// 1, 5, 9), for o from -32 to 94: level 0 keeps a channel, each 2 levels
// move it one step, -14 is black and +14 white.
inline constexpr std::uint32_t k_brightness_tables[3] = {0x00A6A8, 0x00A728, 0x00A7A8};
void plant_brightness_tables(RomBuilder& rom);

// A palette DMA descriptor (two transfers at most; c2 0: one) at an address,
// named for the dirty-line mask by the long at $00A87A + mask.
struct PalDescPlant {
    std::uint16_t c1;
    std::uint32_t r1, r2;
    std::uint16_t c2;
    std::uint32_t r3, r4;
};
void plant_pal_desc(RomBuilder& rom, std::uint32_t mask, std::uint32_t address, const PalDescPlant& d);

// The sine table at $059B22: 640 words, word i = round(32767 sin(2 pi i / 512)),
// a quarter turn past the full period.
inline constexpr std::uint32_t k_sine_table = 0x059B22;
void plant_sine_table(RomBuilder& rom);

// Sprite frames: a ROM frame record (frame word w >= 0, at $1DDB60 + w),
// its piece list and its art; and the two tables the art uploads read.
inline constexpr std::uint32_t k_rom_frames = 0x1DDB60;
struct PiecePlant {
    std::int16_t y_flipped, y, x_flipped, x;
    std::uint8_t size;  // the chip's size byte (the word's low byte is 0)
    std::uint8_t block, tile;
};
void plant_frame(RomBuilder& rom, std::uint16_t frame_word, std::uint16_t residency, std::uint32_t pieces,
                 std::uint32_t art);
void plant_pieces(RomBuilder& rom, std::uint32_t address, const std::vector<PiecePlant>& pieces);
// An ArtDesc: transfer size, one code per chunk (4 x its tiles), then the
// tiles (32 bytes each, chunk after chunk).
void plant_art(RomBuilder& rom, std::uint32_t address, std::uint16_t size, const std::vector<std::uint16_t>& codes,
               const std::vector<std::uint8_t>& tiles);
// The length table at $0080D0 for the codes of 1-16 tiles (the long at
// $0080D0 + code: the DMA length register words $93ll $94hh of 4 x code
// words) and the block commands at $0080B5 + the tile number of each block
// that fits in VRAM (95 + 16 i, i 0-121: the VRAM write with DMA at tile x 32).
void plant_art_tables(RomBuilder& rom);

// Lz blocks as the decompressor reads them: control words from +4, the
// literal area right after them (+0 holds its offset).
class LzWriter {
public:
    LzWriter& literal(std::uint8_t byte);
    LzWriter& match(int length, int offset);  // length 2-275, offset 1-1696
    // The block, with its end item.
    std::vector<std::uint8_t> block() const;

private:
    void bits(unsigned value, int count);
    std::vector<bool> bits_;
    std::vector<std::uint8_t> literals_;
};
// A block that decodes to the bytes (greedy longest matches).
std::vector<std::uint8_t> lz_encode(const std::vector<std::uint8_t>& data);

// The H-int raster template at $00B20C (the 38-byte handler and the 38
// bytes copied with it): synthetic bytes $11 + 7 i, not a jump.
inline constexpr std::uint32_t k_raster_template = 0x00B20C;
std::vector<std::uint8_t> raster_template();
void plant_raster_template(RomBuilder& rom);

}  // namespace vt::test
