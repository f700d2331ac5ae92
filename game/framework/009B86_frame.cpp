// The frame protocol: the frame begins of plain scenes and stage sections,
// the stage world step, and the frame end, where the frame's sprite table
// and DMA are handed over, the game waits for the vertical interrupt, and
// the pause, the random step, the scene's frame callback and the counters
// follow.
//
// The frame routines take no registers of their own: what the scene's loop
// holds goes on to the routines they call and comes back as those leave
// it. The frame end's entry, $009BF0, is the host's frame boundary, so it
// is always called through the runtime by that address, once per frame.
#include "game/framework/framework.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

namespace {

constexpr u32 k_debug_free_cam_step = 0x015730;
constexpr u32 k_track_players_x = 0x00943E;
constexpr u32 k_track_players_x_layer_a = 0x012790;

}  // namespace

QZ_ROUTINE(0x009BAC, Frame_Begin, (u32* d0, u32* d1, u32* d7, u32* a0, u32* a1))
{
    FrameBusy() = 0xFF;
    DMA_ResetQueue();
    Spr_ResetList(a0, a1);
    Spr_MaskLeftColumn(d0, d1, d7);
}

QZ_ROUTINE(0x009B86, Frame_BeginStage,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    hc_Frame_Begin(d0, d1, d7, a0, a1);
    HUD_Update(d0, *d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, *a5);
    Weapon_KeepShotArt(d0, d1, d2, d3, a0, a1, a5, a6);
    hc_Frame_BeginStageHook();
}

// A hook of the stage frame begin that does nothing.
QZ_ROUTINE(0x015674, Frame_BeginStageHook, ()) {}

namespace {

// The stage world step: the free camera in place of it all, or the
// section's triggers, the objects and the camera after the players, which
// returns to the step's caller.
void run_world(u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
               u32* a2, u32* a3, u32* a4, u32* a5, u32* a6, u32 camera)
{
    if (FreeCamera() != 0) {
        qz::flow::jump(k_debug_free_cam_step);
        return;
    }
    Trigger_RunX(d0, d1, d2, *d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
    Obj_RunList(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
    qz::flow::jump(camera);
}

}  // namespace

QZ_ROUTINE(0x009BC0, Frame_RunWorld,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    run_world(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6, k_track_players_x);
}

QZ_ROUTINE(0x009BD4, Frame_RunWorldLayerA,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    run_world(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6, k_track_players_x_layer_a);
}

QZ_ROUTINE(0x009BEA, Frame_RunFreeCam, ()) { qz::flow::jump(k_debug_free_cam_step); }

// A callback that ends the scene drops the return levels of this routine
// and of the scene's loop: the call below then unwinds to the scene's
// runner, and the counters of that last frame stay as they were.
QZ_ROUTINE(0x009BF0, Frame_End,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    Spr_BuildSAT(d1, d2, d3, d4, d5, d6, d7, a1, a2, a4, a5, a6);
    Spr_QueueSATDMA(d1, a3);
    VM6_RunHook(d0, a0);
    VIntDone() = 0;
    FrameBusy() = 0;
    VIntLock() = 0;
    qz::Flags cc = qz::bridge::flags_from_sr();
    BgTask_Resume(d0, d1, d2, d6, d7, a0, a1, a2, a3, a4, &cc);
    // The test comes first: VIntDone was just cleared, so at least one
    // V-int is taken, and the wait ends with the first full-path one.
    while (VIntDone() == 0) qz::flow::irq_wait();
    Pause_Update(a0, a1);
    *d0 = Rand_Next();
    FrameCallbackFn(FrameCallbackFn().get(), d0, d1, a4);
    FrameCount() = FrameCount() + 1;
    FrameToggle() = u8(~FrameToggle());
    FrameCycle() = u8(FrameCycle() + 0x40);
    if (SlowMotion() != 0) {
        // Two more V-ints, both on the busy short path: the picture stays.
        FrameBusy() = 0xFF;
        *d0 = VIntCount() + 2;
        while (s32(VIntCount().get()) < s32(*d0)) qz::flow::irq_wait();
        FrameBusy() = 0;
    }
}
