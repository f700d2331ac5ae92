// The machine image: work RAM (big-endian), VRAM, CRAM, VSRAM and Z80 RAM
// gathered into one flat record at every sync point, so that the sync log,
// the dumps and the game-state checks all see one consistent machine.
#pragma once
#include <cstddef>
#include <cstdint>

struct QzImage {
    std::uint8_t ram[65536];   // $FF0000-$FFFFFF, big-endian
    std::uint8_t vram[65536];  // byte address order
    std::uint8_t cram[128];    // 64 words & $0EEE, high byte first
    std::uint8_t vsram[80];    // 40 words & $07FF, high byte first
    std::uint8_t zram[8192];
};
static_assert(sizeof(QzImage) == 139472);
static_assert(offsetof(QzImage, vram) == 0x10000 && offsetof(QzImage, cram) == 0x20000 &&
              offsetof(QzImage, vsram) == 0x20080 && offsetof(QzImage, zram) == 0x200D0);

// Fills the whole image from the live machine (and zeroes the self-test's
// RAM byte when QZORB_EXPORT_SELFTEST selects one).
void qz_export(QzImage* image);

// The export counters, the self-test offset and the arena's counters as one
// JSON object, at most size bytes, always terminated.
void qz_export_stats(char* buf, std::size_t size);
