// Stage 3's records: the toy chain (its object, its geometry block, its
// links and the ROM parameter record it is made from) and the toy frame
// table the stage's toys pick their frames from. Every cell is big-endian
// game memory (qz::mem).
#pragma once
#include <cstddef>

#include "game/stage2/stage2.h"
#include "runtime/game_mem.h"
#include "runtime/qz_types.h"

// A toy chain's object record: a five-block script actor (owner id 11)
// whose X position long is not a place but the swing value that bends and
// turns the chain; the chain is drawn from its anchor.
struct ToyChainObj {
    qz::mem<u32> handler;      // +0  hc_VM2_RunObject
    qz::mem<u16> prev;         // +4  0: in no list (chains are made unlinked)
    qz::mem<u16> next;         // +6
    qz::mem<u16> motion;       // +8  handles of the Vm2Motion, Vm2Block and Vm2Sprite
    qz::mem<u16> block;        // +10
    qz::mem<u16> sprite;       // +12
    qz::mem<u16> chain;        // +14 handle of the ToyChainBlock
    qz::mem<u8> unnamed_16[46];
    qz::mem<s32> swing;        // +62 16.16; its sign changes at each flip
    qz::mem<u8> unnamed_66[4];
    qz::mem<u16> lost_x;       // +70 centre of the link removed last (whole pixels of a 16.16 long)
    qz::mem<u16> lost_x_frac;
    qz::mem<u16> lost_y;       // +74
    qz::mem<u16> lost_y_frac;
    qz::mem<s16> anchor_x;     // +78 world pixels: where the first link grows out of
    qz::mem<s16> anchor_y;     // +80
    qz::mem<s16> energy;       // +82
    qz::mem<u16> unnamed_84;
    qz::mem<u16> serial;       // +86
    qz::mem<u16> owner_id;     // +88
};
static_assert(sizeof(ToyChainObj) == 90);
static_assert(offsetof(ToyChainObj, chain) == 14 && offsetof(ToyChainObj, swing) == 62 &&
              offsetof(ToyChainObj, lost_x) == 70 && offsetof(ToyChainObj, lost_y) == 74 &&
              offsetof(ToyChainObj, anchor_x) == 78 && offsetof(ToyChainObj, owner_id) == 88);

// The chain's owner id, which every link box carries.
inline constexpr u16 k_toy_chain_owner = 11;

// Chain flags (the chain's script variable 0).
inline constexpr u16 k_chain_curl = 0x0001;         // the bend grows from link to link
inline constexpr u16 k_chain_boxes = 0x0002;        // the links are hit boxes
inline constexpr u16 k_chain_touch = 0x0004;        // the links strike players; flash from the pattern
inline constexpr u16 k_chain_flash_random = 0x0008; // (without touch) all links flash at random
inline constexpr u16 k_chain_lost_link = 0x0010;    // a link went since the last steering step

// The most links a chain holds: the slots of its link table.
inline constexpr int k_chain_links_max = 19;

