#include "enhance/ws_draw.h"

#include <cstring>

#include "enhance/enh_hooks.h"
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

bool ws_draw_on()
{
    ENH_HOOK(ws_draw_on());
    return false;
}

void ws_draw_list_reset() { ENH_HOOK(ws_draw_list_reset()); }

void ws_draw_begin() { ENH_HOOK(ws_draw_begin()); }

void ws_draw_walk_end() { ENH_HOOK(ws_draw_walk_end()); }

int ws_draw_nodes(const SprHostNode** nodes)
{
    ENH_HOOK(ws_draw_nodes(nodes));
    *nodes = nullptr;
    return 0;
}

void ws_draw_piece(const WsMarginPiece* piece) { ENH_HOOK(ws_draw_piece(piece)); }

void ws_draw_unsupported() { ENH_HOOK(ws_draw_unsupported()); }

bool ws_draw_logging()
{
    ENH_HOOK(ws_draw_logging());
    return false;
}

void ws_draw_log_node(const SprHostNode* node, std::uint32_t frame, std::int16_t x, std::int16_t y,
                      int resident, int stored, int sent, int left, int top, int right, int bottom)
{
    ENH_HOOK(ws_draw_log_node(node, frame, x, y, resident, stored, sent, left, top, right, bottom));
}

void ws_draw_sent() { ENH_HOOK(ws_draw_sent()); }

void ws_draw_cleared() { ENH_HOOK(ws_draw_cleared()); }

int ws_hud_direct_kind()
{
    ENH_HOOK(ws_hud_direct_kind());
    return 0;
}

void ws_hud_tag(std::uint16_t start, std::uint16_t end, int kind) { ENH_HOOK(ws_hud_tag(start, end, kind)); }

void ws_hud_direct_end() { ENH_HOOK(ws_hud_direct_end()); }
