// Touch tests, attack tests and strikes on synthetic actors and box lists:
// which boxes each kind strikes and in what order, what the hit routines
// see and give back, the attack-box hold count, the drawn position, and the
// touch test's branch and FoundBox.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/objects/objects.h"
#include "runtime/flow.h"
#include "tests/game/sprites/box_kit.h"
#include "tests/support/vm2_fixture.h"

using namespace vt::test;
using qz::flow::g_regs;

namespace {

constexpr u32 S = k_script_rom;
constexpr u16 k_touch = 0x3714, k_attack = 0x4DA4, k_attack_drawn = 0x4EA8;
// Recording hit routines in work RAM: one per box.
constexpr u32 k_routine0 = 0xFF8100;
u32 routine_of(int box) { return k_routine0 + 0x10 * u32(box); }
constexpr int k_attack_box = 4;  // boxes 0-3 are body boxes

u32 block(int k) { return pool_block(k); }
u32 box_at(int k) { return block(8 + k); }

// One entry of a hit routine.
struct Hit {
    int box;            // whose routine ran
    u32 struck;         // A2
    u16 attacker;       // the struck box's +26 as the routine found it
    bool operator==(const Hit&) const = default;
};

class BoxStrikeTest : public Vm2Test {
protected:
    void SetUp() override
    {
        Vm2Test::SetUp();
        empty_box_lists(ram);
        hits.clear();
        ram.put16(actor.obj + 62, 100).put16(actor.obj + 66, 200).put16(actor.obj + 88, 10);
        ram.put16(actor.obj + 78, 1000).put16(actor.obj + 80, 2000).put16(actor.sprite + 56, 0);
        for (int k = 0; k <= k_attack_box + 1; ++k) {
            ram.put32(box_at(k) + 48, routine_of(k)).put16(box_at(k) + 26, 0xBEEF);
            ram_stub(routine_of(k), [this, k] {
                hits.push_back({k, g_regs.a[2], u16(mem_read16(g_regs.a[2] + 26))});
            });
        }
    }
    // Body box k with a world rectangle, linked at the tail of a list.
    void body(int k, bool enemy, s16 l, s16 t, s16 r, s16 b)
    {
        const u32 x = box_at(k);
        ram.put16(x + 18, u16(l)).put16(x + 20, u16(t)).put16(x + 22, u16(r)).put16(x + 24, u16(b));
        Cpu in;
        in.a[0] = x;
        run(enemy ? 0x008C54 : 0x008C3C, in);
    }
    // The actor's attack boxes: k_attack_box, k_attack_box + 1, ...
    void attack(std::vector<std::vector<s16>> rects)
    {
        ram.put16(actor.block + 10, u16(rects.size()));
        for (size_t i = 0; i < rects.size(); ++i) {
            const u32 x = box_at(k_attack_box + int(i));
            ram.put16(actor.block + 12 + 2 * u32(i), u16(x));
            for (u32 w = 0; w < 5; ++w) ram.put16(x + 6 + 2 * w, u16(rects[i][w]));
        }
    }
    void turn_of(const std::vector<u16>& w)
    {
        const Vm2Turn t = run_script(w);
        ASSERT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, S + 2 * u32(w.size()) + 2);
    }
    Hit atk(int struck) const { return {k_attack_box, box_at(struck), 10}; }
    Hit hit(int struck) const { return {struck, box_at(struck), 10}; }

    std::vector<Hit> hits;
};

}  // namespace

