/*
 * Runs a second FM chip in step with the reference one. Writes and clock spans arrive through
 * fm_shadow_write and fm_shadow_advance, and each whole sample passes through the shadow's own
 * filter into a pair buffer. fm_shadow_verify_and_substitute compares that buffer with the frame's
 * reference pairs and may overwrite them. The buffer, its count, the clock remainder and the
 * filter state are shared by these calls, and nothing runs until fm_shadow_init finds the switch
 * on.
 */
#include "sound/fm_shadow.h"

#include <cstdio>
#include <cstring>

#include "sound/fm_chip.h"
#include "sound/sample_steps.h"
#include "sound/sound_env.h"
#include "sound/ym2612.h"

namespace {

bool s_enabled = false;
bool s_ladder_free = false;
FmChip s_chip;
std::uint32_t s_rem = 0;      // master clocks below one sample
std::int32_t s_prev_out[2];   // filter state per channel
float s_buf[2 * k_shadow_buffer_pairs];
std::size_t s_count = 0;      // pairs ready; always taken all at once
ShadowVerifier s_verifier;

// The shadow's output stage: x 195/256, then y = (y' x 6554 + x x 58982) /
// 65536 (DC gain 1), unlimited.
float filter(std::int32_t chip_value, std::int32_t& prev)
{
    // Example: the reset chip's 768 on the YM2612 stage becomes x = 585, and from prev 0 the first
    // y is 585 x 58982 / 65536 = 526 after truncation; the two weights sum to 65536, so a steady
    // input settles on x.
    const std::int64_t x = std::int64_t(chip_value) * 195 / 256;
    const std::int64_t y = (std::int64_t(prev) * 6554 + x * 58982) / 65536;
    prev = std::int32_t(y);
    return float(y);
}

}  // namespace

void fm_shadow_init()
{
    s_enabled = snd_env_switch("KESTRON_AUDIO_SHADOW");
    const char* ladder = std::getenv("KESTRON_FM_LADDER");
    // Ladder-free only for the exact value off; the variable is read even when the shadow stays
    // off.
    s_ladder_free = ladder && std::strcmp(ladder, "off") == 0;
    if (!s_enabled) return;
    s_chip.reset();
    s_count = 0;
    s_rem = 0;
    s_prev_out[0] = s_prev_out[1] = 0;
    shadow_verifier_init(&s_verifier);
    std::fprintf(stderr,
                 "[AUDIO-SHADOW] FM shadow ARMED (DAC=%s). Canon FM remains authoritative + oracle; "
                 "substitution only after a proven window.\n",
                 s_ladder_free ? "ym3438 ladder-free" : "ym2612 (authentic ladder)");
}

void fm_shadow_write(std::uint8_t port, std::uint8_t value)
{
    if (s_enabled && port <= 3) s_chip.write(port, value);
}

void fm_shadow_advance(std::uint32_t clocks)
{
    if (!s_enabled || clocks == 0) return;
    const FmChip::Output stage = s_ladder_free ? FmChip::Output::ym3438 : FmChip::Output::ym2612;
    fm_step_samples(s_rem, clocks, k_ym_sample_clocks, s_count, k_shadow_buffer_pairs, [&](std::size_t i) {
        std::int32_t out[2];
        s_chip.generate(out, stage);
        s_buf[2 * i] = filter(out[0], s_prev_out[0]);
        s_buf[2 * i + 1] = filter(out[1], s_prev_out[1]);
    });
}

void fm_shadow_verify_and_substitute(std::int16_t* fm, std::size_t n)
{
    // The buffer is emptied even when nothing is judged, so stale pairs never meet a later frame.
    if (!s_enabled || !fm || n == 0) {
        s_count = 0;
        return;
    }
    // Ready pairs beyond n are never judged and are dropped at the end.
    const std::size_t k = n < s_count ? n : s_count;
    const float g = s_verifier.gain;
    constexpr float scale = 1.0f / 32768.0f;
    for (std::size_t i = 0; i < k; ++i)
        shadow_verifier_judge(&s_verifier, float(fm[2 * i]) * scale, float(fm[2 * i + 1]) * scale,
                              s_buf[2 * i] * scale * g, s_buf[2 * i + 1] * scale * g);
    if (s_verifier.message[0]) {
        std::fprintf(stderr, "[AUDIO-SHADOW] DEGRADED — reverting to canon FM: %s\n", s_verifier.message);
        s_verifier.message[0] = 0;
    }
    if (s_verifier.active) {
        for (std::size_t i = 0; i < 2 * k; ++i) {
            const float v = s_buf[i] * g;
            // Values out of range saturate to the 16-bit limits; the others truncate toward zero.
            fm[i] = v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : std::int16_t(v);
        }
    }
    s_count = 0;
}

bool fm_shadow_enabled() { return s_enabled; }

std::size_t fm_shadow_samples_available() { return s_count; }

ShadowVerifier& fm_shadow_verifier() { return s_verifier; }
