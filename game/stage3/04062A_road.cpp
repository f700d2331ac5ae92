// The road's camera step and the road renderer's set-up and row entries.
// The renderer projects 18 road rows from the bottom of the screen upward:
// each row boundary from a RoadRowTable word (by row and road phase) bent
// by two accumulators, each row's lines interpolated with steps taken
// from the reciprocal table. Its entries hand on to each other by jumps,
// sharing a register snapshot; the line runs and the row loop are in the
// next unit.
#include "game/motion/m68k_math.h"
#include "game/players/players.h"
#include "game/stage3/road_regs.h"
#include "game/stage3/stage3.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"

using namespace road;
using m68k::muls;
using m68k::swap;

namespace {

constexpr u32 k_update_view = 0x0093DC;
constexpr u32 k_row_table = 0x040C78, k_reciprocals = 0x040ECA, k_last_row_word = 0x040EB6;
constexpr u32 k_shake_offset = 0xFFFFE016, k_sprite_origin_x = 0xFFFF9DD8, k_sprite_origin_y = 0xFFFF9DDA;

u16 hi(u32 v) { return u16(v >> 16); }
u16 lo(u32 v) { return u16(v); }
void set_lo(u32& r, u16 w) { m68k::set_low(r, w); }
void set_hi(u32& r, u16 w) { r = u32(w) << 16 | (r & 0xFFFFu); }
u32 ext(u16 w) { return u32(s32(s16(w))); }
u32 ror(u32 v, int n) { return v >> n | v << (32 - n); }
s32 clamp(s32 v, s32 lo_, s32 hi_) { return v > hi_ ? hi_ : v < lo_ ? lo_ : v; }

// The next row's accumulators (rows 1 to 16 by their running sums, row 17
// from absolute values), after the finished row's record.
void next_row(RoadRegs& r)
{
    RoadStateRec& s = RoadState();
    s.stripe = u16(s.stripe ^ 0x0100);
    put_record(r, hi(r.d[6]), lo(r.d[6]), rom_w(r.a[2]));
    if (lo(r.d[7]) != 0) {
        r.a[2] += 32;
        r.d[0] = u32(s.bend_h.get()) + u32(s.h_step.get());
        s.h_step = s32(r.d[0]);
        s.h_acc = s32(u32(s.h_acc.get()) + r.d[0]);
        r.d[0] = u32(s.v_step.get()) + u32(s.bend_v.get());
        r.d[1] = m68k::asr(r.d[0], 2);
        r.d[0] += r.d[1];
        s.v_step = s32(r.d[0]);
        s.v_acc = s32(u32(s.v_acc.get()) + r.d[0]);
    } else {
        r.a[2] = k_last_row_word;
        s.h_acc = s32(u32(s.view_offset.get()) + muls(lo(m68k::asr(u32(s.bend_h.get()), 6)), 0x2200));
        r.d[0] = u32(s.bend_v.get()) * 796u;
        r.d[1] = swap(ext(u16(s.base_line.get())) << 3);
        r.d[0] += r.d[1];
        s.v_acc = s32(r.d[0]);
    }
}

// One row: its boundary projected, its line count n and its per-line
// steps; rows with no lines on screen go on to the next row at once.
RoadNext from_row(RoadRegs& r)
{
    RoadStateRec& s = RoadState();
    for (;;) {
        const u16 t = rom_w(r.a[2]);
        set_lo(r.d[3], t);
        r.d[0] = u32(s.last_offset.get());
        r.d[1] = m68k::asr(muls(hi(u32(s.h_acc.get())), t), 6);
        s.last_offset = s32(r.d[1]);
        set_lo(r.d[2], s.last_word);
        s.last_word = t;
        r.d[4] = swap(2u * muls(hi(u32(s.v_acc.get())), t));
        set_lo(r.d[4], u16(lo(r.d[4]) - u16(s.last_line.get())));
        s.last_line = s16(s.last_line + s16(lo(r.d[4])));
        set_hi(r.d[6], u16(hi(r.d[6]) + lo(r.d[4])));
        const u16 n = u16(0u - lo(r.d[4]));
        set_lo(r.d[4], n);
        // Negating -32768 overflows and counts as greater than 0.
        if (n == 0 || (s16(n) < 0 && n != 0x8000)) return RoadNext::loop_rows;

        set_lo(r.d[5], u16(2 * n));
        const u16 rec = rom_w(r.a[3] + ext(u16(2 * n)));
        set_lo(r.d[5], rec);
        const u32 d0_old = r.d[0];
        r.d[0] = ror(r.d[0], 6);
        set_lo(r.d[0], u16(lo(r.d[0]) + 160));
        r.d[1] = muls(lo(r.d[1] - d0_old), rec);
        r.d[3] = 4u * muls(u16(t - lo(r.d[2])), rec) + 0x10000u;
        r.d[2] = ror(ext(lo(r.d[2])), 4);
        set_lo(r.d[2], u16(lo(r.d[2]) - s.stripe - lo(r.d[6])));

        set_lo(r.d[6], u16(lo(r.d[6]) - n));
        if (s16(lo(r.d[6])) >= 0) return RoadNext::row_lines;
        set_lo(r.d[4], u16(lo(r.d[6]) + n));
        if (s16(lo(r.d[4])) > 0) return RoadNext::row_lines;  // cut to the lines left

        // The screen was full before this row.
        r.d[6] = ext(lo(r.d[6]));
        set_lo(r.d[7], u16(lo(r.d[7]) - 1));
        if (lo(r.d[7]) != 0xFFFF) {
            next_row(r);
            continue;
        }
        const u16 last = rom_w(r.a[2]);
        put_record(r, hi(r.d[6]), lo(r.d[6]), last);
        r.cc.n = s16(last) < 0;
        r.cc.z = last == 0;
        r.cc.v = r.cc.c = false;
        return RoadNext::ret;
    }
}

// The run's set-up: bends clamped, odometer, phase and cycle on, the
// accumulators from the bends and the view offset, record 0.
void set_up(RoadRegs& r)
{
    RoadStateRec& s = RoadState();
    s.bend_v = clamp(s.bend_v, -0x01E00000, 0x00280000);
    r.d[0] = u32(clamp(s.bend_h, -0x00180000, 0x00180000));
    s.bend_h = s32(r.d[0]);
    set_lo(r.d[0], hi(u32(s.speed.get())));
    s.advance = s16(lo(r.d[0]));
    s.odometer = u16(s.odometer + lo(r.d[0]));
    set_lo(r.d[0], u16(s.odometer & 0x007F));
    s.phase = lo(r.d[0]);
    set_lo(r.d[0], u16(mem_read16(k_shake_offset) + 100));
    s.base_line = s16(lo(r.d[0]));
    const u16 cycle = u16(s.cycle + 4);
    s.cycle = s16(cycle) > 239 ? u16(s.cycle - 236) : cycle;
    s.origin_x = s16(192 - mem_read16(k_sprite_origin_x));
    set_lo(r.d[0], u16(31 - mem_read16(k_sprite_origin_y)));
    s.origin_y = s16(lo(r.d[0]));

    r.a[0] = k_line_scroll_b;
    r.a[1] = ext(RasterNext()) + 448;
    r.a[3] = k_reciprocals;
    r.a[4] = k_road_state;

    s.last_word = 0x1000;
    s.last_line = s.base_line.get();
    r.d[0] = u32(u16(s.base_line.get())) << 19;
    s.v_acc = s32(r.d[0]);
    s.h_acc = s.view_offset.get();
    r.d[0] = m68k::asr(u32(s.view_offset.get()) << 6, 16);
    s.last_offset = s32(r.d[0]);
    set_lo(r.d[0], u16((s.odometer * 2) & 0x0100));
    s.stripe = lo(r.d[0]);

    set_lo(r.d[1], u16(s.phase & 0x0078));
    const u16 k8 = lo(r.d[1]);
    r.a[2] = k_row_table + 32 + 30 - k8 / 4;
    r.d[0] = 0u - (muls(lo(m68k::asr(u32(s.bend_v.get()) << 6, 16)), k8) * 8u);
    s.v_step = s32(r.d[0]);
    r.d[0] = 0u - muls(lo(m68k::asr(u32(s.bend_h.get()), 7)), k8);
    s.h_step = s32(r.d[0]);
    set_lo(r.d[0], rom_w(r.a[2] - 32));

    r.d[1] = swap(2u * muls(lo(r.d[0]), u16(hi(u32(s.v_acc.get())) - 576)));
    set_lo(r.d[1], u16(lo(r.d[1]) + 295 - u16(s.base_line.get())));
    put_record(r, lo(r.d[1]), lo(r.d[1]), lo(r.d[0]));
    set_lo(r.d[7], 17);
    r.d[6] = 0x00E000E0;
}

}  // namespace

