// The high-frame-rate display's per-frame and per-line hooks around a
// rendered frame (its captures), and the sprite-owner notes the game's
// sprite routines give it (the owners of the captured sprites).
#pragma once
#include <cstdint>

#include "enhance/spr_host.h"

void hf_display_begin();
void hf_display_line(int line);
void hf_display_end();
// The wide view wrote the VRAM byte at this address (it already holds its
// new value).
void hf_display_vram(unsigned address);

// One node of the sprite-table build's uncapped walk: the sprite node's
// short address (0 for a host node, whose key is carried instead) and its
// position.
struct HfWalkNode {
    std::uint16_t node;
    std::uint32_t key;
    std::int16_t x, y;
};
static_assert(sizeof(HfWalkNode) == 12);

// The object whose sprites are added next (its 32-bit address; 0 = none),
// named by the main object list's walk before each object runs.
void hf_spr_owner(std::uint32_t owner);
// A sprite node just added (its short address).
void hf_spr_add(std::uint16_t node);
// Sprites added from now on belong to the drawn piece tag (its 68000
// address) instead of the running object; 0 gives them back to the object.
void hf_spr_piece(std::uint32_t tag);
// The piece tag when one is set, else the running object.
std::uint32_t hf_spr_current_owner();
// A node the sprite-table build walks: its short address, position and the
// first table entry its pieces go to; then the end of the walk (one past the
// last entry written).
void hf_spr_node(std::uint16_t node, std::int16_t x, std::int16_t y, int first);
void hf_spr_walk_end(int end);
// The uncapped walk of a build with a host table: its nodes, for each
// produced sprite the index of its node (the ntable table entries from index
// first, then the nhost host entries), and the host table.
void hf_spr_walk2(const HfWalkNode* nodes, int count, const std::uint16_t* order, int first, int ntable,
                  const SprHostPiece* host, int nhost);
