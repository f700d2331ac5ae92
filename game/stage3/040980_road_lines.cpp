// The road renderer's line runs and row loop. A line run stores one
// horizontal and one vertical scroll word per screen line, moving up from
// the bottom, and steps both values by their 16.16 per-line steps (the
// whole parts in the low words, the fractions in A5 and A6, carried by
// word additions); the row loop goes on to the next row, or ends the run
// by writing the last record and clearing the lines above the road.
#include "game/motion/m68k_math.h"
#include "game/stage3/road_regs.h"
#include "game/stage3/stage3.h"
#include "game/video/video.h"
#include "qz_routines.h"

using namespace road;
using m68k::swap;

namespace {

// The longest row a line run draws (the run the cartridge unrolled).
constexpr int k_run_lines = 59;

u16 lo(u32 v) { return u16(v); }
void set_lo(u32& r, u16 w) { m68k::set_low(r, w); }

// w += add + carry_in as the 68000's word additions; returns the carry.
bool add_w(u32& r, u16 add, bool carry_in)
{
    const u32 sum = u32(lo(r)) + add + (carry_in ? 1 : 0);
    set_lo(r, u16(sum));
    return sum > 0xFFFF;
}

// Run set-up: steps split into whole parts (D1, D3 low words) and
// fractions (A5, A6), the fractions' accumulators in D4 and D5.
void run_form(RoadRegs& r, u16 n)
{
    r.d[7] = swap(r.d[7]);
    set_lo(r.d[7], u16(0u - 12u * n));
    r.d[4] = swap(r.d[0]);
    r.d[5] = swap(r.d[2]);
    r.a[5] = u32(s32(s16(lo(r.d[1]))));
    r.a[6] = u32(s32(s16(lo(r.d[3]))));
    r.d[1] = swap(r.d[1]);
    r.d[3] = swap(r.d[3]);
}

// n lines from the bottom of what is left, then the rows count back.
void lines(RoadRegs& r, int n)
{
    for (int j = 0; j < n; ++j) {
        r.a[0] -= 2;
        mem_write16(r.a[0], lo(r.d[0]));
        r.a[1] -= 2;
        mem_write16(r.a[1], lo(r.d[2]));
        if (j + 1 == n) break;
        add_w(r.d[0], lo(r.d[1]), add_w(r.d[4], lo(r.a[5]), false));
        add_w(r.d[2], lo(r.d[3]), add_w(r.d[5], lo(r.a[6]), false));
    }
    r.d[7] = swap(r.d[7]);
}

RoadNext loop_rows(RoadRegs& r)
{
    set_lo(r.d[7], u16(lo(r.d[7]) - 1));
    if (lo(r.d[7]) != 0xFFFF) return RoadNext::next_row;
    put_record(r, u16(r.d[6] >> 16), lo(r.d[6]), rom_w(r.a[2]));
    r.a[0] = k_line_scroll_a;
    r.a[1] = u32(s32(s16(RasterNext().get())));
    const u16 left = lo(r.d[6]);
    set_lo(r.d[7], left);
    r.cc.n = s16(left) < 0;
    r.cc.z = left == 0;
    r.cc.v = r.cc.c = false;
    if (s16(left) <= 0) return RoadNext::done;
    r.d[0] = 0;
    r.d[2] = 0;
    return RoadNext::clear;  // the lines above the road become 0
}

}  // namespace

QZ_ROUTINE(0x040980, Stage3_DrawRoadLinesRun,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32* a6, qz::Flags* cc))
{
    const RoadBinding b{{d0, d1, d2, d3, d4, d5, d6, d7}, {a0, a1, a2, a3, a4, a5, a6}, cc};
    RoadRegs r = b.load();
    lines(r, k_run_lines);
    road_continue(b, r, loop_rows(r));
}

QZ_ROUTINE(0x040C3E, Stage3_DrawRoadLoopRows,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32 a3, u32* a4, u32* a5, u32* a6, qz::Flags* cc))
{
    const RoadBinding b{{d0, d1, d2, d3, d4, d5, d6, d7}, {a0, a1, a2, &a3, a4, a5, a6}, cc};
    RoadRegs r = b.load();
    road_continue(b, r, loop_rows(r));
}

QZ_ROUTINE(0x040C64, Stage3_DrawRoadRowLines,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32 a3, u32* a4, u32* a5, u32* a6, qz::Flags* cc))
{
    const RoadBinding b{{d0, d1, d2, d3, d4, d5, d6, d7}, {a0, a1, a2, &a3, a4, a5, a6}, cc};
    RoadRegs r = b.load();
    const u16 n = lo(r.d[4]);
    if (u16(n - 1) > k_run_lines - 1)
        qz::fatal("road row of %d lines: outside the unrolled run (the 5 raw units before $040980)", int(s16(n)));
    run_form(r, n);
    lines(r, n);
    road_continue(b, r, loop_rows(r));
}
