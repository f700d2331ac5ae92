// The makers' mark scenes: the publisher's logo with its rotating colours,
// the developer's logo whose picture scrolls while a band of colours
// cycles, and the copyright text. Each sets up, spawns one director actor
// whose script in the ROM calls the steps below, and enters the loop that
// Start may skip from its 31st frame on.
#include "game/framework/framework.h"
#include "qz_routines.h"
#include "runtime/bridge.h"
#include "runtime/flow.h"
#include "game/actors/actors.h"
#include "game/video/video.h"
#include "game/world/world.h"

// The steps every scene routine shares (declared in framework.h).

SceneRegs scene_load()
{
    SceneRegs r;
    for (int i = 0; i < 8; ++i) r.d[i] = qz::flow::g_regs.d[i];
    for (int i = 0; i < 7; ++i) r.a[i] = qz::flow::g_regs.a[i];
    return r;
}

void scene_store(const SceneRegs& r)
{
    for (int i = 0; i < 8; ++i) qz::flow::g_regs.d[i] = r.d[i];
    for (int i = 0; i < 7; ++i) qz::flow::g_regs.a[i] = r.a[i];
}

void scene_setup(SceneRegs& r, u32 desc, u32 job)
{
    r.a[6] = desc;
    {
        LowWord d1(r.d[1]);
        Scene_InitPlain(&r.d[0], &d1, &r.a[4], &r.a[6]);
    }
    r.a[6] = job;
    qz::Flags cc = qz::bridge::flags_from_sr();
    VM6_Run(&r.d[0], &r.d[1], &r.d[2], &r.d[3], &r.d[4], &r.d[5], &r.d[6], &r.d[7], &r.a[0], &r.a[1], &r.a[2],
            &r.a[3], &r.a[4], &r.a[5], &r.a[6], &cc);
}

void scene_spawn(SceneRegs& r, SceneSpawnFn fn)
{
    LowWord d1(r.d[1]);
    fn(&r.d[0], &d1, u16(r.d[4]), u16(r.d[5]), &r.d[7], &r.a[0], &r.a[2], &r.a[3], &r.a[4], &r.a[5], &r.a[6]);
}

void scene_font(SceneRegs& r, u16 tile)
{
    r.d[0] = (r.d[0] & 0xFFFF0000u) | tile;
    qz::Flags cc = qz::bridge::flags_from_sr();
    TextMap_LoadFont(u16(r.d[0]), &r.a[0], &r.a[1], &cc);
}

void scene_enter_loop(const SceneRegs& r, u32 loop)
{
    scene_store(r);
    qz::flow::jump(loop);
}

void scene_plain(u32 desc, u32 job, SceneSpawnFn director, u32 loop)
{
    SceneRegs r = scene_load();
    scene_setup(r, desc, job);
    scene_spawn(r, director);
    scene_enter_loop(r, loop);
}

void scene_spawn_actor(u32 script, bool boss, u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2,
                       u32* a3, u32* a4, u32* a5, u32* a6)
{
    *a2 = script;
    if (boss)
        hc_Obj_SpawnBoss(d0, d1, d4, d5, d7, a0, *a2, a3, a4, a5, a6);
    else
        hc_Obj_SpawnEnemy(d0, d1, d4, d5, d7, a0, *a2, a3, a4, a5, a6);
}

void scene_script_at(u32 address) { qz::flow::jump_script(0x0007FE, address); }

namespace {

// Colour words of a source palette line.
qz::mem<u16>* line(int n) { return PalSource() + 16 * n; }

constexpr u32 k_tindral_palette = 0x049ED2;
constexpr u32 k_tindral_cycle = 0x049EDC;
constexpr int k_cycle_window = 11;   // colours 5-15 of line 3
constexpr s16 k_cycle_last = 109;    // beyond: back to the first position

}  // namespace

// --- the publisher's logo ---

QZ_ROUTINE(0x049DA6, OrvexLogo_Run, ())
{
    scene_plain(0x049CCA, 0x049D08, OrvexLogo_SpawnCycler, k_loop_skippable_delayed);
}

QZ_ROUTINE(0x049DC2, OrvexLogo_SpawnCycler,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x049DCE, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

// Colours 8-15 of line 0 move one place up, colour 15 coming round to 8.
QZ_ROUTINE(0x049DEC, OrvexLogo_RotatePalette, (u16* d0, u32* d7))
{
    LineTint()[0].changed = 0xFF;
    qz::mem<u16>* c = line(0);
    const u16 top = c[15];
    for (int i = 15; i > 8; --i) c[i] = c[i - 1].get();
    c[8] = top;
    *d0 = top;
    *d7 = 0x0000FFFF;
}

// --- the developer's logo ---

QZ_ROUTINE(0x049E06, TindralLogo_Run, ())
{
    SceneRegs r = scene_load();
    scene_setup(r, 0x049CEE, 0x049D68);
    r.a[0] = k_tindral_palette;
    qz::Flags cc = qz::bridge::flags_from_sr();
    Pal_LoadLine3(&r.a[0], &r.a[1], &cc);
    scene_spawn(r, TindralLogo_Spawn);
    scene_enter_loop(r, k_loop_skippable_delayed);
}

QZ_ROUTINE(0x049E2E, TindralLogo_Spawn,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x049E3A, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

// The picture moves up as the actor moves down.
QZ_ROUTINE(0x049E98, TindralLogo_ScrollPicture, (u16* d0, u32 a6))
{
    const u16 y = u16(-at<Vm2Obj>(a6)->y.get());
    PlaneAVScroll() = y;
    *d0 = y;
}

// One step of the colour band: a window of 11 words moving two bytes a
// step through the table, 55 positions before it starts again.
QZ_ROUTINE(0x049EA4, TindralLogo_CycleColours, (u32* d0, u32* d7, u32* a1, u32 a4))
{
    qz::mem<u16>& var0 = at<Vm2Block>(a4)->var[0];
    s16 v = s16(var0.get() + 2);
    if (v > k_cycle_last) {
        v = 0;
        *d0 = 0;
    } else {
        *d0 = (*d0 & 0xFFFF0000u) | u16(v);
    }
    var0 = u16(v);
    const u32 from = u32(s32(k_tindral_cycle) + v);
    qz::mem<u16>* c = line(3);
    for (int i = 0; i < k_cycle_window; ++i) c[5 + i] = at<qz::mem<u16> const>(from + 2 * u32(i))->get();
    *a1 = k_pal_source + 4 * 32;
    *d7 = 0x0000FFFF;
    LineTint()[3].changed = 0xFF;
}

// --- the copyright screen ---

QZ_ROUTINE(0x049F62, Copyright_Run, ())
{
    SceneRegs r = scene_load();
    scene_setup(r, 0x049CDC, 0x049D38);
    scene_font(r, 0xE4E8);
    scene_spawn(r, Copyright_SpawnText);
    scene_enter_loop(r, k_loop_skippable_delayed);
}

QZ_ROUTINE(0x049F88, Copyright_SpawnText,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x049F94, true, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

// Writes the copyright text into the text map, uploads it and goes on in
// the director's script.
QZ_ROUTINE(0x049FA0, Copyright_DrawText,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)a1, (void)a2, (void)a3, (void)a4, (void)a5, (void)a6;
    *a0 = 0x049FB8;
    TextMap_Run(d0, d1, d6, d7, a0);
    {
        LowWord w3(*d3), w4(*d4), w5(*d5), w6(*d6), w7(*d7);
        TextMap_Upload(d0, d1, d2, &w3, &w4, &w5, &w6, &w7, a0);
    }
    scene_script_at(0x049FB6);
}
