// Video capture: with VQ_CAPTURE naming a file, every console frame goes to
// ffmpeg as raw BGRA pictures of a fixed size on a pipe and is stored
// losslessly (FFV1) at the console's exact frame rate.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Starts the capture when VQ_CAPTURE asks for it. Returns 0, or 2 after
// "[capture] cannot start ffmpeg (VQ_CAPTURE): ..." when the encoder cannot
// be started: the caller then ends the process with exit code 2.
[[nodiscard]] int capture_init();
// One picture of 32-bit ARGB, stride pixels a row, w x h active.
void capture_frame(const std::uint32_t* pixels, int stride, int w, int h);
// Closes the pipe, waits for the encoder and prints the frame count.
void capture_close();

bool capture_running();
std::uint64_t capture_frames();
// The capture width for a VQ_CAPTURE_W value (null or empty: unset) and the
// 16:9 view.
int capture_width(const char* value, bool widescreen);
// The encoder's argument vector for a width and an output path.
std::vector<std::string> capture_args(int width, const std::string& path);
// The canvas of the last frame, s_w x 224 pixels.
const std::vector<std::uint32_t>& capture_canvas();
