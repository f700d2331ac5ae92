// Ballistic arcs of lobbed effects: the plan that, from a target point, an
// apex height H and a time T to the apex, works out a constant gravity and
// the launch velocities with the 68000's word divisions; its two entries
// (target from the script or from the mark); the step of one frame along
// the arc; and the heading towards the mark.
//
// The divisions keep the 68000's rules: a quotient that does not fit its
// word leaves the dividend as it was and the plan goes on with that; a zero
// divisor, which would trap on the console, ends the run.
#include "game/effects/effects.h"
#include "game/motion/m68k_math.h"
#include "qz_routines.h"

namespace {

u16 x_word(u32 a6) { return vm4_cell<u16>(a6, offsetof(Vm4Obj, x)).get(); }
u16 y_word(u32 a6) { return vm4_cell<u16>(a6, offsetof(Vm4Obj, y)).get(); }

// N and Z of a word, V and C clear, X kept.
qz::Flags word_flags(u16 w, bool x) { return qz::Flags{x, (w & 0x8000) != 0, w == 0, false, false}; }

void divu(u32& r, u16 divisor)
{
    if (divisor == 0) qz::fatal("Arc: divu.w by zero (the 68000 traps)");
    m68k::divu(r, divisor);
}

void divs(u32& r, s16 divisor)
{
    if (divisor == 0) qz::fatal("Arc: divs.w by zero (the 68000 traps)");
    m68k::divs(r, divisor);
}

// The plan, D0.w/D1.w = the target, A4 on H and T. Written into the last
// child (A5), which A6 names from then on.
void plan(u32* d0, u32* d1, u32* d6, u32* a4, u32 a5, u32* a6, qz::Flags* cc)
{
    *a6 = a5;
    const u32 obj = *a6;
    const u16 h = vm4_word(*a4), t = vm4_word(*a4 + 2);
    *a4 += 4;
    const u16 d = u16(m68k::mulu(t, u16(s16(u16(t + 1)) >> 1)));
    u32 r = u32(h) << 16;
    divu(r, d);
    const u16 g = m68k::low(r);
    VM4_FIELD(obj, radius) = s32(s16(g));
    qz::mem<s32>& vel_y = VM4_FIELD(obj, vel[3]);
    const u32 v = m68k::mulu(t, g);
    vel_y = s32(v);
    *d6 = v >> 8;
    const u16 y = y_word(obj);
    const s16 dy = s16(u16(m68k::low(*d1) - y));
    if (dy >= 0) {
        *d1 = u32(s32(dy)) << 8;
        divu(*d1, m68k::low(*d6));
    } else {
        *d1 = u32(s32(s16(u16(y - m68k::low(*d1))))) << 8;
        divu(*d1, m68k::low(*d6));
        vel_y = s32(u32(vel_y.get()) + m68k::mulu(m68k::low(*d1), g));
    }
    vel_y = s32(m68k::neg(u32(vel_y.get())));
    u32 time = *d1 + 2 * u32(t);
    m68k::set_low(*d1, u16(s16(m68k::low(*d1)) >> 2));
    time -= *d1;
    *d0 = u32(s32(s16(u16(m68k::low(*d0) - x_word(obj))))) << 8;
    divs(*d0, s16(m68k::low(time)));
    *d0 = u32(s32(s16(m68k::low(*d0)))) << 8;
    VM4_FIELD(obj, vel[2]) = s32(*d0);
    VM4_FIELD(obj, draw_x) = s16(x_word(obj));
    VM4_FIELD(obj, draw_y) = s16(y);
    *cc = word_flags(y, cc->x);
}

}  // namespace

// The heading word (+42) from the object to the mark.
QZ_ROUTINE(0x00924A, Arc_HeadAtMark, (u32* d0, u32* d1, u32* d2, u32 a6, qz::Flags* cc))
{
    m68k::set_low(*d0, u16(FxMarkX() - x_word(a6)));
    m68k::set_low(*d1, u16(FxMarkY() - y_word(a6)));
    Mot_Atan2(d0, d1, d2);
    vm4_cell<u16>(a6, offsetof(Vm4Obj, heading)) = m68k::low(*d2);
    *cc = word_flags(m68k::low(*d2), cc->x);
}

// Operands: target X, target Y, H, T.
QZ_ROUTINE(0x009266, Arc_PlanToArgs, (u32* d0, u32* d1, u32* d6, u32* a4, u32 a5, u32* a6, qz::Flags* cc))
{
    m68k::set_low(*d0, vm4_word(*a4));
    m68k::set_low(*d1, vm4_word(*a4 + 2));
    *a4 += 4;
    plan(d0, d1, d6, a4, a5, a6, cc);
}

// Operands: H, T; the target is the mark.
QZ_ROUTINE(0x00926C, Arc_PlanToMark, (u32* d0, u32* d1, u32* d6, u32* a4, u32 a5, u32* a6, qz::Flags* cc))
{
    m68k::set_low(*d0, u16(FxMarkX()));
    m68k::set_low(*d1, u16(FxMarkY()));
    plan(d0, d1, d6, a4, a5, a6, cc);
}

// Gravity into the Y velocity first, then both axes move; D4/D5 hold the
// X velocity and the new Y velocity with the new whole X and Y in their
// low words.
QZ_ROUTINE(0x0092EA, Arc_Step, (u32* d4, u32* d5, u32 a6, qz::Flags* cc))
{
    *d4 = u32(VM4_FIELD(a6, vel[2]).get());
    vm4_add_long(a6, offsetof(Vm4Obj, x), *d4);
    m68k::set_low(*d4, x_word(a6));
    *d5 = u32(VM4_FIELD(a6, radius).get()) + u32(VM4_FIELD(a6, vel[3]).get());
    VM4_FIELD(a6, vel[3]) = s32(*d5);
    vm4_add_long(a6, offsetof(Vm4Obj, y), *d5);
    m68k::set_low(*d5, y_word(a6));
    *cc = word_flags(m68k::low(*d5), cc->x);
}
