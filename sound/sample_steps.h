// Stepping an FM chip at one stereo sample per `period` master clocks into
// a buffer of `capacity` pairs: the remainder collects the clocks, each
// whole period gives one sample, and with the buffer full the remaining
// whole samples are dropped without stepping the chip.
#pragma once
#include <cstddef>
#include <cstdint>

template <class Sample>
void fm_step_samples(std::uint32_t& remainder, std::uint32_t clocks, std::uint32_t period, std::size_t& count,
                     std::size_t capacity, Sample&& sample)
{
    std::uint64_t rem = std::uint64_t(remainder) + clocks;
    while (rem >= period) {
        rem -= period;
        if (count >= capacity) {
            rem %= period;
            break;
        }
        sample(count++);
    }
    remainder = std::uint32_t(rem);
}
