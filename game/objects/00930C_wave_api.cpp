// Starting and ending waves from native code: a new wave object with its
// record prepared, the two entry points that fetch the script address
// first, and the end of every wave alive.
#include "game/objects/objects.h"
#include "qz_routines.h"

// Every wave alive has a generation at most the old sequence number, so
// all of them end on their next turn; later waves run.
QZ_ROUTINE(0x00930C, Wave_EndAll, ())
{
    WaveSequence() = s16(WaveSequence() + 1);
    WaveGeneration() = WaveSequence().get();
}

// The script address from the inline long at A2, which steps past it; A1
// and A3-A6 come back as they went in, also when the pool is empty.
QZ_ROUTINE_NZ(0x00931A, Wave_StartScriptArg, (u32* d0, u32* a0, u32* a2, u16 d4, u16 d5))
{
    const u32 script = mem_read32(*a2);
    *a2 += 4;
    u32 a1 = 0, a6 = 0;
    hc_Wave_Start(d0, a0, &a1, script, d4, d5, &a6);
}

QZ_ROUTINE_NZ(0x00932C, Wave_StartFromEntry, (u32* d0, u32* a0, u32* a1, u32* a5, u16 d4, u16 d5, u32* a6))
{
    *a5 = mem_read32(*a1);
    hc_Wave_Start(d0, a0, a1, *a5, d4, d5, a6);
}

// D0 = -1 with nothing changed when the pool is empty.
QZ_ROUTINE_NZ(0x00932E, Wave_Start, (u32* d0, u32* a0, u32* a1, u32 a5, u16 d4, u16 d5, u32* a6))
{
    *a0 = k_vm5_run_object;
    hc_Obj_New(d0, a0, a1, a6);
    if (*d0 != 0) return;
    Vm5Wave* w = at<Vm5Wave>(*a6);
    WaveSequence() = s16(WaveSequence() + 1);
    w->generation = WaveSequence().get();
    w->position = a5;
    w->arg1 = d4;
    w->arg2 = d5;
    w->origin_x = 0;
    w->origin_y = 0;
    w->quota1 = 0x7FFF;
    w->quota2 = 0x7FFF;
    w->cap1 = 0x7FFF;
    w->cap2 = 0x7FFF;
    w->quota_script = k_vm5_default_quota_script;
    w->group = 0;
    w->cleared = 0;
    w->spawn_count = 0;
    w->interval = 0;
    w->wait = 0;
    w->gosub_sp = u16(*a6 + k_vm5_gosub_offset);
    WaveCount() = s16(WaveCount() + 1);
    *d0 = 0;
}
