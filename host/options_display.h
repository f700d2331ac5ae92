// Display detection and the option hotkeys.
#pragma once
#include <cstdint>

// The display mode's size and refresh rate (0 when unknown); wide: settle the
// widescreen choice too.
void options_detect_display(std::int32_t width, std::int32_t height, std::int32_t rate, bool wide);
void options_toggle_high_fps();
void options_toggle_widescreen();
void options_toggle_scaling();
