// The world subsystem's records and named work-RAM variables: the camera
// block with the play area and the frame countdowns, the sprite offsets the
// camera derives, the screen shake's two oscillators, the terrain routines
// and the flat floor, the map layers and the tile queue, block-map
// collision with the primitives its mover and walker share, and the trigger
// lists. Positions are 16.16 longs (whole pixels in the high word). Every
// cell is big-endian game memory (qz::mem).
#pragma once
#include <cstddef>

#include "runtime/game_mem.h"
#include "runtime/qz_types.h"

// The camera block, $FFDFB2-$FFDFF7: where the view's top-left corner is in
// the world and everything derived from it once a frame.
struct CameraState {
    qz::mem<u16> plane_a_hscroll;     // $FFDFB2 whole-plane scroll words
    qz::mem<u16> plane_b_hscroll;     // $FFDFB4
    qz::mem<u16> plane_a_vscroll;     // $FFDFB6
    qz::mem<u16> plane_b_vscroll;     // $FFDFB8
    qz::mem<u16> script_timer;        // $FFDFBA effect scripts' countdown
    qz::mem<u16> screen_clear_timer;  // $FFDFBC nonzero: a screen clear holds the triggers
    qz::mem<u16> scene_sprite_attr;   // $FFDFBE not camera data (the objects' SceneSpriteAttr)
    qz::mem<u32> lock;                // $FFDFC0 0 free, else the horizontal target + 160 px
    qz::mem<s32> x;                   // $FFDFC4 the view's left edge
    qz::mem<s32> y;                   // $FFDFC8 the view's top edge
    qz::mem<s32> speed_x;             // $FFDFCC horizontal tracking speed, 0 to 4 px
    qz::mem<s32> step_y;              // $FFDFD0 the last vertical step
    qz::mem<s16> cull_origin_x;       // $FFDFD4 camera px - 24
    qz::mem<s16> cull_origin_y;       // $FFDFD6
    qz::mem<s32> play_area_left;      // $FFDFD8 camera X + play_area_offset_x
    qz::mem<u16> play_area_width;     // $FFDFDC px, from the stage set-up
    qz::mem<u16> unnamed_dfde;
    qz::mem<s32> play_area_top;       // $FFDFE0 camera Y + play_area_offset_y
    qz::mem<u16> play_area_height;    // $FFDFE4 px
    qz::mem<u16> unnamed_dfe6;
    qz::mem<s32> play_area_offset_x;  // $FFDFE8 relative to the camera
    qz::mem<s32> play_area_offset_y;  // $FFDFEC
    qz::mem<s32> view_x;              // $FFDFF0 the displayed view: the camera X
    qz::mem<s32> view_y;              // $FFDFF4 the camera Y plus the shake offset
};
static_assert(sizeof(CameraState) == 0xFFDFF8 - 0xFFDFB2);
static_assert(offsetof(CameraState, lock) == 0xFFDFC0 - 0xFFDFB2 &&
              offsetof(CameraState, play_area_left) == 0xFFDFD8 - 0xFFDFB2 &&
              offsetof(CameraState, view_y) == 0xFFDFF4 - 0xFFDFB2);

inline CameraState& Camera() { return *at<CameraState>(0xFFDFB2); }

// Its cells by name.
inline qz::mem<u16>& PlaneAHScroll() { return Camera().plane_a_hscroll; }
inline qz::mem<u16>& PlaneBHScroll() { return Camera().plane_b_hscroll; }
inline qz::mem<u16>& PlaneAVScroll() { return Camera().plane_a_vscroll; }
inline qz::mem<u16>& PlaneBVScroll() { return Camera().plane_b_vscroll; }
inline qz::mem<u16>& ScriptTimer() { return Camera().script_timer; }
inline qz::mem<u16>& ScreenClearTimer() { return Camera().screen_clear_timer; }
inline qz::mem<u32>& CameraLock() { return Camera().lock; }
inline qz::mem<s32>& CameraX() { return Camera().x; }
inline qz::mem<s32>& CameraY() { return Camera().y; }
inline qz::mem<s32>& CameraSpeedX() { return Camera().speed_x; }
inline qz::mem<s32>& CameraStepY() { return Camera().step_y; }
inline qz::mem<s16>& CullOriginX() { return Camera().cull_origin_x; }
inline qz::mem<s16>& CullOriginY() { return Camera().cull_origin_y; }
inline qz::mem<s32>& PlayAreaLeft() { return Camera().play_area_left; }
inline qz::mem<u16>& PlayAreaWidth() { return Camera().play_area_width; }
inline qz::mem<s32>& PlayAreaTop() { return Camera().play_area_top; }
inline qz::mem<u16>& PlayAreaHeight() { return Camera().play_area_height; }
inline qz::mem<s32>& PlayAreaOffsetX() { return Camera().play_area_offset_x; }
inline qz::mem<s32>& PlayAreaOffsetY() { return Camera().play_area_offset_y; }
inline qz::mem<s32>& ViewX() { return Camera().view_x; }
inline qz::mem<s32>& ViewY() { return Camera().view_y; }

