// Toy rings: the set-up and per-frame update (spring, flip word, rolling,
// box edges, floor contact and the figures drawn on the ring's chords),
// and the small natives of the ring's script: squash speeds, the rebound
// test, the doubled knockback and the break-up into single figures.
#include "game/actors/actors.h"
#include "game/framework/framework.h"
#include "game/motion/m68k_math.h"
#include "game/objects/objects.h"
#include "game/sprites/sprites.h"
#include "game/stage3/stage3.h"
#include "game/video/video.h"
#include "qz_routines.h"

using m68k::asr;
using m68k::muls;
using m68k::set_low;

namespace {

constexpr u32 k_vm2_enter = 0x0007FE;
constexpr u32 k_after_double_knockback = 0x037604;  // the actor script behind the code
constexpr u16 k_on_floor = 0x000B;

// The figures' frame words a routine handles: the count, but never past
// the block's end.
int figure_words(u16 count) { return count < k_ring_figures_max ? count : k_ring_figures_max; }

ToyRingBlock* ring_of(u32 a6) { return at<ToyRingBlock>(obj_address(at<Vm2Obj>(a6)->extra[0])); }
u32 ring_address(u32 a6) { return obj_address(at<Vm2Obj>(a6)->extra[0]); }

u16 sine_of(u32 angle) { return mem_read16(k_sine_base + ((angle >> 16) & 0x3FE)); }
u16 cosine_of(u32 angle) { return mem_read16(k_sine_base + 256 + ((angle >> 16) & 0x3FE)); }

u16 rotate_left(u16 w) { return u16(w << 1 | w >> 15); }
u16 rotate_right(u16 w) { return u16(w >> 1 | w << 15); }

void set_squash_speed(u32* d0, u16 word, u32 a6)
{
    *d0 = u32(s32(s16(word))) << 8;
    ring_of(a6)->squash_speed = s32(*d0);
}

// The spring: q swings about 0 under the pull, losing a quarter of its
// speed at each crossing, and rests once a crossing finds it at or under
// a pixel a frame.
void spring(ToyRingBlock* rb)
{
    s32 q = rb->squash, v = rb->squash_speed;
    const s32 k = rb->pull;
    bool crossed;
    if (q < 0) {
        v = s32(u32(v) + u32(k));
        q = s32(u32(q) + u32(v));
        crossed = q >= 0;
        if (!crossed) {
            const u32 size = rb->size;
            if (s32(u32(q) + size - asr(size, 3)) < 0) v = 0;
        }
    } else {
        v = s32(u32(v) - u32(k));
        q = s32(u32(q) + u32(v));
        crossed = q < 0;
    }
    if (crossed) {
        v = s32(u32(v) - asr(u32(v), 2));
        if (v >= -0x10000 && v <= 0x10000) v = q = 0;
    }
    rb->squash_speed = v;
    rb->squash = q;
}

void flip_word(ToyRingBlock* rb, u16 mode)
{
    if (mode & k_ring_pattern) {
        rb->pattern_timer = s16(rb->pattern_timer - 1);
        if (rb->pattern_timer < 0) {
            rb->pattern_timer = s16(rb->pattern_reload.get());
            rb->pattern = rotate_right(rb->pattern);
        }
        rb->flip = rb->pattern.get();
    } else if (mode & k_ring_random) {
        rb->flip = (FrameCount() & 0x08) && (hc_Rand_Next() & 1) ? 0xFFFF : 0;
    } else {
        rb->flip = 0;
    }
}

// 256 / whole size angle units a pixel travelled; 0 for sizes 0 and 1
// (no factor, or one that does not fit a word).
u16 roll_factor(u32 size)
{
    const u16 w = u16(size >> 16);
    if (w == 0) return 0;
    u32 r = 0x10000;
    return m68k::divu(r, w) ? u16(r) : 0;
}

void set_edges(u16 handle, s16 hw, s16 hh)
{
    HitBox* box = at<HitBox>(obj_address(handle));
    box->off_left = s16(-hw);
    box->off_top = s16(-hh);
    box->off_right = hw;
    box->off_bottom = hh;
}

}  // namespace

// --- the break-up and the squash natives ---

// Doubles the knockback impulse and goes on with the actor script behind
// this code.
QZ_ROUTINE(0x0375F6, ToyRing_DoubleKnockback, (u32 a3))
{
    Vm2Motion* m = at<Vm2Motion>(a3);
    m->impulse_x = s32(u32(m->impulse_x) << 1);
    qz::flow::jump_script(k_vm2_enter, k_after_double_knockback);
}

