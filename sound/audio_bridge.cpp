/*
 * Resamples interleaved 16-bit frames through a float ring read at a fractional, controlled step.
 * rab_init checks the settings, builds the polyphase table, sizes the ring and calls rab_reset;
 * rab_push appends at write_pos and rab_pull reads at read_pos, the two sharing the ring and the
 * counters. Each pull first updates the step from the measured fill through a smoothed, clamped,
 * slew-limited controller, then makes every output frame by interpolation, by looping a found
 * period when concealment is on and the ring is short, or by holding the last sample, all scaled
 * by a gain ramping toward 1 or 0.
 */
#include "sound/audio_bridge.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double k_pi = 3.14159265358979323846;

// The Blackman-windowed sinc of cutoff c (in units of the input's Nyquist
// rate), one row of taps per fractional phase, each row of unit gain.
void build_table(RabState* s, double cutoff)
{
    const int taps = s->cfg.taps, phases = s->cfg.phases, half = s->half;
    for (int p = 0; p < phases; ++p) {
        float* row = s->table + std::size_t(p) * taps;
        double sum = 0;
        for (int k = 0; k < taps; ++k) {
            // x is the tap's distance from the interpolation point, shifted by p / phases; the
            // window is nonzero only for |x| < half, and dividing by the row sum keeps gain 1 at
            // every phase.
            const double x = k - half + 1 - double(p) / phases;
            const double u = x / half;
            const double w = (u > -1 && u < 1)
                                 ? 0.42 - 0.5 * std::cos(k_pi * (u + 1)) + 0.08 * std::cos(2 * k_pi * (u + 1))
                                 : 0.0;
            const double cx = cutoff * x;
            const double sinc = std::fabs(cx) < 1e-9 ? cutoff : cutoff * std::sin(k_pi * cx) / (k_pi * cx);
            row[k] = float(sinc * w);
            sum += row[k];
        }
        if (sum > 1e-12)
            for (int k = 0; k < taps; ++k) row[k] = float(row[k] * (1.0 / sum));
    }
}

std::int64_t slot(const RabState* s, std::int64_t frame)
{
    // % keeps the sign of a negative frame, so it is lifted into range: with capacity 100, frame
    // -3 maps to 97.
    const std::int64_t m = frame % s->capacity;
    return m < 0 ? m + s->capacity : m;
}

// The interpolated sample at input position r; frame indices below 0 read
// frame 0.
void interpolate(const RabState* s, double r, float* out)
{
    const int ch = s->cfg.channels, taps = s->cfg.taps;
    const double i = std::floor(r);
    // With 512 phases, r = 20.3 gives phase 153; the clamp keeps rounding from reaching a row past
    // the table.
    int phase = int((r - i) * s->cfg.phases);
    if (phase > s->cfg.phases - 1) phase = s->cfg.phases - 1;
    const float* coef = s->table + std::size_t(phase) * taps;
    // Taps cover frames floor(r) - half + 1 to floor(r) + half, 5 to 36 for r = 20.3 and 32 taps.
    const std::int64_t base = std::int64_t(i) - s->half + 1;
    float acc[2] = {0, 0};
    const std::int64_t first = slot(s, std::max<std::int64_t>(base, 0));
    // When the taps neither start before frame 0 nor wrap, they are read straight from the ring;
    // otherwise each is placed by slot.
    if (base >= 0 && first + taps <= s->capacity) {
        const float* src = s->ring + first * ch;
        for (int k = 0; k < taps; ++k)
            for (int c = 0; c < ch; ++c) acc[c] += coef[k] * src[k * ch + c];
    } else {
        for (int k = 0; k < taps; ++k) {
            const float* src = s->ring + slot(s, std::max<std::int64_t>(base + k, 0)) * ch;
            for (int c = 0; c < ch; ++c) acc[c] += coef[k] * src[c];
        }
    }
    for (int c = 0; c < ch; ++c) out[c] = acc[c];
}

