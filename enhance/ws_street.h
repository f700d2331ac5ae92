// The street replica: what the first stage's street facade shows in the
// wide margins, and the street's swaying fire lines. Until the replica is
// built it never applies: the margins show plane B's own cells.
#pragma once
#include <cstdint>

#include "enhance/ws_view.h"

namespace ws {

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
// The running replica set aside while the extents probe the scene with a
// fresh one, and put back.
void street_set_aside();
void street_put_back();

}  // namespace ws
