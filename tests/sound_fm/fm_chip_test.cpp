// Behaviour of the FM chip core on short register programs.
#include "sound/fm_chip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kRate = 53267.0;
constexpr int kPeak = 8160;   // full-scale positive DAC code (255) x 32
constexpr int kTrough = -8192;

// Register offset of an operator given in chain order S1..S4.
constexpr uint8_t kOpOffset[4] = {0x0, 0x8, 0x4, 0xC};

struct Fm {
    FmChip chip;
    FmChip::Output stage = FmChip::Output::ym3438;

    void w(unsigned part, uint8_t r, uint8_t v) {
        chip.write(static_cast<uint8_t>(part * 2), r);
        chip.write(static_cast<uint8_t>(part * 2 + 1), v);
    }
    void ch_reg(unsigned ch, uint8_t base, uint8_t v) {
        w(ch / 3, static_cast<uint8_t>(base + ch % 3), v);
    }
    void op_reg(unsigned ch, unsigned op, uint8_t base, uint8_t v) {
        ch_reg(ch, static_cast<uint8_t>(base + kOpOffset[op]), v);
    }
    void freq(unsigned ch, unsigned fnum, unsigned block) {
        ch_reg(ch, 0xA4, static_cast<uint8_t>((block << 3) | (fnum >> 8)));
        ch_reg(ch, 0xA0, static_cast<uint8_t>(fnum & 0xFF));
    }
    // A plain voice: MUL 1, TL 0, instant attack, no decay, fastest release.
    void voice(unsigned ch, unsigned alg, unsigned fb = 0) {
        ch_reg(ch, 0xB0, static_cast<uint8_t>((fb << 3) | alg));
        ch_reg(ch, 0xB4, 0xC0);
        for (unsigned op = 0; op < 4; ++op) {
            op_reg(ch, op, 0x30, 0x01);
            op_reg(ch, op, 0x40, 0x00);
            op_reg(ch, op, 0x50, 0x1F);
            op_reg(ch, op, 0x60, 0x00);
            op_reg(ch, op, 0x70, 0x00);
            op_reg(ch, op, 0x80, 0x0F);
            op_reg(ch, op, 0x90, 0x00);
        }
    }
    // A tone of about 1,500 Hz (35 samples a period) whose key code (7)
    // adds nothing to the envelope rates at key scaling 0.
    void probe_tone(unsigned ch) {
        op_reg(ch, 0, 0x30, 0x0F);
        freq(ch, 2000, 1);
    }
    void key(unsigned ch, unsigned mask) {
        w(0, 0x28, static_cast<uint8_t>((mask << 4) | (ch < 3 ? ch : ch + 1)));
    }
    // Left channel of n samples.
    std::vector<int> run(size_t n) {
        std::vector<int> v(n);
        int32_t s[2];
        for (auto& x : v) {
            chip.generate(s, stage);
            x = s[0];
        }
        return v;
    }
};

int positive_crossings(const std::vector<int>& v) {
    int n = 0;
    for (size_t i = 1; i < v.size(); ++i) n += v[i - 1] < 0 && v[i] >= 0;
    return n;
}

double expected_hz(unsigned fnum, unsigned block, unsigned mul) {
    double inc = ((fnum << block) >> 1) * (mul ? mul : 0.5);
    return inc * kRate / (1 << 20);
}

constexpr size_t kWin = 48;  // envelope window, over one probe tone period

// Peak absolute value in each window of w samples.
std::vector<int> envelope(const std::vector<int>& v, size_t w) {
    std::vector<int> e;
    for (size_t i = 0; i + w <= v.size(); i += w) {
        int m = 0;
        for (size_t j = i; j < i + w; ++j) m = std::max(m, std::abs(v[j]));
        e.push_back(m);
    }
    return e;
}

// Magnitude of harmonic k of a signal whose period is exactly p samples.
double harmonic(const std::vector<int>& v, double p, int k) {
    double re = 0, im = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        double a = 2 * M_PI * k * static_cast<double>(i) / p;
        re += v[i] * std::cos(a);
        im += v[i] * std::sin(a);
    }
    return std::hypot(re, im) / static_cast<double>(v.size());
}

TEST(FmChip, LoneOperatorIsASineOfTheProgrammedFrequencyAtFullScale) {
    struct Case { unsigned fnum, block, mul; };
    const Case cases[] = {{1000, 4, 1}, {617, 3, 1}, {1200, 5, 3}, {800, 4, 0}, {2047, 2, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "fnum " << c.fnum << " block " << c.block << " mul " << c.mul);
        Fm fm;
        fm.voice(0, 7);
        fm.op_reg(0, 0, 0x30, static_cast<uint8_t>(c.mul));
        fm.freq(0, c.fnum, c.block);
        fm.key(0, 0x1);
        auto v = fm.run(53267);
        EXPECT_NEAR(positive_crossings(v), expected_hz(c.fnum, c.block, c.mul), 1.5);
        EXPECT_EQ(*std::max_element(v.begin(), v.end()), kPeak);
        EXPECT_EQ(*std::min_element(v.begin(), v.end()), kTrough);
    }
}

