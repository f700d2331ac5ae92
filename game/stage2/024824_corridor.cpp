// The flight corridor on plane B: no picture changes, only each screen
// line's horizontal scroll and the plane line it shows (the per-line
// vertical raster). Perspective ramps above and below a parallax band of 32
// rows and flat rows repeat down the screen; the phases come from the
// camera's Y and the flight's forward distance.
#include "game/motion/m68k_math.h"
#include "game/stage2/stage2.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"

using namespace flight;

namespace {

constexpr u32 k_draw_corridor = 0x024900, k_fill_ramps = 0x00C73E,
              k_fill_words2 = 0x00CD7C;
constexpr u32 k_band_speeds = 0x024880;  // 32 longs, 16.16 px a frame
constexpr u32 k_distance_period = 40960;  // forward distance of one corridor repeat
constexpr u16 k_ramp_scale = 20480;       // 80 x 256: a ramp's lines per plane line, over its length

u16 w(u32 r) { return u16(r); }
s16 sw(u32 r) { return s16(u16(r)); }
void set_w(u32& r, int v) { m68k::set_low(r, u16(v)); }

// The registers of the drawing, as its pieces leave them for each other.
struct Draw {
    u32 d0, d1, d2, d3, d4, d5, d6, d7, a0, a1;
};

// A piece's n lines (D7.w) against the lines left: true when the piece
// reaches the bottom (D7.w is cut to the old count and the piece's fill
// ends the drawing).
bool last_piece(Draw& r)
{
    const s16 left = CorridorLinesLeft();
    const s16 now = s16(left - sw(r.d7));
    CorridorLinesLeft() = now;
    if (now > 0) return false;
    set_w(r.d7, left);
    return true;
}

}  // namespace

QZ_ROUTINE(0x024824, Flight_UpdateCorridor, (u32* d1, u16* d7))
{
    const u32 c = u32(Camera().y);
    CorridorPhaseY() = (0u - 0xE80000u - c - (c >> 2)) & 0x00FFFFFFu;
    u32 o = FlightDistance() + k_distance_period;
    if (o <= 0x9FFFFFFFu) m68k::divu(o, u16(k_distance_period));  // remainder high, quotient low
    CorridorShiftNear() = s32(0u - ((o >> 8) & 0xFFFF00u));
    qz::mem<s32>* rows = at<qz::mem<s32>>(k_corridor_band_rows);
    *d1 = 0u - (u32(s32(rows[0])) + (FlightDistance() << 6));
    for (int i = 0; i < k_band_rows; ++i) rows[i] = s32(u32(s32(rows[i])) + *d1 + mem_read32(k_band_speeds + 4u * i));
    *d7 = 0xFFFF;
    qz::flow::jump(k_draw_corridor);
}

