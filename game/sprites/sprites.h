// Actor sprites: the sprite block of a script actor, and the steps the
// sprite, animation and draw operations share. Every cell is big-endian
// game memory (qz::mem).
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/actors/actors.h"
#include "game/video/video.h"
#include "runtime/game_mem.h"
#include "runtime/qz_types.h"

// An actor's sprite state (A5 during its turn), one 90-byte pool block.
struct Vm2Sprite {
    qz::mem<u16> frames[10];    // +0  frame words of the sprite frames held, slot n for the n-th piece
    qz::mem<u16> frame_count;   // +20 slots the last completed drawing used
    qz::mem<u8> blink;          // +22 frames left blinking (drawn only when FrameToggle is 0)
    qz::mem<u8> shake;          // +23 drawings left shaking
    qz::mem<u8> anim_flags;     // +24 bit 0: the animation has stopped
    qz::mem<u8> unnamed_25;
    qz::mem<u16> aim;           // +26 four times a direction index
    qz::mem<u16> anim_delay;    // +28 added to the timer at each shown frame
    qz::mem<s16> anim_timer;    // +30 counted down by the actor's speed
    qz::mem<s16> anim_loop;     // +32 loop count
    qz::mem<u16> var[3];        // +34 sprite variables, read by native code
    qz::mem<u16> unnamed_40;    // cleared with the block
    qz::mem<u32> draw_script;   // +42 the shown frame's draw script
    qz::mem<u32> anim_pos;      // +46 the next animation operation
    qz::mem<s32> band_origin;   // +50 velocity band origin (bias), 16.16
    qz::mem<u16> band_width;    // +54 velocity band width (divisor)
    qz::mem<u16> attr;          // +56 attribute word: bit 11 faces left, bit 12 vertical flip
    qz::mem<u16> depth;         // +58 sort key of the pieces
    qz::mem<u8> unnamed_60[30];
};
static_assert(sizeof(Vm2Sprite) == 90);
static_assert(offsetof(Vm2Sprite, frame_count) == 20 && offsetof(Vm2Sprite, blink) == 22 &&
              offsetof(Vm2Sprite, aim) == 26 && offsetof(Vm2Sprite, var) == 34 &&
              offsetof(Vm2Sprite, draw_script) == 42 && offsetof(Vm2Sprite, band_origin) == 50 &&
              offsetof(Vm2Sprite, attr) == 56 && offsetof(Vm2Sprite, depth) == 58);

// Bit 12 of the attribute word: the sprite is flipped vertically (bit 11,
// the horizontal flip, is k_attr_faces_left).
inline constexpr u16 k_attr_vflip = 0x1000;

// The field of the sprite block at the 68000 address `a5`, reached by
// address: a block of 0 gives the runtime's null-reference fatal at the
// first access.
#define VM2_SPRITE(a5, field)                                                                      \
    vm2_cell<typename vm2_sprite_cell<decltype(Vm2Sprite::field)>::type>(a5, offsetof(Vm2Sprite, field))
template <class C> struct vm2_sprite_cell;
template <class T> struct vm2_sprite_cell<qz::mem<T>> { using type = T; };

// A piece's attributes from a spec word: the value byte with the actor's
// attribute bits the mask picks flipped into it, as the high byte.
inline u16 spr_spec_attr(u16 spec, u16 attr)
{
    return u16(u16(u8(spec) ^ (u8(attr >> 8) & u8(spec >> 8))) << 8);
}

// An offset word (dx high byte, dy low byte, both signed) added to a
// position as the actor's flips turn it.
inline void spr_apply_offset(u16 offset, u16 attr, u16* x, u16* y)
{
    s16 dx = s8(u8(offset >> 8)), dy = s8(u8(offset));
    if (attr & k_attr_faces_left) dx = s16(-dx);
    if (attr & k_attr_vflip) dy = s16(-dy);
    *x = u16(*x + dx);
    *y = u16(*y + dy);
}

// The margin walk of an actor's draw script (the 16:9 view): reads the
// script at the sprite block's +42 without running it and hands each piece
// to the margin drawing; game memory is only read. Any address in the walk
// outside ROM and work RAM, or odd, makes the actor unsupported.
void ws_draw_list(u32 sprite, u32 actor);

// An animation starts: the script position, the timer at 0 (the next step
// runs it at once) and the stopped bit clear.
inline void spr_start_anim(u32 sprite, u32 script)
{
    VM2_SPRITE(sprite, anim_pos) = script;
    VM2_SPRITE(sprite, anim_timer) = 0;
    VM2_SPRITE(sprite, anim_flags) = u8(VM2_SPRITE(sprite, anim_flags) & ~1u);
}

