// Toy chain layout and drawing: the base angle, the link centres along
// the bend, links hidden while the chain is short, the scaled first bend,
// the two bend laws, and each link's frame, look and sprite.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/game/stage3/chain_fixture.h"
#include "tests/support/rom_plants.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_layout = 0x03730E;
constexpr std::uint32_t k_script_args = 0xFFFFDECE, k_frame_count = 0xFFFFE02E;

class ChainLayoutTest : public ChainTest {
protected:
    // A chain of n links at anchor (100, 50), swing 0, sprite attributes
    // $3F00 and depth 0, with these parameters.
    Chain chain(const ChainParams& p, int n)
    {
        const Chain c = spawn(p, 0);
        add_links(c, n);
        ram.put32(c.obj + 62, 0).put16(c.obj + 78, 100).put16(c.obj + 80, 50);
        ram.put16(c.sprite + 56, 0x3F00).put16(c.sprite + 58, 0);
        return c;
    }
    RunResult layout(const Chain& c) { return run(k_layout, chain_cpu(c)); }
    std::vector<int> entries() const
    {
        std::vector<int> out;
        for (const SprAdd& a : sprite_log().adds) out.push_back(toy_entry_of(a.frame));
        return out;
    }
    std::vector<std::pair<int, int>> centres() const
    {
        std::vector<std::pair<int, int>> out;
        for (const SprAdd& a : sprite_log().adds) out.push_back({a.x, a.y});
        return out;
    }
};

}  // namespace

// The base angle moves with the swing taken in 8.8 times the swing factor;
// without links nothing but ScriptArgs long 0 is written.
TEST_F(ChainLayoutTest, NoLinksWritesOnlyTheBaseAngle)
{
    struct Case {
        std::uint32_t swing;
        std::int16_t factor;
        std::uint32_t angle;
    };
    const Case cases[] = {
        {0x00030000, 2, 0x00058600},
        {0xFFFD0000, 2, 0x00057A00},
        {0x00000180, -1, 0x00057FFF},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.swing);
        SetUp();
        ChainParams p;
        p.base_angle = 5;
        p.swing_factor = k.factor;
        p.bend_base = 1;
        p.flags = 0x000C;
        const Chain c = chain(p, 0);
        ram.put32(c.obj + 62, k.swing);
        const std::vector<std::uint8_t> block = ram.get(c.cb, 90);
        const RunResult r = layout(c);
        EXPECT_EQ(ram.get32(k_script_args), k.angle);
        EXPECT_EQ(ram.get(c.cb, 90), block);
        EXPECT_TRUE(sprite_log().adds.empty());
        EXPECT_EQ(r.cpu.d[2], k.angle);
        EXPECT_EQ(r.cpu.d[3], k.swing + 0x10000);
        EXPECT_EQ(r.cpu.d[6], k.swing + 0x10000);
        EXPECT_EQ(r.cpu.d[4], 0x00648000u);
        EXPECT_EQ(r.cpu.d[5], 0x00328000u);
        EXPECT_EQ(std::uint16_t(r.cpu.d[7]), 0xFFFF);
        EXPECT_EQ(r.cpu.a[3], c.cb + 52);
    }
}

// Without swing or bend every link points along the base angle: centres
// 20 px apart from 10 px off the anchor's centre pixel, the tip 20 px past
// the last one; the row starts `off` px along the chain (behind the anchor
// for a negative offset). Each link records its centre and the tip is kept.
TEST_F(ChainLayoutTest, StraightChainSpacesItsLinksByTheirLength)
{
    struct Case {
        std::int16_t angle, offset;
        std::vector<std::pair<int, int>> centres;
        std::pair<int, int> tip;
    };
    const Case cases[] = {
        {0, 0, {{110, 50}, {130, 50}, {150, 50}}, {160, 50}},
        {256, 0, {{100, 60}, {100, 80}, {100, 100}}, {100, 110}},
        {0, -10, {{100, 50}, {120, 50}, {140, 50}}, {150, 50}},
        {512, 0, {{90, 50}, {70, 50}, {50, 50}}, {40, 50}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.angle * 100 + k.offset);
        SetUp();
        ChainParams p;
        p.base_angle = k.angle;
        p.first_offset = k.offset;
        const Chain c = chain(p, 3);
        const RunResult r = layout(c);
        EXPECT_EQ(centres(), k.centres);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(std::int16_t(ram.get16(link(c, i) + 68)), k.centres[i].first) << i;
            EXPECT_EQ(std::int16_t(ram.get16(link(c, i) + 70)), k.centres[i].second) << i;
        }
        EXPECT_EQ(std::int16_t(ram.get16(c.cb + 48)), k.tip.first);
        EXPECT_EQ(std::int16_t(ram.get16(c.cb + 50)), k.tip.second);
        EXPECT_EQ(std::int16_t(r.cpu.d[4]), k.tip.first);  // the tip's whole pixels in the low words
        EXPECT_EQ(std::int16_t(r.cpu.d[5]), k.tip.second);
        EXPECT_EQ(std::uint16_t(r.cpu.d[7]), 0xFFFF);
        EXPECT_EQ(r.cpu.a[1], link(c, 2));
        EXPECT_EQ(r.cpu.a[3], c.cb + 58);
    }
}

