// The synthetic sound driver of the own-path benchmarks, as Z80 code:
// voices set up once, then a status-polling loop; the frame interrupt keys
// every channel off and on with IY at its channel record, as the
// cartridge's driver does for music, and writes the PSG.
#pragma once
#include <cstdint>
#include <vector>

#include "bench/fm_voices.h"

inline void own_driver_ym(std::vector<std::uint8_t>& c, unsigned part, unsigned r, unsigned v)
{
    const std::uint8_t a = std::uint8_t(part * 2);
    for (unsigned b : {0x3Eu, r, 0x32u, unsigned(a), 0x40u, 0x3Eu, v, 0x32u, a + 1u, 0x40u}) c.push_back(std::uint8_t(b));
}

inline std::vector<std::uint8_t> own_driver()
{
    std::vector<std::uint8_t> c = {0xF3, 0x31, 0x00, 0x20, 0xED, 0x56, 0xC3, 0x00, 0x01};  // DI; LD SP; IM 1; JP $0100
    c.resize(0x38);
    for (std::uint8_t b : {0xC3, 0x00, 0x10}) c.push_back(b);  // JP $1000
    c.resize(0x100);
    fm_key_all_channels([&](unsigned part, unsigned r, unsigned v) { own_driver_ym(c, part, r, v); });
    const std::size_t loop = c.size() + 1;
    for (unsigned b : {0xFBu, 0x3Au, 0x00u, 0x40u, 0xC3u, unsigned(loop & 0xFF), unsigned(loop >> 8)})
        c.push_back(std::uint8_t(b));  // EI; loop: LD A,($4000); JP loop
    c.resize(0x1000);
    for (unsigned ch = 0; ch < 6; ++ch) {
        const unsigned iy = 0x1480 + 0x67 * ch, key = (ch / 3) * 4 + ch % 3;
        for (unsigned b : {0xFDu, 0x21u, iy & 0xFF, iy >> 8}) c.push_back(std::uint8_t(b));  // LD IY,record
        own_driver_ym(c, 0, 0x28, key);
        own_driver_ym(c, 0, 0x28, 0xF0 | key);
    }
    for (unsigned b : {0x3Eu, 0x9Fu, 0x32u, 0x11u, 0x7Fu, 0xFBu, 0xEDu, 0x4Du}) c.push_back(std::uint8_t(b));
    return c;  // LD A,$9F; LD ($7F11),A; EI; RETI
}
