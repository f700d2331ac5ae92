// The resampling bridge: its settings checks, the preroll and the fades,
// the fill controller's dead band and limits, overflow drops and the
// concealment of a dry ring.
#include "sound/audio_bridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The bridge's input rate, the same 223,721 Hz that names the WAV capture's rate.
constexpr double k_rate = 223721;

// Owns one bridge state: rab_init in the constructor, rab_free in the destructor. Copying is
// deleted so that one state is never freed twice.
struct Bridge {
    RabState s;
    explicit Bridge(RabConfig cfg = {})
    {
        const int rc = rab_init(&s, &cfg);
        // EXPECT rather than ASSERT, since a constructor cannot return early.
        EXPECT_EQ(rc, 0);
    }
    ~Bridge() { rab_free(&s); }
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // n stereo frames of a constant level.
    void push_level(int n, std::int16_t left, std::int16_t right)
    {
        std::vector<std::int16_t> v(2 * std::size_t(n));
        for (int i = 0; i < n; ++i) v[2 * i] = left, v[2 * i + 1] = right;
        rab_push(&s, v.data(), n);
    }
    std::vector<std::int16_t> pull(int n)
    {
        std::vector<std::int16_t> v(2 * std::size_t(n));
        rab_pull(&s, v.data(), n);
        return v;
    }
};

// Frames for a fill of `ms` ahead of the initial read position.
int frames_for(double ms) { return int(std::ceil(ms * k_rate / 1000)) + 15; }

TEST(Bridge, SettingsAreChecked)
{
    RabState s;
    const struct {
        const char* what;
        void (*change)(RabConfig&);
        int code;
    } cases[] = {
        {"defaults", [](RabConfig&) {}, 0},
        {"mono", [](RabConfig& c) { c.channels = 1; }, 0},
        {"3 channels", [](RabConfig& c) { c.channels = 3; }, 2},
        {"0 channels", [](RabConfig& c) { c.channels = 0; }, 2},
        {"31 taps", [](RabConfig& c) { c.taps = 31; }, 3},
        {"2 taps", [](RabConfig& c) { c.taps = 2; }, 3},
        {"8 phases", [](RabConfig& c) { c.phases = 8; }, 4},
        {"input rate 0", [](RabConfig& c) { c.input_rate = 0; }, 5},
        {"output rate -48000", [](RabConfig& c) { c.output_rate = -48000; }, 5},
        {"output rate NaN", [](RabConfig& c) { c.output_rate = std::numeric_limits<double>::quiet_NaN(); }, 5},
        {"input rate infinite", [](RabConfig& c) { c.input_rate = std::numeric_limits<double>::infinity(); }, 5},
    };
    // The codes: 1 for a null pointer, 2 for a channel count other than 1 or 2, 3 for the tap
    // counts tried, 4 for 8 phases, and 5 for a rate that is zero, negative or not finite.
    for (const auto& c : cases) {
        RabConfig cfg;
        c.change(cfg);
        const int rc = rab_init(&s, &cfg);
        EXPECT_EQ(rc, c.code) << c.what;
        if (rc == 0) {
            // The capacity is the same whether the bridge runs in mono or stereo.
            EXPECT_EQ(s.capacity, 53727) << c.what;
            rab_free(&s);
        }
    }
    RabConfig cfg;
    EXPECT_EQ(rab_init(nullptr, &cfg), 1);
    EXPECT_EQ(rab_init(&s, nullptr), 1);
}

