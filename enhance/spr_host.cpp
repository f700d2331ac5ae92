#include "enhance/spr_host.h"

#include <cstring>

#include "enhance/enh_hooks.h"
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

bool spr_host_on()
{
    ENH_HOOK(spr_host_on());
    return false;
}

void spr_host_list_reset() { ENH_HOOK(spr_host_list_reset()); }

void spr_host_list_refused(int kind, std::uint32_t frame, std::int16_t x, std::int16_t y,
                           std::uint16_t attributes, std::uint16_t key)
{
    ENH_HOOK(spr_host_list_refused(kind, frame, x, y, attributes, key));
}

int spr_host_nodes(const SprHostNode** nodes)
{
    ENH_HOOK(spr_host_nodes(nodes));
    *nodes = nullptr;
    return 0;
}

void spr_host_table_built(const SprHostPiece* entries, int count, int lost)
{
    ENH_HOOK(spr_host_table_built(entries, count, lost));
}

void spr_host_table_sent() { ENH_HOOK(spr_host_table_sent()); }

void spr_host_table_cleared() { ENH_HOOK(spr_host_table_cleared()); }

void spr_host_cover() { ENH_HOOK(spr_host_cover()); }

void spr_host_set_view(SprHostView) {}

int spr_host_set_extra(const SprHostPiece*, int) { return 0; }