// The chain's geometry: the fifth block of its actor, cleared at spawn.
// Angles are 16.16 in units of 1,024 a turn.
struct ToyChainBlock {
    qz::mem<s32> bend_base;     // +0  added to the swing to give the bend per link
    qz::mem<s32> base_angle;    // +4
    qz::mem<s16> swing_factor;  // +8  angle change per unit of the swing taken in 8.8
    qz::mem<u16> unnamed_10;
    qz::mem<s32> growth;        // +12 16.16: the first link's offset from the anchor, -20 up to 0 while growing
    qz::mem<s32> rate;          // +16 added to the growth accumulator each step
    qz::mem<s32> later_rate;    // +20 the rate once the pending links are added
    qz::mem<u16> flash;         // +24 flash pattern, rotated right as the flash timer runs out
    qz::mem<u16> flash_work;    // +26 rotated left once per drawn link
    qz::mem<s16> flash_timer;   // +28
    qz::mem<u16> flash_reload;  // +30
    qz::mem<s16> energy_reload; // +32
    qz::mem<u16> link_word_a;   // +34 each new link's +52
    qz::mem<u16> link_word_b;   // +36 each new link's +54
    qz::mem<u32> touch;         // +38 each new link's touch routine
    qz::mem<s16> pending;       // +42 links still to add whatever the maximum
    qz::mem<s16> max_links;     // +44
    qz::mem<u16> frame_turn;    // +46 0 or $0200 (half a turn), toggled at each flip
    qz::mem<s16> tip_x;         // +48 end of the last link drawn, world pixels
    qz::mem<s16> tip_y;         // +50
    qz::mem<u16> links[k_chain_links_max];  // +52 handles, from the anchor outward
};
static_assert(sizeof(ToyChainBlock) == 90);
static_assert(offsetof(ToyChainBlock, growth) == 12 && offsetof(ToyChainBlock, flash) == 24 &&
              offsetof(ToyChainBlock, touch) == 38 && offsetof(ToyChainBlock, pending) == 42 &&
              offsetof(ToyChainBlock, tip_x) == 48 && offsetof(ToyChainBlock, links) == 52);

// One link: a pool block laid out as a hit box up to +51 (and its struck
// flags at +60), so that it can sit in the enemy box list. The block is
// not cleared when taken: only these fields are defined.
struct ToyChainLink {
    qz::mem<u16> next;         // +0  box-list links; prev 0 while in no list
    qz::mem<u16> prev;         // +2
    qz::mem<u16> serial;       // +4  the chain object's
    qz::mem<u8> unnamed_6[10];
    qz::mem<u16> id;           // +16 the chain's owner id
    qz::mem<s16> left;         // +18 box edges, world pixels, inclusive
    qz::mem<s16> top;          // +20
    qz::mem<s16> right;        // +22
    qz::mem<s16> bottom;       // +24
    qz::mem<u16> attacker;     // +26
    qz::mem<u16> unnamed_28;
    qz::mem<u16> energy;       // +30 the chain's energy at the last box placement
    qz::mem<u16> damage;       // +32 taken since the last collection
    qz::mem<u8> unnamed_34[12];
    qz::mem<u16> owner;        // +46 handle of the chain object
    qz::mem<u32> hit_routine;  // +48 hc_Native_NoOp
    qz::mem<u16> word_a;       // +52
    qz::mem<u16> word_b;       // +54
    qz::mem<u8> unnamed_56[4];
    qz::mem<u8> struck;        // +60 bit 0: struck
    qz::mem<u8> struck_61;     // +61
    qz::mem<u32> touch;        // +62 run when the link touches a player box
    qz::mem<u16> frame;        // +66 the frame word shown
    qz::mem<s16> centre_x;     // +68 world pixels
    qz::mem<s16> centre_y;     // +70
    qz::mem<u8> unnamed_72[18];
};
static_assert(sizeof(ToyChainLink) == 90);
static_assert(offsetof(ToyChainLink, id) == 16 && offsetof(ToyChainLink, energy) == 30 &&
              offsetof(ToyChainLink, owner) == 46 && offsetof(ToyChainLink, hit_routine) == 48 &&
              offsetof(ToyChainLink, struck) == 60 && offsetof(ToyChainLink, touch) == 62 &&
              offsetof(ToyChainLink, centre_x) == 68);

// A chain's parameter record in ROM (28 bytes).
struct ToyChainParams {
    qz::mem<u16> flags;         // +0
    qz::mem<s16> bend_base;     // +2  whole angle units
    qz::mem<s16> base_angle;    // +4  whole angle units
    qz::mem<s16> swing_factor;  // +6
    qz::mem<s16> first_offset;  // +8  whole pixels
    qz::mem<s16> rate;          // +10 in 1/256 px a step
    qz::mem<s16> later_rate;    // +12
    qz::mem<s16> energy;        // +14 also the energy reload
    qz::mem<u16> link_word_a;   // +16
    qz::mem<u16> link_word_b;   // +18
    qz::mem<u32> touch;         // +20
    qz::mem<u16> flash_reload;  // +24
    qz::mem<u16> flash;         // +26
};
static_assert(sizeof(ToyChainParams) == 28);

