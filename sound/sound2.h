// The sound subsystem as the console model sees it: power-on, the frame
// brackets, the taps through which the machine reports the Z80's and the
// 68000's sound-side accesses, the second music machine's save forms and
// the sound path's flags.
//
// For now the second music machine is absent: the taps record what they are
// told (g_snd_taps), YM2612 writes are queued as timed chip writes, and the
// saved state is a fixed-size blank image.
#pragma once
#include <cstddef>
#include <cstdint>

void snd_power_on();
void snd_frame_begin();
void snd_frame_end();
// Writes of the Z80 bus-request register (1 request, 0 release) and of its
// reset register (1 released, 0 held), after the machine has handled them.
void snd_busreq(int bit);
void snd_reset(int bit);
// The 68000's read of Z80 RAM (offset 0-$1FFF) given the stored byte, and
// its write, reported before the machine stores the byte.
std::uint8_t snd_68k_read(std::uint32_t offset, std::uint8_t byte);
void snd_68k_write(std::uint32_t offset, std::uint8_t value);
// A Z80 write to the YM2612 ($4000-$5FFF): its time stamp, port (address & 3),
// value and the Z80's IY.
void snd_m1_ym(std::uint32_t time, int port, std::uint8_t value, std::uint16_t iy);
// A Z80 write into its RAM at $1480-$180D, before the store.
void snd_m1_ram(std::uint32_t offset, std::uint8_t old_byte, std::uint8_t new_byte, std::uint16_t pc);

// The second music machine's state: size with a null buffer (9,560 bytes),
// else the bytes written (0 when the buffer is short). The load takes exactly
// that size: 1, or 0.
inline constexpr std::size_t k_snd_save_bytes = 9560;
std::size_t snd_save(std::uint8_t* buffer, std::size_t length);
int snd_load(const std::uint8_t* buffer, std::size_t length);
// The "sound" state section.
std::size_t snd_state_save(std::uint8_t* buffer, std::size_t length);
bool snd_state_load(const std::uint8_t* buffer, std::size_t length);

extern std::uint64_t g_snd_frame;   // frames handed to the sound path
extern std::uint16_t g_snd_pcz;     // the Z80's PC at its last chip write
extern std::int32_t g_snd_nosfx;    // sound effects suppressed
extern std::int32_t g_snd_deaf;     // all sound off
// The headless frame step of the sound path, taking the frame number; null
// until the sound path installs it.
extern void (*g_enh_audio_frame)(std::uint32_t frame);

// What the taps have been told since the last snd_power_on.
struct SoundTaps {
    std::uint32_t power_ons;
    std::uint32_t frame_begins, frame_ends;
    std::uint32_t busreqs, resets;
    std::int32_t last_busreq, last_reset;
    std::uint32_t ym_writes, ram_writes, m68k_writes;
    std::uint16_t last_iy;
};
extern SoundTaps g_snd_taps;

// The effect requests still in flight and the oldest one's age in frames.
// None are followed yet: both 0.
void snd_fx_in_flight(std::uint64_t* count, std::uint64_t* age);
