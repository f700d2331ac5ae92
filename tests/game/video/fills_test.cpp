// The word, long and span fills: the full runs' step counts, the computed
// entries' counts and displacements and where they refuse, the ramps, the
// cleared lines, and the dithered fills' alternating left words.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "qz_routines.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

// A0 and A1 areas sit 0x800 bytes apart, so the longest run at A0 (224 words, 448 bytes) stays
// clear of the A1 area.
constexpr std::uint32_t k_a0 = 0x00FF8000, k_a1 = 0x00FF8800;
// Seeded across both areas; written() stops at the first word still holding this value.
constexpr std::uint16_t k_mark = 0xEEEE;

// One computed entry per row. The test expects D7's low word to end at -step*count when the entry
// touches D7. For Mem_FillWords with count 5 that is -10, or 0xFFF6.
struct Fill {
    const char* name;
    std::uint32_t address;
    int step;       // displacement bytes a step (computed entries)
    int a0_bytes;   // bytes written at A0 a step
    bool a1;        // a word at A1 a step as well
    bool keeps_d7;  // the ramp leaves D7 alone
};
// CountsOutsideTheRunAreFatal picks rows by index, so the order matters.
const Fill k_fills[] = {
    {"Mem_FillRamp", 0x00B934, 8, 2, false, true},    {"Span_FillRamps", 0x00C73E, 16, 2, true, false},
    {"Mem_FillWords", 0x00C908, 2, 2, false, false},  {"Mem_FillLongs", 0x00C9F2, 2, 4, false, false},
    {"Mem_FillWords2", 0x00CD7C, 4, 2, true, false},  {"Span_ClearLines", 0x00D81E, 6, 2, true, false},
};

class FillsTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // 0x1000 bytes, or 2048 marked words, cover both the A0 area and the A1 area (0xFF8800 to
        // 0xFF8FFF).
        for (std::uint32_t i = 0; i < 0x1000; i += 2) ram.put16(0xFF8000 + i, k_mark);
    }
    // D0/D1 and D2/D3 are the value/step pairs the ramp tests use (high word whole, low word
    // fraction). D7's high word 0xABCD shows that only its low word, the count, gets changed.
    static Cpu regs(std::uint16_t count)
    {
        Cpu in;
        in.d[0] = 0x00050000, in.d[1] = 0x00010000, in.d[2] = 0x00200000, in.d[3] = 0x00020000;
        in.d[7] = 0xABCD0000u | count;
        in.a[0] = k_a0, in.a[1] = k_a1;
        return in;
    }
    // Words written from the start, counted up to the first untouched one.
    int written(std::uint32_t from) const
    {
        // Returns 0 when the first word is still marked. A fill that writes k_mark itself would be
        // undercounted.
        int n = 0;
        while (ram.get16(from + 2 * std::uint32_t(n)) != k_mark) ++n;
        return n;
    }
};

}  // namespace

// Every count from 0 to the full run must write exactly count steps, move A0 (and A1 where used)
// past them, and leave the step's negated displacement in D7.
TEST_F(FillsTest, ComputedEntriesDoTheirCountAndLeaveTheDisplacement)
{
    for (const Fill& f : k_fills) {
        // 112 longs and 224 words both make the same 448-byte run.
        const int most = f.a0_bytes == 4 ? 112 : 224;
        for (const int count : {0, 1, 5, most - 1, most}) {
            SCOPED_TRACE(std::string(f.name) + " " + std::to_string(count));
            SetUp();
            const Cpu in = regs(std::uint16_t(count));
            const RunResult r = run(f.address, in);
            // written() counts words, so a long fill of 5 shows 10.
            EXPECT_EQ(written(k_a0), count * f.a0_bytes / 2);
            EXPECT_EQ(r.cpu.a[0], k_a0 + std::uint32_t(count * f.a0_bytes));
            EXPECT_EQ(written(k_a1), f.a1 ? count : 0);
            EXPECT_EQ(r.cpu.a[1], f.a1 ? k_a1 + 2 * std::uint32_t(count) : k_a1);
            // For Span_ClearLines at count 224: -6*224 = -1344, truncated to 0xFAC0, the value
            // ClearedLinesShowRowZero also sees.
            EXPECT_EQ(r.cpu.d[7], f.keeps_d7 ? in.d[7] : 0xABCD0000u | std::uint16_t(-f.step * count));
        }
    }
}

// Run entries take no count: regs(0) leaves D7's low word 0, and each entry writes its fixed
// number of words.
TEST_F(FillsTest, RunEntriesDoTheirWholeRun)
{
    struct Case {
        std::uint32_t address;
        int words, a1_words;
    };
    // Each row gives the entry address, the words expected at A0, and the words expected at A1.
    // The 128-word entry is the one shorter run.
    const Case runs[] = {{0x00B232, 224, 0}, {0x00B93C, 224, 224}, {0x00C746, 224, 0},
                         {0x00C910, 224, 0}, {0x00CB7A, 128, 128}, {0x00D2DC, 224, 224}};
    for (const Case& c : runs) {
        SCOPED_TRACE(c.address);
        SetUp();
        const RunResult r = run(c.address, regs(0));
        EXPECT_EQ(written(k_a0), c.words);
        EXPECT_EQ(r.cpu.a[0], k_a0 + 2 * std::uint32_t(c.words));
        EXPECT_EQ(written(k_a1), c.a1_words);
    }
}

