// The flight modes: start routines (reached from the sections' job scripts)
// that load a mode's triggers, pick its scroll upload and raster and install
// its frame routine; the frame routines the scene loop calls, two of which
// hand over on their own as plane A scrolls through the cloud bank. Among
// them, the sky and cloud-bank line effects: both only fill the per-line
// scroll tables.
#include "game/framework/framework.h"
#include "game/motion/m68k_math.h"
#include "game/stage2/stage2.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"

using namespace flight;
using lift::jsr;

namespace {

constexpr u32 k_trigger_load_x = 0x012DC2, k_trigger_run_x = 0x012E02, k_set_scroll_mode = 0x00AE44,
              k_raster_b = 0x00B1A4, k_vm6_start = 0x007094, k_airship_start_path = 0x02F60E,
              k_layer_scroll_step = 0x012A28, k_layer_animate = 0x0126F2, k_scroll_next_cmd = 0x0097F6;
constexpr u32 k_update_corridor = 0x024824, k_draw_sky = 0x033448, k_scroll_cloud_bank = 0x033490,
              k_build_wobble = 0x0334B4, k_copy_wobble = 0x0334D2, k_cloud_bank_lines = 0x0334E2,
              k_fill_longs = 0x00C9F2;
constexpr u32 k_frame_corridor = 0x03334A, k_frame_airship = 0x0333B2, k_frame_corridor_to_clouds = 0x033402,
              k_frame_clouds = 0x03342E, k_frame_corridor_clouds = 0x03348A;

// Trigger records and scripts in the ROM.
constexpr u32 k_corridor_triggers = 0x021D26, k_corridor_no_waves_triggers = 0x012ECE,
              k_cloud_triggers = 0x021D3A, k_clouds_passed_jobs = 0x0330FC, k_airship_scroll_cmds = 0x0333F2;

// Scroll upload modes: both planes' line tables; plane B with the raster;
// the line tables with the raster.
constexpr u16 k_mode_lines = 0x0C, k_mode_raster_b = 0x34, k_mode_lines_raster = 0x38;

// Plane A's X at which the corridor gives way to the cloud bank, and the
// cloud bank to the open sky (signed: an X of $8000 and on keeps the mode).
constexpr s16 k_clouds_from_x = 1664, k_sky_from_x = 3648;

constexpr s16 k_sky_fast_step = 7, k_sky_slow_step = 3;

void set_scroll_mode(lift::Regs& r, u16 mode)
{
    m68k::set_low(r.d[0], mode);
    jsr(k_set_scroll_mode, r);
}

void start_corridor(u32 triggers, u32* d0)
{
    lift::Regs r = regs_now();
    r.a[0] = triggers;
    jsr(k_trigger_load_x, r);
    set_scroll_mode(r, k_mode_raster_b);
    jsr(k_raster_b, r);
    FlightFrameRoutine() = k_frame_corridor;
    hand_on(r);
    *d0 = 0;
}

// Leaves for a routine that ends the frame routine's work (it returns to
// the scene loop), with the registers as the calls so far left them.
void go_on(const lift::Regs& r, u32 address)
{
    hand_on(r);
    qz::flow::jump(address);
}

}  // namespace

QZ_ROUTINE_NZ(0x0332FA, Flight_StartCorridor, (u32* d0)) { start_corridor(k_corridor_triggers, d0); }

QZ_ROUTINE_NZ(0x033322, Flight_StartCorridorNoWaves, (u32* d0))
{
    start_corridor(k_corridor_no_waves_triggers, d0);
}

QZ_ROUTINE(0x03334A, Flight_FrameCorridor, ())
{
    lift::Regs r = regs_now();
    jsr(k_trigger_run_x, r);
    go_on(r, k_update_corridor);
}

QZ_ROUTINE_NZ(0x033356, Flight_StartClouds, (u32* d0))
{
    lift::Regs r = regs_now();
    r.a[0] = k_cloud_triggers;
    jsr(k_trigger_load_x, r);
    ScrollMode() = k_mode_lines_raster;  // the raster stays as it is
    FlightFrameRoutine() = k_frame_corridor_to_clouds;
    jsr(k_build_wobble, r);
    CloudsActive() = 0xFF;
    hand_on(r);
    *d0 = 0;
}

// Holds a job script's retrying native call until the cloud bank is passed.
QZ_ROUTINE(0x03337C, Flight_WaitCloudsPassed, (u32* d0, qz::Flags* cc))
{
    const u8 active = CloudsActive();
    *d0 = (*d0 & 0xFFFFFF00u) | active;
    *cc = qz::Flags{cc->x, (active & 0x80) != 0, active == 0, false, false};
}

QZ_ROUTINE_NZ(0x033382, Flight_StartSkyOnly, (u32* d0))
{
    lift::Regs r = regs_now();
    set_scroll_mode(r, k_mode_lines);
    FlightFrameRoutine() = k_draw_sky;
    hand_on(r);
    *d0 = 0;
}

QZ_ROUTINE_NZ(0x033398, Flight_StartAirship, (u32* d0))
{
    lift::Regs r = regs_now();
    jsr(k_airship_start_path, r);
    set_scroll_mode(r, k_mode_lines);
    FlightFrameRoutine() = k_frame_airship;
    hand_on(r);
    *d0 = 0;
}

