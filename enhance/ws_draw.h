// Drawing into the wide view's margins through the video model's per-line
// sprite callback. Until margin drawing exists no callback is installed and
// the saved state is a blank image of the final size.
#pragma once
#include <cstddef>
#include <cstdint>

// Clears the margin-drawing state and removes the per-line sprite callback.
void ws_draw_power_on();

// The margin-drawing state: a null buffer asks for the size; a short buffer
// gives 0. The load gives 1.
inline constexpr std::size_t k_ws_draw_save_bytes = 9396;
std::size_t ws_draw_save(std::uint8_t* buffer, std::size_t length);
int ws_draw_load(const std::uint8_t* buffer);