TEST(FmChip, FrequencyHighByteTakesEffectWithTheLowByte) {
    Fm fm;
    fm.voice(0, 7);
    fm.freq(0, 1000, 4);
    fm.key(0, 0x1);
    fm.run(100);
    fm.ch_reg(0, 0xA4, (5 << 3) | (1000 >> 8));  // latched only
    EXPECT_NEAR(positive_crossings(fm.run(53267)), expected_hz(1000, 4, 1), 1.5);
    fm.ch_reg(0, 0xA0, 1000 & 0xFF);
    EXPECT_NEAR(positive_crossings(fm.run(53267)), expected_hz(1000, 5, 1), 1.5);
}

TEST(FmChip, TotalLevelAttenuatesInThreeQuarterDecibelSteps) {
    for (unsigned tl : {0u, 1u, 8u, 16u, 24u, 40u}) {
        SCOPED_TRACE(tl);
        Fm fm;
        fm.voice(0, 7);
        fm.op_reg(0, 0, 0x40, static_cast<uint8_t>(tl));
        fm.freq(0, 1000, 4);
        fm.key(0, 0x1);
        auto v = fm.run(2000);
        double want = 8168.0 * std::pow(10.0, -0.75 * tl / 20.0);
        int peak = *std::max_element(v.begin(), v.end());
        EXPECT_NEAR(peak, want, 0.01 * want + 32);  // 9-bit DAC resolution
    }
    Fm fm;  // TL 127 is silent
    fm.voice(0, 7);
    fm.op_reg(0, 0, 0x40, 127);
    fm.freq(0, 1000, 4);
    fm.key(0, 0x1);
    auto v = fm.run(1000);
    EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](int x) { return x == 0; }));
}

// Envelope timing: decay to -24 dB (256 envelope steps) and release to
// silence, with one envelope tick per three samples.
TEST(FmChip, DecayAndReleaseTimesFollowTheRate) {
    struct Case { uint8_t d1r; double samples; };  // samples to reach -24 dB
    const Case decays[] = {{20, 3072}, {22, 1536}, {24, 768}, {26, 384}, {28, 192}};
    for (const auto& c : decays) {
        SCOPED_TRACE(static_cast<int>(c.d1r));
        Fm fm;
        fm.voice(0, 7);
        fm.op_reg(0, 0, 0x60, c.d1r);
        fm.op_reg(0, 0, 0x80, 0xFF);  // SL 15: decay all the way
        fm.probe_tone(0);
        fm.key(0, 0x1);
        auto e = envelope(fm.run(8000), kWin);
        const int minus24 = static_cast<int>(8168 / std::pow(10.0, 24 / 20.0));
        size_t i = 0;
        while (i < e.size() && e[i] > minus24) ++i;
        EXPECT_NEAR(i * double(kWin), c.samples, 0.06 * c.samples + 24);
    }
    // Release: RR 12 (rate 50, 1.5 steps a tick) reaches silence from full
    // level in about 2,050 samples; the level is held while the key is on.
    Fm fm;
    fm.voice(0, 7);
    fm.op_reg(0, 0, 0x80, 0x0C);
    fm.probe_tone(0);
    fm.key(0, 0x1);
    auto held = envelope(fm.run(4000), kWin);
    EXPECT_TRUE(std::all_of(held.begin(), held.end(), [](int x) { return x >= 7800; }));
    fm.key(0, 0x0);
    auto e = envelope(fm.run(4000), kWin);
    size_t i = 0;
    while (i < e.size() && e[i] > 0) ++i;
    EXPECT_NEAR(i * double(kWin), 2046 * 0.82, 250);  // output reaches 0 near step 830
    EXPECT_EQ(e.back(), 0);
}

TEST(FmChip, AttackTimeHalvesEveryTwoRateSteps) {
    auto attack_samples = [](uint8_t ar) {
        Fm fm;
        fm.voice(0, 7);
        fm.op_reg(0, 0, 0x50, ar);
        fm.probe_tone(0);
        fm.key(0, 0x1);
        auto e = envelope(fm.run(40000), kWin);
        size_t i = 0;
        while (i < e.size() && e[i] < 7200) ++i;  // within -1 dB
        return i * double(kWin);
    };
    double t20 = attack_samples(20), t22 = attack_samples(22), t24 = attack_samples(24);
    EXPECT_GT(t24, 100);
    EXPECT_NEAR(t20 / t22, 2.0, 0.25);
    EXPECT_NEAR(t22 / t24, 2.0, 0.25);
    EXPECT_EQ(attack_samples(31), 0);
}

