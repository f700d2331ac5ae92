#include "enhance/present.h"

#include "enhance/enh_report.h"

int enh_between_times(double prev, double target, double rate, double* out, int max)
{
    if (rate <= 0 || prev >= target || max <= 0) return 0;
    const long n = long(rate * (target - prev) / 1000000.0 + 0.5);
    if (n <= 1) return 0;
    int k = 0;
    for (long i = 1; i < n && k < max; ++i) out[k++] = prev + double(i) * (target - prev) / double(n);
    return k;
}

// Until the interpolator keeps frame captures, there is never a pair of
// pictures to draw between: only the logic frames are presented.
void hf_init() { enh_set_interpolator(hf_interpolate); }
void hf_frame_done() {}
bool hf_interpolate(std::uint64_t, std::uint32_t*, int, int, int, double) { return false; }
