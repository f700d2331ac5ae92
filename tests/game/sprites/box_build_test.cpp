// Building an actor's body and attack boxes from box lists in its script:
// what each box takes from its entry, boxes refilled in place, trimmed,
// cleared and skipped when the pool runs out, the body-box id and the link
// table by kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game/objects/objects.h"
#include "tests/game/sprites/box_kit.h"
#include "tests/support/vm2_fixture.h"

using namespace vt::test;

namespace {

constexpr u32 S = k_script_rom;
constexpr u16 k_set_attack = 0x377A, k_set_attack1 = 0x3784, k_clear_attack = 0x378E;
constexpr u16 k_set_body = 0x381E, k_set_body1 = 0x3828, k_clear_body = 0x3832, k_body_id = 0x383C;

// The actor uses pool blocks 0-3; boxes come from block 8 on.
u32 block(int k) { return pool_block(k); }

// A box-list entry without a hit routine, and one with a routine and its
// parameter words.
std::vector<u16> entry(s16 kind, s16 l, s16 t, s16 r, s16 b) { return {u16(kind), u16(l), u16(t), u16(r), u16(b), 0}; }
std::vector<u16> entry(s16 kind, s16 l, s16 t, s16 r, s16 b, u32 routine, std::initializer_list<u16> params)
{
    std::vector<u16> w{u16(kind), u16(l), u16(t), u16(r), u16(b), u16(2 + params.size()), u16(routine >> 16),
                       u16(routine)};
    w.insert(w.end(), params);
    return w;
}

std::vector<u16> words(u16 op, std::initializer_list<std::vector<u16>> parts)
{
    std::vector<u16> w{op};
    for (const auto& p : parts) w.insert(w.end(), p.begin(), p.end());
    return w;
}

class BoxBuildTest : public Vm2Test {
protected:
    void SetUp() override
    {
        Vm2Test::SetUp();
        empty_box_lists(ram);
        ram.put16(actor.obj + 86, 0x1234).put16(actor.obj + 88, 10);
        free_blocks(6);
    }
    // Blocks 8 .. 8 + n - 1 free, in that order, their contents $A5.
    void free_blocks(int n)
    {
        for (int k = 0; k < n; ++k) {
            for (u32 i = 0; i < 90; ++i) ram.put8(block(8 + k) + i, 0xA5);
            ram.put16(block(8 + k), k + 1 < n ? u16(block(9 + k)) : 0);
        }
        ObjPoolFreeHead() = n ? u16(block(8)) : 0;
        ObjPoolFreeCount() = u8(n);
    }
    // Runs the words as one turn; it must reach the Yield after them.
    void build(const std::vector<u16>& w)
    {
        const Vm2Turn t = run_script(w);
        ASSERT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, S + 2 * u32(w.size()) + 2);
    }
    u16 slot(u32 off) const { return ram.get16(actor.block + off); }
    u32 box(u32 off) const { return u32(s32(s16(slot(off)))); }
    void link_player(u32 b)
    {
        Cpu in;
        in.a[0] = b;
        run(0x008C3C, in);
    }
    std::vector<u16> player_list() const { return box_list(ram, k_player_box_head); }
};

}  // namespace