TEST(FmChip, FeedbackAddsHarmonicsToTheFirstOperatorOnly) {
    const double period = 32.0;  // fnum 1024 block 6: inc 32768, 32 samples
    double prev = -1;
    for (unsigned fb = 0; fb <= 6; ++fb) {
        SCOPED_TRACE(fb);
        Fm fm;
        fm.voice(0, 7, fb);
        fm.freq(0, 1024, 6);
        fm.key(0, 0x1);
        fm.run(64);
        auto v = fm.run(32 * 64);
        double ratio = harmonic(v, period, 2) / harmonic(v, period, 1);
        if (fb == 0) {
            EXPECT_LT(ratio, 0.01);
        }
        EXPECT_GT(ratio, prev);
        prev = ratio;
        // The same feedback leaves a lone S2 a pure sine.
        Fm other;
        other.voice(0, 7, fb);
        other.freq(0, 1024, 6);
        other.key(0, 0x2);
        other.run(64);
        auto u = other.run(32 * 64);
        EXPECT_LT(harmonic(u, period, 2) / harmonic(u, period, 1), 0.01);
    }
}

// Routing of the eight algorithms: with only the operators of a set S
// sounding (the others at TL 127), an operator of S changes the output
// exactly when a path of S leads from it to a carrier.
TEST(FmChip, AlgorithmRouting) {
    struct Alg { uint8_t carriers; std::vector<std::pair<int, int>> edges; };
    const Alg algs[8] = {
        {0x8, {{0, 1}, {1, 2}, {2, 3}}}, {0x8, {{0, 2}, {1, 2}, {2, 3}}},
        {0x8, {{0, 3}, {1, 2}, {2, 3}}}, {0x8, {{0, 1}, {1, 3}, {2, 3}}},
        {0xA, {{0, 1}, {2, 3}}},         {0xE, {{0, 1}, {0, 2}, {0, 3}}},
        {0xE, {{0, 1}}},                 {0xF, {}},
    };
    auto render = [](unsigned alg, unsigned set) {
        Fm fm;
        fm.voice(0, alg);
        for (unsigned op = 0; op < 4; ++op)
            fm.op_reg(0, op, 0x40, (set >> op) & 1 ? 0 : 127);
        fm.op_reg(0, 1, 0x30, 0x02);  // distinct multiples keep paths apart
        fm.op_reg(0, 2, 0x30, 0x03);
        fm.freq(0, 600, 4);
        fm.key(0, 0xF);
        return fm.run(400);
    };
    for (unsigned alg = 0; alg < 8; ++alg) {
        const Alg& a = algs[alg];
        for (unsigned set = 0; set < 16; ++set) {
            // Operators of the set that reach a carrier through the set.
            unsigned live = a.carriers & set;
            for (int pass = 0; pass < 4; ++pass)
                for (auto [from, to] : a.edges)
                    if ((set >> from & 1) && (live >> to & 1)) live |= 1u << from;
            auto full = render(alg, set);
            for (unsigned op = 0; op < 4; ++op) {
                if (!(set >> op & 1)) continue;
                SCOPED_TRACE(testing::Message() << "alg " << alg << " set " << set << " op " << op);
                bool changes = render(alg, set & ~(1u << op)) != full;
                EXPECT_EQ(changes, (live >> op & 1) != 0);
            }
        }
    }
}

TEST(FmChip, DacReplacesChannelSixAndFollowsItsPanning) {
    Fm fm;
    fm.voice(5, 7);
    fm.freq(5, 1000, 4);
    fm.key(5, 0xF);
    auto fm_only = fm.run(200);
    EXPECT_NE(*std::max_element(fm_only.begin(), fm_only.end()), 0);
    fm.w(0, 0x2A, 0xC0);
    fm.w(0, 0x2B, 0x80);
    fm.w(1, 0xB6, 0x80);  // channel 6 left only
    int32_t s[2];
    for (int i = 0; i < 100; ++i) {
        fm.chip.generate(s, FmChip::Output::ym3438);
        ASSERT_EQ(s[0], (0xC0 - 128) * 64);
        ASSERT_EQ(s[1], 0);
    }
    fm.w(0, 0x2A, 0x00);
    fm.chip.generate(s, FmChip::Output::ym3438);
    EXPECT_EQ(s[0], -8192);
    fm.w(0, 0x2B, 0x00);  // FM again
    auto back = fm.run(200);
    EXPECT_NE(*std::max_element(back.begin(), back.end()), *std::min_element(back.begin(), back.end()));
}

TEST(FmChip, Panning) {
    struct Case { uint8_t b4; bool left, right; };
    const Case cases[] = {{0xC0, true, true}, {0x80, true, false}, {0x40, false, true}, {0x00, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.b4));
        for (unsigned ch : {1u, 4u}) {
            Fm fm;
            fm.voice(ch, 7);
            fm.ch_reg(ch, 0xB4, c.b4);
            fm.freq(ch, 1000, 4);
            fm.key(ch, 0x1);
            int lmax = 0, rmax = 0;
            int32_t s[2];
            for (int i = 0; i < 500; ++i) {
                fm.chip.generate(s, FmChip::Output::ym3438);
                lmax = std::max(lmax, std::abs(s[0]));
                rmax = std::max(rmax, std::abs(s[1]));
            }
            EXPECT_EQ(lmax == kPeak || lmax == -kTrough, c.left);
            EXPECT_EQ(rmax == kPeak || rmax == -kTrough, c.right);
            EXPECT_EQ(lmax == 0, !c.left);
            EXPECT_EQ(rmax == 0, !c.right);
        }
    }
}

