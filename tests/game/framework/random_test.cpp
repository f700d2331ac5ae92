// The random generator: its sequence from the start-up seed, the state it
// leaves, and the scaled draws with the condition codes of the raw word.
#include <gtest/gtest.h>

#include "game/framework/framework.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_next = 0x00995A, k_signed = 0x009982, k_below = 0x00998E;

class Random : public GameTest {
protected:
    void seed(std::uint16_t w = 0x0079, std::uint32_t l = 0x004B00D3)
    {
        ram.store16(0xFFF5FC, w);
        ram.store32(0xFFF5FE, l);
    }
    // Every register distinct, X set and the other flags as a draw never
    // leaves them together.
    Cpu in_with(std::uint32_t d0)
    {
        Cpu in;
        for (int i = 0; i < 8; ++i) in.d[i] = 0x11111111u * std::uint32_t(i + 1);
        for (int i = 0; i < 7; ++i) in.a[i] = 0x00FF1000u + 0x100u * std::uint32_t(i);
        in.d[0] = d0;
        in.cc("X-ZVC");
        return in;
    }
};

// The raw words from the start-up seed.
constexpr std::uint16_t k_words[] = {0x0001, 0x069D, 0x1211, 0x47AD, 0x5600, 0x80BA};

}  // namespace

TEST_F(Random, NextWalksTheSequenceFromTheSeedAndSetsNzFromTheSignExtendedWord)
{
    seed();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const Cpu in = in_with(0xDEADBEEF);
        const RunResult r = run(k_next, in);
        Cpu want = in;
        want.d[0] = std::uint32_t(std::int32_t(std::int16_t(k_words[i])));
        want.cc(k_words[i] & 0x8000 ? "XN---" : "X----");  // X kept, V and C cleared
        EXPECT_TRUE(same_cpu(want, r.cpu));
        EXPECT_EQ(ram.get16(0xFFF5FC), k_words[i]);
        if (i == 0) {
            EXPECT_EQ(ram.get32(0xFFF5FE), 0x014801DFu);
        }
    }
}

TEST_F(Random, NextSetsZForAZeroWord)
{
    // W = L = 0 stays 0 for ever.
    seed(0, 0);
    const Cpu in = in_with(5);
    const RunResult r = run(k_next, in);
    Cpu want = in;
    want.d[0] = 0;
    want.cc("X-Z--");
    EXPECT_TRUE(same_cpu(want, r.cpu));
}

TEST_F(Random, ScaledDrawsAdvanceOnceAndKeepTheRawWordsFlags)
{
    struct Case {
        std::uint32_t routine, d0;
        int draw;           // which word of the sequence the draw takes
        std::uint32_t out;  // D0 after
    } cases[] = {
        // Below: (raw x n) >> 16 with the high word of D0 ignored.
        {k_below, 0x12340000, 0, 0},
        {k_below, 0xFFFF0001, 5, 0},
        {k_below, 0x0000FFFF, 1, 0x069C},      // raw - 1
        {k_below, 0x0000FFFF, 5, 0x80B9},
        {k_below, 0x00000064, 5, 0x32},        // $80BA x 100 >> 16
        // Signed: (s x raw) >> 16, arithmetic.
        {k_signed, 0x0000FFFF, 1, 0xFFFFFFFF},  // -1 x positive rounds down to -1
        {k_signed, 0x0000FFFF, 5, 0},           // -1 x negative: 0
        {k_signed, 0x12340064, 5, 0xFFFFFFCE},  // 100 x $80BA >> 16 = -50
        {k_signed, 0x00000064, 3, 0x1B},        // 100 x $47AD >> 16 = 27
        {k_signed, 0xFFFF0000, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.routine << " " << c.d0 << " draw " << c.draw);
        SetUp();
        seed();
        for (int i = 0; i < c.draw; ++i) run(k_next);
        const Cpu in = in_with(c.d0);
        const RunResult r = run(c.routine, in);
        Cpu want = in;
        want.d[0] = c.out;
        want.cc(k_words[c.draw] & 0x8000 ? "XN---" : "X----");
        EXPECT_TRUE(same_cpu(want, r.cpu));
        EXPECT_EQ(ram.get16(0xFFF5FC), k_words[c.draw]);  // exactly one step
        EXPECT_EQ(calls_of(k_next), 1);
    }
}

TEST_F(Random, ARawZeroWordGivesZeroAndZ)
{
    seed(0, 0);
    for (std::uint32_t routine : {k_signed, k_below}) {
        SCOPED_TRACE(routine);
        const Cpu in = in_with(0x0000FFFF);
        const RunResult r = run(routine, in);
        Cpu want = in;
        want.d[0] = 0;
        want.cc("X-Z--");
        EXPECT_TRUE(same_cpu(want, r.cpu));
    }
}