// The toys' frame table in ROM: 60 directions a turn, then the same 60 in
// a second look 240 bytes on. A sprite's attribute high byte is ANDed with
// an entry's mask and XORed with its flip bits.
struct ToyFrameEntry {
    qz::mem<u16> frame;
    qz::mem<u8> mask;
    qz::mem<u8> flip;
};
static_assert(sizeof(ToyFrameEntry) == 4);
inline constexpr u32 k_toy_frame_table = 0x036DA8;
inline constexpr int k_toy_directions = 60;

// The palette line 3 colour cycle: a walk through the VDP's colours (three
// bits a channel) whose 15 next colours fill colours 1-15 of palette line 3.
// The cells overlay the road renderer's accumulators, so the cycle runs in
// no road section.
namespace line3 {

struct Line3CycleRec {
    qz::mem<s16> red;         // red part in its colour-word place (0, 2, ... 14)
    qz::mem<s16> green;       // 0, 32, ... 224
    qz::mem<s16> blue;        // 0, $200, ... $E00
    qz::mem<s16> red_step;    // +2 or -2
    qz::mem<s16> green_step;  // +32 or -32
    qz::mem<s16> blue_step;   // +$200 or -$200
};
static_assert(sizeof(Line3CycleRec) == 12);
inline Line3CycleRec& Line3Cycle() { return *at<Line3CycleRec>(0xFFF5C0); }

// Colour 1 of palette line 3 in the scene's source palette.
inline constexpr u32 k_line3_colour1 = 0xFFE134;
inline constexpr int k_line3_colours = 15;

}  // namespace line3

// The tile reveal: plane B's picture replaced tile by tile over a 40 x 22
// tile area, each revealed cell becoming a sprite piece of the old tile.
namespace reveal {

inline constexpr int k_cols = 40, k_rows = 22;
inline constexpr u32 k_map = 0xFFFF9000;  // 40 x 22 words, 1 = revealed
inline qz::mem<u16>& RevealCursor() { return *at<qz::mem<u16>>(0xFFF4F4); }
inline qz::mem<s16>& RevealCellX() { return *at<qz::mem<s16>>(0xFFF4F6); }
inline qz::mem<s16>& RevealCellY() { return *at<qz::mem<s16>>(0xFFF4F8); }
inline qz::mem<u16>& RevealBlock() { return *at<qz::mem<u16>>(0xFFF4FA); }
inline qz::mem<u16>& RevealFlusher() { return *at<qz::mem<u16>>(0xFFF4FC); }
inline qz::mem<u16>& RevealListLength() { return *at<qz::mem<u16>>(0xFFF4FE); }
// Six-byte entries {VDP command long, data word}, sent at the next V-int.
inline constexpr u32 k_list = 0xFFFFF500;
// The list ends before $FFF600: 42 entries.
inline constexpr u16 k_list_bytes = 256;

}  // namespace reveal

// The cat-head boss's section cells: the raster effect, the positions it
// reads, the sway of the head picture (its phase and pivot) and the word
// after them, read only as "nonzero or not" by the sway point.
namespace cat_head {

// The raster routine run each frame (0: none) and the raster driver's and
// the head's published positions.
inline qz::mem<u32>& CatHeadRasterFn() { return *at<qz::mem<u32>>(0xFFF4F4); }
inline qz::mem<s16>& CatHeadCurtainLine() { return *at<qz::mem<s16>>(0xFFF4F8); }
inline qz::mem<s16>& CatHeadFallDepth() { return *at<qz::mem<s16>>(0xFFF4FA); }
inline qz::mem<s16>& CatHeadPosX() { return *at<qz::mem<s16>>(0xFFF4FC); }
inline qz::mem<s16>& CatHeadPosY() { return *at<qz::mem<s16>>(0xFFF4FE); }
inline qz::mem<s32>& CatHeadSwayBend() { return *at<qz::mem<s32>>(0xFFF500); }
inline qz::mem<s16>& CatHeadSwayPhase() { return *at<qz::mem<s16>>(0xFFF504); }
inline qz::mem<u16>& CatHeadSwayPivotX() { return *at<qz::mem<u16>>(0xFFF506); }
inline qz::mem<u16>& CatHeadSwayPivotY() { return *at<qz::mem<u16>>(0xFFF508); }
inline qz::mem<u16>& CatHeadSwayAfter() { return *at<qz::mem<u16>>(0xFFF50A); }

}  // namespace cat_head