// The first-box kinds strike the earliest-linked overlapping box; the
// every-box kinds strike each in list order. Each struck box has the
// attacker's id before the attack routine runs, which runs before the
// struck box's. Edges are inclusive; boxes of the other list are never hit.
TEST_F(BoxStrikeTest, EachKindStrikesItsListInLinkOrder)
{
    struct Case {
        s16 kind;
        std::vector<int> struck;
    };
    const Case cases[] = {{0, {1}}, {4, {1, 2}}, {8, {0}}, {12, {0, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SetUp();
        // The attack rectangle is 90..110 x 190..210.
        body(0, true, 110, 100, 120, 300);   // left edge on its right edge
        body(1, false, 50, 210, 90, 250);    // corner on its bottom-left corner
        body(2, false, 105, 150, 105, 195);
        body(3, true, 0, 0, 500, 500);
        body(5, false, 111, 190, 200, 210);  // one pixel past it
        attack({{c.kind, -10, -10, 10, 10}});
        turn_of({k_attack});
        std::vector<Hit> want;
        for (int k : c.struck) {
            want.push_back(atk(k));
            want.push_back(hit(k));
        }
        EXPECT_EQ(hits, want);
        for (int k : {0, 1, 2, 3, 5}) {
            const bool struck = std::find(c.struck.begin(), c.struck.end(), k) != c.struck.end();
            EXPECT_EQ(ram.get16(box_at(k) + 26), struck ? 10 : 0xBEEF) << k;
        }
    }
}

// Two attack boxes each test in slot order, and a box under both is struck
// once by each; the attack box's rectangle words are never written.
TEST_F(BoxStrikeTest, EveryAttackBoxTestsInSlotOrder)
{
    body(0, false, 100, 200, 100, 200);
    attack({{0, 0, 0, 0, 0}, {4, -1, -1, 1, 1}});
    ram.put16(box_at(k_attack_box) + 18, 0x7777);
    turn_of({k_attack});
    EXPECT_EQ(hits, (std::vector<Hit>{atk(0), hit(0), {k_attack_box + 1, box_at(0), 10}, hit(0)}));
    EXPECT_EQ(ram.get16(box_at(k_attack_box) + 18), 0x7777);
}

// What a hit routine leaves in D0-D7, A0, A4 and A6 reaches the struck
// box's routine and the caller; A2, A3 and A5 come back; A1 names the
// routine running. The every-box strike then scans on with the rectangle
// the routines left (here one that meets nothing).
TEST_F(BoxStrikeTest, HitRoutinesSeeAndGiveBackTheirRegisters)
{
    for (s16 kind : {0, 4}) {
        SCOPED_TRACE(kind);
        SetUp();
        body(0, false, 100, 200, 100, 200);
        attack({{kind, 0, 0, 0, 0}});
        const u32 markers_d[8] = {0xD0D0D0D0, 0xD1D1D1D1, 0xD2D2D2D2, 0xD3D3D3D3,
                                  0xD4D48000, 0xD5D58000, 0xD6D68000, 0xD7D78000};
        const u32 marker_a0 = 0xA0A0A0A0, marker_a4 = 0xA4A4A4A4, marker_a6 = 0xA6A6A6A6;
        std::vector<Cpu> seen;
        auto look = [&] {
            Cpu c;
            for (int i = 0; i < 8; ++i) c.d[i] = g_regs.d[i];
            for (int i = 0; i < 7; ++i) c.a[i] = g_regs.a[i];
            seen.push_back(c);
        };
        ram_stub(routine_of(k_attack_box), [&] {
            look();
            for (int i = 0; i < 8; ++i) g_regs.d[i] = markers_d[i];
            g_regs.a[0] = marker_a0, g_regs.a[1] = 0xA1A1A1A1, g_regs.a[2] = 0xA2A2A2A2;
            g_regs.a[3] = 0xA3A3A3A3, g_regs.a[4] = marker_a4, g_regs.a[5] = 0xA5A5A5A5;
            g_regs.a[6] = marker_a6;
        });
        ram_stub(routine_of(0), look);

        Cpu in;
        in.a[0] = box_at(k_attack_box);
        in.a[3] = 0x33333333;
        in.a[4] = actor.block;
        in.a[5] = actor.sprite;
        in.a[6] = actor.obj;
        const RunResult r = run(0x004DEC, in);
        ASSERT_EQ(seen.size(), 2u);
        const Cpu& a = seen[0];
        EXPECT_EQ(a.a[0], box_at(k_attack_box));
        EXPECT_EQ(a.a[1], routine_of(k_attack_box));
        EXPECT_EQ(a.a[2], box_at(0));
        EXPECT_EQ(a.d[0], 0xFFFFFFFFu);
        EXPECT_EQ(u16(a.d[1]), 100);
        EXPECT_EQ(u16(a.d[2]), 200);
        EXPECT_EQ(a.d[3], u32(kind));
        for (int i = 4; i < 8; ++i) EXPECT_EQ(a.d[i], i % 2 ? 200u : 100u) << i;
        const Cpu& s = seen[1];
        for (int i = 0; i < 8; ++i) EXPECT_EQ(s.d[i], markers_d[i]) << i;
        EXPECT_EQ(s.a[0], marker_a0);
        EXPECT_EQ(s.a[1], routine_of(0));
        EXPECT_EQ(s.a[2], box_at(0));
        EXPECT_EQ(s.a[3], 0x33333333u);
        EXPECT_EQ(s.a[4], marker_a4);
        EXPECT_EQ(s.a[5], actor.sprite);
        EXPECT_EQ(s.a[6], marker_a6);

        for (int i = 0; i < 8; ++i) EXPECT_EQ(r.cpu.d[i], markers_d[i]) << i;
        EXPECT_EQ(r.cpu.a[0], marker_a0);
        EXPECT_EQ(r.cpu.a[1], routine_of(0));
        EXPECT_EQ(r.cpu.a[2], kind == 0 ? box_at(0) : k_player_box_tail);
        EXPECT_EQ(r.cpu.a[3], 0x33333333u);
        EXPECT_EQ(r.cpu.a[4], marker_a4);
        EXPECT_EQ(r.cpu.a[5], actor.sprite);
        EXPECT_EQ(r.cpu.a[6], marker_a6);
        EXPECT_EQ(r.cpu.a[7], in.a[7]);
    }
}

// The rectangle an attack box tests, at the actor's position under each
// flip: left -8, right 24 under an H flip give x - 24 .. x + 8.
TEST_F(BoxStrikeTest, AttackRectangleMirrorsWithTheSprite)
{
    struct Case {
        u16 attr;
        std::vector<s16> rect;
    };
    const Case cases[] = {{0x0000, {92, 184, 124, 204}},
                          {0x0800, {76, 184, 108, 204}},
                          {0x1000, {92, 196, 124, 216}},
                          {0x1800, {76, 196, 108, 216}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attr);
        SetUp();
        attack({{0, -8, -16, 24, 4}});
        ram.put16(actor.sprite + 56, c.attr);
        Cpu in;
        in.a[0] = box_at(k_attack_box);
        in.a[5] = actor.sprite;
        in.a[6] = actor.obj;
        const RunResult r = run(0x004DEC, in);
        EXPECT_EQ((std::vector<s16>{s16(r.cpu.d[4]), s16(r.cpu.d[5]), s16(r.cpu.d[6]), s16(r.cpu.d[7])}), c.rect);
        EXPECT_TRUE(hits.empty());
    }
}

// Hold 3: three tests strike nothing and count it to 0, the fourth
// strikes. The drawn-position test counts the same hold, consumes its
// index however it ends, and tests only an existing slot, at +78/+80 and
// mirrored.
TEST_F(BoxStrikeTest, HoldCountAndTheDrawnPosition)
{
    body(0, false, 100, 200, 100, 200);
    body(1, false, 980, 1980, 990, 1990);
    attack({{0, -8, -16, 24, 4}});
    ram.put8(actor.block + 1, 3);
    for (int run = 0; run < 3; ++run) turn_of({k_attack});
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(ram.get8(actor.block + 1), 0);
    turn_of({k_attack});
    EXPECT_EQ(hits, (std::vector<Hit>{atk(0), hit(0)}));

    hits.clear();
    ram.put8(actor.block + 1, 1);
    turn_of({k_attack_drawn, 0});
    turn_of({k_attack_drawn, 1});
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(ram.get8(actor.block + 1), 0);
    ram.put16(actor.sprite + 56, 0x0800);  // 976 .. 1008 x 1984 .. 2004
    turn_of({k_attack_drawn, 0});
    EXPECT_EQ(hits, (std::vector<Hit>{atk(1), hit(1)}));
}

// The touch test branches when a box of its kind's list meets the
// rectangle (edges inclusive) and keeps that box in FoundBox; otherwise
// the script goes on after the offset and FoundBox keeps what it held.
// It strikes nothing.
TEST_F(BoxStrikeTest, TouchTestBranchesAndKeepsTheBox)
{
    struct Case {
        s16 kind;
        bool enemy_box;  // the one box is in the enemy list
        s16 box_left;    // the box spans box_left .. box_left + 10 at y 200
        bool touches;
    };
    const Case cases[] = {
        {0, false, 110, true}, {4, false, 80, true}, {8, true, 110, true}, {12, true, 105, true},
        {0, false, 111, false}, {0, true, 100, false}, {8, false, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.box_left);
        SetUp();
        body(0, c.enemy_box, c.box_left, 200, s16(c.box_left + 10), 200);
        ram.put32(0xFFDECA, 0x12345678);
        // Rectangle 90 .. 110 x 190 .. 210; the branch goes to the last Yield.
        const std::vector<u16> w{k_touch, u16(c.kind), u16(-10), u16(-10), 10, 10, rel(S + 12, S + 16), op2::yield};
        const Vm2Turn t = run_script(w);
        ASSERT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, c.touches ? S + 18 : S + 16);
        EXPECT_EQ(ram.get32(0xFFDECA), c.touches ? box_at(0) : 0x12345678u);
        EXPECT_TRUE(hits.empty());
        EXPECT_EQ(ram.get16(box_at(0) + 26), 0xBEEF);
    }
    // Both lists empty.
    SetUp();
    ram.put32(0xFFDECA, 0x12345678);
    const Vm2Turn t = run_script({k_touch, 4, 0, 0, 0, 0, rel(S + 12, S + 16), op2::yield});
    EXPECT_EQ(t.resume, S + 16);
    EXPECT_EQ(ram.get32(0xFFDECA), 0x12345678u);
}
