// The GO sign: it glides in from the right, decelerating, and stops
// (freeing a locked camera unless started to keep the lock); once the
// camera has scrolled past where it stood at the start, the sign pauses,
// speeds off to the right and gives back its art. Drawn straight into the
// sprite table every stage frame, tagged as HUD kind 5.
#include "enhance/ws_draw.h"
#include "game/hud/hud.h"
#include "game/motion/m68k_math.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_release_frame = 0x008000, k_draw_direct = 0x007D5E;
constexpr u16 k_start_x = 360;
constexpr s32 k_start_speed = -0x40000;
constexpr s32 k_speed_step = 0x1A00;
constexpr s32 k_leave_top = 0x3FFFF;
constexpr s16 k_pause = 71;
constexpr u16 k_first_frame = 0x2C88, k_frame_step = 10;
constexpr u16 k_draw_dx = 32, k_draw_y = 144, k_draw_attr = 0x8000;
constexpr int k_hud_kind_go_sign = 5;

u16 whole(s32 v) { return u16(u32(v) >> 16); }

}  // namespace

QZ_ROUTINE_NZ(0x0119E4, HUD_StartGoSignKeepLock, (u32* d0))
{
    GoSignKeepLock() = 0xFF;
    hc_HUD_StartGoSign_set(d0);
}

QZ_ROUTINE(0x0119EA, HUD_StartGoSign, ())
{
    GoSignKeepLock() = 0;
    u32 d0 = 0;
    hc_HUD_StartGoSign_set(&d0);
}

// A start in any phase enters again from 360 px, keeping the art it holds
// and the fraction of its X.
QZ_ROUTINE_NZ(0x0119EE, HUD_StartGoSign_set, (u32* d0))
{
    GoSignStateRec& g = GoSignState();
    g.x = s32((u32(k_start_x) << 16) | (u32(g.x.get()) & 0xFFFF));
    g.speed = k_start_speed;
    g.timer = -1;
    g.camera_x = whole(CameraX());
    *d0 = 0;
}

// The pause before leaving: 71, counted down by 2, so it passes from 1 to
// -1 and the sign moves on with the speed set here.
QZ_ROUTINE(0x011A0C, HUD_GoSignLeave, ())
{
    GoSignState().speed = k_speed_step;
    GoSignState().timer = k_pause;
}

QZ_ROUTINE(0x011A1C, HUD_UpdateGoSign,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2))
{
    (void)d7;
    GoSignStateRec& g = GoSignState();
    const s16 timer = g.timer;
    if (timer == 0) return;
    if (timer > 0) {
        g.timer = s16(timer - 2);
    } else if (g.speed == 0) {
        if (g.camera_x < whole(CameraX())) HUD_GoSignLeave();
    } else if (g.speed < 0) {
        s32 speed = g.speed + k_speed_step;
        if (speed >= 0) {
            speed = 0;
            if (GoSignKeepLock() == 0) CameraLock() = 0;
        }
        g.speed = speed;
        g.x = s32(u32(g.x.get()) + u32(speed));
    } else {
        const s32 speed = g.speed + k_speed_step;
        if (speed > k_leave_top) {
            g.timer = 0;
            m68k::set_low(*d2, g.frame);
            g.frame = 0;
            qz::flow::jump(k_release_frame);
            return;
        }
        g.speed = speed;
        g.x = s32(u32(g.x.get()) + u32(speed));
    }
    // Eight pictures, four counter steps each; the counter runs 1-31
    // after its first lap (31 + 1 is 1).
    u16 counter = u16(g.anim + 1);
    if (counter > 31) counter = u16(counter - 31);
    g.anim = counter;
    *d0 = u32(k_frame_step * (counter >> 2));
    m68k::set_low(*d1, u16(k_first_frame + *d0));
    m68k::set_low(*d2, g.frame);
    {
        u16 wanted = u16(*d1);
        Spr_ChangeFrame(d0, &wanted, d2, d3, a0, a1);
        m68k::set_low(*d1, wanted);
    }
    g.frame = u16(*d1);
    if (u16(*d1) == 0) return;
    m68k::set_low(*d4, u16(whole(g.x) + k_draw_dx));
    m68k::set_low(*d5, k_draw_y);
    m68k::set_low(*d6, k_draw_attr);
    (void)a2;
    ws_hud_direct_begin(k_hud_kind_go_sign);
    qz::flow::jump(k_draw_direct);
}
