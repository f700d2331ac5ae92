// Stage 3's scroll effects: the spotted room's swaying plane A (a line
// shear and a column shear that together turn the plane by a small angle,
// with the top and bottom bands drifting in perspective) and the card hall's
// floor ramp (the nearer a floor line, the faster it scrolls with the view).
// They only fill the scroll tables; the V-int sends them.
#include "game/motion/m68k_math.h"
#include "game/stage3/stage3.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

u16 hi(u32 v) { return u16(v >> 16); }

// The column words as the routine's short addresses give them.
constexpr u32 k_columns_a = 0xFF000000u | k_column_scroll, k_columns_b = k_columns_a + 40;
// The two line tables side by side: the only words the card hall's ramp
// may write whatever the view Y.
constexpr u32 k_line_tables_end = k_line_scroll_b + 2 * k_screen_lines;

// A run of line words from *a0: the high word of d0, then d0 += *d1 and
// *d1 += d2 after each. Words outside the two line tables are dropped.
void ramp_in_tables(u32* d0, u32* d1, u32 d2, int count, u32* a0)
{
    for (int i = 0; i < count; ++i) {
        const u32 a = *a0 & 0x00FFFFFFu;
        if (a >= (k_line_scroll_a & 0x00FFFFFFu) && a < (k_line_tables_end & 0x00FFFFFFu))
            mem_write16(*a0, hi(*d0));
        *a0 += 2;
        *d0 += *d1;
        *d1 += d2;
    }
}

}  // namespace

QZ_ROUTINE(0x040258, Stage3_SpottedRoomInitScroll, ())
{
    ScrollMode() = 0x2C;
    SpottedRoomSway().angle = 0x0B00;
    SpottedRoomSway().speed = 0x0020;
}

QZ_ROUTINE(0x040272, Stage3_SpottedRoomScroll,
           (u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* a2, u32* a3))
{
    SpottedRoomSwayRec& s = SpottedRoomSway();
    const s16 speed = s16(s.speed + (s.angle < 0 ? 4 : -4));
    s.speed = speed;
    const s16 angle = s16(s.angle + speed);
    s.angle = angle;
    const u32 a = u32(s32(angle));

    if (s.drift_speed >= -0x3FFFF) s.drift_speed = s.drift_speed - 0x1000;
    s32 p = s32(u32(s.drift_pos.get()) + u32(s.drift_speed.get()));
    if (p > 0x27FFFF) p -= 0x500000;
    if (p < -0x27FFFF) p += 0x500000;
    s.drift_pos = p;
    const u32 q = u32(s32(s16(p / 146)));
    u32 band = u32(p) - 0x200000;

    // Per line: the band term plus (L - 112) x a.
    u32 shear = 0u - 112u * a;
    u32 out = 0;
    *a2 = k_line_scroll_a;
    for (int line = 0; line < k_screen_lines; ++line) {
        out = m68k::swap(band + shear);
        mem_write16(*a2, u16(out));
        *a2 += 2;
        shear += a;
        if (line < 88)
            band -= q;
        else if (line >= 136)
            band += q;
    }
    // Per 16-px column: 16 px down plus (16 c - 168) x a.
    u32 col = 0x100000u - 168u * a;
    *a3 = k_columns_a;
    for (int c = 0; c < 20; ++c) {
        mem_write16(*a3, hi(col));
        *a3 += 2;
        col += 16u * a;
    }
    *d1 = 16u * a;
    *d2 = 112u * a;
    *d3 = q;
    *d4 = band;
    *d5 = out;
    *d6 = col;
    // A3 ends at plane B's columns, the end of plane A's.
    *a3 = k_columns_b;
}

QZ_ROUTINE(0x040460, Stage3_CardHallFloorScroll,
           (u32* d0, u32* d1, u32* d2, [[maybe_unused]] u32 d3, u16* d7, [[maybe_unused]] u32* a1))
{
    const u32 x = u32(Camera().view_x.get());
    const u32 t = (x + (x >> 2) + (x >> 4)) >> 8;
    const u32 n = t / 0x6000, b = (t % 0x6000) * 256;
    const u32 e = b / 159;
    const s16 y = s16(hi(u32(Camera().view_y.get())));
    u32 a0 = u32(s32(k_line_scroll_a + 2 * 104) - 2 * s32(y));

    // The far 80 lines: a linear ramp from B x 80/159 to B (plus half a pixel).
    *d0 = 79 * e - b - 0x8000;
    *d1 = 0u - e;
    if (y >= -224 && y <= 104) {
        Mem_FillRamp(d0, *d1, 80, &a0);
    } else {
        ramp_in_tables(d0, d1, 0, 80, &a0);
    }
    // The near 40 lines: a quadratic bend by the wobble, in one of two
    // 96-px phases.
    *d0 = 0u - b - 0x8000;
    if (n & 1) *d0 -= 0x600000;
    const s32 wobble = WobblePos();
    *d1 = u32(wobble >> 8);
    *d2 = u32(wobble >> 12);
    ramp_in_tables(d0, d1, *d2, 40, &a0);
    *d7 = 0xFFFF;
}
