// The effect script interpreter (VM4): the effect object, the effect spawn
// block, the motion template of a spawn, and the steps every effect
// operation shares.
//
// An effect script is a run of big-endian words in ROM or work RAM. An
// operation word is the low 16 bits of the 68000 address of the routine
// that carries the operation out, fetched sign-extended and cut to 24 bits;
// its operands follow it inline. Every operation that goes on dispatches
// the next word through qz::flow::jump, so a turn runs at a constant stack
// depth. During a turn A4 is the script pointer, A6 the running object and
// A5 the last child spawned (A6 at the start of every turn); D2-D5 are the
// spawn registers: radius, heading, X and Y, 16.16 each.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>

#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "runtime/qz_types.h"
#include "runtime/script_words.h"

// An effect object, one 90-byte pool block in the main object list. Longs
// are 16.16 fixed point unless said otherwise.
struct Vm4Obj {
    qz::mem<u32> handler;       // +0  $000053B4, the turn
    qz::mem<u16> prev;          // +4  handle of the previous object
    qz::mem<u16> next;          // +6  handle of the next object
    qz::mem<u32> resume;        // +8  script address at which the next turn starts
    qz::mem<u32> anim;          // +12 animation step, or a shot's frame-ring record
    qz::mem<u16> owner;         // +16 copied to every child
    qz::mem<u16> damage;        // +18
    qz::mem<u16> hitbox;        // +20 handle of the object's hit box, 0 = none
    qz::mem<s16> timer;         // +22
    qz::mem<u8> hit_phase;      // +24 frame toggle value on which hits are tested
    qz::mem<u8> counter;        // +25
    qz::mem<u8> ticker_phase;   // +26
    qz::mem<u8> ticker_step;    // +27
    qz::mem<u8> anim_phase;     // +28
    qz::mem<u8> anim_rate;      // +29
    qz::mem<u16> frame;         // +30 frame word to show
    qz::mem<u16> held_frame;    // +32 frame word whose art is held, 0 = none
    qz::mem<u16> attr;          // +34 sprite attribute word
    qz::mem<u16> depth;         // +36 0 front list, 1 back list, else sorted
    qz::mem<s32> radius;        // +38
    qz::mem<s32> heading;       // +42 1,024 units a turn
    qz::mem<s32> x;             // +46
    qz::mem<s32> y;             // +50
    qz::mem<s32> vel[4];        // +54 radius, heading, X, Y
    qz::mem<s32> accel[4];      // +70 radius, heading, X, Y
    qz::mem<s16> draw_x;        // +86 saved draw position, whole pixels
    qz::mem<s16> draw_y;        // +88
};
static_assert(sizeof(Vm4Obj) == 90);
static_assert(offsetof(Vm4Obj, resume) == 8 && offsetof(Vm4Obj, owner) == 16 && offsetof(Vm4Obj, hitbox) == 20 &&
              offsetof(Vm4Obj, anim_phase) == 28 && offsetof(Vm4Obj, held_frame) == 32 &&
              offsetof(Vm4Obj, radius) == 38 && offsetof(Vm4Obj, vel) == 54 && offsetof(Vm4Obj, accel) == 70 &&
              offsetof(Vm4Obj, draw_x) == 86);

// The handler of every effect object, hc_VM4_RunObject.
inline constexpr u32 k_vm4_run_object = 0x0053B4;

// The record actors and native code run effect scripts on as their parent:
// laid out as an effect object, never linked into a list.
inline constexpr u32 k_fx_spawn_block = 0xFFFFDEE2;
inline Vm4Obj& FxSpawnBlock() { return *at<Vm4Obj>(k_fx_spawn_block); }
inline bool is_fx_spawn_block(u32 address) { return (address & 0xFFFFFF) == (k_fx_spawn_block & 0xFFFFFF); }

// A spawn's motion template: per axis X, Y, radius, heading the offset
// added to the spawn register, the velocity and the acceleration.
struct Vm4MotionAxis {
    qz::mem<s32> offset, vel, accel;
};
struct Vm4MotionTemplate {
    Vm4MotionAxis x, y, radius, heading;
};
static_assert(sizeof(Vm4MotionTemplate) == 48);

// A cell at an offset from the record an address register names. A
// register of 0 gives an offset from a null reference, the runtime's fatal
// error at the first access (no member is reached through a null pointer).
template <class T>
inline qz::mem<T>& vm4_cell(u32 record, u32 offset)
{
    return *reinterpret_cast<qz::mem<T>*>(reinterpret_cast<std::uintptr_t>(qz::host(record)) + offset);
}
#define VM4_FIELD(record, field) vm4_cell<decltype(std::declval<Vm4Obj>().field.get())>((record), offsetof(Vm4Obj, field))

// One big-endian word, or long, of a script at a 68000 address.
inline u16 vm4_word(u32 address) { return mem_read16(address); }
inline u32 vm4_long(u32 address) { return mem_read32(address); }

// The routine an operation word names.
inline u32 vm4_target(u16 word) { return qz::script::target(word); }

// The target of the relative offset at `offset_word`, counted from the
// offset word itself.
inline u32 vm4_rel(u32 offset_word) { return qz::script::rel(offset_word); }

// Dispatch: the word at A4 is fetched, A4 steps past it and control goes to
// the routine it names. The second form also leaves that address in A0.
inline void vm4_dispatch(u32* a4) { qz::script::dispatch(a4); }
inline void vm4_dispatch(u32* a4, u32* a0) { qz::script::dispatch(a4, a0); }

