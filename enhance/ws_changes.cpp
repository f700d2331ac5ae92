#include "enhance/ws_changes.h"

#include <cstring>

WsBars g_ws_bars{};

namespace ws {

void bars_reset(int left, int right)
{
    if (g_ws_bars.count != 0) std::memset(g_ws_bars.keep, 0, sizeof g_ws_bars.keep);
    g_ws_bars.left = left;
    g_ws_bars.right = right;
    g_ws_bars.width = 400;
    g_ws_bars.count = 0;
}

void centre_rects() {}

void stream_margins(const Layer&) {}

void sprite_moves() {}

void shift_vram(int) {}

void hud_keep_mask() {}

int mirror_count() { return 0; }

void moved_clear() {}

}  // namespace ws
