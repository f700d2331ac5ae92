// The sound module's inner records, shared by its units: the second sound
// machine (machine2) with the taps' bookkeeping of machine1, the two own FM
// chips, the counters and the per-song-section table, and the operations
// that pass between them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "machine/z80.h"
#include "sound/event_queue.h"
#include "sound/fm_chip.h"

// --- the driver's places in Z80 RAM ---

inline constexpr std::uint32_t k_chan_base = 0x1480;     // six channel records
inline constexpr std::uint32_t k_chan_size = 0x67;
inline constexpr std::uint32_t k_chan_last = 0x16E9;
inline constexpr std::uint32_t k_chan_note = 0x3F;       // the channel's next note
inline constexpr std::uint32_t k_chan_sfx_iy = 0x4A;     // IY of an effect's key-on
inline constexpr std::uint32_t k_mailbox = 0x17EA;       // six slots of 6 bytes
inline constexpr std::uint32_t k_mailbox_last = 0x180D;
inline constexpr std::uint32_t k_fade_byte = 0x0E67;
inline constexpr std::uint32_t k_pause_byte = 0x180E;
inline constexpr std::uint16_t k_pc_note_keyed = 0x0BB9;  // the driver's key-on of a pending note
inline constexpr std::uint16_t k_pc_sfx_start = 0x0B7E;   // the driver's start of a taken effect

inline constexpr std::uint32_t k_drain_clocks = 895780;   // rendered per frame by every drain
inline constexpr std::uint32_t k_bus_release_clocks = 27360;
inline constexpr std::uint32_t k_line = 3420;

// --- machine2 ---

// Machine1's request in one mailbox slot, from its sending to its taking.
struct SlotTrack {
    std::uint64_t sent_frame;
    std::uint64_t taken_sent_frame;
    std::uint32_t sent_vint;
    std::uint32_t taken_sent_vint;
    std::uint8_t taken_data[4];
    std::uint8_t reserved[4];
};

// Saved raw, so every byte is a field (no padding) and it holds no host
// pointer once its core's callbacks are cleared.
struct Machine2State {
    std::int32_t music_voices;  // machine2 is live: cloned, stepped, fed
    std::int32_t own_path;      // the FM sound comes from s_fm1 and s_fm2
    Z80 core;
    std::uint8_t ram[8192];
    std::uint16_t bank;         // 9 bits
    std::uint16_t reserved0;
    std::uint32_t clock;        // master clocks of the frame reached
    std::uint32_t instr_end;    // when the executing instruction's chip accesses happen
    std::uint32_t stamp;        // stamp of the executing instruction's chip writes
    std::uint32_t stamp_offset; // 0 while machine2 runs its frame, else 896,040
    std::int32_t bus_state;     // bit 0 out of reset, bit 1 bus requested
    std::int32_t bus_held;      // the 68000 holds the bus: its RAM writes are copied
    std::int32_t ei_done;
    // The YM2612 timers (machine/z80_timing.h).
    std::uint32_t fm_clock;
    std::uint32_t fm_phase;
    std::uint32_t timer_a_value;
    std::int32_t timer_a_period;
    std::int32_t timer_a_count;
    std::int32_t timer_b_period;
    std::int32_t timer_b_count;
    std::uint8_t fm_mode;
    std::uint8_t fm_status;
    std::uint16_t fm_latch;
    std::uint8_t m1_latch[2];        // machine1's last address per port
    std::uint8_t m1_shadow[2][256];  // machine1's last value of every register
    std::uint8_t m2_latch[2];
    std::uint8_t m2_shadow[2][256];
    std::uint32_t reserved1;
    std::uint64_t frames;            // sound frames ended since power-on
    SlotTrack slots[6];
};
static_assert(std::is_trivially_copyable_v<Machine2State>);
static_assert(std::has_unique_object_representations_v<Machine2State>, "padding in Machine2State");

extern Machine2State s_m2;

void m2_clone();
void m2_step(std::uint32_t target);
void m2_fm_update(std::uint32_t t);
void m2_write(std::uint16_t address, std::uint8_t value);
std::uint8_t z2_read(void* user, std::uint16_t address);
void z2_write(void* user, std::uint16_t address, std::uint8_t value);
std::uint8_t z2_in(Z80* core, std::uint8_t port);
void z2_out(Z80* core, std::uint8_t port, std::uint8_t value);
// Machine2's callbacks in its core, its user pointer cleared.
void m2_install_callbacks();
// Whether the own path is wanted now (options, the forcing switch, machine2).
bool own_path_wanted();

// --- counters ---

struct MCount {
    std::uint64_t keyons[6], music_keyons[6], sfx_keyons[6], other_keyons[6];
    std::uint64_t notes_set[6], notes_keyed[6], notes_lost[6];
};

