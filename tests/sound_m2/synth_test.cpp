// The own FM chips: a frame's drain (the order and time of writes, what is
// carried), the output stage's arithmetic, the own mix with its idle-level
// correction, the hashes and counts of the stems step, headless frames.
#include <gtest/gtest.h>

#include <cstring>

#include "enhance/enh_report.h"
#include "tests/sound_m2/sound_fixture.h"

namespace {

using vt::test::chip_reg;
using vt::test::SoundTest;

constexpr std::uint32_t F = 895780;

std::vector<TimedWrite> drained(FmSynth& f, const std::vector<TimedWrite>& writes)
{
    f.reset_clear();
    f.writes = writes;
    f.drain();
    return f.writes;
}

bool same(const std::vector<TimedWrite>& a, const std::vector<TimedWrite>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].stamp != b[i].stamp || a[i].port != b[i].port || a[i].value != b[i].value) return false;
    return true;
}

TEST_F(SoundTest, ADrainPlaysUpToTheSpanAndCarriesTheRest)
{
    FmSynth& f = s_fm1;
    // The span's last clock plays; one past it carries, with its address
    // write, into the next frame's time line.
    std::vector<TimedWrite> carried = drained(
        f, {{10, 0, 0x30}, {10, 1, 0x11}, {F, 0, 0x31}, {F, 1, 0x22}, {100, 0, 0x32}, {F + 1, 1, 0x33}});
    EXPECT_TRUE(same(carried, {{1, 0, 0x32}, {1, 1, 0x33}}));
    EXPECT_EQ(chip_reg(f.chip, 0, 0x30), 0x11);
    EXPECT_EQ(chip_reg(f.chip, 0, 0x31), 0x22);
    EXPECT_EQ(chip_reg(f.chip, 0, 0x32), 0);
    EXPECT_EQ(f.out.size(), 2u * 888);  // 895,780 clocks: 888 samples, 676 clocks left
    EXPECT_EQ(f.remainder, 676u);

    // Two address writes before any data keep their own stamps; the one
    // that ends the span's part is held back with its data, stamped 0.
    carried = drained(f, {{40, 0, 0x30}, {60, 0, 0x31}, {F + 10, 1, 0x05}});
    EXPECT_TRUE(same(carried, {{0, 0, 0x30}, {10, 0, 0x31}, {10, 1, 0x05}}));
    carried = drained(f, {{10, 0, 0x30}, {10, 1, 0x11}, {895000, 2, 0x40}});
    EXPECT_TRUE(same(carried, {{0, 2, 0x40}}));
    EXPECT_EQ(chip_reg(f.chip, 0, 0x30), 0x11);

    // Equal stamps reach the chip in arrival order, later stamps after
    // earlier ones whatever their arrival.
    carried = drained(f, {{50, 0, 0x30}, {50, 1, 0x01}, {50, 0, 0x30}, {50, 1, 0x02}, {900, 0, 0x31},
                          {900, 1, 0x03}, {20, 0, 0x31}, {20, 1, 0x04}});
    EXPECT_TRUE(carried.empty());
    EXPECT_EQ(chip_reg(f.chip, 0, 0x30), 0x02);
    EXPECT_EQ(chip_reg(f.chip, 0, 0x31), 0x03);
}

