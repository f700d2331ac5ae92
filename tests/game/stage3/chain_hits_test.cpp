// Toy chain links as hit boxes: the damage collected from struck links,
// the boxes placed around the links, the touch attack of the armed links
// on the player boxes, and the whole step that runs them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/objects/objects.h"
#include "runtime/flow.h"
#include "tests/game/sprites/box_kit.h"
#include "tests/game/stage3/chain_fixture.h"

using namespace vt::test;
using qz::flow::g_regs;

namespace {

constexpr std::uint32_t k_take_hits = 0x03747C, k_place_boxes = 0x0374C2, k_touch_attack = 0x03750C,
                        k_update = 0x0371E6;
constexpr std::uint32_t k_struck_box = 0xFFFFDEC6;

// Player boxes in pool blocks the chains never reach, each with a
// recording hit routine in work RAM.
std::uint32_t player_box(int k) { return pool_block(120 + k); }
std::uint32_t hit_routine(int k) { return 0xFFFF8200 + 0x10 * std::uint32_t(k); }

// One routine run by the touch attack.
struct Touch {
    char who;              // 't' the link's touch routine, 'h' a box's hit routine
    std::uint32_t a0, a2;  // as it was entered
    std::uint16_t attacker;  // the player box's +26 then
    bool operator==(const Touch&) const = default;
};

class ChainHitsTest : public ChainTest {
protected:
    void SetUp() override
    {
        ChainTest::SetUp();
        touches.clear();
        ram_stub(k_chain_touch, [this] { note('t'); });
        for (int k = 0; k < 3; ++k) {
            ram.put32(player_box(k) + 48, hit_routine(k)).put16(player_box(k) + 26, 0xBEEF);
            ram_stub(hit_routine(k), [this] { note('h'); });
        }
    }
    void note(char who) { touches.push_back({who, g_regs.a[0], g_regs.a[2], ram.get16(g_regs.a[2] + 26)}); }
    // A chain of n links with these flags, link i centred at (100 + 30 i, 50).
    Chain chain(std::uint16_t flags, int n)
    {
        ChainParams p;
        p.flags = flags;
        p.energy = 6;
        p.flash_reload = 3;
        p.flash = 0x1234;
        const Chain c = spawn(p, 0);
        ram.put16(c.cb + 32, 40);  // the energy reload
        add_links(c, n);
        for (int i = 0; i < n; ++i) ram.put16(link(c, i) + 68, std::uint16_t(100 + 30 * i)).put16(link(c, i) + 70, 50);
        return c;
    }
    void player(int k, std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b)
    {
        const std::uint32_t x = player_box(k);
        ram.put16(x + 18, std::uint16_t(l)).put16(x + 20, std::uint16_t(t));
        ram.put16(x + 22, std::uint16_t(r)).put16(x + 24, std::uint16_t(b));
        Cpu in;
        in.a[0] = x;
        run(0x008C3C, in);
    }
    std::vector<int> touched_links(const Chain& c) const
    {
        std::vector<int> out;
        for (const Touch& t : touches)
            for (int i = 0; i < 19; ++i)
                if (t.who == 't' && t.a0 == link(c, i)) out.push_back(i);
        return out;
    }

    std::vector<Touch> touches;
};

}  // namespace