// The screen shake, $FFE016-$FFE02D: a bouncing offset added to the view's
// Y, and the wobble, a spring around 0 that every start kicks.
inline qz::mem<s32>& ShakePos() { return *at<qz::mem<s32>>(0xFFE016); }     // 0 idle
inline qz::mem<s32>& ShakeSpeed() { return *at<qz::mem<s32>>(0xFFE01A); }   // positive: growing
inline qz::mem<s32>& ShakePull() { return *at<qz::mem<s32>>(0xFFE01E); }    // taken from the speed each frame
inline qz::mem<s32>& WobblePos() { return *at<qz::mem<s32>>(0xFFE022); }
inline qz::mem<s32>& WobbleSpeed() { return *at<qz::mem<s32>>(0xFFE026); }
inline qz::mem<s32>& WobblePull() { return *at<qz::mem<s32>>(0xFFE02A); }  // toward 0 each frame

// The scene's terrain routines: [0] for airborne objects, [1] for grounded.
inline qz::mem<u32>* TerrainRoutines() { return at<qz::mem<u32>>(0xFFEA1A); }
// The floor height of the flat-floor terrain routines, whole pixels.
inline qz::mem<s16>& FlatFloorY() { return *at<qz::mem<s16>>(0xFFEA22); }

// ---- The movement area ---------------------------------------------------
// The area actors are kept inside, in world pixels as 16.16 longs; its left
// and top edges follow the camera every frame.
struct MoveAreaCells {
    qz::mem<s32> left, width, top, height;
};
inline MoveAreaCells& MoveArea() { return *at<MoveAreaCells>(0xFFDFD8); }

// ---- Map layers ----------------------------------------------------------
// A scrolling map layer: a window of 22 x 16 blocks (16 px, 2 x 2 tiles
// each) of a block map drawn into one plane's name table, moved through the
// map as the view scrolls. Other code reads it by these offsets.
struct MapLayer {
    qz::mem<u16> x;               // +0 the view's left edge in map pixels
    qz::mem<u16> y;               // +2
    qz::mem<s16> pending_x;       // +4 movement not yet streamed
    qz::mem<s16> pending_y;       // +6
    qz::mem<u32> tile_base;       // +8 first tile index in both halves
    qz::mem<u32> cells;           // +12 the block map's first cell
    qz::mem<u32> blocks;          // +16 the block table
    qz::mem<u32> collision;       // +20 the collision table
    qz::mem<u32> shapes;          // +24 the shape base
    qz::mem<u32> anim_entries;    // +28 the first animated-tile entry
    qz::mem<u32> anim_art;        // +32 the animated-tile art base
    qz::mem<u16> name_table;      // +36 the plane's name table in VRAM
    qz::mem<u16> column;          // +38 map column of the leftmost drawn column
    qz::mem<u16> row;             // +40 map row of the top drawn row
    qz::mem<u16> map_stride;      // +42 bytes per map row
    qz::mem<u16> map_size;        // +44 bytes of cells (low word)
    qz::mem<u16> map_width;       // +46 blocks
    qz::mem<u16> map_height;      // +48 blocks
    qz::mem<u16> plane_column;    // +50 plane tile column of the leftmost drawn column
    qz::mem<u16> plane_row;       // +52 plane tile row of the top drawn row
    qz::mem<u16> plane_stride;    // +54 bytes per plane row
    qz::mem<u16> plane_size;      // +56 bytes
    qz::mem<u16> plane_width;     // +58 tiles
    qz::mem<u16> plane_height;    // +60 tiles
    qz::mem<u16> drawn_columns;   // +62 blocks
    qz::mem<u16> drawn_rows;      // +64 blocks
    qz::mem<u16> anim_count;      // +66 0: no animation
    qz::mem<u16> anim_index;      // +68
    qz::mem<s16> anim_countdown;  // +70
    qz::mem<u16> anim_reload;     // +72 frames between pictures minus one
    qz::mem<u16> tile_vram;       // +74 VRAM byte address of the first tile
};
static_assert(sizeof(MapLayer) == 76);
static_assert(offsetof(MapLayer, name_table) == 36 && offsetof(MapLayer, plane_column) == 50 &&
              offsetof(MapLayer, anim_count) == 66 && offsetof(MapLayer, tile_vram) == 74);

inline constexpr u32 k_layer_a = 0xFFFFED9C;
// The layer a routine is handed in A6; a zero address ends the run as any
// read through a null reference does.
inline MapLayer& LayerAt(u32 address)
{
    if (address == 0) qz::detail::fatal_null_read(nullptr);
    return *at<MapLayer>(address);
}
inline MapLayer& LayerA() { return *at<MapLayer>(k_layer_a); }

