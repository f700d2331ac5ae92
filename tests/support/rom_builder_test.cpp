/*
 * Checks that RomBuilder stores longs and words high byte first, reads them back, copies them into
 * g_rom, and cuts the cartridge at 2 MiB.
 */
#include "tests/support/rom_builder.h"

#include <gtest/gtest.h>

#include "runtime/game_mem.h"

TEST(RomBuilder, WritesBigEndianAndInstalls)
{
    vt::test::RomBuilder rom;
    rom.put32(0x000000, 0x00FFFE00).put16(0x000300, 0x4E75).put8(0x1FFFFF, 0xA5);
    EXPECT_EQ(rom.get32(0), 0x00FFFE00u);
    rom.install();
    EXPECT_EQ(g_rom[0x000001], 0xFF);
    EXPECT_EQ(g_rom[0x000300], 0x4E);
    EXPECT_EQ(g_rom[0x000301], 0x75);
    // 0x1FFFFF is the last byte inside the cartridge part.
    EXPECT_EQ(g_rom[0x1FFFFF], 0xA5);
    EXPECT_EQ(rom.cartridge().size(), 0x200000u);
}