// --- toy rings ---

// A toy ring's fifth block: the squash spring, its spin and the frame words
// of its figures, which end the block (so a ring has at most 27 figures).
// 16.16 values keep whole pixels or angle units (1,024 a turn) in the high
// word. The figure count is the ring's script variable 1.
struct ToyRingBlock {
    qz::mem<u32> size;          // +0  unsquashed size
    qz::mem<u32> last_height;   // +4  size + squash at the last update
    qz::mem<s32> squash;        // +8  added to the height; half of it off the width
    qz::mem<s32> squash_speed;  // +12 added to the squash each frame
    qz::mem<s32> pull;          // +16 the spring's change of the speed a frame
    qz::mem<u32> spin;          // +20 angle of the first figure's chord end
    qz::mem<u32> step;          // +24 angle between neighbouring figures
    qz::mem<u16> pattern;       // +28 flip pattern, rotated in pattern mode
    qz::mem<u16> flip;          // +30 this frame's copy, rotated once per figure
    qz::mem<s16> pattern_timer; // +32
    qz::mem<u16> pattern_reload;// +34
    qz::mem<u16> figures[27];   // +36 the frame word each figure shows
};
static_assert(sizeof(ToyRingBlock) == 90);
static_assert(offsetof(ToyRingBlock, step) == 24 && offsetof(ToyRingBlock, pattern) == 28 &&
              offsetof(ToyRingBlock, figures) == 36);
inline constexpr int k_ring_figures_max = 27;
// Ring modes (the ring's script variable 0).
inline constexpr u16 k_ring_pattern = 0x0004;  // flip from the rotating pattern
inline constexpr u16 k_ring_random = 0x0008;   // the whole ring flickers at random

// The spotted room's sway of plane A: a bang-bang angle oscillator and a
// sideways drift of the top and bottom bands. The scene set-up clears it.
struct SpottedRoomSwayRec {
    qz::mem<s16> angle;  // $FFF438 shift of one line against the next, 1/65,536 px
    qz::mem<s16> speed;  // $FFF43A added to the angle every frame
    qz::mem<s32> drift_speed;  // $FFF43C 16.16 px a frame
    qz::mem<s32> drift_pos;    // $FFF440 16.16 px, within -$27FFFF..$27FFFF
};
static_assert(sizeof(SpottedRoomSwayRec) == 12);
inline SpottedRoomSwayRec& SpottedRoomSway() { return *at<SpottedRoomSwayRec>(0xFFF438); }

