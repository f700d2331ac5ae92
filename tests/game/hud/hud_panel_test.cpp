// The panels: slides in and out in 16.16 pixels, the sprites copied from
// the panel tables, and the panel scripts over an op table planted in an
// order of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/game/hud/hud_kit.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_step = 0x011834, k_slide_in = 0x01189C, k_slide_out = 0x0118E2, k_sprites = 0x01191C;
constexpr std::uint32_t k_run_script = 0x01174A;
constexpr std::uint32_t k_p1 = 0xFFF650, k_p2 = 0xFFF690;
constexpr std::uint32_t k_table_p1 = 0x011974, k_op_table = 0x011764, k_script = 0x040000;

// The op table's routines, planted in this order: the op word of each is
// 4 x its place here.
constexpr std::uint32_t k_ops_in_rom[9] = {0x0117D0, 0x011796, 0x0117EA, 0x0117B4, 0x011788,
                                           0x0117AE, 0x0117A0, 0x0117C8, 0x0117A8};
enum Op : std::uint16_t { ShowText = 0, Wait = 4, ShowCredits = 8, WaitSlide = 12, Halt = 16, SlideIn = 20,
                          Goto = 24, ShowStats = 28, SlideOut = 32 };

double pixels(std::uint32_t x) { return std::int32_t(x) / 65536.0; }

class HudPanelTest : public GameTest {
protected:
    RunResult on(std::uint32_t routine, std::uint32_t rec, Cpu in = {})
    {
        in.a[6] = rec;
        return run(routine, in);
    }
    void panel(std::uint32_t rec, std::uint16_t home, std::uint8_t flags)
    {
        ram.put16(rec + 10, home).put8(rec + 37, flags);
    }
    std::uint32_t x(std::uint32_t rec) { return ram.get32(rec + 14); }
    std::uint32_t velocity(std::uint32_t rec) { return ram.get32(rec + 18); }
    // Steps until the panel rests; the number of steps.
    int steps_to_rest(std::uint32_t rec)
    {
        int n = 0;
        do {
            on(k_step, rec);
            ++n;
        } while (velocity(rec) != 0 && n < 200);
        return n;
    }

    void plant_ops()
    {
        for (int k = 0; k < 9; ++k) rom.put32(k_op_table + 4 * k, k_ops_in_rom[k]);
    }
    void script(std::initializer_list<std::uint16_t> words, std::uint32_t at = k_script)
    {
        for (std::uint16_t w : words) {
            rom.put16(at, w);
            at += 2;
        }
    }
    void start(std::uint32_t rec, std::uint32_t at, std::uint16_t timer)
    {
        ram.put32(rec + 32, at).put16(rec + 30, timer);
    }
    std::uint32_t pointer(std::uint32_t rec) { return ram.get32(rec + 32); }
    std::uint16_t timer(std::uint32_t rec) { return ram.get16(rec + 30); }
    RunResult frame(std::uint32_t rec = k_p1, Cpu in = {}) { return on(k_run_script, rec, in); }
};

}  // namespace

