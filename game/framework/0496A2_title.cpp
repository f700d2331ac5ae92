// The title screen: its picture fades in through seven colour channels,
// each with its own delay and pace, while a menu actor runs the main menu
// and the options menu with the sound test. The menu's flow is the actor's
// script in the ROM; these are the native steps it calls.
#include "game/actors/actors.h"
#include "game/framework/framework.h"
#include "game/hud/hud.h"
#include "game/video/video.h"
#include "qz_routines.h"
#include "runtime/bridge.h"
#include "runtime/flow.h"

namespace {

// The sound test's values: the song and the effect played are these plus one.
qz::mem<u16>& SoundTestSong() { return *at<qz::mem<u16>>(0xFFF60A); }
qz::mem<u16>& SoundTestEffect() { return *at<qz::mem<u16>>(0xFFF60C); }

constexpr u8 k_start = 0x80;
constexpr u8 k_abc = 0x70;
constexpr u32 k_fade_channels = 0x04984C;  // 7 records of 14 bytes
constexpr u32 k_channel_record = 14;
constexpr int k_channels = 7;
constexpr u32 k_title_song = 17;

// A channel's parameter block in the ROM.
struct FadeParams {
    qz::mem<u16> reload;   // frames between steps, less one
    qz::mem<s16> flag;     // short address of a byte set to $FF per step; 0 none
    qz::mem<u16> count;    // colours less one
    qz::mem<s16> from;     // offset from the palette base
    qz::mem<s16> to;       // short address of the destination
};
static_assert(sizeof(FadeParams) == 10);

}  // namespace

QZ_ROUTINE(0x0496A2, Title_Run, ())
{
    SceneRegs r = scene_load();
    scene_setup(r, 0x049674, 0x049686);
    scene_font(r, 0xE3E4);
    scene_spawn(r, Title_SpawnMenu);
    Title_StartPaletteFade(&r.d[0], &r.d[7], &r.a[0], &r.a[6]);
    scene_enter_loop(r, k_loop_unskippable);
}

