// The timing both sound machines share: the Z80 stepped in master clocks
// with the stamps of its chip writes, and the YM2612's two timers with the
// status byte they raise. The console's own Z80 side keeps these fields in
// its platform record and the sound module's second machine in its own;
// both name them alike, so one body serves both.
#pragma once
#include <cstdint>

#include "machine/z80.h"

inline constexpr std::uint32_t k_z80_master_per_t = 15;   // master clocks a T-state
inline constexpr std::uint32_t k_ym_tick_clocks = 1008;   // a timer tick, one FM sample
inline constexpr std::uint32_t k_z80_frame_clocks = 896040;

// A Z80 and the clocks beside it: the frame's master-clock position, the
// offset its write stamps add, the stamp of the instruction being executed,
// the time at which that instruction's chip accesses happen (its start plus
// its base T-states) and the flag that an EI has just taken effect.
struct Z80Clocks {
    Z80& core;
    std::uint32_t& clock;
    const std::uint32_t& stamp_offset;
    std::uint32_t& stamp;
    std::uint32_t& instr_end;
    std::int32_t& ei_done;
};

// Runs the Z80 until its clock reaches `target`: a pending interrupt is
// offered before each instruction unless an EI has just completed; the
// loop ends after an accepted interrupt that reaches the target.
inline void z80_run_to(const Z80Clocks& m, std::uint32_t target)
{
    Z80& z = m.core;
    std::uint64_t c0 = z.cycles;
    while (m.clock < target) {
        m.stamp = m.clock + m.stamp_offset;
        if (!m.ei_done && z80_take_irq(&z)) {
            m.clock += std::uint32_t(z.cycles - c0) * k_z80_master_per_t;
            c0 = z.cycles;
            if (m.clock >= target) break;
        }
        m.instr_end = m.clock + std::uint32_t(z80_base_cycles(&z)) * k_z80_master_per_t;
        m.ei_done = z80_exec_one(&z);
        m.clock += std::uint32_t(z.cycles - c0) * k_z80_master_per_t;
        c0 = z.cycles;
    }
}

// The timers, on any record with the fields fm_clock (advanced up to here,
// in whole ticks), fm_phase (the clock as re-based at the last frame end),
// timer_a_value (10 bits), timer_a_period, timer_a_count, timer_b_period,
// timer_b_count (ticks), fm_mode (register $27), fm_status (bit 0 timer A
// overflowed, bit 1 timer B) and fm_latch (the register last addressed,
// +$100 through port 1).

// Advances both timers to time t, any part of a tick counting as one.
template <class S>
void ym_timers_update(S& s, std::uint32_t t)
{
    if (s.fm_clock >= t) return;
    const std::uint32_t n = (t - s.fm_clock + k_ym_tick_clocks - 1) / k_ym_tick_clocks;
    if (s.fm_mode & 1) {
        for (std::uint32_t i = 0; i < n; ++i) {
            if (--s.timer_a_count <= 0) {
                s.timer_a_count = s.timer_a_period;
                if (s.fm_mode & 4) s.fm_status |= 1;
            }
        }
    }
    if (s.fm_mode & 2) {
        s.timer_b_count -= std::int32_t(n);
        if (s.timer_b_count <= 0) {
            if (s.fm_mode & 8) s.fm_status |= 2;
            if (s.timer_b_period == 0)
                s.timer_b_count = 0;
            else
                s.timer_b_count += s.timer_b_period;
        }
    }
    s.fm_clock += n * k_ym_tick_clocks;
}

// A data write v to the register fm_latch names; only $24-$27 of port 0
// reach the timers.
template <class S>
void ym_timers_data(S& s, std::uint8_t v)
{
    switch (s.fm_latch) {
    case 0x24:
        s.timer_a_value = (s.timer_a_value & 3) | std::uint32_t(v) << 2;
        s.timer_a_period = 1024 - std::int32_t(s.timer_a_value);
        break;
    case 0x25:
        s.timer_a_value = (v & 3u) | (s.timer_a_value & 0x3FC);
        s.timer_a_period = 1024 - std::int32_t(s.timer_a_value);
        break;
    case 0x26:
        s.timer_b_period = (256 - v) * 16;
        break;
    case 0x27:
        if ((v & 1) && !(s.fm_mode & 1)) s.timer_a_count = s.timer_a_period;
        if ((v & 2) && !(s.fm_mode & 2)) s.timer_b_count = s.timer_b_period;
        s.fm_mode = v;
        s.fm_status &= std::uint8_t(~(v >> 4));
        break;
    default:
        break;
    }
}

// The chip's reset as the timers see it, after bringing them to `now`.
template <class S>
void ym_timers_reset(S& s, std::uint32_t now)
{
    ym_timers_update(s, now);
    s.fm_status &= std::uint8_t(~3);
    s.timer_a_value = 0;
    s.timer_a_period = 1024;
    s.timer_a_count = 0;
    s.timer_b_period = 4096;
    s.timer_b_count = 0;
    s.fm_mode = 0x30;
}

// The timers brought to the frame's end and moved onto the next frame's
// tick grid.
template <class S>
void ym_timers_frame_end(S& s)
{
    ym_timers_update(s, k_z80_frame_clocks);
    std::uint32_t next;
    if (s.fm_phase > k_z80_frame_clocks - 1)
        next = s.fm_phase + k_ym_tick_clocks;
    else
        next = s.fm_phase + k_ym_tick_clocks * ((k_z80_frame_clocks - s.fm_phase + k_ym_tick_clocks - 1) /
                                                k_ym_tick_clocks);
    s.fm_clock = s.fm_phase = next - k_z80_frame_clocks;
}
