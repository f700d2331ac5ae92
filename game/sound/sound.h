// The sound client's work RAM: the effect slots the game queues requests
// in, which the V-int sends on to the driver's mailbox in Z80 RAM, and the
// game's fade word. Every cell is big-endian game memory (qz::mem).
#pragma once
#include "runtime/game_mem.h"
#include "runtime/qz_types.h"

// One effect slot; the driver's mailbox slots have the same layout.
struct SndSfxSlot {
    qz::mem<u8> priority;  // of the request holding the slot, 0 = free
    qz::mem<u8> hold;      // sends left to hold the slot once its request is out
    qz::mem<u32> data;     // the request, nonzero while it waits to be sent
};
static_assert(sizeof(SndSfxSlot) == 6);

inline constexpr int k_snd_sfx_slots = 6;

// The Z80's ports as the 68000 sees them: its RAM from Z80 address 0, the
// bus request and the reset line.
inline constexpr u32 k_z80_ram = 0xA00000;
inline constexpr u32 k_z80_busreq = 0xA11100;
inline constexpr u32 k_z80_reset = 0xA11200;

// The six slots, slot k for mailbox slot k.
inline constexpr u32 k_snd_sfx_slots_at = 0xFFF6D6;
inline SndSfxSlot* SndSfxSlots() { return at<SndSfxSlot>(k_snd_sfx_slots_at); }
// Cleared together with the driver's fade byte.
inline qz::mem<u16>& SndFade() { return *at<qz::mem<u16>>(0xFFF6D4); }
