// Host sprite table: sprites past the console's limits, drawn by the video
// model after the chip's own. For now the table stays empty; its saved state
// is a blank image of the final size.
#pragma once
#include <cstddef>
#include <cstdint>

// Clears the host-sprite state and sends an empty host table to the video model.
void spr_host_power_on();

// The host-sprite state: a null buffer asks for the size; a short buffer
// gives 0. The load sends the host table to the video model again; 1.
inline constexpr std::size_t k_spr_host_save_bytes = 9236;
std::size_t spr_host_save(std::uint8_t* buffer, std::size_t length);
int spr_host_load(const std::uint8_t* buffer);