// A count that would jump before the run's start, or forwards, or into the
// middle of a step, ends the run; one whose product wraps to 0 writes
// nothing.
TEST_F(FillsTest, CountsOutsideTheRunAreFatal)
{
    struct Case {
        const Fill& fill;
        std::uint16_t count;
        std::uint16_t displacement;
    };
    // Displacement is -step*count in 16 bits. Mem_FillWords at 225 gives -450 = 0xFE3E, before the
    // start. At 32767 it gives -65534, which wraps to 0x0002, a forward jump. Span_ClearLines at
    // 10923 gives -65538, which wraps to 0xFFFE, not a multiple of 6.
    const Case cases[] = {
        {k_fills[0], 225, 0xF8F8},   {k_fills[1], 225, 0xF1F0},  {k_fills[2], 225, 0xFE3E},
        {k_fills[2], 32767, 0x0002}, {k_fills[3], 113, 0xFF1E},  {k_fills[4], 225, 0xFC7C},
        {k_fills[5], 225, 0xFABA},   {k_fills[5], 10923, 0xFFFE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fill.name) + " " + std::to_string(c.count));
        // 96 bytes holds the longest name plus the fixed text.
        char message[96];
        std::snprintf(message, sizeof message, "%s: displacement $%04X lands outside the unrolled run", c.fill.name,
                      c.displacement);
        EXPECT_EXIT(run(c.fill.address, regs(c.count)), ::testing::ExitedWithCode(5),
                    fatal_exactly(message, c.fill.address));
    }
    // 32768 * 2 = 65536 wraps to displacement 0, so the entry jumps to the run's end and D7's low
    // word stays 0.
    const RunResult r = run(0x00C908, regs(32768));
    EXPECT_EQ(written(k_a0), 0);
    EXPECT_EQ(r.cpu.d[7], 0xABCD0000u);

    // A count of 1 with A0 at 0 makes the first store hit address 0, which is reported at the
    // entry.
    Cpu null_table = regs(1);
    null_table.a[0] = 0;
    EXPECT_EXIT(run(0x00C908, null_table), ::testing::ExitedWithCode(5),
                fatal_exactly("a store through a null reference (+$0000)", 0x00C908));
}

