// The shadow verifier's windows, proof, strikes and calibration, and the FM
// shadow around it: switched off it changes nothing; switched on it judges
// and replaces only the pairs it has, and reports a degradation once.
#include "sound/fm_shadow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "sound/fm_chip.h"

namespace {

constexpr int k_window = 65536;  // samples a window

// One window of a canon signal whose envelope moves: a tone gated on and
// off in blocks of 32 envelope points (2,048 samples) in a fixed irregular
// pattern, so that a shifted copy correlates only at its own lag.
const std::vector<float>& canon_window()
{
    static const std::vector<float> w = [] {
        std::vector<float> v(k_window);
        std::uint32_t seed = 12345;
        bool on = true;
        for (int i = 0; i < k_window; ++i) {
            if (i % 2048 == 0) {
                seed = seed * 1103515245u + 12345u;
                on = (seed >> 16) & 1;
            }
            v[i] = on ? float(0.3 * std::sin(i * 0.31)) : 0.0f;
        }
        return v;
    }();
    return w;
}

// The canon sample `shift` samples later (the stream repeats its window).
auto ahead(int shift)
{
    return [shift](int i) { return canon_window()[(i + shift) % k_window]; };
}

// Feeds one window of canon against shadow = shape(canon sample index) and
// returns the verdict of its last sample; every earlier one must be 0.
template <class Shadow>
int window(ShadowVerifier& v, Shadow&& shadow, float canon_scale = 1.0f)
{
    const std::vector<float>& c = canon_window();
    for (int i = 0; i < k_window - 1; ++i) {
        const float s = shadow(i);
        if (shadow_verifier_judge(&v, c[i] * canon_scale, c[i] * canon_scale, s, s) != 0) {
            ADD_FAILURE() << "a verdict before the window's end, at " << i;
            return -1;
        }
    }
    const float s = shadow(k_window - 1);
    const float last = c[k_window - 1] * canon_scale;
    return shadow_verifier_judge(&v, last, last, s, s);
}

auto scaled(float k)
{
    return [k](int i) { return canon_window()[i] * k; };
}

TEST(ShadowVerifier, AnEqualShadowPassesItsFirstWindowAndStaysUncalibrated)
{
    ShadowVerifier v;
    shadow_verifier_init(&v);
    EXPECT_EQ(v.gain, 1.0f);
    EXPECT_EQ(v.required, 1u);
    EXPECT_EQ(window(v, scaled(1.0f)), k_shadow_pass);
    EXPECT_TRUE(v.active);
    EXPECT_FALSE(v.calibrated);
    EXPECT_EQ(v.gain, 1.0f);
    EXPECT_NEAR(v.last_correlation, 1.0f, 1e-4);
    EXPECT_EQ(v.last_ratio, 1.0f);
    EXPECT_EQ(window(v, scaled(1.0f)), k_shadow_pass);
    EXPECT_TRUE(v.active);
}

TEST(ShadowVerifier, WindowsOfOtherShapesAndLevels)
{
    const std::vector<float>& c = canon_window();
    struct Case {
        const char* what;
        std::function<float(int)> shadow;
        float canon_scale;
        int verdict;
        std::uint8_t flag;
    } cases[] = {
        // 20 envelope points ahead: the lag search finds it; 120 points
        // ahead is past its reach.
        {"shadow 20 points ahead", ahead(20 * 64), 1.0f, k_shadow_pass, 0},
        {"shadow 120 points ahead", ahead(120 * 64), 1.0f, k_shadow_fail, 1},
        // Same mean level, the envelope gated where the canon's is silent.
        {"envelope against the canon's", [&](int i) { return c[i] == 0.0f ? float(0.3 * std::sin(i * 0.31)) : 0.0f; },
         1.0f, k_shadow_fail, 1},
        {"quiet canon: no verdict", scaled(100.0f), 0.005f, k_shadow_no_verdict, 0},
        {"ten times too loud", scaled(10.0f), 1.0f, k_shadow_fail, 0},
    };
    for (const Case& k : cases) {
        ShadowVerifier v;
        shadow_verifier_init(&v);
        v.proven = 7;  // a failing window restarts the proof, a quiet one does not
        v.required = 9;
        EXPECT_EQ(window(v, k.shadow, k.canon_scale), k.verdict) << k.what;
        EXPECT_EQ(v.last_flag, k.flag) << k.what;
        EXPECT_EQ(v.proven, k.verdict == k_shadow_fail ? 0u : k.verdict == k_shadow_pass ? 8u : 7u) << k.what;
        EXPECT_FALSE(v.active) << k.what;
        if (k.verdict == k_shadow_no_verdict) {
            EXPECT_EQ(v.last_ratio, 0.0f) << k.what;
        }
    }
}

TEST(ShadowVerifier, ThreeNetStrikesRevertAndDoubleTheProofUpTo16)
{
    ShadowVerifier v;
    shadow_verifier_init(&v);
    const std::uint32_t ladder[] = {1, 2, 4, 8, 16};
    for (std::uint32_t required : ladder) {
        SCOPED_TRACE(required);
        ASSERT_EQ(v.required, required);
        for (std::uint32_t i = 0; i < required; ++i) {
            EXPECT_FALSE(v.active);
            ASSERT_EQ(window(v, scaled(1.0f)), k_shadow_pass);
        }
        ASSERT_TRUE(v.active);
        if (required == 1) {
            // Passing windows take strikes back.
            EXPECT_EQ(window(v, scaled(0.1f)), k_shadow_fail);
            EXPECT_EQ(window(v, scaled(0.1f)), k_shadow_fail);
            EXPECT_EQ(window(v, scaled(1.0f)), k_shadow_pass);
            EXPECT_EQ(v.strikes, 1);
        } else {
            EXPECT_EQ(window(v, scaled(0.1f)), k_shadow_fail);
        }
        EXPECT_EQ(window(v, scaled(0.1f)), k_shadow_fail);
        EXPECT_TRUE(v.active);
        EXPECT_STREQ(v.message, "");
        EXPECT_EQ(window(v, scaled(0.1f)), k_shadow_fail);
        EXPECT_FALSE(v.active);
        EXPECT_STREQ(v.message,
                     "shadow/canon correlation 1.00, level ratio 0.10 (driver variant or unsupported feature)");
        v.message[0] = 0;
        EXPECT_EQ(v.strikes, 0);
        EXPECT_EQ(v.proven, 0u);
    }
    EXPECT_EQ(v.required, 16u);
    EXPECT_EQ(v.degradations, 5u);
}

TEST(ShadowVerifier, CalibrationSetsTheGainFromThreeAgreeingRatiosWithin025To4)
{
    const struct {
        float level;  // of the shadow against the canon
        float gain;
    } cases[] = {{0.21f, 4.0f}, {0.6f, 1.0f / 0.6f}, {1.5f, 1.0f / 1.5f}, {4.9f, 0.25f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        ShadowVerifier v;
        shadow_verifier_init(&v);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(window(v, scaled(c.level)), k_shadow_no_verdict);
        EXPECT_TRUE(v.calibrated);
        EXPECT_NEAR(v.gain, c.gain, 1e-3);
        EXPECT_FALSE(v.active);
        // Calibrated, the shadow times the gain is judged as usual.
        const float g = v.gain;
        EXPECT_EQ(window(v, scaled(c.level * g)), k_shadow_pass);
    }
}

class FmShadow : public ::testing::Test {
protected:
    void TearDown() override
    {
        unsetenv("KESTRON_AUDIO_SHADOW");
        unsetenv("KESTRON_FM_LADDER");
        fm_shadow_init();
    }
    static void arm(const char* ladder)
    {
        setenv("KESTRON_AUDIO_SHADOW", "1", 1);
        if (ladder)
            setenv("KESTRON_FM_LADDER", ladder, 1);
        else
            unsetenv("KESTRON_FM_LADDER");
        fm_shadow_init();
    }
    // The DAC channel at a fixed level, through port 0/1.
    template <class Write>
    static void dac(Write&& write)
    {
        write(0, 0x2B);
        write(1, 0x80);
        write(0, 0x2A);
        write(1, 0xF0);
    }
};

TEST_F(FmShadow, SwitchedOffItPassesThePairsAndPrintsNothing)
{
    for (const char* value : {"0", "", "0x"}) {
        setenv("KESTRON_AUDIO_SHADOW", value, 1);
        testing::internal::CaptureStderr();
        fm_shadow_init();
        dac(fm_shadow_write);
        fm_shadow_advance(1008 * 888);
        std::vector<std::int16_t> fm(2 * 888, 1234);
        fm_shadow_verify_and_substitute(fm.data(), 888);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << value;
        EXPECT_FALSE(fm_shadow_enabled()) << value;
        EXPECT_EQ(fm, std::vector<std::int16_t>(2 * 888, 1234)) << value;
    }
}

TEST_F(FmShadow, ArmedLineNamesTheOutputStage)
{
    const struct {
        const char* ladder;
        const char* dac;
    } cases[] = {{nullptr, "ym2612 (authentic ladder)"}, {"on", "ym2612 (authentic ladder)"},
                 {"off", "ym3438 ladder-free"}};
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        arm(c.ladder);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("[AUDIO-SHADOW] FM shadow ARMED (DAC=") + c.dac +
                      "). Canon FM remains authoritative + oracle; substitution only after a proven window.\n");
    }
}

