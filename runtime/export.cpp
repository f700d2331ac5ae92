/*
 * Fills a QzImage from the live machine and reports the export counters as JSON. qz_export takes
 * work RAM from the arena and copies VRAM and Z80 RAM. It writes CRAM and VSRAM as masked words,
 * high byte first. Both functions read the self-test setting from the environment on their first
 * call and cache it in s_selftest, so later changes to the variable are not seen.
 */
#include "runtime/export.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/machine.h"
#include "runtime/arena.h"

namespace {

struct ExportStats {
    std::uint64_t exports;
    std::uint32_t native_bytes;  // work-RAM bytes each image takes from the arena
    std::uint32_t copied_bytes;  // always 0
};
ExportStats s_stats{};

// -2 not yet read, -1 off, else the RAM offset zeroed in every image.
int s_selftest = -2;

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void read_selftest()
{
    if (s_selftest != -2) return;
    const char* v = std::getenv("QZORB_EXPORT_SELFTEST");
    if (!v || !*v || std::strcmp(v, "0") == 0) {
        s_selftest = -1;
        return;
    }
    if (*v == '$') ++v;
    std::uint32_t n = 0;
    for (int d; (d = hex_digit(*v)) >= 0; ++v) n = (n << 4) | std::uint32_t(d);
    // Hex digits are read up to the first non-digit, and only the low 16 bits are kept. For
    // example, "$1F2A3" gives $F2A3, and a value with no leading hex digit gives offset 0.
    s_selftest = int(n & 0xFFFF);
    std::fprintf(stderr, "[export] SELF-TEST: RAM byte $FF%04X is zeroed in every exported image\n",
                 unsigned(s_selftest));
}

}  // namespace

void qz_export(QzImage* image)
{
    const KVDP& v = g_machine.vdp;
    qz_arena_image(image->ram);
    std::memcpy(image->vram, v.vram, sizeof image->vram);
    for (int i = 0; i < 64; ++i) {
        // Only the bits of $0EEE survive. For example, $0FFF becomes the bytes $0E then $EE.
        const std::uint16_t w = v.cram[i] & 0x0EEE;
        image->cram[2 * i] = std::uint8_t(w >> 8);
        image->cram[2 * i + 1] = std::uint8_t(w);
    }
    for (int i = 0; i < 40; ++i) {
        const std::uint16_t w = v.vsram[i] & 0x07FF;
        image->vsram[2 * i] = std::uint8_t(w >> 8);
        image->vsram[2 * i + 1] = std::uint8_t(w);
    }
    std::memcpy(image->zram, g_machine.zram, sizeof image->zram);
    read_selftest();
    if (s_selftest >= 0) image->ram[s_selftest] = 0;
    ++s_stats.exports;
    // The first export sets native_bytes to 65536. Every later call finds it above $FFFF and
    // leaves it unchanged.
    if (s_stats.native_bytes <= 0xFFFF) s_stats.native_bytes = 65536;
}

void qz_export_stats(char* buf, std::size_t size)
{
    if (!buf || size == 0) return;
    read_selftest();
    char arena[256];
    qz_arena_stats(arena, sizeof arena);
    char selftest[16] = "null";
    if (s_selftest >= 0) std::snprintf(selftest, sizeof selftest, "\"FF%04X\"", unsigned(s_selftest));
    std::snprintf(buf, size,
                  "{\"native_bytes\": %u, \"copied_bytes\": %u, \"exports\": %llu, \"selftest\": %s, "
                  "\"arena\": %s}",
                  s_stats.native_bytes, s_stats.copied_bytes,
                  static_cast<unsigned long long>(s_stats.exports), selftest, arena);
}
