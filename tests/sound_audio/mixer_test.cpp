// The reference mixer's frame drain: counts per frame, the FM pairs left in
// the chip without an FM buffer, the carry of writes past the rendered span,
// and (in fresh processes, since the switches and the dump are settled on a
// process's first drain) the order in which writes are applied.
#include "sound/mixer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "sound/event_queue.h"
#include "sound/sn76489.h"
#include "sound/sound2.h"
#include "sound/sound_env.h"
#include "sound/ym2612.h"
#include "tests/support/rom_builder.h"

namespace {

// The span in master clocks that each drain renders. At the 240 clocks a PSG sample and 1,008 a FM
// pair used by the chip models, it gives 3,732 PSG samples with 100 clocks over, and 888 FM pairs
// with 676 clocks over.
constexpr std::uint32_t k_span = 895780;

// Interleaved stereo, two int16 values for each of the 8,192 pairs passed as the FM capacity; the
// PSG buffer is mono, one value a sample.
std::int16_t s_fm[2 * 8192];
std::int16_t s_psg[16384];

// Both counts start at -1, so a count the drain never writes fails the checks instead of looking
// like zero.
struct Counts {
    int fm = -1, psg = -1;
};

// Passing false hands the drain a null FM buffer, which leaves the FM pairs in the chip.
Counts drain(bool with_fm = true)
{
    Counts c;
    audio_mixer_drain(k_span, with_fm ? s_fm : nullptr, 8192, &c.fm, s_psg, 16384, &c.psg);
    return c;
}

// Pops every queued event to take a snapshot, then requeues them, so the events are still queued
// after the look.
std::vector<AudioEvent> queued()
{
    std::vector<AudioEvent> out;
    AudioEvent e;
    while (audio_event_pop(&e)) out.push_back(e);
    audio_event_requeue(out.data(), out.size());
    return out;
}

class Mixer : public ::testing::Test {
protected:
    // The shadow switch is cleared so the FM shadow plays no part in these counts; the queue is
    // reset before init so no carried write from an earlier test is applied.
    void SetUp() override
    {
        unsetenv("KESTRON_AUDIO_SHADOW");
        audio_event_queue_reset();
        audio_mixer_init();
    }
    // Carried writes stay queued after a drain, so they are cleared here to keep them out of the
    // next test.
    void TearDown() override { audio_event_queue_reset(); }
};

TEST_F(Mixer, EveryFrameGives3732PsgSamplesAndTheFmPairsOfItsSpan)
{
    int total = 0;
    for (int f = 0; f < 10; ++f) {
        const Counts c = drain();
        EXPECT_EQ(c.psg, 3732) << f;  // the PSG's remaining 100 clocks are dropped
        // The FM remainder decides the count: frame 1 makes 888 pairs and keeps 676 clocks, and
        // frame 2 has 676 + 895,780 = 896,456 clocks, which make 889 pairs with 344 over.
        EXPECT_TRUE(c.fm == 888 || c.fm == 889) << f << ": " << c.fm;
        total += c.fm;
    }
    // 8,957,800 clocks over ten frames make 8,886 pairs, which is only true if no frame loses its
    // FM remainder.
    EXPECT_EQ(total, int(10ull * k_span / 1008));  // the FM remainder carries over
    EXPECT_EQ(ym2612_samples_available(), 0u);
    EXPECT_EQ(psg_samples_available(), 0u);
}

TEST_F(Mixer, WithoutAnFmBufferThePairsStayInTheChip)
{
    // With no FM buffer the 888 pairs of the first span stay buffered in the chip.
    const Counts first = drain(false);
    EXPECT_EQ(first.psg, 3732);
    EXPECT_EQ(ym2612_samples_available(), 888u);
    const Counts second = drain();
    // Frame 1's 888 pairs come out ahead of this frame's own 889.
    EXPECT_EQ(second.fm, 888 + 889);
    EXPECT_EQ(second.psg, 3732);

    // Small buffers take what fits; the rest stays buffered.
    int fm_count = 0, psg_count = 0;
    // This span makes 889 pairs from 344 + 895,780 clocks, and 3,732 PSG samples. Only 100 pairs
    // and 1,000 samples fit, so 789 and 2,732 stay behind.
    audio_mixer_drain(k_span, s_fm, 100, &fm_count, s_psg, 1000, &psg_count);
    EXPECT_EQ(fm_count, 100);
    EXPECT_EQ(psg_count, 1000);
    EXPECT_EQ(ym2612_samples_available(), 789u);
    EXPECT_EQ(psg_samples_available(), 2732u);
    audio_mixer_drain(k_span, nullptr, 8192, nullptr, nullptr, 16384, nullptr);  // null counts too
}

TEST_F(Mixer, WritesPastTheSpanAndUnpairedAddressWritesAreCarried)
{
    // Kinds 0 and 2 are address writes, 1 and 3 their data writes, and 4 a PSG write. A carried
    // write's stamp is its distance past the span, or 0 when it was inside the span.
    struct Case {
        const char* what;
        std::vector<AudioEvent> pushed;
        std::vector<AudioEvent> carried;
    } cases[] = {
        {"a data write 120 clocks past the span", {{k_span + 120, 1, 0x40, {}}}, {{120, 1, 0x40, {}}}},
        {"an address write whose data comes next frame", {{5000, 1, 0x11, {}}, {500000, 2, 0x30, {}}},
         {{0, 2, 0x30, {}}}},
        {"a pair straddling the span's end moves together",
         {{k_span - 10, 0, 0xA0, {}}, {k_span + 30, 1, 0x22, {}}},
         {{30, 0, 0xA0, {}}, {30, 1, 0x22, {}}}},
        {"nothing within the span: all carried, in order",
         {{k_span + 900, 4, 0x9F, {}}, {k_span + 5, 3, 0x01, {}}},
         {{5, 3, 0x01, {}}, {900, 4, 0x9F, {}}}},
        {"the machine frame's end, 260 clocks past", {{896040, 4, 0xBF, {}}}, {{260, 4, 0xBF, {}}}},
    };
    for (const Case& c : cases) {
        // Each case resets the queue, so the writes carried by the case before it are not counted
        // here.
        audio_event_queue_reset();
        for (const AudioEvent& e : c.pushed) audio_event_push(e.stamp, e.kind, e.value);
        // The queued writes have no effect on the PSG count.
        EXPECT_EQ(drain().psg, 3732) << c.what;
        const std::vector<AudioEvent> q = queued();
        ASSERT_EQ(q.size(), c.carried.size()) << c.what;
        for (std::size_t i = 0; i < q.size(); ++i) {
            EXPECT_EQ(q[i].stamp, c.carried[i].stamp) << c.what << " #" << i;
            EXPECT_EQ(q[i].kind, c.carried[i].kind) << c.what << " #" << i;
            EXPECT_EQ(q[i].value, c.carried[i].value) << c.what << " #" << i;
        }
    }
}

TEST(MixerSwitch, OnWhenSetNotEmptyAndNotBeginningWithZero)
{
    const struct {
        const char* value;
        bool on;
    } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"0yes", false}, {"1", true}, {"yes", true}, {" 0", true}};
    // A switch is off when it is unset or empty, or when its first character is '0'. " 0" is on
    // because its first character is a space.
    for (const auto& c : cases) {
        if (c.value)
            setenv("VT_SWITCH_PROBE", c.value, 1);
        else
            unsetenv("VT_SWITCH_PROBE");
        EXPECT_EQ(snd_env_switch("VT_SWITCH_PROBE"), c.on) << (c.value ? c.value : "(unset)");
    }
    unsetenv("VT_SWITCH_PROBE");
}

