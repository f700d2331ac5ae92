// The audio hand-off: as played, silent and reversed frames, the one-frame
// delay of reversed sound and the fades at each change of direction.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/sdl/host_sdl_internal.h"
#include "tests/support/host_sdl_reset.h"
#include "tests/support/saved_env.h"

namespace {

// One call to the fake flush: its frame number and the samples it was given.
struct Flush {
    std::uint32_t frame;
    std::vector<std::int16_t> fm;  // interleaved pairs
    std::vector<std::int16_t> psg;
};

// State shared with the fake calls. fc counts FM pairs and pc counts PSG samples for the next
// drain.
struct Sound {
    int fc = 0, pc = 0;
    std::vector<std::int16_t> fm, psg;  // what the next drain gives
    std::vector<Flush> flushed;
    int discards = 0;
    std::uint32_t clocks = 0;
};
// The fake calls are lambdas without captures, so they reach the test state through this global,
// which SetUp resets.
Sound g;

// The drain checks the buffer sizes the hand-off passes and copies in the prepared frame. Flush
// records a null FM pointer as an empty vector.
const HostAudioCalls k_fake = {
    [](std::uint32_t clocks, std::int16_t* fm, int fm_cap, int* fc, std::int16_t* psg, int psg_cap, int* pc) {
        g.clocks = clocks;
        EXPECT_EQ(fm_cap, 8192);
        EXPECT_EQ(psg_cap, 16384);
        std::copy(g.fm.begin(), g.fm.end(), fm);
        std::copy(g.psg.begin(), g.psg.end(), psg);
        *fc = g.fc;
        *pc = g.pc;
    },
    [] { return 0; },
    [](std::int16_t*, int) { return 0; },
    [](std::uint32_t frame, int realtime, const std::int16_t* fm, int fc, const std::int16_t* psg, int pc) {
        EXPECT_EQ(realtime, 1);
        g.flushed.push_back({frame, fm ? std::vector<std::int16_t>(fm, fm + 2 * fc) : std::vector<std::int16_t>(),
                             std::vector<std::int16_t>(psg, psg + pc)});
    },
    [] { ++g.discards; },
};

// A frame whose PSG sample i is 1000 + i and whose FM pair j is (j, -j).
void frame_sound(int pc, int fc)
{
    g.pc = pc;
    g.fc = fc;
    g.psg.resize(pc);
    for (int i = 0; i < pc; ++i) g.psg[i] = static_cast<std::int16_t>(1000 + i);
    g.fm.resize(2 * fc);
    for (int j = 0; j < fc; ++j) {
        g.fm[2 * j] = static_cast<std::int16_t>(j);
        g.fm[2 * j + 1] = static_cast<std::int16_t>(-j);
    }
}

// The scale is (i + 0.5) / k, so a fade never reaches exactly zero or full. For k = 466 and i = 0,
// 1000 becomes 1000 * 0.5 / 466, which truncates to 1.
std::int16_t faded(int v, int i, int k) { return static_cast<std::int16_t>(v * ((i + 0.5f) / k)); }

class HostAudio : public testing::Test {
protected:
    void SetUp() override
    {
        g = Sound{};
        // Installs the fake as the audio calls, with a device open.
        host_audio_for_tests(&k_fake, true);
    }
    void TearDown() override { host_audio_for_tests(nullptr, false); }
};

TEST_F(HostAudio, PlayedFramesGoOutUnchangedInOrder)
{
    frame_sound(3733, 889);
    host_audio(1, 0);
    host_audio(0x100000002ull, 0);
    ASSERT_EQ(g.flushed.size(), 2u);
    // The drain receives this clock count for each frame.
    EXPECT_EQ(g.clocks, 895780u);
    EXPECT_EQ(g.flushed[0].frame, 1u);
    // Frame 0x100000002 reaches flush as 2, its low 32 bits.
    EXPECT_EQ(g.flushed[1].frame, 2u);  // low 32 bits
    EXPECT_EQ(g.flushed[1].psg, g.psg);
    EXPECT_EQ(g.flushed[1].fm, g.fm);
}

TEST_F(HostAudio, AReversedFrameIsHeldAsPsgSizedPairs)
{
    frame_sound(3733, 889);
    host_audio(10, 2);
    EXPECT_TRUE(g.flushed.empty());
    // A reversed frame is held until the next call, and only then flushed.
    host_audio(11, 2);  // the first chunk leaves without a fade
    ASSERT_EQ(g.flushed.size(), 1u);
    const Flush& f = g.flushed[0];
    EXPECT_EQ(f.frame, 10u);
    ASSERT_EQ(f.psg.size(), 3733u);
    ASSERT_EQ(f.fm.size(), 2u * 3733);
    for (int i = 0; i < 3733; ++i) {
        ASSERT_EQ(f.psg[3732 - i], 1000 + i);
        // The 889 FM pairs are stretched over 3733 PSG slots: slot i takes pair i * 889 / 3733,
        // and then the whole chunk is reversed. At i = 3732, pair 888 is used.
        const int j = static_cast<int>(static_cast<unsigned>(i) * 889u / 3733u);
        ASSERT_EQ(f.fm[2 * (3732 - i)], j);
        ASSERT_EQ(f.fm[2 * (3732 - i) + 1], -j);
    }
    EXPECT_EQ(f.psg[0], 1000 + 3732);  // the first is the frame's last
}

TEST_F(HostAudio, BackToPlayedFadesTheHeldChunkOutAndThePlayedFrameIn)
{
    frame_sound(3733, 889);
    host_audio(1, 2);
    host_audio(2, 2);
    host_audio(3, 0);
    ASSERT_EQ(g.flushed.size(), 3u);
    const Flush& held = g.flushed[1];
    EXPECT_EQ(held.frame, 2u);
    // Fade-out over the last 466 samples, the very last scaled by 0.5 / 466.
    for (int i = 0; i < 466; ++i) {
        const int idx = 3732 - i;
        ASSERT_EQ(held.psg[idx], faded(1000 + (3732 - idx), i, 466)) << i;
        const int j = static_cast<int>(static_cast<unsigned>(3732 - idx) * 889u / 3733u);
        ASSERT_EQ(held.fm[2 * idx + 1], faded(-j, i, 466));
    }
    EXPECT_EQ(held.psg[3732 - 466], 1000 + 466);  // untouched before the fade
    const Flush& played = g.flushed[2];
    for (int i = 0; i < 466; ++i) ASSERT_EQ(played.psg[i], faded(1000 + i, i, 466));
    EXPECT_EQ(played.psg[466], 1466);
    for (int j = 0; j < 111; ++j) ASSERT_EQ(played.fm[2 * j + 1], faded(-j, j, 111));
    EXPECT_EQ(played.fm[2 * 111 + 1], -111);
    // The frame after that is plain again.
    host_audio(4, 0);
    EXPECT_EQ(g.flushed[3].psg, g.psg);
}

TEST_F(HostAudio, SilenceDuringAPendingChunk)
{
    frame_sound(3733, 889);
    host_audio(1, 2);
    // Silence while a chunk is held sends that chunk out faded, then a frame of zeros.
    host_audio(2, 1);
    ASSERT_EQ(g.flushed.size(), 2u);
    EXPECT_EQ(g.flushed[0].frame, 1u);
    EXPECT_NE(g.flushed[0].psg[3732], 1000);  // faded out
    for (std::int16_t v : g.flushed[1].psg) ASSERT_EQ(v, 0);
    for (std::int16_t v : g.flushed[1].fm) ASSERT_EQ(v, 0);
    host_audio(3, 0);  // the next sound fades in
    EXPECT_EQ(g.flushed[2].psg[0], faded(1000, 0, 466));

    // An explicit silence flushes 3734 zero PSG samples and no FM.
    host_audio_silence();
    ASSERT_EQ(g.flushed.size(), 4u);
    EXPECT_EQ(g.flushed[3].psg.size(), 3734u);
    EXPECT_TRUE(g.flushed[3].fm.empty());
    host_audio(4, 2);  // after silence the reversed chunk fades in
    host_audio(5, 2);
    EXPECT_EQ(g.flushed[4].psg[0], faded(1000 + 3732, 0, 466));
}

TEST_F(HostAudio, DiscardDropsTheHeldChunkUnheard)
{
    frame_sound(3733, 0);
    host_audio(1, 2);
    // Discard drops the held chunk, which is never flushed, and calls the fake's discard once. The
    // next played frame fades in as after a break.
    host_audio_discard();
    EXPECT_EQ(g.discards, 1);
    host_audio(2, 0);
    ASSERT_EQ(g.flushed.size(), 1u);
    EXPECT_EQ(g.flushed[0].frame, 2u);
    EXPECT_EQ(g.flushed[0].psg[0], faded(1000, 0, 466));
    EXPECT_TRUE(g.flushed[0].fm.empty());
}

TEST_F(HostAudio, NoDeviceFlushesNothing)
{
    // With no device open, no call reaches flush or discard.
    host_audio_for_tests(&k_fake, false);
    frame_sound(100, 10);
    host_audio(1, 0);
    host_audio(2, 2);
    host_audio(3, 0);
    host_audio_silence();
    host_audio_discard();
    EXPECT_TRUE(g.flushed.empty());
    EXPECT_EQ(g.discards, 0);
}

class HostAudioStart : public vt::test::HostSdlTest {
protected:
    // Saves SDL_AUDIODRIVER and puts it back after each test.
    vt::test::SavedEnv env_{"SDL_AUDIODRIVER"};
};

TEST_F(HostAudioStart, WithoutADevicePlaysSilent)
{
    // An unknown driver name makes opening fail, so start prints its note and leaves audio closed.
    setenv("SDL_AUDIODRIVER", "vt_no_such_driver", 1);
    testing::internal::CaptureStderr();
    host_audio_start();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[native] no audio device: playing silent\n"), std::string::npos) << err;
    EXPECT_FALSE(host_audio_open());
}

}  // namespace
