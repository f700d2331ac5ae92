// Sprite text over stand-ins for the frame switch and the front list: the
// glyph records' advances, slots and frames, blanks, a switch that leaves
// no frame, glyphs sharing a slot, the vertical writer's centring and the
// actor native's operand.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qz_routines.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_draw = 0x01412E, k_vertical = 0x01416A, k_at_object = 0x01410E;
constexpr std::uint32_t k_glyphs = 0x0141B2, k_slots = 0xFFF376, k_string = 0x044000;
constexpr std::uint16_t k_no_frame = 0x0BAD;  // the switch gives back 0 for this frame word

struct Switch {
    std::uint16_t wanted, held;
    std::uint32_t slot;
    bool operator==(const Switch&) const = default;
};
struct Drawn {
    std::uint16_t frame, x, y, attr;
    std::uint32_t record;
    bool operator==(const Drawn&) const = default;
};
std::vector<Switch> g_switches;
std::vector<Drawn> g_drawn;

}  // namespace

QZ_ROUTINE(0x007EF6, Spr_ChangeFrame, (u32* d0, u16* d1, u32* d2, u32* d3, u32* a0, u32* a1))
{
    (void)d0, (void)d3;
    g_switches.push_back({*d1, std::uint16_t(*d2), *a1 & 0xFFFFFF});
    *a0 = 0x1DDB60 + *d1;
    if (*d1 == k_no_frame) *d1 = 0;
}
QZ_ROUTINE(0x007B50, Spr_AddFront, (u32* d0, u16* d1, u16 d4, u16 d5, u16 d6, u32* a0, qz::Flags* cc))
{
    (void)cc;
    g_drawn.push_back({*d1, d4, d5, d6, *a0});
    *d0 = 0xD0D0D0D0;
    *a0 = 0xFFFF8000;
}

namespace {

class SpriteTextTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        g_switches.clear();
        g_drawn.clear();
        glyph(' ', 4, 5, -2, 0);
        glyph('A', 8, 9, 0, 0x0100);
        glyph('B', 6, 7, 2, 0x0200);
        glyph('C', 7, 11, 0, 0x0300);  // shares A's slot
        glyph('Z', 5, 6, 4, k_no_frame);
        glyph('W', 7, 16, 6, 0x0700);
        glyph('V', 8, 16, 8, 0x0800);
    }
    void glyph(char c, std::int16_t advance, std::int16_t down, std::int16_t slot, std::uint16_t frame)
    {
        const std::uint32_t r = k_glyphs + 8u * std::uint32_t(c - 32);
        rom.put16(r, std::uint16_t(advance)).put16(r + 2, std::uint16_t(down));
        rom.put16(r + 4, std::uint16_t(slot)).put16(r + 6, frame);
    }
    void string(const std::string& s, std::uint8_t end = 0)
    {
        for (std::size_t i = 0; i < s.size(); ++i) rom.put8(k_string + std::uint32_t(i), std::uint8_t(s[i]));
        rom.put8(k_string + std::uint32_t(s.size()), end);
    }
    static Cpu regs(std::uint32_t d4, std::uint32_t d5)
    {
        Cpu in;
        in.d[4] = d4;
        in.d[5] = d5;
        in.d[6] = 0x66662345;
        in.a[2] = k_string;
        return in;
    }
};

TEST_F(SpriteTextTest, GlyphsAdvanceAndDrawInFront)
{
    struct Case {
        const char* text;
        std::uint8_t end;
        std::vector<Drawn> drawn;
        std::uint16_t x_after;
    } cases[] = {
        {"", 0, {}, 100},
        {"", 0x1F, {}, 100},
        {"A", 0, {{0x0100, 100, 50, 0x2345, 0x1DDC60}}, 108},
        {"  ", 0, {}, 108},                                                     // blanks only move
        {"Z", 0, {}, 105},                                                      // no frame: nothing drawn
        {"B A", 0, {{0x0200, 100, 50, 0x2345, 0x1DDD60}, {0x0100, 110, 50, 0x2345, 0x1DDC60}}, 118},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        string(c.text, c.end);
        const Cpu in = regs(0x44440064, 0x55550032);
        const RunResult r = run(k_draw, in);
        EXPECT_EQ(g_drawn, c.drawn);
        EXPECT_EQ(r.cpu.d[4], 0x44440000u | c.x_after);
        EXPECT_EQ(r.cpu.d[0] & 0xFFFF, (std::uint32_t(c.end) - 32) & 0xFFFF);
        EXPECT_EQ(r.cpu.sr & 0x1F, 0x19) << "X, N and C set, Z and V clear";
        EXPECT_EQ(r.cpu.d[5], in.d[5]);
        EXPECT_EQ(r.cpu.d[6], in.d[6]);
        EXPECT_EQ(r.cpu.a[7], k_test_stack);
    }
}

