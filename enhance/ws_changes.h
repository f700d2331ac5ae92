// The video-memory changes of a wide frame, made through the journal by the
// frame set-up: the HUD rectangles of the centre checks, margin cells
// streamed from the level map, HUD and sprite moves with the host sprite
// view, the scroll shift and the bars' HUD keep mask; and the bars record.
#pragma once
#include <cstdint>

#include "enhance/ws_view.h"
#include "machine/machine.h"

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

// Paints a bars record's bars black (ARGB $FF000000) into a finished picture
// of width x height pixels, rows stride pixels apart, leaving the HUD pixels
// of its mask visible when the picture is the mask's width.
void ws_bars_paint(const WsBars* bars, std::uint32_t* pixels, int stride, int width, int height);

namespace ws {

// The bars record of this frame: these widths on the 400-pixel canvas with
// an empty mask.
void bars_reset(int left, int right);

inline constexpr int k_moved_max = 80;
inline constexpr int k_mask_tile = 0x5D8;  // the left-column masking sprites' tile

// One entry of the chip's sprite table as the walk reads it.
struct Entry {
    int index;
    std::uint32_t at;  // byte offset in video memory
    std::uint16_t yword, attributes, xword;
    std::uint8_t size, link;
    int width() const { return ((size >> 2) & 3) + 1; }
    int height() const { return (size & 3) + 1; }
    int x() const { return (xword & 0x1FF) - 128; }
    int y() const { return (yword & 0x1FF) - 128; }
};

// Walks the chip's sprite table in video memory from entry 0 along its
// links, at most 80 entries.
template <class F>
void walk_table(F&& visit)
{
    const std::uint8_t* v = g_machine.vdp.vram;
    auto word = [v](std::uint32_t a) { return std::uint16_t(v[a & 0xFFFF] << 8 | v[(a + 1) & 0xFFFF]); };
    const std::uint32_t base = (g_machine.vdp.regs[5] & 0x7E) * 0x200u;
    int n = 0;
    for (int count = 0; count < k_moved_max; ++count) {
        Entry e;
        e.index = n;
        e.at = (base + 8u * unsigned(n)) & 0xFFFF;
        e.yword = word(e.at);
        e.size = v[(e.at + 2) & 0xFFFF];
        e.link = v[(e.at + 3) & 0xFFFF];
        e.attributes = word(e.at + 4);
        e.xword = word(e.at + 6);
        visit(e);
        const int next = e.link & 0x7F;
        if (next < 1 || next > 79) break;
        n = next;
    }
}

// An attribute word among a HUD panel's words (panel 0 player 1, 1 player 2).
bool panel_word(int panel, std::uint16_t attributes);
// The entry's HUD kind: the game's tag, else 3 for the mask tile, else 1 or
// 2 for a panel word, else 0.
int kind_of(const Entry& e);

// The frame's moved sprite-table entries (and shown HUD entries left in
// place): byte offset in video memory, x word as the game wrote it, HUD
// kind, the x given by the wide view; s_nspr of them.
extern std::uint16_t s_spr_at[k_moved_max], s_spr_x[k_moved_max], s_spr_want[k_moved_max];
extern std::int32_t s_spr_side[k_moved_max];
extern int s_nspr;
// Mirror entries given to the host table and the entry each copies.
extern SprHostPiece s_mirror[k_moved_max];
extern std::uint16_t s_mirror_twin[k_moved_max];
extern int s_nmirror;

// The HUD rectangles of the centre checks (every frame) with the frame's
// view shift.
void centre_rects(int shift);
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
// Mirror entries given to the host sprite table this frame (0: no extra
// entries to take back).
int mirror_count();
// The frame's moved-sprite lists emptied.
void moved_clear();

}  // namespace ws
