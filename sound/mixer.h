// The reference sound path's frame step: the chips are created once, then
// every frame the timed chip-write queue is drained, its writes put in time
// order (each YM2612 address write kept with its data write, writes past the
// rendered span carried into the next frame) and applied while the PSG, the
// YM2612 and the FM shadow are stepped between them.
//
// Switches, read on the first drain (on when set, not empty and not
// beginning with 0): KESTRON_MIXER_NO_SPREAD (no carry-over),
// KESTRON_MIXER_NO_PAIRGUARD (address writes keep their stamps),
// KESTRON_MIXER_NO_LEFTOVER (the PSG keeps its sub-sample remainder),
// KESTRON_MIXER_NO_CLAMP (only reported). KESTRON_AUDIO_APPLIEDDUMP names a
// file that receives one line per applied write.
#pragma once
#include <cstdint>

// Creates and resets the YM2612 glue, the PSG and the FM shadow, in that
// order; 0.
int audio_mixer_init();
// Renders `clocks` master clocks: up to fm_capacity FM stereo pairs
// (interleaved) into fm and up to psg_capacity PSG samples into psg, their
// counts through fm_count and psg_count. Any pointer may be null; with fm
// null the FM pairs stay in the chip's buffer.
void audio_mixer_drain(std::uint32_t clocks, std::int16_t* fm, int fm_capacity, int* fm_count,
                       std::int16_t* psg, int psg_capacity, int* psg_count);
