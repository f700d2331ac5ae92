#include "runtime/game_mem.h"

// The ROM image stands alone in this unit, so that a program that only
// reads the image links without the runtime; the accessors' out-of-line
// parts are in runtime/arena.cpp.
alignas(4096) std::uint8_t g_rom[k_rom_size];
