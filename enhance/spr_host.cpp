#include "enhance/spr_host.h"

#include <cstring>

#include "machine/kestron_vdp.h"

namespace {
std::uint8_t s_state[k_spr_host_save_bytes];
}

void spr_host_power_on()
{
    std::memset(s_state, 0, sizeof s_state);
    kvdp_set_host_sat(nullptr, 0);
}

std::size_t spr_host_save(std::uint8_t* buffer, std::size_t length)
{
    if (!buffer) return k_spr_host_save_bytes;
    if (length < k_spr_host_save_bytes) return 0;
    std::memcpy(buffer, s_state, k_spr_host_save_bytes);
    return k_spr_host_save_bytes;
}

int spr_host_load(const std::uint8_t* buffer)
{
    std::memcpy(s_state, buffer, k_spr_host_save_bytes);
    kvdp_set_host_sat(nullptr, 0);
    return 1;
}
