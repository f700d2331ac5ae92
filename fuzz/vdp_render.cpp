// The scanline renderer against the reference renderer on random chip
// state: registers, VRAM (the input repeated over it, then the sprite-table
// cache as the stores leave it or as raw input), CRAM, VSRAM and the
// module settings (wide view, bars, column overrides, sprite limits, the
// host sprite table). Any difference in a line, its width, the sprite
// overflow flag or the statistics aborts.
//
// Input: 24 register bytes, 8 setting bytes, then the VRAM pattern.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "machine/kestron_vdp.h"
#include "tests/support/kvdp_reference.h"

namespace {

constexpr std::size_t k_head = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < k_head + 4) return -1;
    auto v = std::make_unique<KVDP>();
    kvdp_init(v.get());
    std::memcpy(v->regs, data, 24);
    const std::uint8_t* set = data + 24;
    const std::uint8_t* pattern = data + k_head;
    const std::size_t n = size - k_head;

    for (std::uint32_t a = 0; a < 0x10000; a += 2) {
        const std::uint16_t w = std::uint16_t(pattern[a % n] << 8 | pattern[(a + 1) % n]);
        kvdp_store_vram_word(v.get(), a, w);
    }
    if (set[0] & 0x80)  // a cache that disagrees with VRAM
        for (std::size_t i = 0; i < sizeof v->sat_cache; ++i) v->sat_cache[i] = pattern[(i * 7 + 3) % n];
    for (int i = 0; i < 64; ++i) kvdp_store_cram(v.get(), std::uint32_t(2 * i), std::uint16_t(pattern[(i * 3) % n] * 0x0101));
    for (int i = 0; i < 40; ++i)
        kvdp_store_vsram(v.get(), std::uint32_t(2 * i), std::uint16_t(pattern[(2 * i + 5) % n] << 8 | pattern[(2 * i + 6) % n]));
    v->dot_overflow = set[0] & 1;

    kvdp_set_ws_extra(set[1] < 0xC0 ? set[1] % 140 : 0);
    kvdp_set_ws_canvas(set[2] & 0x80 ? 400 : set[2] & 0x40 ? (set[2] & 0x3F) * 9 : 0);
    kvdp_set_ws_bar_black(set[0] & 2);
    kvdp_set_unlimited_sprites(set[0] & 4);
    kvdp_set_ws_authentic_sprite_budget(!(set[0] & 8));
    kvdp_clear_ws_vscroll_columns();
    for (int c = -8; c < 28; ++c)
        if (set[3] >> (c & 7) & 1)
            kvdp_set_ws_vscroll_column(c, std::uint16_t(pattern[(c + 8) % n] * 5), std::uint16_t(pattern[(c + 9) % n] * 3));
    SprHostPiece host[64];
    const int host_n = (set[0] & 0x10) ? set[4] % 65 : 0;
    for (int i = 0; i < host_n; ++i) {
        const std::uint8_t* p = pattern + (i * 8) % n;
        auto at = [&](int k) { return p[k % (pattern + n - p)]; };
        host[i] = SprHostPiece{std::uint16_t(at(0) << 8 | at(1)), at(2), 0, std::uint16_t(at(4) << 8 | at(5)),
                               std::uint16_t(at(6) << 8 | at(7))};
    }
    kvdp_set_host_sat(host, host_n);

    // Some rows from a chosen one on, past the bottom when it is late.
    const int first = set[5] % (kvdp_output_height(v.get()) + 32);
    const int rows = 16 + set[6] % 48;
    std::string diff = kvdp_compare_renderers(*v, first, rows);
    if (!diff.empty()) {
        std::fprintf(stderr, "renderers differ: %s\n", diff.c_str());
        std::abort();
    }
    kvdp_set_ws_extra(0);
    kvdp_set_ws_canvas(0);
    kvdp_set_ws_bar_black(0);
    kvdp_set_unlimited_sprites(0);
    kvdp_set_ws_authentic_sprite_budget(1);
    kvdp_clear_ws_vscroll_columns();
    kvdp_set_host_sat(nullptr, 0);
    return 0;
}
