// The one seam of the display-enhancement hooks that the game's routines
// call (spr_host.h, ws_draw.h, hf_display.h, widescreen.h): while an
// override is installed, every one of them goes to it instead of its own
// body. Tests install fakes here; the shipped program never does, and pays
// one test of a null pointer per hook.
#pragma once
#include <cstdint>

#include "enhance/hf_display.h"
#include "enhance/spr_host.h"
#include "enhance/ws_draw.h"

struct EnhHooks {
    virtual ~EnhHooks() = default;
    virtual void ws_scene_begin(std::uint32_t descriptor) = 0;
    virtual int ws_place_left() = 0;
    virtual int ws_place_right() = 0;
    virtual int ws_area_left() = 0;
    virtual int ws_area_right() = 0;
    virtual int ws_win_left() = 0;
    virtual int ws_win_right() = 0;
    virtual void ws_note_place(int kind, unsigned x, int moved, int object, int script) = 0;
    virtual bool spr_host_on() = 0;
    virtual void spr_host_list_reset() = 0;
    virtual void spr_host_list_refused(int kind, std::uint32_t frame, std::int16_t x, std::int16_t y,
                                       std::uint16_t attributes, std::uint16_t key) = 0;
    virtual int spr_host_nodes(const SprHostNode** nodes) = 0;
    virtual void spr_host_table_built(const SprHostPiece* entries, int count, int lost) = 0;
    virtual void spr_host_table_sent() = 0;
    virtual void spr_host_table_cleared() = 0;
    virtual void spr_host_cover() = 0;
    virtual void hf_spr_owner(std::uint32_t owner) = 0;
    virtual void hf_spr_add(std::uint16_t node) = 0;
    virtual void hf_spr_piece(std::uint32_t tag) = 0;
    virtual void hf_spr_node(std::uint16_t node, std::int16_t x, std::int16_t y, int first) = 0;
    virtual void hf_spr_walk_end(int end) = 0;
    virtual void hf_spr_walk2(const HfWalkNode* nodes, int count, const std::uint16_t* order, int first,
                              int ntable, const SprHostPiece* host, int nhost) = 0;
    virtual bool ws_draw_on() = 0;
    virtual int ws_draw_reach() = 0;
    virtual void ws_draw_node(int kind, std::uint32_t frame, std::int16_t x, std::int16_t y, std::uint16_t attributes,
                              std::uint16_t key, std::uint32_t owner) = 0;
    virtual void ws_draw_list_reset() = 0;
    virtual void ws_draw_begin() = 0;
    virtual void ws_draw_walk_end() = 0;
    virtual int ws_draw_nodes(const SprHostNode** nodes) = 0;
    virtual void ws_draw_piece(const WsMarginPiece* piece) = 0;
    virtual void ws_draw_unsupported() = 0;
    virtual bool ws_draw_logging() = 0;
    virtual void ws_draw_log_node(const SprHostNode* node, std::uint32_t frame, std::int16_t x, std::int16_t y,
                                  int resident, int stored, int sent, int left, int top, int right,
                                  int bottom) = 0;
    virtual void ws_draw_sent() = 0;
    virtual void ws_draw_cleared() = 0;
    virtual int ws_hud_direct_kind() = 0;
    virtual void ws_hud_direct_begin(int kind) = 0;
    virtual void ws_hud_tag(std::uint16_t start, std::uint16_t end, int kind) = 0;
    virtual void ws_hud_direct_end() = 0;
};

// The installed override, or null.
extern EnhHooks* g_enh_hooks;

// The first line of every hook's body: hands the call to the override.
#define ENH_HOOK(call)                                  \
    if (EnhHooks* enh_override = g_enh_hooks) [[unlikely]] \
    return enh_override->call
