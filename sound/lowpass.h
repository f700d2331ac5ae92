// The first-order low-pass at the end of both chips' output stages:
//   y = ((x + previous x) * k_in + previous y * k_out) / 65536,
// truncated toward zero and limited to 16 bits, in 64-bit arithmetic so that
// any stored filter state (a loaded image's too) stays in range.
#pragma once
#include <cstdint>

inline std::int16_t lowpass_step(std::int32_t x, std::int32_t& prev_in, std::int32_t& prev_out,
                                std::int64_t k_in, std::int64_t k_out)
{
    const std::int64_t acc = (std::int64_t(x) + prev_in) * k_in + std::int64_t(prev_out) * k_out;
    prev_in = x;
    std::int32_t y;
    if (acc >= (std::int64_t(1) << 31))
        y = 32767;
    else if (acc < -((std::int64_t(1) << 31) + 65535))
        y = -32768;
    else
        y = std::int32_t(acc / 65536);
    prev_out = y;
    return std::int16_t(y);
}
