// The five shared scene loops that every non-stage scene ends in (entered
// by a jump, so that the scene's runner is the loop's caller). Each frame:
// frame begin, the objects, the view, and the frame end; the skippable
// loops also let player 1's Start skip the scene once the skip delay has
// run out. They never return by themselves: a scene exit's frame callback
// leaves them. The entries fall through into one another.
#include "game/framework/framework.h"
#include "game/video/video.h"
#include "qz_routines.h"

namespace {

constexpr u8 k_start = 0x80;

struct LoopRegs {
    u32 *d0, *d1, *d2, *d3, *d4, *d5, *d6, *d7, *a0, *a1, *a2, *a3, *a4, *a5, *a6;
};

// Only while no lock holds: the delay counts down, and once it has run out
// player 1's Start (pressed this frame) skips with exit code 1. A second
// Start during the fade-out starts it again.
void skip_step()
{
    if (SceneSkipLock() != 0) return;
    SceneSkipDelay() = s16(SceneSkipDelay() - 1);
    if (SceneSkipDelay() >= 0) return;
    SceneSkipDelay() = 0;
    if (!(PadCopy()[0].pressed & k_start)) return;
    SceneExit() = 1;
    qz::Flags cc = qz::bridge::flags_from_sr();
    hc_Scene_FadeOutExit(&cc);
}

[[noreturn]] void scene_loop(const LoopRegs& r, bool skippable)
{
    for (;;) {
        Frame_Begin(r.d0, r.d1, r.d7, r.a0, r.a1);
        Obj_RunList(r.d0, r.d1, r.d2, r.d3, r.d4, r.d5, r.d6, r.d7, r.a0, r.a1, r.a2, r.a3, r.a4, r.a5, r.a6);
        Camera_UpdateView(r.d0, r.d1, r.d2);
        if (skippable) skip_step();
        Frame_End(r.d0, r.d1, r.d2, r.d3, r.d4, r.d5, r.d6, r.d7, r.a0, r.a1, r.a2, r.a3, r.a4, r.a5, r.a6);
    }
}

constexpr u16 k_scroll_whole_plane = 8;

}  // namespace

QZ_ROUTINE(0x047C64, Scene_LoopSkippableDelayed,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    SceneSkipDelay() = 30;
    hc_Scene_LoopSkippable(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x047C6A, Scene_LoopSkippable,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    ScrollMode() = k_scroll_whole_plane;
    hc_Scene_LoopSkippableKeepMode(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x047C70, Scene_LoopSkippableKeepMode,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_loop({d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6}, true);
}

QZ_ROUTINE(0x047CB0, Scene_LoopUnskippable,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    ScrollMode() = k_scroll_whole_plane;
    hc_Scene_LoopUnskippableKeepMode(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x047CB6, Scene_LoopUnskippableKeepMode,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_loop({d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6}, false);
}
