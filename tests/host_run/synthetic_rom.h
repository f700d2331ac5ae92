// A synthetic 2 MiB image standing in for the cartridge in tests and fuzz
// targets (pseudo-random bytes and a marker text; no cartridge data), its
// SHA-1, and the dump layouts a file of it may come in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vt::test {

// sha1sum of the image below, computed outside this code.
inline constexpr char k_synthetic_sha1[] = "e8d0ca94f5e74d349aaabac9b2f4e060091e32b4";

inline std::vector<std::uint8_t> synthetic_cartridge()
{
    std::vector<std::uint8_t> img(0x200000);
    std::uint32_t x = 0x2545F491;
    for (std::size_t i = 0; i < img.size(); i += 4) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        img[i] = std::uint8_t(x >> 24);
        img[i + 1] = std::uint8_t(x >> 16);
        img[i + 2] = std::uint8_t(x >> 8);
        img[i + 3] = std::uint8_t(x);
    }
    static const char mark[] = "SYNTHETIC TEST IMAGE, NOT A CARTRIDGE";
    std::memcpy(img.data() + 0x100, mark, sizeof mark - 1);
    return img;
}

// 16 KiB blocks, odd bytes in the first half and even bytes in the second.
inline std::vector<std::uint8_t> interleave_smd(const std::vector<std::uint8_t>& plain)
{
    std::vector<std::uint8_t> out(plain.size());
    for (std::size_t b = 0; b < plain.size(); b += 16384)
        for (std::size_t i = 0; i < 8192; ++i) {
            out[b + 8192 + i] = plain[b + 2 * i];
            out[b + i] = plain[b + 2 * i + 1];
        }
    return out;
}

// Odd bytes in the first half of the file, even bytes in the second.
inline std::vector<std::uint8_t> interleave_mgd(const std::vector<std::uint8_t>& plain)
{
    std::size_t half = plain.size() / 2;
    std::vector<std::uint8_t> out(plain.size());
    for (std::size_t i = 0; i < half; ++i) {
        out[half + i] = plain[2 * i];
        out[i] = plain[2 * i + 1];
    }
    return out;
}

// 512 bytes of a copier header in front.
inline std::vector<std::uint8_t> with_header(const std::vector<std::uint8_t>& body, std::uint8_t fill = 0xA5)
{
    std::vector<std::uint8_t> out(512 + body.size(), fill);
    if (!body.empty()) std::memcpy(out.data() + 512, body.data(), body.size());
    return out;
}

}  // namespace vt::test
