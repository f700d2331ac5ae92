// The cat-head boss's picture and its raster effects: plane A placed from
// the head's position each frame, then the installed raster routine (the
// sway, the curtain or the fall) refills the scroll tables; the raster
// driver's natives publish its position; the Start routines install an
// effect and the one-time V-int hook that switches the scroll mode.
#include <initializer_list>

#include "game/motion/m68k_math.h"
#include "game/motion/motion.h"
#include "game/stage3/stage3.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/kestron_platform.h"

using m68k::set_low;
using namespace cat_head;

namespace {

constexpr u32 k_vm2_enter = 0x0007FE, k_spawn_boss_unlinked = 0x008E8E;
constexpr u32 k_sway_raster = 0x03BBBC, k_curtain_raster = 0x03BC66, k_fall_raster = 0x03BCFC;
constexpr u32 k_sway_vint = 0x03BBAC, k_curtain_vint = 0x03BC56, k_fall_vint = 0x03BCEC;
constexpr u32 k_install_vscroll_b = 0x00B1A4, k_install_vscroll_a = 0x00B1AE;
constexpr u32 k_upload_lines_columns = 0x00AF8C, k_upload_planes_raster = 0x00AFBE;
constexpr u16 k_mode_start = 4, k_mode_lines_columns = 44, k_mode_planes_raster = 60;
constexpr u32 k_columns_a = 0xFFFF0000u | k_column_scroll, k_columns_b = k_columns_a + 40;
constexpr s16 k_pivot_x = 160, k_pivot_y = 104;
constexpr int k_lines = 224, k_columns = 20, k_bend_pairs = 9;
constexpr s16 k_curtain_rows = 192, k_fall_blank = 170, k_fall_rest = 54;
constexpr u16 k_below_picture = 224;  // a line value past the fall's picture

s16 view_x() { return s16(camera_word(Camera().view_x)); }
s16 view_y() { return s16(camera_word(Camera().view_y)); }
u32 raster_table() { return u32(s32(s16(RasterNext()))); }
u32 hi_or(u32 d0, u16 w) { return (d0 & 0xFFFF0000u) | w; }

void fill_words(u32* d0, u16 value, u16* d7, u32* a0)
{
    set_low(*d0, value);
    hc_Mem_FillWords(value, d7, a0);
}

}  // namespace

QZ_ROUTINE(0x03B91E, Boss_CatHead_FrameScroll, ())
{
    PlaneAHScroll() = u16(CatHeadPosX() + view_x() - 160);
    PlaneAVScroll() = u16(view_y() + 104 - CatHeadPosY());
    if (CatHeadRasterFn() != 0) qz::flow::jump(CatHeadRasterFn() & 0xFFFFFF);
}

QZ_ROUTINE(0x03B2AA, Boss_CatHead_PublishPos, (u32 a6))
{
    CatHeadPosX() = s16(mem_read16(a6 + 62));
    CatHeadPosY() = s16(mem_read16(a6 + 66));
    qz::flow::jump_script(k_vm2_enter, 0x03B2BA);
}

QZ_ROUTINE(0x03B94A, Boss_CatHead_SpawnRasterDriver, (u16 d4, u16 d5, u32* d7, u32* a2, u32 a4, u32* a6))
{
    (void)d4, (void)d5, (void)d7, (void)a4, (void)a6;
    *a2 = 0x03B956;
    qz::flow::jump(k_spawn_boss_unlinked);
}

QZ_ROUTINE(0x03B96E, Boss_CatHead_DriverCurtainY, (u32 a6))
{
    CatHeadCurtainLine() = s16(mem_read16(a6 + 66));
    qz::flow::jump_script(k_vm2_enter, 0x03B978);
}

QZ_ROUTINE(0x03BAF8, Boss_CatHead_DriverFallY, (u32 a6))
{
    CatHeadFallDepth() = s16(-mem_read16(a6 + 66));
    qz::flow::jump_script(k_vm2_enter, 0x03BB06);
}

QZ_ROUTINE(0x03BA5C, Boss_CatHead_DriverSway, (u32 a6))
{
    CatHeadSwayBend() = s32(m68k::asr(mem_read32(a6 + 66), 4));
    CatHeadSwayPhase() = s16(m68k::asr(mem_read32(a6 + 62), 6));
    qz::flow::jump_script(k_vm2_enter, 0x03BA74);
}

