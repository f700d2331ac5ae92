// The video-memory changes of a wide frame, made through the journal by the
// frame set-up: the HUD rectangles of the centre checks, margin cells
// streamed from the level map, HUD and sprite moves with the host sprite
// view, the scroll shift and the bars' HUD keep mask; and the bars record.
// Until they are built the frame set-up makes none of these changes.
#pragma once
#include <cstdint>

#include "enhance/ws_view.h"

// The black bars of the frame with the HUD pixels that stay visible over
// them: for line y, byte x (0..79) of keep[y] marks canvas pixel x inside
// the left bar, byte 80 + k canvas pixel 399 - k inside the right bar.
struct WsBars {
    std::int32_t left, right;
    std::int32_t width;  // the canvas width the mask belongs to
    std::int32_t count;  // mask bytes set (0: the mask is all zero)
    std::uint8_t keep[240][160];
};
extern WsBars g_ws_bars;

namespace ws {

// The bars record of this frame: these widths on the 400-pixel canvas with
// an empty mask.
void bars_reset(int left, int right);

// The HUD rectangles of the centre checks (every frame).
void centre_rects();
// The level map's blocks just outside the plane's filled part, written into
// its name table.
void stream_margins(const Layer& layer);
// HUD sprites moved to the canvas edges, the others with the view shift,
// mirror entries; then the host sprite view installed.
void sprite_moves();
// Every horizontal scroll word lowered by the shift.
void shift_vram(int shift);
// The HUD pixels inside the bars.
void hud_keep_mask();
// Mirror entries given to the host sprite table this frame.
int mirror_count();
// The frame's moved-sprite lists emptied.
void moved_clear();

}  // namespace ws
