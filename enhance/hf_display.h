// The high-frame-rate display's per-frame and per-line hooks around a
// rendered frame. For now the hooks keep nothing.
#pragma once

void hf_display_begin();
void hf_display_line(int line);
void hf_display_end();