QZ_ROUTINE(0x024900, Flight_DrawCorridor,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u16* d6, u32* d7, u32* a0, u32* a1, u32* a4))
{
    Draw r{*d0, *d1, *d2, *d3, *d4, *d5, *d6, *d7, k_line_scroll_b, u32(s32(sw(RasterNext())))};
    u32 band = *a4;
    CorridorLinesLeft() = k_screen_lines;
    {
        const s32 near = CorridorShiftNear(), far = near >> 2;
        CorridorShiftFar() = far;
        CorridorShiftStep() = (near - far) >> 8;
        r.d4 = m68k::asr(u32(near - far), 8);
        r.d5 = u32(far);
    }
    const u16 phase = u16(CorridorPhaseY() >> 16);
    set_w(r.d4, phase - 256);
    set_w(r.d5, (phase >> 2) + 20);

    // Leaves the drawing by the fill that writes its last lines.
    auto finish = [&](u32 fill) {
        *d0 = r.d0, *d1 = r.d1, *d2 = r.d2, *d3 = r.d3, *d4 = r.d4, *d5 = r.d5, *d6 = u16(r.d6), *d7 = r.d7;
        *a0 = r.a0, *a1 = r.a1, *a4 = band;
        qz::flow::jump(fill);
    };
    auto ramps = [&] {
        const u32 keep2 = r.d2, keep7 = r.d7;
        u16 lines = w(r.d7);
        Span_FillRamps(&r.d0, r.d1, &r.d2, r.d3, &lines, &r.a0, &r.a1);
        r.d2 = keep2, r.d7 = keep7;
    };
    // The vertical start of a ramp: (lines left + base + the skipped part)
    // in whole lines over the scaled skip, as a 16.16 value.
    auto ramp_start = [&](u32 scaled, int base) {
        u32 v = m68k::swap(scaled << 8);
        set_w(v, CorridorLinesLeft() + sw(v) + base);
        return m68k::swap(v);
    };

    for (;;) {
        // The upper ramp, from the near shift with its slope toward the far.
        set_w(r.d6, sw(r.d5) - sw(r.d4));
        if (sw(r.d4) < sw(r.d5)) {
            set_w(r.d7, sw(r.d6));
            const int t = sw(r.d4) + 128 - sw(r.d5);
            if (s16(t) < 0) set_w(r.d7, sw(r.d7) + t);
            if (s16(-sw(r.d4)) >= 0) set_w(r.d2, -sw(r.d4));
            else r.d2 = 0;
            const u16 skip = w(r.d2);
            set_w(r.d7, sw(r.d7) - s16(skip));
            if (sw(r.d7) > 0) {
                set_w(r.d0, skip);
                u32 q = k_ramp_scale;
                m68k::divu(q, w(r.d6));
                r.d2 = ramp_start(m68k::mulu(w(q), skip), -96) - 0x8000u;
                r.d3 = u32(s32(s16(w(q) - 256))) << 8;
                r.d1 = u32(s32(CorridorShiftStep()));
                m68k::divs(r.d1, sw(r.d6));
                set_w(r.d1, -sw(r.d1));
                r.d0 = m68k::muls(skip, w(r.d1));
                r.d1 = u32(s32(sw(r.d1))) << 8;
                r.d0 = (r.d0 << 8) + u32(CorridorShiftNear()) - 0x8000u;
                if (last_piece(r)) return finish(k_fill_ramps);
                ramps();
            }
        }
        r.d3 = (r.d3 & 0xFFFF0000u) | w(r.d4);
        set_w(r.d2, sw(r.d5));
        set_w(r.d4, sw(r.d4) + 128);
        set_w(r.d5, sw(r.d5) + 32);
        set_w(r.d7, sw(r.d2));

        // The band: each of its rows at its own position.
        if (sw(r.d3) >= sw(r.d2)) set_w(r.d2, sw(r.d2) - sw(r.d3));
        else r.d2 = 0;
        set_w(r.d7, sw(r.d7) - sw(r.d2));
        if (sw(r.d7) < 0) set_w(r.d2, sw(r.d2) + sw(r.d7));
        s16 b;
        if (sw(r.d5) < sw(r.d4)) {
            b = 0;
            r.d7 = 0;
        } else {
            b = s16(sw(r.d4) - sw(r.d5));
        }
        set_w(r.d7, b + sw(r.d2) + 32);
        if (s32(s16(b + sw(r.d2))) + 32 > 0) {
            band = k_corridor_band_rows - u32(s32(4 * sw(r.d2)));
            set_w(r.d3, 4 * sw(r.d2));
            set_w(r.d2, -sw(r.d2));
            set_w(r.d2, CorridorLinesLeft() + sw(r.d2) - 16);
            set_w(r.d0, u16(u32(CorridorShiftFar()) >> 16));
            // The registers as the band piece finds them: they are the
            // drawing's last when the piece ends it.
            qz::flow::Regs& g = qz::flow::g_regs;
            const u32 now[8] = {r.d0, r.d1, r.d2, r.d3, r.d4, r.d5, r.d6, r.d7};
            for (int i = 0; i < 8; ++i) g.d[i] = now[i];
            g.a[0] = r.a0, g.a[1] = r.a1, g.a[4] = band;
            u16 lines = w(r.d7);
            qz::Flags cc{};
            Flight_CopyBandLines(w(r.d2), &lines, &r.a0, &r.a1, &band, &cc);
            set_w(r.d7, lines);
        }

        // The lower ramp, from the far shift.
        set_w(r.d6, sw(r.d4) - sw(r.d5));
        if (sw(r.d5) < sw(r.d4)) {
            set_w(r.d7, sw(r.d6));
            const int t = sw(r.d4) - 128 - sw(r.d5);
            if (s16(t) >= 0) set_w(r.d2, t);
            else r.d2 = 0;
            const u16 skip = w(r.d2);
            set_w(r.d7, sw(r.d7) - s16(skip));
            if (sw(r.d7) > 0) {
                set_w(r.d0, skip);
                u32 q = k_ramp_scale;
                m68k::divu(q, w(r.d6));
                set_w(r.d3, -sw(q));
                r.d2 = ramp_start(m68k::muls(w(r.d3), skip), -17) + 0x8000u;
                r.d3 = u32(s32(s16(-sw(q) - 256))) << 8;
                r.d1 = u32(s32(CorridorShiftStep()));
                m68k::divs(r.d1, sw(r.d6));
                r.d0 = m68k::muls(skip, w(r.d1));
                r.d1 = u32(s32(sw(r.d1))) << 8;
                r.d0 = (r.d0 << 8) + u32(CorridorShiftFar()) + 0x8000u;
                if (last_piece(r)) return finish(k_fill_ramps);
                ramps();
            }
        }
        r.d3 = (r.d3 & 0xFFFF0000u) | w(r.d4);
        set_w(r.d4, sw(r.d4) + 128);
        set_w(r.d5, sw(r.d5) + 32);
        set_w(r.d7, sw(r.d4) - sw(r.d3));

        // The flat rows, at the near shift.
        if (sw(r.d3) < sw(r.d4)) {
            r.d2 = 0;
            if (sw(r.d3) < 0) {
                set_w(r.d7, sw(r.d7) + sw(r.d3));
                set_w(r.d2, -sw(r.d3));
            }
            set_w(r.d2, CorridorLinesLeft() + sw(r.d2) - k_screen_lines);
            set_w(r.d0, u16(u32(CorridorShiftNear()) >> 16));
            const u32 keep2 = r.d2, keep7 = r.d7;
            if (last_piece(r)) return finish(k_fill_words2);
            u16 lines = w(r.d7);
            Mem_FillWords2(w(r.d0), w(r.d2), &lines, &r.a0, &r.a1);
            r.d2 = keep2, r.d7 = keep7;
        }
    }
}

// One band piece: the lines' own row positions and one plane line value.
// The piece that reaches the bottom drops this routine's return, so its
// return ends the drawing.
QZ_ROUTINE(0x024ABC, Flight_CopyBandLines, (u16 d2, u16* d7, u32* a0, u32* a1, u32* a4, qz::Flags* cc))
{
    const s16 left = CorridorLinesLeft();
    const s16 now = s16(left - s16(*d7));
    *cc = m68k::sub_w(u16(left), *d7);
    CorridorLinesLeft() = now;
    if (now <= 0) {
        *d7 = u16(*d7 + now);
        qz::flow::drop_return();
    }
    if (*d7 == 0) {
        *cc = qz::Flags{cc->x, false, true, false, false};
        return;
    }
    for (u16 n = *d7; n != 0; --n) {
        mem_write16(*a0, u16(mem_read32(*a4) >> 16));
        *a0 += 2;
        *a4 += 4;
        mem_write16(*a1, d2);
        *a1 += 2;
    }
    *d7 = 0xFFFF;
    *cc = qz::Flags{cc->x, s16(d2) < 0, d2 == 0, false, false};
}
