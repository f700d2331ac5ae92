// The players' statistics and the HUD's tile pictures: the score, the
// weapon bar, the life ring and the panel text, each tile checked by the
// art and number it was copied from.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "tests/game/hud/hud_kit.h"
#include "tests/support/game_kit.h"

using namespace vt::test;
using hud_test::is_tile;
using hud_test::plant_tiles;

namespace {

// Routine addresses: stat gathering, weapon bar, score, tile clearing, life ring and panel text.
constexpr std::uint32_t k_gather = 0x011214, k_bar = 0x0114D2, k_score = 0x01156E, k_clear = 0x01161C,
                        k_ring = 0x011638, k_text = 0x011710;
// Player records are 64 bytes apart. k_stats is ten words. The buffer is six 96-byte columns, each
// of three 32-byte tiles (576 bytes).
constexpr std::uint32_t k_p1 = 0xFFF650, k_p2 = 0xFFF690, k_stats = 0xFFF636, k_buf = 0xFFEA24;
constexpr std::uint32_t k_hud_art = 0x058AA2, k_digits = 0x058712, k_chars = 0x0586F2;
constexpr std::uint32_t k_ring_a = 0x058768, k_ring_b = 0x0588CA, k_bar_maps = 0x051792, k_bar_art = 0x052512;
// The two tags keep HUD art tiles apart from weapon bar tiles in is_tile.
constexpr std::uint8_t k_art_tag = 0xA1, k_bar_tag = 0xB2;

// A map word names tile (its offset from the map's base / 2) mod 997, so
// a copied tile names the map word it was read from.
std::uint16_t map_tile(std::uint32_t base, std::uint32_t word_at) { return std::uint16_t((word_at - base) / 2 % 997); }

// fill_buffer paints all 576 bytes 0xEE, so untouched finds any 32-byte tile that a routine did
// not write.
class HudDrawTest : public GameTest {
protected:
    void fill_buffer() { hud_test::fill(ram, k_buf, 576, 0xEE); }
    bool untouched(std::uint32_t at) { return ram.get(at, 32) == std::vector<std::uint8_t>(32, 0xEE); }
};

// The fields are written at record offsets +37 (flags), +42 (weapon), +4 (health) and +6 (lives).
struct Player {
    std::uint8_t flags;
    std::uint16_t weapon;
    std::int16_t health, lives;
};

}  // namespace

