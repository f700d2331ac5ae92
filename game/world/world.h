// The world subsystem's named work-RAM variables: the camera and play area
// (16.16 positions, whole pixels in the high words) and the terrain routines.
#pragma once
#include "runtime/game_mem.h"
#include "runtime/qz_types.h"

// World position of the view's left and top edges.
inline qz::mem<s32>& CameraX() { return *at<qz::mem<s32>>(0xFFDFC4); }
inline qz::mem<s32>& CameraY() { return *at<qz::mem<s32>>(0xFFDFC8); }
// The play area: its size in pixels and its edges relative to the camera.
inline qz::mem<u16>& PlayAreaWidth() { return *at<qz::mem<u16>>(0xFFDFDC); }
inline qz::mem<u16>& PlayAreaHeight() { return *at<qz::mem<u16>>(0xFFDFE4); }
inline qz::mem<s32>& PlayAreaOffsetX() { return *at<qz::mem<s32>>(0xFFDFE8); }
inline qz::mem<s32>& PlayAreaOffsetY() { return *at<qz::mem<s32>>(0xFFDFEC); }

// The scene's terrain routines: [0] for airborne objects, [1] for grounded.
inline qz::mem<u32>* TerrainRoutines() { return at<qz::mem<u32>>(0xFFEA1A); }

// ---- The movement area ---------------------------------------------------
// The area actors are kept inside, in world pixels as 16.16 longs; its left
// and top edges follow the camera every frame.
struct MoveAreaCells {
    qz::mem<s32> left, width, top, height;
};
inline MoveAreaCells& MoveArea() { return *at<MoveAreaCells>(0xFFDFD8); }
