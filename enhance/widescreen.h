// The wide view's per-frame and per-line hooks around a rendered frame.
// For now they keep the picture as on a 4:3 screen: no canvas, no extra
// columns, no vertical scroll overrides.
#pragma once

// Before a rendered frame's lines: sets the video model's canvas, extra
// columns and bar colour, and clears its extra-column scroll overrides.
void ws_frame_setup();
// Before each rendered line.
void ws_line(int line);
// After the frame's lines.
void ws_frame_check();
