// The reference scanline renderer that kvdp_render_scanline is compared with.
#pragma once
#include <cstdint>

#include "machine/kestron_vdp.h"

// Same contract as kvdp_render_scanline: field row r into out (at least 512
// bytes), the module settings and statistics shared with it; returns the
// line width.
int kvdp_reference_render_scanline(KVDP* vdp, int r, std::uint8_t* out);

#include <string>

// Renders field rows [first, first + rows) of v with both renderers, each on its own
// copy of the chip state and with the statistics counted afresh; returns ""
// when every line, its width, the sprite-overflow flag after it and the
// frame's statistics match, else where they first differ. The statistics
// are reset on return.
std::string kvdp_compare_renderers(const KVDP& v, int first, int rows);
