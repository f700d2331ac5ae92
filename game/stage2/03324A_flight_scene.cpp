// The flight sections of stage 2: four entries from the section list, each
// handing its scene-setup job script to the one flight scene routine, which
// sets up the flying scene and runs its frame loop without end. The job
// script installs the flight mode whose frame routine the loop calls.
#include "game/framework/framework.h"
#include "game/players/players.h"
#include "game/stage2/stage2.h"
#include "qz_routines.h"

using namespace flight;
using lift::jsr;

namespace {

constexpr u32 k_play_music = 0x00A1BE, k_run_scene = 0x033274, k_init_stage = 0x0099D4, k_vint_obj_new = 0x008B7E,
              k_pal_line0 = 0x00ABCA, k_pal_line3 = 0x00AC1E, k_spawn_path_obj = 0x02F5F4, k_vm6_run = 0x0070A4,
              k_camera_lock = 0x0093AE;
constexpr u32 k_begin = 0x009B86, k_free_cam = 0x015730, k_obj_run_list = 0x0087B6, k_track_y = 0x0094D8,
              k_track_x = 0x00943E, k_frame_end = 0x009BF0;

// The flight scene's data in the ROM.
constexpr u32 k_scene = 0x032FE2, k_colours0 = 0x015634, k_colours3 = 0x032DCE;
constexpr u32 k_tile_flush = 0x012CBE;  // the layer's tile queue, sent after a finished frame
constexpr u32 k_distance_step = 384;
constexpr u16 k_flight_song = 9;

// An entry: the song where it has one, then the job script on the stack
// for the scene routine.
void enter(u32 song, u32 jobs, u32* d1, u32* d3, u32* d4, u32* d5, u32* d6, u32* a1, u32* a2, u32* a3, u32* a4,
           u32* a5, u32* a6)
{
    lift::Regs r = regs_now();
    r.d[1] = *d1, r.d[3] = *d3, r.d[4] = *d4, r.d[5] = *d5, r.d[6] = *d6;
    r.a[1] = *a1, r.a[2] = *a2, r.a[3] = *a3, r.a[4] = *a4, r.a[5] = *a5, r.a[6] = *a6;
    if (song != 0) {
        r.d[0] = song;
        jsr(k_play_music, r);
    }
    hand_on(r);
    *d1 = r.d[1], *d3 = r.d[3], *d4 = r.d[4], *d5 = r.d[5], *d6 = r.d[6];
    *a1 = r.a[1], *a2 = r.a[2], *a3 = r.a[3], *a4 = r.a[4], *a5 = r.a[5], *a6 = r.a[6];
    qz::flow::push_long(jobs);
    qz::flow::jump(k_run_scene);
}

}  // namespace

#define FLIGHT_ENTRY_ARGS d1, d3, d4, d5, d6, a1, a2, a3, a4, a5, a6

QZ_ROUTINE(0x03324A, Stage2_RunFlight,
           (u32* d1, u32* d3, u32* d4, u32* d5, u32* d6, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    enter(k_flight_song, 0x03301E, FLIGHT_ENTRY_ARGS);
}

QZ_ROUTINE(0x03325A, Stage2_RunFlightClouds,
           (u32* d1, u32* d3, u32* d4, u32* d5, u32* d6, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    enter(k_flight_song, 0x033120, FLIGHT_ENTRY_ARGS);
}

// The airship and the boss go on with whatever song plays.
QZ_ROUTINE(0x03326A, Stage2_RunFlightAirship,
           (u32* d1, u32* d3, u32* d4, u32* d5, u32* d6, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    enter(0, 0x033182, FLIGHT_ENTRY_ARGS);
}

QZ_ROUTINE(0x033270, Stage2_RunFlightBoss,
           (u32* d1, u32* d3, u32* d4, u32* d5, u32* d6, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    enter(0, 0x0331F0, FLIGHT_ENTRY_ARGS);
}

// The scene set-up, the job script the entry pushed run to its end (it
// installs the mode), the camera locked where it stands, full health, and
// then the frames: world step, the distance, the mode's frame routine.
QZ_ROUTINE(0x033274, Flight_RunScene, (u32* a5))
{
    lift::Regs r = regs_now();
    r.a[5] = *a5;
    r.a[6] = k_scene;
    jsr(k_init_stage, r);
    r.a[0] = k_tile_flush;
    jsr(k_vint_obj_new, r);
    r.a[0] = k_colours0;
    jsr(k_pal_line0, r);
    r.a[0] = k_colours3;
    jsr(k_pal_line3, r);
    jsr(k_spawn_path_obj, r);
    r.a[6] = qz::flow::pop_long();
    jsr(k_vm6_run, r);
    jsr(k_camera_lock, r);
    PlayerRecOf(0).health = 256;
    PlayerRecOf(1).health = 256;
    for (;;) {
        jsr(k_begin, r);
        if (FreeCamera() != 0) {
            jsr(k_free_cam, r);
        } else {
            jsr(k_obj_run_list, r);
            jsr(k_track_y, r);
            jsr(k_track_x, r);
        }
        FlightDistance() = FlightDistance() + k_distance_step;
        r.a[0] = FlightFrameRoutine();
        jsr(r.a[0], r);
        jsr(k_frame_end, r);
    }
}