// ---------------------------------------------------------------------------
// The road section's cells (RoadState) and the renderer's row list: one
// declaration for the road's camera, renderer, boss and road objects.
// $FFF5C0-$FFF5CB are also the palette-line-3 cycle's state.
namespace road {

// One row boundary of the last picture, in drawing order from the bottom.
struct RoadRowRecord {
    qz::mem<u16> line;        // +0 boundary line (high word of the lines count register)
    qz::mem<u16> lines_left;  // +2
    qz::mem<u16> bend;        // +4 high word of the horizontal accumulator the row used
    qz::mem<u16> table_word;  // +6 the row's RoadRowTable word
};
static_assert(sizeof(RoadRowRecord) == 8);
inline constexpr int k_road_records = 19;

struct RoadStateRec {
    RoadRowRecord rows[k_road_records];  // $FFF506
    qz::mem<u8> unnamed_f59e[8];
    qz::mem<s32> speed;        // $FFF5A6 16.16 forward speed
    qz::mem<s16> advance;      // $FFF5AA this frame's advance
    qz::mem<u16> phase;        // $FFF5AC odometer AND $7F
    qz::mem<u16> odometer;     // $FFF5AE
    qz::mem<s32> view_offset;  // $FFF5B0 16.16: -(camera X + camera X asr 3)
    qz::mem<s32> bend_h;       // $FFF5B4 16.16, -$180000..$180000
    qz::mem<s16> base_line;    // $FFF5B8 shake offset + 100
    qz::mem<s32> bend_v;       // $FFF5BA 16.16, -$1E00000..$280000
    qz::mem<u16> stripe;       // $FFF5BE $0000 or $0100
    qz::mem<s16> last_line;    // $FFF5C0 screen line of the last boundary
    qz::mem<u16> last_word;    // $FFF5C2 table word of the last boundary
    qz::mem<s32> v_step;       // $FFF5C4
    qz::mem<s32> v_acc;        // $FFF5C8 its high word scales a boundary's line
    qz::mem<s32> h_step;       // $FFF5CC
    qz::mem<s32> h_acc;        // $FFF5D0 its high word scales a boundary's lateral offset
    qz::mem<s32> last_offset;  // $FFF5D4 1/64 px
    qz::mem<s16> origin_x;     // $FFF5D8 192 - sprite origin X
    qz::mem<s16> origin_y;     // $FFF5DA 31 - sprite origin Y
    qz::mem<u16> cycle;        // $FFF5DC +4 a run, modulo 240
};
static_assert(sizeof(RoadStateRec) == 0xFFF5DE - 0xFFF506);
static_assert(offsetof(RoadStateRec, speed) == 0xA0 && offsetof(RoadStateRec, bend_v) == 0xB4 &&
              offsetof(RoadStateRec, last_line) == 0xBA && offsetof(RoadStateRec, last_offset) == 0xCE &&
              offsetof(RoadStateRec, cycle) == 0xD6);
inline constexpr u32 k_road_state = 0xFFFFF506;
inline RoadStateRec& RoadState() { return *at<RoadStateRec>(k_road_state); }

}  // namespace road

// ---------------------------------------------------------------------------
// Stage 3's section runners share one shape: song, scene set-up, palettes,
// graphics jobs, layer A drawn, triggers, then the frame loop for ever
// (left only through the scene exit inside the frame end). A row says what
// a section adds or leaves out.
namespace sections {

struct SectionRunner {
    u16 song;
    u32 scene;
    s16 flat_floor_y;  // 0: not set
    u32 palette3;      // 0: not loaded
    u32 jobs;
    bool draw_layer_a;  // layer A drawn and the tile-flush V-int object added
    u32 triggers;
    void (*after_triggers)(lift::Regs&);
    bool fill_health;
    void (*frame_steps)(lift::Regs&);  // between the frame's begin and end
};

[[noreturn]] void run_section(const SectionRunner& row, u32* d1, u32* d3, u32* d4, u32* d5, u32* d6, u32* a1,
                              u32* a2, u32* a3, u32* a4, u32* a5, u32* a6);

}  // namespace sections