// Runs `body` in a fresh process with the applied-write dump at `path`, and
// returns the dump's lines.
class AppliedDump : public ::testing::Test {
protected:
    // The threadsafe style re-executes the test binary for the child, so everything the child
    // needs has to come through the environment.
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    void SetUp() override
    {
        // The child runs the test again from its start: the path reaches it
        // through the environment.
        if (!std::getenv("VT_APPLIED_PATH"))
            setenv("VT_APPLIED_PATH", (vt::test::temp_dir("applied") + "/applied.txt").c_str(), 1);
        // The parent and the child both read the path from the environment, so they name the same
        // file.
        path_ = std::getenv("VT_APPLIED_PATH");
    }
    void TearDown() override
    {
        unsetenv("VT_APPLIED_PATH");
        // The dump's folder is the one made by temp_dir, and it is removed along with the file.
        std::filesystem::remove_all(std::filesystem::path(path_).parent_path());
    }
    // Read in the parent once the child has exited, so every line of the dump is on disk.
    std::vector<std::string> lines() const { return vt::test::lines_of(vt::test::read_file(path_)); }

    std::string path_;
};

// In the child: pushes the frame's events, drains and checks the counts.
void frame(std::uint64_t number, std::initializer_list<AudioEvent> events, int psg_expected)
{
    // The frame number shows up as the f= field of each dump line.
    g_snd_frame = number;
    for (const AudioEvent& e : events) audio_event_push(e.stamp, e.kind, e.value);
    const Counts c = drain();
    if (c.psg != psg_expected) {
        std::fprintf(stderr, "frame %llu: %d PSG samples, not %d\n", static_cast<unsigned long long>(number), c.psg,
                     psg_expected);
        // _exit gives a code other than 0 that EXPECT_EXIT catches, and it skips the exit
        // handlers.
        _exit(1);
    }
}

