/*
 * Computes the reflected CRC-32 eight bytes at a time. Eight 256-entry tables are built once, on
 * the first call. crc32_update folds each eight-byte block through all eight tables, then finishes
 * any tail byte by byte with the first table.
 */
#include "runtime/crc32.h"


namespace {

struct Tables {
    std::uint32_t t[8][256];
    Tables()
    {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            // Negating the low bit gives an all-ones mask when it is set and zero otherwise, so
            // the polynomial is XORed in without a branch.
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            t[0][i] = c;
        }
        // Row s holds the effect of byte i followed by s zero bytes, since each row advances the
        // row before it through one more zero byte. So one lookup per row stands in for eight
        // single-byte steps.
        for (int s = 1; s < 8; ++s)
            for (int i = 0; i < 256; ++i) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};

// Built once per process, on first use.
const Tables& tables()
{
    static const Tables tb;
    return tb;
}

}  // namespace

std::uint32_t crc32_update(std::uint32_t crc, const void* data, std::size_t n)
{
    const auto& t = tables().t;
    const auto* p = static_cast<const unsigned char*>(data);
    while (n >= 8) {
        const std::uint32_t lo = crc ^ (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                        std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
        // The four bytes mixed with the running CRC still have seven down to four bytes to pass
        // through, so they use rows 7 to 4. The plain bytes p[4]..p[7] use rows 3 to 0.
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        p += 8;
        n -= 8;
    }
    while (n--) crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF];
    return crc;
}
