// The video chip model's module-level settings and statistics (the wide
// view, the sprite-limit switches, the host sprite table and the per-line
// sprite callback), shared by the scanline renderer and the reference
// renderer the tests and benchmarks compare it with. The kvdp_set_* calls
// of kestron_vdp.h are the way to change them; this is read access for a
// second renderer.
#pragma once
#include <cstdint>

#include "machine/kestron_vdp.h"

// Columns with a wide-view vertical scroll override: -8 .. 27.
inline constexpr int k_kvdp_vcol_first = -8;
inline constexpr int k_kvdp_vcol_count = 36;

struct KVDPModule {
    int ws_extra = 0;
    int ws_canvas_w = 0;
    int ws_bar_black = 0;
    std::uint16_t ws_vcol[k_kvdp_vcol_count][2] = {};
    std::uint8_t ws_vcol_set[k_kvdp_vcol_count] = {};

    int unlimited_sprites = 0;
    int ws_authentic_budget = 1;
    SprHostPiece host_sat[256] = {};
    int host_sat_count = 0;
    KVDPHostSpritesFn host_sprites = nullptr;
    void* host_sprites_user = nullptr;
    KVDPStats stats = {};
};

KVDPModule& kvdp_module();
