// Presentation of in-between frames: the instants between two logic frames
// and the interpolator that draws them.
#pragma once
#include <cstdint>

// The instants of in-between frames between two frame times (microseconds)
// at a display rate: their number (at most max), written into out.
int enh_between_times(double prev, double target, double rate, double* out, int max);

// Registers hf_interpolate as the present log's interpolator.
void hf_init();
// One logic frame was presented: the latest capture becomes the previous.
void hf_frame_done();
// Draws the picture at fraction t between the previous and the latest logic
// frame; false when there is no pair of pictures (nothing to present).
bool hf_interpolate(std::uint64_t d, std::uint32_t* out, int stride, int width, int height, double t);
// Tests: the self tests' counters back to 0 and the switches HF_SELFTEST,
// HF_PLANT_VDP and HF_DUMP read again at their next use (the self tests'
// exit report is registered once whatever is read).
void hf_present_reset_for_test();
