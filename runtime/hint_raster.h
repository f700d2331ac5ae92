// The game's code copied into work RAM (the H-int raster handler), run
// natively when the run loop reaches a work-RAM address.
#pragma once
#include <cstdint>

// 1 when the code at the work-RAM address was run, 0 when it is not known.
// The raster handler is not recognised yet: always 0.
int qz_ram_code(std::uint32_t address);
