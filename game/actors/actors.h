// The actor script interpreter (VM2): the records of a script actor, the
// interpreter's globals and the steps every operation routine shares.
//
// A VM2 script is a run of big-endian words in ROM or work RAM. An
// operation word is the low 16 bits of the 68000 address of the routine
// that carries the operation out, fetched sign-extended and cut to 24 bits
// ($0000-$7FFF name ROM, $8000-$FFFF name $FF8000-$FFFFFF); its operands
// follow it inline. Every operation ends by dispatching the next word
// through qz::flow::jump, so a turn runs any number of operations at a
// constant stack depth. A2 is the script pointer during a turn, held as
// the 68000 address (every fetch goes through qz::host, so a null or
// foreign address is the runtime's fatal error), A6 the actor's Vm2Obj,
// A3 its Vm2Motion, A4 its Vm2Block and A5 its Vm2Sprite.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "runtime/qz_types.h"
#include "runtime/script_words.h"

// The actor's object record (A6), one 90-byte pool block.
struct Vm2Obj {
    qz::mem<u32> handler;       // +0  routine run for the turn: $000007D2
    qz::mem<u16> prev;          // +4  handle of the previous object (0: not linked)
    qz::mem<u16> next;          // +6  handle of the next object
    qz::mem<u16> motion;        // +8  handle of the Vm2Motion
    qz::mem<u16> block;         // +10 handle of the Vm2Block
    qz::mem<u16> sprite;        // +12 handle of the Vm2Sprite
    qz::mem<u16> extra[5];      // +14 handles of blocks a script allocates (0: none)
    qz::mem<u8> weight;         // +24 share of the population
    qz::mem<u8> spawn_action;   // +25 0 none, 1 member of a spawn group
    qz::mem<u16> spawn_param;   // +26 for a group member its group block's handle
    qz::mem<s16> jitter;        // +28 random offset of hold distances
    qz::mem<u8> unnamed_30[20];
    qz::mem<u32> vector[3];     // +50 script vectors 0-2
    qz::mem<u16> x;             // +62 X, whole pixels (the high word of a 16.16 long)
    qz::mem<u16> x_frac;        // +64
    qz::mem<u16> y;             // +66 Y, whole pixels
    qz::mem<u16> y_frac;        // +68
    qz::mem<u32> saved_x;       // +70 16.16
    qz::mem<u32> saved_y;       // +74 16.16
    qz::mem<u16> drawn_x;       // +78 where the sprite was last drawn
    qz::mem<u16> drawn_y;       // +80
    qz::mem<u16> energy;        // +82
    qz::mem<u16> energy_pct;    // +84 one percent of the energy set last
    qz::mem<u16> serial;        // +86 SpawnSerial when the actor was made
    qz::mem<u16> owner_id;      // +88 10 an enemy, 11 a boss, 1 and 2 the players

    // The position as 16.16 longs: the whole pixels and the fraction as one
    // cell, so that arithmetic carries from one into the other.
    qz::mem<u32>& x_long() { return *reinterpret_cast<qz::mem<u32>*>(&x); }
    qz::mem<u32>& y_long() { return *reinterpret_cast<qz::mem<u32>*>(&y); }
};
static_assert(sizeof(Vm2Obj) == 90);
static_assert(offsetof(Vm2Obj, weight) == 24 && offsetof(Vm2Obj, vector) == 50 &&
              offsetof(Vm2Obj, x) == 62 && offsetof(Vm2Obj, owner_id) == 88);

// The actor's script state (A4).
struct Vm2Block {
    qz::mem<u8> body_hold;      // +0 body boxes out of their lists while not 0
    qz::mem<u8> attack_hold;    // +1 attack boxes strike nothing while not 0
    qz::mem<u16> body_count;    // +2
    qz::mem<u16> body_box[3];   // +4 handles, 0 = empty
    qz::mem<u16> attack_count;  // +10
    qz::mem<u16> attack_box[2]; // +12 handles, 0 = empty
    qz::mem<u16> player_target; // +16 low word of the tracked PlayerRec, 0 none
    qz::mem<u16> unnamed_18;
    qz::mem<u16> counter[3];    // +20
    qz::mem<u16> timer[4];      // +26 unsigned, 0 = stopped
    qz::mem<u16> var[4];        // +34
    qz::mem<u32> resume;        // +42 script address at which the next turn starts
    qz::mem<u16> speed;         // +46 8.8, $0100 normal
    qz::mem<u16> tick;          // +48 speed >> 4
    qz::mem<u16> speed_sq;      // +50 8.8
    qz::mem<u16> unnamed_52;
    qz::mem<u16> score;         // +54 signed when paid
    qz::mem<u32> coroutine[4];  // +56 program counters, idle = $00002D28
    qz::mem<u8> unnamed_72[18];
};
static_assert(sizeof(Vm2Block) == 90);
static_assert(offsetof(Vm2Block, body_box) == 4 && offsetof(Vm2Block, attack_box) == 12 &&
              offsetof(Vm2Block, counter) == 20 && offsetof(Vm2Block, resume) == 42 &&
              offsetof(Vm2Block, score) == 54 && offsetof(Vm2Block, coroutine) == 56);

