#include "enhance/hf_display.h"

#include "enhance/enh_hooks.h"

void hf_display_begin() {}
void hf_display_line(int) {}
void hf_display_end() {}
void hf_display_vram(unsigned) {}

// The owner is not kept yet: nothing is drawn in between logic frames.
void hf_spr_owner(std::uint32_t owner) { ENH_HOOK(hf_spr_owner(owner)); }

void hf_spr_add(std::uint16_t node) { ENH_HOOK(hf_spr_add(node)); }

void hf_spr_piece(std::uint32_t tag) { ENH_HOOK(hf_spr_piece(tag)); }

void hf_spr_node(std::uint16_t node, std::int16_t x, std::int16_t y, int first)
{
    ENH_HOOK(hf_spr_node(node, x, y, first));
}

void hf_spr_walk_end(int end) { ENH_HOOK(hf_spr_walk_end(end)); }

void hf_spr_walk2(const HfWalkNode* nodes, int count, const std::uint16_t* order, int first, int ntable,
                  const SprHostPiece* host, int nhost)
{
    ENH_HOOK(hf_spr_walk2(nodes, count, order, first, ntable, host, nhost));
}
