// The console model's inner state and operations, shared by its source
// files: the platform record, the statics beside it, the VDP ports, the Z80
// side and the palette.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "machine/machine.h"

struct Fiber;

// The machine's port, DMA, pad-protocol, timer and scheduling state; saved
// raw as the "platform" section, so it holds no host pointers.
struct Platform {
    std::uint8_t hint_pending;    // $10 while an H-interrupt is pending
    std::uint8_t vint_pending;    // $20 while a V-interrupt is raised
    std::uint8_t ctrl_second;     // the control port expects a command's second word
    std::uint16_t addr_high;      // address bits 15-14 from the last second word
    std::int32_t dma_left;        // units a DMA still has to move
    std::int32_t dma_kind;        // 0 to CRAM/VSRAM, 1 to VRAM, 2 fill, 3 VRAM copy
    std::int32_t fill_armed;      // a fill waits for its data-port write
    std::uint32_t dma_source;     // word address
    std::uint16_t data_fifo[4];   // the last four data-port words
    std::int32_t fifo_index;      // next slot to write
    std::uint8_t io_regs[16];     // I/O block, index (address >> 1) & 15
    std::uint8_t th_level[2];     // TH line level as last driven ($40 high)
    std::uint8_t six_phase[2];    // six-button pad phase (0, 2, 4, 6)
    std::uint8_t th_idle_lines[2];
    std::uint32_t z80_clock;      // master clocks the Z80 has run this frame
    std::int32_t z80_state;       // bit 0 reset released, bit 1 bus requested
    std::int32_t z80_bus_owned;   // the 68000 may access Z80 RAM
    std::uint32_t fm_clock;       // the YM2612 timers have run up to here
    std::uint32_t fm_phase;       // the frame's first sample position, 0-1,007
    std::uint32_t timer_a_value;  // 10 bits
    std::int32_t timer_a_period;  // 1,024 - value, in samples
    std::int32_t timer_a_count;
    std::int32_t timer_b_period;  // (256 - value) x 16, in samples
    std::int32_t timer_b_count;
    std::uint8_t fm_mode;         // last value of register $27
    std::uint8_t fm_status;       // bit 0 timer A overflowed, bit 1 timer B
    std::uint16_t fm_latch;       // register last latched, +256 for port 1
    alignas(8) std::uint64_t frame_no;
    alignas(8) std::uint64_t sync_count;  // read by the watchdog: use atomic_ref
    alignas(8) std::uint64_t hw_reads;
    std::int32_t status_toggle;
    std::int32_t vint_depth;      // inside the game's V-int or H-int handler
    std::int32_t vint_waits;      // V-int waits since the last sync point
    std::uint32_t z80_time_base;  // 0 inside the frame run, 896,040 after it
    std::int32_t last_entry;      // the last routine dispatched
};
static_assert(std::is_trivially_copyable_v<Platform> && std::is_standard_layout_v<Platform>);
extern Platform g_platform;

// Timing.
inline constexpr std::uint32_t k_line_clocks = 3420;
inline constexpr std::uint32_t k_frame_lines = 262;
inline constexpr std::uint32_t k_frame_clocks = k_line_clocks * k_frame_lines;  // 896,040
inline constexpr std::uint32_t k_fm_sample_clocks = 1008;
inline constexpr std::uint32_t k_z80_clock_ratio = 15;  // master clocks per T-state
inline constexpr std::uint32_t k_busreq_release_clocks = 27360;

// Statics beside the records.
extern std::atomic<std::uint64_t> s_progress;
// The program's functions, every member set (see nm_set_host).
extern NmHost g_nm_host;
// The host's stuck report; ends the process with status 3 even should the
// host's function return.
[[noreturn]] void host_stuck(const char* message);
extern int s_play;
extern int s_render;
extern Fiber* s_host_fiber;
extern Fiber* s_game_fiber;
extern std::uint32_t s_zstamp;
extern std::uint32_t s_znow;
extern std::int32_t s_ei_shadow;
inline constexpr int k_fb_width = 512, k_fb_height = 480;
extern std::uint32_t s_fb[k_fb_height * k_fb_width];
extern std::uint32_t s_cram_argb[256];

// The 64-bit counters that another thread reads.
inline std::uint64_t counter_get(const std::uint64_t& c)
{
    return std::atomic_ref<const std::uint64_t>(c).load(std::memory_order_relaxed);
}
inline void counter_add(std::uint64_t& c, std::uint64_t n)
{
    std::atomic_ref<std::uint64_t>(c).fetch_add(n, std::memory_order_relaxed);
}

// Palette: the DAC levels (table 0 normal, 1 shadow, 2 highlight) of a 3-bit
// component; the CRAM hook; entries 0-191 rebuilt from CRAM.
std::uint8_t kestron_dac_level(int table, int component);
void colour_cb(void* user, int index, std::uint16_t value);
void palette_rebuild();
// The host pointers of the machine record, as power-on installs them.
void machine_install_pointers();
// The "machine" section: the record with its host pointers cleared.
std::size_t machine_section_save(std::uint8_t* destination, std::size_t room);
bool machine_section_load(const std::uint8_t* source, std::size_t length);

// VDP ports.
void vdp_ctrl_w(std::uint16_t word);
void vdp_bus_w(std::uint16_t word);
// A data-port write from the 68000: cancels a half-written command, stores
// the word and starts an armed fill.
void vdp_data_w(std::uint16_t word);
std::uint16_t vdp_data_r();
std::uint16_t vdp_status_r();
void dma_update();

// The Z80 side.
void z80_busreq_w(int bit);
void z80_reset_w(int bit);
void z80_step(std::uint32_t target);
// The frame's sound side: the sound frame begins, the Z80 runs its frame
// with the frame interrupt, the timers reach the frame's end, the sound
// frame ends.
void sound_frame();
void fm_update(std::uint32_t t);
// The timers brought to the frame's end and moved onto the next frame's
// sample grid.
void fm_frame_end();
std::uint8_t z80_read(void* user, std::uint16_t address);
void z80_write(void* user, std::uint16_t address, std::uint8_t value);
std::uint8_t z80_port_in(Z80* core, std::uint8_t port);
void z80_port_out(Z80* core, std::uint8_t port, std::uint8_t value);

// The bus decode's I/O block (index 0-15) and the per-frame pad step.
std::uint8_t io_read(int index);
void io_write(int index, std::uint8_t value);
void pads_frame_step();
