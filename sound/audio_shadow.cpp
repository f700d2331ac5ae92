/*
 * Judges, window by window, whether a shadow stereo signal follows a canon one.
 * shadow_verifier_judge smooths each channel's magnitude, keeps every k_shadow_decimation-th value
 * as a point and, when a window of points is full, judge_window compares their mean levels (ratio
 * u) and the best correlation k over a range of lags. Passing windows accumulate in proven until
 * required is reached and active is set; while active, failures become strikes. Before
 * calibration, steady ratios rescale gain.
 */
#include "sound/audio_shadow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// 29 lags are tried, 0 to 56; the correlation span leaves out the first 56 points so every lag
// reads inside the window.
constexpr int k_max_lag = 56;  // points, searched in steps of 2
constexpr int k_span = int(k_shadow_window_points) - k_max_lag;

// Pearson correlation of canon points 56..1023 with shadow points taken
// `lag` points earlier, on one channel; false when either side is flat.
bool correlation(const ShadowVerifier& v, int ch, int lag, double& r)
{
    double ma = 0, mb = 0;
    for (int i = 0; i < k_span; ++i) {
        ma += v.canon_hist[k_max_lag + i][ch];
        mb += v.shadow_hist[k_max_lag - lag + i][ch];
    }
    ma /= k_span;
    mb /= k_span;
    double sab = 0, saa = 0, sbb = 0;
    for (int i = 0; i < k_span; ++i) {
        const double a = v.canon_hist[k_max_lag + i][ch] - ma;
        const double b = v.shadow_hist[k_max_lag - lag + i][ch] - mb;
        sab += a * b;
        saa += a * a;
        sbb += b * b;
    }
    if (!(saa > 1e-12 && sbb > 1e-12)) return false;
    r = sab / std::sqrt(saa * sbb);
    return true;
}

void strike(ShadowVerifier& v, double k, float u)
{
    // Each pass while active takes a strike back, so three net failures turn active off and double
    // required, at most 16.
    if (++v.strikes < 3) return;
    std::snprintf(v.message, sizeof v.message,
                  "shadow/canon correlation %.2f, level ratio %.2f (driver variant or unsupported feature)", k,
                  double(u));
    v.required = std::min<std::uint32_t>(2 * v.required, 16);
    v.active = 0;
    v.proven = 0;
    v.strikes = 0;
    ++v.degradations;
}

// A failing window: a strike while substituting, else the proof restarts.
int fail(ShadowVerifier& v, double k, float u, std::uint8_t on_correlation)
{
    if (v.active)
        strike(v, k, u);
    else
        v.proven = 0;
    v.last_flag = on_correlation;
    return k_shadow_fail;
}

// Before active, consecutive passes count toward required; one failure restarts the count.
int pass(ShadowVerifier& v)
{
    if (v.active) {
        if (v.strikes > 0) --v.strikes;
    } else if (++v.proven >= v.required) {
        v.active = 1;
        v.strikes = 0;
    }
    v.last_flag = 0;
    return k_shadow_pass;
}

// Too quiet below 0.55, too loud above 1.6.
bool level_off(float u) { return u < 0.55f || u > 1.6f; }

int collect_ratio(ShadowVerifier& v, float u)
{
    v.ratios[v.ratio_count % 3] = u;
    ++v.ratio_count;
    if (v.ratio_count < 3) return k_shadow_no_verdict;
    const float m = (v.ratios[0] + v.ratios[1] + v.ratios[2]) / 3.0f;
    for (float r : v.ratios)
        if (!(std::fabs(r / m - 1.0f) < 0.1f)) return k_shadow_no_verdict;
    v.gain = std::clamp(v.gain / m, 0.25f, 4.0f);
    v.calibrated = 1;
    v.strikes = 0;
    return k_shadow_no_verdict;
}

int judge_window(ShadowVerifier& v)
{
    const double n = k_shadow_window_points;
    double mean[4] = {};
    for (std::uint32_t i = 0; i < k_shadow_window_points; ++i) {
        mean[0] += v.canon_hist[i][0];
        mean[1] += v.canon_hist[i][1];
        mean[2] += v.shadow_hist[i][0];
        mean[3] += v.shadow_hist[i][1];
    }
    for (double& m : mean) m /= n;
    const double level = (mean[0] + mean[1]) / 2;
    // A canon quieter than 0.002 on average gives no verdict and leaves every count unchanged.
    if (level < 0.002) return k_shadow_no_verdict;
    const float u = float(((mean[2] + mean[3]) / 2) / level);

    double spread = 0;
    for (std::uint32_t i = 0; i < k_shadow_window_points; ++i) {
        const double a = v.canon_hist[i][0] - mean[0], b = v.canon_hist[i][1] - mean[1];
        spread += a * a + b * b;
    }
    // A canon with almost no variation cannot be correlated and counts as a perfect match.
    const bool flat = spread / n <= 1e-10;
    double k = 0;
    if (flat) {
        k = 1;
    } else {
        bool any = false;
        for (int lag = 0; lag <= k_max_lag; lag += 2) {
            double sum = 0, r = 0;
            int counted = 0;
            for (int ch = 0; ch < 2; ++ch)
                if (correlation(v, ch, lag, r)) sum += r, ++counted;
            if (!counted) continue;
            const double value = sum / counted;
            if (!any || value > k) k = value;
            any = true;
        }
    }
    v.last_correlation = float(k);
    v.last_ratio = u;

    // Uncalibrated and well correlated: a ratio beyond 0.2 to 5 fails, 0.85 to 1.15 passes,
    // anything else feeds calibration for the first six ratios and is then judged by level_off.
    if (!v.calibrated && (flat || k >= 0.7)) {
        if (u < 0.2f || u > 5.0f) return fail(v, k, u, 0);
        if (u >= 0.85f && u <= 1.15f) return pass(v);
        if (v.ratio_count < 6) return collect_ratio(v, u);
        return level_off(u) ? fail(v, k, u, 0) : pass(v);
    }
    // Otherwise a wrong level fails first; only a weak correlation sets last_flag.
    if (level_off(u)) return fail(v, k, u, 0);
    if (flat || k >= 0.5) return pass(v);
    return fail(v, k, u, 1);
}

}  // namespace

void shadow_verifier_init(ShadowVerifier* v)
{
    std::memset(v, 0, sizeof *v);
    v->gain = 1.0f;
    // One passing window is enough to become active at first.
    v->required = 1;
}

int shadow_verifier_judge(ShadowVerifier* v, float canon_l, float canon_r, float shadow_l, float shadow_r)
{
    const float in[4] = {canon_l, canon_r, shadow_l, shadow_r};
    // One-pole followers of each channel's magnitude, moving 0.75 % of the gap per sample.
    for (int c = 0; c < 4; ++c) v->env[c] += (std::fabs(in[c]) - v->env[c]) * 0.0075f;
    if (++v->decimation < k_shadow_decimation) return k_shadow_no_verdict;
    v->decimation = 0;
    v->canon_hist[v->points][0] = v->env[0];
    v->canon_hist[v->points][1] = v->env[1];
    v->shadow_hist[v->points][0] = v->env[2];
    v->shadow_hist[v->points][1] = v->env[3];
    // Windows do not overlap: points restarts at 0 after each verdict.
    if (++v->points < k_shadow_window_points) return k_shadow_no_verdict;
    v->points = 0;
    return judge_window(*v);
}
