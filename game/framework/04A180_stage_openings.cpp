// The scenes that open a stage: the hero's car, which shudders and glints,
// and the four stage cards, each a director actor whose script in the ROM
// spawns the card's title and subtitle. Start skips them from the first
// frame.
#include "game/framework/framework.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/flow.h"

namespace {

// The car scene's director keeps two timers after its script fields.
struct SkarvelTimers {
    qz::mem<u16> glint;    // the colours rotate each time it was 0
    qz::mem<u16> shudder;  // the picture is displaced while bit 2 is set
};
constexpr u32 k_skarvel_timers = 42;
constexpr u16 k_glint_reload = 3, k_shudder_reload = 5;
constexpr u16 k_shudder_x = 0xFEC0;  // -320

}  // namespace

QZ_ROUTINE(0x04A180, SkarvelIntro_Run, ())
{
    scene_plain(0x04A050, 0x04A0AA, SkarvelIntro_SpawnAnimator, k_loop_skippable);
}

QZ_ROUTINE(0x04A19C, SkarvelIntro_SpawnAnimator,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x04A1A8, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

// The glint rotates four three-colour groups of line 0 (2-4, 5-7, 8-10,
// 11-13) every fourth call; the shudder moves plane A 320 pixels left and
// one line for two calls in six.
QZ_ROUTINE(0x04A1C8, SkarvelIntro_Animate, (u32* d0, u32* d1, u32* d2, u32* d7, u32 a6))
{
    SkarvelTimers* t = at<SkarvelTimers>(a6 + k_skarvel_timers);
    const u16 glint = t->glint;
    t->glint = u16(glint - 1);
    if (glint == 0) {
        t->glint = k_glint_reload;
        LineTint()[0].changed = 0xFF;
        qz::mem<u16>* c = PalSource();
        u16 last = 0;
        for (int g = 2; g <= 11; g += 3) {
            last = c[g + 2];
            c[g + 2] = c[g + 1].get();
            c[g + 1] = c[g].get();
            c[g] = last;
        }
        *d2 = u32(s32(s16(last)));
        *d7 = 0x0000FFFF;
    }
    *d0 = 0;
    *d1 = 0;
    const u16 shudder = t->shudder;
    t->shudder = u16(shudder - 1);
    if (shudder == 0) t->shudder = k_shudder_reload;
    if (t->shudder & 4) {
        *d0 = k_shudder_x;
        *d1 = 1;
    }
    PlaneAHScroll() = u16(*d0);
    PlaneAVScroll() = u16(*d1);
}

// --- the stage cards ---

QZ_ROUTINE(0x04A216, StageCard_Stage1, ())
{
    scene_plain(0x04A062, 0x04A0F0, StageCard_SpawnDirector1, k_loop_skippable);
}
QZ_ROUTINE(0x04A2DC, StageCard_Stage2, ())
{
    scene_plain(0x04A074, 0x04A114, StageCard_SpawnDirector2, k_loop_skippable);
}
// The third card shares the car scene's descriptor.
QZ_ROUTINE(0x04A3A4, StageCard_Stage3, ())
{
    scene_plain(0x04A050, 0x04A138, StageCard_SpawnDirector3, k_loop_skippable);
}
QZ_ROUTINE(0x04A464, StageCard_Stage4, ())
{
    scene_plain(0x04A098, 0x04A15C, StageCard_SpawnDirector4, k_loop_skippable);
}

// Each card's director, and the title and subtitle actors its script
// spawns (at the D4, D5 the script passes) by calling these routines.
QZ_ROUTINE(0x04A232, StageCard_SpawnDirector1,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x04A23E, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}
QZ_ROUTINE(0x04A274, StageCard_SpawnTitle1,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x04A280, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}
QZ_ROUTINE(0x04A2A8, StageCard_SpawnSubtitle1,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x04A2B4, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}
QZ_ROUTINE(0x04A2FA, StageCard_SpawnDirector2,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x04A306, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}
QZ_ROUTINE(0x04A33C, StageCard_SpawnTitle2,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x04A348, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}
QZ_ROUTINE(0x04A370, StageCard_SpawnSubtitle2,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x04A37C, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}
QZ_ROUTINE(0x04A3C0, StageCard_SpawnDirector3,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x04A3CC, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}
QZ_ROUTINE(0x04A3FC, StageCard_SpawnTitle3,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x04A408, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}
QZ_ROUTINE(0x04A430, StageCard_SpawnSubtitle3,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x04A43C, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}
QZ_ROUTINE(0x04A480, StageCard_SpawnDirector4,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x04A48C, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}
QZ_ROUTINE(0x04A4C2, StageCard_SpawnTitle4,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x04A4CE, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}
QZ_ROUTINE(0x04A4F6, StageCard_SpawnSubtitle4,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x04A502, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}
