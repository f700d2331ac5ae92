// Wave operations that steer a wave rather than spawn: the quota and its
// script, the population caps, the spawn origin, the camera lock, the GO
// sign, the waits for the population to drop, and the ending of waves.
#include "game/objects/objects.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_wait_yield = 0x006EDE;

Vm5Wave* wave(u32 a6) { return at<Vm5Wave>(a6); }
u16 operand(u32* a5)
{
    const u16 v = mem_read16(*a5);
    *a5 += 2;
    return v;
}
u16 whole(s32 fixed) { return u16(u32(fixed) >> 16); }

// Goes on when the population is at most `limit`; otherwise the operation,
// `back` bytes before A5, runs again next turn.
void wait_population(s16 limit, u32 back, u32* a0, u32* a5)
{
    if (s16(Population().get()) > limit) {
        *a5 -= back;
        qz::flow::jump(k_wait_yield);
    } else {
        vm5_dispatch(a5, a0);
    }
}

}  // namespace

QZ_ROUTINE(0x006DBC, Op5_SetQuota, (u32* a0, u32* a5, u32 a6))
{
    Vm5Wave* w = wave(a6);
    w->quota1 = s16(operand(a5));
    w->quota2 = s16(operand(a5));
    w->quota_script = vm5_rel(*a5);
    *a5 += 2;
    w->spawn_count = 0;
    vm5_dispatch(a5, a0);
}

QZ_ROUTINE(0x006DD4, Op5_SetPopulationCap, (u32* a0, u32* a5, u32 a6))
{
    wave(a6)->cap1 = s16(operand(a5));
    wave(a6)->cap2 = s16(operand(a5));
    vm5_dispatch(a5, a0);
}

QZ_ROUTINE(0x006DE0, Op5_ClearOrigin, (u32* a0, u32* a5, u32 a6))
{
    wave(a6)->origin_x = 0;
    wave(a6)->origin_y = 0;
    vm5_dispatch(a5, a0);
}

QZ_ROUTINE(0x006DF4, Op5_SetOrigin, (u32* a0, u32* a5, u32 a6))
{
    wave(a6)->origin_x = operand(a5);
    hc_Op5_SetOriginY(a0, a5, a6);
}

QZ_ROUTINE(0x006DF8, Op5_SetOriginY, (u32* a0, u32* a5, u32 a6))
{
    wave(a6)->origin_y = operand(a5);
    vm5_dispatch(a5, a0);
}

QZ_ROUTINE(0x006E00, Op5_SetOriginX, (u32* a0, u32* a5, u32 a6))
{
    wave(a6)->origin_x = operand(a5);
    vm5_dispatch(a5, a0);
}

QZ_ROUTINE(0x006E18, Op5_AddOriginX, (u16* d0, u32* a0, u32* a5, u32 a6))
{
    *d0 = operand(a5);
    wave(a6)->origin_x = u16(wave(a6)->origin_x + *d0);
    vm5_dispatch(a5, a0);
}

// The world position of the 320 by 224 screen's centre.
QZ_ROUTINE(0x006E22, Op5_OriginAtScreenCentre, (u16* d0, u32* a0, u32* a5, u32 a6))
{
    wave(a6)->origin_x = u16(whole(CameraX()) + 160);
    *d0 = u16(whole(CameraY()) + 112);
    wave(a6)->origin_y = *d0;
    vm5_dispatch(a5, a0);
}

// The lock where the camera stands: its target is the lock less 160 px.
QZ_ROUTINE(0x006E74, Op5_LockCameraHere, (u32* d0, u32* a0, u32* a5))
{
    *d0 = u32(u16(whole(CameraX()) + 160)) << 16;
    CameraLock() = *d0;
    vm5_dispatch(a5, a0);
}

QZ_ROUTINE(0x006E9A, Op5_ShowGoSign, (u32* d0, u32* a0, u32* a5))
{
    hc_HUD_ShowGoSignCb(d0);
    vm5_dispatch(a5, a0);
}

QZ_ROUTINE(0x006EA4, Op5_WaitPopulation, (u16* d0, u32* a0, u32* a5))
{
    *d0 = operand(a5);
    wait_population(s16(*d0), 4, a0, a5);
}

QZ_ROUTINE(0x006EBA, Op5_WaitPopulation6, (u32* d0, u32* a0, u32* a5)) { wait_population(s16(*d0 = 6), 2, a0, a5); }
QZ_ROUTINE(0x006EBE, Op5_WaitPopulation5, (u32* d0, u32* a0, u32* a5)) { wait_population(s16(*d0 = 5), 2, a0, a5); }
QZ_ROUTINE(0x006EC2, Op5_WaitPopulation4, (u32* d0, u32* a0, u32* a5)) { wait_population(s16(*d0 = 4), 2, a0, a5); }
QZ_ROUTINE(0x006EC6, Op5_WaitPopulation3, (u32* d0, u32* a0, u32* a5)) { wait_population(s16(*d0 = 3), 2, a0, a5); }
QZ_ROUTINE(0x006ECA, Op5_WaitPopulation2, (u32* d0, u32* a0, u32* a5)) { wait_population(s16(*d0 = 2), 2, a0, a5); }
QZ_ROUTINE(0x006ECE, Op5_WaitPopulation1, (u32* d0, u32* a0, u32* a5)) { wait_population(s16(*d0 = 1), 2, a0, a5); }
QZ_ROUTINE(0x006ED2, Op5_WaitPopulation0, (u32* d0, u32* a0, u32* a5)) { wait_population(s16(*d0 = 0), 2, a0, a5); }

// The re-run: no wait, the script stands at the operation's own word.
QZ_ROUTINE(0x006EDE, Op5_WaitYield, (u32 a5, u32 a6, qz::Flags* cc))
{
    wave(a6)->wait = 0;
    wave(a6)->position = a5;
    *cc = qz::Flags{cc->x, (a5 & 0x80000000u) != 0, a5 == 0, false, false};
    vm5_end_turn();
}

// Every other wave alive is older now and ends on its next turn.
QZ_ROUTINE(0x006EEC, Op5_EndOtherWaves, (u16* d0, u32* a0, u32* a5, u32 a6))
{
    *d0 = u16(WaveSequence() + 1);
    WaveSequence() = s16(*d0);
    WaveGeneration() = s16(*d0);
    wave(a6)->generation = s16(*d0);
    vm5_dispatch(a5, a0);
}

QZ_ROUTINE(0x006F00, Op5_EndOlderWaves, (u32* a0, u32* a5, u32 a6))
{
    WaveGeneration() = wave(a6)->generation.get();
    vm5_dispatch(a5, a0);
}
