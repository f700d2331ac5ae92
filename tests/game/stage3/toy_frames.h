// The made-up toy frame table of the ring and figure tests: entry j shows
// frame word $0100 + 16 j, mask $EF, and flip $80 in the second look
// (entries 60-119), $00 in the first.
#pragma once
#include <cstdint>

#include "tests/support/rom_builder.h"

namespace vt::test {

inline std::uint16_t toy_frame(int entry) { return std::uint16_t(0x0100 + 16 * entry); }

inline void plant_toy_frames(RomBuilder& rom)
{
    for (int j = 0; j < 120; ++j) {
        const std::uint32_t e = 0x036DA8 + 4 * std::uint32_t(j);
        rom.put16(e, toy_frame(j)).put8(e + 2, 0xEF).put8(e + 3, j < 60 ? 0x00 : 0x80);
    }
}

}  // namespace vt::test
