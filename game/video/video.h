// The video pipeline's shared names: the video chip's ports and the cell
// that blank plane areas show.
#pragma once
#include "runtime/qz_types.h"

inline constexpr u32 k_vdp_data = 0xC00000;
inline constexpr u32 k_vdp_control = 0xC00004;

// Tile $05FC, palette 0, no flip, low priority: every plane cell a scene
// does not draw.
inline constexpr u16 k_blank_cell = 0x05FC;