// In from 104 px beyond the side to rest 0.23 px short of home (player 1)
// or on it (player 2); out again from there.
TEST_F(HudPanelTest, SlidesInAndOut)
{
    struct Case {
        std::uint32_t rec;
        std::uint16_t home;
        std::uint8_t flags;
        std::int32_t q;
        double start, rest;
        std::uint16_t first_whole;
        std::int32_t q_out;
        double gone;
    };
    for (const Case& c : {Case{k_p1, 160, 0x01, 3664, 55.776, 159.766, 62, -3656, 51.317},
                          {k_p2, 400, 0x45, -3664, 504.224, 400.234, 497, 3656, 508.683}}) {
        SCOPED_TRACE(c.home);
        panel(c.rec, c.home, c.flags);
        ram.put32(c.rec + 14, 0x12345678);
        RunResult r = on(k_slide_in, c.rec);
        EXPECT_EQ(std::int32_t(r.cpu.d[0]), 124 * c.q);
        EXPECT_EQ(std::int32_t(r.cpu.d[4]), 4 * c.q);
        EXPECT_EQ(r.cpu.d[5], x(c.rec));
        EXPECT_EQ(std::int32_t(ram.get32(c.rec + 22)), 4 * c.q);
        EXPECT_NEAR(pixels(x(c.rec)), c.start, 0.001);
        EXPECT_EQ(ram.get8(c.rec + 37), c.flags & ~0x40);
        on(k_step, c.rec);
        EXPECT_EQ(x(c.rec) >> 16, c.first_whole);
        EXPECT_EQ(steps_to_rest(c.rec), 30);  // the 31st step of the slide
        EXPECT_NEAR(pixels(x(c.rec)), c.rest, 0.001);
        EXPECT_EQ(x(c.rec) >> 16, std::uint32_t(c.rest));
        on(k_step, c.rec);  // at rest nothing moves
        EXPECT_NEAR(pixels(x(c.rec)), c.rest, 0.001);

        on(k_slide_out, c.rec);
        EXPECT_EQ(std::int32_t(ram.get32(c.rec + 22)), 4 * c.q_out);
        EXPECT_EQ(std::int32_t(velocity(c.rec)), 16 * c.q_out);
        EXPECT_EQ(ram.get8(c.rec + 37), c.flags | 0x40);
        EXPECT_EQ(steps_to_rest(c.rec), 27);
        EXPECT_NEAR(pixels(x(c.rec)), c.gone, 0.001);
        EXPECT_EQ(ram.get8(c.rec + 37), c.flags & ~0x40);
    }
}

// A slide in decelerates to 0 and never reverses, even when the
// deceleration overshoots.
TEST_F(HudPanelTest, ASlideInStopsRatherThanReverse)
{
    panel(k_p1, 160, 0x01);
    ram.put32(k_p1 + 14, 0x00500000).put32(k_p1 + 18, 0x00010000).put32(k_p1 + 22, 0x00030000);
    on(k_step, k_p1);
    EXPECT_EQ(velocity(k_p1), 0u);
    EXPECT_EQ(x(k_p1), 0x00500000u);
}

// Statistics: the character's portrait and entries 2-4; text: entries 5
// and 6. Offsets from the panel's Y and whole X, links from the count.
TEST_F(HudPanelTest, PanelSpritesCopyTheirEntries)
{
    for (std::uint16_t e = 0; e < 7; ++e) {
        const std::uint32_t at = k_table_p1 + 8 * e;
        rom.put16(at, std::uint16_t(e == 2 ? -8 : 2 * e)).put8(at + 2, std::uint8_t(0x50 + e)).put8(at + 3, 0xEE);
        rom.put16(at + 4, std::uint16_t(0x8100 + e)).put16(at + 6, std::uint16_t(e == 3 ? -24 : 10 * e));
    }
    struct Case {
        std::uint8_t flags;
        std::vector<int> entries;
    };
    for (const Case& c : {Case{0x01, {0, 2, 3, 4}}, {0x09, {1, 2, 3, 4}}, {0x89, {5, 6}}, {0x80, {5, 6}}}) {
        SCOPED_TRACE(int(c.flags));
        ram.put8(k_p1 + 37, c.flags).put16(k_p1 + 12, 136).put32(k_p1 + 14, 0x00C8FFFF);
        ram.put16(0xFF9B54, 0x9B66).put16(0xFF9DD6, 5);
        Cpu in;
        in.a[0] = k_table_p1;
        in.a[1] = 0x11111111;
        in.d[4] = 0x44440000;
        in.d[6] = 0x66660000;
        RunResult r = on(k_sprites, k_p1, in);
        std::uint32_t out = 0xFF9B66;
        std::uint8_t link = 5;
        for (int e : c.entries) {
            SCOPED_TRACE(e);
            const std::int16_t dy = std::int16_t(e == 2 ? -8 : 2 * e), dx = std::int16_t(e == 3 ? -24 : 10 * e);
            EXPECT_EQ(ram.get16(out), std::uint16_t(136 + dy));
            EXPECT_EQ(ram.get8(out + 2), 0x50 + e);
            EXPECT_EQ(ram.get8(out + 3), ++link);
            EXPECT_EQ(ram.get16(out + 4), 0x8100 + e);
            EXPECT_EQ(ram.get16(out + 6), std::uint16_t(200 + dx));
            out += 8;
        }
        EXPECT_EQ(ram.get16(0xFF9B54), std::uint16_t(out));
        EXPECT_EQ(ram.get16(0xFF9DD6), link);
        EXPECT_EQ(r.cpu.d[7], 0x0000FFFFu);
        EXPECT_EQ(r.cpu.d[4], 0x44440000u + 136);
        EXPECT_EQ(r.cpu.d[6], 0x66660000u + link);
        EXPECT_EQ(r.cpu.a[2], 0xFFFF0000u | out);
        EXPECT_EQ(r.cpu.a[0], k_table_p1 + (c.entries.size() == 2 ? 56 : 40));
        EXPECT_EQ(r.cpu.a[1], c.entries.size() == 2 ? 0x11111111u : k_table_p1 + 8 * c.entries[0] + 8);
    }
}