struct SoundCounters {
    MCount m1, m2;
    std::uint64_t sfx_sent, sfx_overwritten, sfx_taken, sfx_replaced, sfx_started, sfx_cancelled;
    std::uint64_t sfx_cancelled_68k, sfx_overwritten_late_vint, music_keyons_muted, machine2_reads;
    std::uint64_t window_writes_dropped, machine2_game_writes, machine2_psg_writes, machine2_bad_reads;
    std::uint64_t machine2_sfx_started, fade_pause_mismatch, frames, machine2_frames;
    std::uint64_t pcm_frames, pcm_samples;
    std::uint32_t mix_crc, music_crc, sfx_crc;
};
extern SoundCounters s_counters;

// Lost notes and sent requests per (song, game section), in order of first
// use; the table stops growing at 64 entries.
struct SectionStat {
    std::uint32_t key;  // CurrentSong << 16 | SectionId
    std::uint64_t notes_lost;
    std::uint64_t sfx_sent;
};
inline constexpr int k_section_max = 64;
extern SectionStat s_sections[k_section_max];
extern int s_section_count;
// Counts a lost note (what 0) or a sent request (1) for the current section.
void section_count(int what);

// Key-on classification of a data write v to register $28 with the writing
// Z80's IY: -1 not a key-on, else the kind (0 music, 1 effect, 2 other)
// with the channel in *channel. Counted in mc.
enum : int { k_keyon_none = -1, k_keyon_music = 0, k_keyon_sfx = 1, k_keyon_other = 2 };
int keyon_count(MCount& mc, std::uint8_t v, std::uint16_t iy, unsigned* channel);
// A write of a channel's note byte (old to new) from the driver at pc:
// counted in mc; returns 1 when a note was lost.
int note_count(MCount& mc, unsigned channel, std::uint8_t old_byte, std::uint8_t new_byte, std::uint16_t pc);

// --- the own FM chips ---

struct TimedWrite {
    std::uint32_t stamp;  // master clocks from the frame's start
    std::uint8_t port;    // 0/2 address of part 0/1, 1/3 data
    std::uint8_t value;
};

struct FmSynth {
    FmChip chip;
    std::uint32_t remainder = 0;  // master clocks not yet turned into samples
    std::int32_t x1[2] = {};      // previous scaled input, left and right
    std::int32_t y1[2] = {};      // previous output
    std::vector<TimedWrite> writes;  // pending, in arrival order
    std::vector<std::int16_t> out;   // samples not yet mixed, interleaved

    void append(std::uint32_t stamp, std::uint8_t port, std::uint8_t value)
    {
        writes.push_back({stamp, port, value});
    }
    // A reset chip with nothing pending, no samples and a zero filter.
    void reset_clear();
    // Writes a register shadow into the chip: every register but the key,
    // the DAC data and the frequencies in ascending order, then each
    // channel's frequencies high byte first.
    void replay(const std::uint8_t shadow[2][256]);
    // One sample into out: the chip's output scaled and filtered.
    void emit();
    // One frame: the writes up to the rendered span applied in time order
    // between the samples they fall between, the rest carried.
    void drain();
};
extern FmSynth s_fm1, s_fm2;
extern std::int32_t s_dc[2];
extern std::vector<AudioEvent> s_held;

// Samples of a freshly reset chip after 4,000 samples with the current
// options: the idle level the own mix subtracts.
void idle_level(std::int32_t out[2]);

// --- hashes, stems and switches ---

std::uint32_t crc32_update(std::uint32_t crc, const std::int16_t* samples, std::size_t count);
std::uint64_t fnv1a64_update(std::uint64_t hash, const std::int16_t* samples, std::size_t count);
void crc32_table_build();

struct SoundEnv {
    bool read;             // read once per process
    bool force_own_path;   // VQ_SND_OWNPATH
    std::int64_t plant_read;  // VQ_SND_PLANT, -1 unset
    std::int64_t plant_deaf;  // VQ_SND_PLANT_DEAF, -1 unset
    bool render;           // headless frames compute sound
};
extern SoundEnv s_env;
void read_env();

enum : int { k_stem_mix = 0, k_stem_music = 1, k_stem_sfx = 2 };
bool stem_open(int stem);
// Appends n interleaved stereo frames to a stem file when it is open.
void stem_append(int stem, const std::int16_t* samples, std::size_t frames);
void stems_out(const std::int16_t* mix, std::size_t frames);
// Makes every stem file look `bytes` long (tests of the size limit).
void snd_stems_set_bytes_for_tests(std::uint32_t bytes);
std::size_t mix_own(std::int16_t* dst, std::size_t max_frames, bool stems);
// The effect requests in flight as a JSON list, with their count and age.
std::string fx_in_flight(std::uint64_t* count, std::uint64_t* age);
