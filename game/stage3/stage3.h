// Stage 3's records: the toy chain (its object, its geometry block, its
// links and the ROM parameter record it is made from) and the toy frame
// table the stage's toys pick their frames from. Every cell is big-endian
// game memory (qz::mem).
#pragma once
#include <cstddef>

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

// Record s lies at $FFF4F6 + 8 s; the renderer writes records 2-20.
inline constexpr u32 k_road_segments = 0xFFF4F6;
inline constexpr int k_road_first_segment = 2, k_road_last_segment = 20;

inline qz::mem<s32>& RoadSpeed() { return *at<qz::mem<s32>>(0xFFF5A6); }      // 16.16 units a frame
inline qz::mem<u16>& RoadAdvance() { return *at<qz::mem<u16>>(0xFFF5AA); }    // whole units this frame
inline qz::mem<u16>& RoadPhase() { return *at<qz::mem<u16>>(0xFFF5AC); }      // RoadDistance AND $7F
inline qz::mem<u16>& RoadDistance() { return *at<qz::mem<u16>>(0xFFF5AE); }   // wraps
inline qz::mem<s32>& RoadSteerX() { return *at<qz::mem<s32>>(0xFFF5B4); }     // 16.16, clamped +-$18.0
inline qz::mem<s32>& RoadSteerY() { return *at<qz::mem<s32>>(0xFFF5BA); }     // 16.16, -$1E0.0 .. +$28.0
inline RoadSegment* RoadSegments() { return at<RoadSegment>(k_road_segments); }
inline qz::mem<u16>& RoadSpriteCentreX() { return *at<qz::mem<u16>>(0xFFF5D8); }
inline qz::mem<u16>& RoadSpriteCentreY() { return *at<qz::mem<u16>>(0xFFF5DA); }
inline qz::mem<u16>& RoadToySpin() { return *at<qz::mem<u16>>(0xFFF5DC); }    // +4 a frame, 236 wraps to 0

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