TEST(Bridge, SilentUntil200MsAreBufferedThenFadesInOver3Ms)
{
    Bridge b;
    // Two frames short of the preroll: even 500 frames pulled give silence, and the bridge does
    // not start.
    b.push_level(frames_for(200) - 2, 16384, -8192);
    for (std::int16_t v : b.pull(500)) ASSERT_EQ(v, 0);
    EXPECT_FALSE(b.s.started);
    b.push_level(2, 16384, -8192);
    const std::vector<std::int16_t> out = b.pull(300);
    EXPECT_TRUE(b.s.started);
    // The gain rises by 1/144 a frame at 48,000 Hz; each phase of the
    // filter has unit gain, so the level comes through whole.
    for (int n = 0; n < 300; ++n) {
        const double g = std::min(1.0, (n + 1) / 144.0);
        ASSERT_NEAR(out[2 * n], 16384 * g, 1.0) << n;
        ASSERT_NEAR(out[2 * n + 1], -8192 * g, 1.0) << n;
    }
    // The 500 silent frames count as pulled too: 500 + 300 = 800.
    EXPECT_EQ(b.s.frames_pulled, 800u);
    EXPECT_EQ(b.s.underruns, 0u);
}

TEST(Bridge, InsideTheDeadBandTheErrorAndTheAdjustmentDecay)
{
    Bridge b;
    b.push_level(20000, 100, 100);
    // The fill is set to exactly 50 ms by moving the read position, with a smoothed error and an
    // adjustment already in place, so that only their decay is measured.
    b.s.read_pos = double(b.s.write_pos) - 50 * k_rate / 1000;  // exactly 50 ms
    b.s.smoothed_error = 0.1;
    b.s.adjustment = 0.004;
    double error = b.s.smoothed_error, adjust = b.s.adjustment;
    for (int i = 0; i < 40; ++i) {  // each pull takes about 4.7 frames: still within 1 ms
        b.pull(1);
        // Each pull shrinks the error by the same factor, 1 − 12/87, and lowers the adjustment by
        // no more than 0.00009.
        ASSERT_NEAR(b.s.smoothed_error, error * (1 - 12.0 / 87), 1e-12) << i;
        ASSERT_LT(b.s.adjustment, adjust) << i;
        ASSERT_GE(b.s.adjustment, adjust - 0.00009 - 1e-15) << i;
        error = b.s.smoothed_error;
        adjust = b.s.adjustment;
    }
    EXPECT_LT(b.s.adjustment, 0.004 - 40 * 0.00009 + 1e-12);
    // The step in input frames per output frame is 223,721 / 48,000 ≈ 4.661, scaled by 1 plus the
    // adjustment.
    EXPECT_NEAR(b.s.step, k_rate / 48000 * (1 + b.s.adjustment), 1e-12);
}

TEST(Bridge, TheAdjustmentStaysWithinHalfAPercentAndMovesSlowly)
{
    const struct {
        const char* what;
        int frames;
        double limit;
    } cases[] = {{"far above the target", frames_for(200), 0.005}, {"far below it", frames_for(10), -0.005}};
    for (const auto& c : cases) {
        Bridge b;
        b.push_level(c.frames, 100, 100);
        double previous = 0;
        for (int i = 0; i < 200; ++i) {
            b.pull(1);
            ASSERT_LE(std::fabs(b.s.adjustment), 0.005) << c.what << " " << i;
            ASSERT_LE(std::fabs(b.s.adjustment - previous), 0.00009 + 1e-15) << c.what << " " << i;
            EXPECT_EQ(b.s.last_adjustment, b.s.adjustment);
            previous = b.s.adjustment;
        }
        EXPECT_NEAR(b.s.adjustment, c.limit, 1e-15) << c.what;
    }
}

TEST(Bridge, EveryFrameThatDoesNotFitCountsOneOverflowDrop)
{
    Bridge b;
    // The ring holds capacity − 1 frames, counted from the read position at 15.
    const int fits = int(b.s.capacity - 1) + 15;  // ahead of the read position at 15
    b.push_level(fits, 1, 1);
    EXPECT_EQ(b.s.overflow_drops, 0u);
    b.push_level(86, 2, 2);
    EXPECT_EQ(b.s.overflow_drops, 86u);
    // Each dropped frame moves the read position on by one, and the pushed count includes the
    // dropped frames.
    EXPECT_EQ(b.s.read_pos, 15.0 + 86);
    EXPECT_EQ(b.s.frames_pushed, std::uint64_t(fits + 86));
    rab_reset(&b.s);
    EXPECT_EQ(b.s.overflow_drops, 0u);
    EXPECT_EQ(b.s.write_pos, 0u);
    // rab_reset clears the drops and the write position, and puts the read position back to 15.
    EXPECT_EQ(b.s.read_pos, 15.0);
}

