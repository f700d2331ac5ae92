#include "enhance/ws_draw.h"

#include <cstring>

#include "machine/kestron_vdp.h"

namespace {
std::uint8_t s_state[k_ws_draw_save_bytes];
}

void ws_draw_power_on()
{
    std::memset(s_state, 0, sizeof s_state);
    kvdp_set_host_sprites(nullptr, nullptr);
}

std::size_t ws_draw_save(std::uint8_t* buffer, std::size_t length)
{
    if (!buffer) return k_ws_draw_save_bytes;
    if (length < k_ws_draw_save_bytes) return 0;
    std::memcpy(buffer, s_state, k_ws_draw_save_bytes);
    return k_ws_draw_save_bytes;
}

int ws_draw_load(const std::uint8_t* buffer)
{
    std::memcpy(s_state, buffer, k_ws_draw_save_bytes);
    return 1;
}
