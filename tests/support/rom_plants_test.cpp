// The ROM plants that carry arithmetic of their own: the brightness
// tables, the Lz writer and encoder, the art tables.
#include "tests/support/rom_plants.h"

#include <gtest/gtest.h>

using namespace vt::test;

namespace {

// Decodes an Lz block: one bit stream over the control words, items as the
// game's decompressor reads them.
std::vector<std::uint8_t> lz_decode(const std::vector<std::uint8_t>& b)
{
    const std::size_t lit0 = std::size_t(b[0]) << 24 | std::size_t(b[1]) << 16 | std::size_t(b[2]) << 8 | b[3];
    std::size_t bit = 0, lit = lit0;
    auto read = [&](int n) {
        unsigned v = 0;
        for (int i = 0; i < n; ++i, ++bit) v = v << 1 | ((b.at(4 + bit / 16 * 2 + (bit % 16) / 8) >> (7 - bit % 8)) & 1);
        return v;
    };
    std::vector<std::uint8_t> out;
    for (;;) {
        if (!read(1)) {
            out.push_back(b.at(lit++));
            continue;
        }
        unsigned len = 2;
        if (read(1)) {
            unsigned v = read(2);
            if (v) len = v + 2;
            else if ((v = read(4))) len = v + 5;
            else if ((v = read(8))) len = v + 20;
            else return out;
        }
        static const int widths[4] = {5, 7, 9, 10}, bases[4] = {1, 33, 161, 673};
        const unsigned c = read(2);
        const std::size_t off = read(widths[c]) + unsigned(bases[c]);
        for (unsigned i = 0; i < len; ++i) out.push_back(out.at(out.size() - off));
    }
}

}  // namespace

TEST(RomPlants, BrightnessTablesKeepMoveAndClampChannels)
{
    RomBuilder rom;
    plant_brightness_tables(rom);
    const int shifts[3] = {1, 5, 9};
    for (int t = 0; t < 3; ++t)
        for (int c = 0; c < 8; ++c) {
            auto entry = [&](int level) { return rom.get16(std::uint32_t(int(k_brightness_tables[t]) + level + 2 * c)); };
            EXPECT_EQ(entry(0), c << shifts[t]);
            EXPECT_EQ(entry(-14), 0);
            EXPECT_EQ(entry(14), 7 << shifts[t]);
            EXPECT_EQ(entry(4), std::min(c + 2, 7) << shifts[t]);
            EXPECT_EQ(entry(-28), 0);  // a tint and the fade together stay within the table
        }
}

TEST(RomPlants, LzWriterMakesTheDecodersBlocks)
{
    // Literal, literal, a match of 5 at offset 2: the end item spills into a
    // second control word.
    EXPECT_EQ(LzWriter().literal(0x41).literal(0x42).match(5, 2).block(),
              (std::vector<std::uint8_t>{0, 0, 0, 8, 0x3C, 0x0E, 0, 0, 0x41, 0x42}));
    EXPECT_EQ(LzWriter().block(), (std::vector<std::uint8_t>{0, 0, 0, 6, 0xC0, 0x00}));

    std::vector<std::uint8_t> data;
    for (int i = 0; i < 3000; ++i) data.push_back(std::uint8_t(i % 7 == 0 ? i : i % 300 < 280 ? 0x55 : i * 13));
    EXPECT_EQ(lz_decode(lz_encode(data)), data);
    const std::vector<std::uint8_t> one_run(276, 0x9A);  // one literal, one match of 275 at offset 1
    const std::vector<std::uint8_t> b = lz_encode(one_run);
    EXPECT_EQ(lz_decode(b), one_run);
    EXPECT_LT(b.size(), 16u);
}

TEST(RomPlants, ArtTablesGiveLengthsAndBlockCommands)
{
    RomBuilder rom;
    plant_art_tables(rom);
    EXPECT_EQ(rom.get32(0x0080D0 + 4), 0x93109400u);   // 1 tile: 16 words
    EXPECT_EQ(rom.get32(0x0080D0 + 64), 0x93009401u);  // 16 tiles: 256 words
    EXPECT_EQ(rom.get32(0x008114), 0x4BE00080u);       // block 0: tile 95, VRAM $0BE0
    EXPECT_EQ(rom.get32(0x008114 + 16 * 121), 0x7DE00083u);  // block 121: tile 2031, VRAM $FDE0
    EXPECT_EQ(rom.get32(0x008114 + 16 * 122), 0u);           // block 122 would end past VRAM
}