// An offset below -20 hides whole links from the far end: they are not
// drawn and keep their centres; the pattern word is stored all the same.
TEST_F(ChainLayoutTest, ShortChainHidesItsLastLinks)
{
    struct Case {
        std::int16_t offset;
        int links;
        std::vector<std::pair<int, int>> centres;
    };
    const Case cases[] = {
        {-20, 2, {{90, 50}, {110, 50}}},
        {-21, 3, {{109, 50}, {129, 50}}},
        {-45, 2, {}},
        {-21, 1, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.offset * 10 + k.links);
        SetUp();
        ChainParams p;
        p.first_offset = k.offset;
        p.flags = 0x0004;
        p.flash = 0x1234;
        const Chain c = chain(p, k.links);
        layout(c);
        EXPECT_EQ(centres(), k.centres);
        const int drawn = int(k.centres.size());
        for (int i = drawn; i < k.links; ++i) EXPECT_EQ(ram.get16(link(c, i) + 68), 0x5A5A) << i;
        std::uint16_t work = 0x1234;
        for (int i = 0; i < drawn; ++i) work = std::uint16_t(work << 1 | work >> 15);
        EXPECT_EQ(ram.get16(c.cb + 26), work);
    }
}

// The partly grown first link bends by B x (20 + off) / 20 through B / 160
// (or B's low word when the division overflows); the arc law then turns
// every link by B, the curl law grows the bend by B a link. D2 is the
// angle after the last link, D3 the bend after it, D6 the bend step.
TEST_F(ChainLayoutTest, FirstBendIsScaledAndTheLawsTurnTheLinks)
{
    struct Case {
        std::uint32_t bend;
        std::int16_t offset;
        std::uint32_t first;  // B1
    };
    const Case cases[] = {
        {0x00100000, 0, 0x00100000},
        {0x00100000, -10, 0x00080030},
        {0x00100000, -20, 96},
        {0x00500000, -10, 0x00500000},          // B / 160 overflows: B's low word (0) stands in
        {0x00600123, -10, 0x00600123 - 23280},  // 4 x $0123 x -20
        {0xFFF00000, -10, 0xFFF7FFD0},
    };
    for (bool curl : {false, true}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << curl << " " << k.bend << " " << k.offset);
            SetUp();
            ChainParams p;
            p.first_offset = k.offset;
            p.flags = curl ? 1 : 0;
            const Chain c = chain(p, 3);
            ram.put32(c.cb, k.bend);
            const RunResult r = layout(c);
            const std::uint32_t a = 0x8000, b = k.bend, b1 = k.first;
            if (curl) {
                EXPECT_EQ(r.cpu.d[2], a + 3 * b1 + 3 * b);
                EXPECT_EQ(r.cpu.d[3], b1 + 3 * b);
                EXPECT_EQ(r.cpu.d[6], b);
            } else {
                EXPECT_EQ(r.cpu.d[2], a + b1 - b + 3 * b);
                EXPECT_EQ(r.cpu.d[3], b);
                EXPECT_EQ(r.cpu.d[6], 0u);
            }
        }
    }
}

// Each link takes the entry of its direction (60 a turn), from the flash
// look where the pattern bit rotated out for it is set, with its
// attributes masked and flipped by the entry; the frame change sees the
// frame the link showed, which it then records.
TEST_F(ChainLayoutTest, FramesAndLooksFollowDirectionAndPattern)
{
    struct Case {
        std::uint16_t pattern;
        std::vector<int> entries;
        std::vector<std::uint16_t> attrs;
    };
    const Case cases[] = {
        {0x8000, {60, 0, 0}, {0xAF00, 0x2F00, 0x2F00}},
        {0xFFFF, {60, 60, 60}, {0xAF00, 0xAF00, 0xAF00}},
        {0x4000, {0, 60, 0}, {0x2F00, 0xAF00, 0x2F00}},
        {0x0000, {0, 0, 0}, {0x2F00, 0x2F00, 0x2F00}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pattern);
        SetUp();
        ChainParams p;
        p.flags = 0x0004;
        p.flash = k.pattern;
        const Chain c = chain(p, 3);
        ram.put16(link(c, 1) + 66, 0x0777);
        layout(c);
        EXPECT_EQ(entries(), k.entries);
        std::vector<std::uint16_t> attrs;
        for (const SprAdd& a : sprite_log().adds) attrs.push_back(a.attr);
        EXPECT_EQ(attrs, k.attrs);
        for (int i = 0; i < 3; ++i) {
            const std::uint16_t frame = toy_frame_word(k.entries[i]);
            EXPECT_EQ(ram.get16(link(c, i) + 66), frame) << i;
            EXPECT_EQ(sprite_log().changes[i], std::uint32_t(frame) << 16 | (i == 1 ? 0x0777 : 0)) << i;
        }
    }
}