// Finds the period to loop: the lag between the shortest and the longest
// period whose frames correlate best (channel 0) with the newest ones.
void start_concealment(RabState* s)
{
    const std::int64_t half = s->half;
    const std::int64_t w = std::int64_t(s->write_pos);
    // newest is the latest frame with all its taps written, oldest the earliest, with a small
    // margin, whose taps are still in the ring.
    const std::int64_t newest = std::max(w - 1 - half, half + 2);
    const std::int64_t oldest = std::max(half, half + w + 2 - s->capacity);
    // At 223,721 Hz the 5 and 25 ms bounds give lags of 1,118 and 5,593 frames.
    const std::int64_t m0 = std::max<std::int64_t>(1, std::int64_t(s->cfg.input_rate * s->cfg.min_period_ms / 1000));
    std::int64_t m1 = std::max(m0, std::int64_t(s->cfg.input_rate * s->cfg.max_period_ms / 1000));
    const std::int64_t fits = newest - m0 - oldest;  // largest lag with its frames still in the ring
    std::int64_t period = m0;
    // Too little history to test even the shortest lag leaves period at m0 without a search.
    if (fits >= m0) {
        m1 = std::min(m1, fits);
        const int ch = s->cfg.channels;
        double best = 0;
        for (std::int64_t k = m0; k <= m1; ++k) {
            double sab = 0, saa = 0, sbb = 0;
            // Raw samples of channel 0 over the newest m0 frames are compared with the same frames
            // k earlier; ties keep the shorter lag.
            for (std::int64_t f = newest - m0 + 1; f <= newest; ++f) {
                const double a = s->ring[slot(s, f) * ch];
                const double b = s->ring[slot(s, f - k) * ch];
                sab += a * b;
                saa += a * a;
                sbb += b * b;
            }
            const double corr = sab / (std::sqrt(saa * sbb) + 1e-9);
            if (k == m0 || corr > best) {
                best = corr;
                period = k;
            }
        }
    }
    s->concealing = 1;
    ++s->conceal_events;
    s->loop_period = double(period);
    // The loop is the last period before newest, never starting below half so its taps stay at or
    // above frame 0.
    s->loop_start = double(std::max(half, newest - period));
    s->loop_pos = s->loop_start;
}

// The next frame of the loop, crossfaded into the frames one period earlier
// over its last `crossfade` input frames.
void concealed_sample(RabState* s, double crossfade, float* out)
{
    interpolate(s, s->loop_pos, out);
    // Over the loop's last crossfade frames the output blends toward the point one period back,
    // which is where the wrap below lands, so the seam is continuous; a period no longer than the
    // crossfade is not blended.
    const double fade_from = s->loop_start + s->loop_period - crossfade;
    if (s->loop_pos > fade_from && s->loop_period > crossfade) {
        const float t = float(std::min(1.0, (s->loop_pos - fade_from) / crossfade));
        float earlier[2];
        interpolate(s, s->loop_pos - s->loop_period, earlier);
        for (int c = 0; c < s->cfg.channels; ++c) out[c] = out[c] * (1 - t) + t * earlier[c];
    }
    s->loop_pos += s->step;
    if (s->loop_pos >= s->loop_start + s->loop_period) s->loop_pos -= s->loop_period;
    ++s->concealed_frames;
}

std::int16_t to_pcm(double v)
{
    // Undoes the push's scaling by 1 / 32768, clamped to the 16-bit range before rounding.
    v = std::clamp(v * 32768.0, -32768.0, 32767.0);
    return std::int16_t(std::nearbyint(v));
}

}  // namespace

int rab_init(RabState* s, const RabConfig* cfg)
{
    if (!s || !cfg) return 1;
    if (cfg->channels != 1 && cfg->channels != 2) return 2;
    if (cfg->taps < 4 || cfg->taps % 2) return 3;
    if (cfg->phases < 16) return 4;
    if (!(cfg->input_rate > 0) || !(cfg->output_rate > 0) || !std::isfinite(cfg->input_rate) ||
        !std::isfinite(cfg->output_rate))
        return 5;
    *s = RabState{};
    s->cfg = *cfg;
    s->half = cfg->taps / 2;
    // Below the input rate the passband narrows to the output's Nyquist: 0.92 x 48,000 / 223,721
    // is about 0.197.
    const double cutoff =
        cfg->output_rate < cfg->input_rate ? 0.92 * (cfg->output_rate / cfg->input_rate) : 0.92;

    s->table = static_cast<float*>(std::malloc(sizeof(float) * std::size_t(cfg->phases) * std::size_t(cfg->taps)));
    if (!s->table) return 6;
    build_table(s, cutoff);

    // With the defaults the span is 240 ms, 53,693 input frames, so capacity is 53,727 with the
    // taps and two spare.
    const double span_ms = std::max({cfg->target_fill_ms + 40, cfg->high_fill_ms, cfg->preroll_ms + 40});
    double frames = std::trunc(span_ms * cfg->input_rate / 1000);
    // Rejects a negative or NaN span; a span of 1e9 frames or more leaves ring null, reported as
    // 7.
    if (!(frames >= 0)) frames = 0;
    if (frames < 1e9) {
        s->capacity = std::int64_t(frames) + cfg->taps + 2;
        s->ring = static_cast<float*>(std::calloc(std::size_t(s->capacity) * std::size_t(cfg->channels), sizeof(float)));
    }
    if (!s->ring) {
        std::free(s->table);
        s->table = nullptr;
        return 7;
    }
    rab_reset(s);
    return 0;
}

void rab_free(RabState* s)
{
    if (!s) return;
    std::free(s->table);
    std::free(s->ring);
    s->table = nullptr;
    s->ring = nullptr;
}

