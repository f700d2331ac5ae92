// The lift section of stage 2, entered from the section list and never
// left by a return: the song, the scene, the map layer at the bottom of the
// 6416-px shaft, the section's V-int objects and vertical triggers, the lift
// started, and then one frame loop for the ride and for the deck arena the
// lift arrives at (the arrival switches the section over inside the loop).
#include "game/framework/framework.h"
#include "game/motion/m68k_math.h"
#include "game/players/players.h"
#include "game/stage2/stage2.h"
#include "game/world/world.h"
#include "qz_routines.h"

using namespace lift;

namespace {

constexpr u32 k_play_music = 0x00A1BE, k_init_stage = 0x0099D4, k_pal_line0 = 0x00ABCA, k_pal_line3 = 0x00AC1E,
              k_vm6_run = 0x0070A4, k_layer_move_y = 0x0128F0, k_layer_move_x = 0x01289C,
              k_layer_draw = 0x012942, k_vint_obj_new = 0x008B7E, k_trigger_load_y = 0x012E5C,
              k_install_vint = 0x0241EA, k_camera_lock = 0x0093AE, k_lift_start = 0x0240F6;
constexpr u32 k_begin = 0x009B86, k_free_cam = 0x015730, k_lift_update = 0x02410A, k_trigger_run_y = 0x012E9C,
              k_obj_run_list = 0x0087B6, k_track_x = 0x00943E, k_update_scroll = 0x0241FC, k_frame_end = 0x009BF0;

// The section's data in the ROM.
constexpr u32 k_scene = 0x032E0E, k_colours0 = 0x015634, k_colours3 = 0x032DAE, k_jobs = 0x032E4A,
              k_triggers = 0x02105A;
constexpr u32 k_tile_flush = 0x012CBE;  // the layer's tile queue, sent after a finished frame
constexpr u16 k_shaft = 6416;

}  // namespace

QZ_ROUTINE(0x032F14, Stage2_RunLift,
           (u32* d1, u32* d3, u32* d4, u32* d5, u32* d6, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    const qz::flow::Regs& g = qz::flow::g_regs;
    Regs r{{g.d[0], *d1, g.d[2], *d3, *d4, *d5, *d6, g.d[7]}, {g.a[0], *a1, *a2, *a3, *a4, *a5, *a6}};
    m68k::set_low(r.d[0], 12);
    jsr(k_play_music, r);
    r.a[6] = k_scene;
    jsr(k_init_stage, r);
    FlatFloorY() = 196;
    r.a[0] = k_colours0;
    jsr(k_pal_line0, r);
    r.a[0] = k_colours3;
    jsr(k_pal_line3, r);
    r.a[6] = k_jobs;
    jsr(k_vm6_run, r);
    r.a[6] = k_layer_a;
    m68k::set_low(r.d[0], k_shaft);
    mem_write16(0xFFE00E, k_shaft);  // LiftPos's whole pixels, the fraction kept
    jsr(k_layer_move_y, r);
    m68k::set_low(r.d[0], 0xFFF0);
    jsr(k_layer_move_x, r);
    jsr(k_layer_draw, r);
    r.a[0] = k_tile_flush;
    jsr(k_vint_obj_new, r);
    r.a[0] = k_triggers;
    jsr(k_trigger_load_y, r);
    jsr(k_install_vint, r);
    jsr(k_camera_lock, r);
    jsr(k_lift_start, r);
    PlayerRecOf(0).health = 256;
    PlayerRecOf(1).health = 256;
    for (;;) {
        jsr(k_begin, r);
        if (FreeCamera() != 0) {
            jsr(k_free_cam, r);
        } else {
            jsr(k_lift_update, r);
            jsr(k_trigger_run_y, r);
            jsr(k_obj_run_list, r);
            jsr(k_track_x, r);
        }
        jsr(k_update_scroll, r);
        jsr(k_frame_end, r);
    }
}
