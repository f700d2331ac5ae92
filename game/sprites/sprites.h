// Actor sprites: the sprite block of a script actor. Every cell is
// big-endian game memory (qz::mem).
#pragma once
#include <cstddef>

#include "runtime/game_mem.h"
#include "runtime/qz_types.h"

// An actor's sprite state (A5 during its turn), one 90-byte pool block. The
// cells named here are those the actor script code reads and writes; the
// rest belongs to the sprite, animation and damage code.
struct Vm2Sprite {
    qz::mem<u16> frames[10];    // +0  frame words of the sprite frames held
    qz::mem<u16> frame_count;   // +20 how many of them
    qz::mem<u8> unnamed_22[28];
    qz::mem<s32> band_origin;   // +50 velocity band origin, 16.16
    qz::mem<u16> band_width;    // +54 velocity band width
    qz::mem<u16> attr;          // +56 attribute word: bit 11 faces left, bit 12 vertical flip
    qz::mem<u16> depth;         // +58
    qz::mem<u8> unnamed_60[30];
};
static_assert(sizeof(Vm2Sprite) == 90);
static_assert(offsetof(Vm2Sprite, frame_count) == 20 && offsetof(Vm2Sprite, band_origin) == 50 &&
              offsetof(Vm2Sprite, attr) == 56 && offsetof(Vm2Sprite, depth) == 58);

// Bit 12 of the attribute word: the sprite is flipped vertically (bit 11,
// the horizontal flip, is k_attr_faces_left).
inline constexpr u16 k_attr_vflip = 0x1000;