// A started bridge pulled past its data.
struct Dry {
    // The period the loop chose, the concealment events, and the underruns after the ring ran dry.
    std::uint64_t period, events, underruns;
};

Dry run_dry(Bridge& b, const std::vector<std::int16_t>& frames, int pulls)
{
    rab_push(&b.s, frames.data(), int(frames.size() / 2));
    // 1,024-frame pulls; 12 of them at about 4.66 input frames per output frame ask for about
    // 57,000 frames, more than the 46,000 pushed, so the ring runs dry.
    for (int i = 0; i < pulls; ++i) b.pull(1024);
    return {std::uint64_t(b.s.loop_period), b.s.conceal_events, b.s.underruns};
}

std::vector<std::int16_t> periodic(int frames, int period)
{
    std::vector<std::int16_t> v(2 * std::size_t(frames));
    // A sawtooth from −10,000 that rises by 20,000 / period each frame and repeats every `period`
    // frames; with period 2,000, frame 1,000 is 0.
    for (int i = 0; i < frames; ++i) v[2 * i] = v[2 * i + 1] = std::int16_t((i % period) * 20000 / period - 10000);
    return v;
}

TEST(Bridge, ADryRingLoopsTheLastPeriodHeard)
{
    const struct {
        const char* what;
        std::vector<std::int16_t> frames;
        std::uint64_t period;
    } cases[] = {
        {"every lag alike: the shortest", std::vector<std::int16_t>(2 * 46000, 0), 1118},
        {"a 2,000-frame period", periodic(46000, 2000), 2000},
        {"a 4,321-frame period", periodic(46000, 4321), 4321},
    };
    for (const auto& c : cases) {
        Bridge b;
        const Dry d = run_dry(b, c.frames, 12);  // 12,288 frames out: about 57,000 in
        EXPECT_EQ(d.period, c.period) << c.what;
        EXPECT_EQ(d.events, 1u) << c.what;
        EXPECT_EQ(d.underruns, 0u) << c.what;
        EXPECT_GT(b.s.concealed_frames, 0u) << c.what;
        EXPECT_TRUE(b.s.concealing) << c.what;
        // Data again: concealment ends and the read position goes on.
        const double read = b.s.read_pos;
        // New data ends the concealment on the next pull, and reading goes on from past where it
        // stopped.
        b.push_level(100, 0, 0);
        b.pull(1);
        EXPECT_FALSE(b.s.concealing) << c.what;
        EXPECT_GT(b.s.read_pos, read) << c.what;
    }
}

TEST(Bridge, FewerThan37FramesEverPushedHoldAndFadeOut)
{
    RabConfig cfg;
    // 0.05 ms × 223,721 / 1000 = 11.19, rounded up to 12 frames.
    cfg.preroll_ms = cfg.target_fill_ms = 0.05;  // starts with 12 frames ahead
    const struct {
        int frames;
        bool conceals;
    } cases[] = {{36, false}, {37, true}};
    for (const auto& c : cases) {
        Bridge b(cfg);
        b.push_level(c.frames, 16000, 16000);
        std::vector<std::int16_t> out = b.pull(400);
        EXPECT_TRUE(b.s.started) << c.frames;
        // 37 frames pushed are enough for one concealment event with no underrun. At 36 the bridge
        // records underruns and fades to zero instead.
        EXPECT_EQ(b.s.conceal_events, c.conceals ? 1u : 0u) << c.frames;
        EXPECT_EQ(b.s.underruns > 0, !c.conceals) << c.frames;
        if (!c.conceals) {
            EXPECT_EQ(out.back(), 0) << c.frames;  // faded out
        }
    }
}

}  // namespace
