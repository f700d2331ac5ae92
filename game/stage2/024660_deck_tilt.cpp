// The deck's tilt drawn with scroll tables: a horizontal shear per line and
// a vertical shear per 16-px column approximate the rotation of the floor
// about the pivot; plane B is split by the H-int into the upper picture
// (the boss's hull) and the lower one, each with its own shear. And the two
// terrain routines that stand objects on the tilted floor line.
#include "game/motion/m68k_math.h"
#include "game/stage2/stage2.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"

using namespace lift;
using m68k::muls;

namespace {

constexpr u32 k_fill_ramp = 0x00B934;
constexpr u32 k_columns_a = 0xFFFFF4FE, k_columns_b_top = 0xFFFFF526, k_columns_b_low = 0xFFFFF54E;
constexpr s16 k_floor_y = 196;  // the terrain's floor at the pivot (the arrival's DeckFloorY)

u32 whole(s32 px) { return u32(px) << 16; }
u16 hi(u32 v) { return u16(v >> 16); }
u32 ext(s16 w) { return u32(s32(w)); }

// The floor's height at X: D0 = the product's low word << 16 | floor Y.
u16 floor_at(u16 x, u32* d0)
{
    const u32 prod = muls(u16(x - hi(u32(DeckPivotX().get()))), u16(DeckSlope().get()));
    const u16 y = u16(k_floor_y - hi(prod));
    *d0 = prod << 16 | y;
    return y;
}

void on_floor(u32* d7) { *d7 = (*d7 & 0xFFFF0000u) | 1; }

}  // namespace

QZ_ROUTINE(0x024660, Stage2_ArenaDrawTilt,
           (u32* d0, u32* d1, u32* d2, u32* d3, [[maybe_unused]] u32* d4, [[maybe_unused]] u32* d5, u32* d7,
            u32* a0, [[maybe_unused]] u32* a1))
{
    const s16 slope = DeckSlope();
    const u16 neg_s = u16(-slope);
    const u16 pivot = hi(u32(DeckPivotX().get()));
    const u32 shake = u32(ShakePos().get());
    const u16 y_f = u16(hi(shake) + DeckFloorY());
    // u = S x (y + F) and D2 = Y + S x P, both through the product with -S.
    const u32 u = m68k::neg(muls(neg_s, y_f));
    const u32 base = shake - muls(neg_s, pivot);
    *d2 = base;
    u32 fill_a0, fill_d0;

    // Plane A: the line at the floor height scrolls by -8 px.
    fill_d0 = u - whole(8);
    fill_a0 = k_line_scroll_a;
    Mem_FillRamp(&fill_d0, ext(s16(neg_s)), k_screen_lines, &fill_a0);
    fill_d0 = u32(DeckDrift().get()) + base;
    fill_a0 = k_columns_a;
    Mem_FillRamp(&fill_d0, u32(-16 * s32(slope)), k_columns, &fill_a0);

    u16 split_word = 0xFE00;
    if (DeckFightStarted() == 0) {
        DeckSplitLine() = 0;
    } else {
        const u32 upper_y = u32(DeckUpperScrollY().get());
        const u32 other = base - u32(256 * s32(slope));
        const u32 w = s32(other) < s32(base) ? other : base;
        u16 line = u16(hi(upper_y) - hi(w) + 134);
        if (s16(line) <= 63) line = 64;
        DeckSplitLine() = line;
        const u32 t = base - upper_y;
        const s32 limit = slope < 0 ? 0x850000 : 0x9E0000;
        if (s32(t) > limit) {
            // The upper picture is pushed off the top.
            DeckSplitLine() = 128;
            u16 n = 64;
            fill_a0 = k_line_scroll_b;
            Mem_FillLongs(0, &n, &fill_a0);
            n = 10;
            fill_a0 = k_columns_b_top;
            Mem_FillLongs(0x00800080, &n, &fill_a0);
        } else {
            fill_d0 = u32(DeckUpperScrollX().get()) + u + (DeckWreckShown() != 0 ? whole(512) : 0);
            fill_a0 = k_line_scroll_b;
            Mem_FillRamp(&fill_d0, ext(s16(neg_s)), line, &fill_a0);
            fill_d0 = t;
            fill_a0 = k_columns_b_top;
            Mem_FillRamp(&fill_d0, u32(-16 * s32(slope)), k_columns, &fill_a0);
        }
        split_word = 0;
    }

    // The split line's own word, then the lower picture's lines under it.
    const u16 line = DeckSplitLine();
    *d3 = (*d3 & 0xFFFF0000u) | line;
    LineScrollB()[line] = split_word;
    fill_d0 = whole(-688) - u + muls(u16(slope), line);
    fill_a0 = k_line_scroll_b + 2 * (u32(line) + 1);
    Mem_FillRamp(&fill_d0, ext(slope), u16(223 - line), &fill_a0);

    // Plane B's lower columns lean against plane A's: the last fill is a
    // jump into the ramp, whose return goes to this routine's caller.
    *d0 = shake + muls(neg_s, pivot);
    *d1 = u32(16 * s32(slope));
    *d7 = (*d7 & 0xFFFF0000u) | k_columns;
    *a0 = k_columns_b_low;
    qz::flow::jump(k_fill_ramp);
}

// Airborne: an object at or below the line at its new X lands on it.
QZ_ROUTINE(0x0247C6, Coll_Stage2TiltFloor, (u32* d0, u16 d1, u16 d2, u32* d3, u16* d4, u16* d5, u32* d6, u32* d7))
{
    *d3 = 0;
    *d6 = 0;
    *d4 = u16(*d4 + d1);
    *d5 = u16(*d5 + d2);
    if (!(*d7 & 1)) {
        *d7 = 0;
        return;
    }
    const u16 floor = floor_at(*d4, d0);
    if (s16(*d5) >= s16(floor)) {
        *d5 = floor;
        on_floor(d7);
    } else {
        *d7 = 0;
    }
}

// Grounded: a standing object follows the line; one that may not land
// moves freely.
QZ_ROUTINE(0x0247F8, Coll_Stage2TiltFloorRest,
           (u32* d0, u16 d1, u16 d2, u32* d3, u16* d4, u16* d5, u32* d6, u32* d7))
{
    *d3 = 0;
    *d6 = 0;
    *d4 = u16(*d4 + d1);
    if (!(*d7 & 1)) {
        *d5 = u16(*d5 + d2);
        *d7 = 0;
        return;
    }
    *d5 = floor_at(*d4, d0);
    on_floor(d7);
}