TEST_F(SoundTest, TheOutputStageScalesAndFiltersTowardZero)
{
    // A reset chip gives 768 on the YM2612 stage (x 195 / 256 = 585) and 0
    // on the YM3438's; the DAC at $7F gives -64 (-48.75, scaled toward zero).
    struct Case {
        int ladder, filter;
        bool dac;
        std::int32_t x1, y1;
        std::int32_t x;
        std::int16_t y;
    };
    const Case cases[] = {
        {1, 0, false, 0, 0, 585, 84},    // 9,484 x 585 / 65,536 = 84.7
        {1, 1, false, 0, 0, 585, 526},   // 58,982 x 585 / 65,536 = 526.5
        {0, 0, false, 0, -1, 0, 0},      // -46,568 / 65,536: toward zero, not -1
        {0, 1, false, 0, -1, 0, 0},
        {0, 0, false, -1, 0, 0, 0},      // -9,484 / 65,536
        {0, 0, false, 0, -2, 0, -1},     // -93,136 / 65,536 = -1.4
        {0, 1, true, 0, 0, -48, -43},    // 58,982 x -48 / 65,536 = -43.2
    };
    FmSynth& f = s_fm1;
    for (const Case& c : cases) {
        g_opt.fm_ladder = c.ladder;
        g_opt.fm_filter = c.filter;
        f.reset_clear();
        if (c.dac)
            for (auto [port, v] : {std::pair<std::uint8_t, std::uint8_t>{0, 0x2B}, {1, 0x80}, {0, 0x2A}, {1, 0x7F}})
                f.chip.write(port, v);
        f.x1[0] = c.x1;
        f.y1[0] = c.y1;
        f.remainder = 1008;
        f.emit();
        ASSERT_EQ(f.out.size(), 2u);
        EXPECT_EQ(f.out[0], c.y) << c.ladder << c.filter << ' ' << c.x1 << ' ' << c.y1;
        EXPECT_EQ(f.x1[0], c.x);
        EXPECT_EQ(f.remainder, 0u);
    }

    // A change of fm_filter acts on the very next sample; x1 carries over.
    g_opt.fm_ladder = 1;
    g_opt.fm_filter = 0;
    f.reset_clear();
    f.remainder = 3 * 1008;
    f.emit();
    g_opt.fm_filter = 1;
    f.emit();
    g_opt.fm_filter = 0;
    f.emit();
    EXPECT_EQ(f.out[0], 84);
    EXPECT_EQ(f.out[2], 534);  // (6,554 x 84 + 58,982 x 585) / 65,536
    EXPECT_EQ(f.out[4], 548);  // (46,568 x 534 + 9,484 x (585 + 585)) / 65,536
}

