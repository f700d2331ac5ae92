/*
 * Installs the test game into g_rom, copies out its cartridge bytes, and hashes that copy into the
 * SHA-1 hex digest the test program accepts.
 */
#include "tests/program/program_rom.h"

#include <cstring>

#include "host/run/rom.h"
#include "host/run/sha1.h"
#include "runtime/game_mem.h"
#include "tests/support/test_game.h"

namespace vt::test {

std::vector<std::uint8_t> test_game_cartridge()
{
    install_test_game();
    std::vector<std::uint8_t> image(g_rom, g_rom + k_cart_size);
    // The ROM area is zeroed after the copy, leaving no installed image behind.
    std::memset(g_rom, 0, k_rom_size);
    return image;
}

}  // namespace vt::test

// The test program identifies the test game's cartridge.
const char* rom_expected_sha1()
{
    static char digest[41];
    if (!digest[0]) {
        const std::vector<std::uint8_t> image = vt::test::test_game_cartridge();
        sha1_hex(image.data(), image.size(), digest);
    }
    return digest;
}
