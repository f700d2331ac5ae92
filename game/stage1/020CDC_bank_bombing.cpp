// The bank bombing, a scripted street event: its director actor ends the
// running enemy waves when it is made and its script calls the steps here
// (its own wave, explosions at the screen centre, the facade fire, the two
// sign blasts around the view centre, the firelight flicker on palette
// line 1). The steps that end in another routine give its results.
#include "game/stage1/stage1.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_director_script = 0x020CF6;
constexpr u32 k_wave_start = 0x00932E, k_fx_at_centre = 0x009220, k_start_fire = 0x015E22,
              k_blast_sign = 0x020868, k_pal_line1 = 0x00ABE6;
constexpr u32 k_explosion_row = 0x020E5C, k_big_blast = 0x020F28;
constexpr u32 k_flicker_run = 0x020DF0, k_firelight_a = 0x020E1C, k_firelight_b = 0x020E3C;

// The director's own wave script, copied from the trigger's parameters.
qz::mem<u32>& director_wave(u32 director) { return *at<qz::mem<u32>>(director + 56); }

u16 view_x_plus(u16 offset) { return u16((u32(CameraX().get()) >> 16) + offset); }

}  // namespace

// A full pool abandons the entry in the spawner: no director, the waves
// running on and the parameter pointer where it was.
QZ_ROUTINE_NZ(0x020CDC, Stage1_SpawnBankBombing,
              (u32* d0, u16* d1, u16 d4, u16 d5, u32* a0, u32* a1, u32* a4, u32* a5, u32* a6))
{
    u32 d7 = 0, a3 = 0;
    qz::Flags cc = qz::bridge::flags_from_sr();
    Obj_SpawnEnemyOrQuit(d0, d1, d4, d5, &d7, a0, k_director_script, &a3, a4, a5, a6, &cc);
    director_wave(*a6) = mem_read32(*a1);
    *a1 += 4;
    Wave_EndAll();
    *d0 = 0;
}

QZ_ROUTINE(0x020D76, Stage1_BombingStartWave, (u32* a5, u32 a6))
{
    *a5 = director_wave(a6);
    qz::flow::jump(k_wave_start);
}

QZ_ROUTINE(0x020D80, Stage1_BombingExplosionRow, (u32* a4))
{
    *a4 = k_explosion_row;
    qz::flow::jump(k_fx_at_centre);
}

QZ_ROUTINE(0x020D8C, Stage1_BombingBigBlast, (u32* a4))
{
    *a4 = k_big_blast;
    qz::flow::jump(k_fx_at_centre);
}

QZ_ROUTINE(0x020D98, Stage1_BombingStartFire, (u16* d4))
{
    *d4 = view_x_plus(160);
    qz::flow::jump(k_start_fire);
}

QZ_ROUTINE(0x020DA8, Stage1_BombingBlastLeftSign, (u16* d4))
{
    *d4 = view_x_plus(77);
    qz::flow::jump(k_blast_sign);
}

QZ_ROUTINE(0x020DB6, Stage1_BombingBlastRightSign, (u16* d4))
{
    *d4 = view_x_plus(244);
    qz::flow::jump(k_blast_sign);
}

QZ_ROUTINE(0x020DDA, Stage1_StartFireFlicker, (u32* d0))
{
    u32 a0 = k_flicker_run, a1 = 0, flicker = 0;
    Obj_New(d0, &a0, &a1, &flicker);
    if (*d0 != 0) return;
    FireFlickerObj& f = *at<FireFlickerObj>(flicker);
    f.countdown = 0;
    f.shown = 0;
    *d0 = 0;
}

// The light switches on the turn whose count goes negative, then waits
// 1 to 8 turns for the next switch.
QZ_ROUTINE(0x020DF0, Stage1_FireFlickerRun, (u32* d0, u32* a0, u32 a6))
{
    FireFlickerObj& f = *at<FireFlickerObj>(a6);
    f.countdown = s16(f.countdown - 1);
    if (f.countdown >= 0) return;
    *d0 = (*d0 & 0xFFFF0000u) | 8;
    Rand_Below(d0);
    f.countdown = s16(u16(*d0));
    f.shown = u16(~f.shown);
    *a0 = f.shown != 0 ? k_firelight_b : k_firelight_a;
    qz::flow::jump(k_pal_line1);
}