void rab_reset(RabState* s)
{
    std::memset(s->ring, 0, sizeof(float) * std::size_t(s->capacity) * std::size_t(s->cfg.channels));
    s->write_pos = 0;
    // The first read position whose lowest tap is frame 0.
    s->read_pos = s->half - 1;
    s->step = s->cfg.input_rate / s->cfg.output_rate;
    s->smoothed_error = s->adjustment = s->gain = 0;
    s->started = 0;
    s->threshold_ms = std::max(s->cfg.preroll_ms, s->cfg.target_fill_ms);
    s->held[0] = s->held[1] = 0;
    s->concealing = 0;
    s->loop_start = s->loop_period = s->loop_pos = 0;
    s->frames_pushed = s->frames_pulled = s->underruns = s->overflow_drops = 0;
    s->concealed_frames = s->conceal_events = 0;
    s->last_fill_ms = s->last_adjustment = 0;
}

void rab_push(RabState* s, const std::int16_t* frames, int count)
{
    if (!frames || count <= 0) return;
    const int ch = s->cfg.channels;
    for (int n = 0; n < count; ++n) {
        // Keeps the unread span below capacity - 1 frames: each frame written into a full ring
        // moves read_pos on by one input frame.
        if (double(s->capacity - 1) <= double(s->write_pos) - s->read_pos) {
            ++s->overflow_drops;
            s->read_pos += 1;
        }
        float* dst = s->ring + slot(s, std::int64_t(s->write_pos)) * ch;
        for (int c = 0; c < ch; ++c) dst[c] = float(frames[n * ch + c]) / 32768.0f;
        ++s->write_pos;
    }
    s->frames_pushed += std::uint64_t(count);
}

void rab_pull(RabState* s, std::int16_t* out, int frames)
{
    if (!out || frames <= 0) return;
    const RabConfig& cfg = s->cfg;
    // Unread input frames as milliseconds: 11,186 frames at 223,721 Hz are 50 ms.
    const double fill = std::max(0.0, double(s->write_pos) - s->read_pos) * 1000 / cfg.input_rate;
    s->last_fill_ms = fill;
    if (!s->started && fill >= s->threshold_ms) s->started = 1;

    const double target = cfg.target_fill_ms;
    // Relative error, 0 inside the dead band; with defaults the smoothing factor is 12 / 87, about
    // 0.138, the wanted adjustment stays within 0.005 and it moves at most 0.00009 a pull.
    const double error =
        (fill > target - cfg.dead_band_ms && fill < target + cfg.dead_band_ms) ? 0.0 : (fill - target) / target;
    s->smoothed_error += (12 / (cfg.smoothing + 12)) * (error - s->smoothed_error);
    const double wanted = std::clamp(s->smoothed_error * cfg.control_gain, -cfg.max_adjust, cfg.max_adjust);
    const double slew = cfg.slew / 100 * 0.012;
    s->adjustment += std::clamp(wanted - s->adjustment, -slew, slew);
    s->last_adjustment = s->adjustment;
    // A fuller ring raises the step, reading faster to drain it; an emptier one slows it.
    s->step = (cfg.input_rate / cfg.output_rate) * (1 + s->adjustment);

    const double crossfade = std::max(1.0, cfg.input_rate * cfg.crossfade_ms / 1000);
    // The gain moves 1 / (output rate x 0.003) a frame, 1 / 144 at 48 kHz, so a full fade takes 3
    // ms.
    const double gain_step = 1 / (cfg.output_rate * 0.003);
    const int ch = cfg.channels;
    const std::int64_t written = std::int64_t(s->write_pos);
    for (int n = 0; n < frames; ++n) {
        float sample[2] = {s->held[0], s->held[1]};
        double want = 0;
        if (s->started) {
            const std::int64_t i = std::int64_t(std::floor(s->read_pos));
            const bool ahead = i + s->half < written;
            if (ahead && i - s->half + 1 >= 0) {
                s->concealing = 0;
                interpolate(s, s->read_pos, sample);
                s->read_pos += s->step;
                want = 1;
            } else if (cfg.conceal && s->write_pos > std::uint64_t(2 * s->half + 4)) {
                if (!s->concealing) start_concealment(s);
                concealed_sample(s, crossfade, sample);
                want = 1;
            } else if (!ahead) {
                ++s->underruns;
            }
            // Outside playback held keeps the last sample, so while want is 0 the gain fades that
            // value out instead of cutting to silence.
            if (want > 0) s->held[0] = sample[0], s->held[1] = sample[1];
        }
        s->gain = s->gain < want ? std::min(want, s->gain + gain_step) : std::max(want, s->gain - gain_step);
        for (int c = 0; c < ch; ++c) out[n * ch + c] = to_pcm(double(sample[c]) * s->gain);
    }
    s->frames_pulled += std::uint64_t(frames);
}