QZ_ROUTINE(0x0496CC, Title_SpawnMenu,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x0496D8, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

// The script tests the cursor in variable 1 and the new presses in
// variable 0.
QZ_ROUTINE(0x0496EC, Title_ReadPadAndCursor, (u32* d0, u32 a4))
{
    Vm2Block* b = at<Vm2Block>(a4);
    b->var[1] = MenuCursor().get();
    *d0 = PadRecs()[0].pressed;
    b->var[0] = u16(*d0);
    scene_script_at(0x049700);
}

// The title song again: restarted only when the sound test changed it.
QZ_ROUTINE(0x049712, Title_BackFromOptions, (u32* d0, u32* d1, u32* d7))
{
    *d0 = (*d0 & 0xFFFF0000u) | k_title_song;
    Sound_PlayMusicAnyway(d0, d1, d7);
    scene_script_at(0x049720);
}

// Lines 0-2 four levels darker; the text line keeps its tints.
QZ_ROUTINE(0x049770, Title_DimPicture, (u32* d0))
{
    *d0 = 0xFFFFFFFC;
    for (int line = 0; line < 3; ++line) {
        LineTint()[line].red = s8(-4);
        LineTint()[line].green = s8(-4);
        LineTint()[line].blue = s8(-4);
    }
}

// With the pool empty no object is made, and nothing is written through
// the A6 the failed allocation left.
QZ_ROUTINE(0x049798, Title_StartPaletteFade, (u32* d0, u32* d7, u32* a0, u32* a6))
{
    *a0 = 0x0497DA;
    Obj_NewClear(d0, *a0, a6);
    *d7 = 0x0000FFFF;
    if (*d0 == 0xFFFFFFFFu) return;
    TitleFadeObj* f = at<TitleFadeObj>(*a6);
    f->palette_base = 0xFF000Au + at<qz::mem<u32>>(0xFF0008)->get();
    for (int i = 0; i < k_channels; ++i) {
        const u32 rec = k_fade_channels + k_channel_record * u32(i);
        TitleFadeChannel& c = f->channel[i];
        c.delay = at<qz::mem<u16> const>(rec)->get();
        c.counter = 0;
        c.level = s16(at<qz::mem<u16> const>(rec + 2)->get());
        c.params = rec + 4;
    }
}

// Start shows the whole picture at once and ends the fade.
QZ_ROUTINE(0x0497DA, Title_PaletteFadeRun,
           (u32* d0, u32* d1, u32* d2, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
            u32 a6))
{
    TitleFadeObj* f = at<TitleFadeObj>(a6);
    if (PadRecs()[0].pressed & k_start) {
        *a0 = f->palette_base;
        qz::Flags cc = qz::bridge::flags_from_sr();
        Pal_LoadLine0(a0, a1, &cc);
        Pal_LoadLine1(a0, a1, &cc);
        Pal_LoadLine2(a0, a1, &cc);
        qz::flow::jump(0x008ABE);
        return;
    }
    for (int i = 0; i < k_channels; ++i) {
        *a5 = a6 + 14 + 10 * u32(i);
        LowWord w0(*d0), w1(*d1), w2(*d2), w6(*d6), w7(*d7);
        hc_Title_PaletteFadeChannel(&w0, &w1, &w2, &w6, &w7, a0, a1, a2, a3, a4, *a5, a6);
    }
    *d7 = 0x0000FFFF;
}

// One channel's frame: its delay, then a copy at once and every reload + 1
// frames, two levels brighter each time, until the level reaches 0.
QZ_ROUTINE(0x049816, Title_PaletteFadeChannel,
           (u16* d0, u16* d1, u16* d2, u16* d6, u16* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32 a5,
            u32 a6))
{
    TitleFadeChannel* c = at<TitleFadeChannel>(a5);
    if (c->delay != 0) {
        c->delay = u16(c->delay - 1);
        return;
    }
    const u16 t = c->counter;
    c->counter = u16(t - 1);
    if (t != 0) return;
    s16 level = c->level;
    if (level >= 0) return;
    level = s16(level + 2);
    c->level = level;
    const u32 p = c->params;
    const FadeParams* fp = at<FadeParams const>(p);
    c->counter = fp->reload.get();
    if (fp->flag != 0) *at<qz::mem<u8>>(short_addr(u16(fp->flag.get()))) = 0xFF;
    *d0 = u16(level);
    *d7 = fp->count.get();
    *a0 = at<TitleFadeObj>(a6)->palette_base + u32(s32(fp->from.get()));
    *a1 = short_addr(u16(fp->to.get()));
    *a4 = p + sizeof(FadeParams);
    Pal_CopyBright(d0, d1, d2, d6, *d7, a0, a1, a2, a3, a4);
}

QZ_ROUTINE(0x0499B6, Title_MenuInit, (u32* d0, u32* d7))
{
    qz::Flags cc = qz::bridge::flags_from_sr();
    TextMap_Clear(d0, d7, &cc);
    MenuCursor() = 0;
}

// A held button keeps the title from returning to the attract mode.
QZ_ROUTINE(0x0499C2, Title_MenuStep,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0))
{
    *d1 = 1;  // the last item
    u8 presses = u8(*d2);
    Menu_MoveCursor(d0, u16(*d1), &presses);
    *d2 = (*d2 & 0xFFFFFF00u) | presses;
    *a0 = 0x0498AE;
    TextMap_Run(d0, d1, d6, d7, a0);
    {
        LowWord w3(*d3), w4(*d4), w5(*d5), w6(*d6), w7(*d7);
        TextMap_Upload(d0, d1, d2, &w3, &w4, &w5, &w6, &w7, a0);
    }
    if (PadRecs()[0].held != 0) SceneEndTimer() = 500;
}

QZ_ROUTINE(0x0499E8, Options_Init, (u32* d0, u32* d7, u32* a0))
{
    qz::Flags cc = qz::bridge::flags_from_sr();
    TextMap_Clear(d0, d7, &cc);
    MenuCursor() = 0;
    *a0 = 0x0498EA;
    qz::flow::jump(0x01438C);
}

// The sound test: A, B or C on the song item restarts the song even when
// it plays; on the effect item plays the effect.
QZ_ROUTINE(0x0499FC, Options_Step,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1))
{
    *a0 = 0x049994;
    {
        LowWord w1(*d1);
        u8 presses = u8(*d2);
        Menu_Update(d0, &w1, &presses, *a0, a1);
        *d2 = (*d2 & 0xFFFFFF00u) | presses;
    }
    *a0 = 0x049948;
    TextMap_Run(d0, d1, d6, d7, a0);
    {
        LowWord w3(*d3), w4(*d4), w5(*d5), w6(*d6), w7(*d7);
        TextMap_Upload(d0, d1, d2, &w3, &w4, &w5, &w6, &w7, a0);
    }
    if (PadRecs()[0].held != 0) SceneEndTimer() = 28800;
    const u8 k = PadRecs()[0].pressed & k_abc;
    *d0 = (*d0 & 0xFFFFFF00u) | k;
    if (k == 0) return;
    const u16 item = MenuCursor();
    if (item == 1) {
        *d0 = (*d0 & 0xFFFF0000u) | u16(SoundTestSong() + 1);
        qz::flow::jump(0x00A1CA);
    } else if (item == 2) {
        *d0 = (*d0 & 0xFFFF0000u) | u16(SoundTestEffect() + 1);
        qz::flow::jump(0x1E5F88);
    } else {
        *d0 = (*d0 & 0xFFFF0000u) | item;
    }
}
