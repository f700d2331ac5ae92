// The road section: its runner (the stage's section shape with the road's
// own set-up and frame steps), the road set-up (line scroll with the line
// raster, the driver, the end swirl and the boss) and the driver's spawn.
#include "game/motion/m68k_math.h"
#include "game/stage3/stage3.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"

using lift::jsr;
using lift::Regs;

namespace {

constexpr u32 k_update_view = 0x0093DC, k_trigger_run = 0x012E02, k_obj_run_list = 0x0087B6,
              k_install_vscroll_a = 0x00B1AE, k_spawn_boss = 0x008E58;
constexpr u32 k_init_road = 0x0405F2, k_spawn_driver = 0x04060E, k_driver_script = 0x04061A,
              k_spawn_swirl = 0x03DBB2, k_run_swirl = 0x03DBA2, k_spawn_road_boss = 0x03D026;

void road_set_up(Regs& r)
{
    mem_write16(0xFFFFDFC4, 0x00A5);  // the camera X's whole pixels, its fraction kept
    jsr(k_update_view, r);
    r.d[0] = 0xFFFFFFFE;
    // Palette lines 1 and 2 tinted by -2 in each colour; their changed
    // flags are left alone.
    for (int line = 1; line <= 2; ++line) {
        LineTint()[line].red = -2;
        LineTint()[line].green = -2;
        LineTint()[line].blue = -2;
    }
    jsr(k_init_road, r);
}

void road_frame(Regs& r)
{
    jsr(k_trigger_run, r);
    jsr(k_obj_run_list, r);
    jsr(k_run_swirl, r);
}

constexpr sections::SectionRunner k_road{6,        0x0404E4, 0,          0, 0x040520, false,
                                         0x034932, road_set_up, false, road_frame};

}  // namespace

QZ_ROUTINE(0x040574, Stage3_RunMoltripRoad,
           (u32* d1, u32* d3, u32* d4, u32* d5, u32* d6, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    sections::run_section(k_road, d1, d3, d4, d5, d6, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x0405F2, Stage3_InitMoltripRoad, (u16 d4, u16 d5, u32* a3, u32* a4, u32 a6))
{
    const qz::flow::Regs& g = qz::flow::g_regs;
    Regs r{{g.d[0], g.d[1], g.d[2], g.d[3], g.d[4], g.d[5], g.d[6], g.d[7]}, {g.a[0], g.a[1], g.a[2], *a3, *a4,
                                                                              g.a[5], a6}};
    m68k::set_low(r.d[4], d4);
    m68k::set_low(r.d[5], d5);
    ScrollMode() = 0x0028;  // directly: the V-int stays unlocked, the H-int on
    jsr(k_install_vscroll_a, r);
    jsr(k_spawn_driver, r);
    jsr(k_spawn_swirl, r);
    jsr(k_spawn_road_boss, r);
    *a3 = r.a[3];
    *a4 = r.a[4];
}

QZ_ROUTINE(0x04060E, Stage3_SpawnRoadDriver,
           ([[maybe_unused]] u16 d4, [[maybe_unused]] u16 d5, u32* a2, [[maybe_unused]] u32* a3,
            [[maybe_unused]] u32* a4, [[maybe_unused]] u32* a6))
{
    *a2 = k_driver_script;
    qz::flow::jump(k_spawn_boss);
}