TEST_F(AppliedDump, WritesApplyInTimeOrderWithAddressWritesBesideTheirData)
{
    // With every switch unset the child prints nothing, hence "^$". Writes are applied in stamp
    // order: the PSG write at 1,200 comes first, and the address write at 1,000 moves to 1,300
    // beside its data. pi is the write's place in push order within its frame.
    EXPECT_EXIT(
        {
            setenv("KESTRON_AUDIO_APPLIEDDUMP", path_.c_str(), 1);
            unsetenv("KESTRON_MIXER_NO_SPREAD");
            unsetenv("KESTRON_MIXER_NO_PAIRGUARD");
            unsetenv("KESTRON_MIXER_NO_LEFTOVER");
            unsetenv("KESTRON_MIXER_NO_CLAMP");
            audio_event_queue_reset();
            audio_mixer_init();
            frame(1, {{1000, 0, 0x28, {}}, {1200, 4, 0x9F, {}}, {1300, 1, 0xF0, {}}}, 3732);
            frame(2, {{k_span + 120, 3, 0x55, {}}}, 3732);
            frame(3, {}, 3732);
            // An address write followed by another of its port before any
            // data keeps its own stamp; so does one of the other port.
            frame(4, {{10, 2, 0x30, {}}, {20, 0, 0x2B, {}}, {30, 2, 0x31, {}}, {40, 3, 0x07, {}}}, 3732);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "^$");
    // The write pushed in frame 2 at k_span + 120 is carried and applied in frame 3 at 120. Frame
    // 2 applies nothing.
    EXPECT_THAT(lines(), ::testing::ElementsAre("f=1 APP PSG $9F cyc=1200 pi=1",   //
                                                "f=1 APP FM  p0 $28 cyc=1300 pi=0",  //
                                                "f=1 APP FM  p1 $F0 cyc=1300 pi=2",  //
                                                "f=3 APP FM  p3 $55 cyc=120 pi=0",   //
                                                "f=4 APP FM  p2 $30 cyc=10 pi=0",    //
                                                "f=4 APP FM  p0 $2B cyc=20 pi=1",    //
                                                "f=4 APP FM  p2 $31 cyc=40 pi=2",    //
                                                "f=4 APP FM  p3 $07 cyc=40 pi=3"));
}

TEST_F(AppliedDump, SwitchesTurnOffSpreadPairGuardAndLeftoverDrop)
{
    // "1", "yes" and "2" turn their switches on, and "0" leaves no_clamp off, as the toggle line
    // reports. Here the PSG keeps its remainder from frame to frame, so the counts go 3,733, 3,732
    // and 3,733 rather than 3,732 each time.
    EXPECT_EXIT(
        {
            setenv("KESTRON_AUDIO_APPLIEDDUMP", path_.c_str(), 1);
            setenv("KESTRON_MIXER_NO_SPREAD", "1", 1);
            setenv("KESTRON_MIXER_NO_PAIRGUARD", "yes", 1);
            setenv("KESTRON_MIXER_NO_LEFTOVER", "2", 1);
            setenv("KESTRON_MIXER_NO_CLAMP", "0", 1);
            audio_event_queue_reset();
            audio_mixer_init();
            // Applied in this drain: the PSG runs on to 896,000 (3,733
            // samples) and keeps its remainder of 80 clocks.
            frame(1, {{1000, 0, 0x28, {}}, {1200, 4, 0x9F, {}}, {1300, 1, 0xF0, {}}, {896000, 4, 0xBF, {}}},
                  3733);
            if (audio_event_count() != 0) _exit(2);
            frame(2, {}, 3732);  // 895,860 clocks: remainder 180
            frame(3, {}, 3733);  // 895,960 clocks: remainder 40
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "^\\[MIXER-TOGGLE\\] no_spread=1 no_pairguard=1 no_leftover=1 no_clamp=0\n$");
    // With the pair guard off, the address write is applied at its own stamp of 1,000. The write
    // at 896,000 lies past the span but is still applied in this drain.
    EXPECT_THAT(lines(), ::testing::ElementsAre("f=1 APP FM  p0 $28 cyc=1000 pi=0",  //
                                                "f=1 APP PSG $9F cyc=1200 pi=1",     //
                                                "f=1 APP FM  p1 $F0 cyc=1300 pi=2",  //
                                                "f=1 APP PSG $BF cyc=896000 pi=3"));
}

TEST_F(AppliedDump, AnUnwritableDumpIsReportedOnceAndTheDrainGoesOn)
{
    // The error line appears once over two frames, and both drains still return their full PSG
    // counts.
    EXPECT_EXIT(
        {
            setenv("KESTRON_AUDIO_APPLIEDDUMP", "/nonexistent-folder/applied.txt", 1);
            audio_mixer_init();
            frame(1, {{100, 4, 0x9F, {}}}, 3732);
            frame(2, {{100, 4, 0xBF, {}}}, 3732);
            _exit(0);
        },
        ::testing::ExitedWithCode(0),
        "^\\[sound\\] KESTRON_AUDIO_APPLIEDDUMP: cannot write /nonexistent-folder/applied.txt\n$");
}

}  // namespace
