// The lift section's scroll state of a frame: the view from the lift and
// the shake, then on the ride the layer and the shaft's parallax columns,
// and on the deck the tilt: a rumble countdown, the slope swinging to its
// new target while the pivot slides to its new place, debris and a drift
// of the picture. The boss asks for a tilt (refused while none is allowed
// or the deck still moves) or forces one. The section's V-int object is
// added here too.
#include "game/motion/m68k_math.h"
#include "game/stage2/stage2.h"
#include "game/world/world.h"
#include "qz_routines.h"

using namespace lift;

namespace {

constexpr u32 k_column_scroll_fn = 0x02461C, k_draw_tilt = 0x024660, k_scroll_step = 0x012A28;
constexpr u32 k_column_groups = 0x024642;  // u16 groups - 1, then {u16 columns - 1, s16 divisor}
constexpr u32 k_debris_scripts = 0x024360;  // eight effect script addresses

constexpr u16 k_countdown = 4;
constexpr s16 k_slope_step = 0x1800;
constexpr s16 k_slope_accel = 2;
constexpr s32 k_pivot_accel = 0x1200;
constexpr s32 k_drift_accel = 0x2000, k_drift_most = 0x30000;
constexpr u8 k_debris_step = 36;

void start_countdown()
{
    DeckTiltCountdown() = k_countdown;
    DeckDebrisAccum() = 0;
}

// A TST's codes: N and Z from the value, V and C clear, X kept.
void tst(qz::Flags* cc, s32 value)
{
    cc->n = value < 0;
    cc->z = value == 0;
    cc->v = false;
    cc->c = false;
}

// One piece of debris from the bottom of the screen on the side away from
// where the pivot is going.
void spawn_debris(u32& d0, u32& d4, u32& d5, u32& a4, u32& a6)
{
    d0 = (d0 & 0xFFFF0000u) | 32;
    Rand_Below(&d0);
    d0 &= 0xFFFF001Cu;
    a4 = mem_read32(k_debris_scripts + u16(d0));
    u16 x = u16(336 - u16(u32(DeckPivotTarget().get()) >> 16));
    d0 = (d0 & 0xFFFF0000u) | 80;
    Rand_Signed(&d0);
    x = u16(x + u16(d0));
    d4 = u32(x) << 16 | d4 >> 16;
    d5 = u32(CameraY().get()) + 0x00E00000u;
    using R = qz::bridge::Reg;
    qz::bridge::call_at<void, R::NONE, R::D4, R::D5, R::A4, R::A6>(0x00923C, &d4, &d5, &a4, &a6);
}

// The rumble, then the start: players held, the targets flipped.
void countdown_step(Regs& r)
{
    if (DeckTiltCountdown() == 0) return;
    DeckTiltCountdown() = u16(DeckTiltCountdown() - 1);
    if (DeckTiltCountdown() != 0) {
        Shake_Rumble(&r.d[1], &r.d[2]);
        return;
    }
    Player_SetBits300All(&r.a[0]);
    DeckPivotSpeed() = 0;
    DeckSlopeSpeed() = 0;
    DeckTiltStartWord() = 0;
    const bool to_right = DeckSlopeTarget() < 0;
    DeckSlopeTarget() = to_right ? k_slope_step : s16(-k_slope_step);
    mem_write16(0xFFF59E, to_right ? 280 : 40);  // the pivot target's whole pixels
}

void slope_step(Regs& r)
{
    const s16 g = DeckSlope(), t = DeckSlopeTarget();
    if (g == t) return;
    const s16 f = s16(DeckSlopeSpeed() + (t >= 0 ? k_slope_accel : -k_slope_accel));
    const bool short_of = t >= 0 ? g < t : g > t;
    if (!short_of) {
        DeckDriftSpeed() = 0;
        DeckSlope() = t;
        Shake_StartBig();
        Player_ClearBits300All(&r.a[0]);
        return;
    }
    DeckSlopeSpeed() = f;
    DeckSlope() = s16(g + f);
    Shake_Rumble(&r.d[1], &r.d[2]);
    const unsigned sum = unsigned(DeckDebrisAccum()) + k_debris_step;
    DeckDebrisAccum() = u8(sum);
    if (sum > 0xFF) spawn_debris(r.d[0], r.d[4], r.d[5], r.a[4], r.a[6]);
    s32 speed = s32(u32(DeckDriftSpeed().get()) + u32(k_drift_accel));
    if (speed > k_drift_most) speed = k_drift_most;
    DeckDriftSpeed() = speed;
    DeckDrift() = s32(u32(DeckDrift().get()) + u32(speed));
}

// The pivot speeds up toward its target and lands on it, never past it.
void pivot_step()
{
    u32 x = u32(DeckPivotX().get()), s = u32(DeckPivotSpeed().get());
    const u32 p = u32(DeckPivotTarget().get());
    if (x == p) return;
    if (s32(x - p) < 0) {
        s += u32(k_pivot_accel);
        x += s;
        if (s32(x - p) >= 0) s = 0, x = p;
    } else {
        s -= u32(k_pivot_accel);
        x += s;
        if (s32(x - p) < 0) s = 0, x = p;
    }
    DeckPivotSpeed() = s32(s);
    DeckPivotX() = s32(x);
}

}  // namespace

