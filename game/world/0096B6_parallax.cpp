// Parallax: scroll command lists that fill the per-line horizontal scroll
// tables band by band, each band's lines at -(position / divisor), and the
// whole-plane scroll words of a map layer.
#include <cstdint>

#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/flow.h"

namespace {

constexpr u32 k_next_cmd = 0x0097F6, k_jump_table = 0x0097FC;

// Where the view's top-left corner falls on the layer's plane.
u16 plane_x(const MapLayer& l) { return u16((l.plane_column * 8 + 16) | (l.x & 15)); }
u16 plane_y(const MapLayer& l) { return u16((l.plane_row * 8 + 16) | (l.y & 15)); }

u16 whole(s32 v) { return u16(u32(v) >> 16); }

// The plane-B tail of the camera commands.
void fill_plane_b(u32* d0, u32 d2, u32* d3, u16* d6, u16* d7, u32* a1)
{
    *d3 = (*d3 & 0xFFFF0000) | whole(ViewY());
    hc_Scroll_FillBands(d0, d2, u16(*d3), d6, d7, k_line_scroll_b, a1);
    PlaneBVScroll() = u16(*d3);
    qz::flow::jump(k_next_cmd);
}

}  // namespace

QZ_ROUTINE(0x0096B6, Scroll_SetPlaneA, (u32* d0, u32* d1, u16* d2, u32* a6))
{
    *a6 = k_layer_a;
    hc_Scroll_LayerToScroll(d0, d1, d2, *a6);
    PlaneAHScroll() = u16(*d0);
    PlaneAVScroll() = u16(*d1);
}

QZ_ROUTINE(0x0096DE, Scroll_LayerToScroll, (u32* d0, u32* d1, u16* d2, u32 a6))
{
    const MapLayer& l = LayerAt(a6);
    *d0 = u16(-plane_x(l));
    *d1 = plane_y(l);
    *d2 = l.y & 15;
}

QZ_ROUTINE(0x0097F0, Scroll_RunParallax, ())
{
    ScrollMode() = 12;
    qz::flow::jump(k_next_cmd);
}

// The command word is its entry's offset in the jump table.
QZ_ROUTINE(0x0097F6, Scroll_NextCmd, (u16* d0, u32* a5))
{
    *d0 = mem_read16(*a5);
    *a5 += 2;
    qz::flow::jump(k_jump_table + u32(s32(s16(*d0))));
}

QZ_ROUTINE(0x0097FC, ScrollJt_End, ()) {}
QZ_ROUTINE(0x009800, ScrollJt_LayerA, ()) { qz::flow::jump(0x009820); }
QZ_ROUTINE(0x009808, ScrollJt_CameraA, ()) { qz::flow::jump(0x009848); }
QZ_ROUTINE(0x009810, ScrollJt_CameraB, ()) { qz::flow::jump(0x009884); }
QZ_ROUTINE(0x009814, ScrollJt_CameraOfsB, ()) { qz::flow::jump(0x0098A2); }

// Operands: the band list, the layer.
QZ_ROUTINE(0x009820, ScrollCmd_LayerA, (u32* d0, u32* d2, u32* d3, u16* d6, u16* d7, u32* a1, u32* a5, u32* a6))
{
    *a1 = mem_read32(*a5);
    *a6 = mem_read32(*a5 + 4);
    *a5 += 8;
    hc_Scroll_BandsFromLayer(d0, d2, d3, d6, d7, k_line_scroll_a, a1, *a6);
    PlaneAVScroll() = u16(*d3);
    qz::flow::jump(k_next_cmd);
}

QZ_ROUTINE(0x009848, ScrollCmd_CameraA, (u32* d0, u32* d2, u32* d3, u16* d6, u16* d7, u32* a1, u32* a5))
{
    *a1 = mem_read32(*a5);
    *a5 += 4;
    *d2 = u32(ViewX() >> 8);
    *d3 = (*d3 & 0xFFFF0000) | whole(ViewY());
    hc_Scroll_FillBands(d0, *d2, u16(*d3), d6, d7, k_line_scroll_a, a1);
    PlaneAVScroll() = u16(*d3);
    qz::flow::jump(k_next_cmd);
}

QZ_ROUTINE(0x009884, ScrollCmd_CameraB, (u32* d0, u32* d2, u32* d3, u16* d6, u16* d7, u32* a1, u32* a5))
{
    *a1 = mem_read32(*a5);
    *a5 += 4;
    *d2 = u32(ViewX() >> 8);
    fill_plane_b(d0, *d2, d3, d6, d7, a1);
}

// Operands: the band list, a 16.16 offset added to the view's X.
QZ_ROUTINE(0x0098A2, ScrollCmd_CameraOfsB, (u32* d0, u32* d2, u32* d3, u16* d6, u16* d7, u32* a1, u32* a5))
{
    *a1 = mem_read32(*a5);
    const u32 offset = mem_read32(*a5 + 4);
    *a5 += 8;
    *d2 = u32(s32(offset + u32(ViewX())) >> 8);
    fill_plane_b(d0, *d2, d3, d6, d7, a1);
}

QZ_ROUTINE(0x0098FE, Scroll_BandsFromLayer, (u32* d0, u32* d2, u32* d3, u16* d6, u16* d7, u32 a0, u32* a1, u32 a6))
{
    const MapLayer& l = LayerAt(a6);
    *d2 = u32(plane_x(l)) << 8;
    *d3 = plane_y(l);
    *d7 = l.y & 15;
    hc_Scroll_FillBands(d0, *d2, u16(*d3), d6, d7, a0, a1);
}

// Bands from vertical position 0 down, the screen's first line at D3.w.
// An end word met before the first visible band ends the list there, with
// no line written.
QZ_ROUTINE(0x009928, Scroll_FillBands, (u32* d0, u32 d2, u16 d3, u16* d6, u16* d7, u32 a0, u32* a1))
{
    u32 band = *a1;
    s16 h = s16(mem_read16(band));
    s16 lines = s16(h - s16(d3));
    for (;;) {
        if (h == 0) {
            *d6 = k_screen_lines;
            *d7 = 0;
            *a1 = band + 2;
            return;
        }
        if (lines > 0) break;
        band += 4;
        h = s16(mem_read16(band));
        lines = s16(lines + h);
    }
    s16 count = lines;
    s16 left = s16(k_screen_lines - lines);
    u32 out = a0;
    for (;;) {
        if (left < 0) count = s16(count + left);
        const s16 divisor = s16(mem_read16(band + 2));
        if (divisor == 0) qz::fatal("Scroll_FillBands: divs.w by zero (a band divisor of 0)");
        const std::int64_t q = std::int64_t(s32(d2)) / divisor, r = std::int64_t(s32(d2)) % divisor;
        u32 v = q >= -32768 && q <= 32767 ? u32(u16(r)) << 16 | u16(q) : d2;
        v = (v & 0xFFFF0000) | u16(-u16(v));
        *d0 = v;
        *d7 = u16(count);
        hc_Mem_FillWords(u16(v), d7, &out);
        band += 4;
        if (left <= 0) break;
        count = s16(mem_read16(band));
        if (count == 0) {
            *d7 = 0;
            band += 2;
            break;
        }
        left = s16(left - count);
    }
    *d6 = u16(left);
    *a1 = band;
}
