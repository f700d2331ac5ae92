// The story scenes: the asylum's gate, the searchlight, the guard tower,
// the facade and the monitors, each a picture scene with one camera actor
// whose script in the ROM moves it and calls the scene's scroll step; and
// the ending's gate, the same scene without the skip. The scroll steps
// turn the actor's position and the screen shake into plane scroll values;
// every shift right rounds toward minus infinity.
#include "game/framework/framework.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_gate_desc = 0x047CD0;
constexpr u32 k_gate_job = 0x047D2A;
constexpr int k_lines = 224;
constexpr u16 k_scroll_mode_lines = 12;  // both planes scrolled per line

StoryCamObj& cam(u32 a6) { return *at<StoryCamObj>(a6); }
s16 cam_x(u32 a6) { return cam(a6).x; }
s16 cam_y(u32 a6) { return cam(a6).y; }

// The vertical shake in whole pixels.
s16 shake() { return s16(u32(ShakePos().get()) >> 16); }

}  // namespace

// --- the gate ---

QZ_ROUTINE(0x0484F6, Story_AsylumGate, ())
{
    scene_plain(k_gate_desc, k_gate_job, Story_SpawnGateCamera, k_loop_skippable);
}

// The ending's gate: the story's scene, which Start does not end.
QZ_ROUTINE(0x048512, Ending_AsylumGate, ())
{
    scene_plain(k_gate_desc, k_gate_job, Story_SpawnGateCamera, k_loop_unskippable);
}

QZ_ROUTINE(0x04852E, Story_SpawnGateCamera,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x04853A, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

// Plane B moves at 9/64 of plane A's speed; the actor's sprite climbs
// about 0.4 pixel for every pixel the picture scrolls.
QZ_ROUTINE(0x04857E, Story_GateScroll, (u16* d0, u16* d1, u16* d2, u32 a6))
{
    const s32 y = cam_y(a6);
    const s16 s = shake();
    *d0 = u16(y + s - 288);
    PlaneAVScroll() = *d0;
    *d1 = u16(s + ((9 * y) >> 6));
    PlaneBVScroll() = *d1;
    *d2 = u16(320 + ((-26112 * y) >> 16));
    cam(a6).drawn_y = *d2;
    cam(a6).drawn_x = 264;
}

// --- the searchlight ---

QZ_ROUTINE(0x0485B6, Story_Searchlight, ())
{
    SceneRegs r = scene_load();
    scene_setup(r, 0x047CE2, 0x047D76);
    ScrollMode() = k_scroll_mode_lines;
    scene_spawn(r, Story_SpawnSearchlightCamera);
    scene_enter_loop(r, k_loop_skippable_keep_mode);
}

QZ_ROUTINE(0x0485D8, Story_SpawnSearchlightCamera,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x0485E4, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

// Plane B at 3/16 of X on every line; plane A drifts and waves: line i
// takes the sine table's high byte five words further on than line i - 1,
// so the wave adds -16 to +15 pixels, and each call moves the wave one
// table word on and the picture 3/8 pixel.
QZ_ROUTINE(0x048656, Story_SearchlightScroll, (u16* d0, u16* d1, u16* d2, u16* d7, u32* a1, u32 a6))
{
    const s32 x = cam_x(a6);
    {
        u16 count = k_lines;
        u32 to = k_line_scroll_b;
        hc_Mem_FillWords(u16((x * 0x3000) >> 16), &count, &to);
    }
    StoryCamObj& o = cam(a6);
    o.counter = u16(o.counter + 2);
    o.drift = o.drift + 0x6000u;
    *d1 = u16((x >> 2) + s16(o.drift >> 16));
    u16 p = u16(o.counter + *d2);
    qz::mem<u16>* line = LineScrollA();
    for (int i = 0; i < k_lines; ++i) {
        p &= 0x3FE;
        const s8 b = s8(mem_read8(k_sine_base + p));
        *d0 = u16(*d1 + (b >> 3));
        line[i] = *d0;
        p = u16(p + 10);
    }
    *d2 = p;
    *d7 = 0xFFFF;
    *a1 = k_line_scroll_a + 2 * k_lines;
}

// --- the guard tower ---

QZ_ROUTINE(0x0486B6, Story_GuardTower, ())
{
    scene_plain(0x047CF4, 0x047DC2, Story_SpawnTowerCamera, k_loop_skippable);
}

QZ_ROUTINE(0x0486D2, Story_SpawnTowerCamera,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x0486DE, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x0487A6, Story_TowerScroll, (u16* d0, u32 a6))
{
    *d0 = u16(-cam_y(a6));
    PlaneBVScroll() = *d0;
}

// --- the facade ---

QZ_ROUTINE(0x0487B2, Story_AsylumFacade, ())
{
    scene_plain(0x047D06, 0x047DF4, Story_SpawnFacadeCamera, k_loop_skippable);
}

QZ_ROUTINE(0x0487CE, Story_SpawnFacadeCamera,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x0487DA, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

// Plane B moves at a quarter of plane A's speed and shakes half as much.
QZ_ROUTINE(0x048838, Story_FacadeScroll, (u16* d0, u16* d1, u16* d2, u32 a6))
{
    const s16 y = cam_y(a6);
    *d0 = u16(y + shake() - 104);
    PlaneAVScroll() = *d0;
    *d2 = u16(ShakePos().get() >> 17);
    *d1 = u16((y >> 2) + s16(*d2));
    PlaneBVScroll() = *d1;
}

// --- the monitors ---

QZ_ROUTINE(0x04885C, Story_Monitors, ())
{
    scene_plain(0x047D18, 0x047E32, Story_SpawnMonitorsCamera, k_loop_skippable);
}

QZ_ROUTINE(0x048878, Story_SpawnMonitorsCamera,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x048884, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

// The alarm: the picture turns two tint steps redder for 8 calls, then
// back for 8.
QZ_ROUTINE(0x048998, Story_MonitorsAlarmScroll, (u32 a6))
{
    qz::mem<u16>& alarm = cam(a6).counter;
    alarm = u16(alarm + 1);
    const s8 red = (alarm & 8) ? 4 : 0;
    for (int l = 0; l < 4; ++l) LineTint()[l].red = red;
    const u16 v = u16(cam_y(a6) + shake());
    PlaneAVScroll() = v;
    PlaneBVScroll() = v;
}

QZ_ROUTINE(0x0489CC, Story_MonitorsScroll, (u32 a6))
{
    const u16 v = u16(cam_y(a6) + shake());
    PlaneBVScroll() = v;
    PlaneAVScroll() = u16(v - 80);
}
