// The Z80 side over one frame (896,040 master clocks): a driver-like loop
// that reads the YM2612 status, writes a register, reads through the bank
// window and writes the PSG, so that every instruction passes the memory
// map and the timers and the event queue see traffic. "realtime" is the
// number of emulated frames per second over 60.
#include <benchmark/benchmark.h>

#include <cstring>

#include "machine/machine.h"
#include "machine/machine_internal.h"
#include "sound/event_queue.h"

namespace {

void BM_Z80SideFrame(benchmark::State& state)
{
    nm_power_on();
    const std::uint8_t code[] = {
        0x3A, 0x00, 0x40,  // LD A,($4000)
        0x32, 0x00, 0x40,  // LD ($4000),A
        0x32, 0x01, 0x40,  // LD ($4001),A
        0x3A, 0x00, 0x80,  // LD A,($8000)
        0x32, 0x11, 0x7F,  // LD ($7F11),A
        0xC3, 0x00, 0x00,  // JP $0000
    };
    std::memcpy(g_machine.zram, code, sizeof code);
    z80_reset_w(1);
    for (auto _ : state) {
        g_platform.z80_clock = 0;
        g_platform.fm_clock = 0;
        z80_step(k_frame_clocks);
        audio_event_queue_reset();
    }
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Z80SideFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
