// The sound client's entry points: each hands its work to the routine that
// carries it out beside the driver image, with the addresses of the game's
// own sound cells.
#include "game/sound/sound.h"
#include "qz_routines.h"
#include "runtime/flow.h"

// SndFade and the driver's fade byte to 0.
QZ_ROUTINE(0x1E500E, Snd_ResetFade, (u32* d0)) { Snd_ResetFadeBody(d0, &SndFade()); }

// The effect slots into the driver's mailbox, once a V-int.
QZ_ROUTINE(0x1E5044, Snd_SendSfx, ()) { Snd_SendSfxBody(SndSfxSlots()); }

// Song index D0.w of the module at A0. The body ends in the driver's
// restart, which leaves A1 at the last start byte; A1 is kept across it on
// the stack.
QZ_ROUTINE(0x1E5066, Snd_StartSong, (u32* d0, u32* d1, u32* d7, u32* a0, u32* a1, u32* a3))
{
    qz::flow::push_long(*a1);
    u32 body_a1 = *a1;
    Snd_StartSongBody(d0, d1, d7, a0, &body_a1, a3);
    *a1 = qz::flow::pop_long();
}

// The driver image into Z80 RAM with start parameter D1.b; A5 after the image.
QZ_ROUTINE(0x1E5074, Snd_LoadDriver, (u8 d1, u32* a5)) { Snd_LoadDriverBody(d1, a5); }

QZ_ROUTINE(0x1E5082, Snd_StopChannels, (u32* d7)) { Snd_StopChannelsBody(d7); }
