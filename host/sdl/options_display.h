// Display detection for the "auto" options and the option hotkeys F9, F10, F4.
#pragma once
#include <cstdint>

// The display mode's size and refresh rate (0 when unknown); wide: settle the
// widescreen choice too.
void options_detect_display(std::int32_t width, std::int32_t height, std::int32_t rate, bool wide);
void options_toggle_high_fps();    // F9
void options_toggle_widescreen();  // F10
void options_toggle_scaling();     // F4

// Tests: F9's remembered rate back to 0.
void options_display_reset_for_tests();
