// Filled triangles and discs drawn into the span line tables: per display
// line a left-edge word (A0, the plane's horizontal scroll) and a row word
// (A1, the plane's vertical scroll, choosing the row of a prepared picture
// whose width is the span's). Lines a shape does not cover are cleared so
// that they show picture row 0.
#include <utility>

#include "game/framework/framework.h"
#include "qz_routines.h"
#include "runtime/flow.h"

namespace {

constexpr u32 k_one = 0x10000;  // 1.0 in 16.16
constexpr int k_lines = 224;

void set_low(u32& r, u16 v) { r = (r & 0xFFFF0000u) | v; }
u32 swap_halves(u32 v) { return v << 16 | v >> 16; }

// The rasteriser's copy of D0-D7 and A0-A3, written back when it ends.
struct TriRegs {
    u32 d[8];
    u32 a[4];
};

// A line count in a register's low word, cut to the lines still unwritten.
void cap_lines(u32& reg)
{
    const s16 left = SpanLinesLeft();
    if (s16(reg) > left) set_low(reg, u16(left));
}

// The dither phase word: the lines left with the frame's toggle added to
// its low byte; bit 0 set means the first line's left word is made odd.
u16 phase_of(u16 lines_left) { return u16((lines_left & 0xFF00) | u8(lines_left + FrameToggle())); }

// Clears count lines from row word `row` down, left words 0.
void clear_lines(TriRegs& r, u16 row, u16 count)
{
    u16 d7 = count;
    hc_Span_ClearLines(0, &row, &d7, &r.a[0], &r.a[1]);
    set_low(r.d[7], d7);
}

// The plain fill of D7 lines: left ramp D0 by D1, row ramp D2 by D3.
void fill_plain(TriRegs& r)
{
    u16 d7 = u16(r.d[7]);
    hc_Span_FillRamps(&r.d[0], r.d[1], &r.d[2], r.d[3], &d7, &r.a[0], &r.a[1]);
    set_low(r.d[7], d7);
}

// The dithered fill of D7 lines, its form chosen by the phase of the lines
// left before them (kept in D4).
void fill_dithered(TriRegs& r, u16 lines_left)
{
    set_low(r.d[4], phase_of(lines_left));
    u16 d5 = u16(r.d[5]), d7 = u16(r.d[7]);
    if (r.d[4] & 1)
        hc_Span_FillRampsDither1(&r.d[0], r.d[1], &r.d[2], r.d[3], &r.d[4], &d5, &d7, &r.a[0], &r.a[1]);
    else
        hc_Span_FillRampsDither0(&r.d[0], r.d[1], &r.d[2], r.d[3], &r.d[4], &d5, &d7, &r.a[0], &r.a[1]);
    set_low(r.d[5], d5);
    set_low(r.d[7], d7);
}

// One part of the triangle: count lines (cut to those left) stepping the
// left edge by `left_step` and the row word by `width_step` less one line.
void fill_part(TriRegs& r, bool dither, u16 count, u32 left_step, u32 width_step)
{
    set_low(r.d[7], count);
    cap_lines(r.d[7]);
    const u16 n = u16(r.d[7]);
    if (n == 0) return;
    const u16 before = u16(SpanLinesLeft());
    SpanLinesLeft() = s16(before - n);
    r.d[1] = left_step;
    r.d[3] = width_step - k_one;
    if (dither)
        fill_dithered(r, before);
    else
        fill_plain(r);
}

struct Vertex {
    s16 x, y;
};

// Higher first; on one line the greater x first.
bool before(const Vertex& p, const Vertex& q) { return p.y < q.y || (p.y == q.y && p.x > q.x); }

// An edge's step in 16.16 from the quotient's low word; an overflowing
// quotient leaves the dividend, whose low word stands in for it.
u32 edge_quotient(s32 dividend, s16 height)
{
    if (height == 0) qz::fatal("Span_DrawTriangle: divs.w by zero");
    return u32(s32(s16(u16(divs_w(u32(dividend), height)))));
}

void draw_triangle(TriRegs& r, bool dither)
{
    SpanLinesLeft() = k_lines;
    const TriVertex* tv = TriVertices();
    Vertex p[3] = {{tv[0].x, tv[0].y}, {tv[1].x, tv[1].y}, {tv[2].x, tv[2].y}};
    set_low(r.d[0], u16(p[0].x)), set_low(r.d[2], u16(p[0].y));
    set_low(r.d[1], u16(p[1].x)), set_low(r.d[7], u16(p[1].y));
    set_low(r.d[4], u16(p[2].x)), set_low(r.d[6], u16(p[2].y));
    if (before(p[1], p[0])) std::swap(p[0], p[1]);
    if (before(p[2], p[1])) std::swap(p[1], p[2]);
    if (before(p[1], p[0])) std::swap(p[0], p[1]);
    const Vertex &A = p[0], &B = p[1], &C = p[2];
    const s16 H = s16(C.y - A.y), h1 = s16(B.y - A.y), h2 = s16(C.y - B.y);

    if (H > 0 && A.y <= 223) {
        const s32 dx_ab = s16(B.x - A.x), dx_ac = s16(C.x - A.x), dx_bc = s16(C.x - B.x);
        const u32 s_ab = h1 == 0  ? u32(dx_ab) << 16
                         : h1 <= 8 ? edge_quotient(dx_ab * 32, h1) * 2048
                                   : edge_quotient(dx_ab * 256, h1) * 256;
        const u32 s_ac = edge_quotient(dx_ac * 256, H) * 256;
        const u32 s_bc = h2 == 0 ? u32(dx_bc) << 16 : edge_quotient(dx_bc * 256, h2) * 256;

        u32 l1, l2, w1, w2, x = u32(s32(A.x)) << 16;
        if (s32(s_ac) > s32(s_ab)) {  // B left of the long edge
            l1 = s_ab, l2 = s_bc, w1 = s_ac - s_ab, w2 = s_ac - s_bc;
            if (h1 == 0) x += s_ab;  // a flat top starts at B
        } else {
            l1 = l2 = s_ac, w1 = s_ab - s_ac, w2 = s_bc - s_ac;
        }
        if (dither) w1 = u32(s32(w1) >> 1), w2 = u32(s32(w2) >> 1);
        r.d[4] = l2, r.d[5] = w2;

        u32 row;
        u16 upper = u16(h1), lower = u16(h2);
        bool draw = true;
        if (A.y >= 0) {
            SpanLinesLeft() = s16(SpanLinesLeft() - A.y);
            clear_lines(r, 0, u16(A.y));
            row = swap_halves(u32(1 - s32(A.y)));
            if (h1 == 0) row += w1;
        } else if (B.y >= 0) {  // the apex above the screen
            const u32 k = u16(-A.y);
            r.a[2] = l1 * k, r.a[3] = w1 * k;
            x += r.a[2];
            row = r.a[3] + k_one;
            upper = u16(B.y);
        } else {  // the upper part wholly above
            const u32 k2 = u16(-B.y);
            r.a[2] = l1 * u32(u16(h1)) + l2 * k2;
            r.a[3] = w2 * k2 + (h1 == 0 ? w1 : w1 * u32(u16(h1)));
            x += r.a[2];
            row = r.a[3] + k_one;
            upper = 0;
            lower = u16(C.y);
            draw = C.y > 0;
        }
        if (draw) {
            r.d[0] = x, r.d[2] = row;
            fill_part(r, dither, upper, l1, w1);
            set_low(r.d[6], lower);
            fill_part(r, dither, lower, l2, w2);
        }
    }

    // Every line left shows picture row 0.
    const s16 left = SpanLinesLeft();
    if (left > 0) {
        u16 row = u16(left - k_lines), d7 = u16(left);
        r.d[0] = 0;
        hc_Span_ClearLines(0, &row, &d7, &r.a[0], &r.a[1]);
        set_low(r.d[2], row);
        set_low(r.d[7], d7);
    }
}

// A disc line merged into what the line holds: X the left word there, C
// its width code (the row word plus the line: 0 for a cleared line). The
// union is taken by the left edges and the far ends, in half-widths.
void merge_line(u32 left_at, u32 row_at, s16 y, s16 h, s16 cx, bool odd)
{
    s16 l = s16(cx - h);
    l = odd ? s16(l | 1) : s16(l & ~1);
    const s16 x = s16(mem_read16(left_at));
    const u16 row = mem_read16(row_at);
    const s16 c = s16(row + y);
    const s16 d = s16(s16(l - x) >> 1);
    if (c == 0) {
        mem_write16(left_at, u16(l));
        mem_write16(row_at, u16(row + h));
    } else if (l >= x) {
        const s16 grow = s16(h + d - c);
        if (grow >= 0) mem_write16(row_at, u16(row + grow));
    } else {
        mem_write16(left_at, u16(l));
        if (s16(c - h - d) < 0)
            mem_write16(row_at, u16(row + h - c));
        else
            mem_write16(row_at, u16(row - d));
    }
}

u16 radius_of(u16 d0) { return s16(d0) < 0 ? u16(-d0) : d0; }

u32 circle_entry(int j) { return k_circle_table + u32(2 * j); }

}  // namespace