// The timer counts down to the update that runs the script; the
// instructions that end the turn leave it dormant with a zero count.
TEST_F(HudPanelTest, ScriptTimerAndTheTurnEnders)
{
    plant_ops();
    script({Wait, 9, Wait, 0, ShowText, 0, 0x0040, Halt, ShowText, 5, 0xFFF8});
    for (std::uint16_t t : {1, 4}) {
        start(k_p1, k_script, t);
        for (int n = 1; n < t; ++n) {
            frame();
            EXPECT_EQ(timer(k_p1), t - n);
            EXPECT_EQ(pointer(k_p1), k_script);
        }
        frame();
        EXPECT_EQ(timer(k_p1), 9);
        EXPECT_EQ(pointer(k_p1), k_script + 4);
    }
    // Wait 0: dormant past the Wait, and it stays so.
    start(k_p1, k_script + 4, 1);
    frame();
    frame();
    EXPECT_EQ(timer(k_p1), 0);
    EXPECT_EQ(pointer(k_p1), k_script + 8);
    // ShowText 0: the text shown, the script dormant.
    ram.put8(k_p1 + 37, 0x01);
    start(k_p1, k_script + 8, 1);
    RunResult r = frame();
    EXPECT_EQ(timer(k_p1), 0);
    EXPECT_EQ(ram.get32(k_p1 + 26), k_script + 8 + 0x40);
    EXPECT_EQ(r.cpu.a[1], k_script + 8 + 0x40);
    EXPECT_EQ(ram.get8(k_p1 + 37), 0x81);
    EXPECT_EQ(pointer(k_p1), k_script + 14);
    // Halt: dormant on itself.
    start(k_p1, k_script + 14, 1);
    frame();
    EXPECT_EQ(timer(k_p1), 0);
    EXPECT_EQ(pointer(k_p1), k_script + 14);
    // ShowText with a negative offset and 5 frames.
    start(k_p1, k_script + 16, 1);
    frame();
    EXPECT_EQ(timer(k_p1), 5);
    EXPECT_EQ(ram.get32(k_p1 + 26), k_script + 16 - 8);
    EXPECT_EQ(pointer(k_p1), k_script + 22);
}