// A terrain probe box of the motion block.
struct Vm2ProbeBox {
    qz::mem<s16> dx, dy;        // offsets from the actor's position, whole pixels
    qz::mem<u16> wall_mask, floor_mask;
};
static_assert(sizeof(Vm2ProbeBox) == 8);

// The actor's motion state (A3). Velocities, accelerations and speeds are
// 16.16 pixels per frame.
struct Vm2Motion {
    qz::mem<u8> flags;          // +0 bit 0 alternative terrain, 1-2 probe boxes on, 3-4 target offset
    qz::mem<u8> hit_pause;      // +1 frames
    qz::mem<s32> impulse_x;     // +2 knock-back
    qz::mem<s32> impulse_y;     // +6
    qz::mem<u16> target_heading;// +10 0-1023
    qz::mem<u32> heading;       // +12 16.16, compared modulo a turn
    qz::mem<s32> turn_rate;     // +16
    qz::mem<s16> target_x;      // +20
    qz::mem<s16> target_y;      // +22
    qz::mem<s32> vel_x;         // +24
    qz::mem<s32> vel_y;         // +28 negative = up
    qz::mem<s32> accel_x;       // +32
    qz::mem<s32> target_speed_x;// +36
    qz::mem<s32> accel_y;       // +40 or gravity
    qz::mem<s32> target_speed_y;// +44
    qz::mem<s32> cruise_x;      // +48
    qz::mem<s32> cruise_y;      // +52
    qz::mem<s32> last_vel_x;    // +56 as the last velocity step left it
    qz::mem<s32> last_vel_y;    // +60
    Vm2ProbeBox probe[2];       // +64 boxes A and B
    qz::mem<u16> terrain;       // +80
    qz::mem<u16> wall_bits;     // +82
    qz::mem<u16> floor_bits;    // +84
    qz::mem<u8> unnamed_86[4];
};
static_assert(sizeof(Vm2Motion) == 90);
static_assert(offsetof(Vm2Motion, vel_x) == 24 && offsetof(Vm2Motion, probe) == 64 &&
              offsetof(Vm2Motion, floor_bits) == 84);

// A7 as it was when the current turn started; the yields reset A7 to it.
inline qz::mem<u32>& Vm2YieldSP() { return *at<qz::mem<u32>>(0xFFDEC2); }

// The four argument slots shared by all actors, slot k at $FFDECE + 4k. An
// argument operation writes its words into the slots' high words; readers
// take the high word or the whole slot as a 16.16 value.
inline qz::mem<u32>& ScriptArgs(int slot) { return at<qz::mem<u32>>(0xFFDECE)[slot]; }
inline qz::mem<u16>& ScriptArgWord(int slot) { return at<qz::mem<u16>>(0xFFDECE)[2 * slot]; }

// The block a handle names: sign-extended, so every pool block is reached
// at $FFFFxxxx and a handle of 0 gives 0.
inline u32 vm2_handle(u16 handle) { return u32(s32(s16(handle))); }

// A cell at an offset from the record an address register names. A
// register of 0 gives an offset from a null reference, the runtime's fatal
// error at the first access (no member is reached through a null pointer).
template <class T>
inline qz::mem<T>& vm2_cell(u32 record, u32 offset)
{
    return *reinterpret_cast<qz::mem<T>*>(reinterpret_cast<std::uintptr_t>(qz::host(record)) + offset);
}

// Script words and longs at a 68000 address.
inline u16 vm2_word(u32 address) { return mem_read16(address); }
inline u32 vm2_long(u32 address) { return mem_read32(address); }

// The routine an operation word names.
inline u32 vm2_target(u16 word) { return qz::script::target(word); }

// The target of the relative offset at `offset_word`: counted from the
// offset word itself.
inline u32 vm2_rel(u32 offset_word) { return qz::script::rel(offset_word); }

// Dispatch: the word at A2 is fetched, A2 steps past it and control goes to
// the routine it names. The second form, for routines that bind A0, also
// leaves that routine's address in A0.
inline void vm2_dispatch(u32* a2) { qz::script::dispatch(a2); }
inline void vm2_dispatch(u32* a2, u32* a0) { qz::script::dispatch(a2, a0); }

// The branch convention, with A2 at the branch's offset word: taken, the
// script goes on at the offset's target; not taken, at the word after it.
inline void vm2_branch(bool taken, u32* a2, u32* a0)
{
    *a2 = taken ? vm2_rel(*a2) : *a2 + 2;
    vm2_dispatch(a2, a0);
}

// The program counter of an idle coroutine: a one-word script (Return) in
// the ROM just before Return's entry, so that a step of an idle coroutine
// comes straight back. Every new actor starts with its four slots idle.
inline constexpr u32 k_vm2_idle_coroutine = 0x00002D28;

// ---- Motion -------------------------------------------------------------
// Bit 11 of the sprite attribute word (Vm2Sprite +56): the actor faces left.
inline constexpr u16 k_attr_faces_left = 0x0800;

// Every script actor's handler, hc_VM2_RunObject.
inline constexpr u32 k_vm2_run_object = 0x0007D2;
