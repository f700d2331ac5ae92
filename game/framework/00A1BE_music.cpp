// Music requests: four entries into one sequence. The lock holds one song
// through a run of scenes; the song already playing is not asked for
// again; the body silences the driver, resets its fade and starts the song
// (0: silence).
#include "game/framework/framework.h"
#include "qz_routines.h"
#include "runtime/flow.h"

using qz::flow::g_regs;

QZ_ROUTINE(0x00A1BE, Sound_PlayMusic, (u32* d0, u32* d1, u32* d7))
{
    if (MusicLock() != 0) return;
    hc_Sound_PlayMusicAnyway(d0, d1, d7);
}

QZ_ROUTINE(0x00A1C4, Sound_PlayMusicAnyway, (u32* d0, u32* d1, u32* d7))
{
    if (u16(*d0) == CurrentSong()) return;
    hc_Sound_RestartMusic(d0, d1, d7);
}

// A1-A6 are saved on the stack around the driver's routines.
QZ_ROUTINE(0x00A1CA, Sound_RestartMusic, (u32* d0, u32* d1, u32* d7))
{
    CurrentSong() = u16(*d0);
    for (int i = 6; i >= 1; --i) qz::flow::push_long(g_regs.a[i]);
    Snd_StopChannels(d7);
    Snd_ResetFade(d0);
    *d0 = (*d0 & 0xFFFF0000) | CurrentSong();
    if (u16(*d0) != 0) {
        u32 a0 = g_regs.a[0];
        Snd_PlaySong(d0, d1, d7, &a0);
    }
    for (int i = 1; i <= 6; ++i) g_regs.a[i] = qz::flow::pop_long();
    hc_Sound_MusicDone();
}

QZ_ROUTINE(0x00A1EE, Sound_MusicDone, ()) {}
