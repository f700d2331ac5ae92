// The camera: its lock, the once-a-frame view update (the shake, the sprite
// offsets, the culling origin, the play area and the two frame countdowns)
// and the tracking of the players, to the right only horizontally and
// within 0-168 px vertically. Positions are 16.16; everything wraps in its
// width.
#include <algorithm>

#include "game/players/players.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_update_view = 0x0093DC;

constexpr s32 k_half_view_x = 0xA00000;  // 160 px: the target sits at the view's centre
constexpr s32 k_half_view_y = 0x700000;  // 112 px
constexpr s32 k_snap_gap = 0xC000;       // 0.75 px
constexpr s32 k_accel_x = 0x3000;        // per frame per frame
constexpr s32 k_top_speed = 0x40000;     // 4 px a frame, either way
constexpr s32 k_camera_y_max = 0xA80000; // 168 px
constexpr s32 k_slow_limit = 0x8000;     // half a pixel a frame at either end

bool present(int player) { return (PlayerRecOf(player).flags & k_player_present) != 0; }

// Both players: each position halved (logically) and summed.
u32 midpoint(u32 a, u32 b) { return (a >> 1) + (b >> 1); }

}  // namespace

// D0 = 1 while the camera is locked, else 0.
QZ_ROUTINE_R(0x0093A0, Camera_IsLocked, (), u32, d0) { return CameraLock() != 0 ? 1 : 0; }

// The target where the camera stands: it stops at once.
QZ_ROUTINE(0x0093AE, Camera_LockHere, ())
{
    CameraLock() = (u32(CameraX()) & 0xFFFF0000) + u32(k_half_view_x);
}

// Stops the view's right edge at D4.w; below 160 the word wraps to a lock
// near 65,536 px.
QZ_ROUTINE(0x0093C2, Camera_LockRightEdge, (u32* d4, qz::Flags* cc))
{
    *d4 = u32(u16(*d4 - 160)) << 16;
    CameraLock() = *d4;
    *cc = qz::Flags{cc->x, false, true, false, false};
}

QZ_ROUTINE(0x0093DC, Camera_UpdateView, (u32* d0, u32* d1, u32* d2))
{
    hc_Shake_Update(d1, d2);
    SprOriginY() = s16(32 - (ViewY() >> 16));
    SprOriginX() = s16(32 - (ViewX() >> 16));
    *d1 = (*d1 & 0xFFFF0000) | u16(SprOriginX());
    CullOriginX() = s16((CameraX() >> 16) - 24);
    CullOriginY() = s16((CameraY() >> 16) - 24);
    PlayAreaLeft() = s32(u32(CameraX()) + u32(PlayAreaOffsetX()));
    const u32 top = u32(CameraY()) + u32(PlayAreaOffsetY());
    PlayAreaTop() = s32(top);
    *d0 = top;
    if (const u16 t = ScreenClearTimer(); t != 0) ScreenClearTimer() = u16(t - 1);
    if (const u16 t = ScriptTimer(); t != 0) ScriptTimer() = u16(t - 1);
}

// Follows the players (or the lock) to the right, easing in: about 3/32 of
// the gap a frame, changing by at most 0.1875 px a frame, at most 4 px a
// frame when speeding up. Every path goes on into the view update.
QZ_ROUTINE(0x00943E, Camera_TrackPlayersX, (u32* d0, u32* d1, u32* d2))
{
    (void)d0;
    (void)d1;
    (void)d2;
    const bool p1 = present(0), p2 = present(1);
    if (!p1 && !p2) {
        CameraSpeedX() = 0;
        return qz::flow::jump(k_update_view);
    }
    u32 target = p1 && p2 ? midpoint(u32(PlayerRecOf(0).x), u32(PlayerRecOf(1).x)) : u32(PlayerRecOf(p1 ? 0 : 1).x);
    if (const u32 lock = CameraLock(); lock != 0) target = lock;
    const s32 t = s32(target - u32(k_half_view_x));
    const s32 x = CameraX();
    if (t <= x) {
        CameraSpeedX() = 0;  // never left: a target behind stops it dead
        return qz::flow::jump(k_update_view);
    }
    const s32 gap = s32(u32(t) - u32(x));
    s32 moved = t;
    if (gap > k_snap_gap) {
        const s32 wanted = (gap >> 3) - (gap >> 5);
        const s32 speed = CameraSpeedX();
        s32 next;
        if (speed < wanted)
            next = std::min({s32(u32(speed) + k_accel_x), wanted, k_top_speed});
        else
            next = std::max(s32(u32(speed) - k_accel_x), wanted);
        CameraSpeedX() = next;
        moved = s32(u32(x) + u32(next));
    }
    CameraX() = moved < 0 ? 0 : moved;
    qz::flow::jump(k_update_view);
}

// Follows the players up and down within 0-168 px, by the whole gap each
// frame but at most 4 px, slowing to half a pixel plus a sixteenth of the
// distance near either end. D2 = the step, D3 = the new camera Y, D6 = the
// upward limit (negated when the target is above), D7 = the downward one.
QZ_ROUTINE(0x0094D8, Camera_TrackPlayersY, (u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7))
{
    // Player 1 absent: player 2's Y, present or not.
    const u32 y1 = u32(PlayerRecOf(0).y), y2 = u32(PlayerRecOf(1).y);
    const u32 target = present(0) ? (present(1) ? midpoint(y1, y2) : y1) : y2;
    const s32 y = CameraY();
    const s32 up = std::min(s32((y >> 4) + k_slow_limit), k_top_speed);
    const s32 down = std::min(s32((s32(u32(k_camera_y_max) - u32(y)) >> 4) + k_slow_limit), k_top_speed);
    const s32 gap = s32(target - u32(y) - u32(k_half_view_y));
    const s32 step = gap < 0 ? std::max(gap, -up) : std::min(gap, down);
    CameraStepY() = step;
    s32 next = s32(u32(y) + u32(step));
    next = next < 0 ? 0 : std::min(next, k_camera_y_max);
    CameraY() = next;
    *d2 = u32(step);
    *d3 = u32(next);
    *d4 = 0x4000;
    *d5 = u32(k_camera_y_max);
    *d6 = u32(gap < 0 ? -up : up);
    *d7 = u32(down);
}
