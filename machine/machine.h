// The console model: the machine record (video chip, Z80 memory and core,
// pads), power-on, the accessors the host uses, the state sections and the
// branch snapshot.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "machine/kestron_vdp.h"
#include "machine/z80.h"

struct Machine {
    KVDP vdp;                      // first: the record can be handed to kvdp_*
    Machine* self;                 // the Z80 core's user pointer points here
    std::uint8_t zram[8192];       // Z80 RAM, $A00000-$A01FFF
    std::uint16_t z80_bank;        // 9 bits: the Z80's window onto the 68000 map
    std::uint8_t z80_busack;       // 1 while the 68000 holds the Z80 bus
    std::uint8_t z80_reset;        // 1 while the Z80's reset line is released
    std::uint16_t pads[2];         // button masks
    std::uint8_t pad_types[2];     // 0 three-button, 1 six-button, 2 not connected
    Z80 z80;
};
static_assert(std::is_trivially_copyable_v<Machine> && std::is_standard_layout_v<Machine>);
extern Machine g_machine;

void nm_power_on();

const std::uint32_t* nm_palette();
// The framebuffer (480 rows of 512 ARGB pixels); stride in pixels, the video
// model's active width and output height.
std::uint32_t* nm_framebuffer(int* stride, int* width, int* height);

std::uint64_t nm_progress();
std::uint64_t nm_sync_count();
std::uint64_t nm_frame_no();
std::int32_t nm_last_entry();
void nm_set_render(int on);
void nm_set_play(int on);
void nm_set_pads(std::uint16_t p1, std::uint16_t p2);
// Types 1 (six-button) and 2 (not connected) are kept, anything else is 0.
void nm_set_pad_types(int t1, int t2);

// Registers the machine's state sections (once per process).
void nm_state_init();
// Rebuilds the palette from CRAM and forgets interpolation notes.
void machine_after_load();

// The branch snapshot: one block from malloc, owned by the caller (free it);
// the work RAM and flow state go to their single branch copies. The load
// returns 1, or 0 at the first refused part.
std::size_t nm_snapshot_save(std::uint8_t** out);
int nm_snapshot_load(const std::uint8_t* blob, std::size_t length);

// "[native] machine: <cause>" on standard error, exit status 5.
[[noreturn]] void machine_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The Z80 side's live state, for the sound path's second music machine.
struct NmSoundM1 {
    Z80* core;
    std::uint8_t* zram;
    std::uint16_t z80_bank;
    std::uint32_t z80_clock;
    std::uint32_t z80_time_base;
    std::int32_t z80_state;
    std::int32_t z80_bus_owned;
    std::int32_t ei_shadow;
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
    std::int32_t vint_waits;
};
void nm_sound_m1(NmSoundM1* out);

// What the model asks of the program around it, at sync points and V-int
// waits only. The program installs its functions once at start; a member left
// null, and every member of a model run that installs nothing, keeps the
// default named beside it: a run with no input script and no sync log.
struct NmHost {
    // The sync point, before the game fiber yields (default: nothing).
    void (*on_sync)(std::uint64_t sync, std::uint64_t frame);
    // Before the model ends the process itself (default: flushes stderr).
    void (*flush_logs)();
    // A stuck run: reports and ends the process with status 3; the model ends
    // it itself should this return (default: "[stepped] MESSAGE: stuck").
    void (*stuck)(const char* message);
    // The input script's pads for the second and later V-int waits of a sync
    // interval: its queued V-int entries, whether a script is loaded, and
    // what it holds ahead (default: no script, pads 0).
    std::uint32_t (*vpad_count)();
    std::uint16_t (*vpad)(std::uint32_t i, int player);
    bool (*script_active)();
    std::uint32_t (*peek_frames)();
    std::uint16_t (*peek)(std::uint64_t n, int player);
};
// Installs the program's functions, the defaults in place of null members;
// nm_set_host({}) brings back the defaults.
void nm_set_host(const NmHost& host);

// One frame: the Z80 frame, the sound-chip timers and the sound frame, then
// the game fiber until its next sync point. Host fiber only.
void nm_run_frame();

// The sync point and the V-int wait, reached through the runtime's hooks.
void nm_entry(std::uint32_t address);
void nm_wait_vint();