QZ_ROUTINE(0x03768C, ToyRing_StartBreakUp, (u32* d0, u32* d1, u32* d2, u16* d7, u32* a1, u32 a4, u32 a6))
{
    u16 w0 = u16(*d0), w2 = u16(*d2);
    hc_ToyRing_ReleaseFrames(&w0, &w2, d7, a1, a4, a6);
    const ToyRingBlock* rb = ring_of(a6);
    ScriptArgs(1) = rb->step.get();
    ScriptArgs(0) = rb->spin - asr(rb->step, 1);
    *d2 = asr(u32(rb->squash), 1);
    *d0 = rb->size - *d2;
    *d1 = rb->size + u32(rb->squash);
    ScriptArgs(2) = *d0;
    ScriptArgs(3) = *d1;
}

// One figure's place at a time into the saved position (D0 = 0), until the
// count runs out (D0 = 1).
QZ_ROUTINE(0x0376C0, ToyRing_NextFigurePos, (u32* d0, u32 a4, u32 a6))
{
    Vm2Block* b = at<Vm2Block>(a4);
    b->var[1] = u16(b->var[1] - 1);
    if (s16(b->var[1].get()) < 0) {
        b->var[1] = 0;
        *d0 = 1;
        return;
    }
    Vm2Obj* o = at<Vm2Obj>(a6);
    const u32 a = ScriptArgs(0);
    const u16 rx = u16(ScriptArgs(2) >> 16), ry = u16(ScriptArgs(3) >> 16);
    o->saved_x = mem_read32(a6 + 62) + muls(rx, cosine_of(a));
    o->saved_y = mem_read32(a6 + 66) + muls(ry, sine_of(a));
    ScriptArgs(0) = a + ScriptArgs(1);
    *d0 = 0;
}

// Gives back each figure's frame; the figure words stay as they are.
QZ_ROUTINE(0x037708, ToyRing_ReleaseFrames, (u16* d0, u16* d2, u16* d7, u32* a1, u32 a4, u32 a6))
{
    *a1 = ring_address(a6) + offsetof(ToyRingBlock, figures);
    const int n = figure_words(at<Vm2Block>(a4)->var[1]);
    for (int i = 0; i < n; ++i) {
        *d2 = mem_read16(*a1);
        *a1 += 2;
        u32 a0 = 0;
        hc_Spr_ReleaseFrame(d0, d2, &a0);
    }
    *d7 = 0xFFFF;
}

QZ_ROUTINE(0x037724, ToyRing_SetSquashSpeedArg, (u32* d0, u32 a6))
{
    set_squash_speed(d0, u16(ScriptArgs(0) >> 16), a6);
}

QZ_ROUTINE(0x03772A, ToyRing_SetSquashSpeed, (u32* d0, u32* a2, u32 a6))
{
    const u16 word = mem_read16(*a2);
    *a2 += 2;
    set_squash_speed(d0, word, a6);
}

// 1 while the ring is at or past its rest shape and not moving inward.
QZ_ROUTINE(0x03773A, ToyRing_TestRebound, (u32* d0, u32 a6))
{
    const ToyRingBlock* rb = ring_of(a6);
    *d0 = rb->squash >= 0 && rb->squash_speed >= 0 ? 1 : 0;
}

// --- set-up and update ---

// Operands: figure count, size, spring pull (1/256 px), pattern timer,
// flip pattern.
QZ_ROUTINE(0x037752, ToyRing_Init, (u32* d0, u32* d1, u32* d2, u32* a2, u32 a4, u32 a6))
{
    const u32 a0 = ring_address(a6);
    *d0 = hc_ObjPool_Clear(a0);
    ToyRingBlock* rb = at<ToyRingBlock>(a0);
    const u16 n = mem_read16(*a2);
    set_low(*d0, n);
    at<Vm2Block>(a4)->var[1] = n;
    const u16 size = mem_read16(*a2 + 2);
    set_low(*d1, size);
    rb->size = u32(size) << 16;
    rb->last_height = u32(size) << 16;
    *d2 = u32(s32(s16(mem_read16(*a2 + 4)))) << 8;
    rb->pull = s32(*d2);
    if (n == 0) qz::fatal("ToyRing_Init: divu.w by zero (a figure count of 0)");
    *d1 = (0x4000u / n) << 12;
    rb->step = *d1;
    const u16 timer = mem_read16(*a2 + 6);
    set_low(*d0, timer);
    rb->pattern_timer = s16(timer);
    rb->pattern_reload = timer;
    rb->pattern = mem_read16(*a2 + 8);
    *a2 += 10;
}

