// The test game's cartridge: the 2 MiB image that the test program accepts
// in place of the real cartridge.
#pragma once
#include <cstdint>
#include <vector>

namespace vt::test {
std::vector<std::uint8_t> test_game_cartridge();
}
