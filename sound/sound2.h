// The sound module as the console model and the host see it: power-on, the
// frame brackets, the taps through which the machine reports the Z80's and
// the 68000's sound-side accesses, the second sound machine (machine2) that
// plays the music on chips of its own, the own FM mix, the save forms, and
// the counters with their report.
//
// With the music_voices option on, machine2 runs the cartridge's driver
// beside the console's own Z80 side (machine1) without ever seeing an
// effect request, and its YM2612 writes drive the music chip s_fm2; the
// FM sound then comes from the own path: s_fm1 (machine1's writes, its
// music key-ons muted) plus s_fm2, in place of the reference mixer's FM.
//
// Environment, read at the first power-on: VQ_SND_OWNPATH (on unless empty
// or beginning with 0) forces the own path; VQ_SND_PLANT=N answers the
// 68000's Z80-RAM reads from machine2 from the Nth on, until one differs;
// VQ_SND_PLANT_DEAF=F silences the effect mailbox from frame F on; VQ_WAV
// names the base path of three stem WAV files (".mix.wav", ".music.wav",
// ".sfx.wav"). The report line "[qzorb] sound {...}" is printed at exit.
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
// A Z80 write into its RAM at $1480-$180D, before the store, with the Z80's
// PC (already past the writing instruction).
void snd_m1_ram(std::uint32_t offset, std::uint8_t old_byte, std::uint8_t new_byte, std::uint16_t pc);

// 1 while the frame's FM comes from the own chips; their mix of the frame
// (at most max_frames interleaved stereo pairs), the number of pairs.
int snd_own_path();
int snd_mix(std::int16_t* dst, int max_frames);
// One benchmark frame's sound: computed only with --audio-hash or stems.
int snd_headless_frame();
// The benchmark loop's per-frame hook (g_enh_audio_frame).
void audio_hook(std::uint32_t frame);

// Machine2's record, raw, for the branch snapshot: its size with a null
// buffer, else the bytes written (0 when the room is short). The load takes
// exactly that size (1, else 0 and nothing changed) and rebuilds both own
// chips from the register shadows.
std::size_t snd_save(std::uint8_t* buffer, std::size_t length);
int snd_load(const std::uint8_t* buffer, std::size_t length);
// The "sound" state section: machine2, both own chips with their pending
// writes and samples, the held events, the reference YM2612, the PSG and
// the event ring. A section that fails any check is refused whole.
std::size_t snd_state_save(std::uint8_t* buffer, std::size_t length);
bool snd_state_load(const std::uint8_t* buffer, std::size_t length);

extern std::uint64_t g_snd_frame;   // frames handed to the sound path
extern std::uint16_t g_snd_pcz;     // the Z80's PC at its last chip write
extern std::int32_t g_snd_nosfx;    // machine1's driver reads no effect request
extern std::int32_t g_snd_deaf;     // the same, planted from a frame on
// The headless frame step of the sound path, taking the frame number; null
// until the sound path installs it.
extern void (*g_enh_audio_frame)(std::uint32_t frame);

// The effect requests still in flight and the oldest one's age in frames.
void snd_fx_in_flight(std::uint64_t* count, std::uint64_t* age);
// The report's JSON, cut to size bytes (always terminated when size > 0);
// returns its full length.
int snd_counters_json(char* buffer, int size);
