/*
 * Writes the fixed ROM structures that runtime tests read into a RomBuilder, all big-endian, at
 * fixed or caller-given addresses: vectors, descriptors, brightness and sine tables, frames,
 * pieces, art and its lookup tables, and a raster template. It also encodes the compressed block
 * format. LzWriter gathers flag and length bits in one stream and literal bytes in another,
 * block() packs the two, and lz_encode picks greedy matches to feed it.
 */
#include "tests/support/rom_plants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vt::test {

void plant_vectors(RomBuilder& rom, std::uint32_t initial_a7)
{
    // Longs 0 and 4 are the 68000's initial stack pointer and initial program counter. 0x70 and
    // 0x78 are its level-4 and level-6 interrupt autovectors.
    rom.put32(0x000000, initial_a7).put32(0x000004, 0x000300).put32(0x000070, 0x00FFE560).put32(0x000078, 0x00007736);
}

void plant_vdp_regs(RomBuilder& rom, std::uint32_t address, const std::array<std::uint8_t, 19>& regs)
{
    rom.bytes(address, std::vector<std::uint8_t>(regs.begin(), regs.end()));
}

void plant_scene_desc(RomBuilder& rom, std::uint32_t a, const SceneDescPlant& d)
{
    // The scene descriptor is 18 bytes: words at 0 and 2, longs at 4 and 8, words at 12 and 14,
    // then bytes at 16 and 17.
    rom.put16(a, d.section).put16(a + 2, d.art_blocks).put32(a + 4, d.regs).put32(a + 8, d.setup);
    rom.put16(a + 12, d.dma_budget).put16(a + 14, d.sprite_attr).put8(a + 16, d.shadow).put8(a + 17, d.left_mask);
}

void plant_stage_desc(RomBuilder& rom, std::uint32_t a, const StageDescPlant& d)
{
    plant_scene_desc(rom, a, d);
    const std::int16_t words[] = {d.area_left,   d.area_right,  d.area_top,    d.area_bottom, d.p1_panel[0],
                                  d.p1_panel[1], d.p2_panel[0], d.p2_panel[1], d.p1_start[0], d.p1_start[1],
                                  d.p2_start[0], d.p2_start[1]};
    // The twelve signed words follow the scene part at offsets 18 to 41 as two's-complement bit
    // patterns; the record ends at byte 60.
    std::uint32_t p = a + 18;
    for (std::int16_t w : words) rom.put16(p, std::uint16_t(w)), p += 2;
    rom.put16(a + 42, d.join_x).put16(a + 44, d.join_y).put16(a + 46, d.mode);
    rom.put32(a + 48, d.terrain_air).put32(a + 52, d.terrain_ground);
    rom.put16(a + 56, std::uint16_t(d.camera_x)).put16(a + 58, std::uint16_t(d.camera_y));
}

void plant_brightness_tables(RomBuilder& rom)
{
    // Each table holds 64 words for offsets -32 to 94 around its base. Each value is offset/2,
    // clamped to 0..7 and shifted into bits 1-3, 5-7 or 9-11. So offset 6 gives 3<<1 = 6 in the
    // first table, and offset 20 gives 7<<9 = 0x0E00 in the third.
    const int shifts[3] = {1, 5, 9};
    for (int t = 0; t < 3; ++t)
        for (int o = -32; o < 96; o += 2)
            rom.put16(std::uint32_t(std::int32_t(k_brightness_tables[t]) + o),
                      std::uint16_t(std::clamp(o / 2, 0, 7) << shifts[t]));
}

void plant_pal_desc(RomBuilder& rom, std::uint32_t mask, std::uint32_t a, const PalDescPlant& d)
{
    // The pointer slot is 0x00A87A plus mask; the 20-byte descriptor itself goes at a.
    rom.put32(0x00A87A + mask, a);
    rom.put16(a, d.c1).put32(a + 2, d.r1).put32(a + 6, d.r2).put16(a + 10, d.c2).put32(a + 12, d.r3).put32(a + 16, d.r4);
}