// Every field a box takes from its entry and its actor, for both kinds;
// the fields a rebuild clears and those it keeps.
TEST_F(BoxBuildTest, BuildersFillEachBoxFromItsEntry)
{
    struct Kind {
        u16 op;
        u32 hold, count, slots;
        bool body;
    };
    for (const Kind& k : {Kind{k_set_body, 0, 2, 4, true}, Kind{k_set_attack, 1, 10, 12, false}}) {
        SCOPED_TRACE(k.op);
        SetUp();
        ram.put8(actor.block, 3).put8(actor.block + 1, 3);
        build(words(k.op, {{2}, entry(8, -8, -32, 24, 0), entry(12, 1, 2, 3, 4, 0x00ABCDEF, {0x1111, 0x2222})}));
        EXPECT_EQ(ram.get8(actor.block + k.hold), 0);
        EXPECT_EQ(ram.get8(actor.block + (1 - k.hold)), 3);
        EXPECT_EQ(slot(k.count), 2);
        ASSERT_EQ(slot(k.slots), u16(block(8)));
        ASSERT_EQ(slot(k.slots + 2), u16(block(9)));
        EXPECT_EQ(ObjPoolFreeCount(), 4);
        for (int i = 0; i < 2; ++i) {
            const u32 b = block(8 + i);
            EXPECT_EQ(ram.get16(b + 2), k.body ? 0 : 0xA5A5) << i;
            EXPECT_EQ(ram.get16(b + 4), 0x1234) << i;
            EXPECT_EQ(ram.get16(b + 16), 10) << i;
            EXPECT_EQ(ram.get16(b + 32), k.body ? 0 : 0xA5A5) << i;
            EXPECT_EQ(ram.get16(b + 46), u16(actor.obj)) << i;
            EXPECT_EQ(ram.get16(b + 60), 0) << i;
        }
        const std::vector<u16> first{8, u16(-8), u16(-32), 24, 0}, second{12, 1, 2, 3, 4};
        for (u32 w = 0; w < 5; ++w) {
            EXPECT_EQ(ram.get16(block(8) + 6 + 2 * w), first[w]);
            EXPECT_EQ(ram.get16(block(9) + 6 + 2 * w), second[w]);
        }
        EXPECT_EQ(ram.get32(block(8) + 48), 0x0000082Cu);
        EXPECT_EQ(ram.get32(block(8) + 52), 0xA5A5A5A5u);
        EXPECT_EQ(ram.get32(block(9) + 48), 0x00ABCDEFu);
        EXPECT_EQ(ram.get32(block(9) + 52), 0x11112222u);
        EXPECT_EQ(ram.get16(block(9) + 56), 0xA5A5);
    }
}

