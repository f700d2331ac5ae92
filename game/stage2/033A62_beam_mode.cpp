// The beam-ship mode: the boss spawned in front of the sky, drawn with the
// per-line raster on plane A.
#include "game/motion/m68k_math.h"
#include "game/stage2/stage2.h"
#include "game/video/video.h"
#include "qz_routines.h"

using namespace flight;
using lift::jsr;

namespace {
constexpr u32 k_beam_ship_spawn = 0x029250, k_frame_beam_ship = 0x033A88, k_raster_a = 0x00B1AE;
constexpr u16 k_ship_x = 370, k_ship_y = 112, k_mode_lines_raster = 0x38;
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
