// The screen shake: a vertical offset of the view that a start throws up
// with a speed and a constant pull, that bounces off 0 keeping three
// quarters of its speed and settles; and the wobble, a spring around 0 that
// every start kicks and that stops at the first slow zero crossing. The
// shake step runs once a frame from the camera's view update; the rumble
// restarts the shake every fourth frame. Every hand-over to another routine
// here is a jump, so the routine jumped to returns to the first one's caller.
#include "game/framework/framework.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_shake_start = 0x0095A2;
constexpr u32 k_shake_arm = 0x0095B2;
constexpr u32 k_shake_done = 0x0095CC;
constexpr u32 k_shake_start_long = 0x0095D4;
constexpr u32 k_shake_start_big = 0x0095EC;
constexpr u32 k_shake_start_random = 0x009604;
constexpr u32 k_shake_update = 0x009642;

constexpr s32 k_px = 0x10000;
constexpr s32 k_wobble_pull = 0x2000;
constexpr s32 k_wobble_stop = 0x8000;  // a crossing this slow (either way, inclusive) stops the wobble

// The idle test of the IfIdle forms: N and Z from the shake offset, V and C
// clear, X kept; true when idle.
bool idle(qz::Flags* cc)
{
    const s32 pos = ShakePos();
    *cc = qz::Flags{cc->x, pos < 0, pos == 0, false, false};
    return pos == 0;
}

void start(s32 speed, s32 pull)
{
    ShakeSpeed() = speed;
    ShakePull() = pull;
    qz::flow::jump(k_shake_arm);
}

}  // namespace

QZ_ROUTINE(0x00959C, Shake_StartIfIdle, (qz::Flags* cc))
{
    qz::flow::jump(idle(cc) ? k_shake_start : k_shake_done);
}

QZ_ROUTINE(0x0095A2, Shake_Start, ()) { start(6 * k_px, 2 * k_px); }

// The tail of every start: the offset back to 0, and the wobble kicked to a
// speed of 4 px (its fraction kept) unless it already stands above 12 px.
// The flags end clear whichever way the 12 px test went.
QZ_ROUTINE(0x0095B2, Shake_Arm, (qz::Flags* cc))
{
    ShakePos() = 0;
    WobblePull() = k_wobble_pull;
    if (s16(u32(WobblePos()) >> 16) <= 12) WobbleSpeed() = s32((4u << 16) | (u32(WobbleSpeed()) & 0xFFFF));
    *cc = qz::Flags{cc->x, false, false, false, false};
}

// The busy exit of the IfIdle forms.
QZ_ROUTINE(0x0095CC, Shake_Done, ()) {}

QZ_ROUTINE(0x0095CE, Shake_StartLongIfIdle, (qz::Flags* cc))
{
    if (idle(cc)) qz::flow::jump(k_shake_start_long);
}

QZ_ROUTINE(0x0095D4, Shake_StartLong, ()) { start(6 * k_px, 3 * k_px / 2); }

QZ_ROUTINE(0x0095E6, Shake_StartBigIfIdle, (qz::Flags* cc))
{
    if (idle(cc)) qz::flow::jump(k_shake_start_big);
}

QZ_ROUTINE(0x0095EC, Shake_StartBig, ()) { start(12 * k_px, 3 * k_px); }

QZ_ROUTINE(0x0095FE, Shake_StartRandomIfIdle, (u32* d0, qz::Flags* cc))
{
    (void)d0;
    qz::flow::jump(idle(cc) ? k_shake_start_random : k_shake_done);
}

// A speed of exactly 3, 4 or 5 px, handed back in D0.
QZ_ROUTINE(0x009604, Shake_StartRandom, (u32* d0))
{
    *d0 = (*d0 & 0xFFFF0000) | 3;
    hc_Rand_Below(d0);
    *d0 = (*d0 + 3) << 16;
    start(s32(*d0), 2 * k_px);
}

// On every fourth frame a new throw of 3 to 7 px from wherever the offset
// is, and a step; D0 is kept. Other frames: nothing.
QZ_ROUTINE(0x00961E, Shake_Rumble, (u32* d1, u32* d2))
{
    (void)d1;
    (void)d2;
    if ((FrameCount() & 3) != 0) return;
    u32 draw = 5;
    hc_Rand_Below(&draw);
    ShakeSpeed() = s32((draw + 3) << 16);
    ShakePull() = 2 * k_px;
    qz::flow::jump(k_shake_update);
}

// One frame of both oscillators and the view. D1 = the wobble position;
// D2 = the quarter the frame's last bounce or crossing took, else kept.
QZ_ROUTINE(0x009642, Shake_Update, (u32* d1, u32* d2))
{
    s32 speed = s32(u32(ShakeSpeed()) - u32(ShakePull()));
    s32 pos = s32(u32(ShakePos()) + u32(speed));
    if (pos < 0) {
        // A bounce: three quarters of the reflected speed, the quarter an
        // arithmetic shift (toward minus infinity).
        const s32 reflected = s32(0u - u32(speed));
        const s32 quarter = reflected >> 2;
        *d2 = u32(quarter);
        speed = s32(u32(reflected) - u32(quarter));
        pos = 0;
    }
    ShakePos() = pos;
    ShakeSpeed() = speed;
    ViewY() = s32(u32(CameraY()) + u32(pos));
    ViewX() = CameraX().get();

    const s32 before = WobblePos();
    s32 wspeed = WobbleSpeed();
    bool crossed;
    if (before < 0) {
        wspeed = s32(u32(wspeed) + u32(WobblePull()));
        WobblePos() = s32(u32(before) + u32(wspeed));
        crossed = WobblePos() >= 0;
    } else {
        wspeed = s32(u32(wspeed) - u32(WobblePull()));
        WobblePos() = s32(u32(before) + u32(wspeed));
        crossed = WobblePos() < 0;
    }
    WobbleSpeed() = wspeed;
    if (crossed) {
        const s32 quarter = wspeed >> 2;
        *d2 = u32(quarter);
        wspeed = s32(u32(wspeed) - u32(quarter));
        WobbleSpeed() = wspeed;
        if (wspeed >= -k_wobble_stop && wspeed <= k_wobble_stop) {
            WobblePos() = 0;
            WobbleSpeed() = 0;
        }
    }
    *d1 = u32(WobblePos());
}
