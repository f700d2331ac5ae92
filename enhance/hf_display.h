// The high-frame-rate display's per-frame and per-line hooks around a
// rendered frame, and the display enhancements' video counters. For now the
// hooks keep nothing; the counters only add up.
#pragma once
#include <cstdint>

void hf_display_begin();
void hf_display_line(int line);
void hf_display_end();

struct EnhVideoCounters {
    std::uint64_t line_drops;
    std::uint64_t line_drop_frames;
    std::uint64_t x0_masked_lines;
    std::uint64_t edge_clamped_columns;
};
extern EnhVideoCounters g_enh_video;