namespace road {

// --- Road renderer cells (the road-boss section's overlay) -------------
// Written by the road renderer and the road section every frame, read and
// steered by the road pieces, the schedule and the steering actor. The
// scene set-up clears them, so they start at 0.

// One segment record of the renderer's per-frame table.
struct RoadSegment {
    qz::mem<s16> screen_y;  // +0
    qz::mem<s16> priority;  // +2 a piece loses sprite priority where this < screen_y
    qz::mem<s16> shift;     // +4 lateral shift
    qz::mem<s16> scale;     // +6 lateral scale, 4096 = 1.0
};
static_assert(sizeof(RoadSegment) == 8);

// The road-boss code's names for cells of RoadState (declared above):
// segment record s is row record s - 2, so record s lies at $FFF4F6 + 8 s;
// the renderer writes records 2-20.
inline constexpr u32 k_road_segments = k_road_state - 2 * sizeof(RoadSegment);
inline constexpr int k_road_first_segment = 2, k_road_last_segment = 20;
static_assert(sizeof(RoadSegment) == sizeof(RoadRowRecord));

template <class T> inline qz::mem<T>& road_cell(std::size_t offset) { return *at<qz::mem<T>>(k_road_state + offset); }
inline qz::mem<s32>& RoadSpeed() { return RoadState().speed; }                                  // 16.16 units a frame
inline qz::mem<u16>& RoadAdvance() { return road_cell<u16>(offsetof(RoadStateRec, advance)); }  // whole units this frame
inline qz::mem<u16>& RoadPhase() { return RoadState().phase; }                                   // RoadDistance AND $7F
inline qz::mem<u16>& RoadDistance() { return RoadState().odometer; }                             // wraps
inline qz::mem<s32>& RoadSteerX() { return RoadState().bend_h; }  // 16.16, clamped +-$18.0
inline qz::mem<s32>& RoadSteerY() { return RoadState().bend_v; }  // 16.16, -$1E0.0 .. +$28.0
inline RoadSegment* RoadSegments() { return at<RoadSegment>(k_road_segments); }
inline qz::mem<u16>& RoadSpriteCentreX() { return road_cell<u16>(offsetof(RoadStateRec, origin_x)); }
inline qz::mem<u16>& RoadSpriteCentreY() { return road_cell<u16>(offsetof(RoadStateRec, origin_y)); }
inline qz::mem<u16>& RoadToySpin() { return RoadState().cycle; }  // +4 a frame, 236 wraps to 0

// --- End of the road renderer cells -------------------------------------

// Handle of the swirl actor at the far end of the road (0: none); the
// section runner gives it a turn every frame.
inline qz::mem<u16>& RoadSwirlHandle() { return *at<qz::mem<u16>>(0xFFF4F4); }

}  // namespace road

// The road schedule's cells in the section overlay (the road section's
// own view of $FFF4F6-$FFF505; the renderer's segment records start above
// them).
namespace road_sched {

inline qz::mem<u16>& RoadSchedPhase() { return *at<qz::mem<u16>>(0xFFF4F6); }  // units to the next step, 0..127
inline qz::mem<u16>& RoadSchedDepth() { return *at<qz::mem<u16>>(0xFFF4F8); }  // next free return slot: 0, 4 or 8
inline qz::mem<u8>& RoadSchedLoop() { return *at<qz::mem<u8>>(0xFFF4FA); }     // one loop counter, loops do not nest
inline constexpr u32 k_road_sched_stack = 0xFFF4FC;                           // two return addresses
inline constexpr u16 k_road_sched_depth_max = 8;
inline qz::mem<u8>& RoadSchedWait() { return *at<qz::mem<u8>>(0xFFF504); }     // signed: steps still to wait
inline qz::mem<u16>& RoadSchedWaitWord() { return *at<qz::mem<u16>>(0xFFF504); }  // the wait and the byte after it

}  // namespace road_sched

// The road boss's little hat: an effect record that follows the actor
// whose handle it holds.
struct LittleHat {
    qz::mem<u8> unnamed_0[18];
    qz::mem<u16> owner;  // +18 handle of the actor followed
};
static_assert(sizeof(LittleHat) == 20);

// A toy the road boss throws: an effect record whose frame and attribute
// byte follow the road's toy spin.
struct ThrownToy {
    qz::mem<u8> unnamed_0[30];
    qz::mem<u16> frame;  // +30 frame word
    qz::mem<u8> unnamed_32[2];
    qz::mem<u8> attr;    // +34 high byte of the sprite attributes
};
static_assert(sizeof(ThrownToy) == 35);