QZ_ROUTINE(0x00F96A, Span_ClearScreen, (u32* d0, u32* d2, u16* d7, u32* a0, u32* a1))
{
    *d0 = 0, *d2 = 0, *d7 = k_lines;
    u16 row = 0;
    hc_Span_ClearLines(0, &row, d7, a0, a1);
    *d2 = row;
}

QZ_ROUTINE(0x00FBA4, Span_ClearScreenAlt, (u32* d0, u32* d2, u16* d7, u32* a0, u32* a1))
{
    hc_Span_ClearScreen(d0, d2, d7, a0, a1);
}

QZ_ROUTINE(0x00F976, Span_DrawTriangle,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3))
{
    TriRegs r{{*d0, *d1, *d2, *d3, *d4, *d5, *d6, *d7}, {*a0, *a1, *a2, *a3}};
    draw_triangle(r, false);
    *d0 = r.d[0], *d1 = r.d[1], *d2 = r.d[2], *d3 = r.d[3], *d4 = r.d[4], *d5 = r.d[5], *d6 = r.d[6];
    *d7 = r.d[7], *a0 = r.a[0], *a1 = r.a[1], *a2 = r.a[2], *a3 = r.a[3];
}

// D3, D6, A2 and A3 are kept for the caller.
QZ_ROUTINE(0x00FBB0, Span_DrawTriangleDither,
           (u32* d0, u32* d1, u32* d2, u32* d4, u32* d5, u32* d7, u32* a0, u32* a1))
{
    TriRegs r{{*d0, *d1, *d2, 0, *d4, *d5, 0, *d7}, {*a0, *a1, 0, 0}};
    draw_triangle(r, true);
    *d0 = r.d[0], *d1 = r.d[1], *d2 = r.d[2], *d4 = r.d[4], *d5 = r.d[5], *d7 = r.d[7];
    *a0 = r.a[0], *a1 = r.a[1];
}