void plant_sine_table(RomBuilder& rom)
{
    // The 640 entries cover a 512-entry full turn plus another quarter turn; entry 128 is 32767
    // and entry 384 is -32767.
    for (int i = 0; i < 640; ++i)
        rom.put16(k_sine_table + 2 * std::uint32_t(i),
                  std::uint16_t(std::int16_t(std::lround(32767.0 * std::sin(2 * M_PI * i / 512)))));
}

void plant_frame(RomBuilder& rom, std::uint16_t frame_word, std::uint16_t residency, std::uint32_t pieces,
                 std::uint32_t art)
{
    // A set bit 15 only records a non-fatal failure; the 10-byte record is still planted at
    // k_rom_frames plus the word.
    if (frame_word & 0x8000) ADD_FAILURE() << "a ROM frame's word is not negative";
    const std::uint32_t a = k_rom_frames + frame_word;
    rom.put16(a, residency).put32(a + 2, pieces).put32(a + 6, art);
}

void plant_pieces(RomBuilder& rom, std::uint32_t a, const std::vector<PiecePlant>& pieces)
{
    if (pieces.empty()) ADD_FAILURE() << "a piece list has at least one piece";
    // The count word holds the number of pieces minus one, followed by 12 bytes per piece; size
    // goes into the high byte of its word.
    rom.put16(a, std::uint16_t(pieces.size() - 1));
    a += 2;
    for (const PiecePlant& p : pieces) {
        rom.put16(a, std::uint16_t(p.y_flipped)).put16(a + 2, std::uint16_t(p.y));
        rom.put16(a + 4, std::uint16_t(p.x_flipped)).put16(a + 6, std::uint16_t(p.x));
        rom.put16(a + 8, std::uint16_t(p.size << 8)).put8(a + 10, p.block).put8(a + 11, p.tile);
        a += 12;
    }
}

void plant_art(RomBuilder& rom, std::uint32_t a, std::uint16_t size, const std::vector<std::uint16_t>& codes,
               const std::vector<std::uint8_t>& tiles)
{
    // Layout: a size word, a code-count word, the codes, then the raw tile bytes straight after.
    rom.put16(a, size).put16(a + 2, std::uint16_t(codes.size()));
    for (std::size_t i = 0; i < codes.size(); ++i) rom.put16(a + 4 + 2 * std::uint32_t(i), codes[i]);
    rom.bytes(a + 4 + 2 * std::uint32_t(codes.size()), tiles);
}

void plant_art_tables(RomBuilder& rom)
{
    for (std::uint32_t tiles = 1; tiles <= 16; ++tiles) {
        // This gives 16 words per tile. Tiles 1 gives code 4 and words 16, so 0x9310 and 0x9400
        // land at 0x80D4 and 0x80D6. Tiles 16 gives words 256, so 0x9300 and 0x9401 land at 0x8110
        // and 0x8112.
        const std::uint32_t code = 4 * tiles, words = 2 * ((2 * code) & 0xFF);
        rom.put16(0x0080D0 + code, std::uint16_t(0x9300 | (words & 0xFF)))
            .put16(0x0080D2 + code, std::uint16_t(0x9400 | words >> 8));
    }
    // tile stays odd, so 0x80B5 + tile is even. The first entry, tile 95, lands at 0x8114, right
    // after the first table; the last is tile 2031.
    for (std::uint32_t tile = 95; tile + 16 <= 2048; tile += 16) {  // the blocks that fit in VRAM
        // The byte address is split: its low 14 bits go into the first word under 0x4000, and its
        // top bits into the second under 0x0080. Tile 95 gives vram 0x0BE0, so the words are
        // 0x4BE0 and 0x0080.
        const std::uint32_t vram = tile * 32;
        rom.put16(0x0080B5 + tile, std::uint16_t(0x4000 | (vram & 0x3FFF)))
            .put16(0x0080B7 + tile, std::uint16_t(0x0080 | vram >> 14));
    }
}

void LzWriter::bits(unsigned value, int count)
{
    // Bits are appended most significant first.
    for (int i = count - 1; i >= 0; --i) bits_.push_back((value >> i) & 1);
}

LzWriter& LzWriter::literal(std::uint8_t byte)
{
    // A literal costs one 0 flag bit in the bit stream; its byte goes to the separate literal
    // stream.
    bits(0, 1);
    literals_.push_back(byte);
    return *this;
}

