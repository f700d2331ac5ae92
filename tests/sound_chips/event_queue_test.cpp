// The timed chip-write ring: overflow, re-queueing, its compact image and
// the write dump.
#include "sound/event_queue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "sound/sound2.h"
#include "tests/support/rom_builder.h"
#include "tests/support/sound_reset.h"

namespace {

// The ring is process-wide state behind free functions, so the sound records are reset before and
// after each test.
class EventRing : public ::testing::Test {
protected:
    void SetUp() override { vt::test::reset_sound_records(); }
    void TearDown() override { vt::test::reset_sound_records(); }

    // The first call, given a null buffer, returns the size needed. The second call has to fill
    // exactly that many bytes.
    static std::vector<std::uint8_t> image()
    {
        std::vector<std::uint8_t> v(audio_event_rb_save(nullptr, 0));
        EXPECT_EQ(audio_event_rb_save(v.data(), v.size()), v.size());
        return v;
    }
    // Pops until the ring is empty, consuming every event.
    static std::vector<AudioEvent> drain()
    {
        std::vector<AudioEvent> out;
        AudioEvent e;
        while (audio_event_pop(&e)) out.push_back(e);
        return out;
    }
};

TEST_F(EventRing, FullRingLosesPushesAndReportsTheFirstNine)
{
    const std::uint64_t lost0 = audio_event_overflows();
    // A full ring holds k_audio_ring_slots - 1 events, 262,143 of them, with kinds cycling 0 to 4.
    for (std::uint32_t i = 0; i < k_audio_ring_slots - 1; ++i) audio_event_push(i, std::uint8_t(i % 5), 0x11);
    EXPECT_EQ(audio_event_count(), k_audio_ring_slots - 1);

    ::testing::internal::CaptureStderr();
    audio_event_push(1, 1, 0x22);
    std::string err = ::testing::internal::GetCapturedStderr();
    // The report gives the slot count and the head and tail indices at the moment the push was
    // lost.
    EXPECT_EQ(err, "[audio-queue] OVERFLOW cap=262144 head=262143 tail=0\n");
    EXPECT_EQ(audio_event_count(), k_audio_ring_slots - 1);

    // Losses 2-9 still report; the tenth and later ones are silent.
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 8; ++i) audio_event_push(1, 1, 0x22);
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.size(), 8 * std::string("[audio-queue] OVERFLOW cap=262144 head=262143 tail=0\n").size());
    ::testing::internal::CaptureStderr();
    audio_event_push(1, 1, 0x22);
    audio_event_push(1, 1, 0x22);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // All 11 losses are counted, silent ones included. The difference from lost0 keeps the check
    // free of whatever the counter held before.
    EXPECT_EQ(audio_event_overflows() - lost0, 11u);

    // Nothing queued was disturbed: the oldest event is still the first push.
    AudioEvent e;
    ASSERT_EQ(audio_event_pop(&e), 1);
    EXPECT_EQ(e.stamp, 0u);
    EXPECT_EQ(e.kind, 0);
    EXPECT_EQ(e.value, 0x11);
}

TEST_F(EventRing, RequeueStopsAtAFullRingAndCountsOneLoss)
{
    // Filling to k_audio_ring_slots - 3 leaves room for two more events.
    for (std::uint32_t i = 0; i < k_audio_ring_slots - 3; ++i) audio_event_push(i, 4, 0);
    const AudioEvent held[4] = {{7, 0, 0x28, {}}, {8, 1, 0xF0, {}}, {9, 2, 0x30, {}}, {10, 3, 0x71, {}}};
    const std::uint64_t lost0 = audio_event_overflows();
    ::testing::internal::CaptureStderr();
    audio_event_requeue(held, 4);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // Only events 7 and 8 fit. The requeue stops there and counts one loss, not two, without
    // printing anything.
    EXPECT_EQ(audio_event_overflows() - lost0, 1u);
    ASSERT_EQ(audio_event_count(), k_audio_ring_slots - 1);
    const std::vector<AudioEvent> all = drain();
    // The requeued events go in after the events already queued, in their given order.
    EXPECT_EQ(all[all.size() - 2].stamp, 7u);
    EXPECT_EQ(all.back().stamp, 8u);
    EXPECT_EQ(all.back().kind, 1);

    // A requeue of zero events adds nothing; the ring is empty because drain() consumed it.
    audio_event_requeue(held, 0);
    EXPECT_EQ(audio_event_count(), 0u);
}

