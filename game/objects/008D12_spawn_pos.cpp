// Spawns at a position computed for the calling actor: the screen's centre,
// an offset from the camera, the actor's anchor, drawn or own position, or
// an offset from the actor that follows its facing. Actor scripts reach them
// through their native-call operation with A2 at the inline operands: the
// address of a spawn routine (its low 24 bits are called, the whole long is
// its A0), the position operands of some, then the spawn routine's own
// operands, which it reads from A1 and steps past. The script goes on at the
// A1 the spawn routine leaves; A3-A6 are saved on the 68000 stack around the
// call and A0, D2, D3 and D6 come back as they were.
#include "enhance/widescreen.h"
#include "game/actors/actors.h"
#include "game/objects/objects.h"
#include "game/sprites/sprites.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

namespace {

// Kind 2 of the wide view's placement notes: a spawn at a camera offset.
constexpr int k_place_camera_offset = 2;

s16 camera_x_px() { return s16(u32(CameraX()) >> 16); }
s16 camera_y_px() { return s16(u32(CameraY()) >> 16); }

u16 word_at(u32* a2)
{
    const u16 w = mem_read16(*a2);
    *a2 += 2;
    return w;
}

u32 long_at(u32* a2)
{
    const u32 v = mem_read32(*a2);
    *a2 += 4;
    return v;
}

void set_low(u32* r, s32 v) { *r = (*r & 0xFFFF0000) | u16(v); }

// The common end: the spawn routine R called with A1 = A2 = its operands,
// A0 = R, A3-A6 pushed as a block (A3 lowest) and popped back after it.
void run_spawn(u32 routine, u32* d0, u32* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32* a2, u32* a3, u32* a4,
               u32* a5, u32* a6)
{
    *a1 = *a2;
    qz::flow::push_long(*a6);
    qz::flow::push_long(*a5);
    qz::flow::push_long(*a4);
    qz::flow::push_long(*a3);
    u32 a0 = routine, b2 = *a1, b3 = *a3, b4 = *a4, b5 = *a5, b6 = *a6;
    SpawnRoutineFn(routine & 0xFFFFFF, d0, d1, d4, d5, d7, &a0, a1, &b2, &b3, &b4, &b5, &b6);
    *a2 = *a1;
    *a3 = qz::flow::pop_long();
    *a4 = qz::flow::pop_long();
    *a5 = qz::flow::pop_long();
    *a6 = qz::flow::pop_long();
}

// A spawn at (x, y), the spawn routine the only operand.
void spawn_at(s32 x, s32 y, u32* d0, u32* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32* a2, u32* a3, u32* a4,
              u32* a5, u32* a6)
{
    const u32 routine = long_at(a2);
    set_low(d4, x);
    set_low(d5, y);
    run_spawn(routine, d0, d1, d4, d5, d7, a1, a2, a3, a4, a5, a6);
}

const Vm2Obj& actor(u32 a6) { return *at<const Vm2Obj>(a6); }

}  // namespace

QZ_ROUTINE(0x008D12, Spawn_AtScreenCentre,
           (u32* d0, u32* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_at(camera_x_px() + 160, camera_y_px() + 112, d0, d1, d4, d5, d7, a1, a2, a3, a4, a5, a6);
}

// Operands: the routine, then the screen X and Y. A screen X left of the
// 320-pixel screen or at 320 and beyond is moved further out by the wide
// view's placement hooks (0 on a 4:3 screen), so that the spawn comes in
// beyond the widened edges.
QZ_ROUTINE(0x008D34, Spawn_AtCameraOfs,
           (u32* d0, u32* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    const u32 routine = long_at(a2);
    const s16 x = s16(word_at(a2)), y = s16(word_at(a2));
    const int moved = x > 319 ? ws_place_right() : x < 0 ? -ws_place_left() : 0;
    ws_note_place(k_place_camera_offset, unsigned(s32(x)), moved, 0, int(routine));
    set_low(d4, x + moved + camera_x_px());
    set_low(d5, y + camera_y_px());
    run_spawn(routine, d0, d1, d4, d5, d7, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x008D52, Spawn_AtAnchor,
           (u32* d0, u32* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    const Vm2Obj& a = actor(*a6);
    spawn_at(s32(a.saved_x >> 16), s32(a.saved_y >> 16), d0, d1, d4, d5, d7, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x008D5C, Spawn_AtDrawPos,
           (u32* d0, u32* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    const Vm2Obj& a = actor(*a6);
    spawn_at(s16(a.drawn_x), s16(a.drawn_y), d0, d1, d4, d5, d7, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x008D66, Spawn_AtOwnPos,
           (u32* d0, u32* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    const Vm2Obj& a = actor(*a6);
    spawn_at(s16(a.x), s16(a.y), d0, d1, d4, d5, d7, a1, a2, a3, a4, a5, a6);
}

// Operands: the routine, then an offset from the actor, each half negated
// while the sprite (A5) is flipped that way. D0.w goes on to the spawn
// routine holding the vertical offset as applied.
QZ_ROUTINE(0x008D80, Spawn_AtOwnOfs,
           (u32* d0, u32* d1, u32* d4, u32* d5, u32* d7, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    const u32 routine = long_at(a2);
    const Vm2Obj& a = actor(*a6);
    const u16 attr = at<const Vm2Sprite>(*a5)->attr;
    set_low(d4, a.x);
    set_low(d5, a.y);
    u16 ofs = word_at(a2);
    if (attr & k_attr_faces_left) ofs = u16(-ofs);
    set_low(d4, s16(*d4) + s16(ofs));
    ofs = word_at(a2);
    if (attr & k_attr_vflip) ofs = u16(-ofs);
    set_low(d5, s16(*d5) + s16(ofs));
    set_low(d0, s16(ofs));
    run_spawn(routine, d0, d1, d4, d5, d7, a1, a2, a3, a4, a5, a6);
}
