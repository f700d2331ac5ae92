// The core against the chip's recorded output: every register program in
// tests/data/fm/ runs through FmChip on both output stages and is compared
// with the recording by the measures and thresholds of that folder's README
// (correlation, level and share of identical values over spans of frames).
#include "sound/fm_chip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/rom_builder.h"

namespace {

// Folder of the recordings, taken from the FM_TEST_DATA macro; every file name below is built as
// kDir + "/" + program name + suffix.
const std::string kDir = FM_TEST_DATA;

// A half-open range of frames [begin, end); the test clamps end to the recording's length, so
// kWhole means "to the last frame".
struct Span {
    uint32_t begin, end;
};

// One row of checks: each span must reach every threshold that is set
// (negative: not checked) at one of the lags.
struct Check {
    std::vector<Span> spans;
    double corr = -1;       // minimum correlation
    double level = -1;      // maximum |level| in dB
    double identical = -1;  // minimum share of identical values
    // Lags are tried in order, and the first one at which every set threshold passes makes the
    // span pass; a lag of -3 compares core frame f with data frame f - 3.
    std::vector<int> lags = {0};
    // When true, the identical threshold must be reached by left and right separately instead of
    // by their average.
    bool per_side = false;  // identical share of each side on its own
};

struct Program {
    const char* name;
    std::vector<Check> checks;
};

// Lets gtest print a parameter as its program name instead of raw bytes.
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

constexpr uint32_t kWhole = 0xFFFFFFFF;  // end of a span that runs to the last frame

std::vector<Span> whole() { return {{0, kWhole}}; }

// count spans [first + step k, first + step k + len).
std::vector<Span> every(uint32_t first, uint32_t step, uint32_t len, unsigned count) {
    std::vector<Span> v;
    // The starts advance by step and each span is len long, e.g. every(400, 5000, 4400, 9) gives
    // [400, 4800), [5400, 9800) up to [40400, 44800); len below step leaves gaps between spans.
    for (unsigned k = 0; k < count; ++k) v.push_back({first + step * k, first + step * k + len});
    return v;
}

std::vector<Span> bounds(std::initializer_list<uint32_t> edges) {
    std::vector<Span> v;
    // Consecutive edges become adjacent spans, so n edges give n - 1 spans, e.g. {1000, 17000,
    // 28500} gives [1000, 17000) and [17000, 28500).
    for (auto it = edges.begin(); it + 1 != edges.end(); ++it) v.push_back({it[0], it[1]});
    return v;
}

// Spans that must reach a correlation and (when given) a level.
Check corr_level(std::vector<Span> spans, double corr, double level = -1) {
    Check c;
    c.spans = std::move(spans);
    c.corr = corr;
    c.level = level;
    return c;
}

// Spans of which a share of the values must be identical.
Check identical(std::vector<Span> spans, double share) {
    Check c;
    c.spans = std::move(spans);
    c.identical = share;
    return c;
}

// Returns a copy of c that is tried at the given lags instead of {0}.
Check at_lags(Check c, std::vector<int> lags) {
    c.lags = std::move(lags);
    return c;
}

// The README's table of checks per program.
std::vector<Program> programs() {
    const std::vector<Span> all = whole();
    Check fb_level;
    fb_level.spans = all;
    fb_level.level = 0.05;
    // The five spans [410, 3390), [3410, 6390) and so on are each held to 99% identical values per
    // side.
    Check pans = identical(every(410, 3000, 2980, 5), 0.99);
    pans.per_side = true;
    Check dac = identical({{400, 3397}, {17404, 20397}, {28400, 29400}}, 0.99);
    dac.corr = 0.9999;
    // Copies dac's thresholds but checks the stretches between dac's own spans, where a lag of -3
    // may pass instead of 0.
    Check dac_early = dac;
    dac_early.spans = {{3400, 17404}, {20400, 28400}};
    const Check ssg = corr_level(every(400, 13500, 13500, 8), 0.99, 0.5);
    const Check plain = corr_level(all, 0.999, 0.1);
    return {
        {"pitch", {corr_level(all, 0.9999, 0.05), identical(every(400, 5000, 4400, 9), 0.99)}},
        {"alg0", {plain}},
        {"alg1", {plain}},
        {"alg2", {plain}},
        {"alg3", {plain}},
        {"alg4", {plain}},
        {"alg5", {plain}},
        {"alg6", {plain}},
        {"alg7", {plain}},
        {"alg0_hot", {corr_level(all, 0.99, 0.1)}},
        {"alg7_clip", {plain}},
        {"feedback", {fb_level, corr_level(every(400, 4000, 4000, 8), 0.999)}},
        {"env_attack", {plain}},
        {"env_decay", {plain}},
        {"env_sustain", {plain}},
        {"env_release", {plain}},
        {"env_keyscale", {plain}},
        {"tl_steps", {corr_level(all, 0.9999, 0.05), identical(every(400, 1600, 1600, 24), 0.99)}},
        {"ssg_eg", {ssg}},
        {"ssg_eg_ar22", {ssg}},
        {"ssg_alt_ar", {corr_level(every(400, 5200, 5200, 15), 0.99, 0.5)}},
        {"lfo_rate", {corr_level(bounds({1000, 17000, 28500, 39100, 49100, 58400, 65000, 67500, 70000}), 0.999)}},
        {"lfo_pm_depth", {corr_level(every(1000, 9000, 9000, 11), 0.999)}},
        {"lfo_pm_wrap", {plain}},
        {"lfo_am", {corr_level(bounds({1000, 10000, 19000, 28000, 31000, 35000, 39000, 43000}), 0.999, 0.1)}},
        {"panning", {corr_level(all, 0.999, 0.05), pans}},
        {"ch3_special", {corr_level(every(400, 4000, 4000, 6), 0.995, 0.1)}},
        {"dac", {dac, at_lags(dac_early, {-3, 0})}},
        {"retrigger", {plain}},
        {"retrigger_ar31", {plain}},
        {"reg_change",
         {corr_level({{400, 8000}}, 0.999, 0.1),
          at_lags(corr_level(bounds({8000, 10000, 16000, 22000, 28000, 34000, 40000, 46000, 54000}), 0.98), {0, -1}),
          corr_level({{56100, 64000}}, 0.999, 0.1)}},
    };
}

struct Recording {
    uint32_t frames = 0;
    struct Write {
        uint32_t sample;
        uint8_t port, value;
    };
    std::vector<Write> writes;
    std::vector<int32_t> out[2];  // by stage: ym2612, ym3438; interleaved left, right
};

const char* stage_name(int s) { return s == 0 ? "ym2612" : "ym3438"; }

bool read_recording(const std::string& name, Recording& r, std::string& error) {
    const auto lines = vt::test::lines_of(vt::test::read_file(kDir + "/" + name + ".regs"));
    // A missing or malformed first line leaves frames unset and rejects the whole program.
    if (lines.empty() || std::sscanf(lines[0].c_str(), "# length %u", &r.frames) != 1) {
        error = name + ".regs: no length line";
        return false;
    }
    for (size_t i = 1; i < lines.size(); ++i) {
        unsigned sample, port, value;
        // A write line is rejected unless it lies within the recording, names port 0 to 3 with a
        // byte value, and keeps samples in non-decreasing order.
        if (std::sscanf(lines[i].c_str(), "%u %u 0x%x", &sample, &port, &value) != 3 || sample >= r.frames ||
            port > 3 || value > 0xFF || (!r.writes.empty() && sample < r.writes.back().sample)) {
            error = name + ".regs line " + std::to_string(i + 1) + ": " + lines[i];
            return false;
        }
        r.writes.push_back({sample, static_cast<uint8_t>(port), static_cast<uint8_t>(value)});
    }
    for (int s = 0; s < 2; ++s) {
        const std::string bytes = vt::test::read_file(kDir + "/" + name + "." + stage_name(s) + ".s16");
        // Each frame holds two 16-bit values (left, right), hence 4 bytes per frame.
        if (bytes.size() != size_t{4} * r.frames) {
            error = name + "." + stage_name(s) + ".s16: " + std::to_string(bytes.size()) + " bytes";
            return false;
        }
        r.out[s].resize(size_t{2} * r.frames);
        for (size_t i = 0; i < r.out[s].size(); ++i) {
            auto lo = static_cast<uint8_t>(bytes[2 * i]), hi = static_cast<uint8_t>(bytes[2 * i + 1]);
            // The values are little-endian; the cast to int16_t restores the sign, e.g. bytes
            // 0xFE, 0xFF become -2.
            r.out[s][i] = static_cast<int16_t>(lo | hi << 8);
        }
    }
    return true;
}

// The core's output for a program, applied as the README's alignment says.
std::vector<int32_t> run_core(const Recording& r, FmChip::Output stage) {
    FmChip chip;
    std::vector<int32_t> out(size_t{2} * r.frames);
    // Writes are sorted by sample, so one cursor walks them once; all writes stamped n are applied
    // before frame n is generated.
    size_t w = 0;
    for (uint32_t n = 0; n < r.frames; ++n) {
        for (; w < r.writes.size() && r.writes[w].sample == n; ++w) chip.write(r.writes[w].port, r.writes[w].value);
        chip.generate(&out[size_t{2} * n], stage);
    }
    return out;
}

struct Figures {
    double corr, level, identical, identical_side[2];
};

// The measures over core frames [b, e) against data frames [b + lag, e + lag).
Figures measure(const std::vector<int32_t>& core, const std::vector<int32_t>& data, uint32_t b, uint32_t e, int lag) {
    double mx[2] = {}, my[2] = {};
    const double n = e - b;
    size_t same[2] = {};
    bool flat = true;
    for (uint32_t f = b; f < e; ++f)
        for (int s = 0; s < 2; ++s) {
            const int32_t x = core[2 * f + s], y = data[2 * (f + lag) + s];
            mx[s] += x;
            my[s] += y;
            same[s] += x == y;
            // Stays true only if core and data are both constant over the span, even if the two
            // constants differ.
            flat &= x == core[2 * b + s] && y == data[2 * (b + lag) + s];
        }
    double sxy = 0, sxx = 0, syy = 0;
    for (int s = 0; s < 2; ++s) {
        mx[s] /= n;
        my[s] /= n;
    }
    for (uint32_t f = b; f < e; ++f)
        for (int s = 0; s < 2; ++s) {
            const double x = core[2 * f + s] - mx[s], y = data[2 * (f + lag) + s] - my[s];
            sxy += x * y;
            sxx += x * x;
            syy += y * y;
        }
    Figures fig;
    if (flat) {
        fig.corr = 1;
        fig.level = 0;
    } else {
        // A constant signal on just one side yields correlation 0 and an infinite level, so any
        // set corr or level threshold fails.
        fig.corr = sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0;
        // Power ratio of core to data in dB, e.g. core at twice the data's amplitude has four
        // times the power, giving about +6.02 dB.
        fig.level = syy > 0 && sxx > 0 ? 10 * std::log10(sxx / syy) : HUGE_VAL;
    }
    fig.identical_side[0] = same[0] / n;
    fig.identical_side[1] = same[1] / n;
    fig.identical = (same[0] + same[1]) / (2 * n);
    return fig;
}

bool passes(const Check& c, const Figures& f) {
    // The negated comparison also fails a NaN figure.
    if (c.corr >= 0 && !(f.corr >= c.corr)) return false;
    if (c.level >= 0 && !(std::fabs(f.level) <= c.level)) return false;
    if (c.identical >= 0) {
        if (c.per_side) {
            if (f.identical_side[0] < c.identical || f.identical_side[1] < c.identical) return false;
        } else if (f.identical < c.identical) {
            return false;
        }
    }
    return true;
}

// Formats one report line with each measured figure beside its threshold; only the thresholds that
// are set appear.
std::string describe(const Check& c, const Span& sp, int lag, const Figures& f) {
    char buf[256];
    int k = std::snprintf(buf, sizeof buf, "[%u, %u) lag %d:", sp.begin, sp.end, lag);
    if (c.corr >= 0) k += std::snprintf(buf + k, sizeof buf - k, " corr %.5f (>= %g)", f.corr, c.corr);
    if (c.level >= 0) k += std::snprintf(buf + k, sizeof buf - k, " level %+.3f dB (<= %g)", f.level, c.level);
    if (c.identical >= 0) {
        if (c.per_side)
            std::snprintf(buf + k, sizeof buf - k, " identical L %.2f%% R %.2f%% (>= %g%%)",
                          100 * f.identical_side[0], 100 * f.identical_side[1], 100 * c.identical);
        else
            std::snprintf(buf + k, sizeof buf - k, " identical %.2f%% (>= %g%%)", 100 * f.identical,
                          100 * c.identical);
    }
    return buf;
}

class FmRecording : public testing::TestWithParam<Program> {};

TEST_P(FmRecording, CoreMatchesTheChipOnBothStages) {
    const Program& prog = GetParam();
    Recording rec;
    std::string error;
    ASSERT_TRUE(read_recording(prog.name, rec, error)) << error;
    for (int s = 0; s < 2; ++s) {
        const auto core = run_core(rec, s == 0 ? FmChip::Output::ym2612 : FmChip::Output::ym3438);
        const auto& data = rec.out[s];
        std::string report;
        int failed = 0, total = 0;
        for (const Check& c : prog.checks)
            for (Span sp : c.spans) {
                // Turns kWhole, or any end past the recording, into the recording's last frame.
                sp.end = std::min(sp.end, rec.frames);
                // A span that starts at or beyond the recording's end stops the test.
                ASSERT_LT(sp.begin, sp.end);
                // The lag that passes, else the first one's figures.
                Figures first{};
                int first_lag = 0;
                bool ok = false;
                for (size_t li = 0; li < c.lags.size() && !ok; ++li) {
                    const int lag = c.lags[li];
                    // Every lag must keep [begin + lag, end + lag) inside the data, since measure
                    // does not check bounds.
                    ASSERT_TRUE(int64_t{sp.begin} + lag >= 0 && int64_t{sp.end} + lag <= rec.frames);
                    const Figures f = measure(core, data, sp.begin, sp.end, lag);
                    ok = passes(c, f);
                    // The reported figures are the first lag's, replaced only by a lag that
                    // passes, so a failure reports lag 0 for the default list.
                    if (li == 0 || ok) {
                        first = f;
                        first_lag = lag;
                    }
                }
                ++total;
                if (!ok) ++failed;
                report += std::string(ok ? "  ok   " : "  FAIL ") + describe(c, sp, first_lag, first) + "\n";
            }
        // All spans are measured before this check, so the message lists every span of the stage,
        // passing or not.
        EXPECT_EQ(failed, 0) << prog.name << " on the " << stage_name(s) << " stage: " << failed << " of "
                             << total << " spans below the thresholds\n"
                             << report;
    }
}

// Each program becomes its own test, named after the program.
INSTANTIATE_TEST_SUITE_P(Programs, FmRecording, testing::ValuesIn(programs()),
                         [](const testing::TestParamInfo<Program>& i) { return std::string(i.param.name); });

// Every program in the folder has its checks here, and every check its files.
TEST(FmRecordingSet, EveryProgramInTheFolderIsChecked) {
    std::set<std::string> on_disk, listed;
    for (const auto& e : std::filesystem::directory_iterator(kDir))
        if (e.path().extension() == ".regs") on_disk.insert(e.path().stem().string());
    for (const auto& p : programs()) listed.insert(p.name);
    // Fails when a .regs file has no entry in programs() or an entry has no .regs file.
    EXPECT_EQ(on_disk, listed);
    // programs() lists 31 names, so this also catches a folder that is missing files while the
    // list shrinks to match.
    EXPECT_EQ(on_disk.size(), 31u);
}

}  // namespace