// The frame turn of an odd number of flips takes every direction's entry
// half a turn (30 entries) on.
TEST_F(ChainLayoutTest, FrameTurnShiftsEveryEntryByHalfATurn)
{
    for (std::int16_t angle : {0, 100, 300, 511, 700, 1000, 1023}) {
        SCOPED_TRACE(angle);
        int plain = -1;
        for (std::uint16_t turn : {0x0000, 0x0200}) {
            SetUp();
            ChainParams p;
            p.base_angle = angle;
            const Chain c = chain(p, 1);
            ram.put16(c.cb + 46, turn);
            layout(c);
            ASSERT_EQ(sprite_log().adds.size(), 1u);
            const int e = toy_entry_of(sprite_log().adds[0].frame);
            EXPECT_LT(e, 60);
            if (turn == 0)
                plain = e;
            else
                EXPECT_EQ(e, (plain + 30) % 60);
        }
    }
}

// Where the pattern comes from: none without flag bits 2 and 3; the chain's
// flash pattern with bit 2 (bit 3 beside it draws no random number); with
// bit 3 alone, all or nothing by a random bit on frames whose count has
// bit 3 set, and no draw on the others.
TEST_F(ChainLayoutTest, PatternSourceFollowsTheFlags)
{
    struct Case {
        std::uint16_t flags;
        std::uint32_t frame_count;
        std::uint16_t random;
        std::uint16_t stored;  // the pattern word after one drawn link
        bool drew;
    };
    const Case cases[] = {
        {0x0000, 8, 1, 0x0000, false}, {0x0004, 8, 1, 0x2468, false}, {0x000C, 8, 1, 0x2468, false},
        {0x0008, 7, 1, 0x0000, false}, {0x0008, 8, 1, 0xFFFF, true},  {0x0008, 8, 2, 0x0000, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.flags << " " << k.frame_count << " " << k.random);
        SetUp();
        ChainParams p;
        p.flags = k.flags;
        p.flash = 0x1234;
        const Chain c = chain(p, 1);
        ram.put32(k_frame_count, k.frame_count);
        sprite_log().rand_words = {k.random};
        layout(c);
        EXPECT_EQ(ram.get16(c.cb + 26), k.stored);
        EXPECT_EQ(sprite_log().rand_words.empty(), k.drew);
    }
}

// Depth 0 queues every link behind the sorted sprites; any other depth is
// every link's sort key.
TEST_F(ChainLayoutTest, DepthChoosesTheList)
{
    for (std::uint16_t depth : {0, 5}) {
        SCOPED_TRACE(depth);
        SetUp();
        const Chain c = chain(ChainParams{}, 2);
        ram.put16(c.sprite + 58, depth);
        layout(c);
        const SprList list = depth == 0 ? SprList::back : SprList::sorted;
        const std::uint32_t f = k_rom_frames + toy_frame_word(0);
        EXPECT_EQ(sprite_log().adds, (std::vector<SprAdd>{{list, 110, 50, 0x2F00, depth, f},
                                                           {list, 130, 50, 0x2F00, depth, f}}));
    }
}

// A frame change the art cache refuses leaves the link showing, and
// recording, the frame it held: a frame recorded without its art would
// later give back a use the link never took.
TEST_F(ChainLayoutTest, RefusedFrameChangeKeepsTheHeldFrame)
{
    const Chain c = chain(ChainParams{}, 2);
    ram.put16(link(c, 0) + 66, 0x0777);
    ram.put16(link(c, 1) + 66, toy_frame_word(0) + 1);  // the same art as entry 0
    sprite_log().refuse_art = true;
    layout(c);
    EXPECT_EQ(ram.get16(link(c, 0) + 66), 0x0777);
    EXPECT_EQ(ram.get16(link(c, 1) + 66), toy_frame_word(0));
    ASSERT_EQ(sprite_log().adds.size(), 2u);
    EXPECT_EQ(sprite_log().adds[0].frame, k_rom_frames + 0x0777);
    EXPECT_EQ(sprite_log().adds[1].frame, k_rom_frames + toy_frame_word(0));
}
