// The attract sequence: a camera travelling along a tall skyscraper drawn
// as a streamed map layer on plane A with a second picture on plane B, and
// the heroes on the rooftop lit by lightning. In both the global tint is
// stepped every frame and applied in opposite senses: line 3 takes the
// level, lines 0-2 its negative, so a flash brightens one part of the
// picture while it darkens the rest.
#include "game/actors/actors.h"
#include "game/framework/framework.h"
#include "game/sprites/sprites.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/flow.h"

namespace {

constexpr u16 k_layer_below_camera = 0x06E8;  // pixels
constexpr u32 k_flush_tiles_if_idle = 0x012CBE;
constexpr u32 k_layer_scroll_step = 0x012A28;

// The global tint's step; line 3 gets the level v, lines 0-2 get -v.
// Returns v.
u8 opposed_tint(u32* d1)
{
    const u8 v = hc_Tint_Step(d1);
    for (int l = 0; l < 4; ++l) {
        LineTintRec& t = LineTint()[l];
        const s8 level = l == 3 ? s8(v) : s8(-s8(v));
        t.red = level;
        t.green = level;
        t.blue = level;
    }
    return v;
}

}  // namespace

// --- the skyscraper ---

QZ_ROUTINE(0x048AD2, Attract_Skyscraper, ())
{
    SceneRegs r = scene_load();
    scene_setup(r, 0x0489E2, 0x048A06);
    r.d[0] = (r.d[0] & 0xFFFF0000u) | k_layer_below_camera;
    r.a[6] = k_layer_a;
    {
        LowWord d0(r.d[0]), d1(r.d[1]), d2(r.d[2]);
        hc_Layer_MoveYWithCamera(&d0, &d1, &d2, r.a[6]);
    }
    hc_Layer_DrawScreen(&r.d[2], &r.d[3], &r.d[4], &r.d[5], &r.d[6], &r.a[3], &r.a[4], r.a[6]);
    r.a[0] = k_flush_tiles_if_idle;
    hc_VIntObj_New(&r.d[0], r.a[0], &r.a[1], &r.a[6]);
    // From here on every skippable scene can be skipped.
    SceneSkipLock() = 0;
    scene_spawn(r, Attract_SpawnSkyscraperCamera);
    scene_spawn(r, Attract_SpawnPlaneBDriver);
    hc_Camera_UpdateView(&r.d[0], &r.d[1], &r.d[2]);
    scene_enter_loop(r, k_loop_skippable);
}

QZ_ROUTINE(0x048B1E, Attract_SpawnSkyscraperCamera,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x048B2A, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x048B8E, Attract_SpawnPlaneBDriver,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x048B9A, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

// The camera takes the actor's height; the layer streams toward it and
// plane A follows the layer; plane B scrolls at half the camera's speed.
// The layer step runs as a plain subroutine call with A6 = the layer, so
// that the registers it leaves come back; the actor's A6 is given back for
// its script.
QZ_ROUTINE(0x048C36, Attract_SkyscraperScroll, (u16* d0, u32* d1, u32 a6))
{
    const u16 y = at<Vm2Obj>(a6)->y;
    CameraY() = s32((u32(CameraY().get()) & 0xFFFFu) | (u32(y) << 16));
    LayerA().pending_y = s16(y - LayerA().y);
    qz::flow::Regs& g = qz::flow::g_regs;
    g.a[6] = k_layer_a;
    qz::flow::call(k_layer_scroll_step);
    {
        u32 d0l = g.d[0], d1l = g.d[1], a6l = g.a[6];
        LowWord d2(g.d[2]);
        hc_Scroll_SetPlaneA(&d0l, &d1l, &d2, &a6l);
        g.d[0] = d0l;
        *d1 = d1l;
    }
    g.a[6] = a6;
    const u16 half = u16(u32(CameraY().get()) >> 17);
    PlaneBVScroll() = half;
    PlaneBHScroll() = 0;
    const u8 v = opposed_tint(d1);
    *d0 = u16((half & 0xFF00) | u8(-s8(v)));
}

// Plane B from the driver: when both actors run in a frame, the later one
// sets it last.
QZ_ROUTINE(0x048CA6, Attract_PlaneBFollowObj, (u32 a6))
{
    const Vm2Obj* o = at<Vm2Obj>(a6);
    PlaneBVScroll() = u16(u16(u32(CameraY().get()) >> 16) - o->y);
    PlaneBHScroll() = o->x.get();
}

// --- the rooftop ---

QZ_ROUTINE(0x048CBA, Attract_Rooftop, ())
{
    scene_plain(0x0489F4, 0x048A86, Attract_SpawnRooftopHeroes, k_loop_skippable);
}

QZ_ROUTINE(0x048CD6, Attract_SpawnRooftopHeroes,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x048CE2, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

// The lightning's countdown (sprite variable 0) steps a grey into colour 1
// of line 3: an even level 14 down to 0, four calls each. A countdown
// already at 0 stays there and reports the end with N set.
QZ_ROUTINE(0x048E80, Attract_RooftopLightning, (u16* d0, u32* d1, u32 a5, qz::Flags* cc))
{
    opposed_tint(d1);
    qz::mem<u16>& countdown = at<Vm2Sprite>(a5)->var[0];
    const u16 w = countdown;
    const u16 c = u16(w - 1);
    if (s16(c) < 0) {
        *d0 = c;
        const bool borrow = w == 0;
        *cc = qz::Flags{borrow, true, false, false, borrow};
        return;
    }
    countdown = c;
    const u16 f = u16((c >> 1) & 0x0E);
    *d1 = (*d1 & 0xFFFF0000u) | f;
    *d0 = u16(f + (f << 4) + (f << 8));
    PalSource()[48 + 1] = *d0;
    LineTint()[3].changed = 0xFF;
    *cc = qz::Flags{false, false, *d0 == 0, false, false};
}