// A reference CRC-32 (bit by bit) and FNV-1a 64 over n stereo pairs as
// little-endian bytes.
std::uint32_t crc_of(const std::int16_t* s, std::size_t n)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < 4 * n; ++i) {
        c ^= std::uint8_t(std::uint16_t(s[i / 2]) >> (8 * (i & 1)));
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

std::uint64_t fnv_of(std::uint64_t h, const std::int16_t* s, std::size_t n)
{
    for (std::size_t i = 0; i < 4 * n; ++i) h = (h ^ std::uint8_t(std::uint16_t(s[i / 2]) >> (8 * (i & 1)))) * 0x100000001B3ull;
    return h;
}

TEST_F(SoundTest, TheOwnMixSumsBothChipsLessTheIdleLevel)
{
    // Machine1's chip runs one sample ahead of the music chip this frame.
    FmSynth ref;
    ref.reset_clear();
    ref.remainder = 1000;
    ref.drain();
    ASSERT_EQ(ref.out.size(), 2u * 889);
    std::int32_t idle[2];
    idle_level(idle);
    EXPECT_GT(idle[0], 500);  // the YM2612 stage's idle level, settled
    EXPECT_EQ(idle[0], idle[1]);

    s_fm1.remainder = 1000;
    std::vector<std::int16_t> dst(2 * 8192, 0x5555);
    const std::size_t n = mix_own(dst.data(), 8192, true);
    ASSERT_EQ(n, 889u);
    EXPECT_EQ(s_dc[0], idle[0]);
    for (std::size_t i = 0; i < 2 * 888; ++i)
        ASSERT_EQ(dst[i], std::clamp(2 * ref.out[i] - idle[i & 1], -32768, 32767)) << i;
    // The last pair has no music sample: s_fm1's alone, uncorrected.
    EXPECT_EQ(dst[2 * 888], ref.out[2 * 888]);
    EXPECT_EQ(dst[2 * 888 + 1], ref.out[2 * 888 + 1]);
    EXPECT_EQ(dst[2 * 889], 0x5555);
    EXPECT_TRUE(s_fm1.out.empty() && s_fm2.out.empty());

    // The stems step: counts, CRCs (the music stem padded with a zero pair)
    // and the PCM hash.
    EXPECT_EQ(s_counters.pcm_frames, 1u);
    EXPECT_EQ(s_counters.pcm_samples, 889u);
    EXPECT_EQ(~s_counters.mix_crc, crc_of(dst.data(), n));
    EXPECT_EQ(~s_counters.sfx_crc, crc_of(ref.out.data(), n));
    std::vector<std::int16_t> music(ref.out.begin(), ref.out.begin() + 2 * 888);
    music.resize(2 * 889, 0);
    EXPECT_EQ(~s_counters.music_crc, crc_of(music.data(), n));
    EXPECT_EQ(g_enh.pcm_fnv1a64, fnv_of(0xCBF29CE484222325ull, dst.data(), n));
    EXPECT_EQ(g_enh.pcm_samples, 889u);

    // A frame with no room still counts; after settling, silence mixes to
    // the idle level exactly.
    EXPECT_EQ(mix_own(dst.data(), 0, true), 0u);
    EXPECT_EQ(s_counters.pcm_frames, 2u);
    EXPECT_EQ(s_counters.pcm_samples, 889u);
    for (int f = 0; f < 5; ++f) mix_own(dst.data(), 8192, false);
    EXPECT_EQ(s_counters.pcm_frames, 2u);
    EXPECT_EQ(dst[0], idle[0]);
    EXPECT_EQ(dst[1775], idle[1]);
}

TEST_F(SoundTest, WithoutMachine2TheMixIsMachine1sChipAlone)
{
    power_on(0, 1, 1);
    snd_m1_ym(1000, 0, 0x28, 0x1480);
    snd_m1_ym(1000, 1, 0xF0, 0x1480);  // a music key-on, not muted
    FmSynth ref;
    ref.reset_clear();
    ref.writes = s_fm1.writes;
    ref.drain();
    std::int16_t dst[2 * 8192];
    ASSERT_EQ(snd_mix(dst, 8192), 888);
    EXPECT_EQ(std::memcmp(dst, ref.out.data(), 4 * 888), 0);
    EXPECT_EQ(chip_reg(s_fm1.chip, 0, 0x28), 0xF0);
    EXPECT_EQ(s_counters.pcm_frames, 0u);  // no stem file: no stems step
    // Room for fewer pairs: the rest is dropped.
    EXPECT_EQ(snd_mix(dst, 100), 100);
    EXPECT_TRUE(s_fm1.out.empty());
}

TEST_F(SoundTest, HeadlessFrames)
{
    const SoundEnv env = s_env;
    // Without --audio-hash or stems: no sound is computed, nothing pends.
    s_env.render = false;
    s_fm1.append(5, 0, 0x30);
    s_fm2.append(5, 0, 0x30);
    audio_event_push(0, 4, 0x9F);
    audio_hook(1);
    EXPECT_EQ(audio_event_count(), 0u);
    EXPECT_TRUE(s_fm1.writes.empty() && s_fm2.writes.empty());
    EXPECT_EQ(s_counters.pcm_frames, 0u);

    // Own path on: the hash covers the own FM mix; the PSG is dropped.
    s_env.render = true;
    audio_event_push(0, 4, 0x9F);
    audio_hook(2);
    EXPECT_EQ(audio_event_count(), 0u);
    EXPECT_EQ(s_counters.pcm_frames, 1u);
    EXPECT_EQ(s_counters.pcm_samples, 888u);

    // Reference path: its FM is hashed, and writes the drain carried past
    // the frame are held over the loop's emptying of the ring.
    power_on(0);
    audio_event_push(100, 4, 0x9F);
    audio_event_push(F + 4220, 4, 0x80);
    audio_hook(3);
    EXPECT_EQ(s_counters.pcm_frames, 1u);
    EXPECT_EQ(s_counters.pcm_samples, 888u);
    EXPECT_EQ(audio_event_count(), 0u);
    ASSERT_EQ(s_held.size(), 1u);
    EXPECT_EQ(s_held[0].stamp, 4220u);
    audio_event_queue_reset();
    snd_frame_begin();
    AudioEvent e;
    ASSERT_EQ(audio_event_pop(&e), 1);
    EXPECT_EQ(e.stamp, 4220u);
    EXPECT_EQ(e.value, 0x80);
    EXPECT_TRUE(s_held.empty());
    s_env = env;
}

}  // namespace
