// Movement of effect objects: one step of the motion axes, the draw
// position (X/Y plus the polar offset of radius and heading), the opcodes
// that put it into registers or into the record, the fold of the polar
// part into X/Y, and the bounces of the Y velocity.
//
// The polar offset of a radius r and a heading h is r x cos h, r x sin h:
// the radius's whole part times the signed sine word of the heading's
// whole part (two heading units an entry, one turn every 1,024), a 16.16
// amount. The cosine is the word a quarter turn (256 bytes) on.
#include "game/effects/effects.h"
#include "game/motion/m68k_math.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_sine_table = 0x059B22;

// The table entry for a byte offset, through the runtime's translation.
u16 sine_entry(u32 offset) { return mem_read16(k_sine_table + offset); }

u16 whole_of(u32 record, u32 offset) { return vm4_cell<u16>(record, offset).get(); }
void set_whole(u32 record, u32 offset, u16 w) { vm4_cell<u16>(record, offset) = w; }

u32 get_long(u32 record, u32 offset) { return u32(vm4_cell<s32>(record, offset).get()); }
void set_long(u32 record, u32 offset, u32 v) { vm4_cell<s32>(record, offset) = s32(v); }

constexpr u32 k_radius = offsetof(Vm4Obj, radius), k_heading = offsetof(Vm4Obj, heading),
              k_x = offsetof(Vm4Obj, x), k_y = offsetof(Vm4Obj, y), k_vel = offsetof(Vm4Obj, vel),
              k_accel = offsetof(Vm4Obj, accel);

// The byte offset of a heading's entry: its whole part, one turn, even.
u32 heading_offset(u32 record) { return whole_of(record, k_heading) & 0x3FE; }

// D0 = r x cos, D1 = r x sin for the heading of `heading_of`; the products
// are added to the two position registers.
void add_polar(u16 r, u32 heading_of, u32* d0, u32* d1, u32* px, u32* py)
{
    const u32 offset = heading_offset(heading_of);
    *d0 = m68k::muls(r, sine_entry(offset + 256));
    *d1 = m68k::muls(r, sine_entry(offset));
    *px += *d0;
    *py += *d1;
}

// The draw position of `object` into D4/D5 (16.16); the polar part only
// when the radius's whole part is not 0 (D1 is then left as it was).
void draw_pos(u32 object, u32* d0, u32* d1, u32* d4, u32* d5)
{
    *d4 = get_long(object, k_x);
    *d5 = get_long(object, k_y);
    const u16 r = whole_of(object, k_radius);
    m68k::set_low(*d0, r);
    if (r == 0) return;
    m68k::set_low(*d1, r);
    add_polar(r, object, d0, d1, d4, d5);
}

// The whole-pixel draw position of P, with the heading of H, into P's
// saved +86/+88; D6/D7 hold it with their halves exchanged.
void save_draw_pos(u32 p, u32 h, u32* d0, u32* d1, u32* d6, u32* d7)
{
    *d6 = get_long(p, k_x);
    *d7 = get_long(p, k_y);
    const u16 r = whole_of(p, k_radius);
    m68k::set_low(*d0, r);
    if (r != 0) add_polar(r, h, d0, d1, d6, d7);
    *d6 = m68k::swap(*d6);
    *d7 = m68k::swap(*d7);
    VM4_FIELD(p, draw_x) = s16(m68k::low(*d6));
    VM4_FIELD(p, draw_y) = s16(m68k::low(*d7));
}

// Velocity += acceleration, stored; position += the new velocity. Gives
// the new velocity.
u32 step_axis(u32 object, u32 axis)
{
    const u32 v = get_long(object, k_vel + 4 * axis) + get_long(object, k_accel + 4 * axis);
    set_long(object, k_vel + 4 * axis, v);
    set_long(object, k_radius + 4 * axis, get_long(object, k_radius + 4 * axis) + v);
    return v;
}

}  // namespace

// The heading is the last child's: A5 is the running object only until a
// spawn in this turn.
QZ_ROUTINE(0x0057C0, Op4_SaveDrawPos, (u32* d0, u32* d1, u32* d6, u32* d7, u32* a4, u32 a5, u32 a6))
{
    save_draw_pos(a6, a5, d0, d1, d6, d7);
    vm4_dispatch(a4);
}

// N and Z from the whole 32-bit D7, V and C clear, X kept.
QZ_ROUTINE(0x0057F6, Op4_ChildSaveDrawPos,
           (u32* d0, u32* d1, u32* d6, u32* d7, u32* a0, u32* a4, u32 a5, qz::Flags* cc))
{
    save_draw_pos(a5, a5, d0, d1, d6, d7);
    *cc = qz::Flags{cc->x, (*d7 & 0x80000000u) != 0, *d7 == 0, false, false};
    vm4_dispatch(a4, a0);
}

// The whole parts of X and Y from the low words of D4/D5; fractions stay.
QZ_ROUTINE(0x0061FC, Op4_SetXYFromDraw, (u16 d4, u16 d5, u32* a4, u32 a6))
{
    set_whole(a6, k_x, d4);
    set_whole(a6, k_y, d5);
    vm4_dispatch(a4);
}

