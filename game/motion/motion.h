// Actor motion (VM2 motion operations): what the motion units share.
#pragma once
#include <cstddef>

#include "game/actors/actors.h"

// Dispatches the next script word for code that holds the script pointer
// as a register value: A0 := the routine the word at A2 names, A2 += 2,
// then on there.
inline void op_next_reg(u32* a0, u32* a2) { vm2_dispatch(a2, a0); }

// The terrain bits of the motion block's flags (Vm2Motion +0): the scene's
// alternative terrain routine, probe boxes A and B enabled.
inline constexpr u8 k_flag_alt_terrain = 0x01, k_flag_box_a = 0x02, k_flag_box_b = 0x04;

// The operand word at A2; A2 steps past it.
inline u16 vm2_operand(u32* a2)
{
    const u16 w = vm2_word(*a2);
    *a2 += 2;
    return w;
}

// The whole-pixel (high) word of a 16.16 camera coordinate.
inline u16 camera_word(const qz::mem<s32>& c) { return u16(u32(s32(c)) >> 16); }

// A long or a word of the motion block A3 names.
inline qz::mem<u32>& motion_u32(u32 a3, std::size_t offset) { return vm2_cell<u32>(a3, offset); }
inline qz::mem<u16>& motion_u16(u32 a3, std::size_t offset) { return vm2_cell<u16>(a3, offset); }

// A cruise speed copied into a target speed with the sign of a direction
// (positive: toward larger coordinates): a copy of the wrong sign is
// negated (a copy of 0 stays 0, and -2^31 stays -2^31).
inline void motion_cruise_toward(u32 a3, std::size_t cruise, std::size_t target, bool positive)
{
    const u32 v = motion_u32(a3, cruise);
    const bool wrong = positive ? s32(v) < 0 : s32(v) > 0;
    motion_u32(a3, target) = wrong ? 0u - v : v;
}

// The tie-break of the player-target pick: each tie inverts it; 0 picks
// player 1, anything else player 2.
inline qz::mem<u8>& TargetTieToggle() { return *at<qz::mem<u8>>(0xFFF4EA); }

// One axis of an oscillator: the axis swings between +turn and -turn
// about its start, accelerating toward the turning point with its speed
// capped by the limit; at each turn the turning point, the limit and the
// acceleration change sign. 16.16 pixels, per step where a rate.
struct OscAxis {
    qz::mem<s32> offset;        // +0  from the starting point
    qz::mem<s32> turn;          // +4  turning point
    qz::mem<s32> vel;           // +8  this step's move
    qz::mem<s32> limit;         // +12 speed limit; its sign is the capped direction
    qz::mem<s32> accel;         // +16
};
static_assert(sizeof(OscAxis) == 20);
// The oscillator block: a pool block whose first 40 bytes are the X axis
// and the Y axis.
inline constexpr u32 k_osc_x = 0, k_osc_y = 20, k_osc_bytes = 40;
