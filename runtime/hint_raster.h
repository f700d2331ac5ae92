// Code the game places in work RAM at $FFE560 for its horizontal interrupt,
// run natively: a JMP to a handler in ROM, or the raster handler copied from
// ROM that streams one word per line to the video chip and patches itself.
#pragma once
#include <cstdint>

// The run loop's hook for code at $FF0000 and above without a routine:
// 1 after running the code at $FFE560, 0 for any other address.
int qz_ram_code(std::uint32_t address);