TEST(FmChip, LfoAmplitudeModulation) {
    struct Case { uint8_t ams; bool am_on; double depth_db; };
    const Case cases[] = {{3, true, 11.8}, {2, true, 5.9}, {1, true, 1.4}, {0, true, 0}, {3, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ams " << int(c.ams) << " am " << c.am_on);
        Fm fm;
        fm.voice(0, 7);
        fm.w(0, 0x22, 0x08 | 5);  // LFO on, ~9.6 Hz
        fm.ch_reg(0, 0xB4, static_cast<uint8_t>(0xC0 | c.ams << 4));
        fm.op_reg(0, 0, 0x60, c.am_on ? 0x80 : 0x00);
        fm.probe_tone(0);
        fm.key(0, 0x1);
        auto e = envelope(fm.run(12000), kWin);
        int hi = *std::max_element(e.begin(), e.end()), lo = *std::min_element(e.begin(), e.end());
        double db = 20 * std::log10(static_cast<double>(hi) / lo);
        EXPECT_NEAR(db, c.depth_db, 0.6);
    }
}

// AM attenuates by its full depth while the LFO is stopped (its position
// is held at 0, where the AM triangle is at its deepest): AMS 3 by 126
// envelope steps (11.8 dB), AMS 1 by 15 (1.4 dB). Started, the LFO begins
// there and reaches no attenuation half a cycle later.
TEST(FmChip, AmWithTheLfoStoppedAttenuatesByTheFullDepth) {
    auto peak_db = [](uint8_t ams, bool am_on, bool lfo, size_t from, size_t n) {
        Fm fm;
        fm.voice(0, 7);
        fm.w(0, 0x22, lfo ? 0x08 : 0x00);  // slowest LFO: 128 x 108 samples a cycle
        fm.ch_reg(0, 0xB4, static_cast<uint8_t>(0xC0 | ams << 4));
        fm.op_reg(0, 0, 0x60, am_on ? 0x80 : 0x00);
        fm.probe_tone(0);
        fm.key(0, 0x1);
        fm.run(from);
        auto v = fm.run(n);
        int hi = 0;
        for (int x : v) hi = std::max(hi, std::abs(x));
        return 20 * std::log10(hi / 8192.0);
    };
    const double plain = peak_db(3, false, false, 100, 2000);
    EXPECT_NEAR(plain - peak_db(3, true, false, 100, 2000), 126 * 0.09375, 0.1);
    EXPECT_NEAR(plain - peak_db(1, true, false, 100, 2000), 15 * 0.09375, 0.1);
    EXPECT_NEAR(plain - peak_db(0, true, false, 100, 2000), 0, 0.05);
    // Running: deepest at the start, none half a cycle on.
    EXPECT_NEAR(plain - peak_db(3, true, true, 100, 100), 126 * 0.09375, 0.3);
    EXPECT_NEAR(plain - peak_db(3, true, true, 64 * 108 - 50, 100), 0, 0.3);
}

// Frequency from the first and last rising zero crossings of a window,
// interpolated between samples.
double measured_hz(const std::vector<int>& v, size_t from, size_t n) {
    double first = -1, last = -1;
    int count = 0;
    for (size_t i = from + 1; i < from + n; ++i) {
        if (v[i - 1] < 0 && v[i] >= 0) {
            double t = (i - 1) + static_cast<double>(-v[i - 1]) / (v[i] - v[i - 1]);
            if (first < 0) first = t;
            last = t;
            ++count;
        }
    }
    return (count - 1) * kRate / (last - first);
}

TEST(FmChip, LfoPhaseModulation) {
    // Frequency in windows of half a PM step plateau (432 samples) over two
    // cycles of the slowest LFO (13,824 samples a cycle).
    auto range = [](uint8_t pms, bool lfo_on) {
        Fm fm;
        fm.voice(0, 7);
        fm.w(0, 0x22, lfo_on ? 0x08 : 0x00);
        fm.ch_reg(0, 0xB4, static_cast<uint8_t>(0xC0 | pms));
        fm.freq(0, 1800, 7);  // ~5,850 Hz
        fm.key(0, 0x1);
        auto v = fm.run(108 * 128 * 2);
        double lo = 1e9, hi = 0;
        for (size_t i = 0; i + 432 <= v.size(); i += 432) {
            double hz = measured_hz(v, i, 432);
            lo = std::min(lo, hz);
            hi = std::max(hi, hz);
        }
        return std::pair{lo, hi};
    };
    const double f = expected_hz(1800, 7, 1);
    auto [lo7, hi7] = range(7, true);  // +-80 cents: +-4.7 %
    EXPECT_NEAR(hi7 / f, 1.047, 0.004);
    EXPECT_NEAR(lo7 / f, 0.953, 0.004);
    auto [lo5, hi5] = range(5, true);  // +-20 cents: +-1.2 %
    EXPECT_NEAR(hi5 / f, 1.0116, 0.002);
    EXPECT_NEAR(lo5 / f, 0.9884, 0.002);
    for (auto [lo, hi] : {range(0, true), range(7, false)}) {
        EXPECT_NEAR(lo / f, 1.0, 0.0005);
        EXPECT_NEAR(hi / f, 1.0, 0.0005);
    }
}

// The steps of PM within an LFO quarter: at F-number 1200 the positions
// 0..7 raise the pitch by 0, 0, 27, 39, 53, 53, 66, 79 cents at PMS 7 and
// by 0, 0, 13, 20, 27, 27, 33, 40 at PMS 6 (each position lasts four LFO
// steps, 432 samples at the slowest rate).
TEST(FmChip, PhaseModulationStepsWithinAQuarter) {
    const double want[2][8] = {{0, 0, 27, 39, 53, 53, 66, 79}, {0, 0, 13, 20, 27, 27, 33, 40}};
    for (int row = 0; row < 2; ++row) {
        const uint8_t pms = row == 0 ? 7 : 6;
        SCOPED_TRACE(static_cast<int>(pms));
        Fm fm;
        fm.voice(0, 7);
        fm.w(0, 0x22, 0x08);
        fm.ch_reg(0, 0xB4, static_cast<uint8_t>(0xC0 | pms));
        fm.freq(0, 1200, 7);
        fm.key(0, 0x1);
        auto v = fm.run(8 * 432);
        const double f0 = expected_hz(1200, 7, 1);
        for (int k = 0; k < 8; ++k) {
            const double cents = 1200 * std::log2(measured_hz(v, 432 * k + 40, 352) / f0);
            EXPECT_NEAR(cents, want[row][k], 1.0) << "position " << k;
        }
    }
}

// SSG-EG: the eight shapes, seen as the level at the start and the levels
// long after key-on. D1R 20 gives one 48 dB sweep per 1,536 samples.
TEST(FmChip, SsgEnvelopeShapes) {
    enum Late { silent, loud, cycling };
    struct Case { uint8_t mode; bool starts_loud; Late late; };
    const Case cases[] = {
        {0x8, true, cycling},  {0x9, true, silent},  {0xA, true, cycling},  {0xB, true, loud},
        {0xC, false, cycling}, {0xD, false, loud},   {0xE, false, cycling}, {0xF, false, silent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Fm fm;
        fm.voice(0, 7);
        fm.op_reg(0, 0, 0x60, 20);
        fm.op_reg(0, 0, 0x80, 0xFF);
        fm.op_reg(0, 0, 0x90, c.mode);
        fm.probe_tone(0);
        fm.key(0, 0x1);
        auto e = envelope(fm.run(30000), kWin);
        EXPECT_EQ(e[1] > 6000, c.starts_loud);
        EXPECT_EQ(e[1] < 300, !c.starts_loud);
        auto late_lo = *std::min_element(e.begin() + 16000 / kWin, e.end());
        auto late_hi = *std::max_element(e.begin() + 16000 / kWin, e.end());
        switch (c.late) {
        case silent: EXPECT_EQ(late_hi, 0); break;
        case loud: EXPECT_GT(late_lo, 8000); break;
        case cycling: EXPECT_GT(late_hi, 6000); EXPECT_LT(late_lo, 300); break;
        }
    }
    // Alternating shapes sweep the other way on every second pass: 0x8 is a
    // saw (each pass falls), 0xA a triangle (falls, then rises).
    auto second_pass_rises = [](uint8_t mode) {
        Fm fm;
        fm.voice(0, 7);
        fm.op_reg(0, 0, 0x60, 20);
        fm.op_reg(0, 0, 0x80, 0xFF);
        fm.op_reg(0, 0, 0x90, mode);
        fm.probe_tone(0);
        fm.key(0, 0x1);
        auto e = envelope(fm.run(3072), kWin);  // two passes of 32 windows
        return e[32 + 25] > e[32 + 7];
    };
    EXPECT_FALSE(second_pass_rises(0x8));
    EXPECT_TRUE(second_pass_rises(0xA));
}

// SSG-EG shape 8 (repeated decay) restarts the operator's phase at 0 on
// each repeat, as a key-on does: every pass begins with the samples the
// note began with.
TEST(FmChip, SsgShapeEightRestartsThePhaseOnEachRepeat) {
    Fm fm;
    fm.voice(0, 7);
    fm.op_reg(0, 0, 0x60, 16);    // one pass in about 4,000 samples
    fm.op_reg(0, 0, 0x80, 0xFF);
    fm.op_reg(0, 0, 0x90, 0x08);
    fm.freq(0, 1000, 5);          // about 65 samples a period
    fm.key(0, 0x1);
    const auto v = fm.run(40000);
    // The note's first samples: phase 0 (code 0), then the rise.
    size_t start = 0;
    while (std::abs(v[start + 1]) < 500) ++start;
    ASSERT_EQ(v[start], 0);
    // A pass ends at -48 dB (a code or two); the next begins as the note did.
    int repeats = 0;
    for (size_t i = start + 100; i + 8 < v.size(); ++i) {
        bool quiet = true;
        for (size_t j = i - 16; j < i; ++j) quiet &= std::abs(v[j]) <= 100;
        if (!quiet || std::abs(v[i + 1]) < 500) continue;
        ++repeats;
        SCOPED_TRACE(i);
        for (size_t j = 0; j <= 8; ++j) EXPECT_NEAR(v[i + j], v[start + j], 0.05 * std::abs(v[start + j]) + 32);
        i += 100;
    }
    EXPECT_GE(repeats, 8);
}

// The F-number high-byte latch ($A4-$A6) is one for both parts: a part 2
// write between channel 1's $A4 and $A0 gives channel 1 the block of the
// part 2 write (F-number 617: block 6, 1002.98 Hz, not block 4, 250.75 Hz).
TEST(FmChip, HighByteLatchIsSharedByBothParts) {
    Fm fm;
    fm.voice(0, 7);
    fm.ch_reg(0, 0xA4, (4 << 3) | (617 >> 8));
    fm.ch_reg(3, 0xA4, (6 << 3) | (617 >> 8));
    fm.ch_reg(0, 0xA0, 617 & 0xFF);
    fm.key(0, 0x1);
    auto v = fm.run(53267);
    EXPECT_NEAR(measured_hz(v, 100, 53000), 1002.98, 0.02);
}

// The DAC, enabled before any data was written, puts out code 0.
TEST(FmChip, DacPutsOutCodeZeroBeforeItsFirstData) {
    FmChip chip;
    chip.write(0, 0x2B);
    chip.write(1, 0x80);
    int32_t s[2];
    chip.generate(s, FmChip::Output::ym3438);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[1], 0);
    chip.generate(s, FmChip::Output::ym2612);
    EXPECT_EQ(s[0], 24 * 32);
    chip.write(0, 0x2A);
    chip.write(1, 0x00);
    chip.generate(s, FmChip::Output::ym3438);
    EXPECT_EQ(s[0], -256 * 32);
}

TEST(FmChip, ChannelThreeSpecialModeGivesEachOperatorItsFrequency) {
    // $A2 600, $A9 (S1) 700, $AA (S2) 800, $A8 (S3) 900; S4 keeps $A2.
    const unsigned main_f = 600, per_op[4] = {700, 800, 900, main_f};
    for (bool special : {false, true}) {
        for (unsigned op = 0; op < 4; ++op) {
            SCOPED_TRACE(testing::Message() << "special " << special << " op " << op);
            Fm fm;
            fm.voice(2, 7);
            fm.w(0, 0x27, special ? 0x40 : 0x00);
            fm.freq(2, main_f, 5);
            const uint8_t lo_reg[3] = {0xA9, 0xAA, 0xA8};
            for (unsigned i = 0; i < 3; ++i) {
                fm.w(0, static_cast<uint8_t>(lo_reg[i] + 4), (5 << 3) | (per_op[i] >> 8));
                fm.w(0, lo_reg[i], per_op[i] & 0xFF);
            }
            fm.key(2, 1u << op);
            auto v = fm.run(53267);
            unsigned f = special ? per_op[op] : main_f;
            EXPECT_NEAR(positive_crossings(v), expected_hz(f, 5, 1), 1.5);
        }
    }
}

// The YM2612's ladder: per channel and side, a routed code comes out 4
// codes up when it is 0 or more and 3 codes down when negative; so a reset
// chip (six channels at code 0) sits 24 codes, 768 in the output's scale
// (code x 32), above zero on each side, where the YM3438 is silent.
TEST(FmChip, LadderStageOffsetAgainstTheCleanStage) {
    FmChip a, b;
    int32_t sa[2], sb[2];
    for (int i = 0; i < 4000; ++i) {
        a.generate(sa, FmChip::Output::ym2612);
        b.generate(sb, FmChip::Output::ym3438);
        ASSERT_EQ(sa[0], 24 * 32);
        ASSERT_EQ(sa[1], 24 * 32);
        ASSERT_EQ(sb[0], 0);
        ASSERT_EQ(sb[1], 0);
    }
    // A sine on one channel beside five silent ones.
    Fm x, y;
    for (Fm* f : {&x, &y}) {
        f->voice(0, 7);
        f->freq(0, 1000, 4);
        f->key(0, 0x1);
    }
    x.stage = FmChip::Output::ym2612;
    auto vx = x.run(2000), vy = y.run(2000);
    int below = 0;
    for (size_t i = 0; i < vx.size(); ++i) {
        ASSERT_EQ(vx[i] - vy[i], 5 * 4 * 32 + (vy[i] >= 0 ? 4 * 32 : -3 * 32));
        below += vy[i] < 0;
    }
    EXPECT_GT(below, 900);
}

// A channel panned away from a side still drives the ladder there: 4 codes
// of its code's sign, +4 or -4.
TEST(FmChip, ChannelPannedOffASideLeavesTheLadderSignalThere) {
    Fm x, y;
    for (Fm* f : {&x, &y}) {
        f->voice(0, 7);
        f->ch_reg(0, 0xB4, 0x80);  // left only
        f->freq(0, 1000, 4);
        f->key(0, 0x1);
    }
    int32_t sx[2], sy[2];
    int plus = 0, minus = 0;
    double energy = 0;
    for (int i = 0; i < 4000; ++i) {
        x.chip.generate(sx, FmChip::Output::ym2612);
        y.chip.generate(sy, FmChip::Output::ym3438);
        ASSERT_EQ(sy[1], 0);
        const int32_t sign = sy[0] >= 0 ? 4 : -4;  // the channel's code, seen on the left of the clean stage
        ASSERT_EQ(sx[1], 5 * 4 * 32 + sign * 32);
        ASSERT_EQ(sx[0], 5 * 4 * 32 + (sy[0] >= 0 ? sy[0] + 4 * 32 : sy[0] - 3 * 32));
        plus += sign > 0;
        minus += sign < 0;
        energy += double(sx[1] - 5 * 4 * 32) * (sx[1] - 5 * 4 * 32);
    }
    EXPECT_GT(plus, 1900);
    EXPECT_GT(minus, 1900);
    // +-4 codes: -36.1 dB re 8192.
    EXPECT_NEAR(10 * std::log10(energy / 4000 / (8192.0 * 8192.0)), -36.1, 0.05);
}

// A busy program touching every part of the chip.
void busy_program(Fm& fm) {
    fm.w(0, 0x22, 0x0E);
    fm.w(0, 0x27, 0x40);
    for (unsigned ch = 0; ch < 6; ++ch) {
        fm.voice(ch, ch + 1, ch);
        fm.ch_reg(ch, 0xB4, static_cast<uint8_t>(0xC0 | (ch & 3) << 4 | ch));
        for (unsigned op = 0; op < 4; ++op) {
            fm.op_reg(ch, op, 0x30, static_cast<uint8_t>((op * 3 + ch) & 0x7F));
            fm.op_reg(ch, op, 0x40, static_cast<uint8_t>(op * 9));
            fm.op_reg(ch, op, 0x50, static_cast<uint8_t>(0x40 | (20 + op + ch)));
            fm.op_reg(ch, op, 0x60, static_cast<uint8_t>(0x80 | (10 + ch)));
            fm.op_reg(ch, op, 0x70, 5);
            fm.op_reg(ch, op, 0x80, 0x47);
            fm.op_reg(ch, op, 0x90, ch == 1 ? 0x0A : 0);
        }
        fm.freq(ch, 500 + 97 * ch, 3 + ch % 3);
        fm.key(ch, 0xF);
    }
    fm.w(0, 0xAD, 0x22);
    fm.w(0, 0xA9, 0x40);
}

TEST(FmChip, SaveAndRestoreContinuesSampleForSample) {
    for (auto stage : {FmChip::Output::ym2612, FmChip::Output::ym3438}) {
        Fm a;
        a.stage = stage;
        busy_program(a);
        a.run(2500);
        a.ch_reg(0, 0xA4, 0x2C);  // a pending high byte and address latch
        a.chip.write(0, 0x28);
        std::vector<uint8_t> img = a.chip.save();
        ASSERT_LE(img.size(), FmChip::kMaxStateBytes);
        auto after = a.run(5000);

        Fm b;  // a different chip, mid-song
        b.stage = stage;
        busy_program(b);
        b.run(123);
        ASSERT_TRUE(b.chip.load(img));
        EXPECT_EQ(b.run(5000), after);
        EXPECT_EQ(b.chip.save(), a.chip.save());
        // The latched address and high byte survived too.
        a.chip.write(1, 0x01);
        b.chip.write(1, 0x01);
        a.ch_reg(0, 0xA0, 0x10);
        b.ch_reg(0, 0xA0, 0x10);
        EXPECT_EQ(a.run(3000), b.run(3000));
    }
}

// A chip reloaded from its own image before every sample (which drops what
// it keeps only to skip work, so that it takes every step in full) plays
// exactly as one that runs on, through key-ons, key-offs and operators
// coming to rest.
TEST(FmChip, ReloadedChipPlaysAsOneThatRunsOn) {
    Fm a, b;
    for (Fm* f : {&a, &b}) {
        busy_program(*f);
        for (unsigned ch = 0; ch < 6; ++ch)
            for (unsigned op = 0; op < 4; ++op) f->op_reg(ch, op, 0x80, static_cast<uint8_t>(0x30 | (ch + 9)));
    }
    std::vector<uint8_t> img;
    for (size_t n = 0; n < 24000; ++n) {
        b.chip.save(img);
        ASSERT_TRUE(b.chip.load(img));
        if (n % 6000 == 1500 || n % 6000 == 4500) {
            const unsigned mask = n % 6000 == 1500 ? 0x0 : 0xF;
            for (unsigned ch = 0; ch < 6; ++ch) {
                a.key(ch, mask);
                b.key(ch, mask);
            }
        }
        int32_t x[2], y[2];
        a.chip.generate(x, FmChip::Output::ym2612);
        b.chip.generate(y, FmChip::Output::ym2612);
        ASSERT_EQ(x[0], y[0]) << n;
        ASSERT_EQ(x[1], y[1]) << n;
    }
    EXPECT_EQ(a.chip.save(), b.chip.save());
}

TEST(FmChip, DamagedImagesAreRefusedAndChangeNothing) {
    Fm a;
    busy_program(a);
    a.run(700);
    const std::vector<uint8_t> img = a.chip.save();
    Fm b;
    busy_program(b);
    b.run(300);
    const std::vector<uint8_t> before = b.chip.save();

    std::vector<std::vector<uint8_t>> bad;
    bad.push_back({});
    bad.push_back(std::vector<uint8_t>(img.begin(), img.end() - 1));
    auto longer = img;
    longer.push_back(0);
    bad.push_back(longer);
    auto magic = img;
    magic[0] ^= 1;
    bad.push_back(magic);
    auto version = img;
    version[4] = 9;
    bad.push_back(version);
    auto level = img;  // last operator's envelope level beyond 10 bits
    level[level.size() - 4] = 0xFF;
    level[level.size() - 5] = 0xFF;
    bad.push_back(level);
    auto state = img;  // last operator's envelope phase
    state[state.size() - 3] = 7;
    bad.push_back(state);
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(b.chip.load(bad[i]));
        EXPECT_EQ(b.chip.save(), before);
    }
    EXPECT_FALSE(b.chip.load(nullptr, 10));

    // Every byte of the image set to values out of most fields' ranges: an
    // image is either refused whole, the chip unchanged, or taken whole, the
    // chip then saving exactly that image.
    int refused = 0;
    const FmChip pristine = b.chip;
    for (size_t i = 8; i < img.size(); ++i)
        for (uint8_t v : {uint8_t{0xFF}, uint8_t{0x80}, uint8_t{0x10}}) {
            auto damaged = img;
            damaged[i] = v;
            if (damaged == img) continue;
            SCOPED_TRACE(testing::Message() << "byte " << i << " = " << int(v));
            FmChip c = pristine;
            if (c.load(damaged)) {
                EXPECT_EQ(c.save(), damaged);
            } else {
                ++refused;
                EXPECT_EQ(c.save(), before);
            }
        }
    EXPECT_GT(refused, 300);
    EXPECT_TRUE(b.chip.load(img));
    EXPECT_EQ(b.chip.save(), img);
}