// The start of every piece operation of a draw script: the frame word at A2
// goes into the slot at A1 (A1 then steps to the next slot). The frame
// change keeps the art when the slot's held frame shares it, and keeps the
// held frame when the new art cannot be loaded this frame; A0 is left on
// the record of the frame shown. The sprite block has ten slots: a piece
// whose slot would lie at +20 or beyond (on the count and the timers) ends
// the run.
void spr_take_frame(u32* d0, u32* d1, u32* d2, u32* d3, u32* a0, u32* a1, u32* a2, u32 a5);
// The sorted add of a piece: D4-D7 position, attributes and key, A0 the
// frame record.
void spr_add_sorted(u32* d0, u32* d1, u32* d2, u16 d4, u16 d5, u16 d6, u16 d7, u32 a0, u32 a1, u32 a2);
// The back-list add (behind every sorted piece, no key).
void spr_add_back(u32* d0, u32* d1, u16 d4, u16 d5, u16 d6, u32 a0, u32 a1);

// The operands before a piece's frame word, applied to its position,
// attributes and key as the operation's kind says.
struct SprPieceOperands {
    bool spec, depth, offset;
};
inline void spr_read_operands(SprPieceOperands kind, u32* a2, u32 a5, u16* x, u16* y, u16* attr, u16* key)
{
    const u16 own = VM2_SPRITE(a5, attr);
    if (kind.spec) {
        *attr = spr_spec_attr(vm2_word(*a2), own);
        *a2 += 2;
    }
    if (kind.depth) {
        *key = u16(*key + vm2_word(*a2));
        *a2 += 2;
    }
    if (kind.offset) {
        spr_apply_offset(vm2_word(*a2), own, x, y);
        *a2 += 2;
    }
}

// A piece's position (the actor's, or where its native code drew it),
// attributes and key (the block's own, for kinds without the operands),
// then its operands applied.
inline void spr_place_piece(SprPieceOperands kind, bool drawn, u32* a2, u32 a5, const Vm2Obj* a6, u16* x,
                            u16* y, u16* attr, u16* key)
{
    *x = drawn ? a6->drawn_x : a6->x;
    *y = drawn ? a6->drawn_y : a6->y;
    *attr = VM2_SPRITE(a5, attr);
    *key = VM2_SPRITE(a5, depth);
    spr_read_operands(kind, a2, a5, x, y, attr, key);
}

// ---- Hit boxes ------------------------------------------------------------

// The box found by the last touch test that branched (68000 address).
inline qz::mem<u32>& FoundBox() { return *at<qz::mem<u32>>(0xFFDECA); }
// The body box found by the last struck test that succeeded, any actor's.
inline qz::mem<u32>& StruckBox() { return *at<qz::mem<u32>>(0xFFDEC6); }

// A HitBox's +34 read as the long a hit routine leaves there: the
// knockback impulse (16.16) the struck actor takes.
inline constexpr u32 k_box_knockback = 34;

// A box's rectangle in D4-D7 (left, top, right, bottom, each the offset
// word sign-extended) placed at (x, y): an H flip mirrors it about x (left
// becomes -right and right -left, the registers exchanged whole), a V flip
// about y; the additions wrap in the low words and keep the high ones.
inline void box_place_rect(u32* d4, u32* d5, u32* d6, u32* d7, u16 attr, u16 x, u16 y)
{
    const auto neg_low = [](u32* r) { *r = (*r & 0xFFFF0000u) | u16(-u16(*r)); };
    const auto add_low = [](u32* r, u16 v) { *r = (*r & 0xFFFF0000u) | u16(*r + v); };
    if (attr & k_attr_faces_left) {
        neg_low(d4);
        neg_low(d6);
        const u32 t = *d4;
        *d4 = *d6;
        *d6 = t;
    }
    if (attr & k_attr_vflip) {
        neg_low(d5);
        neg_low(d7);
        const u32 t = *d5;
        *d5 = *d7;
        *d7 = t;
    }
    add_low(d4, x);
    add_low(d6, x);
    add_low(d5, y);
    add_low(d7, y);
}

// D3-D7 from five words (kind, left, top, right, bottom), each sign-extended.
inline void box_read_rect(u32 at, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7)
{
    u32* const regs[] = {d3, d4, d5, d6, d7};
    for (u32 i = 0; i < 5; ++i) *regs[i] = u32(s32(s16(mem_read16(at + 2 * i))));
}
