// Stage 4's per-line scroll effects: the hall floor's two-phase ripple on
// plane B, the lab's floor ramp, upper-line curve and plane B wobble and
// band, and the tube's eased speed with its circle walk over both planes.
#include <utility>

#include "game/framework/framework.h"
#include "game/motion/m68k_math.h"
#include "game/stage4/stage4.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"

using m68k::set_low;

namespace {

constexpr u32 k_tables_end = 0xFFFFE552;  // just past LineScrollB
constexpr int k_lines = k_screen_lines;

s16 sine_byte(u16 p) { return s16(s8(mem_read8(k_sine_base + (p & 0x3FE)))); }
u16 hi(u32 v) { return u16(v >> 16); }
s16 shake() { return s16(u32(ShakePos().get()) >> 16); }

// A lab line store: a line index that the shake moved outside the two
// tables is dropped (floor lines that run into plane B's table stay).
void lab_line(u32 table, int line, u16 value)
{
    const long long address = (long long)table + 2LL * line;
    if (address < (long long)k_line_scroll_a || address >= (long long)k_tables_end) return;
    mem_write16(u32(address), value);
}

}  // namespace

// Plane B follows 7/8 of the view Y; its bottom 64 lines ripple, even and
// odd lines from two phases that swap on toggle frames.
QZ_ROUTINE(0x047674, Stage4_HallFloorRipple, (u32* d1, u32* d2, u32* d3, u32* d4, u32* d5))
{
    const s32 y = ViewY();
    PlaneBVScroll() = u16((y >> 17) + (y >> 18) + (y >> 19));
    stage4::HallRipplePhase1() = u16(stage4::HallRipplePhase1() + 1);
    stage4::HallRipplePhase2() = u16(stage4::HallRipplePhase2() + 2);
    u16 p1 = stage4::HallRipplePhase1(), p2 = stage4::HallRipplePhase2();
    stage4::HallRippleCounter() = u16(stage4::HallRippleCounter() + 1);
    p2 = u16(p2 + stage4::HallRippleCounter());
    if (FrameToggle() != 0) std::swap(p1, p2);
    const u16 camera = hi(u32(CameraX().get()));
    qz::mem<u16>* b = LineScrollB();
    for (int k = 0; k < 32; ++k) {
        for (int half = 0; half < 2; ++half) {
            u16& p = half == 0 ? p1 : p2;
            p &= 0x3FE;
            b[160 + 2 * k + half] = u16((sine_byte(p) >> 2) - camera);
            p = u16(p + 14);
        }
    }
    set_low(*d1, p1);
    set_low(*d2, p2);
    set_low(*d3, camera);
    set_low(*d4, 14);
    set_low(*d5, 0x3FE);
}

// Both planes' vertical scroll from the view Y; the lab's state from the
// view X; then the floor, the upper lines and plane B.
QZ_ROUTINE(0x0477D4, Stage4_LabScroll, (u32* d0))
{
    PlaneAVScroll() = hi(u32(ViewY().get()));
    PlaneBVScroll() = hi(u32(ViewY().get()));
    const u32 x = u32(ViewX().get());
    const u32 u = x + (x >> 3) - (x >> 5);
    stage4::LabScaledX() = u;
    const u32 t = u >> 8;
    stage4::LabPeriods() = u16(t / 0x5700);
    stage4::LabPeriodPos() = -s32((t % 0x5700) * 256);
    Stage4_LabFloorLines(d0);
    const s32 m8 = s32(s16(u16(((*d0 >> 16) | (*d0 << 16)) >> 8)));  // the end value in 8.8
    const s32 v = m8 * 384;
    s32 base;
    if (v >= 0x3F0000)
        base = v - 0xEE0000;
    else if (v < -0x50FFFF)
        base = v + 0x300000;
    else
        base = v - 0x5F0000;
    stage4::LabUpperBase() = base;
    Stage4_LabUpperLines();
    qz::flow::jump(0x0478F6);  // Stage4_LabPlaneBLines ends the routine
}

// Plane A's floor: a ramp of 80 lines up from line 215 - shake, then 16
// lines 48 pixels further on every other period. D0: the end value with
// its halves swapped.
QZ_ROUTINE(0x047842, Stage4_LabFloorLines, (u32* d0))
{
    const int s = shake();
    int line = 216 - s;
    s32 m = stage4::LabPeriodPos();
    const s16 q = s16(u16(divs_w(u32(m), 352)));
    const s32 step = 2 * s32(q);
    m -= 0x011F8000;
    for (int k = 0; k < 80; ++k) {
        lab_line(k_line_scroll_a, --line, hi(u32(m)));
        m -= step;
    }
    stage4::LabPeriods() = u16(stage4::LabPeriods() & 1);
    if (stage4::LabPeriods() == 1) m -= 0x300000;
    for (int k = 0; k < 16; ++k) lab_line(k_line_scroll_a, --line, hi(u32(m)));
    *d0 = u32(m) << 16 | u32(m) >> 16;
}

