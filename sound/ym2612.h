// The reference path's YM2612: one FmChip for the process, stepped at one
// stereo sample per 1,008 master clocks (53,267 a second), its output scaled
// by 195/256 and low-pass filtered into a buffer of 16-bit stereo pairs.
// The chip runs no timers and raises no interrupt: the machine keeps its
// own timer model and status byte.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t k_ym_sample_clocks = 1008;
inline constexpr std::size_t k_ym_buffer_pairs = 8192;
inline constexpr std::uint32_t k_ym_max_chip_image = 1048576;

// Resets the chip, empties the buffer and zeroes the remainder and filter.
// Every other operation that needs the chip does this first, once.
void ym2612_init();
// Ports 0/1: address/data of the first part, 2/3 of the second; others are
// ignored.
void ym2612_write(std::uint8_t port, std::uint8_t value);
// Generates the pairs that fall into the next `clocks` master clocks; with
// the buffer full the whole samples are dropped and the chip not stepped.
void ym2612_advance(std::uint32_t clocks);
// Takes up to n ready pairs (interleaved left, right); 0 for a null out or
// n 0. Once every ready pair is taken the buffer starts from its beginning.
std::size_t ym2612_render(std::int16_t* out, std::size_t n);
std::size_t ym2612_samples_available();

// One channel's output stage: the chip's value x 195/256, then the low-pass
// with a DC gain of 1, on that channel's previous scaled input and output.
std::int16_t ym2612_scale_filter(std::int32_t chip_value, std::int32_t& prev_in, std::int32_t& prev_out);

// Compact image: u32 S, the chip's S-byte state, u32 remainder, previous
// scaled inputs (left, right) and outputs (left, right) as i32, u32 count,
// then count unread pairs, oldest first (S + 28 + 4 x count bytes). A null
// buffer asks for the size, a short one gives 0. The load checks every
// length first and changes nothing unless the chip accepts its state.
std::size_t ym2612_rb_save(std::uint8_t* buffer, std::size_t capacity);
int ym2612_rb_load(const std::uint8_t* buffer, std::size_t length);
