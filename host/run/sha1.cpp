/*
 * Implements SHA-1 for a buffer held whole in memory. sha1_hex passes each full 64-byte block to
 * sha1_block, builds one or two padding blocks from the remainder and writes the five state words
 * as 40 lowercase hex digits.
 */
#include "host/run/sha1.h"

#include <cstring>

namespace {

// n must be 1 to 31; the calls here use 1, 5 and 30.
inline std::uint32_t rol(std::uint32_t v, int n) { return v << n | v >> (32 - n); }

}  // namespace

void sha1_block(std::uint32_t state[5], const std::uint8_t block[64])
{
    std::uint32_t w[80];
    // Message words are read big-endian.
    for (int t = 0; t < 16; ++t)
        w[t] = std::uint32_t(block[4 * t]) << 24 | std::uint32_t(block[4 * t + 1]) << 16 |
               std::uint32_t(block[4 * t + 2]) << 8 | std::uint32_t(block[4 * t + 3]);
    for (int t = 16; t < 80; ++t) w[t] = rol(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int t = 0; t < 80; ++t) {
        std::uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        std::uint32_t tmp = rol(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = rol(b, 30);
        b = a;
        a = tmp;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

void sha1_hex(const void* data, std::size_t length, char out[41])
{
    std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t left = length;
    while (left >= 64) {
        sha1_block(h, p);
        p += 64;
        left -= 64;
    }
    // Padding: a one bit, zeros, then the message length in bits, big-endian.
    std::uint8_t tail[128] = {};
    if (left) std::memcpy(tail, p, left);
    tail[left] = 0x80;
    // One block has room for the 0x80 byte and the 8-byte length only when left < 56. Example:
    // left 55 puts 0x80 at 55 and the length at 56..63, while left 56 needs two blocks, with the
    // length ending at byte 127.
    std::size_t blocks = left < 56 ? 1 : 2;
    std::uint64_t bits = std::uint64_t(length) * 8;
    for (int i = 0; i < 8; ++i) tail[blocks * 64 - 1 - i] = std::uint8_t(bits >> (8 * i));
    for (std::size_t i = 0; i < blocks; ++i) sha1_block(h, tail + 64 * i);

    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < 20; ++i) {
        // Each state word gives four digest bytes, most significant first.
        std::uint8_t byte = std::uint8_t(h[i / 4] >> (24 - 8 * (i % 4)));
        out[2 * i] = hex[byte >> 4];
        out[2 * i + 1] = hex[byte & 15];
    }
    out[40] = '\0';
}
