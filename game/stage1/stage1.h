// Stage 1's named work-RAM variables and the records of its street effects,
// launchers, debris and rubble. The section scratch at $FFF4F4-$FFF518 is
// read differently in each section of the stage (the scene set-up clears it
// at every section start): the street's fire and facade state, the
// Tessaly-beaten flag byte, the balloon fight's saved scroll words.
#pragma once
#include <cstddef>

#include "game/objects/objects.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "runtime/qz_types.h"

// ---- $FFF4F4 in its three section meanings --------------------------------
// Street: the fire animation record the next fire V-int sends.
inline qz::mem<u32>& FireAnimPtr() { return *at<qz::mem<u32>>(0xFFF4F4); }
// Crane claw and jet sections: non-zero once Tessaly is beaten.
inline qz::mem<u8>& TessalyBeaten() { return *at<qz::mem<u8>>(0xFFF4F4); }
// Balloon section: plane A's horizontal and vertical scroll words of the
// frame, saved by the screen split for the line where it ends.
inline qz::mem<u16>& BalloonSavedHScroll() { return *at<qz::mem<u16>>(0xFFF4F4); }
inline qz::mem<u16>& BalloonSavedVScroll() { return *at<qz::mem<u16>>(0xFFF4F6); }

// ---- Tessaly on the pole -----------------------------------------------------
// Her pole (the block whose handle is at her Vm2Obj +16): 16.16 values.
struct TessalyPoleRec {
    qz::mem<s32> target;    // +0 target height
    qz::mem<s32> height;    // +4
    qz::mem<s32> velocity;  // +8
    qz::mem<s32> accel;     // +12 the spring, signed toward the target
};
static_assert(sizeof(TessalyPoleRec) == 16);
// Her Vm2Obj's handles of a linked sprite block and of her pole.
inline constexpr u32 k_tessaly_part_sprite = 14, k_tessaly_pole = 16;

// ---- Quillon's balloon ------------------------------------------------------
// The balloon's screen split: a V-int object following the balloon actor.
struct BalloonSplitObj {
    qz::mem<u32> handler;   // +0 $01C3F2 once started
    qz::mem<u16> prev, next;
    qz::mem<u8> unnamed_8[16];
    qz::mem<s16> x;         // +24 the balloon's X, whole pixels
    qz::mem<s16> y;         // +26 the balloon's Y; 0 no split
    qz::mem<u8> unnamed_28[62];
};
static_assert(sizeof(BalloonSplitObj) == 90 && offsetof(BalloonSplitObj, y) == 26);
// The balloon actor's handle of its split object (Vm2Obj +30).
inline constexpr u32 k_balloon_split_handle = 30;

// ---- The street (16.16 means whole pixels in the high word) ---------------
inline qz::mem<s16>& FireXOffset() { return *at<qz::mem<s16>>(0xFFF4F8); }
// Signs 0-3: 0 intact, 8 blasted; wanted by the game, drawn by the V-int.
inline qz::mem<u8>* SignWanted() { return at<qz::mem<u8>>(0xFFF4FA); }
inline qz::mem<u8>* SignDrawn() { return at<qz::mem<u8>>(0xFFF4FE); }
// Added to every sign slot's source offset.
inline qz::mem<u32>& SignMapBase() { return *at<qz::mem<u32>>(0xFFF502); }
// The facade position: view X x 1.09375, 16.16.
inline qz::mem<u32>& FacadeX() { return *at<qz::mem<u32>>(0xFFF506); }
// The facade's offset inside its 360-px period, -180 px < value <= +180 px.
inline qz::mem<s32>& FacadeScroll() { return *at<qz::mem<s32>>(0xFFF50A); }
// Whole periods passed, plus one from 180 px into a period on.
inline qz::mem<s16>& FacadePeriod() { return *at<qz::mem<s16>>(0xFFF50E); }
inline qz::mem<u16>& FireSwayPhase() { return *at<qz::mem<u16>>(0xFFF510); }
// Facade-space X of the burning window, 16.16.
inline qz::mem<u32>& FireX() { return *at<qz::mem<u32>>(0xFFF512); }
inline qz::mem<u16>& SkyWavePhase() { return *at<qz::mem<u16>>(0xFFF516); }
// 0 no fire (waving band), 2 fire requested, 1 fire animating, negative:
// both plane A line effects stopped.
inline qz::mem<s8>& StreetFxState() { return *at<qz::mem<s8>>(0xFFF518); }

inline constexpr s8 k_street_no_fire = 0, k_street_fire_on = 1, k_street_fire_wanted = 2;
inline constexpr u8 k_sign_intact = 0, k_sign_blasted = 8;

// Where the street's set-up job left the addresses of the art it unpacked.
inline qz::mem<u32>& StreetSignArt() { return *at<qz::mem<u32>>(0xFFE096); }
inline qz::mem<u32>& FireArtBase() { return *at<qz::mem<u32>>(0xFFE09E); }

// The fire animation in ROM: consecutive 20-byte records from here.
inline constexpr u32 k_fire_anim_first = 0x015A7E;
struct FireAnimRec {
    qz::mem<s16> tiles;       // +0 offset of the frame's tiles from the tile data
    qz::mem<u32> dma_cmd;     // +2 VRAM write with DMA
    qz::mem<u16> rows_less1;  // +6 name rows - 1
    qz::mem<u16> name_add;    // +8 added to every name word
    qz::mem<s16> names;       // +10 offset of the frame's rows from the name data
    qz::mem<u32> row_cmd;     // +12 VRAM write of the first row
    qz::mem<s16> x_offset;    // +16 copied to FireXOffset
    qz::mem<u16> last;        // +18 non-zero: the first record follows
};
static_assert(sizeof(FireAnimRec) == 20);

