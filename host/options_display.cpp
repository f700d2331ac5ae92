// Until display detection stands, "auto" options stay as they were read and
// the hotkeys change nothing.
#include "host/options_display.h"

void options_detect_display(std::int32_t, std::int32_t, std::int32_t, bool) {}
void options_toggle_high_fps() {}
void options_toggle_widescreen() {}
void options_toggle_scaling() {}
