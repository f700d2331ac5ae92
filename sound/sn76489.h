// The console's PSG: three square-wave tone channels and a noise channel,
// one filtered mono sample every 240 master clocks (16 PSG clocks, 223,721
// samples a second) into a buffer of its own. One model for the process,
// set to its power-on state by psg_init or on its first use.
#pragma once
#include <cstddef>
#include <cstdint>

// The chip's state, saved byte for byte in the compact image.
struct PsgState {
    std::uint16_t period[3];   // tone periods, 10 bits
    std::uint8_t reserved0[2];
    std::int32_t counter[3];   // tone counters
    std::uint8_t output[3];    // tone outputs, 0 or 1
    std::uint8_t atten[4];     // channels 0-2 and noise: 0 loudest, 15 silent
    std::uint8_t noise_ctrl;   // bits 0-1 rate, bit 2 white noise
    std::int32_t noise_counter;
    std::uint16_t noise_shift;
    std::uint8_t noise_half;   // the shift register steps on every second reload
    std::uint8_t noise_out;
    std::uint8_t latch;        // bit 0 attenuation, bits 1-2 channel (3 noise)
    std::uint8_t reserved1[3];
    std::int32_t filter_out;   // output filter: previous output
    std::int32_t filter_in;    // output filter: previous channel sum
};
static_assert(sizeof(PsgState) == 48);

// The level of each attenuation step.
inline constexpr std::int32_t SN_VOL[16] = {8191, 6506, 5168, 4105, 3261, 2590, 2057, 1634,
                                            1298, 1031, 819,  650,  516,  410,  326,  0};

inline constexpr std::uint32_t k_psg_sample_clocks = 240;
inline constexpr std::size_t k_psg_buffer_samples = 8192;

void psg_init();
// One byte written to the PSG port.
void psg_write(std::uint8_t value);
// Generates the samples that fall into the next `clocks` master clocks;
// samples that find the buffer full are neither generated nor stepped.
void psg_advance(std::uint32_t clocks);
// Takes up to n ready samples (0 for a null out or n 0); once every ready
// sample is taken the buffer starts again from its beginning.
std::size_t psg_render(std::int16_t* out, std::size_t n);
std::size_t psg_samples_available();
// Drops the part of a sample period carried into the next advance.
void psg_reset_leftover();

// Compact image: the 48-byte state, u32 remainder, u32 count, then count
// unread samples, oldest first (56 + 2 x count bytes). A null buffer asks for
// the size, a short one gives 0. The load refuses (0, model unchanged) an
// image of any other shape.
std::size_t psg_rb_save(std::uint8_t* buffer, std::size_t capacity);
int psg_rb_load(const std::uint8_t* buffer, std::size_t length);
