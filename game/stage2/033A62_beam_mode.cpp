// The beam-ship mode: the boss spawned in front of the sky, and its frame:
// the sky, then plane A's spans: the beam as a dithered triangle from the
// ship to its spot with a disc at the spot, or the death disc around the
// ship.
#include "game/motion/m68k_math.h"
#include "game/stage2/stage2.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"

using namespace flight;
using lift::jsr;

namespace {
constexpr u32 k_beam_ship_spawn = 0x029250, k_frame_beam_ship = 0x033A88, k_raster_a = 0x00B1AE;
constexpr u16 k_ship_x = 370, k_ship_y = 112, k_mode_lines_raster = 0x38;
constexpr u32 k_draw_sky = 0x033448, k_atan2 = 0x014EC6, k_build_circle = 0x010122, k_triangle_dither = 0x00FBB0,
              k_disc_dither = 0x00FE0E, k_clear_draw_disc = 0x01010A, k_clear_screen = 0x00F96A;
constexpr s16 k_apex_left = 24;  // the beam leaves the ship this far left of its point

// The span tables: plane A's line scrolls and the raster table the next
// frame shows.
void load_tables(lift::Regs& r)
{
    r.a[0] = k_line_scroll_a;
    r.a[1] = u32(s32(s16(RasterNext())));
}

void end_with(lift::Regs& r, u32 span_routine)
{
    load_tables(r);
    hand_on(r);
    qz::flow::jump(span_routine);
}

s16 view_x() { return s16(u32(ViewX()) >> 16); }
s16 view_y() { return s16(u32(ViewY()) >> 16); }

}  // namespace

QZ_ROUTINE_NZ(0x033A62, Flight_StartBeamShip, (u32* d0))
{
    lift::Regs r = regs_now();
    m68k::set_low(r.d[4], k_ship_x);
    m68k::set_low(r.d[5], k_ship_y);
    jsr(k_beam_ship_spawn, r);
    FlightFrameRoutine() = k_frame_beam_ship;
    ScrollMode() = k_mode_lines_raster;  // a direct store: the raster is installed next
    jsr(k_raster_a, r);
    hand_on(r);
    *d0 = 0;
}

QZ_ROUTINE(0x033A88, Flight_FrameBeamShip, ())
{
    lift::Regs r = regs_now();
    jsr(k_draw_sky, r);
    TriVertex* v = TriVertices();
    const s16 radius = BeamSpotRadius();
    if (radius == 0) return end_with(r, k_clear_screen);
    if (BeamShipDying() != 0) {
        m68k::set_low(r.d[0], u16(radius));
        jsr(k_build_circle, r);
        r.d[0] = u16(radius);
        m68k::set_low(r.d[1], u16(v[0].x - view_x()));
        m68k::set_low(r.d[2], u16(v[0].y - view_y()));
        return end_with(r, k_clear_draw_disc);
    }
    // The triangle's base is the spot's diameter across the beam.
    v[0].x = s16(v[0].x - k_apex_left);
    m68k::set_low(r.d[0], u16(v[0].x - v[1].x));
    m68k::set_low(r.d[1], u16(v[0].y - v[1].y));
    jsr(k_atan2, r);
    m68k::set_low(r.d[2], u16((r.d[2] - 256) & 0x3FE));
    r.a[0] = k_sine_base + u16(r.d[2]);
    const u32 across_x = 2 * m68k::muls(u16(radius), mem_read16(r.a[0] + 256));
    const u32 across_y = 2 * m68k::muls(u16(radius), mem_read16(r.a[0]));
    r.d[0] = m68k::swap(across_x);
    r.d[1] = m68k::swap(across_y);
    const s16 ox = s16(across_x >> 16), oy = s16(across_y >> 16);
    v[2].x = s16(v[1].x + ox);
    v[2].y = s16(v[1].y + oy);
    v[1].x = s16(v[1].x - ox);
    v[1].y = s16(v[1].y - oy);
    const s16 vx = view_x(), vy = view_y();
    for (int i = 0; i < 3; ++i) {
        v[i].x = s16(v[i].x - vx);
        v[i].y = s16(v[i].y - vy);
    }
    m68k::set_low(r.d[0], u16(vy));
    load_tables(r);
    jsr(k_triangle_dither, r);
    m68k::set_low(r.d[0], u16(radius));
    jsr(k_build_circle, r);
    // The spot's centre, one pixel right and one up.
    m68k::set_low(r.d[1], u16((s16(v[1].x + v[2].x) >> 1) + 1));
    m68k::set_low(r.d[2], u16((s16(v[2].y + v[1].y) >> 1) - 1));
    r.d[0] = u16(radius);
    end_with(r, k_disc_dither);
}