namespace {

// One coordinate stepped toward 0 by the step, stopping at 0.
s32 settle(s32 v, s32 step)
{
    if (v >= 0) {
        const s32 n = s32(u32(v) - u32(step));
        return n < 0 ? 0 : n;
    }
    const s32 n = s32(u32(v) + u32(step));
    return n > 0 ? 0 : n;
}

}  // namespace

// D0 = 1 while the driver is still away from the origin.
QZ_ROUTINE(0x03BAB4, Boss_CatHead_DriverSettle, (u32* d0, u32* d4, u32* d5, u32 a3, u32 a6))
{
    const s32 x = settle(s32(mem_read32(a6 + 62)), s32(mem_read32(a3 + 32)));
    const s32 y = settle(s32(mem_read32(a6 + 66)), s32(mem_read32(a3 + 40)));
    mem_write32(a6 + 62, u32(x));
    mem_write32(a6 + 66, u32(y));
    *d4 = u32(x);
    *d5 = u32(y);
    *d0 = (x != 0 || y != 0) ? 1 : 0;
}

namespace {

// The raster run from this frame on, and the hook of the next V-int.
void install(u32 raster, u32 hook)
{
    CatHeadRasterFn() = raster;
    ScrollMode() = k_mode_start;
    ScrollCustomFn() = hook;
}

}  // namespace

QZ_ROUTINE(0x03BB88, Boss_CatHead_StartSwayRaster, ())
{
    install(k_sway_raster, k_sway_vint);
    CatHeadSwayPivotX() = u16(k_pivot_x);
    CatHeadSwayPivotY() = u16(k_pivot_y);
}

QZ_ROUTINE(0x03BC3A, Boss_CatHead_StartCurtainRaster, ())
{
    install(k_curtain_raster, k_curtain_vint);
    qz::flow::jump(k_install_vscroll_b);
}

QZ_ROUTINE(0x03BCD0, Boss_CatHead_StartFallRaster, ())
{
    install(k_fall_raster, k_fall_vint);
    qz::flow::jump(k_install_vscroll_a);
}

namespace {

// A hook: the steady mode, VDP register 11 for the effect through the
// control port at A0, then the standard upload of that mode.
void switch_mode(u32 control, u16 mode, u16 reg11, u32 upload)
{
    ScrollMode() = mode;
    hw::port_write16(control, reg11);
    qz::flow::jump(upload);
}

}  // namespace

QZ_ROUTINE(0x03BBAC, Boss_CatHead_SwayVInt, (u32 a0, u32 a2))
{
    (void)a2;
    switch_mode(a0, k_mode_lines_columns, 0x8B07, k_upload_lines_columns);
}

QZ_ROUTINE(0x03BC56, Boss_CatHead_CurtainVInt, (u32 a0, u32 a1))
{
    (void)a1;
    switch_mode(a0, k_mode_planes_raster, 0x8B03, k_upload_planes_raster);
}

QZ_ROUTINE(0x03BCEC, Boss_CatHead_FallVInt, (u32 a0, u32 a1))
{
    (void)a1;
    switch_mode(a0, k_mode_planes_raster, 0x8B03, k_upload_planes_raster);
}

// Plane A sheared line by line about the line pivot and column by column
// about the column pivot, the columns bent more toward the sides; plane B
// columns at the view.
QZ_ROUTINE(0x03BBBC, Boss_CatHead_SwayRaster, (u32* d0, u32* d1, u32* d2, u32 d3, u32* d5, u32* d7, u32* a0, u32 a1))
{
    (void)d3, (void)a1;
    const s32 s = -s32(CatHeadSwayPhase());
    const s32 p = s16(CatHeadSwayPivotY()), f = s16(CatHeadSwayPivotX());
    *d0 = u32(-(p * s));
    *d1 = u32(s);
    set_low(*d7, k_lines);
    *a0 = k_line_scroll_a;
    hc_Mem_FillRamp(d0, *d1, u16(*d7), a0);

    const u16 v = PlaneAVScroll();
    *d0 = (u32(v) << 16) - u32(f * s);
    *d5 = u32(16 * s);
    *d1 = *d5;
    set_low(*d7, k_columns);
    *a0 = k_columns_a;
    hc_Mem_FillRamp(d0, *d1, u16(*d7), a0);

    u32 o = u32(CatHeadSwayBend()), w = 0;
    for (int j = 0; j < k_bend_pairs; ++j) {
        w += o;
        const u16 bend = u16(w >> 16);
        for (const u32 col : {u32(10 + j), u32(9 - j)}) {
            qz::mem<u16>& c = *at<qz::mem<u16>>(k_columns_a + 2 * col);
            c = u16(c + bend);
        }
        *d2 = m68k::asr(o, 1);
        o += *d2;
    }
    *d1 = o;
    *d0 = hi_or(w, u16(view_y()));
    set_low(*d7, k_columns);
    *a0 = k_columns_b;
    u16 n = u16(*d7);
    hc_Mem_FillWords(u16(*d0), &n, a0);
    set_low(*d7, n);
}

