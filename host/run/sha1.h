// SHA-1 (FIPS 180-4), used to identify the cartridge dump.
#pragma once
#include <cstddef>
#include <cstdint>

// The compression step: folds one 64-byte block into the five state words.
void sha1_block(std::uint32_t state[5], const std::uint8_t block[64]);

// The digest of length bytes at data as 40 lowercase hexadecimal digits and
// a terminating zero; out holds at least 41 bytes.
void sha1_hex(const void* data, std::size_t length, char out[41]);