// A midpoint circle filling the half-width table from both ends at once.
QZ_ROUTINE(0x010122, Span_BuildCircle, (u16 d0, u32* d2, u32* d3, u16* d4))
{
    const s16 r = s16(radius_of(d0));
    s16 x = r, e = s16(4 * r - 2), s = e, y = 0, d = -2;
    int t = 0, b = r + 1;
    do {
        mem_write16(circle_entry(t), u16(y));
        do {
            --b;
            mem_write16(circle_entry(b), u16(x));
            d = s16(d + 4);
            y = s16(y + 1);
            e = s16(e - d);
        } while (e >= 0);
        e = s16(e + s);
        ++t;
        s = s16(s - 4);
        x = s16(x - 1);
    } while (y <= x);
    *d2 = u16(e);
    *d3 = 0xFFFF0000u | u16(d);
    *d4 = u16(s);
}

// The disc of radius |D0| (its table built for that radius) about line D2,
// x D1: the upper half takes the table forwards from the top line to the
// centre line, the lower half backwards from the line below, so it covers
// 2r + 2 lines; a disc whose centre is on or above line 0 has its lower
// half start on the centre line. Lines past 223 are not drawn. D3, D4 and
// D7 are left with the first line and the two halves' counts, A2 with the
// last entry read and A3 with the table's end.
QZ_ROUTINE(0x00FE0E, Span_DrawDiscDither,
           (u16 d0, u16 d1, u16 d2, u16* d3, u16* d4, u32* d5, u32* d6, u16* d7, u32* a0, u32* a1, u32* a2,
            u32* a3))
{
    const int r = radius_of(d0), cy = s16(d2), top = cy - r;
    const s16 cx = s16(d1);
    *d6 = 0;
    *d5 = (*d5 & 0xFFFF0000u) | 0xFFFE;
    *a3 = circle_entry(r + 1);
    *d3 = u16(top);
    const u32 left0 = *a0, row0 = *a1;  // line 0
    const u8 toggle = FrameToggle();
    int upper = 0, lower = 0;
    auto line = [&](int y, int entry) {
        *a2 = circle_entry(entry);
        merge_line(left0 + u32(2 * y), row0 + u32(2 * y), s16(y), s16(mem_read16(*a2)), cx, ((y + toggle) & 1) != 0);
        *a0 = left0 + u32(2 * y + 2), *a1 = row0 + u32(2 * y + 2);
    };
    if (top <= 223) {
        if (top > 0) *a0 = left0 + u32(2 * top), *a1 = row0 + u32(2 * top);
        if (cy > 0) {
            for (int y = top < 0 ? 0 : top; y <= cy && y <= 223; ++y, ++upper) line(y, y - top);
            for (int y = cy + 1; y <= cy + r + 1 && y <= 223; ++y, ++lower) line(y, r - (y - cy - 1));
        } else if (cy + r > 0) {
            for (int y = 0; y <= cy + r && y <= 223; ++y, ++lower) line(y, r + cy - y);
        }
    }
    *d4 = u16(upper);
    *d7 = u16(lower);
}

QZ_ROUTINE(0x01010A, Span_ClearDrawDisc,
           (u16 d0, u16 d1, u16 d2, u16* d3, u16* d4, u32* d5, u32* d6, u16* d7, u32* a0, u32* a1, u32* a2,
            u32* a3))
{
    u32 left = *a0, row_at = *a1;
    u16 row = 0, count = k_lines;
    hc_Span_ClearLines(0, &row, &count, &left, &row_at);
    *d7 = count;
    hc_Span_DrawDiscDither(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3);
}
