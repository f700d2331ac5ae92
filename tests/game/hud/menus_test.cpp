// The menu cursor and the menu values moved by the first pad's new presses,
// and the font load: its port words, the tiles in VRAM, the interpreter's
// table and base, and the text palette in line 3.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/kestron_platform.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_move = 0x014562, k_update = 0x01458C, k_load_font = 0x0145BE;
constexpr std::uint32_t k_cursor = 0xFFF3B4, k_pressed = 0xFFF626;
constexpr std::uint8_t Up = 1, Down = 2, Left = 4, Right = 8;

class MenuTest : public GameTest {
protected:
    static Cpu regs(std::uint16_t last = 0)
    {
        Cpu in;
        in.d[0] = 0xDDDD0000;
        in.d[1] = 0xD1D10000u | last;
        in.d[2] = 0xD2D2D200;
        return in;
    }
};

TEST_F(MenuTest, CursorMovesWithinTheItemsAndUpWins)
{
    struct Case {
        std::uint16_t cursor, last;
        std::uint8_t pressed;
        std::uint32_t d0;
    } cases[] = {
        {0, 4, Up, 0},                   // held at the first item: D0 cleared whole
        {4, 4, Down, 0xDDDD0004},        // held at the last
        {0, 0, Down, 0xDDDD0000},        // one item
        {0, 0, Up | Down, 0},
        {2, 4, Up | Down, 0xDDDD0001},   // up wins
        {2, 4, Down | Right, 0xDDDD0003},
        {2, 4, Left | Right, 0xDDDD0002},
        {6, 4, Down, 0xDDDD0004},        // past the last: to the last
        {6, 4, 0, 0xDDDD0006},           // stored as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cursor << " " << c.last << " " << int(c.pressed));
        ram.put16(k_cursor, c.cursor).put8(k_pressed, c.pressed);
        const RunResult r = run(k_move, regs(c.last));
        Cpu want = regs(c.last);
        want.d[0] = c.d0;
        want.d[2] = 0xD2D2D200u | c.pressed;
        EXPECT_TRUE(same_cpu(want, r.cpu));
        EXPECT_EQ(ram.get16(k_cursor), c.d0 & 0xFFFF);
        EXPECT_NE(ram.tag(k_cursor), 0) << "stored also when it does not move";
    }
}

// A table of three items, each with its value in RAM and its maximum in the
// ROM; the values wrap both ways and right wins.
TEST_F(MenuTest, ValuesWrapAndRightWins)
{
    constexpr std::uint32_t k_table = 0x032000, k_values = 0xFFF700, k_max = 0x032100;
    rom.put16(k_table, 2);
    for (std::uint32_t i = 0; i < 3; ++i) {
        rom.put32(k_table + 2 + 8 * i, k_values + 2 * i).put32(k_table + 6 + 8 * i, k_max + 2 * i);
        rom.put16(k_max + 2 * i, std::uint16_t(5 + i));
    }
    struct Case {
        const char* name;
        std::uint16_t cursor;
        std::uint8_t pressed;
        std::uint16_t value;
        std::uint16_t item;  // the item changed (after the cursor's move)
        bool stored;
        std::uint32_t d0;
    } cases[] = {
        {"right at the maximum", 0, Right, 5, 0, true, 0},
        {"left at 0", 1, Left, 0, 1, true, 0xDDDD0006},
        {"right above the maximum", 2, Right, 9, 2, true, 0},
        {"left and right raise", 0, Left | Right, 2, 0, true, 0xDDDD0003},
        {"left lowers", 2, Left, 4, 2, true, 0xDDDD0003},
        {"neither keeps", 1, 0, 3, 1, false, 0xDDDD0003},
        {"up then right", 2, Up | Right, 1, 1, true, 0xDDDD0002},
        {"down then left", 0, Down | Left, 1, 1, true, 0xDDDD0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::uint32_t i = 0; i < 3; ++i) ram.put16(k_values + 2 * i, c.value);
        ram.put16(k_cursor, c.cursor).put8(k_pressed, c.pressed);
        Cpu in = regs();
        in.a[0] = k_table;
        const RunResult r = run(k_update, in);
        Cpu want = in;
        want.d[0] = c.d0;
        want.d[1] = 0xD1D10002;
        want.d[2] = 0xD2D2D200u | c.pressed;
        want.a[1] = k_values + 2u * c.item;
        EXPECT_TRUE(same_cpu(want, r.cpu));
        EXPECT_EQ(ram.get16(k_cursor), c.item);
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::uint32_t at = k_values + 2 * i;
            if (i == c.item && c.stored) {
                EXPECT_EQ(ram.get16(at), c.d0 & 0xFFFF);
                EXPECT_NE(ram.tag(at), 0) << "stored by the routine";
            } else {
                EXPECT_EQ(ram.get16(at), c.value);
                EXPECT_EQ(ram.tag(at), 0) << "left as planted";
            }
        }
    }
}

class FontTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        for (std::uint32_t i = 0; i < 2112; ++i) rom.put16(0x058AA2 + 2 * i, std::uint16_t(0x1000 + i));
        for (std::uint32_t i = 0; i < 16; ++i) rom.put16(0x015634 + 2 * i, std::uint16_t(0x0E00 + i));
    }
};

TEST_F(FontTest, LoadsTilesTableBaseAndPalette)
{
    rom.install();
    hw::port_write16(0xC00004, 0x8104);  // mode 5, auto-increment 2, as the game runs
    hw::port_write16(0xC00004, 0x8F02);
    Cpu in;
    in.d[0] = 0xDDDD05C0;
    in.a[1] = 0x12345678;
    const RunResult r = run(k_load_font, in);
    EXPECT_EQ(port_lines(),
              "W16 C00004 8134\nW16 C00004 9340\nW16 C00004 9408\nW16 C00004 9551\nW16 C00004 96C5\n"
              "W16 C00004 9702\nW16 C00004 7800\nW16 C00004 0082\nW16 C00004 8164\n");
    EXPECT_EQ(ram.get32(0xFF9910), 0x78000082u);
    EXPECT_EQ(ram.get16(0xFFF3B2), 0x05C0);
    EXPECT_EQ(ram.get32(0xFFF3AE), 0x000586F2u);
    for (std::uint32_t i = 0; i < 2112; i += 211) ASSERT_EQ(vram_word(0xB800 + 2 * i), 0x1000 + i) << i;
    EXPECT_EQ(vram_word(0xB800 + 2 * 2112), 0u);
    EXPECT_EQ(vram_word(0xB7FE), 0u);
    for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ram.get16(0xFFE0D2 + 96 + 2 * i), 0x0E00 + i);
    EXPECT_EQ(calls_of(0x00AC1E), 1);
    EXPECT_EQ(r.cpu.a[0], 0x015634u + 32);
    EXPECT_EQ(r.cpu.d[0], in.d[0]);
}

// The loaded table and base are what a script's characters go through: an
// entry of 0 gives the base itself.
TEST_F(FontTest, ScriptsUseTheLoadedFont)
{
    rom.put16(0x0586F2 + 2 * ('A' - 32), 0x0000).put16(0x0586F2 + 2 * ('B' - 32), 0x0021);
    rom.put16(0x040000, 0x0058).put8(0x040002, 2).put8(0x040003, 'A').put8(0x040004, 'B').put16(0x040006, 0);
    Cpu in;
    in.d[0] = 0x05C0;
    run(k_load_font, in);
    in.a[0] = 0x040000;
    run(0x01438C, in);
    EXPECT_EQ(ram.get16(0xFF9000), 0x05C0);
    EXPECT_EQ(ram.get16(0xFF9002), 0x05E1);
}

}  // namespace
