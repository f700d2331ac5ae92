// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320), eight bytes a step.
#pragma once
#include <cstddef>
#include <cstdint>

// Continues a running CRC: start with crc32_begin(), end with crc32_end().
constexpr std::uint32_t crc32_begin() { return 0xFFFFFFFFu; }
constexpr std::uint32_t crc32_end(std::uint32_t crc) { return ~crc; }
std::uint32_t crc32_update(std::uint32_t crc, const void* data, std::size_t n);

// The whole CRC of one block.
inline std::uint32_t crc32(const void* data, std::size_t n)
{
    return crc32_end(crc32_update(crc32_begin(), data, n));
}