// The sky on plane B; plane A shows the airship's map at the view shifted
// by the airship's map origin, then its line bands scroll by the airship's
// parallax commands.
QZ_ROUTINE(0x0333B2, Flight_FrameAirship, ())
{
    lift::Regs r = regs_now();
    jsr(k_draw_sky, r);
    MapLayer& layer = LayerA();
    const MapPoint& origin = AirshipMapOrigin();
    layer.pending_x = s16(u16(u16(u32(ViewX()) >> 16) + u16(origin.x) - layer.x));
    layer.pending_y = s16(u16(u16(u32(ViewY()) >> 16) + u16(origin.y) - layer.y));
    r.a[6] = k_layer_a;
    jsr(k_layer_scroll_step, r);
    jsr(k_layer_animate, r);
    r.a[5] = k_airship_scroll_cmds;
    r.a[6] = k_layer_a;
    go_on(r, k_scroll_next_cmd);
}

QZ_ROUTINE(0x033402, Flight_FrameCorridorToClouds, ())
{
    lift::Regs r = regs_now();
    jsr(k_trigger_run_x, r);
    if (s16(u16(LayerA().x)) < k_clouds_from_x) return go_on(r, k_frame_corridor_clouds);
    set_scroll_mode(r, k_mode_lines);
    r.a[6] = k_clouds_passed_jobs;
    jsr(k_vm6_start, r);
    FlightFrameRoutine() = k_frame_clouds;
    go_on(r, k_frame_clouds);  // the clouds' work runs in this frame too
}

QZ_ROUTINE(0x03342E, Flight_FrameClouds, ())
{
    if (s16(u16(LayerA().x)) < k_sky_from_x) {
        lift::Regs r = regs_now();
        jsr(k_scroll_cloud_bank, r);
        return go_on(r, k_draw_sky);
    }
    // Passed: nothing is drawn this frame, the sky from the next one.
    CloudsActive() = 0;
    FlightFrameRoutine() = k_draw_sky;
}

// The sky on plane B: every other line to each of its two layers, the
// pairing swapped each frame (and with the parity of the vertical scroll,
// so a plane row alternates between the layers).
QZ_ROUTINE(0x033448, Flight_DrawSky, (u32* d0, u16* d2, u32* d3, u16* d7, u32* a0))
{
    const u32 y = u32(ViewY());
    const u16 m = u16(m68k::asr(y, 17) + m68k::asr(y, 18) + m68k::asr(y, 19));  // about 7/8 of the whole pixels
    *d2 = m;
    Camera().plane_b_vscroll = m;
    SkyScrollSlow() = s16(SkyScrollSlow() - k_sky_slow_step);
    SkyScrollFast() = s16(SkyScrollFast() - k_sky_fast_step);
    u32 lines = u32(u16(SkyScrollFast())) << 16 | u16(SkyScrollSlow());
    const u8 p = u8(FrameToggle() ^ u8(m));
    *d3 = (*d3 & 0xFFFFFF00u) | u8(p >> 1);
    if (p & 1) lines = m68k::swap(lines);
    *d0 = lines;
    *a0 = k_line_scroll_b;
    *d7 = k_screen_lines / 2;
    qz::flow::jump(k_fill_longs);
}

QZ_ROUTINE(0x03348A, Flight_FrameCorridorClouds, ())
{
    lift::Regs r = regs_now();
    jsr(k_update_corridor, r);
    go_on(r, k_scroll_cloud_bank);
}

// The cloud bank's layer one pixel further left and level with the view,
// then its lines.
QZ_ROUTINE(0x033490, Flight_ScrollCloudBank, (u32* a6))
{
    MapLayer& layer = LayerA();
    layer.pending_x = 1;
    layer.pending_y = s16(u16(u16(u32(ViewY()) >> 16) - layer.y));
    lift::Regs r = regs_now();
    r.a[6] = k_layer_a;
    jsr(k_layer_scroll_step, r);
    hand_on(r);
    *a6 = k_layer_a;
    qz::flow::jump(k_cloud_bank_lines);
}

QZ_ROUTINE(0x0334B4, Flight_BuildWobbleTable, (u16* d7, u32* a0, u32* a1))
{
    *a0 = k_sine_base;
    *a1 = k_cloud_wobble_table;
    *d7 = 255;
    Flight_CopyWobbleWords(d7, a0, a1);
    *a0 = k_sine_base;
    *d7 = k_wobble_entries - 256 - 1;
    qz::flow::jump(k_copy_wobble);
}

// The high bytes of every other sine word, a sixteenth: offsets of -8 to 7.
QZ_ROUTINE(0x0334D2, Flight_CopyWobbleWords, (u16* d7, u32* a0, u32* a1))
{
    do {
        const s8 high = s8(mem_read8(*a0));
        *a0 += 4;
        mem_write16(*a1, u16(s16(high >> 4)));
        *a1 += 2;
    } while ((*d7)-- != 0);
}

// Plane A's lines: the layer's scroll less 32 px, each line shifted by the
// wobble entry that travels up one line a frame.
QZ_ROUTINE(0x0334E2, Flight_CloudBankLines, (u32* d0, u16* d1, u32* a0, u32* a1, u32 a6, qz::Flags* cc))
{
    const MapLayer& layer = LayerAt(a6);
    CloudWobblePhase() = u16(CloudWobblePhase() + 2);
    const u16 v = u16((layer.plane_row * 8 + 16) | (layer.y & 15));
    Camera().plane_a_vscroll = v;
    *d1 = u16(layer.x - 32);
    const u16 i = u16((u16(2 * v + CloudWobblePhase()) >> 1) & 255);
    *a0 = k_cloud_wobble_table + 2u * i;
    *a1 = k_line_scroll_a;
    u16 value = 0;
    for (int line = 0; line < k_screen_lines; ++line) {
        value = u16(mem_read16(*a0) - *d1);
        mem_write16(*a1, value);
        *a0 += 2;
        *a1 += 2;
    }
    *d0 = value;
    *cc = qz::Flags{cc->x, s16(value) < 0, value == 0, false, false};
}
