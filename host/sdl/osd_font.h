// The glyphs of the on-screen text, characters 32 (space) to 126 (~).
#pragma once
#include <cstdint>

inline constexpr int k_osd_first = 32;
inline constexpr int k_osd_last = 126;
// Eight bytes a glyph, top row first; bit b of a row lights column b.
extern const std::uint8_t k_osd_font[95][8];