TEST(FmChip, InstancesAreDeterministicAndResetIsComplete) {
    Fm a, b;
    busy_program(a);
    busy_program(b);
    EXPECT_EQ(a.run(20000), b.run(20000));
    // Reset returns a used chip to the fresh chip's state and idle output.
    a.chip.reset();
    EXPECT_EQ(a.chip.save(), FmChip().save());
    int32_t s[2];
    a.chip.generate(s, FmChip::Output::ym2612);
    EXPECT_EQ(s[0], 24 * 32);
    // Writes to ports beyond 3 are ignored.
    Fm c;
    for (int p = 4; p < 256; ++p) c.chip.write(static_cast<uint8_t>(p), 0x28);
    EXPECT_EQ(c.chip.save(), FmChip().save());
}

}  // namespace

// A chip whose every operator is attenuated to silence takes a shortcut past
// the operators. Against a chip that keeps one loud operator on a channel
// panned off both sides (so it never takes it), the samples while muted and
// after the levels come back must be the same (on the clean stage, where a
// channel panned off adds nothing), with feedback and the algorithms in play.
TEST(FmChip, MutedChipPlaysOnAsOneThatComputesItsOperators) {
    {
        Fm a, b;
        for (Fm* f : {&a, &b}) {
            for (unsigned ch = 0; ch < 6; ++ch) {
                f->voice(ch, ch + (ch == 5 ? 2 : 0), ch + 1);
                f->freq(ch, 600 + 97 * ch, 3 + ch % 3);
                f->key(ch, 0xF);
            }
            f->ch_reg(5, 0xB4, 0x00);
            f->run(200);
            for (unsigned ch = 0; ch < 6; ++ch)
                for (unsigned op = 0; op < 4; ++op) f->op_reg(ch, op, 0x40, ch == 5 && op == 3 && f == &b ? 0 : 127);
        }
        EXPECT_EQ(a.run(300), b.run(300));
        for (Fm* f : {&a, &b}) {
            f->op_reg(5, 3, 0x40, 127);
            for (unsigned ch = 0; ch < 5; ++ch)
                for (unsigned op = 0; op < 4; ++op) f->op_reg(ch, op, 0x40, static_cast<uint8_t>(op * 9));
        }
        const auto x = a.run(500);
        EXPECT_EQ(x, b.run(500));
        EXPECT_NE(std::count(x.begin(), x.end(), x[0]), 500);
    }
}