QZ_ROUTINE(0x037796, ToyRing_Update,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a1, u32 a3, u32 a4,
            u32 a5, u32 a6))
{
    ToyRingBlock* rb = ring_of(a6);
    Vm2Block* b = at<Vm2Block>(a4);
    Vm2Motion* m = at<Vm2Motion>(a3);
    const u16 mode = b->var[0];
    spring(rb);
    flip_word(rb, mode);

    const u16 f = roll_factor(rb->size);
    rb->spin = rb->spin + muls(f, u16(u32(m->vel_x) >> 8));

    const u32 size = rb->size, q = u32(rb->squash.get());
    const u32 width = size - asr(q, 1), height = size + q;
    const s16 hw = s16(asr(width, 17)), hh = s16(asr(height, 17));
    if (b->body_box[0] != 0) set_edges(b->body_box[0], hw, hh);
    if (b->attack_box[0] != 0) {
        set_edges(b->attack_box[0], hw, hh);
        if (!(mode & k_ring_pattern)) b->attack_hold = 2;
    }

    // Floor contact: on the floor the ring's bottom and the probes stay
    // put while its height changes; in the air the probes follow it.
    const u32 old = rb->last_height;
    rb->last_height = height;
    const u32 probe_a = a3 + 66, probe_b = a3 + 74;
    if (m->floor_bits & k_on_floor) {
        const u32 y = mem_read32(a6 + 66);
        const u32 moved = y + asr(old - height, 1);
        mem_write32(a6 + 66, moved);
        const u16 p = u16(mem_read16(probe_b) + u16(y >> 16) - u16(moved >> 16));
        mem_write16(probe_a, p);
        mem_write16(probe_b, p);
    } else {
        const s16 p = s16(hh + 10), before = s16(mem_read16(probe_a));
        mem_write16(probe_b, u16(before < p ? before : p));
        mem_write16(probe_a, u16(p));
    }

    // The figures, each on the middle of its chord, turned along it.
    const u16 rx = u16(width >> 16), ry = u16(height >> 16);
    const u32 x = mem_read32(a6 + 62), y = mem_read32(a6 + 66);
    const u32 step = rb->step;
    u32 a = rb->spin;
    u32 c0 = muls(rx, cosine_of(a - step)), s0 = muls(ry, sine_of(a - step));
    const u16 attr_high = u16(at<Vm2Sprite>(a5)->attr >> 8);
    *a1 = ring_address(a6) + offsetof(ToyRingBlock, figures);
    const int n = figure_words(b->var[1]);
    for (int i = 0; i < n; ++i) {
        const u32 c1 = muls(rx, cosine_of(a)), s1 = muls(ry, sine_of(a));
        const u32 xi = asr(2 * x + c0 + c1, 1), yi = asr(2 * y + s0 + s1, 1);
        u32 dx = asr(c1 - c0, 8), dy = asr(s1 - s0, 8), dir = 0;
        hc_Mot_Atan2(&dx, &dy, &dir);
        const u16 j = u16((u32(u16((u16(dir) + 512) & 0x3FE)) * 0xF00) >> 16);
        const u16 w = rb->flip;
        rb->flip = rotate_left(w);
        const u32 look = (w & 0x8000) ? k_toy_directions : 0;
        const ToyFrameEntry* e = at<const ToyFrameEntry>(k_toy_frame_table + 4 * (j + look));
        u16 frame = e->frame;
        u32 held = mem_read16(*a1), record = 0;
        hc_Spr_ChangeFrame(d0, &frame, &held, d3, &record, a1);
        mem_write16(*a1, frame);
        *a1 += 2;
        const u16 attr = u16(((attr_high & e->mask) ^ e->flip) << 8);
        qz::Flags cc{};
        hc_Spr_AddFront(d0, &frame, u16(xi >> 16), u16(yi >> 16), attr, &record, &cc);
        a += step;
        c0 = c1;
        s0 = s1;
    }
    *d0 = (width & 0xFFFF0000) | (height >> 16);
    *d1 = step;
    *d2 = c0;
    *d3 = s0;
    *d4 = x;
    *d5 = y;
    *d6 = a;
    set_low(*d7, 0xFFFF);
}