TEST_F(EventRing, CompactImageRoundTripsInOrderAcrossTheWrap)
{
    // An empty ring's image is just the 4-byte count.
    EXPECT_EQ(image().size(), 4u);
    // Move the tail near the end of the ring so that the queued events wrap.
    for (std::uint32_t i = 0; i < k_audio_ring_slots - 2; ++i) audio_event_push(0, 0, 0);
    drain();
    for (std::uint8_t i = 0; i < 5; ++i) audio_event_push(100u * i, i, std::uint8_t(0xA0 + i));
    const std::vector<std::uint8_t> saved = image();
    // 4 bytes of count plus 8 bytes for each of the 5 events.
    ASSERT_EQ(saved.size(), 4u + 8 * 5);

    audio_event_queue_reset();
    ASSERT_EQ(audio_event_rb_load(saved.data(), saved.size()), 1);
    // The image of the reloaded ring matches byte for byte, so the order across the wrap is kept.
    EXPECT_EQ(image(), saved);
    const std::vector<AudioEvent> back = drain();
    ASSERT_EQ(back.size(), 5u);
    for (std::uint8_t i = 0; i < 5; ++i) {
        EXPECT_EQ(back[i].stamp, 100u * i);
        EXPECT_EQ(back[i].kind, i);
        EXPECT_EQ(back[i].value, 0xA0 + i);
    }

    // A count-0 image empties the ring; a short buffer is refused by save.
    audio_event_push(5, 4, 1);
    const std::uint8_t empty[4] = {};
    ASSERT_EQ(audio_event_rb_load(empty, 4), 1);
    EXPECT_EQ(audio_event_count(), 0u);
    audio_event_push(5, 4, 1);
    std::uint8_t small[8];
    // One event needs 4 + 8 = 12 bytes, so save refuses an 8-byte buffer and returns 0.
    EXPECT_EQ(audio_event_rb_save(small, sizeof small), 0u);
}

TEST_F(EventRing, MalformedImagesAreRefusedWithTheRingUnchanged)
{
    for (std::uint8_t i = 0; i < 3; ++i) audio_event_push(10u + i, i, i);
    const std::vector<std::uint8_t> before = image();

    // Builds an image that holds the given count followed by room for `events` zeroed events.
    auto with_count = [](std::uint32_t count, std::size_t events) {
        std::vector<std::uint8_t> v(4 + 8 * events);
        std::memcpy(v.data(), &count, 4);
        return v;
    };
    std::vector<std::uint8_t> kind5 = with_count(3, 3);
    // Byte 4 of the third 8-byte event is its kind; kinds run from 0 to 4, so 5 is out of range.
    kind5[4 + 8 * 2 + 4] = 5;
    // 262,144 is one more than a full ring holds.
    const std::vector<std::uint8_t> too_many = with_count(262144, 0);
    struct Case {
        const char* what;
        const std::uint8_t* data;
        std::size_t length;
    } cases[] = {
        {"null buffer", nullptr, 4},
        {"three bytes", before.data(), 3},
        {"third event of kind 5", kind5.data(), kind5.size()},
        {"count above 262,143", too_many.data(), too_many.size()},
        {"length short of the count", before.data(), before.size() - 1},
        {"length past the count", kind5.data(), kind5.size() - 8 + 1},
    };
    for (const Case& c : cases) {
        // Each refusal returns 0 and must leave the ring's image equal to the one saved before.
        EXPECT_EQ(audio_event_rb_load(c.data, c.length), 0) << c.what;
        EXPECT_EQ(image(), before) << c.what;
    }
}

// The dump is settled on the first push of a process, so each case runs in
// a fresh one.
class WriteDump : public EventRing {
protected:
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(WriteDump, EveryPushWritesItsLine)
{
    // The child runs this test again from its start: the dump's path reaches
    // it through the environment.
    if (!std::getenv("VT_WRITEDUMP_PATH"))
        setenv("VT_WRITEDUMP_PATH", (vt::test::temp_dir("writedump") + "/writes.txt").c_str(), 1);
    // Parent and child read the same path from the environment.
    const std::string path = std::getenv("VT_WRITEDUMP_PATH");
    EXPECT_EXIT(
        {
            setenv("KESTRON_AUDIO_WRITEDUMP", path.c_str(), 1);
            g_snd_frame = 42;
            g_snd_pcz = 0x0A1B;
            audio_event_push(3500, 4, 0x9F);
            g_snd_pcz = 0x1234;
            audio_event_push(6840, 1, 0x2A);
            audio_event_push(100, 2, 0x05);
            _exit(0);  // without the exit handlers: every line is already written
        },
        ::testing::ExitedWithCode(0), "");
    unsetenv("VT_WRITEDUMP_PATH");
    // Lines follow push order, not stamp order, so 100 comes after 6,840. Each line takes
    // g_snd_pcz as it was at its own push.
    EXPECT_EQ(vt::test::read_file(path),
              "f=42 sl=1 PSG $9F mc=3500 wf=42 pcz=$0A1B\n"
              "f=42 sl=2 FM  p1 $2A mc=6840 wf=42 pcz=$1234\n"
              "f=42 sl=0 FM  p2 $05 mc=100 wf=42 pcz=$1234\n");
    // The dump's folder comes from temp_dir and is removed along with the file.
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

TEST_F(WriteDump, AnUnwritablePathIsReportedOnceAndTheRunGoesOn)
{
    // The error line appears once for two pushes, and both events are still queued.
    EXPECT_EXIT(
        {
            setenv("KESTRON_AUDIO_WRITEDUMP", "/nonexistent-folder/writes.txt", 1);
            audio_event_push(0, 4, 0x9F);
            audio_event_push(0, 4, 0xBF);
            if (audio_event_count() != 2) std::exit(1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        ::testing::StrEq("[sound] KESTRON_AUDIO_WRITEDUMP: cannot write /nonexistent-folder/writes.txt\n"));
}

}  // namespace