// n = 0 keeps the default routine and the parameters; n = 2 sets only the
// routine; longer entries copy n - 2 words, and the script goes on after
// each entry however long it is.
TEST_F(BoxBuildTest, EntryLengthFollowsItsWordCount)
{
    struct Case {
        std::vector<u16> tail;  // n and what follows
        u32 routine;
        std::vector<u16> params;  // +52 onward afterwards
    };
    const Case cases[] = {
        {{0}, 0x0000082C, {0xA5A5, 0xA5A5}},
        {{2, 0x0001, 0x2345}, 0x00012345, {0xA5A5, 0xA5A5}},
        {{3, 0x0001, 0x2345, 7}, 0x00012345, {7, 0xA5A5}},
        {{4, 0x0001, 0x2345, 7, 9}, 0x00012345, {7, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail.size());
        SetUp();
        std::vector<u16> w{k_set_attack1, 0, 0, 0, 0, 0};
        w.insert(w.end(), c.tail.begin(), c.tail.end());
        build(w);
        EXPECT_EQ(ram.get32(block(8) + 48), c.routine);
        EXPECT_EQ(ram.get16(block(8) + 52), c.params[0]);
        EXPECT_EQ(ram.get16(block(8) + 54), c.params[1]);
    }
}

// 2 over 3: slots 0 and 1 refilled in place with their links, slot 2's box
// unlinked, given back and its slot cleared. Then 1, and 3 over 1: slot 0
// kept, slots 1 and 2 new boxes out of every list.
TEST_F(BoxBuildTest, RebuildReusesBoxesInPlaceAndTrimsTheRest)
{
    const auto e = entry(0, -4, -4, 4, 4);
    build(words(k_set_body, {{3}, e, e, e}));
    const u32 b0 = box(4), b1 = box(6), b2 = box(8);
    link_player(b0);
    link_player(b2);
    ram.put8(b0 + 60, 1).put8(b0 + 61, 7).put16(b0 + 32, 5).put8(actor.block, 2);
    const u16 b0_prev = ram.get16(b0 + 2);
    const u8 free_before = ObjPoolFreeCount();

    build(words(k_set_body, {{2}, e, e}));
    EXPECT_EQ(slot(2), 2);
    EXPECT_EQ(box(4), b0);
    EXPECT_EQ(box(6), b1);
    EXPECT_EQ(slot(8), 0);
    EXPECT_EQ(ram.get16(b0 + 2), b0_prev);  // a reused box stays in its list
    EXPECT_EQ(player_list(), std::vector<u16>{u16(b0)});
    EXPECT_EQ(ObjPoolFreeHead(), u16(b2));
    EXPECT_EQ(ObjPoolFreeCount(), free_before + 1);
    EXPECT_EQ(ram.get8(b0 + 60), 0);
    EXPECT_EQ(ram.get8(b0 + 61), 0);
    EXPECT_EQ(ram.get16(b0 + 32), 0);
    EXPECT_EQ(ram.get8(actor.block), 0);

    build(words(k_set_body1, {e}));
    EXPECT_EQ(slot(2), 1);
    EXPECT_EQ(slot(6), 0);
    EXPECT_EQ(player_list(), std::vector<u16>{u16(b0)});
    // The blocks now at the head of the free list carry stale links.
    ram.put16(b1 + 2, 0x8888).put16(b2 + 2, 0x8888);
    build(words(k_set_body, {{3}, e, e, e}));
    EXPECT_EQ(slot(2), 3);
    EXPECT_EQ(box(4), b0);
    for (u32 off : {6u, 8u}) {
        ASSERT_NE(slot(off), 0);
        EXPECT_NE(box(off), b0);
        EXPECT_EQ(ram.get16(box(off) + 2), 0) << off;
    }
    EXPECT_EQ(ram.get16(b0 + 2), b0_prev);
}

// A count of 0 gives back every box of the kind (a linked body box leaves
// its list first) and reads no operand.
TEST_F(BoxBuildTest, ClearingGivesBackEveryBox)
{
    const auto e = entry(4, 0, 0, 1, 1);
    build(words(k_set_body, {{3}, e, e, e}));
    build(words(k_set_attack, {{2}, e, e}));
    link_player(box(4));
    link_player(box(6));
    EXPECT_EQ(ObjPoolFreeCount(), 1);

    build({k_clear_body, k_clear_attack});
    EXPECT_EQ(ObjPoolFreeCount(), 6);
    EXPECT_TRUE(player_list().empty());
    EXPECT_EQ(ram.get16(k_player_box_tail + 2), u16(k_player_box_head));
    for (u32 off : {2u, 4u, 6u, 8u, 10u, 12u, 14u}) EXPECT_EQ(slot(off), 0) << off;
}

// The pool running out on the second of three entries: one box made, the
// rest skipped whatever their length, the script after the list.
TEST_F(BoxBuildTest, EmptyPoolSkipsTheRestOfTheList)
{
    free_blocks(1);
    build(words(k_set_body, {{3}, entry(0, 0, 0, 1, 1), entry(0, 0, 0, 1, 1, 0x1000, {1, 2, 3}),
                             entry(8, 0, 0, 1, 1, 0x2000, {})}));
    EXPECT_EQ(slot(2), 1);
    EXPECT_EQ(box(4), block(8));
    EXPECT_EQ(slot(6), 0);
    EXPECT_EQ(ObjPoolFreeCount(), 0);
}

// Every body box takes the id; without body boxes only the operand is
// stepped over. Attack boxes keep theirs.
TEST_F(BoxBuildTest, BodyBoxIdRenamesEveryBodyBox)
{
    build({k_body_id, 0x0077});
    const auto e = entry(0, 0, 0, 1, 1);
    build(words(k_set_body, {{2}, e, e}));
    build(words(k_set_attack1, {e}));
    build({k_body_id, 0x0042});
    EXPECT_EQ(ram.get16(box(4) + 16), 0x42);
    EXPECT_EQ(ram.get16(box(6) + 16), 0x42);
    EXPECT_EQ(ram.get16(box(12) + 16), 10);
}

// The link table at $004F3E + kind: 0 and 4 to the player list, 8 and 12
// to the enemy list, at the tail.
TEST_F(BoxBuildTest, LinkTableJoinsTheListOfTheKind)
{
    for (u16 kind : {0, 4, 8, 12}) {
        SCOPED_TRACE(kind);
        SetUp();
        const u32 tail = kind < 8 ? k_player_box_tail : k_enemy_box_tail;
        const u32 other = kind < 8 ? k_enemy_box_tail : k_player_box_tail;
        Cpu in;
        in.a[0] = block(8);
        run(0x004F3E + kind, in);
        EXPECT_EQ(ram.get16(tail + 2), u16(block(8)));
        EXPECT_EQ(ram.get16(block(8)), u16(tail));
        EXPECT_EQ(ram.get16(other + 2), u16(other - 4));
    }
}