// Goto, ShowStats, SlideIn and a finished WaitSlide chain on in the same
// frame; a WaitSlide on a moving panel is tried again each frame.
TEST_F(HudPanelTest, ScriptChainsAndWaitsForTheSlide)
{
    plant_ops();
    // +0 Goto 4; +4 ShowStats; +6 SlideIn; +8 WaitSlide; +10 Wait 7;
    // +14 Goto -10 (to +4).
    script({Goto, 4, ShowStats, SlideIn, WaitSlide, Wait, 7, Goto, 0xFFF6});
    panel(k_p1, 160, 0x81);
    start(k_p1, k_script, 1);
    RunResult r = frame();
    EXPECT_EQ(ram.get8(k_p1 + 37), 0x01);
    // D0's low word is the next op word again; D4 and D5 stay the slide's.
    EXPECT_EQ(r.cpu.d[0], (124u * 3664 & 0xFFFF0000u) | WaitSlide);
    EXPECT_EQ(std::int32_t(r.cpu.d[4]), 4 * 3664);
    EXPECT_EQ(r.cpu.d[5], x(k_p1));
    EXPECT_EQ(pointer(k_p1), k_script + 8);
    EXPECT_EQ(timer(k_p1), 1);
    EXPECT_EQ(calls(), (std::vector<std::uint32_t>{k_run_script, 0x01175C, 0x0117A0, 0x01175C, 0x0117C8, 0x01175C,
                                                   0x0117AE, 0x01189C, 0x01175C, 0x0117B4}));
    for (int n = 0; n < 5; ++n) frame();
    EXPECT_EQ(pointer(k_p1), k_script + 8);
    ram.put32(k_p1 + 18, 0);  // the slide has ended
    frame();
    EXPECT_EQ(pointer(k_p1), k_script + 14);
    EXPECT_EQ(timer(k_p1), 7);
    // The Goto back: from +14 to ShowStats at +4, on to the WaitSlide.
    ram.put8(k_p1 + 37, 0x81);
    start(k_p1, k_script + 14, 1);
    frame();
    EXPECT_EQ(ram.get8(k_p1 + 37), 0x01);
    EXPECT_EQ(pointer(k_p1), k_script + 8);
}

// "CREDIT  ", the capped count's two digits, two spaces; the division
// takes D0 whole, whatever its high word holds, and a quotient too large
// for a word leaves D0 as it was ($000A0063).
TEST_F(HudPanelTest, ShowCreditsWritesTheCreditText)
{
    plant_ops();
    script({ShowCredits, 12});
    struct Case {
        std::uint16_t credits;
        std::uint32_t d0_high;
        std::string digits;
    };
    for (const Case& c : {Case{0, 0, "00"}, {7, 0, "07"}, {42, 0, "42"}, {99, 0, "99"}, {150, 0, "99"},
                          {5, 1, std::string{char('0' + 0x9A), '1'}}, {99, 10, std::string{char('0' + 0x63), char('0' + 0x0A)}}}) {
        SCOPED_TRACE(c.credits);
        hud_test::fill(ram, 0xFFED66, 12, '#');
        ram.put16(0xFFF64E, c.credits).put8(k_p2 + 37, 0x05);
        start(k_p2, k_script, 1);
        Cpu in;
        in.d[0] = c.d0_high << 16 | 0xBEEF;
        RunResult r = frame(k_p2, in);
        std::vector<std::uint8_t> text = ram.get(0xFFED66, 12);
        EXPECT_EQ(std::string(text.begin(), text.end()), "CREDIT  " + c.digits + "  ");
        EXPECT_EQ(ram.get32(k_p2 + 26), 0xFFED66u);
        EXPECT_EQ(ram.get8(k_p2 + 37), 0x85);
        EXPECT_EQ(timer(k_p2), 12);
        EXPECT_EQ(pointer(k_p2), k_script + 4);
        EXPECT_EQ(r.cpu.a[1], 0xFFED72u);
    }
}

TEST_F(HudPanelTest, AnOpWordNamingNoRoutineIsFatal)
{
    plant_ops();
    rom.put32(k_op_table + 36, 0x011800);  // past the table: no routine there
    script({36});
    start(k_p1, k_script, 1);
    EXPECT_EXIT(frame(), ::testing::ExitedWithCode(5), "\\[rirur\\] flow: no C for code address \\$011800 ");
}
