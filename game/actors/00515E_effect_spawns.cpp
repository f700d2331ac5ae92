// Effect spawns from actors: the script builds the effect spawn registers
// (D2 radius, D3 heading, D4 and D5 the X and Y pixel words in their low
// halves), then runs an effect setup script at once, inside its turn, with
// the effect spawn block standing in as the effect object. The arc mark
// takes the actor's target player's position.
//
// The position, offset, heading and mark operations leave A0 alone.
#include "game/actors/actors.h"
#include "game/effects/effects.h"
#include "game/motion/m68k_math.h"
#include "game/players/players.h"
#include "game/sprites/sprites.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

namespace {

u16 operand(u32* a2)
{
    const u16 w = vm2_word(*a2);
    *a2 += 2;
    return w;
}

// A word of two signed bytes: dx in the high byte, dy in the low one.
s16 byte_dx(u16 w) { return s16(s8(w >> 8)); }
s16 byte_dy(u16 w) { return s16(s8(w)); }

u16 sprite_attr(u32 a5) { return vm2_cell<u16>(a5, offsetof(Vm2Sprite, attr)); }

void pos_clear_heading(u32* d2, u32* d3)
{
    *d2 = 0;
    *d3 = 0;
}

// The actor's position plus a byte pair, as the spawn's X and Y words.
void place_here(u32* d2, u32* d3, u32* d4, u32* d5, u32 a6, s16 dx, s16 dy)
{
    m68k::set_low(*d4, u16(vm2_cell<u16>(a6, offsetof(Vm2Obj, x)) + dx));
    m68k::set_low(*d5, u16(vm2_cell<u16>(a6, offsetof(Vm2Obj, y)) + dy));
    pos_clear_heading(d2, d3);
}

void take_velocity(u32* d6, u32* d7, u32 a3)
{
    *d6 = vm2_cell<u32>(a3, offsetof(Vm2Motion, vel_x));
    *d7 = vm2_cell<u32>(a3, offsetof(Vm2Motion, vel_y));
}

// Runs the setup script at `script` with A1-A6 kept on the stack: the block
// takes the velocity in D6, D7 and the actor's sprite attributes and depth;
// A6 := the block, A0 := the routine the script's first word names, A4 :=
// the word after it. The X and Y words become the integer halves of D4
// and D5, which stay as the script leaves them; A1-A6 come back.
void run_setup(u32 script, u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0,
               u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6)
{
    for (u32* r : {a6, a5, a4, a3, a2, a1}) qz::flow::push_long(*r);
    Vm4Obj& block = FxSpawnBlock();
    block.vel[2] = s32(*d6);
    block.vel[3] = s32(*d7);
    block.vel[0] = 0;
    block.vel[1] = 0;
    block.attr = u16(sprite_attr(*a5));
    block.depth = u16(vm2_cell<u16>(*a5, offsetof(Vm2Sprite, depth)));
    *a6 = k_fx_spawn_block;
    *a0 = vm2_target(vm2_word(script));
    *a4 = script + 2;
    *d4 = m68k::swap(*d4);
    *d5 = m68k::swap(*d5);
    Op4CodeFn(*a0, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
    for (u32* r : {a1, a2, a3, a4, a5, a6}) *r = qz::flow::pop_long();
    vm2_dispatch(a2);
}

// The tail of the five operations whose script is named by an offset word.
void run_spawn_script(u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
                      u32* a2, u32* a3, u32* a4, u32* a5, u32* a6)
{
    m68k::set_low(*d0, vm2_word(*a2));
    const u32 script = vm2_rel(*a2);
    *a2 += 2;
    run_setup(script, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
}

#define FX_REGS d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6
// Snaps the heading to the nearest of N directions (a half goes up), the
// index limited to lo..hi when `clamp`. D0 ends at the step between two
// directions (1,024 x 256 / N, or $00040000 where that does not fit a
// word, so that N of 1 to 4 snap every heading to 0). An N of 0 would trap
// on the division: the run ends naming the routine.
void heading_snap(bool clamp, const char* name, u32* d0, u32* d3, u32* a2, u32 a3)
{
    const u16 n = operand(a2);
    if (n == 0) qz::fatal("%s: divu.w by zero (a direction count of 0)", name);
    *d0 = 0x00040000;
    m68k::divu(*d0, n);
    const u16 h = u16(vm2_cell<u32>(a3, offsetof(Vm2Motion, heading)) >> 16);
    const u32 t = (m68k::mulu(h, n) + 0x200) >> 8;
    u16 s = u16(u16(t) >> 2);
    if (clamp) {
        const s16 lo = s16(operand(a2)), hi = s16(operand(a2));
        if (s16(s) < lo) s = u16(lo);
        if (hi < s16(s)) s = u16(hi);
    }
    *d3 = m68k::mulu(s, m68k::low(*d0)) << 8;
}

}  // namespace

// D6, D7 := the knock-back impulse less a quarter of it (arithmetic
// shifts, so -5 gives -3 and +5 gives +4).
QZ_ROUTINE(0x00515E, Op2_FxSpawnRegsImpulse34,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    const u32 ix = vm2_cell<u32>(*a3, offsetof(Vm2Motion, impulse_x));
    const u32 iy = vm2_cell<u32>(*a3, offsetof(Vm2Motion, impulse_y));
    *d6 = ix - m68k::asr(ix, 2);
    *d7 = iy - m68k::asr(iy, 2);
    run_spawn_script(FX_REGS);
}

QZ_ROUTINE(0x005172, Op2_FxSpawnRegsImpulse,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    *d6 = vm2_cell<u32>(*a3, offsetof(Vm2Motion, impulse_x));
    *d7 = vm2_cell<u32>(*a3, offsetof(Vm2Motion, impulse_y));
    run_spawn_script(FX_REGS);
}

// Operands: a byte pair (dx, dy) from the actor's position, the script's
// offset.
QZ_ROUTINE(0x00517A, Op2_FxSpawnOff,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    const u16 b = operand(a2);
    place_here(d2, d3, d4, d5, *a6, byte_dx(b), byte_dy(b));
    take_velocity(d6, d7, *a3);
    run_spawn_script(FX_REGS);
}

QZ_ROUTINE(0x00518C, Op2_FxSpawnHere,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    place_here(d2, d3, d4, d5, *a6, 0, 0);
    take_velocity(d6, d7, *a3);
    run_spawn_script(FX_REGS);
}

// D2-D5 as the script built them.
QZ_ROUTINE(0x005198, Op2_FxSpawnRegs,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    take_velocity(d6, d7, *a3);
    run_spawn_script(FX_REGS);
}

QZ_ROUTINE(0x0051F2, Op2_FxSpawnOffAbs,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    const u16 b = operand(a2);
    place_here(d2, d3, d4, d5, *a6, byte_dx(b), byte_dy(b));
    hc_Op2_FxSpawnRegsAbs(FX_REGS);
}

QZ_ROUTINE(0x005204, Op2_FxSpawnHereAbs,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    place_here(d2, d3, d4, d5, *a6, 0, 0);
    hc_Op2_FxSpawnRegsAbs(FX_REGS);
}

// Operand: the script's address, a long; left in D0.
QZ_ROUTINE(0x005210, Op2_FxSpawnRegsAbs,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    take_velocity(d6, d7, *a3);
    *d0 = vm2_long(*a2);
    *a2 += 4;
    run_setup(*d0, FX_REGS);
}

QZ_ROUTINE(0x00524C, Op2_FxPosScreenCentre, (u32* d2, u32* d3, u16* d4, u16* d5, u32* a2))
{
    *d4 = u16(u16(u32(CameraX()) >> 16) + 160);
    *d5 = u16(u16(u32(CameraY()) >> 16) + 112);
    pos_clear_heading(d2, d3);
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x005264, Op2_FxPosHere, (u32* d2, u32* d3, u16* d4, u16* d5, u32* a2, u32 a6))
{
    *d4 = vm2_cell<u16>(a6, offsetof(Vm2Obj, x));
    *d5 = vm2_cell<u16>(a6, offsetof(Vm2Obj, y));
    pos_clear_heading(d2, d3);
    vm2_dispatch(a2);
}

// The integer words of the saved position.
QZ_ROUTINE(0x005274, Op2_FxPosAnchor, (u32* d2, u32* d3, u16* d4, u16* d5, u32* a2, u32 a6))
{
    *d4 = vm2_cell<u16>(a6, offsetof(Vm2Obj, saved_x));
    *d5 = vm2_cell<u16>(a6, offsetof(Vm2Obj, saved_y));
    pos_clear_heading(d2, d3);
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x005284, Op2_FxPosDrawn, (u32* d2, u32* d3, u16* d4, u16* d5, u32* a2, u32 a6))
{
    *d4 = vm2_cell<u16>(a6, offsetof(Vm2Obj, drawn_x));
    *d5 = vm2_cell<u16>(a6, offsetof(Vm2Obj, drawn_y));
    pos_clear_heading(d2, d3);
    vm2_dispatch(a2);
}

// Operand: a byte pair (dx, dy); D1.w keeps dy.
QZ_ROUTINE(0x005294, Op2_FxPosAddB, (u16* d1, u16* d4, u16* d5, u32* a2))
{
    const u16 b = operand(a2);
    *d1 = u16(byte_dy(b));
    *d4 = u16(*d4 + byte_dx(b));
    *d5 = u16(*d5 + *d1);
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x0052A4, Op2_FxPosAddW, (u16* d4, u16* d5, u32* a2))
{
    *d4 = u16(*d4 + operand(a2));
    *d5 = u16(*d5 + operand(a2));
    vm2_dispatch(a2);
}

// As FxPosAddB with dx turned by the horizontal flip and dy by the
// vertical one, so the offset follows the way the sprite is drawn.
QZ_ROUTINE(0x0052AC, Op2_FxPosAddFlip, (u16* d1, u16* d4, u16* d5, u32* a2, u32 a5))
{
    const u16 b = operand(a2);
    const u16 attr = sprite_attr(a5);
    s16 dx = byte_dx(b);
    if (attr & k_attr_faces_left) dx = s16(-dx);
    *d1 = u16(byte_dy(b));
    if (attr & k_attr_vflip) *d1 = u16(-s16(*d1));
    *d4 = u16(*d4 + dx);
    *d5 = u16(*d5 + *d1);
    vm2_dispatch(a2);
}

// The heading goes into D3's high word; the old high word moves down.
QZ_ROUTINE(0x0052F0, Op2_FxHeadingHere, (u32* d3, u32* a2, u32 a3))
{
    const u16 h = u16(vm2_cell<u32>(a3, offsetof(Vm2Motion, heading)) >> 16);
    *d3 = u32(h) << 16 | *d3 >> 16;
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x005306, Op2_FxHeading, (u32* d3, u32* a2))
{
    *d3 = u32(operand(a2)) << 16 | *d3 >> 16;
    vm2_dispatch(a2);
}

// Operands a, b: a for an actor facing left, b otherwise.
QZ_ROUTINE(0x00530E, Op2_FxHeadingByFacing, (u32* d3, u32* a2, u32 a5))
{
    const u16 a = operand(a2), b = operand(a2);
    *d3 = u32((sprite_attr(a5) & k_attr_faces_left) ? a : b) << 16;
    vm2_dispatch(a2);
}

// Operand N.
QZ_ROUTINE(0x005320, Op2_FxHeadingSnap, (u32* d0, u32* d3, u32* a2, u32 a3))
{
    heading_snap(false, "Op2_FxHeadingSnap", d0, d3, a2, a3);
    vm2_dispatch(a2);
}

// Operands N, lo, hi: lo is applied first, so lo above hi yields hi.
QZ_ROUTINE(0x005340, Op2_FxHeadingSnapClamp, (u32* d0, u32* d3, u32* a2, u32 a3))
{
    heading_snap(true, "Op2_FxHeadingSnapClamp", d0, d3, a2, a3);
    vm2_dispatch(a2);
}

// Without a target the mark stays and the four bytes after the operation
// word are stepped over.
QZ_ROUTINE(0x005378, Op2_FxMarkPlayerTarget, (u32* a2, u32 a4))
{
    const u16 target = vm2_cell<u16>(a4, offsetof(Vm2Block, player_target));
    if (target == 0) {
        *a2 += 4;
    } else {
        const u32 rec = vm2_handle(target);
        FxMarkX() = s16(u32(PLAYER_CELL(s32, rec, x)) >> 16);
        FxMarkY() = s16(u32(PLAYER_CELL(s32, rec, y)) >> 16);
    }
    vm2_dispatch(a2);
}