// Plane A's upper lines, 24 - shake to 119 - shake: two walks along a
// quarter circle from the base, meeting in between.
QZ_ROUTINE(0x04788C, Stage4_LabUpperLines, ())
{
    const int s = shake();
    const s32 b = stage4::LabUpperBase();
    u32 nb = u32(-b);
    if (!m68k::divu(nb, 288)) nb = u16(nb);
    const s32 un = s32(u16(nb));
    const s32 e = b - 0x1200000, k = b - 0x1208000;
    lab_line(k_line_scroll_a, 24 - s, hi(u32(k)));
    s16 p = -2, q = 382, w = 0;
    s32 v = 0x8000, r = -95 * un, o = k + un;
    int lower = 120 - s, upper = 25 - s;
    // The lab's own bases stop the walk within 100 steps; a step of 0 (a
    // base of 0 left in the cell) would never meet the test, so the walk
    // also ends once it has crossed the screen.
    for (int steps = 0; steps < k_lines; ++steps) {
        lab_line(k_line_scroll_a, --lower, hi(u32(e - r)));
        p = s16(p + 4);
        v -= un;
        w = s16(w - p);
        if (w < 0) {
            r += un;
            w = s16(w + q);
            q = s16(q - 4);
            if (v < r) break;
            lab_line(k_line_scroll_a, upper++, hi(u32(o)));
        }
        o += un;
    }
}

// Plane B: a small wobble on lines 32-119, then a fast band from line
// 176 - shake to the bottom. A shake that would wrap the band's count
// writes no band.
QZ_ROUTINE(0x0478F6, Stage4_LabPlaneBLines, (u32* d1, u32* d2))
{
    stage4::LabWobble() = u16(stage4::LabWobble() + 10);
    u16 p = stage4::LabWobble();
    const s32 b = s32(s16(hi(stage4::LabScaledX()))) * 25984;
    const u16 base = hi(u32(b));
    for (int line = 32; line < 120; ++line) {
        p &= 0x3FE;
        lab_line(k_line_scroll_b, line, u16((sine_byte(p) >> 6) - base));
        p = u16(p + 16);
    }
    const u32 c = u32(CameraX().get());
    const u16 f = u16(-hi(c + u32(s32(c) >> 2)));
    const int s = shake();
    const int count = int(u16(s + 47)) + 1;
    if (s + 47 >= 0)
        for (int k = 0; k < count; ++k) lab_line(k_line_scroll_b, 176 - s + k, f);
    *d1 = u32(s32(c) >> 2);
    *d2 = u32(b) << 16 | u32(b) >> 16;
}

// The speed eases down toward a lower target and takes a higher one at
// once; the position wraps in -64 .. 0 pixels; every pair of both planes
// is written from the circle walk.
QZ_ROUTINE(0x047A72, Stage4_TubeScroll, ())
{
    s32 v = stage4::TubeScrollSpeed();
    const s32 target = stage4::TubeTargetSpeed();
    v = v > target ? v - 0x800 : target;
    v = v < -0xC0000 ? -0xC0000 : v > -0x20000 ? -0x20000 : v;
    stage4::TubeScrollSpeed() = v;
    s32 pos = stage4::TubePosition() + v;
    if (pos >= 0)
        pos -= 0x400000;
    else if (pos < -0x400000)
        pos += 0x400000;
    stage4::TubePosition() = pos;

    const s32 q = s32(s16(u16(divs_w(u32(pos), 224))));
    s32 x = q * 112, total = 0;
    s16 p = -2, w = 0, a = 446;
    qz::mem<u16>* pairs = LineScrollA();
    const auto put = [&](int pair, s32 off) {
        pairs[2 * pair] = hi(u32(pos + off));
        pairs[2 * pair + 1] = hi(u32(pos - off));
    };
    int top = 0, bottom = k_lines - 1, down = k_lines / 2, up = k_lines / 2 - 1;
    // The walk ends on its 80th step with every pair written; a Q of 0
    // (a position within a pixel of 0) would never meet the offset test.
    for (int step = 1;; ++step) {
        total += q;
        p = s16(p + 4);
        w = s16(w - p);
        if (w < 0) {
            w = s16(w + a);
            a = s16(a - 4);
            x -= q;
            if (x > total || step >= 80 || top > bottom) break;
            put(top++, total);
            put(bottom--, total);
        }
        if (down > k_lines - 1 || up < 0) break;
        put(down++, x);
        put(up--, x);
    }
}
