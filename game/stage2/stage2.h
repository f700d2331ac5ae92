// Stage 2's named work-RAM variables.
#pragma once
#include "runtime/game_mem.h"
#include "runtime/qz_types.h"

// The lift's vertical speed, 16.16 pixels a frame, negative while it rises.
inline qz::mem<s32>& LiftSpeed() { return *at<qz::mem<s32>>(0xFFE006); }
// The lift section's scroll position, 16.16; its whole pixels are the top of
// the vertical trigger window.
inline qz::mem<u32>& LiftScrollY() { return *at<qz::mem<u32>>(0xFFE00E); }

namespace flight {

// A point of the airship's map, two signed words.
struct MapPoint {
    qz::mem<s16> x, y;
};
static_assert(sizeof(MapPoint) == 4);

// Handle of the airship path object (the low word of its Vm2Obj address),
// 0 until the object has run its first step.
inline qz::mem<u16>& AirshipPathObj() { return *at<qz::mem<u16>>(0xFFF586); }
// The airship's map origin: the path object's integer position. An object
// on the airship stands at its map position minus the origin.
inline MapPoint& AirshipMapOrigin() { return *at<MapPoint>(0xFFF588); }

}  // namespace flight