QZ_ROUTINE(0x0241D0, Stage2_ArenaRequestTilt, (qz::Flags* cc))
{
    if (DeckTiltAllowed() == 0) return tst(cc, 0);
    if (const s32 speed = DeckDriftSpeed(); speed != 0) return tst(cc, speed);
    start_countdown();
    tst(cc, 0);
}

QZ_ROUTINE(0x0241DE, Stage2_ArenaForceTilt, (qz::Flags* cc))
{
    start_countdown();
    tst(cc, 0);
}

// A V-int object that could not be made is recorded as none (0), so that
// the arrival does not take the object that happened to be in A6.
QZ_ROUTINE(0x0241EA, Stage2_LiftInstallVInt, (u32 a6))
{
    u32 d0 = 0, a1 = 0, obj = a6;
    VIntObj_New(&d0, k_lift_vint_scroll, &a1, &obj);
    LiftVIntObj() = d0 == 0 ? u16(obj) : 0;
}

QZ_ROUTINE(0x0241FC, Stage2_UpdateScroll,
           (u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32 d7, u32 a1, u32* a2, u32* a3, u32* a4,
            u32* a5, u32* a6))
{
    const qz::flow::Regs& g = qz::flow::g_regs;
    Regs r{{g.d[0], *d1, *d2, *d3, *d4, *d5, *d6, d7}, {g.a[0], a1, *a2, *a3, *a4, *a5, *a6}};
    LiftViewY() = s32(u32(LiftPos().get()) + u32(ShakePos().get()));
    const bool deck = DeckMode() != 0;
    if (!deck) {
        r.a[6] = k_layer_a;
        MapLayer& layer = LayerA();
        layer.pending_y = s16(u16(u32(LiftViewY().get()) >> 16) - layer.y);
        jsr(k_scroll_step, r);
    } else {
        countdown_step(r);
        slope_step(r);
        pivot_step();
    }
    *d1 = r.d[1], *d2 = r.d[2], *d3 = r.d[3], *d4 = r.d[4], *d5 = r.d[5], *d6 = r.d[6];
    *a2 = r.a[2], *a3 = r.a[3], *a4 = r.a[4], *a5 = r.a[5], *a6 = r.a[6];
    qz::flow::jump(deck ? k_draw_tilt : k_column_scroll_fn);
}

// Each group of columns follows the view at its own rate: v / divisor in
// 1/256 px, with the 68000's DIVS.W (an overflowing quotient leaves the
// dividend). The groups fill at most the 20 plane A columns.
QZ_ROUTINE(0x02461C, Stage2_LiftColumnScroll, (u32* d1, u16* d6))
{
    const u32 v = m68k::asr(u32(LiftViewY().get()), 8);
    u32 p = k_column_groups;
    const u32 groups = u32(mem_read16(p)) + 1;
    p += 2;
    int column = 0;
    for (u32 i = 0; i < groups; ++i, p += 4) {
        const u32 n = u32(mem_read16(p)) + 1;
        const s16 divisor = s16(mem_read16(p + 2));
        if (divisor == 0) qz::fatal("Stage2_LiftColumnScroll: divs.w by zero (the 68000 traps)");
        u32 q = v;
        m68k::divs(q, divisor);
        *d1 = q;
        for (u32 k = 0; k < n && column < k_columns; ++k) DeckColumnsA()[column++] = u16(q);
    }
    *d6 = 0xFFFF;
}
