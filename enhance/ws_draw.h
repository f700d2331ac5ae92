// Drawing into the wide view's margins through the video model's per-line
// sprite callback. Until margin drawing exists no callback is installed.
#pragma once

// Clears the margin-drawing state and removes the per-line sprite callback.
void ws_draw_power_on();
