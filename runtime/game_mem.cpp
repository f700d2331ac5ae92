#include "runtime/game_mem.h"

alignas(4096) std::uint8_t g_rom[k_rom_size];
