// Stage 4's records: the three cone records the hall and the boss fight
// draw their cones from, and the gas-jet block of the gas orb's jets. Every
// cell is big-endian game memory (qz::mem).
#pragma once
#include <cstddef>

#include "game/objects/objects.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "runtime/qz_types.h"

// One cone: a flat triangle with its tip at an actor, turned twice in 3D.
// Angles are 1,024 a turn; sizes in pixels.
struct ConeRecord {
    qz::mem<u8> in_use;        // +0  $FF taken, 0 free
    qz::mem<u8> mode;          // +1  0 tumbling, 2 facing and spinning, 1 and 3 facing with one spin
    qz::mem<u16> colour;       // +2  byte offset of the colour set: 0, 8 or 16
    qz::mem<s16> x;            // +4  screen position of the tip
    qz::mem<s16> y;            // +6
    qz::mem<u16> turn1[3];     // +8  first turn: angles for the rotation's words +4, +0 (spin), +8
    qz::mem<u16> turn2[3];     // +14 second turn: +4 (facing), +0, +8
    qz::mem<s16> depth;        // +20 whole part of the second turn's z
    qz::mem<s16> target_length;// +22
    qz::mem<s16> target_half;  // +24
    qz::mem<s16> length;       // +26 eased toward the target
    qz::mem<s16> half_width;   // +28 0: not drawn
};
static_assert(sizeof(ConeRecord) == 30);
static_assert(offsetof(ConeRecord, turn1) == 8 && offsetof(ConeRecord, turn2) == 14 &&
              offsetof(ConeRecord, depth) == 20 && offsetof(ConeRecord, half_width) == 28);

namespace stage4 {

// The three records; a cone's handle is the low word of its record's address.
inline constexpr u32 k_cone_records = 0xFFF444;
inline constexpr int k_cone_count = 3;
inline ConeRecord* cone_record(int i) { return at<ConeRecord>(k_cone_records + u32(i) * sizeof(ConeRecord)); }
// The actor's cone handle (its object record +30).
inline constexpr u32 k_obj_cone = 30;
// Deals the three colour sets out in turn, 0-2.
inline qz::mem<u16>& ConeColourCounter() { return *at<qz::mem<u16>>(0xFFF4A0); }

// The cone drawing: the record drawn this frame (0-2), how many frames in
// a row an empty record cleared the tables (0-2), the cones' 3D transform
// and the two base vertices (x, y, z each).
inline qz::mem<u16>& ConeDrawSlot() { return *at<qz::mem<u16>>(0xFFF49E); }
inline qz::mem<u8>& ConeClearCount() { return *at<qz::mem<u8>>(0xFFF4F2); }
inline constexpr u32 k_cone_rot3d = 0xFFFFF3C4, k_cone_vertices = 0xFFFFF4A2;

// The section scratch $FFF4F4-$FFF503, one layout per section.
// Tube: the target and current scroll speed (16.16 pixels a frame, the
// current one kept in -12 .. -2 and added by riders to their X) and the
// wrapping position (-64 px .. just below 0).
inline qz::mem<s32>& TubeTargetSpeed() { return *at<qz::mem<s32>>(0xFFF4F4); }
inline qz::mem<s32>& TubeScrollSpeed() { return *at<qz::mem<s32>>(0xFFF4F8); }
inline qz::mem<s32>& TubePosition() { return *at<qz::mem<s32>>(0xFFF4FC); }
// Hall: a frame counter and the floor ripple's two phases.
inline qz::mem<u16>& HallRippleCounter() { return *at<qz::mem<u16>>(0xFFF4F4); }
inline qz::mem<u16>& HallRipplePhase1() { return *at<qz::mem<u16>>(0xFFF4F8); }
inline qz::mem<u16>& HallRipplePhase2() { return *at<qz::mem<u16>>(0xFFF4FA); }
// Lab: the scaled view X (16.16), minus the place inside the current
// 87-pixel period, the period count (then its lowest bit), the upper
// lines' base (16.16) and plane B's wobble phase.
inline qz::mem<u32>& LabScaledX() { return *at<qz::mem<u32>>(0xFFF4F4); }
inline qz::mem<s32>& LabPeriodPos() { return *at<qz::mem<s32>>(0xFFF4F8); }
inline qz::mem<u16>& LabPeriods() { return *at<qz::mem<u16>>(0xFFF4FC); }
inline qz::mem<s32>& LabUpperBase() { return *at<qz::mem<s32>>(0xFFF4FE); }
inline qz::mem<u16>& LabWobble() { return *at<qz::mem<u16>>(0xFFF502); }

inline constexpr u32 k_spawn_enemy = 0x008DB6, k_spawn_boss = 0x008E58;
inline constexpr u32 k_vm2_enter = 0x0007FE, k_vm4_enter = 0x0053C6;

}  // namespace stage4

// One gas puff of a jet.
struct GasJetSegment {
    qz::mem<s32> distance;     // +0 16.16 along the jet
    qz::mem<s32> speed;        // +4 16.16, added every frame
    qz::mem<s16> age;          // +8 negative while the first launch waits, then 0-2,303
};
static_assert(sizeof(GasJetSegment) == 10);

// A jet's pool block: five puffs, the rest unused.
struct GasJetBlock {
    GasJetSegment puff[5];
    qz::mem<u8> unused_50[40];
};
static_assert(sizeof(GasJetBlock) == 90);
