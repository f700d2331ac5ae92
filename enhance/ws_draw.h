// Drawing into the wide view's margins through the video model's per-line
// sprite callback: the nodes and pieces the game's sprite code reports for
// objects just outside its 320 pixels, the HUD kinds its HUD code tags, the
// margin-drawing log and its report member.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "enhance/spr_host.h"

// One chip sprite to draw in a margin (12 bytes, copied whole): screen
// position, the chip's size byte, where its tiles are (0 video memory, else
// the art address) and the attribute word.
struct WsMarginPiece {
    std::int16_t x, y;
    std::uint8_t size, source;
    std::uint16_t attributes;
    std::uint32_t art;
};
static_assert(sizeof(WsMarginPiece) == 12);

// Clears the margin-drawing state; installs the per-line sprite callback when
// the widescreen option is on now, else removes it (so margins are drawn
// only when the option was on at power-on).
void ws_draw_power_on();

// The margin-drawing state: a null buffer asks for the size; a short buffer
// gives 0. The load gives 1.
inline constexpr std::size_t k_ws_draw_save_bytes = 9396;
std::size_t ws_draw_save(std::uint8_t* buffer, std::size_t length);
int ws_draw_load(const std::uint8_t* buffer);

// The hooks the game's sprite and HUD routines call.
// True when the 16:9 view is on and margin drawing is not switched off.
bool ws_draw_on();
// How far beyond the 320 pixels objects are drawn (80).
int ws_draw_reach();
// One sprite-list node of an object outside the 320 pixels but within reach
// (at most 128 a frame; the rest are counted as lost).
void ws_draw_node(int kind, std::uint32_t frame, std::int16_t x, std::int16_t y, std::uint16_t attributes,
                  std::uint16_t key, std::uint32_t owner);
// The sprite list was emptied at frame begin: margin nodes and tagged HUD
// kinds go.
void ws_draw_list_reset();
// A sprite-table walk starts, and where its margin pieces end.
void ws_draw_begin();
void ws_draw_walk_end();
// The margin nodes: the node array in *nodes, the count as the result.
int ws_draw_nodes(const SprHostNode** nodes);
// Queues one margin piece.
void ws_draw_piece(const WsMarginPiece* piece);
// A margin piece whose art cannot be located.
void ws_draw_unsupported();
// True when this frame's walk writes margin-drawing log lines, and one line:
// the host node (or none), the frame address, the node's position, whether
// its art was resident, the pieces stored and sent to the margins, its box.
bool ws_draw_logging();
void ws_draw_log_node(const SprHostNode* node, std::uint32_t frame, std::int16_t x, std::int16_t y,
                      int resident, int stored, int sent, int left, int top, int right, int bottom);
// The game queued its sprite table for sending / zeroed the chip's table.
void ws_draw_sent();
void ws_draw_cleared();
// The HUD kind announced for sprites drawn directly (0 none); the tagging of
// the RAM sprite-table entries from start up to end (short addresses) with a
// kind; the end of the announcement.
int ws_hud_direct_kind();
void ws_hud_direct_begin(int kind);
void ws_hud_tag(std::uint16_t start, std::uint16_t end, int kind);
void ws_hud_direct_end();

// The HUD kind of RAM sprite-table entry n as it was when the table was last
// sent (0 for n outside 0..79).
int ws_hud_shown_kind(int n);
// The report member: "\"margin_draws\": {...}" with the seven counters.
std::string ws_draw_json();
// Tests: the counters back to 0.
void ws_draw_counters_clear();
// Around a branch run: the counters set aside with zero ones counting, then
// put back.
void ws_draw_counters_set_aside();
void ws_draw_counters_put_back();

namespace ws {
// The margin-drawing log closed and forgotten, so that its next use may open
// a new one (with forget_switches).
void draw_log_forget();
}  // namespace ws
