// The wide view's per-frame and per-line hooks around a rendered frame, its
// power-on and saved state, and the VRAM journal hooks the machine's data
// port and DMA call while the wide view's changes are in place.
// For now they keep the picture as on a 4:3 screen: no canvas, no extra
// columns, no vertical scroll overrides, and the window never opens.
#pragma once
#include <cstddef>
#include <cstdint>

// Before a rendered frame's lines: sets the video model's canvas, extra
// columns and bar colour, and clears its extra-column scroll overrides.
void ws_frame_setup();
// Before each rendered line.
void ws_line(int line);
// After the frame's lines.
void ws_frame_check();

// Resets the wide view and the widescreen state (after work RAM is ready).
void ws_power_on();

// The widescreen state: its size, a copy out and a copy in (the put forces
// the wide extents to be computed again).
inline constexpr std::size_t k_ws_saved_bytes = 2716;
std::size_t ws_saved_size();
void ws_saved_get(std::uint8_t* buffer);
void ws_saved_put(const std::uint8_t* buffer);

// 1 while the wide view's VRAM changes are in place.
extern std::int32_t g_ws_window;
// Told of each VRAM byte address the game writes while the window is open,
// before the game's store.
void ws_vram_touch(std::uint32_t address);
// The VRAM byte at a 16-bit address as the game wrote it.
std::uint8_t ws_vram_game8(std::uint32_t address);

// A scene set-up starts with the scene descriptor at this 68000 address (the
// key of the wide view's scene table).
void ws_scene_begin(std::uint32_t descriptor);