// D4/D5 = the 16.16 draw position, as the X/Y of a following spawn.
QZ_ROUTINE(0x006238, Op4_SpawnAtDrawPos, (u32* d0, u32* d1, u32* d4, u32* d5, u32* a4, u32 a6))
{
    VM4_CalcDrawPos(d0, d1, d4, d5, a6);
    vm4_dispatch(a4);
}

// D4/D5 = the draw position in whole pixels (low words), fractions above.
QZ_ROUTINE(0x006240, Op4_CalcDrawPos, (u32* d0, u32* d1, u32* d4, u32* d5, u32* a4, u32 a6))
{
    VM4_CalcDrawPos(d0, d1, d4, d5, a6);
    *d4 = m68k::swap(*d4);
    *d5 = m68k::swap(*d5);
    vm4_dispatch(a4);
}

QZ_ROUTINE(0x00624C, VM4_CalcDrawPos, (u32* d0, u32* d1, u32* d4, u32* d5, u32 a6))
{
    draw_pos(a6, d0, d1, d4, d5);
}

// Halving toward minus infinity, then reversed.
QZ_ROUTINE(0x006276, Op4_BounceY, (u32* d0, u32* a4, u32 a6))
{
    *d0 = m68k::neg(m68k::asr(get_long(a6, k_vel + 12), 1));
    set_long(a6, k_vel + 12, *d0);
    vm4_dispatch(a4);
}

// One step of all four axes, then the whole-pixel draw position into the
// low words of D4/D5. The saved +86/+88 are not touched.
QZ_ROUTINE(0x006286, Op4_Move,
           (u32* d0, u32* d1, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a4, u32 a6))
{
    *d0 = step_axis(a6, 0);
    *d1 = step_axis(a6, 1);
    *d6 = step_axis(a6, 2);
    *d7 = step_axis(a6, 3);
    draw_pos(a6, d0, d1, d4, d5);
    *d4 = m68k::swap(*d4);
    *d5 = m68k::swap(*d5);
    vm4_dispatch(a4, a0);
}

// One step of radius and heading; the draw position adds only the whole
// parts of the products to those of X and Y (no fraction carries).
QZ_ROUTINE(0x0062E2, Op4_MovePolar, (u32* d0, u32* d4, u32* d5, u32* a4, u32 a6))
{
    step_axis(a6, 0);
    *d0 = step_axis(a6, 1);
    const u32 offset = heading_offset(a6);
    m68k::set_low(*d0, u16(offset));
    const u16 r = whole_of(a6, k_radius);
    *d4 = m68k::swap(m68k::muls(r, sine_entry(offset + 256)));
    *d5 = m68k::swap(m68k::muls(r, sine_entry(offset)));
    m68k::set_low(*d4, u16(m68k::low(*d4) + whole_of(a6, k_x)));
    m68k::set_low(*d5, u16(m68k::low(*d5) + whole_of(a6, k_y)));
    vm4_dispatch(a4);
}

QZ_ROUTINE(0x00632E, Op4_MoveXY, (u32* d0, u16* d4, u16* d5, u32* a0, u32* a4, u32 a6))
{
    step_axis(a6, 2);
    *d0 = step_axis(a6, 3);
    *d4 = whole_of(a6, k_x);
    *d5 = whole_of(a6, k_y);
    vm4_dispatch(a4, a0);
}

QZ_ROUTINE(0x00634E, Op4_LoadXY, (u16* d4, u16* d5, u32* a0, u32* a4, u32 a6))
{
    *d4 = whole_of(a6, k_x);
    *d5 = whole_of(a6, k_y);
    vm4_dispatch(a4, a0);
}

// The polar offset goes into X/Y and the whole part of the radius
// velocity, along the heading, into the X/Y velocities; the radius and its
// velocity and acceleration become 0. The draw position stays.
QZ_ROUTINE(0x00635A, Op4_PolarToXY, (u32* d0, u32* d1, u32* a0, u32* a4, u32 a6))
{
    u32 x = get_long(a6, k_x), y = get_long(a6, k_y);
    add_polar(whole_of(a6, k_radius), a6, d0, d1, &x, &y);
    set_long(a6, k_x, x);
    set_long(a6, k_y, y);
    u32 vx = get_long(a6, k_vel + 8), vy = get_long(a6, k_vel + 12);
    add_polar(whole_of(a6, k_vel), a6, d0, d1, &vx, &vy);
    set_long(a6, k_vel + 8, vx);
    set_long(a6, k_vel + 12, vy);
    set_long(a6, k_radius, 0);
    set_long(a6, k_vel, 0);
    set_long(a6, k_accel, 0);
    vm4_dispatch(a4, a0);
}

// Y velocity = -(h + the high word of h, unsigned, x q) with h the halved
// velocity and q the low 14 bits of a random word.
QZ_ROUTINE(0x0063E2, Op4_BounceYRandom, (u32* d0, u32* d1, u32* a4, u32 a6))
{
    const u16 q = u16(hc_Rand_Next()) & 0x3FFF;
    *d1 = m68k::asr(get_long(a6, k_vel + 12), 1);
    *d0 = m68k::neg(m68k::mulu(u16(*d1 >> 16), q) + *d1);
    set_long(a6, k_vel + 12, *d0);
    vm4_dispatch(a4);
}
