// The FM shadow's verifier: compares the canon FM stream with the shadow's
// over windows of 1,024 envelope points (65,536 samples, about 1.2 s),
// calibrates the shadow's level to the canon's and decides when the
// shadow's samples may stand in for the canon's.
#pragma once
#include <cstdint>

struct ShadowVerifier {
    float env[4];                  // smoothed |x|: canon left, right, shadow left, right
    float canon_hist[1024][2];     // canon envelopes, one point per 64 samples
    float shadow_hist[1024][2];    // shadow envelopes at the same points
    std::uint32_t points;          // points in the current window
    std::uint32_t decimation;      // samples since the last point
    int strikes;                   // failed windows while active, less passing ones
    float gain;                    // level applied to the shadow
    std::uint8_t calibrated;
    float ratios[3];               // level ratios collected for calibration
    std::uint32_t ratio_count;     // never reset after initialisation
    std::uint8_t active;           // the shadow's samples replace the canon's
    std::uint32_t required;        // passing windows needed before activation
    std::uint32_t proven;          // consecutive passing windows while not active
    std::uint64_t degradations;    // times substitution was revoked
    char message[160];             // pending degradation text, empty for none
    float last_correlation, last_ratio;
    std::uint8_t last_flag;        // the last failed window failed on correlation
};

inline constexpr std::uint32_t k_shadow_window_points = 1024;
inline constexpr std::uint32_t k_shadow_decimation = 64;

// Zeroes the record; gain 1.0, one passing window required.
void shadow_verifier_init(ShadowVerifier* v);

enum : int { k_shadow_no_verdict = 0, k_shadow_pass = 1, k_shadow_fail = 2 };
// One sample of each stream, in full scale 1.0 (the shadow's already times
// the gain): 0 no verdict, 1 the window passed, 2 it failed.
int shadow_verifier_judge(ShadowVerifier* v, float canon_l, float canon_r, float shadow_l, float shadow_r);
