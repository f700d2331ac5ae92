// Stage 2's named work-RAM variables.
#pragma once
#include "runtime/game_mem.h"
#include "runtime/qz_types.h"

// The lift's vertical speed, 16.16 pixels a frame, negative while it rises.
inline qz::mem<s32>& LiftSpeed() { return *at<qz::mem<s32>>(0xFFE006); }
// The lift section's scroll position, 16.16; its whole pixels are the top of
// the vertical trigger window.
inline qz::mem<u32>& LiftScrollY() { return *at<qz::mem<u32>>(0xFFE00E); }
