// Toy figures: the frame pickers of the figures' actor scripts (a spin of
// one or three directions, a tumble by Y speed, an inline direction), each
// going on in one drawing step, the tumble divisor, and the spin of the
// figure effects, which end once they leave the view.
#include "enhance/widescreen.h"
#include "game/actors/actors.h"
#include "game/effects/effects.h"
#include "game/framework/framework.h"
#include "game/motion/m68k_math.h"
#include "game/sprites/sprites.h"
#include "game/stage3/stage3.h"
#include "game/world/world.h"
#include "qz_routines.h"

using m68k::set_low;

namespace {

constexpr u32 k_op4_kill = 0x005406;
constexpr u16 k_look_alternate = 0x0004;  // the look alternates every 4 frames
constexpr u16 k_look_random = 0x0008;     // the look flickers at random, 8 frames of 16

struct Regs {
    u32 *d0, *d1, *d2, *d3;
    u16 *d4, *d5, *d6, *d7;
    u32* a1;
};

u16 spin_index(u32 a5, u16 turn)
{
    return u16(u16((at<Vm2Sprite>(a5)->var[0] + turn) & 127) % k_toy_directions);
}

// The look's set: 0 the first, 1 the second.
u32 look_of(u16 mode, u32* d0)
{
    if (mode & k_look_alternate) {
        set_low(*d0, u16(FrameCount() & 4));
        return u16(*d0) != 0 ? 1 : 0;
    }
    if (mode & k_look_random) {
        set_low(*d0, u16(FrameCount() & 8));
        if (u16(*d0) == 0) return 0;
        *d0 = hc_Rand_Next() & 0xFFFF0001;
        return *d0 & 1;
    }
    set_low(*d0, 0);
    return 0;
}

// The drawing step for direction index i (D1.w): the frame of that
// direction in the figure's look, changed in through the word at A1, and
// queued by depth (or behind the sorted sprites at depth 0).
void draw_index(const Regs& r, u32 a2, u32 a4, u32 a5, u32 a6)
{
    Vm2Sprite* spr = at<Vm2Sprite>(a5);
    const u16 i = u16(*r.d1);
    spr->var[0] = i;  // the direction drawn last
    *r.d4 = mem_read16(a6 + 62);
    *r.d5 = mem_read16(a6 + 66);
    const u32 look = look_of(at<Vm2Block>(a4)->var[0], r.d0);
    const u32 e = k_toy_frame_table + 240 * look + u32(s32(s16(u16(4 * i))));
    const ToyFrameEntry* entry = at<const ToyFrameEntry>(e);
    u16 frame = entry->frame;
    *r.d0 = (*r.d0 & 0xFFFFFF00) | entry->flip;
    *r.d6 = u16(((u16(spr->attr >> 8) & entry->mask) ^ entry->flip) << 8);
    set_low(*r.d2, mem_read16(*r.a1));
    u32 a0 = 0;
    hc_Spr_ChangeFrame(r.d0, &frame, r.d2, r.d3, &a0, r.a1);
    set_low(*r.d1, frame);
    mem_write16(*r.a1, frame);
    *r.a1 += 2;
    *r.d7 = spr->depth;
    qz::Flags cc{};
    u16 w0 = u16(*r.d0);
    if (*r.d7 != 0)
        hc_Spr_AddSorted(&w0, r.d1, r.d2, *r.d4, *r.d5, *r.d6, *r.d7, a0, *r.a1, a2, &cc);
    else
        hc_Spr_AddBack(&w0, r.d1, *r.d4, *r.d5, *r.d6, a0, *r.a1, &cc);
    set_low(*r.d0, w0);
}

// The Y speed plus the bias and the range, divided by the tumble divisor
// into 60 directions; a negative or too large result is direction 0.
u16 tumble_index(u32* d1, u32 a3, u32 a5)
{
    const u32 v = mem_read32(a3 + 28) + mem_read32(a3 + 40) + at<Vm2Sprite>(a5)->band_origin;
    *d1 = v;
    if (s32(v) < 0) return 0;
    const u16 divisor = at<Vm2Sprite>(a5)->band_width;
    if (divisor != 0) m68k::divu(*d1, divisor);
    return u16(*d1) <= 59 ? u16(*d1) : 0;
}

}  // namespace

QZ_ROUTINE(0x036CD4, ToyFigure_DrawSpin1,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6, u16* d7, u32* a1, u32 a2, u32 a4,
            u32 a5, u32 a6))
{
    set_low(*d1, spin_index(a5, 1));
    draw_index({d0, d1, d2, d3, d4, d5, d6, d7, a1}, a2, a4, a5, a6);
}

QZ_ROUTINE(0x036CEA, ToyFigure_DrawSpin3,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6, u16* d7, u32* a1, u32 a2, u32 a4,
            u32 a5, u32 a6))
{
    set_low(*d1, spin_index(a5, 3));
    draw_index({d0, d1, d2, d3, d4, d5, d6, d7, a1}, a2, a4, a5, a6);
}

// The range over 30: its quotient is the divisor that spreads minus the
// range to plus the range over the 60 directions.
QZ_ROUTINE(0x036D00, ToyFigure_SetTumbleDivisor, (u32* d1, u32 a5))
{
    Vm2Sprite* spr = at<Vm2Sprite>(a5);
    *d1 = u32(spr->band_origin.get());
    m68k::divs(*d1, 30);
    spr->band_width = u16(*d1);
}

QZ_ROUTINE(0x036D0E, ToyFigure_DrawByVelY,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6, u16* d7, u32* a1, u32 a2, u32 a3,
            u32 a4, u32 a5, u32 a6))
{
    set_low(*d1, tumble_index(d1, a3, a5));
    draw_index({d0, d1, d2, d3, d4, d5, d6, d7, a1}, a2, a4, a5, a6);
}

QZ_ROUTINE(0x036D2C, ToyFigure_DrawAngle,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6, u16* d7, u32* a1, u32* a2, u32 a4,
            u32 a5, u32 a6))
{
    set_low(*d1, mem_read16(*a2));
    *a2 += 2;
    draw_index({d0, d1, d2, d3, d4, d5, d6, d7, a1}, *a2, a4, a5, a6);
}

// A figure effect turns 5 directions a call while it is in the view
// (widened for the wide screen); outside it, the effect ends.
QZ_ROUTINE(0x0370DC, ToyFigure_FxSpinOrKill,
           (u32* d0, u8* d1, u16* d2, u16 d4, u16 d5, u32* a0, u32* a1, Vm4Obj* a6, qz::Flags* cc))
{
    (void)d2, (void)a1;
    const u16 l = u16(ws_win_left()), r = u16(ws_win_right());
    set_low(*d0, u16(d4 + l - u16(CullOriginX())));
    if (u16(*d0) >= u16(l + r + 368) || s16(d5) > 229) {
        qz::flow::drop_return();
        return qz::flow::jump(k_op4_kill);
    }
    a6->anim_phase = u8(u8(a6->anim_phase + 5) % k_toy_directions);
    const u32 e = k_toy_frame_table + 4 * u32(a6->anim_phase);
    const ToyFrameEntry* entry = at<const ToyFrameEntry>(e);
    a6->frame = entry->frame.get();
    const u8 attr = u8((entry->mask & u8(a6->attr >> 8) & 0x60) ^ entry->flip);
    a6->attr = u16(attr << 8 | (a6->attr & 0xFF));
    *d0 = attr;
    *d1 = entry->flip;
    *a0 = e + 4;
    *cc = qz::Flags{cc->x, (attr & 0x80) != 0, attr == 0, false, false};
}
