// The RIFF WAV files the sound side writes: 16-bit little-endian stereo
// PCM behind a 44-byte header whose two sizes are filled in when the file
// is finished.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

// A RIFF file's sizes are 32 bits and the first counts the 36 header bytes
// after it as well: the most whole stereo frames a file can hold.
inline constexpr std::uint64_t k_wav_max_data = (0xFFFFFFFFull - 36) / 4 * 4;

inline void wav_put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

inline void wav_put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

inline void wav_write_header(std::FILE* f, std::uint32_t rate, std::uint32_t data_bytes)
{
    std::uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    wav_put32(h + 4, data_bytes + 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    wav_put32(h + 16, 16);
    wav_put16(h + 20, 1);  // PCM
    wav_put16(h + 22, 2);
    wav_put32(h + 24, rate);
    wav_put32(h + 28, rate * 4);
    wav_put16(h + 32, 4);
    wav_put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    wav_put32(h + 40, data_bytes);
    std::fwrite(h, 1, sizeof h, f);
}

// Writes `frames` interleaved stereo frames as little-endian samples.
inline void wav_write_frames(std::FILE* f, const std::int16_t* samples, std::size_t frames)
{
    std::uint8_t buf[4 * 1024];
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min<std::size_t>(frames - done, 1024);
        for (std::size_t i = 0; i < 2 * n; ++i) wav_put16(buf + 2 * i, std::uint16_t(samples[2 * done + i]));
        std::fwrite(buf, 4, n, f);
        done += n;
    }
}
