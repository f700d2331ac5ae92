// The fade, flash and tint starters, the flicker of the fade target, the
// tint steps and their line forms, the source line loads and the copy
// through the brightness tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "game/video/video.h"
#include "qz_routines.h"
#include "tests/support/game_kit.h"
#include "tests/support/rom_plants.h"

using namespace vt::test;

namespace {

// The draws the flicker sees.
std::deque<std::uint32_t> g_draws;

// These are the fade target, the level and the level shown, one byte each. k_tint starts 16 bytes
// of tints: four lines of four, where the last byte of each line is a changed flag rather than a
// tint.
constexpr std::uint32_t k_fade_target = 0xFFF702, k_fade_level = 0xFFF703, k_fade_shown = 0xFFF704;
constexpr std::uint32_t k_tint = 0xFFF4C7;

Cpu distinct()
{
    // Every register holds a different value, so any register a routine writes shows up in
    // same_cpu.
    Cpu in;
    for (int i = 0; i < 8; ++i) in.d[i] = 0x11111111u * std::uint32_t(i + 1);
    for (int i = 0; i < 7; ++i) in.a[i] = 0x00FF1000u + 0x100u * std::uint32_t(i);
    in.cc("X-ZVC");  // what no routine here leaves
    return in;
}

// $FFF4BE-$FFF4C6 (the fade and tint bytes) and $FFF702-$FFF704.
std::vector<std::uint8_t> fade_bytes(const Ram& ram)
{
    // The nine bytes from $FFF4BE in address order come first, then the three from $FFF702,
    // matching the twelve-byte order used in the starters' cases.
    std::vector<std::uint8_t> b = ram.get(0xFFF4BE, 9);
    for (std::uint8_t v : ram.get(0xFFF702, 3)) b.push_back(v);
    return b;
}

class Starters : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // Rand_Next returns 0 once this queue is empty, so a test that queues nothing gets draws
        // of 0.
        g_draws.clear();
        // Every byte a starter may leave alone, set.
        for (std::uint32_t a = 0xFFF4BE; a <= 0xFFF4C6; ++a) ram.put8(a, 0x5A);
        // With $5A in every byte fade_bytes reads, any byte a routine does not write compares as
        // $5A, the k of the cases.
        ram.put8(k_fade_target, 0x5A).put8(k_fade_level, 0x5A).put8(k_fade_shown, 0x5A);
    }
};

}  // namespace

// Rand_Next at $00995A is answered here: each call takes the front queued draw, or 0 when none is
// left, and returns it in D0.
QZ_ROUTINE_R_NZ(0x00995A, Rand_Next, (), u32, d0)
{
    const std::uint32_t d = g_draws.empty() ? 0 : g_draws.front();
    if (!g_draws.empty()) g_draws.pop_front();
    return d;
}

