// The street replica: what the first stage's street facade shows in the
// wide margins (the facade one period to the left or right, with its sign
// panels in their current states, composed with plane A), painted through
// the sprite layer; and the street's swaying fire lines, kept consistent in
// the margins.
#pragma once
#include <cstdint>

#include "enhance/ws_view.h"
#include "machine/kestron_vdp.h"

namespace ws {

// The replica of the current frame.
struct StreetReplica {
    std::int32_t active;  // the replica applies to this frame
    std::int32_t paint;   // ... and is painted
    std::int32_t shadow;  // shadow and highlight mode
    std::int16_t left_limit[224], right_limit[224];  // plane x limits of the facade period per line
    std::uint16_t left_offset[224], right_offset[224];
    std::uint16_t facade[224];  // the facade's own line values
    std::int32_t panel_col[4], panel_row[4];  // first plane B cell of each sign panel
    std::uint32_t panel_art[4][2];            // each panel's first and second picture
    std::uint8_t state_left[4], state_right[4];
};
extern StreetReplica s_st;

// The fire lines of the frame.
struct FireLines {
    std::int32_t active;
    std::int32_t lines;    // 80 - e
    std::int32_t clamped;
    std::int16_t values[80];
};
extern FireLines s_fire;

// Replica pixels painted; each line's sprite-present bytes as the live
// machine rendered them.
extern std::uint64_t s_st_painted;
extern std::uint8_t s_st_sprite[224][512];

// The console's signed divide: the quotient toward zero when it fits a
// signed word, else the value's low word (the register is left unchanged).
std::int16_t divs(std::int32_t value, std::int32_t divisor);
// The facade's 224 line values at a 16.16 facade position for the shaken
// view's position e; false when e (unsigned) is above 88.
bool facade_lines(unsigned position, int e, std::int16_t* out);

// The replica's scene test and set-up for this frame; margin is the extra
// columns per side (40 or 0), saved the state carried between frames.
void street_now(const Planes& planes, int margin, StreetSaved* saved);
// The street's fire lines of this frame, after street_now.
void street_fire(const Planes& planes, int margin, StreetSaved* saved);
// The replica and the fire lines off (the widescreen option is off).
void street_off();
// 1 while the replica applies to this frame.
bool street_active();
// The plane B name-table word the replica shows at game x on a line (plane
// B at base_b, scroll h and v), with the side of the facade period it comes
// from (-1, 0, +1) and its plane pixel position.
std::uint16_t street_bword(const std::uint8_t* vram, std::uint32_t base_b, int h, int v, int x, int line,
                           int* side, int* px, int* py, int nudge);

// The replica's composed pixel at game x on a line (hA, hB the line's low
// 10 scroll bits of planes A and B), and the game's own plane B pixel there.
struct StreetPixel {
    std::uint8_t colour, priority;
    int side;
    std::uint8_t own_colour, own_opaque, own_priority;
};
// The replica's pixels of game x from x0 up to x1 on a line, into out[0..x1-x0).
void street_row(const std::uint8_t* vram, int hA, int hB, int line, int nudge, int x0, int x1, StreetPixel* out);

// The running replica set aside while the extents probe the scene with a
// fresh one, and put back.
void street_set_aside();
void street_put_back();

}  // namespace ws

// Paints one line's margins with the replica (end of the margin drawing's
// per-line callback).
void ws_street_line(const std::uint8_t* vram, KVDPSpriteLayer* layer);
