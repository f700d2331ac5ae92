// Puts the sound side's process-wide records back as a fresh process has
// them, for tests that share one process: the event ring empty with no loss
// counted and its write dump unsettled, the reference chips (YM2612 glue,
// PSG, FM shadow) as their first setup leaves them, the display
// enhancements' counter record (where the sound path counts) as at start,
// and no frame handed to the sound path yet. What the sound path's power-on
// sets up (machine2, its counters, the own chips) is left to the next
// power-on, and the switches read at the first power-on stay as they were
// read.
#pragma once

namespace vt::test {

void reset_sound_records();

}  // namespace vt::test
