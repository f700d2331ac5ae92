// The dense synthetic frame of the scanline renderer's benchmarks: both
// planes full of varied tiles with per-line horizontal and per-column
// vertical scroll, a window strip, 80 sprites of mixed sizes,
// shadow/highlight on. Shared by the programs that compare against it.
#pragma once
#include <cstdint>
#include <memory>

#include "machine/kestron_vdp.h"

inline std::unique_ptr<KVDP> dense_frame() {
    auto v = std::make_unique<KVDP>();
    kvdp_init(v.get());
    KVDP* p = v.get();
    p->regs[1] = 0x44;  // display on
    p->regs[2] = 0x30;  // plane A $C000
    p->regs[3] = 0x2C;  // window $B000
    p->regs[4] = 0x07;  // plane B $E000
    p->regs[5] = 0x7C;  // sprites $F800
    p->regs[7] = 0x21;
    p->regs[11] = 0x07; // per-column V-scroll, per-line H-scroll
    p->regs[12] = 0x09; // H40, shadow/highlight
    p->regs[13] = 0x2B; // H-scroll $AC00
    p->regs[16] = 0x01; // 64 x 32 cells
    p->regs[17] = 0x88; // window right of x 128 ...
    p->regs[18] = 0x04; // ... and on the top 32 lines

    std::uint32_t seed = 12345;
    auto rnd = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    // 512 tiles of patterned pixels, about one in eight transparent.
    for (int i = 0; i < 512 * 32; ++i) p->vram[i] = static_cast<std::uint8_t>(rnd());
    for (int i = 0; i < 512 * 32; i += 7) p->vram[i] &= 0x0F;
    auto names = [&](std::uint32_t base, int cells) {
        for (int i = 0; i < cells; ++i) {
            std::uint16_t e = static_cast<std::uint16_t>(rnd() & 0xF9FF);
            e = static_cast<std::uint16_t>((e & 0xF800) | (e & 0x1FF));
            kvdp_store_vram_word(p, base + 2 * i, e);
        }
    };
    names(0xC000, 64 * 32);
    names(0xE000, 64 * 32);
    names(0xB000, 64 * 32);
    for (int line = 0; line < 240; ++line) {
        kvdp_store_vram_word(p, 0xAC00 + line * 4, static_cast<std::uint16_t>(line * 3));
        kvdp_store_vram_word(p, 0xAC00 + line * 4 + 2, static_cast<std::uint16_t>(line));
    }
    for (int i = 0; i < 40; ++i) kvdp_store_vsram(p, 2 * i, static_cast<std::uint16_t>(rnd() & 0x3FF));
    // 80 sprites, linked in order, spread so that most lines carry many.
    for (int i = 0; i < 80; ++i) {
        const std::uint32_t a = 0xF800 + 8 * i;
        const int size = static_cast<int>(rnd() & 0x0F);
        kvdp_store_vram_word(p, a, static_cast<std::uint16_t>(128 + (i * 37) % 224));
        kvdp_store_vram_word(p, a + 2, static_cast<std::uint16_t>(size << 8 | (i + 1 < 80 ? i + 1 : 0)));
        kvdp_store_vram_word(p, a + 4, static_cast<std::uint16_t>(rnd() & 0xFDFF));
        kvdp_store_vram_word(p, a + 6, static_cast<std::uint16_t>(100 + (i * 53) % 340));
    }
    return v;
}

// A light frame: one plane of varied tiles under full-screen scroll (plane A
// all transparent), eight sprites, no shadow/highlight, no window.
inline std::unique_ptr<KVDP> light_frame() {
    auto v = dense_frame();
    KVDP* p = v.get();
    p->regs[11] = 0x00; // full-screen scroll
    p->regs[12] = 0x01; // H40
    p->regs[17] = 0x00;
    p->regs[18] = 0x00; // no window
    // Tile 511 transparent; plane A shows only it.
    for (int i = 0; i < 32; ++i) p->vram[511 * 32 + i] = 0;
    for (int i = 0; i < 64 * 32; ++i) kvdp_store_vram_word(p, 0xC000 + 2 * i, 511);
    // The sprite list ends after eight entries.
    kvdp_store_vram_word(p, 0xF800 + 8 * 7 + 2, static_cast<std::uint16_t>(0x0500));
    return v;
}