// Struck links give up their damage to the chain's energy and their struck
// bit; StruckBox names the last struck link in table order. Below 0 the
// energy is refilled from the reload and the answer is 2; a struck link
// without damage still answers 1; without links the answer is 0 at once.
TEST_F(ChainHitsTest, TakeLinkHitsCollectsTheDamage)
{
    struct Case {
        const char* what;
        int links;
        std::int16_t energy;
        std::vector<std::pair<int, std::uint16_t>> struck;  // link, damage
        std::uint32_t d0;
        std::int16_t energy_after;
        int struck_box;  // -1: untouched
    };
    const Case cases[] = {
        {"no links", 0, -5, {}, 0, -5, -1},
        {"none struck", 3, 6, {}, 0, 6, -1},
        {"3 and 5 of 6", 3, 6, {{1, 3}, {2, 5}}, 2, 40, 2},
        {"damage 0", 3, 6, {{0, 0}}, 1, 6, 0},
        {"down to 0", 3, 6, {{2, 6}}, 1, 0, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        const Chain c = chain(0, k.links);
        ram.put16(c.obj + 82, std::uint16_t(k.energy));
        ram.put32(k_struck_box, 0xDEADBEEF);
        for (int i = 0; i < k.links; ++i) ram.put8(link(c, i) + 60, 0x02).put16(link(c, i) + 32, 0x0100);
        for (const auto& [i, damage] : k.struck) ram.put8(link(c, i) + 60, 0x03).put16(link(c, i) + 32, damage);
        const RunResult r = run(k_take_hits, chain_cpu(c));
        EXPECT_EQ(r.cpu.d[0], k.d0);
        EXPECT_EQ(std::int16_t(ram.get16(c.obj + 82)), k.energy_after);
        EXPECT_EQ(ram.get32(k_struck_box), k.struck_box < 0 ? 0xDEADBEEF : link(c, k.struck_box));
        EXPECT_EQ(std::uint16_t(r.cpu.d[3]), 0xFFFF);
        for (int i = 0; i < k.links; ++i) EXPECT_EQ(ram.get8(link(c, i) + 60), 0x02) << i;
        for (const auto& [i, damage] : k.struck) EXPECT_EQ(ram.get16(link(c, i) + 32), 0) << i;
        if (k.d0 == 2) {
            EXPECT_EQ(r.cpu.a[1], c.cb);
        }
    }
}

// With the boxes on, every link's box reaches 8 px from its centre, takes
// the chain's energy, and joins the enemy list once; with them off the
// boxes keep the place and energy they last had.
TEST_F(ChainHitsTest, PlaceLinkBoxesAroundTheCentres)
{
    const Chain c = chain(0x0002, 3);
    run(k_place_boxes, chain_cpu(c));
    ram.put16(link(c, 1) + 68, 200).put16(c.obj + 82, 9);
    const RunResult r = run(k_place_boxes, chain_cpu(c));
    const int xs[3] = {100, 200, 160};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::uint32_t l = link(c, i);
        EXPECT_EQ(std::int16_t(ram.get16(l + 18)), xs[i] - 8);
        EXPECT_EQ(std::int16_t(ram.get16(l + 20)), 42);
        EXPECT_EQ(std::int16_t(ram.get16(l + 22)), xs[i] + 8);
        EXPECT_EQ(std::int16_t(ram.get16(l + 24)), 58);
        EXPECT_EQ(ram.get16(l + 30), 9);
    }
    EXPECT_EQ(box_list(ram, k_enemy_box_head),
              (std::vector<std::uint16_t>{std::uint16_t(link(c, 0)), std::uint16_t(link(c, 1)), std::uint16_t(link(c, 2))}));
    EXPECT_EQ(std::uint16_t(r.cpu.d[4]), 152);
    EXPECT_EQ(std::uint16_t(r.cpu.d[7]), 58);
    EXPECT_EQ(r.cpu.a[1], c.cb + 58);

    ram.put16(c.block + 34, 0);
    ram.put16(link(c, 0) + 68, 500).put16(c.obj + 82, 1);
    run(k_place_boxes, chain_cpu(c));
    EXPECT_EQ(ram.get16(link(c, 0) + 18), 92);
    EXPECT_EQ(ram.get16(link(c, 0) + 30), 9);
}

// The touch pattern turns one bit right each frame and its bit i arms
// link i: $8001 arms links 14 and 15 of 16; the spawn's $AAAA arms the
// even links first.
TEST_F(ChainHitsTest, TouchPatternArmsLinksByBit)
{
    struct Case {
        std::uint16_t pattern;
        int links;
        std::uint16_t stored;
        std::vector<int> armed;
    };
    const Case cases[] = {
        {0x8001, 16, 0xC000, {14, 15}},
        {0xAAAA, 5, 0x5555, {0, 2, 4}},
        {0x5555, 5, 0xAAAA, {1, 3}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pattern);
        SetUp();
        const Chain c = chain(0x0004, k.links);
        ram.put16(c.sprite + 34, k.pattern);
        player(0, -1000, -1000, 2000, 2000);
        run(k_touch_attack, chain_cpu(c));
        EXPECT_EQ(ram.get16(c.sprite + 34), k.stored);
        EXPECT_EQ(touched_links(c), k.armed);
    }
}