TEST_F(FmShadow, OnlyTheReadyPairsAreJudgedAndReplaced)
{
    for (const char* ladder : {"on", "off"}) {
        SCOPED_TRACE(ladder);
        testing::internal::CaptureStderr();
        arm(ladder);
        testing::internal::GetCapturedStderr();
        ShadowVerifier& v = fm_shadow_verifier();
        v.active = 1;
        v.gain = 2.0f;
        dac(fm_shadow_write);
        fm_shadow_write(4, 0x00);  // not a port: ignored
        fm_shadow_advance(1008 * 500 + 1007);
        ASSERT_EQ(fm_shadow_samples_available(), 500u);

        // The expected pairs: the chip's own output through the shadow's
        // filter, y = (y' x 6554 + x x 58982) / 65536 on x = value x 195 / 256.
        FmChip chip;
        dac([&](std::uint8_t port, std::uint8_t value) { chip.write(port, value); });
        std::vector<std::int16_t> expected(2 * 888, 1234);
        std::int64_t prev[2] = {0, 0};
        for (int i = 0; i < 500; ++i) {
            std::int32_t out[2];
            chip.generate(out, std::string(ladder) == "off" ? FmChip::Output::ym3438 : FmChip::Output::ym2612);
            for (int c = 0; c < 2; ++c) {
                prev[c] = (prev[c] * 6554 + std::int64_t(out[c]) * 195 / 256 * 58982) / 65536;
                expected[2 * i + c] = std::int16_t(prev[c] * 2);
            }
        }
        ASSERT_NE(expected[0], 1234);
        std::vector<std::int16_t> fm(2 * 888, 1234);
        fm_shadow_verify_and_substitute(fm.data(), 888);
        EXPECT_EQ(fm, expected);
        EXPECT_EQ(v.points * 64 + v.decimation, 500u);  // judged: the 500 pairs only
        EXPECT_EQ(fm_shadow_samples_available(), 0u);
        // The leftover 1,007 clocks give the next frame's first pair.
        fm_shadow_advance(1);
        EXPECT_EQ(fm_shadow_samples_available(), 1u);
    }
}

TEST_F(FmShadow, ADegradationIsReportedOnceEvenWithoutPairs)
{
    testing::internal::CaptureStderr();
    arm(nullptr);
    testing::internal::GetCapturedStderr();
    std::snprintf(fm_shadow_verifier().message, 160, "shadow/canon correlation %.2f, level ratio %.2f (x)", 0.123,
                  3.4);
    std::int16_t fm[2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8};
    testing::internal::CaptureStderr();
    fm_shadow_verify_and_substitute(fm, 4);
    fm_shadow_verify_and_substitute(fm, 4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[AUDIO-SHADOW] DEGRADED — reverting to canon FM: shadow/canon correlation 0.12, level ratio 3.40 (x)\n");
    EXPECT_EQ(fm[7], 8);
}

}  // namespace
