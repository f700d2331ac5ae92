// The FM shadow: an optional second YM2612 that receives exactly the
// reference chip's writes and clock spans but has a cleaner output stage (a
// gentler filter and, when asked, the chip variant without the DAC ladder
// distortion). Its samples replace the reference ("canon") FM pairs only
// after the verifier has proven that the two agree.
//
// KESTRON_AUDIO_SHADOW switches it on (set, not empty, not beginning with
// 0); KESTRON_FM_LADDER=off makes it ladder-free. Both are read by
// fm_shadow_init. The shadow is in no saved state.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sound/audio_shadow.h"

inline constexpr std::size_t k_shadow_buffer_pairs = 8192;

// Reads both switches; when on, resets the chip, its buffer, remainder,
// filter and verifier, and writes the ARMED line.
void fm_shadow_init();
// Ports 0-3 go to the shadow chip while it is on.
void fm_shadow_write(std::uint8_t port, std::uint8_t value);
// Generates the shadow's pairs of the next `clocks` master clocks while it
// is on; with its buffer full the whole samples are dropped.
void fm_shadow_advance(std::uint32_t clocks);
// Judges the frame's n canon pairs against the shadow's ready ones and,
// while the verifier is active, replaces the first min(n, ready) of them by
// the shadow's pairs times the gain; then empties the shadow's buffer.
void fm_shadow_verify_and_substitute(std::int16_t* fm, std::size_t n);

bool fm_shadow_enabled();
std::size_t fm_shadow_samples_available();
// The verifier, to inspect (and in tests, to set up).
ShadowVerifier& fm_shadow_verifier();