// An armed link strikes each player box it overlaps, in list order: the
// box takes the chain's owner id, then the link's touch routine (A0 the
// link) and the box's hit routine run, both with A2 the box.
TEST_F(ChainHitsTest, ArmedLinkStrikesEveryOverlappingPlayerBox)
{
    const Chain c = chain(0x0004, 1);
    ram.put16(c.sprite + 34, 0x0002);  // link 0 armed this frame
    player(0, 108, 58, 120, 70);       // corner on the link box's corner
    player(1, 0, 0, 91, 41);           // one pixel short
    player(2, 50, 45, 95, 55);
    const RunResult r = run(k_touch_attack, chain_cpu(c));
    const std::uint32_t l = link(c, 0), b0 = player_box(0), b2 = player_box(2);
    EXPECT_EQ(touches, (std::vector<Touch>{{'t', l, b0, 11}, {'h', l, b0, 11}, {'t', l, b2, 11}, {'h', l, b2, 11}}));
    EXPECT_EQ(ram.get16(player_box(1) + 26), 0xBEEF);
    EXPECT_EQ(r.cpu.a[1], c.cb + 54);
    EXPECT_EQ(r.cpu.a[2], c.cb);
    EXPECT_EQ(r.cpu.a[7], Cpu{}.a[7]);
}

// The flash timer runs only with the touch attack on and links present;
// when it runs out it is reloaded and the flash pattern turns right.
TEST_F(ChainHitsTest, FlashTimerTurnsTheFlashPattern)
{
    struct Case {
        std::uint16_t flags;
        int links;
        std::int16_t timer;
        std::int16_t timer_after;
        std::uint16_t flash_after;
    };
    const Case cases[] = {
        {0x0004, 2, 2, 1, 0x1234},
        {0x0004, 2, 0, 3, 0x091A},
        {0x0002, 2, 0, 0, 0x1234},
        {0x0004, 0, 0, 0, 0x1234},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.flags << " " << k.links << " " << k.timer);
        SetUp();
        const Chain c = chain(k.flags, k.links);
        ram.put16(c.cb + 28, std::uint16_t(k.timer));
        run(k_touch_attack, chain_cpu(c));
        EXPECT_EQ(std::int16_t(ram.get16(c.cb + 28)), k.timer_after);
        EXPECT_EQ(ram.get16(c.cb + 24), k.flash_after);
        EXPECT_EQ(ram.get16(c.sprite + 34), k.flags & 4 && k.links ? 0x5555 : 0xAAAA);
    }
}

// One step: a pending link grows, is laid out and drawn, gets its box in
// the enemy list, and the touch attack turns its pattern.
TEST_F(ChainHitsTest, UpdateGrowsDrawsPlacesAndTouches)
{
    ChainParams p;
    p.flags = 0x0006;
    const Chain c = spawn(p, 2);
    ram.put32(c.obj + 62, 0).put16(c.obj + 78, 100).put16(c.obj + 80, 50).put16(c.sprite + 58, 0);
    player(0, 105, 45, 115, 55);
    Cpu in = chain_cpu(c);
    in.a[2] = 0x0A2A2A2A;
    const RunResult r = run(k_update, in);
    EXPECT_EQ(count(c), 1);
    ASSERT_EQ(sprite_log().adds.size(), 1u);
    EXPECT_EQ(sprite_log().adds[0].x, 110);
    EXPECT_EQ(ram.get16(link(c, 0) + 18), 102);
    EXPECT_EQ(box_list(ram, k_enemy_box_head), (std::vector<std::uint16_t>{std::uint16_t(link(c, 0))}));
    EXPECT_EQ(ram.get16(c.sprite + 34), 0x5555);
    EXPECT_EQ(touched_links(c), (std::vector<int>{0}));
    EXPECT_EQ(r.cpu.a[2], in.a[2]);
    EXPECT_EQ(r.cpu.a[7], in.a[7]);
}