// The four signs of two slots each (slot = state >> 3), in ROM.
inline constexpr u32 k_sign_table = 0x015CF4;
struct Stage1SignSlot {
    qz::mem<u32> cmd;     // +0 VRAM write of the panel's first row
    qz::mem<u32> source;  // +4 offset of its name words from SignMapBase
};
static_assert(sizeof(Stage1SignSlot) == 8);

// ---- Balloon launchers and balloons ----------------------------------------
struct BalloonLauncherObj {
    qz::mem<u8> head[30];
    qz::mem<u32> heights;  // +30 the pair the next balloon gets
    qz::mem<u8> unnamed_34[28];
    qz::mem<s16> x;        // +62 the launch point, pixels
    qz::mem<u16> x_frac;
    qz::mem<s16> y;        // +66
};
static_assert(offsetof(BalloonLauncherObj, heights) == 30 && offsetof(BalloonLauncherObj, y) == 66);

struct BalloonBombObj {
    qz::mem<u8> head[42];
    qz::mem<s16> target;  // +42 current target height, screen Y
    qz::mem<s16> other;   // +44 the other one
    qz::mem<u8> unnamed_46[20];
    qz::mem<s16> y;       // +66
};
static_assert(offsetof(BalloonBombObj, target) == 42 && offsetof(BalloonBombObj, y) == 66);

// ---- Sign debris -----------------------------------------------------------
struct SignDebrisObj {
    qz::mem<u32> handler;   // +0 $020A12
    qz::mem<u16> prev, next;
    qz::mem<u16> block[6];  // +8 the fragment blocks, three fragments each
    qz::mem<u16> unnamed_20[2];
    qz::mem<u16> frame;     // +24 the frame word whose art the group holds
    qz::mem<u16> turns;     // +26 70 when made
};
static_assert(offsetof(SignDebrisObj, block) == 8 && offsetof(SignDebrisObj, turns) == 26);

struct SignDebrisPiece {
    qz::mem<s32> vel_x;   // +0 16.16 per turn
    qz::mem<s32> x;       // +4 16.16
    qz::mem<s32> vel_y;   // +8 positive = down
    qz::mem<s32> y;       // +12
    qz::mem<u8> rate;     // +16 128-191
    qz::mem<u8> acc;      // +17
    qz::mem<u16> anim;    // +18 0, 10, ..., 50
    qz::mem<u16> frame;   // +20 base frame word
    qz::mem<u16> attr;    // +22
};
static_assert(sizeof(SignDebrisPiece) == 24);

// ---- Rubble rain -----------------------------------------------------------
struct RubbleRainObj {
    qz::mem<u32> handler;  // +0 $020ACE
    qz::mem<u16> prev, next;
    qz::mem<u8> unnamed_8[16];
    qz::mem<s16> turns;    // +24 1,400 at the start
    qz::mem<s16> countdown;// +26 6 at the start and after each spawn
    qz::mem<u32> kinds;    // +28 cursor into the kind list
};
static_assert(offsetof(RubbleRainObj, turns) == 24 && offsetof(RubbleRainObj, kinds) == 28);

struct RubblePieceObj {
    qz::mem<u32> handler;  // +0 $020B54
    qz::mem<u16> prev, next;
    qz::mem<u8> unnamed_8[24];
    qz::mem<s32> x;        // +32 16.16
    qz::mem<s32> y;        // +36
    qz::mem<s32> vel_x;    // +40
    qz::mem<s32> acc_x;    // +44
    qz::mem<s32> vel_y;    // +48 positive = down
    qz::mem<s32> acc_y;    // +52 gravity
    qz::mem<s16> free;     // +56 free-flight countdown
    qz::mem<u32> anim;     // +58 the animation list
    qz::mem<u16> frame;    // +62 frame word whose art the piece holds
    qz::mem<u16> phase;    // +64 8.8
};
static_assert(offsetof(RubblePieceObj, x) == 32 && offsetof(RubblePieceObj, free) == 56 &&
              offsetof(RubblePieceObj, phase) == 64);

// ---- Bank bombing ----------------------------------------------------------
struct FireFlickerObj {
    qz::mem<u32> handler;  // +0 $020DF0
    qz::mem<u16> prev, next;
    qz::mem<u8> unnamed_8[16];
    qz::mem<s16> countdown;  // +24 switches when it goes negative
    qz::mem<u16> shown;      // +26 0 the first palette, $FFFF the second
};
static_assert(offsetof(FireFlickerObj, countdown) == 24 && offsetof(FireFlickerObj, shown) == 26);

// ---- Spawn entries ----------------------------------------------------------
// An entry's actor script lies in the ROM right behind the entry's code,
// 12 bytes after its start; the entry hands it to the enemy spawner in A2
// by a jump, so the spawner's results go straight to the entry's caller.
inline void spawn_enemy_behind(u32 entry, u32* a2)
{
    spawn_stub::jump_to(entry + 12, 0x008DB6, a2);  // hc_Obj_SpawnEnemy
}