// Reset values, signed extremes, 16-bit sums, and absent players' target
// counts cleared.
TEST_F(HudDrawTest, GatherStatsSumsUpThePresentPlayers)
{
    // want is the ten words at k_stats, laid out as the present count followed by max, min and sum
    // of weapon, of health / 16, and of lives. d0 is the D0 the routine must leave.
    struct Case {
        const char* what;
        Player p1, p2;
        std::array<std::uint16_t, 10> want;
        std::uint16_t d0;
    };
    // Trace of "both": count 2; weapons 5, 2, 7; health 256 / 16 = 16 and 100 / 16 = 6, sum 22;
    // lives 3, 1, 4. Bit 0 of the flags marks a player present, so 0x04 and 0x84 are absent. In
    // each case d0 is the last present player's lives (0 with nobody), the high word of 0xABCD1234
    // cleared.
    const Case cases[] = {
        {"both", {0x01, 2, 256, 3}, {0x09, 5, 100, 1}, {2, 5, 2, 7, 16, 6, 22, 3, 1, 4}, 1},
        {"player 2 alone, negative health", {0x04, 9, 200, 9}, {0x05, 4, -5, 2}, {1, 4, 4, 4, 0, 0, 0, 2, 2, 2}, 2},
        {"player 1 alone", {0x81, 3, 64, 5}, {0x84, 6, 256, 7}, {1, 3, 3, 3, 4, 4, 4, 5, 5, 5}, 5},
        {"nobody", {0x00, 1, 1, 1}, {0x04, 1, 1, 1}, {0, 0, 0x7FFF, 0, 0, 0x7FFF, 0, 0, 0x7FFF, 0}, 0},
        {"signed compares, wrapping sums", {0x01, 0x8000, 0x7FFF, -1}, {0x01, 0x7FFF, 16, 0x7FFF},
         {2, 0x7FFF, 0x8000, 0xFFFF, 0x7FF, 1, 0x800, 0x7FFF, 0xFFFF, 0x7FFE}, 0x7FFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every checked word starts as 0x5555, so each one has to be written.
        hud_test::fill(ram, k_stats, 20, 0x55);
        for (const auto& [rec, p] : {std::pair{k_p1, c.p1}, {k_p2, c.p2}}) {
            ram.put8(rec + 37, p.flags).put16(rec + 42, p.weapon).put16(rec + 4, std::uint16_t(p.health));
            // Offsets +54, +56 and +58 start nonzero so that clearing an absent player's counts
            // shows up.
            ram.put16(rec + 6, std::uint16_t(p.lives)).put16(rec + 54, 3).put16(rec + 56, 4).put8(rec + 58, 0xFF);
        }
        Cpu in;
        in.d[0] = 0xABCD1234;
        RunResult r = run(k_gather, in);
        for (int k = 0; k < 10; ++k) EXPECT_EQ(ram.get16(k_stats + 2 * k), c.want[k]) << "word " << k;
        EXPECT_EQ(r.cpu.d[0], c.d0);
        EXPECT_EQ(r.cpu.a[0], k_p2);
        for (const auto& [rec, p] : {std::pair{k_p1, c.p1}, {k_p2, c.p2}}) {
            const bool present = p.flags & 1;
            EXPECT_EQ(ram.get16(rec + 54), present ? 3 : 0);
            EXPECT_EQ(ram.get16(rec + 56), present ? 4 : 0);
            EXPECT_EQ(ram.get8(rec + 58), present ? 0xFF : 0);
        }
    }
}

// Row 0 of the six columns; the cells not drawn keep what they held.
TEST_F(HudDrawTest, ScoreDrawsItsDigitsWithoutLeadingZeros)
{
    // Digit d names tile 100 + d through the digit table, and tiles 0-109 are planted, so is_tile
    // tells which digit a cell got.
    for (std::uint16_t d = 0; d < 10; ++d) rom.put16(k_digits + 2 * d, std::uint16_t(100 + d));
    plant_tiles(rom, k_hud_art, k_art_tag, 110);
    struct Case {
        std::uint32_t score;
        std::uint16_t d4;
        std::string cells;  // a digit per drawn cell, '.' for none
    };
    // Scores above 999999 draw as 999999 and leading zeros are never drawn. With D4's low word 0
    // the digits start in the first cell; with 96 they end in the last one, so "4096" fills cells
    // 2-5.
    for (const Case& c : {Case{999999, 0, "999999"}, {1234567, 0, "999999"}, {999998, 0, "999998"},
                          {100000, 0, "100000"}, {0, 0, "0....."}, {0, 96, ".....0"}, {4096, 0, "4096.."},
                          {4096, 96, "..4096"}, {99999, 96, ".99999"}, {10, 0, "10...."}}) {
        SCOPED_TRACE(testing::Message() << c.score << " " << c.d4);
        fill_buffer();
        ram.put32(k_p1, c.score);
        Cpu in;
        in.d[4] = 0x12340000u | c.d4;
        in.d[7] = 0x77770000;
        in.a[6] = k_p1;
        RunResult r = run(k_score, in);
        int drawn = 0;
        std::uint32_t last = 0;
        for (int k = 0; k < 6; ++k) {
            // Only a column's first tile takes a digit; the tiles at +32 and +64 must keep their
            // 0xEE.
            const std::uint32_t cell = k_buf + 96u * k;
            if (c.cells[k] == '.') {
                EXPECT_TRUE(untouched(cell)) << k;
            } else {
                EXPECT_TRUE(is_tile(ram, cell, k_art_tag, std::uint16_t(100 + c.cells[k] - '0'))) << k;
                ++drawn;
                last = cell;
            }
            EXPECT_TRUE(untouched(cell + 32) && untouched(cell + 64)) << k;
        }
        // D7's low word ends as the count of undrawn cells; "4096.." draws 4, leaving 2, with the
        // high word kept.
        EXPECT_EQ(r.cpu.d[7], 0x77770000u | std::uint32_t(6 - drawn));
        EXPECT_EQ(r.cpu.a[2], last + 96);
    }
}

TEST_F(HudDrawTest, ClearTilesZeroesCellsAColumnApart)
{
    for (std::uint16_t n : {0, 2}) {
        fill_buffer();
        Cpu in;
        // D7's low word counts the cells to clear, starting at A2 and one column apart; with n = 0
        // nothing is cleared even though the high word is 0xFFFF.
        in.d[7] = 0xFFFF0000u | n;
        in.a[2] = k_buf + 96;
        run(k_clear, in);
        for (int k = 0; k < 6; ++k) {
            const bool cleared = k >= 1 && k < 1 + n;
            EXPECT_EQ(ram.get(k_buf + 96u * k, 32), std::vector<std::uint8_t>(32, cleared ? 0 : 0xEE)) << n << " " << k;
            EXPECT_TRUE(untouched(k_buf + 96u * k + 32));
        }
    }
}

// The level from the charge's high byte picks a map window; a full charge
// is cut back and blinks; the end of a rapid charge shows the base map
// every other redraw.
TEST_F(HudDrawTest, WeaponBarPicksItsMapWindow)
{
    // Each map word names its own position mod 997, and 997 bar tiles are planted, so every copied
    // tile shows which map word it came from.
    for (std::uint32_t w = 0; w < 1728; ++w) rom.put16(k_bar_maps + 2 * w, map_tile(k_bar_maps, k_bar_maps + 2 * w));
    plant_tiles(rom, k_bar_art, k_bar_tag, 997);
    struct Case {
        const char* what;
        std::uint16_t charge, rapid, kind;
        std::uint8_t flags;
        std::uint32_t offset;
        std::uint16_t charge_after;
        std::uint8_t flags_after;
    };
    // Window offset: the kind picks 0, 1152 or 2304; level & 7 picks a 144-byte picture; level >>
    // 3 picks a 12-byte window. Level 42 gives 2 * 144 + 5 * 12, and level -1 gives 7 * 144 - 12.
    // Full is 0x2B: a higher level is cut back with its low byte kept, and flag 0x10 alternates
    // the picture.
    const Case cases[] = {
        {"level 42", 0x2AFF, 0, 0, 0x01, 2 * 144 + 5 * 12, 0x2AFF, 0x01},
        {"full, first picture", 0x2B00, 0, 0, 0x01, 3 * 144 + 5 * 12, 0x2B00, 0x11},
        {"full, second picture", 0x2B7F, 0, 0, 0x11, 4 * 144 + 5 * 12, 0x2B7F, 0x01},
        {"above full is cut back", 0x7FC3, 0, 1, 0x00, 1152 + 3 * 144 + 5 * 12, 0x2BC3, 0x10},
        {"full with a rapid charge", 0x2C05, 200, 0, 0x00, 5 * 144 + 5 * 12, 0x2B05, 0x10},
        {"full with a rapid charge, second", 0x2C05, 150, 2, 0x10, 2304 + 6 * 144 + 5 * 12, 0x2B05, 0x00},
        {"ending rapid charge: the base map", 0x0500, 149, 1, 0x00, 0, 0x0500, 0x20},
        {"ending rapid charge: its level", 0x0500, 1, 1, 0x20, 1152 + 5 * 144, 0x0500, 0x00},
        {"any other kind", 0x0900, 0, 7, 0x00, 2304 + 1 * 144 + 1 * 12, 0x0900, 0x00},
        {"negative charge", 0xFF00, 0, 0, 0x00, 7 * 144 - 12, 0xFF00, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill_buffer();
        ram.put16(k_p1 + 8, c.charge).put16(k_p1 + 38, c.rapid).put16(k_p1 + 40, c.kind).put8(k_p1 + 37, c.flags);
        Cpu in;
        in.a[0] = k_bar_maps;
        in.a[1] = k_bar_art;
        in.a[6] = k_p1;
        RunResult r = run(k_bar, in);
        EXPECT_EQ(ram.get16(k_p1 + 8), c.charge_after);
        EXPECT_EQ(ram.get8(k_p1 + 37), c.flags_after);
        for (std::uint32_t col = 0; col < 6; ++col) {
            EXPECT_TRUE(untouched(k_buf + 96 * col)) << col;
            for (std::uint32_t row = 1; row <= 2; ++row) {
                // Bar tiles fill rows 1 and 2 of each column; row 2 reads the map 72 bytes further
                // on.
                const std::uint32_t word = k_bar_maps + c.offset + 72 * (row - 1) + 2 * col;
                EXPECT_TRUE(is_tile(ram, k_buf + 96 * col + 32 * row, k_bar_tag, map_tile(k_bar_maps, word)))
                    << col << " " << row;
            }
        }
        EXPECT_EQ(r.cpu.a[0], k_bar_maps + c.offset + 12);
        EXPECT_EQ(r.cpu.d[6] & 0xFFFF, 0xFFFFu);
        EXPECT_EQ(r.cpu.d[7] & 0xFFFF, 0xFFFFu);
    }
}

// The ring of the health level, clamped to 0-16, from the map set that bit
// 2 of the stepped counter picks.
TEST_F(HudDrawTest, LifeRingDrawsTheHealthLevel)
{
    // Both map sets number from k_ring_a, so set B's tiles (177 and up) never equal set A's.
    for (std::uint32_t base : {k_ring_a, k_ring_b})
        for (std::uint32_t w = 0; w < 177; ++w) rom.put16(base + 2 * w, map_tile(k_ring_a, base + 2 * w));
    plant_tiles(rom, k_hud_art, k_art_tag, 997);
    struct Case {
        std::int16_t health;
        std::uint8_t counter;
        std::uint32_t level;
        std::uint32_t base;
    };
    // Level is health >> 4 clamped to 0-16 (100 gives 6). The counter is stepped first, and bit 2
    // of the new value picks set A: 3 becomes 4, giving A; 7 becomes 8, giving B.
    for (const Case& c : {Case{256, 3, 16, k_ring_a}, {271, 0, 16, k_ring_b}, {0x7FFF, 4, 16, k_ring_a},
                          {255, 7, 15, k_ring_b}, {15, 0, 0, k_ring_b}, {0, 255, 0, k_ring_b}, {-1, 3, 0, k_ring_a},
                          {-32768, 0, 0, k_ring_b}, {100, 12, 6, k_ring_a}}) {
        SCOPED_TRACE(testing::Message() << c.health << " " << int(c.counter));
        fill_buffer();
        ram.put16(k_p2 + 4, std::uint16_t(c.health)).put8(k_p2 + 36, c.counter);
        Cpu in;
        in.a[6] = k_p2;
        RunResult r = run(k_ring, in);
        EXPECT_EQ(ram.get8(k_p2 + 36), std::uint8_t(c.counter + 1));
        for (std::uint32_t col = 0; col < 3; ++col)
            for (std::uint32_t row = 0; row < 3; ++row) {
                // A 3 x 3 picture: the level moves the window 6 bytes, and map rows are 118 bytes
                // apart.
                const std::uint32_t word = c.base + 6 * c.level + 118 * row + 2 * col;
                EXPECT_TRUE(is_tile(ram, k_buf + 96 * col + 32 * row, k_art_tag, map_tile(k_ring_a, word)))
                    << col << " " << row;
            }
        // The fourth column stays untouched, and A2 ends three columns on.
        EXPECT_TRUE(untouched(k_buf + 288));
        EXPECT_EQ(r.cpu.a[1], k_hud_art);
        EXPECT_EQ(r.cpu.a[2], k_buf + 288);
    }
}

// Two rows of six characters into 2-tile columns; a code below the space
// wraps to the table's last entries.
TEST_F(HudDrawTest, PanelTextFillsTwoRows)
{
    // Entry e names tile 300 + e, so character code c shows tile 300 + ((c - 32) mod 256).
    for (std::uint32_t e = 0; e < 256; ++e) rom.put16(k_chars + 2 * e, std::uint16_t(300 + e));
    plant_tiles(rom, k_hud_art, k_art_tag, 556);
    // The literal is split so that the escape stops at 0x1F instead of taking in the 'C'.
    const std::string text = "GO ON!\x1F" "CRED ";
    ram.bytes(0xFFF000, std::vector<std::uint8_t>(text.begin(), text.end()));
    fill_buffer();
    Cpu in;
    in.a[0] = k_chars;
    in.a[1] = k_hud_art;
    in.a[2] = k_buf;
    in.a[3] = 0xFFF000;
    RunResult r = run(k_text, in);
    for (std::uint32_t row = 0; row < 2; ++row)
        for (std::uint32_t col = 0; col < 6; ++col) {
            const std::uint8_t ch = std::uint8_t(text[6 * row + col]);
            // Text is read row by row; each column holds two tiles, 64 bytes apart, with row r at
            // +32r.
            EXPECT_TRUE(is_tile(ram, k_buf + 64 * col + 32 * row, k_art_tag, std::uint16_t(300 + std::uint8_t(ch - 32))))
                << row << " " << col;
        }
    // Code 31 wraps round to the table's last entry, tile 555, in row 1 of column 0.
    EXPECT_TRUE(is_tile(ram, k_buf + 32, k_art_tag, 300 + 255));  // code 31
    EXPECT_TRUE(untouched(k_buf + 384));
    // A3 ends past all 12 characters, and A2 one column past where it started.
    EXPECT_EQ(r.cpu.a[3], 0xFFF00Cu);
    EXPECT_EQ(r.cpu.a[2], k_buf + 64);
}
