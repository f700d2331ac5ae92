// The resampling bridge between the frame loop, which pushes one frame of
// sound at a time at the internal rate, and the audio device's callback,
// which pulls a steady stream at the device's rate. A polyphase
// windowed-sinc interpolator reads the ring at a step that a slow
// controller nudges to keep about 50 ms buffered; output starts after a
// preroll, fades in and out over 3 ms, and a ring that runs dry can be
// bridged by looping the last pitch period heard.
//
// The bridge has no lock: its owner calls push, reset and the counter reads
// with the audio device's lock held, and the device holds it while pulling.
#pragma once
#include <cstdint>

// The settings, with the audio output's values.
struct RabConfig {
    int channels = 2;                // 1 or 2, interleaved
    double input_rate = 223721;      // Hz of pushed frames
    double output_rate = 48000;      // Hz of pulled frames
    int taps = 32;                   // filter length, even, at least 4
    int phases = 512;                // fractional positions, at least 16
    double target_fill_ms = 50;      // what the controller aims to keep buffered
    double high_fill_ms = 150;       // only sizes the ring
    double control_gain = 0.02;      // rate adjustment per unit of relative fill error
    double max_adjust = 0.005;       // the step stays within +-0.5 % of nominal
    double smoothing = 75;           // error smoothing factor 12 / (smoothing + 12) a pull
    double slew = 0.75;              // the adjustment moves by at most slew / 100 x 0.012 a pull
    double dead_band_ms = 1.0;       // around the target, the error counts as 0
    double preroll_ms = 200;         // buffered before output starts
    int conceal = 1;                 // loop the last period when the ring runs dry
    double min_period_ms = 5;        // concealment period search bounds
    double max_period_ms = 25;
    double crossfade_ms = 4;         // at the concealment loop point
};

struct RabState {
    RabConfig cfg;
    int half;                 // taps / 2
    float* table;             // phases x taps coefficients, owned
    float* ring;              // capacity x channels samples (value / 32768), owned
    std::int64_t capacity;    // frames
    std::uint64_t write_pos;  // frames pushed since the last reset
    double read_pos;          // in input frames
    double step;              // input frames per output frame
    double smoothed_error;
    double adjustment;
    double gain;              // output gain, 0 to 1
    int started;
    double threshold_ms;      // max(preroll, target fill)
    float held[2];            // the last sample put out
    int concealing;
    double loop_start, loop_period, loop_pos;  // input frames
    std::uint64_t frames_pushed, frames_pulled, underruns, overflow_drops, concealed_frames, conceal_events;
    double last_fill_ms;
    double last_adjustment;
};

// 0 success; 1 a null argument; 2 channels not 1 or 2; 3 taps below 4 or
// odd; 4 phases below 16; 5 a rate not above 0 (or not finite); 6 no memory
// for the table; 7 no memory for the ring (the table is released again).
int rab_init(RabState* s, const RabConfig* cfg);
// Releases the table and the ring.
void rab_free(RabState* s);
// Empties the ring and restarts the control, the gain, the start-up and the
// concealment; zeroes the counters.
void rab_reset(RabState* s);
// Appends count interleaved 16-bit frames; a full ring drops its oldest
// frame for each one that does not fit.
void rab_push(RabState* s, const std::int16_t* frames, int count);
// Produces `frames` interleaved 16-bit output frames.
void rab_pull(RabState* s, std::int16_t* out, int frames);
