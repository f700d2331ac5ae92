// Game memory: the ROM image and (with the arena) work RAM.
#pragma once
#include <cstddef>
#include <cstdint>

// The cartridge image, 4 MiB: the 2 MiB cartridge followed by zeros, in the
// cartridge's byte order. Filled once at start-up, read only afterwards.
inline constexpr std::size_t k_rom_size = 0x400000;
extern std::uint8_t g_rom[k_rom_size];