// The slot remembers the frame its art holds: a glyph drawn again finds
// its own frame there, one sharing the slot finds the other's; a switch
// that leaves no frame leaves the slot empty.
TEST_F(SpriteTextTest, SlotsHoldTheFrameOfTheirLastGlyph)
{
    string("AACZ");
    run(k_draw, regs(0, 0));
    EXPECT_EQ(g_switches, (std::vector<Switch>{{0x0100, 0x0000, k_slots}, {0x0100, 0x0100, k_slots},
                                               {0x0300, 0x0100, k_slots}, {k_no_frame, 0x0000, k_slots + 4}}));
    EXPECT_EQ(ram.get16(k_slots), 0x0300);
    EXPECT_EQ(ram.get16(k_slots + 4), 0x0000);
    EXPECT_NE(ram.tag(k_slots + 4), 0) << "the 0 is stored";
    EXPECT_EQ(g_drawn.size(), 3u);
}

// Each glyph's left edge is the centre less half its width, rounded down;
// the pen moves down by each glyph's own step; D4 and D5 come back as
// sign-extended words.
TEST_F(SpriteTextTest, VerticalTextCentresEachGlyph)
{
    string("WV B");
    const RunResult r = run(k_vertical, regs(0x12340064, 0x0000FFF0));
    EXPECT_EQ(g_drawn, (std::vector<Drawn>{{0x0700, 96, 0xFFF0, 0x2345, 0x1DE260},
                                           {0x0800, 96, 0x0000, 0x2345, 0x1DE360},
                                           {0x0200, 97, 0x0015, 0x2345, 0x1DDD60}}));
    EXPECT_EQ(r.cpu.d[4], 100u);
    EXPECT_EQ(r.cpu.d[5], 0x001Cu);
    EXPECT_EQ(r.cpu.d[0] & 0xFFFF, 0xFFE0u);

    SetUp();
    string("A");
    const RunResult neg = run(k_vertical, regs(0x0000FFF6, 0x00007FFA));
    EXPECT_EQ(g_drawn, (std::vector<Drawn>{{0x0100, 0xFFF2, 0x7FFA, 0x2345, 0x1DDC60}}));
    EXPECT_EQ(neg.cpu.d[4], 0xFFFFFFF6u);
    EXPECT_EQ(neg.cpu.d[5], 0xFFFF8003u);
    EXPECT_EQ(neg.cpu.a[7], k_test_stack);
}

TEST_F(SpriteTextTest, AtObjectDrawsTheOperandAtTheActor)
{
    constexpr std::uint32_t actor = 0xFFB000, sprite = 0xFFB100, script = 0x045000;
    string("AB");
    rom.put32(script, k_string);
    ram.put32(actor + 62, 0x00780000).put32(actor + 66, 0x005A8000).put16(sprite + 56, 0x8123);
    Cpu in;
    in.d[4] = 0x44440000;
    in.d[5] = 0x55550000;
    in.d[6] = 0x66660000;
    in.a[1] = 0x11111111;
    in.a[2] = script;
    in.a[3] = 0x33333333;
    in.a[4] = 0x44444444;
    in.a[5] = sprite;
    in.a[6] = actor;
    const RunResult r = run(k_at_object, in);
    EXPECT_EQ(g_drawn, (std::vector<Drawn>{{0x0100, 0x78, 0x5A, 0x8123, 0x1DDC60},
                                           {0x0200, 0x80, 0x5A, 0x8123, 0x1DDD60}}));
    EXPECT_EQ(r.cpu.a[2], script + 4);
    EXPECT_EQ(r.cpu.d[4], 0x44440086u);
    EXPECT_EQ(r.cpu.d[5], 0x5555005Au);
    EXPECT_EQ(r.cpu.d[6], 0x66668123u);
    for (int i : {1, 3, 4, 5, 6}) EXPECT_EQ(r.cpu.a[i], in.a[i]) << "A" << i;
    EXPECT_EQ(r.cpu.a[7], k_test_stack);
}

}  // namespace
