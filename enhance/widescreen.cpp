#include "enhance/widescreen.h"

#include <cstring>

#include "enhance/enh_hooks.h"
#include "machine/kestron_vdp.h"
#include "machine/machine.h"

std::int32_t g_ws_window = 0;

namespace {
std::uint8_t s_state[k_ws_saved_bytes];
}

void ws_frame_setup() {
    kvdp_set_ws_canvas(0);
    kvdp_set_ws_extra(0);
    kvdp_set_ws_bar_black(0);
    kvdp_clear_ws_vscroll_columns();
}

void ws_line(int) {}

void ws_frame_check() {}

void ws_power_on() {
    std::memset(s_state, 0, sizeof s_state);
    g_ws_window = 0;
}

std::size_t ws_saved_size() { return k_ws_saved_bytes; }

void ws_saved_get(std::uint8_t* buffer) { std::memcpy(buffer, s_state, k_ws_saved_bytes); }

void ws_saved_put(const std::uint8_t* buffer) { std::memcpy(s_state, buffer, k_ws_saved_bytes); }

// No journal yet: the game's bytes are the bytes in VRAM.
void ws_vram_touch(std::uint32_t) {}

std::uint8_t ws_vram_game8(std::uint32_t address) { return g_machine.vdp.vram[address & 0xFFFF]; }

void ws_scene_begin(std::uint32_t descriptor) { ENH_HOOK(ws_scene_begin(descriptor)); }
