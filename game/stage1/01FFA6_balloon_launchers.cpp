// Balloon launchers and their balloons. A launcher hands each balloon it
// releases the next pair of screen heights from a ROM height list (pairs of
// s16, ended by a pair whose first word is negative) and starts a list
// again after its last pair; a balloon bobs between its two heights.
#include <utility>

#include "game/actors/actors.h"
#include "game/stage1/stage1.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_use_heights_a = 0x020276, k_use_heights_b = 0x020282;
constexpr u32 k_heights_a = 0x020354, k_heights_b = 0x02036E, k_heights_c = 0x020388;
constexpr u32 k_balloon_script = 0x0203E0;

// The spawn entry: an enemy on the given script (a full pool abandons the
// entry), then on into the routine that sets its first list and gives the
// answer Z set.
void spawn_launcher(u32 script, u32 use_heights, u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3,
                    u32* a4, u32* a6)
{
    u32 a0 = 0, a5 = 0;
    qz::Flags cc = qz::bridge::flags_from_sr();
    *a2 = script;
    Obj_SpawnEnemyOrQuit(d0, d1, d4, d5, d7, &a0, *a2, a3, a4, &a5, a6, &cc);
    qz::flow::jump(use_heights);
}

// A failed spawn leaves the cursor, so the next launch hands out the same pair.
void launch(u32 restart, u32* d0, u16* d1, u16* d4, u16* d5, u32* d7, u32* a1, u32 a6)
{
    BalloonLauncherObj& launcher = *at<BalloonLauncherObj>(a6);
    *d4 = u16(launcher.x.get());
    *d5 = u16(launcher.y.get());
    u32 a0 = 0, a3 = 0, a4 = 0, a5 = 0, balloon = a6;
    Obj_SpawnEnemy(d0, d1, *d4, *d5, d7, &a0, k_balloon_script, &a3, &a4, &a5, &balloon);
    if (*d0 != 0) return;
    *a1 = balloon;
    const u32 p = launcher.heights;
    BalloonBombObj& b = *at<BalloonBombObj>(balloon);
    b.target = s16(mem_read16(p));
    b.other = s16(mem_read16(p + 2));
    launcher.heights = s16(mem_read16(p + 4)) < 0 ? restart : p + 4;
    *d0 = 0;
}

}  // namespace

QZ_ROUTINE(0x01FFA6, Stage1_SpawnBalloonLauncherA,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    spawn_launcher(0x01FFB8, k_use_heights_b, d0, d1, d4, d5, d7, a2, a3, a4, a6);
}

QZ_ROUTINE(0x020082, Stage1_SpawnBalloonLauncherB,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    spawn_launcher(0x020094, k_use_heights_a, d0, d1, d4, d5, d7, a2, a3, a4, a6);
}

QZ_ROUTINE_R_NZ(0x020276, Stage1_BalloonUseHeightsA, (u32 a6), u32, d0)
{
    at<BalloonLauncherObj>(a6)->heights = k_heights_a;
    return 0;
}

QZ_ROUTINE_R_NZ(0x020282, Stage1_BalloonUseHeightsB, (u32 a6), u32, d0)
{
    at<BalloonLauncherObj>(a6)->heights = k_heights_b;
    return 0;
}

QZ_ROUTINE(0x02029A, Stage1_LaunchBalloonA, (u32* d0, u16* d1, u16* d4, u16* d5, u32* d7, u32* a1, u32 a6))
{
    launch(k_heights_a, d0, d1, d4, d5, d7, a1, a6);
}

QZ_ROUTINE(0x0202D8, Stage1_LaunchBalloonB, (u32* d0, u16* d1, u16* d4, u16* d5, u32* d7, u32* a1, u32 a6))
{
    launch(k_heights_b, d0, d1, d4, d5, d7, a1, a6);
}

QZ_ROUTINE(0x020316, Stage1_LaunchBalloonC, (u32* d0, u16* d1, u16* d4, u16* d5, u32* d7, u32* a1, u32 a6))
{
    launch(k_heights_c, d0, d1, d4, d5, d7, a1, a6);
}

// Toward the current target a (screen Y); the targets swap once the
// balloon is within a - 4 .. a + 3, the speed still pointing at the old a.
QZ_ROUTINE(0x0203AA, Stage1_BalloonBob, (u32* d0, u16* d1, u16* d2, u16* d3, u32 a3, u32 a6))
{
    Vm2Motion& motion = *at<Vm2Motion>(a3);
    BalloonBombObj& b = *at<BalloonBombObj>(a6);
    const s32 v = motion.cruise_y;
    s16 a = b.target, o = b.other;
    const s16 s = s16(b.y - s16(u32(CameraY().get()) >> 16));
    s32 speed;
    bool swap;
    if (a > s) {
        speed = v;
        *d3 = u16(s - a + 4);
        swap = s16(*d3) >= 0;
    } else {
        speed = s32(0u - u32(v));
        *d3 = u16(s - a - 4);
        swap = s16(*d3) < 0;
    }
    if (swap) std::swap(a, o);
    motion.target_speed_y = speed;
    b.target = a;
    b.other = o;
    *d0 = u32(speed);
    *d1 = u16(a);
    *d2 = u16(o);
}