TEST_F(Starters, EachStarterWritesItsBytesAndItsFlags)
{
    const std::uint8_t k = 0x5A;  // untouched
    struct Case {
        std::uint32_t routine;
        const char* cc;  // nullptr: the routine leaves the flags alone
        // reload, delay, pending, count, shadow, tint reload, tint delay,
        // tint target, tint level; fade target, level, shown
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {0x00AA1A, "X-Z--", {2, 0, k, k, k, k, k, k, k, 0, k, k}},           // to normal
        {0x00AA9C, "X----", {5, 5, 0xFF, 2, k, k, k, k, k, 0, 14, k}},       // white, 6 V-ints a step
        {0x00AABE, "X----", {6, 6, 0xFF, 2, k, k, k, k, k, 0, 14, k}},
        {0x00AAE0, "X----", {2, 2, 0xFF, 2, k, k, k, k, k, 0, 14, k}},
        {0x00AB24, "X-Z--", {5, 5, k, k, k, k, k, k, k, 0, 10, k}},          // from pale
        {0x009584, "X----", {k, k, 0xFF, 4, k, k, k, k, k, k, k, k}},        // white CRAM
        {0x00AC66, "X-Z--", {k, k, k, k, k, 0, 0, 0, 12, k, k, k}},          // tint flashes
        {0x00AC7E, nullptr, {k, k, k, k, k, 2, 2, 0, 12, k, k, k}},
        {0x00AC96, "X----", {k, k, k, k, k, 1, 1, 0, 14, k, k, k}},
        {0x00ACAE, "X----", {k, k, k, k, k, 1, 1, 0, 10, k, k, k}},
        {0x00ACC6, "X----", {k, k, k, k, k, 5, 5, 0, 14, k, k, k}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        SetUp();
        const Cpu in = distinct();
        const RunResult r = run(c.routine, in);
        Cpu want = in;
        // Every register must keep its value; only the flags may change, and then only to the
        // listed ones.
        if (c.cc) want.cc(c.cc);
        EXPECT_TRUE(same_cpu(want, r.cpu));
        EXPECT_EQ(fade_bytes(ram), c.bytes);
    }
}

TEST_F(Starters, FadeInStartsFromBlackOrFromWhite)
{
    // The level is read signed. At 14 or above the fade starts from 14, below it from -14, so 13,
    // 0 and -128 start at -14 while 14 and 127 start at 14. The start goes into level, shown and
    // D0's low byte, with target 0, reload 2 and delay 0; the flags stay as given.
    for (const auto& [level, start] : {std::pair{13, -14}, {14, 14}, {-128, -14}, {127, 14}, {0, -14}}) {
        SCOPED_TRACE(level);
        SetUp();
        ram.put8(k_fade_level, std::uint8_t(level));
        const Cpu in = distinct();
        const RunResult r = run(0x00A9F6, in);
        Cpu want = in;
        want.d[0] = (in.d[0] & 0xFFFFFF00) | std::uint8_t(start);
        EXPECT_TRUE(same_cpu(want, r.cpu));
        EXPECT_EQ(fade_bytes(ram), (std::vector<std::uint8_t>{2, 0, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0,
                                                              std::uint8_t(start), std::uint8_t(start)}));
    }
}

TEST_F(Starters, FadeOutsGoFarEnoughForTheMostTintedChannel)
{
    struct Case {
        std::uint32_t routine;
        int line, channel, tint;  // one tint, the others 0
        int target;
        const char* cc;
    } cases[] = {
        {0x00AA2A, 0, 0, 0, -14, "XN---"},
        {0x00AA2A, 0, 0, 4, -18, "XN---"},   // a red tint of +4
        {0x00AA2A, 3, 2, 10, -24, "XN---"},
        {0x00AA2A, 2, 1, -30, -14, "XN---"},  // darker tints do not count
        {0x00AA4C, 0, 0, 0, 14, nullptr},
        {0x00AA4C, 1, 1, -6, 20, nullptr},    // a tint of -6
        {0x00AA4C, 3, 0, 30, 14, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.routine << " " << c.tint);
        SetUp();
        // Each line's flag byte gets $77, larger than any tint here. The zero-tint case still aims
        // at -14, which shows the flag bytes are not scanned.
        for (int i = 0; i < 16; ++i) ram.put8(k_tint + i, i % 4 == 3 ? 0x77 : 0);  // changed flags not read
        ram.put8(k_tint + 4 * c.line + c.channel, std::uint8_t(c.tint));
        const Cpu in = distinct();
        const RunResult r = run(c.routine, in);
        Cpu want = in;
        if (c.cc) want.cc(c.cc);
        EXPECT_TRUE(same_cpu(want, r.cpu));
        EXPECT_EQ(fade_bytes(ram), (std::vector<std::uint8_t>{2, 0, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A,
                                                              std::uint8_t(c.target), 0x5A, 0x5A}));
    }
}

TEST_F(Starters, MaxAndMinTintScanAllTwelveTints)
{
    // The fourth byte of each line holds $7F, above every real tint, and the scans must skip it.
    // The largest of the twelve tints is then 12 at index 13, and the smallest is -20 at index 10.
    const std::int8_t tints[16] = {3, -9, 1, 0x7F, -2, 5, 0, 0x7F, 8, -1, -20, 0x7F, 2, 12, -4, 0x7F};
    for (int i = 0; i < 16; ++i) ram.put8(k_tint + i, std::uint8_t(tints[i]));
    // 0x00AB6C returns the largest tint in D0's low byte and 0x00AB92 the smallest; nothing else
    // changes, the flags included.
    for (const auto& [routine, result] : {std::pair{0x00AB6Cu, 12}, {0x00AB92u, -20}}) {
        SCOPED_TRACE(routine);
        const Cpu in = distinct();
        const RunResult r = run(routine, in);
        Cpu want = in;
        want.d[0] = (in.d[0] & 0xFFFFFF00) | std::uint8_t(result);
        EXPECT_TRUE(same_cpu(want, r.cpu));
    }
}

TEST_F(Starters, FlickerRaisesOrLowersTheTargetByTheDrawsSign)
{
    // Each call takes one draw, returns it in D0, and moves the target by exactly 2, up or down.
    // The flags are those of that byte add or subtract: -2 + 2 leaves X, Z and C, and 1 - 2 leaves
    // X, N and C.
    struct Case {
        std::uint32_t draw;
        int before, after;
        const char* cc;
    } cases[] = {
        {0x00000001, 11, 13, "-----"},  {0x00007FFF, 12, 10, "-----"}, {0, -128, -126, "-N---"},
        {0xFFFF8000, -2, 0, "X-Z-C"},   {0xFFFF8000, -1, -3, "-N---"}, {0xFFFFFFFF, 0x7F, 0x7D, "-----"},
        {0xFFFF80BA, -127, -125, "-N---"}, {0x00000000, 1, 3, "-----"}, {0xFFFF8000, 1, -1, "XN--C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.draw << " " << std::dec << c.before);
        SetUp();
        g_draws = {c.draw};
        ram.put8(k_fade_target, std::uint8_t(c.before));
        const Cpu in = distinct();
        const RunResult r = run(0x00AA7A, in);
        Cpu want = in;
        want.d[0] = c.draw;
        want.cc(c.cc);
        EXPECT_TRUE(same_cpu(want, r.cpu));
        EXPECT_EQ(ram.get8(k_fade_target), std::uint8_t(c.after));
        EXPECT_EQ(calls_of(0x00995A), 1);
    }
}

TEST_F(Starters, TintFlashDecaysOneStepEveryDelayPlus1Calls)
{
    run(0x00AC7E);  // peak 12, delay 2
    std::vector<int> levels;
    for (int i = 0; i < 20; ++i) {
        const Cpu in = distinct();
        // Each 0x00AD26 call counts the delay down, and steps the level by 2 toward the target
        // only when the delay is already 0, then reloads it. Calls 1 and 2 take the delay from 2
        // to 0, call 3 steps 12 to 10, and each later step comes 3 calls after the one before. The
        // level also returns in D0's low byte.
        const RunResult r = run(0x00AD26, in);
        const int level = std::int8_t(ram.get8(0xFFF4C6));
        levels.push_back(level);
        Cpu want = in;
        want.d[0] = (in.d[0] & 0xFFFFFF00) | std::uint8_t(level);
        want.d[1] = 0xFFFFFFFE;  // down, and at the target
        EXPECT_TRUE(same_cpu(want, r.cpu)) << i;
    }
    // 12 lasts 2 calls and each of 10, 8, 6, 4 and 2 lasts 3, so 17 calls pass and 0 is reached on
    // call 18.
    EXPECT_EQ(levels, (std::vector<int>{12, 12, 10, 10, 10, 8, 8, 8, 6, 6, 6, 4, 4, 4, 2, 2, 2, 0, 0, 0}));
    // At the target the countdown stays as the last step left it.
    EXPECT_EQ(ram.get8(0xFFF4C4), 2);

    // Up from below: D1 +2 as a word.
    ram.put8(0xFFF4C6, std::uint8_t(-4)).put8(0xFFF4C4, 0).put8(0xFFF4C3, 0);
    // With delay and reload both 0, this call steps at once: -4 to -2, toward the target of 0 left
    // by the flash.
    const RunResult r = run(0x00AD26, distinct());
    EXPECT_EQ(r.cpu.d[1], 0xFFFFFF02u);
    EXPECT_EQ(std::int8_t(ram.get8(0xFFF4C6)), -2);
}

TEST_F(Starters, LineTintStepsCopyTheLevelIntoTheirLine)
{
    struct Case {
        std::uint32_t routine;
        int line;
        bool d0_out;
    } cases[] = {{0x00ACDE, 0, false}, {0x00ACF0, 1, true}, {0x00AD14, 3, true}};
    for (const Case& c : cases) {
        // Delay 0 makes each call step once: -6 rises to -4, 2 falls to the target 0, and 4 stays
        // 4 because it is at its target. D1 is +2 as a word when the level is below the target,
        // and -2 as a long otherwise.
        for (const auto& [level, target, after, cc] :
             {std::tuple{-6, 0, -4, "XN---"}, {2, 0, 0, "X-Z--"}, {4, 4, 4, "X----"}}) {
            SCOPED_TRACE(::testing::Message() << c.routine << " " << level);
            SetUp();
            for (int i = 0; i < 16; ++i) ram.put8(k_tint + i, std::uint8_t(0x40 + i));
            ram.put8(0xFFF4C6, std::uint8_t(level)).put8(0xFFF4C5, std::uint8_t(target));
            ram.put8(0xFFF4C4, 0).put8(0xFFF4C3, 3);
            const Cpu in = distinct();
            const RunResult r = run(c.routine, in);
            Cpu want = in;
            want.d[1] = level < target ? 0xFFFFFF02 : 0xFFFFFFFE;
            if (c.d0_out) {
                want.d[0] = (in.d[0] & 0xFFFFFF00) | std::uint8_t(after);
                want.cc(cc);
            }
            EXPECT_TRUE(same_cpu(want, r.cpu));
            for (int i = 0; i < 16; ++i) {
                // Only the three tints of the routine's line get the new level; its flag byte and
                // the other lines keep their $40 + i values.
                const bool mine = i / 4 == c.line && i % 4 != 3;
                EXPECT_EQ(ram.get8(k_tint + i), mine ? std::uint8_t(after) : std::uint8_t(0x40 + i)) << i;
            }
        }
    }
}

TEST_F(Starters, LineLoadsCopy32BytesAndMarkTheLine)
{
    for (int line = 0; line < 4; ++line) {
        // One source is in ROM and one in RAM; the RAM one is given sign-extended as $FFFF9000.
        for (std::uint32_t from : {0x012340u, 0xFFFF9000u}) {
            SCOPED_TRACE(::testing::Message() << line << " " << std::hex << from);
            SetUp();
            std::vector<std::uint8_t> bytes(36);
            for (int i = 0; i < 36; ++i) bytes[i] = std::uint8_t(0x31 + 7 * i);
            bytes[28] = 0x80;  // the last long copied is negative
            if (from < 0xFF0000)
                rom.bytes(from, bytes);
            else
                ram.bytes(from, bytes);
            // Line n lands at $FFE0D2 + 32 * n, and the routine for line n starts at $ABCA + $1C *
            // n.
            const std::uint32_t dest = 0xFFE0D2 + 32 * std::uint32_t(line);
            Cpu in = distinct();
            in.a[0] = from;
            const RunResult r = run(0x00ABCA + 0x1C * std::uint32_t(line), in);
            Cpu want = in;
            want.a[0] = from + 32;
            // A1 ends just past the line with $00FF in its high byte, and A0 ends 32 bytes on. X
            // and N come from the last long moved.
            want.a[1] = 0x00FF0000 | (dest + 32);
            want.cc("XN---");
            EXPECT_TRUE(same_cpu(want, r.cpu));
            EXPECT_EQ(ram.get(dest, 32), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 32));
            // The line's mark at $FFF4CA + 4 * n becomes $FF; the other lines' marks stay 0.
            for (int n = 0; n < 4; ++n) EXPECT_EQ(ram.get8(0xFFF4CA + 4 * n), n == line ? 0xFF : 0) << n;
            EXPECT_EQ(ram.get8(dest + 32), 0);  // nothing past the line
        }
    }
}

TEST_F(Starters, CopyBrightMapsColoursThroughTheTablesAtALevel)
{
    const std::uint32_t src = 0xFFFF9000, dst = 0xFFFF9100;
    // Three 3-bit channels at bits 9, 5 and 1, different for each index: colour(1) is 6 << 9 | 3
    // << 5 | 1 << 1 = $0C62.
    auto colour = [](int i) { return std::uint16_t(((i * 5 + 1) & 7) << 9 | ((i * 3) & 7) << 5 | (i & 7) << 1); };
    for (const int level : {0, -4, 6}) {
        SCOPED_TRACE(level);
        SetUp();
        plant_brightness_tables(rom);
        // Seventeen colours are written, so a 17th copy, if made, would show at dst + 32.
        for (int i = 0; i < 17; ++i) ram.store16(src + 2 * i, colour(i));
        Cpu in = distinct();
        in.d[0] = 0xABCD0000 | std::uint16_t(level);
        // The count is D7's low word plus one; the $7777 in the high word is ignored.
        in.d[7] = 0x7777000F;  // 16 colours
        in.a[0] = src;
        in.a[1] = dst;
        const RunResult r = run(0x00AD4A, in);
        // Each channel moves by level / 2 and is clamped to 0..7: at level 6 a channel of 5 gives
        // 7, and at -4 a channel of 1 gives 0. The levels are even, so the division drops nothing.
        auto bright = [&](int c) { return std::clamp(c + level / 2, 0, 7); };
        std::uint16_t last = 0;
        for (int i = 0; i < 16; ++i) {
            const std::uint16_t y = colour(i);
            last = std::uint16_t(bright(y >> 9 & 7) << 9 | bright(y >> 5 & 7) << 5 | bright(y >> 1 & 7) << 1);
            EXPECT_EQ(ram.get16(dst + 2 * i), last) << i;
        }
        EXPECT_EQ(ram.get16(dst + 32), 0);  // exactly D7 + 1 colours
        Cpu want = in;
        want.d[0] = 0xABCD0000 | last;
        const std::uint16_t y = colour(15);
        // D1 and D2 end with nibbles of the last source colour in their low words, D0's low word
        // holds the last colour written, and D6's low word ends at $000F.
        want.d[1] = (in.d[1] & 0xFFFF0000) | (y >> 4 & 0xF);
        want.d[2] = (in.d[2] & 0xFFFF0000) | (y >> 8 & 0xF);
        want.d[6] = (in.d[6] & 0xFFFF0000) | 0x000F;
        want.a[0] = src + 32;
        want.a[1] = dst + 32;
        // A2 to A4 end as three table bases $80 apart, each offset by the level: at -4, A2 is
        // $00A6A4.
        want.a[2] = std::uint32_t(0x00A6A8 + level);
        want.a[3] = std::uint32_t(0x00A728 + level);
        want.a[4] = std::uint32_t(0x00A7A8 + level);
        EXPECT_TRUE(same_cpu(want, r.cpu));
    }
}
