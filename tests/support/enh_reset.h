// Puts the display enhancements' process-wide records back as a fresh
// process has them, for tests that share one process: a zero counter record
// with nothing set aside for a branch, no render-time samples and no
// interpolator; the wide view's report counts and first-error texts empty;
// the present log closed with no previous picture, the centre geometry
// unset and the sprite-table cache check off; the frame captures, owner
// notes, tag counters and self-test counters at zero; no host sprite table
// in the video model; and the switches those parts read once to be read
// again at their next use.
#pragma once

namespace vt::test {

void reset_enh_records();

// The switches above, as the environment names them.
inline constexpr const char* k_enh_switches[] = {"HF_SELFTEST",    "HF_PLANT_VDP",    "HF_DUMP",
                                                  "HF_PLANT_LATE",  "VQ_SAT_SELFTEST", "VQ_CENTRE_SHOT",
                                                  "VQ_CENTRE_SHOT_SYNC"};
// Removes them from the environment (after a test that set some) and
// resets the records.
void unset_enh_switches();

}  // namespace vt::test