// The plane layout new layers copy.
struct PlaneGeometryRec {
    qz::mem<u16> plane_a;        // $FFEE34 plane A's name table
    qz::mem<u16> plane_b;        // $FFEE36 plane B's
    qz::mem<u16> drawn_columns;  // $FFEE38 blocks
    qz::mem<u16> drawn_rows;     // $FFEE3A blocks
    qz::mem<u16> width;          // $FFEE3C tiles
    qz::mem<u16> height;         // $FFEE3E tiles
    qz::mem<u16> row_stride;     // $FFEE40 bytes
    qz::mem<u16> size;           // $FFEE42 bytes
};
static_assert(sizeof(PlaneGeometryRec) == 0xFFEE44 - 0xFFEE34);
inline PlaneGeometryRec& PlaneGeometry() { return *at<PlaneGeometryRec>(0xFFEE34); }

// The tile queue: name-table write segments queued during a frame for the
// V-int's flush, ended by a zero count word.
inline constexpr u32 k_tile_queue = 0xFFFFEE48;
inline constexpr u32 k_tile_queue_bytes = 512;
inline qz::mem<u32>& TileQueuePtr() { return *at<qz::mem<u32>>(0xFFEE44); }
inline qz::mem<u16>* TileQueue() { return at<qz::mem<u16>>(k_tile_queue); }

// ---- Block-map collision -------------------------------------------------
// Every block of a layer's map has a collision entry (the collision table
// holds one 4-byte entry per 8-byte block) naming its shape and terrain code.
struct BlockCollision {
    qz::mem<s16> shape;    // +0 offset from the layer's shape base
    qz::mem<u16> terrain;  // +2 terrain code
};
static_assert(sizeof(BlockCollision) == 4);

// A block's shape: its solidity bits and, per pixel column, the first and
// last solid row (a column with bottom -1 or top above 15 has none).
struct BlockShape {
    struct Column {
        qz::mem<u8> top;     // unsigned
        qz::mem<s8> bottom;  // signed
    };
    qz::mem<u16> solidity;  // +0
    Column column[16];      // +2
};
static_assert(sizeof(BlockShape) == 34);

// The scratch of one block-map move.
inline qz::mem<u32>& BlockStepX() { return *at<qz::mem<u32>>(0xFFED90); }       // horizontal step routine
inline qz::mem<u32>& BlockStepY() { return *at<qz::mem<u32>>(0xFFED94); }       // vertical step routine
inline qz::mem<u16>& BlockTerrainCode() { return *at<qz::mem<u16>>(0xFFED98); } // of the block loaded last
inline qz::mem<s16>& BlockMoveDx() { return *at<qz::mem<s16>>(0xFFED9A); }

// The mover's and the walker's shared primitives, on a copy of the register
// file in the position form: D4 = column : (X AND 15) x 2, D5 = row :
// (Y AND 15), A3 the current cell, A0 the current block's shape, A6 the
// layer. The steps move A3 and reload the block only while both the old and
// the new column (row) lie inside the map.
namespace blockmap {
struct Regs {
    u32 d[8];
    u32 a[7];
};
inline constexpr u32 k_step_right = 0x011E4E, k_step_left = 0x011EDA, k_step_down = 0x011F66,
                     k_step_up = 0x012004;
// The cell pointer of pixel (X, Y), clamped into the map, with D4 and D5 in
// the position form and the block there loaded.
void enter(Regs& r, u16 x, u16 y);
void load_block(Regs& r);
void x_next(Regs& r);
void x_prev(Regs& r);
void y_next(Regs& r);
void y_prev(Regs& r);
// Whether the point is solid for the mask; D0.w = mask AND solidity.
bool solid(Regs& r, u16 mask);
// The point back in pixels (D4.w, D5.w), D0 = (Y AND 15) : row x 16 and
// D3.w = the terrain code of the block loaded last.
void result(Regs& r);
}  // namespace blockmap

// ---- Trigger lists -------------------------------------------------------
// A section's position-keyed triggers as a sorted list of keys: a sentinel
// at $FFF048, the keys in firing order from $FFF04C, then an end key.
struct TriggerKey {
    qz::mem<u16> position;
    qz::mem<u16> offset;  // of the record from TriggerRecords, signed
};
static_assert(sizeof(TriggerKey) == 4);
inline constexpr u32 k_trigger_sentinel = 0xFFFFF048, k_trigger_keys = 0xFFFFF04C;
// The list holds 199 keys before TriggerCursor: 198 records and the end key.
inline constexpr u16 k_trigger_records_max = 198;
inline qz::mem<u32>& TriggerCursor() { return *at<qz::mem<u32>>(0xFFF368); }   // the next key
inline qz::mem<u32>& TriggerRecords() { return *at<qz::mem<u32>>(0xFFF36C); }  // the first record