LzWriter& LzWriter::match(int length, int offset)
{
    if (length < 2 || length > 275 || offset < 1 || offset > 1696)
        ADD_FAILURE() << "no Lz match of length " << length << " at offset " << offset;
    // Each longer length form begins with the shorter one's prefix and a zero field. Lengths 3..5
    // write 11 then length-2, 6..20 write 1100 then length-5, and 21..275 write 11000000 then
    // length-20.
    if (length == 2)
        bits(0b10, 2);
    else if (length <= 5)
        bits(0b11, 2), bits(unsigned(length - 2), 2);
    else if (length <= 20)
        bits(0b1100, 4), bits(unsigned(length - 5), 4);
    else
        bits(0b11000000, 8), bits(unsigned(length - 20), 8);
    // Offset classes: 1-32 in 5 bits, 33-160 in 7, 161-672 in 9 and 673-1696 in 10. Each offset is
    // written as a 2-bit class, then the offset minus its base. So match(4, 40) writes 11, 10, 01,
    // then 0000111.
    static const int widths[4] = {5, 7, 9, 10}, bases[4] = {1, 33, 161, 673};
    int c = 0;
    while (c < 3 && offset >= bases[c + 1]) ++c;
    bits(unsigned(c), 2);
    bits(unsigned(offset - bases[c]), widths[c]);
    return *this;
}

std::vector<std::uint8_t> LzWriter::block() const
{
    // Works on a copy, so the end item is not added to this writer and block() can be called
    // again.
    LzWriter w = *this;
    // It reads as the 8-bit length form with a zero length field: 11, 00, 0000, 00000000.
    w.bits(0b1100000000000000, 16);  // the end item
    const std::size_t words = (w.bits_.size() + 15) / 16;
    // The header long gives the literal stream's start, counted from the block's first byte, after
    // the header itself and the padded bit words.
    const std::uint32_t literal_offset = std::uint32_t(4 + 2 * words);
    std::vector<std::uint8_t> out{std::uint8_t(literal_offset >> 24), std::uint8_t(literal_offset >> 16),
                                  std::uint8_t(literal_offset >> 8), std::uint8_t(literal_offset)};
    for (std::size_t i = 0; i < words; ++i) {
        unsigned v = 0;
        for (std::size_t b = 0; b < 16; ++b) {
            const std::size_t k = 16 * i + b;
            // Positions past the end of the stream pad the last word with zeros. A single literal
            // gives 17 bits, so 2 words, offset 8 and a 9-byte block.
            v = v << 1 | (k < w.bits_.size() && w.bits_[k]);
        }
        out.push_back(std::uint8_t(v >> 8));
        out.push_back(std::uint8_t(v));
    }
    out.insert(out.end(), w.literals_.begin(), w.literals_.end());
    return out;
}

std::vector<std::uint8_t> lz_encode(const std::vector<std::uint8_t>& data)
{
    LzWriter w;
    for (std::size_t i = 0; i < data.size();) {
        int best = 0, at = 0;
        // Offsets are tried from nearest outward, and only a strictly longer run replaces the
        // best, so ties keep the smallest offset. A run may be longer than its offset, so "AAAA"
        // encodes as a literal followed by match(3, 1).
        for (int off = 1; off <= 1696 && std::size_t(off) <= i; ++off) {
            int n = 0;
            while (n < 275 && i + std::size_t(n) < data.size() && data[i + std::size_t(n)] == data[i + std::size_t(n) - std::size_t(off)])
                ++n;
            if (n > best) best = n, at = off;
        }
        // A run of one stays a literal, since match lengths start at 2.
        if (best >= 2) {
            w.match(best, at);
            i += std::size_t(best);
        } else {
            w.literal(data[i++]);
        }
    }
    return w.block();
}

std::vector<std::uint8_t> raster_template()
{
    std::vector<std::uint8_t> t;
    // 76 bytes starting at 0x11 and rising by 7, wrapping at 256: 0x11, 0x18, 0x1F and so on.
    for (int i = 0; i < 76; ++i) t.push_back(std::uint8_t(0x11 + 7 * i));
    return t;
}

void plant_raster_template(RomBuilder& rom) { rom.bytes(k_raster_template, raster_template()); }

}  // namespace vt::test
