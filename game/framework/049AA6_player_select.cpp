// Player select: plane A's upper and lower halves are two picture strips,
// one per hero, scrolled by one director actor (its X the upper strip's
// scroll, its Y the lower one's). The hero choice decides which strip keeps
// circling and which slides off and stops; two vertical captions are drawn
// as sprites. The director's script in the ROM toggles the choice and ends
// the scene; Start does not skip it.
#include "game/actors/actors.h"
#include "game/framework/framework.h"
#include "game/video/video.h"
#include "qz_routines.h"
#include "runtime/flow.h"

namespace {

constexpr u16 k_scroll_per_line = 48;
constexpr u32 k_upper_lines = 0xFFFFE1D2, k_lower_lines = 0xFFFFE2B2;
constexpr u16 k_half_lines = 112;
constexpr s16 k_upper_stop = 280, k_upper_wrap_low = -254, k_upper_restart = -255;
constexpr s16 k_lower_stop = -279, k_lower_restart = 255;

}  // namespace

QZ_ROUTINE(0x049AA6, PlayerSelect_Run, ())
{
    SceneRegs r = scene_load();
    scene_setup(r, 0x049A56, 0x049A68);
    HeroChoice() = 0;
    scene_spawn(r, PlayerSelect_SpawnChooser);
    scene_spawn(r, PlayerSelect_SpawnCaption);
    ScrollMode() = k_scroll_per_line;
    scene_enter_loop(r, k_loop_unskippable_keep_mode);
}

// The tint step works on the chosen hero's palette line; the halves of the
// line scroll take the director's X and Y.
QZ_ROUTINE(0x049AD4, PlayerSelect_ScrollHalves,
           (u16* d0, u32* d1, u16* d2, u16* d7, u32* a0, u32* a1, u32 a6))
{
    if (HeroChoice() != 0) {
        *d0 = u16((*d0 & 0xFF00) | Tint_StepLine1(d1));
    } else {
        Tint_StepLine0(d1);
    }
    const Vm2Obj* o = at<Vm2Obj>(a6);
    *d0 = o->x.get();
    *d2 = o->y.get();
    *a0 = k_upper_lines;
    *a1 = k_lower_lines;
    *d7 = k_half_lines;
    Mem_FillWords2(*d0, *d2, d7, a0, a1);
}

// New presses in the high byte, held buttons in the low byte.
QZ_ROUTINE(0x049B04, PlayerSelect_ReadPad, (u16* d0, u32 a4))
{
    *d0 = u16(PadRecs()[0].pressed << 8 | PadRecs()[0].held);
    at<Vm2Block>(a4)->var[0] = *d0;
}

QZ_ROUTINE(0x049B18, PlayerSelect_SpawnChooser,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x049B24, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x049B72, PlayerSelect_ToggleHero, ())
{
    HeroChoice() = u8(~HeroChoice());
    scene_script_at(0x049B7A);
}

// The upper strip: with the other hero chosen it runs up to its cruise
// speed and stops for good at X 280; with its own hero it circles, wrapping
// to -255 outside -254..279.
QZ_ROUTINE(0x049BA0, PlayerSelect_SlideDrelkHalf, (u32 a3, u32 a6))
{
    Vm2Motion* m = at<Vm2Motion>(a3);
    Vm2Obj* o = at<Vm2Obj>(a6);
    const s16 x = s16(o->x.get());
    if (m->target_speed_x != 0) {
        if (x < k_upper_stop) return;
        m->vel_x = 0;
        m->target_speed_x = 0;
    }
    if (HeroChoice() != 0) {
        if (x < k_upper_stop) m->target_speed_x = m->cruise_x.get();
        return;
    }
    if (x >= k_upper_wrap_low && x < k_upper_stop) return;
    o->x = u16(k_upper_restart);
    m->vel_x = m->cruise_x.get();
    m->target_speed_x = 0;
}

// The lower strip, the mirror image: it slides off below Y -279 while the
// first hero is chosen and circles, wrapping to 255, while the other is.
QZ_ROUTINE(0x049BEE, PlayerSelect_SlideTavikHalf, (u32 a3, u32 a6))
{
    Vm2Motion* m = at<Vm2Motion>(a3);
    Vm2Obj* o = at<Vm2Obj>(a6);
    const s16 y = s16(o->y.get());
    if (m->target_speed_y != 0) {
        if (y >= k_lower_stop) return;
        m->vel_y = 0;
        m->target_speed_y = 0;
    }
    if (HeroChoice() == 0) {
        if (y >= k_lower_stop) m->target_speed_y = m->cruise_y.get();
        return;
    }
    if (y >= k_lower_stop) return;
    o->y = u16(k_lower_restart);
    m->vel_y = m->cruise_y.get();
    m->target_speed_y = 0;
}

QZ_ROUTINE(0x049C3C, PlayerSelect_SpawnCaption,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x049C48, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

// Two columns of text: the second 270 pixels to the right, moving up as
// the first moves down.
QZ_ROUTINE(0x049C88, PlayerSelect_DrawCaption,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* a2, u32 a6))
{
    const Vm2Obj* o = at<Vm2Obj>(a6);
    const struct {
        u32 text;
        u16 x, y;
    } columns[2] = {{0x014081, o->x.get(), o->y.get()},
                    {0x01407A, u16(o->x.get() + 270), u16(87 - o->y.get())}};
    for (const auto& c : columns) {
        *d6 = 0;
        *d4 = (*d4 & 0xFFFF0000u) | c.x;
        *d5 = (*d5 & 0xFFFF0000u) | c.y;
        *a2 = c.text;
        // A0 and A1 go in as the script left them; what the text routine
        // leaves in them, and its flags, are not this routine's results.
        u32 a0 = qz::flow::g_regs.a[0], a1 = qz::flow::g_regs.a[1];
        qz::Flags cc{};
        Text_DrawSpritesVertical(d0, d1, d2, d3, d4, d5, u16(*d6), &a0, &a1, a2, &cc);
    }
}
