// The continue scene, a picture scrolled by a controller actor whose script
// in the ROM offers the continue and spends a credit, with a text that says
// whether credits are left; and the game-over scene, a city scrolling
// sideways with a text keeping pace. Start never skips the first and skips
// the second from its first frame.
#include "game/actors/actors.h"
#include "game/framework/framework.h"
#include "game/players/players.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/flow.h"

namespace {

constexpr u32 k_script_no_credits = 0x0491C6;
constexpr u32 k_script_has_credits = 0x0491D6;
constexpr u16 k_text_rows_at = 0x0C00;  // from plane B's base
constexpr u8 k_green_flicker = 0xFE;

// A credits text into the text map, and its rows to plane B.
void draw_text(u32 script, u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0)
{
    *a0 = script;
    TextMap_Run(d0, d1, d6, d7, a0);
    *d7 = 2;
    *d2 = (*d2 & 0xFFFF0000u) | u16(PlaneGeometry().plane_b + k_text_rows_at);
    LowWord w3(*d3), w4(*d4), w5(*d5), w6(*d6), w7(*d7);
    TextMap_UploadRows(d0, d1, d2, &w3, &w4, &w5, &w6, &w7, a0);
}

}  // namespace

QZ_ROUTINE(0x04916E, Continue_Run, ())
{
    SceneRegs r = scene_load();
    scene_setup(r, 0x048EDE, 0x048F4E);
    scene_font(r, 0xE1C9);
    scene_spawn(r, Continue_SpawnController);
    scene_enter_loop(r, k_loop_unskippable);
}

QZ_ROUTINE(0x049194, Continue_SpawnController,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x0491A0, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x0491BC, Continue_BranchHasCredits, ())
{
    if (Credits() != 0) return hc_Continue_HasCredits();
    scene_script_at(k_script_no_credits);
}

QZ_ROUTINE(0x0491D2, Continue_HasCredits, ()) { scene_script_at(k_script_has_credits); }

QZ_ROUTINE(0x0491FC, Continue_UseCredit, ())
{
    Credits() = u16(Credits() - 1);
    scene_script_at(0x049204);
}

QZ_ROUTINE(0x049212, Continue_DrawCreditsText,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0))
{
    draw_text(0x049428, d0, d1, d2, d3, d4, d5, d6, d7, a0);
    scene_script_at(0x049232);
}

QZ_ROUTINE(0x049236, Continue_DrawNoCreditsText,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0))
{
    draw_text(0x049480, d0, d1, d2, d3, d4, d5, d6, d7, a0);
    scene_script_at(0x049256);
}

// Ten V-ints between the steps of the fade that follows.
QZ_ROUTINE(0x0493D2, Continue_SlowWhiteFade, ())
{
    FadeDelayReload() = 9;
    scene_script_at(0x0493DC);
}

// The picture follows the actor and the screen shake; line 1 flickers
// green while the screen is not fading to white.
QZ_ROUTINE(0x0493FA, Continue_ScrollPicture, (u16* d0, u16* d1, u32 a6))
{
    const Vm2Obj* o = at<Vm2Obj>(a6);
    const s16 shake = s16(u32(ShakePos().get()) >> 16);
    PlaneAHScroll() = o->x.get();
    *d0 = u16(o->y.get() + shake);
    PlaneAVScroll() = *d0;
    *d1 = u16(shake >> 1);
    PlaneBVScroll() = *d1;
    qz::mem<s8>& green = LineTint()[1].green;
    green = FadeShownLevel() > 0 ? s8(0) : s8(u8(green.get()) ^ k_green_flicker);
}

// --- game over ---

QZ_ROUTINE(0x0494BE, GameOver_Run, ())
{
    SceneRegs r = scene_load();
    scene_setup(r, 0x048EF0, 0x048F02);
    scene_spawn(r, GameOver_SpawnDirector);
    scene_spawn(r, GameOver_SpawnText);
    scene_enter_loop(r, k_loop_skippable);
}

QZ_ROUTINE(0x0494DE, GameOver_SpawnDirector,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x0494EA, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

// The camera moves two pixels right; the parallax list turns it into the
// line scroll.
QZ_ROUTINE(0x049606, GameOver_ScrollCity, (u32* a5))
{
    CameraX() = s32(u32(CameraX().get()) + 0x20000u);
    *a5 = 0x049616;
    qz::flow::jump(0x0097F0);
}

QZ_ROUTINE(0x049630, GameOver_SpawnText,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x04963C, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

// The text moves at the camera's speed.
QZ_ROUTINE(0x04965A, GameOver_TextKeepPace, (u32* d1))
{
    *d1 += 0x20000;
    scene_script_at(0x049664);
}
