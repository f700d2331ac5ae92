// The 16:9 wide view as the machine and the game see it: the per-frame and
// per-line hooks around a rendered frame, power-on and the "widescreen"
// state section, the VRAM journal hooks the machine's data port and DMA call
// while the wide view's changes are in place, the scene key, and the hooks
// that game routines consult where 16:9 gameplay widens what they do.
#pragma once
#include <cstddef>
#include <cstdint>

// Before a rendered frame's lines: chooses the frame's shift and bars, sets
// the video model's canvas and opens the frame's VRAM journal.
void ws_frame_setup();
// Before each rendered line.
void ws_line(int line);
// After the frame's lines: the checks, then the frame's VRAM changes undone.
void ws_frame_check();

// Resets the wide view and the widescreen state and reads the HUD panels'
// attribute words from the cartridge (after work RAM is ready).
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

// The margin vertical scroll columns -8..27: their set flags and value pairs
// (plane A, plane B); 36 while the wide view draws margins, else 0.
int ws_margin_columns(std::int32_t** set, std::uint16_t** values);

// A scene set-up starts with the scene descriptor at this 68000 address (the
// key of the wide view's scene table).
void ws_scene_begin(std::uint32_t descriptor);

// The hooks game routines consult in 16:9 gameplay, in pixels; all 0 unless
// the widescreen and wide-gameplay options are on and the scene is wide.
// Spawn placement: how far a spawn below screen x 0 moves further left, and
// one at 320 or more further right.
int ws_place_left();
int ws_place_right();
// The players' area: how much further left and right it reaches.
int ws_area_left();
int ws_area_right();
// Object windows: how much further left and right objects stay alive, fire
// and trigger.
int ws_win_left();
int ws_win_right();
// 40 in wide play, else 0.
int ws_act();
// One spawn placement: its kind (5: in world coordinates, only logged), the
// screen x before the move (signed, passed unsigned), the pixels the hook
// moved it, the object's 68000 address (0 none) and the placing script or
// routine.
void ws_note_place(int kind, unsigned x, int moved, int object, int script);