// The turn in progress on the game fiber: the stack mark at which the
// object list's call of the handler returns, and the object whose turn it
// is (the child, once SpawnRunChild hands the turn over). A kill of that
// object at any depth resets A7 to the mark, so its return ends the whole
// turn instead of running on in a freed block. Host state: a turn begins
// and ends inside one frame's object pass.
struct Vm4Turn {
    u32 mark = 0;
    u32 object = 0;
    bool active = false;
};
inline Vm4Turn g_vm4_turn;

// Before an object's block goes back to the pool: in that object's own
// turn, A7 goes back to the turn's mark, so that the free's return ends the
// whole turn from any subroutine depth.
inline void vm4_end_turn_of(u32 object)
{
    if (g_vm4_turn.active && g_vm4_turn.object == (object & 0xFFFFFF)) qz::flow::set_stack_pointer(g_vm4_turn.mark);
}

// The amounts of the motion-axis operations, as 16.16 longs, from an 8.8
// or whole-unit operand word w and the low word r of one random draw.
// Every shift right is arithmetic (the floor).
inline u32 vm4_delta88(u16 w) { return u32(s32(s16(w))) << 8; }
// w whole units times a fraction in [-1/2, 1/2).
inline u32 vm4_pos_jitter(u16 r, u16 w) { return u32(s32(s16(r)) * s32(s16(w))); }
// The 8.8 amount w times a fraction in [-1/2, 1/2).
inline u32 vm4_jitter(u16 r, u16 w) { return u32((s32(s16(r)) >> 4) * s32(s16(w)) >> 4); }
// w times a fraction in [0, 1).
inline u32 vm4_rand(u16 r, u16 w) { return u32(s32(r >> 4) * s32(s16(w)) >> 4); }
// The base pushed the way of the random offset o: o + base when o >= 0,
// o - base when o < 0; `signed_base` takes the base as added.
inline u32 vm4_scatter(u32 base, u32 o, u32* signed_base)
{
    *signed_base = s32(o) < 0 ? 0u - base : base;
    return o + *signed_base;
}

// The motion axes by the offset of their position; an axis's velocity is
// 16 bytes on, its acceleration 32.
inline constexpr u32 k_vm4_radius = offsetof(Vm4Obj, radius), k_vm4_heading = offsetof(Vm4Obj, heading),
                     k_vm4_x = offsetof(Vm4Obj, x), k_vm4_y = offsetof(Vm4Obj, y);
inline constexpr u32 k_vm4_vel = 16, k_vm4_accel = 32;

// The operand word at A4, which steps past it.
inline u16 vm4_take(u32* a4)
{
    const u16 w = vm4_word(*a4);
    *a4 += 2;
    return w;
}

// A 32-bit ADD of `amount` to a long of a record: X = C = the carry out,
// N, Z and V of the sum.
inline qz::Flags vm4_add_long(u32 record, u32 offset, u32 amount)
{
    qz::mem<s32>& cell = vm4_cell<s32>(record, offset);
    const u32 old = u32(cell.get()), sum = old + amount;
    cell = s32(sum);
    const bool carry = sum < old;
    const bool overflow = ((~(old ^ amount) & (old ^ sum)) & 0x80000000u) != 0;
    return qz::Flags{carry, (sum & 0x80000000u) != 0, sum == 0, overflow, carry};
}

// A 16-bit ADD to the high word (the whole part) of a long of a record;
// the fraction is not touched.
inline qz::Flags vm4_add_whole(u32 record, u32 offset, u16 w)
{
    qz::mem<u16>& cell = vm4_cell<u16>(record, offset);
    const u16 old = cell.get(), sum = u16(old + w);
    cell = sum;
    const bool carry = sum < old;
    const bool overflow = ((~(old ^ w) & (old ^ sum)) & 0x8000) != 0;
    return qz::Flags{carry, (sum & 0x8000) != 0, sum == 0, overflow, carry};
}

// ---- Touches, hits, the world and arcs ------------------------------------

// The two sources of hit phases: each take hands out the value and inverts
// it, so effects taking phases in turn test on alternate frames.
inline qz::mem<u8>& HitPhaseToggleA() { return *at<qz::mem<u8>>(0xFFF4B2); }
inline qz::mem<u8>& HitPhaseToggleB() { return *at<qz::mem<u8>>(0xFFF4B3); }

// The mark effects aim at and lob towards, world pixels; actor and stage
// code write it.
inline qz::mem<s16>& FxMarkX() { return *at<qz::mem<s16>>(0xFFDF96); }
inline qz::mem<s16>& FxMarkY() { return *at<qz::mem<s16>>(0xFFDF9A); }

// A branch on the rel16 word at A4 (the target counted from the word
// itself), and the step past it when the branch is not taken.
inline void vm4_take_branch(u32* a4) { *a4 = vm4_rel(*a4); vm4_dispatch(a4); }
inline void vm4_take_branch(u32* a4, u32* a0) { *a4 = vm4_rel(*a4); vm4_dispatch(a4, a0); }
inline void vm4_skip_branch(u32* a4) { *a4 += 2; vm4_dispatch(a4); }
inline void vm4_skip_branch(u32* a4, u32* a0) { *a4 += 2; vm4_dispatch(a4, a0); }