QZ_ROUTINE(0x04062A, Stage3_RoadCameraFollow, (u32* d0, u32* d1, [[maybe_unused]] u32* d2))
{
    const PlayerRec& p1 = PlayerRecOf(0);
    const PlayerRec& p2 = PlayerRecOf(1);
    set_lo(*d0, u16(SectionMode() & 0x0800));
    u32 target;
    if (lo(*d0) != 0) {
        target = 0x014A0000;
    } else if (p1.flags & k_player_present) {
        target = u32(p1.x.get());
        if (p2.flags & k_player_present) {
            *d1 = u32(p2.x.get());
            target = (target >> 1) + (*d1 >> 1);
        }
    } else if (p2.flags & k_player_present) {
        target = u32(p2.x.get());
    } else {
        *d0 = u32(p2.x.get());
        qz::flow::jump(k_update_view);
        return;
    }
    const s32 d = clamp(s32(target - 0x00A00000u - u32(Camera().x.get())), -0x30000, 0x30000);
    const u32 x = u32(clamp(s32(u32(Camera().x.get()) + u32(d)), 0x00480000, 0x01100000));
    Camera().x = s32(x);
    *d1 = m68k::asr(x, 3);
    *d0 = 0u - (x + *d1);
    RoadState().view_offset = s32(*d0);
    qz::flow::jump(k_update_view);
}

QZ_ROUTINE(0x0406CC, Stage3_DrawRoad,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32* a6, qz::Flags* cc))
{
    const RoadBinding b{{d0, d1, d2, d3, d4, d5, d6, d7}, {a0, a1, a2, a3, a4, a5, a6}, cc};
    RoadRegs r = b.load();
    set_up(r);
    road_continue(b, r, from_row(r));
}

QZ_ROUTINE(0x040830, Stage3_DrawRoadNextRow,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32 a3, u32* a4, u32* a5, u32* a6, qz::Flags* cc))
{
    const RoadBinding b{{d0, d1, d2, d3, d4, d5, d6, d7}, {a0, a1, a2, &a3, a4, a5, a6}, cc};
    RoadRegs r = b.load();
    next_row(r);
    road_continue(b, r, from_row(r));
}

QZ_ROUTINE(0x0408C8, Stage3_DrawRoadRow,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32 a3, u32* a4, u32* a5, u32* a6, qz::Flags* cc))
{
    const RoadBinding b{{d0, d1, d2, d3, d4, d5, d6, d7}, {a0, a1, a2, &a3, a4, a5, a6}, cc};
    RoadRegs r = b.load();
    road_continue(b, r, from_row(r));
}

QZ_ROUTINE(0x040942, Stage3_DrawRoadDone, ()) {}