TEST_F(FillsTest, RampsWriteBeforeTheyStep)
{
    // D0 = 16.5 stepping by 0.5: the words are 16, 17, 17, 18. Since the first word is 16, the
    // value is written before the step. D0 ends at 18.5, or 0x00128000, and the fifth word stays
    // marked.
    Cpu in = regs(4);
    in.d[0] = 0x00108000, in.d[1] = 0x00008000;
    RunResult r = run(0x00B934, in);
    EXPECT_EQ(ram.get(0xFF8000, 10), (std::vector<std::uint8_t>{0, 16, 0, 17, 0, 17, 0, 18, 0xEE, 0xEE}));
    EXPECT_EQ(r.cpu.d[0], 0x00128000u);

    // Both ramps, the row ramp stepping down, wrapping at 32 bits.
    in = regs(3);
    // D0 from -1 by +1 writes 0xFFFF, 0, 1 and wraps to 0x00020000. D2 from 1 by -0.5 writes 1, 0,
    // 0 to A1 and ends at -0.5.
    in.d[0] = 0xFFFF0000, in.d[2] = 0x00010000, in.d[3] = 0xFFFF8000;
    r = run(0x00C73E, in);
    EXPECT_EQ(ram.get16(0xFF8000), 0xFFFF);
    EXPECT_EQ(ram.get16(0xFF8002), 0x0000);
    EXPECT_EQ(ram.get16(0xFF8004), 0x0001);
    EXPECT_EQ(ram.get(0xFF8800, 6), (std::vector<std::uint8_t>{0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(r.cpu.d[0], 0x00020000u);
    EXPECT_EQ(r.cpu.d[2], 0xFFFF8000u);
}

TEST_F(FillsTest, ClearedLinesShowRowZero)
{
    // D0 = 0 makes every A0 word 0. A1 gets 0, -1, ..., -223 from D2's low word, which ends at
    // -224 (0xFF20) while the high word 0x1234 is kept.
    Cpu in = regs(224);
    in.d[0] = 0, in.d[2] = 0x12340000;
    const RunResult r = run(0x00D81E, in);
    for (std::uint32_t i = 0; i < 224; ++i) {
        ASSERT_EQ(ram.get16(0xFF8000 + 2 * i), 0) << i;
        ASSERT_EQ(ram.get16(0xFF8800 + 2 * i), std::uint16_t(-int(i))) << i;
    }
    EXPECT_EQ(r.cpu.d[2], 0x1234FF20u);
    EXPECT_EQ(r.cpu.d[7], 0xABCDFAC0u);
}

// Left words alternately through the AND and the OR mask; D4 keeps the
// last word formed (the ramp's halves exchanged, the low word masked).
TEST_F(FillsTest, DitheredFillsAlternateTheLeftWordsParity)
{
    struct Case {
        const char* what;
        std::uint32_t address;
        std::uint16_t d7;
        std::vector<std::uint16_t> left;
        std::uint16_t d7_after;
        std::uint32_t d4_after;
    };
    // D0 runs 5, 6, 7. The fixed-mask entries give {4,7,6}, which fits AND 0xFFFE and OR 1. The
    // odd entries use D5/D6: 5&0xFFF4 = 4, 6|0x0D = 0x0F. An odd entry writes 2*count+1 words.
    const Case cases[] = {
        {"AND first", 0x00E7EE, 3, {4, 7, 6}, 0xFFDC, 0x00000006},
        {"OR first", 0x00F7DC, 3, {5, 6, 7}, 0xFFDC, 0x00000007},
        {"AND first, none", 0x00E7EE, 0, {}, 0x0000, 0x44440000},
        {"odd count, AND first", 0x00F7F8, 1, {4, 0x0F, 4}, 0xFFDC, 0x00000004},
        {"odd count, OR first", 0x00E80A, 1, {0x0D, 4, 0x0F}, 0xFFDC, 0x0000000F},
        {"odd count, OR first, none", 0x00E80A, 0, {0x0D}, 0x0000, 0x0000000D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Cpu in = regs(c.d7);
        in.d[4] = 0x44444444, in.d[5] = 0x5555FFF4, in.d[6] = 0x6666000D;
        const RunResult r = run(c.address, in);
        std::vector<std::uint16_t> left;
        for (int i = 0; i < written(k_a0); ++i) left.push_back(ram.get16(k_a0 + 2 * std::uint32_t(i)));
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(written(k_a1), int(c.left.size()));
        if (c.left.size() > 1) {
            // The second A1 word is 0x20 + 2, D2's high word after one step of D3.
            EXPECT_EQ(ram.get16(k_a1 + 2), 0x0022);
        }
        EXPECT_EQ(r.cpu.d[7], 0xABCD0000u | c.d7_after);
        EXPECT_EQ(r.cpu.d[4], c.d4_after);
        const bool fixed_masks = c.address == 0x00E7EE || c.address == 0x00F7DC;
        // The fixed-mask entries leave 0xFFFE in D5's low word and keep its high word. The odd
        // entries leave D5 as given.
        EXPECT_EQ(r.cpu.d[5], fixed_masks ? 0x5555FFFEu : in.d[5]);
        // D0 advances by D1 once per word written.
        EXPECT_EQ(r.cpu.d[0], in.d[0] + std::uint32_t(c.left.size()) * in.d[1]);
    }
}

TEST_F(FillsTest, DitheredRunsAndTheirLimits)
{
    for (const auto& [address, first] : {std::pair{0x00DAB4u, 0}, std::pair{0x00EAA2u, 1}}) {
        SCOPED_TRACE(address);
        SetUp();
        Cpu in = regs(0);
        // With D1 = 0 every word is 0x10 with bit 0 set through alternating masks, so the first
        // two words show each run's starting parity.
        in.d[0] = 0x00100000, in.d[1] = 0, in.d[5] = 0xFFFE, in.d[6] = 1;
        const RunResult r = run(address, in);
        EXPECT_EQ(written(k_a0), 188);
        EXPECT_EQ(ram.get16(k_a0), 0x10 | first);
        EXPECT_EQ(ram.get16(k_a0 + 2), 0x10 | (first ^ 1));
        // A1 advances 2 bytes for each of the 188 lines.
        EXPECT_EQ(r.cpu.a[1], k_a1 + 376);
    }
    struct Case {
        const char* name;
        std::uint32_t address;
        std::uint16_t d7;
        int lines;
    };
    // The even entries refuse a count of 225 lines. The odd entries refuse 112, since 2*112+1 =
    // 225 lines.
    const Case cases[] = {{"Span_FillRampsDither0", 0x00E7EE, 225, 225},
                          {"Span_FillRampsDither1", 0x00F7DC, 225, 225},
                          {"Span_FillRampsDither0Odd", 0x00F7F8, 112, 225},
                          {"Span_FillRampsDither1Odd", 0x00E80A, 112, 225}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(run(c.address, regs(c.d7)), ::testing::ExitedWithCode(5),
                    fatal_exactly(std::string(c.name) + ": " + std::to_string(c.lines) +
                                      " lines run past the unrolled run's start",
                                  c.address));
    }
    // The largest accepted counts: 224 lines (448 bytes) even, and 111 giving 223 lines (446
    // bytes) odd.
    EXPECT_EQ(run(0x00E7EE, regs(224)).cpu.a[0], k_a0 + 448);
    EXPECT_EQ(run(0x00F7F8, regs(111)).cpu.a[0], k_a0 + 446);
}
