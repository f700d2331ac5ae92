// The launcher's two fonts as built into the program (generated from the
// font files at build time).
#pragma once
#include <cstddef>

extern const unsigned char k_font_karla[];    // Karla Regular: the text
extern const std::size_t k_font_karla_size;
extern const unsigned char k_font_roboto[];   // Roboto Medium: the title
extern const std::size_t k_font_roboto_size;