// Plane B's top rows squeezed into the lines above the curtain's edge.
QZ_ROUTINE(0x03BC66, Boss_CatHead_CurtainRaster,
           (u32* d0, u32* d1, u32* d2, u32 d3, u16* d6, u16* d7, u32* a0, u32 a1))
{
    (void)d3, (void)a1;
    *a0 = raster_table();
    s16 h = CatHeadCurtainLine();
    if (h <= 0) h = 1;
    if (h > k_curtain_rows) h = k_curtain_rows;
    const u16 l = camera_word(ShakePos());
    const u16 d = u16(h - l);
    u16 q;
    if (d == 0) {
        q = 0xC000;
        *d1 = 0x00BF0000;
    } else {
        q = u16(49152u / d);
        *d1 = u32(u16(q - 256)) << 8;
    }
    set_low(*d2, q);
    const u16 k = u16(l - h + k_curtain_rows);
    *d0 = u32(k) * q * 64u + 0x00F00000u;
    const u16 u = u16(k >> 2);
    *d6 = u;
    if (s16(d) <= s16(u)) {
        *d7 = k_lines;
        fill_words(d0, u16(view_y()), d7, a0);
        return;
    }
    const u16 count = u16(d - u);
    *d6 = count;
    hc_Mem_FillRamp(d0, *d1, count, a0);
    *d7 = u16(k_lines - count);
    if (s16(count) > k_lines - 1) return;
    fill_words(d0, u16(view_y()), d7, a0);
}

// Plane A's top lines blanked and the rest squeezed as the head falls; a
// negative depth darkens palette line 3 one step. Depths above 170 act as
// 170: more would wrap the blank count.
QZ_ROUTINE(0x03BCFC, Boss_CatHead_FallRaster,
           (u32* d0, u32* d1, u32* d2, u32 d3, u16* d6, u16* d7, u32* a0, u32 a1))
{
    (void)d3, (void)a1;
    *a0 = raster_table();
    PlaneBVScroll() = u16(view_y());
    s16 j = CatHeadFallDepth();
    if (j > k_fall_blank) j = k_fall_blank;
    const s8 tint = j < 0 ? s8(-2) : s8(0);
    LineTint()[3].red = tint;
    LineTint()[3].green = tint;
    LineTint()[3].blue = tint;

    const u16 b = u16(j < 0 ? k_fall_blank : k_fall_blank - j);
    const s16 kk = s16(j < 0 ? k_fall_rest : j + k_fall_rest);
    *d0 = 0xFFFF0000u;
    *d1 = 0xFFFF0000u;
    *d7 = b;
    hc_Mem_FillRamp(d0, *d1, b, a0);

    if (j < 0)
        *d0 = 19u << 16;
    else
        *d0 = u32(u16(PlaneAVScroll() - b)) << 16;

    // 43520 / depth, as a signed divide whose quotient must fit a word.
    if (j == 0) {
        *d2 = 1;
        *d1 = 0xFFA90000u;
    } else if (j > 0) {
        set_low(*d2, u16(j));
        const s32 q = 43520 / j;
        *d1 = q > 32767 ? 0xFFA90000u : u32(q * 256 - 0x10000);
    } else {
        const s32 p = -s32(j);
        set_low(*d2, u16(p));
        const s32 q = 43520 / p;
        *d1 = q > 32767 ? 0x00570000u : u32(0x10000 - q * 256);
    }
    const s32 z = j >= 0 ? (s32(j) * 286) >> 8 : ((-s32(j)) * 286) >> 7;
    const s16 rest = s16(kk - z);
    *d6 = u16(rest);
    *d7 = u16(rest);
    if (rest < 0) {
        hc_Mem_FillRamp(d0, *d1, u16(kk), a0);
        return;
    }
    hc_Mem_FillRamp(d0, *d1, u16(z), a0);
    if (rest != 0) fill_words(d0, k_below_picture, d7, a0);
}
