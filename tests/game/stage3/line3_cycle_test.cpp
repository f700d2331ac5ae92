// The palette line 3 colour cycle: the start state, the step's turns at
// the ends of each channel, the 15 colours a frame writes and the flag it
// raises, the crawl from frame to frame and the walk's period.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>

#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_init = 0x03CFB4, k_step = 0x03D000, k_frame = 0x03CFD4;
constexpr std::uint32_t k_state = 0xFFFFF5C0, k_colour1 = 0xFFFFE134, k_changed = 0xFFFFF4D6;

class Line3Test : public GameTest {
protected:
    std::array<std::uint16_t, 15> colours() const
    {
        std::array<std::uint16_t, 15> c{};
        for (int i = 0; i < 15; ++i) c[std::size_t(i)] = ram.get16(k_colour1 + 2 * std::uint32_t(i));
        return c;
    }
};

}  // namespace

TEST_F(Line3Test, InitLoadsAndStoresTheStartState)
{
    Cpu in;
    for (auto& d : in.d) d = 0xABCD0000;
    const RunResult r = run(k_init, in);
    const std::uint16_t want[6] = {10, 96, 0x0E00, 2, 32, 0xFE00};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(r.cpu.d[i], 0xABCD0000u | want[i]) << i;
        EXPECT_EQ(ram.get16(k_state + 2 * std::uint32_t(i)), want[i]) << i;
    }
}

// Each channel turns at its ends, and the next channel moves only then.
TEST_F(Line3Test, StepTurnsEachChannelAtItsEnds)
{
    struct Case {
        std::uint16_t in[6], out[6];
    } cases[] = {
        {{10, 96, 0x0C00, 2, 32, 0xFE00}, {10, 96, 0x0A00, 2, 32, 0xFE00}},       // blue only
        {{10, 96, 0x0200, 2, 32, 0xFE00}, {10, 128, 0x0000, 2, 32, 0x0200}},      // blue at 0: green moves
        {{10, 192, 0x0C00, 2, 32, 0x0200}, {12, 224, 0x0E00, 2, 0xFFE0, 0xFE00}}, // green at 224: red moves
        {{12, 32, 0x0200, 2, 0xFFE0, 0xFE00}, {14, 0, 0x0000, 0xFFFE, 32, 0x0200}},  // red at 14 turns
        {{2, 32, 0x0200, 0xFFFE, 0xFFE0, 0xFE00}, {0, 0, 0x0000, 2, 32, 0x0200}},    // red at 0 turns
    };
    for (const Case& c : cases) {
        Cpu in;
        for (int i = 0; i < 6; ++i) in.d[i] = 0x55550000u | c.in[i];
        const RunResult r = run(k_step, in);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(r.cpu.d[i], 0x55550000u | c.out[i]) << i << " from blue " << c.in[2];
    }
}

TEST_F(Line3Test, FrameWritesFifteenColoursAndMarksTheLine)
{
    ram.put16(k_colour1 - 2, 0x1234).put16(k_colour1 + 30, 0x4321);
    run(k_init);
    Cpu in;
    in.d[7] = 0x77770000;
    const RunResult r = run(k_frame, in);
    EXPECT_EQ(ram.get16(k_state + 4), 0x0C00);
    const std::array<std::uint16_t, 15> want = {0x0C6A, 0x0A6A, 0x086A, 0x066A, 0x046A, 0x026A, 0x008A, 0x028A,
                                                0x048A, 0x068A, 0x088A, 0x0A8A, 0x0C8A, 0x0EAA, 0x0CAA};
    EXPECT_EQ(colours(), want);
    EXPECT_EQ(ram.get8(k_changed), 0xFF);
    EXPECT_EQ(r.cpu.d[7], 0x7777FFFFu);
    EXPECT_EQ(r.cpu.d[6] & 0xFFFF, 0x0CAAu);
    // The registers end 15 steps past the stored state: blue $C00 less 15
    // levels with its turns is $A00 on the way down.
    EXPECT_EQ(r.cpu.d[2], 0x00000A00u);
    EXPECT_EQ(ram.get16(k_colour1 - 2), 0x1234);  // colour 0 and line 4 untouched
    EXPECT_EQ(ram.get16(k_colour1 + 30), 0x4321);

    run(k_frame);
    const std::array<std::uint16_t, 15> next = colours();
    for (int i = 0; i < 14; ++i) EXPECT_EQ(next[std::size_t(i)], want[std::size_t(i) + 1]) << i;
}

// The walk comes back to its start after 686 steps and not before; it
// shows 392 colours on the way, and every one is a valid colour word.
TEST_F(Line3Test, WalkRepeatsAfter686Steps)
{
    run(k_init);
    std::uint8_t start[12];
    for (int i = 0; i < 12; ++i) start[i] = ram.get8(k_state + std::uint32_t(i));
    std::set<std::uint16_t> seen;
    int period = 0;
    for (int n = 1; n <= 1000 && period == 0; ++n) {
        run(k_frame);
        seen.insert(ram.get16(k_colour1));
        bool same = true;
        for (int i = 0; i < 12; ++i) same = same && ram.get8(k_state + std::uint32_t(i)) == start[i];
        if (same) period = n;
    }
    EXPECT_EQ(period, 686);
    EXPECT_EQ(seen.size(), 392u);
    for (std::uint16_t c : seen) EXPECT_EQ(c & 0xF111, 0) << std::hex << c;
}
