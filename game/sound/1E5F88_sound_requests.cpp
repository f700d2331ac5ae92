// The game's sound requests: an effect into its priority slot, the sound
// start-up at power-on, and a song by its number.
#include "game/sound/sound.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/kestron_platform.h"

namespace {

// 8 bytes an effect, effect 1 first: the slot's offset from the first
// slot, the request's priority, then the slot's six bytes.
constexpr u32 k_sfx_table = 0x1E50D6;
// 4 bytes a song number: the module's song index, then the module's
// offset from the module base.
constexpr u32 k_song_table = 0x1E6028;
constexpr u32 k_module_base = 0x1E7EE4;

constexpr u8 k_driver_start = 0xE4;

u32 sign_extend(u16 w) { return u32(s32(s16(w))); }

}  // namespace

// Effect D0.w (1-based). D0 comes back as the effect's priority, or with
// D0.w = $FFFF for effect 0. A request lower than the one holding its slot
// is dropped; an equal or higher one replaces it, sent or not.
QZ_ROUTINE(0x1E5F88, Snd_PlaySfx, (u32* d0))
{
    const u16 n = u16(*d0 - 1);
    *d0 = (*d0 & 0xFFFF0000u) | n;
    if (n & 0x8000) return;
    const u32 e = k_sfx_table + sign_extend(u16(n * 8));
    SndSfxSlot& slot = *at<SndSfxSlot>(k_snd_sfx_slots_at + mem_read8(e));
    const u8 priority = mem_read8(e + 1);
    *d0 = priority;
    if (priority < slot.priority) return;
    slot.priority = mem_read8(e + 2);
    slot.hold = mem_read8(e + 3);
    slot.data = mem_read32(e + 4);
}

// Z80 out of reset, the driver loaded and started, its channels off and
// the fade reset: A5 after the driver image, D0 = 0, nothing else changed.
QZ_ROUTINE(0x1E5FFA, Snd_Init, (u32* d0, u32* a5))
{
    (void)d0;  // cleared by the fade reset
    hw::port_write16(k_z80_reset, 0x0100);
    Snd_LoadDriver(k_driver_start, a5);
    u32 d7 = 0;  // the stop's D7 is not kept
    Snd_StopChannels(&d7);
    qz::flow::jump(0x1E500E);
}

// Song D0.w: its module into A0 and its index within the module into D0.w,
// then the song start.
QZ_ROUTINE(0x1E6012, Snd_PlaySong, (u32* d0, u32* d1, u32* d7, u32* a0))
{
    (void)d1;  // both set by the song start
    (void)d7;
    const u16 offset = u16(*d0 * 4);
    const u32 e = k_song_table + sign_extend(offset);
    *a0 = k_module_base + sign_extend(mem_read16(e + 2));
    *d0 = (*d0 & 0xFFFF0000u) | mem_read16(e);
    qz::flow::jump(0x1E5066);
}
