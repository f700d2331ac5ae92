// Body-box placement on synthetic actors: world rectangles under each flip,
// the first placement linking, the energy copy, the hold count taking boxes
// out and the drawn position.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/objects/objects.h"
#include "tests/game/sprites/box_kit.h"
#include "tests/support/vm2_fixture.h"

using namespace vt::test;

namespace {

constexpr u16 k_place_all = 0x4EDA, k_place = 0x4F68, k_place_drawn = 0x4F9E;

// The actor uses pool blocks 0-3; boxes come from block 8 on.
u32 block(int k) { return pool_block(k); }

class BoxPlaceTest : public Vm2Test {
protected:
    void SetUp() override
    {
        Vm2Test::SetUp();
        empty_box_lists(ram);
        ram.put16(actor.obj + 62, 100).put16(actor.obj + 66, 200).put16(actor.obj + 82, 77);
    }
    // n body boxes of the given kinds with offsets -8, -16, 24, 4.
    void boxes(std::vector<s16> kinds)
    {
        ram.put16(actor.block + 2, u16(kinds.size()));
        for (size_t i = 0; i < kinds.size(); ++i) {
            const u32 b = block(8 + int(i));
            ram.put16(actor.block + 4 + 2 * u32(i), u16(b));
            ram.put16(b + 2, 0).put16(b + 6, u16(kinds[i]));
            ram.put16(b + 8, u16(-8)).put16(b + 10, u16(-16)).put16(b + 12, 24).put16(b + 14, 4);
        }
    }
    void turn_of(const std::vector<u16>& w)
    {
        const Vm2Turn t = run_script(w);
        ASSERT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, k_script_rom + 2 * u32(w.size()) + 2);
    }
    std::vector<s16> rect(int k) const
    {
        const u32 b = block(8 + k);
        return {s16(ram.get16(b + 18)), s16(ram.get16(b + 20)), s16(ram.get16(b + 22)), s16(ram.get16(b + 24))};
    }
    std::vector<u16> list(u32 head) const { return box_list(ram, head); }
};

}  // namespace

// Flips mirror the offsets about the actor: left -8, right 24 under an H
// flip give x - 24 .. x + 8. Each opcode, and the drawn position.
TEST_F(BoxPlaceTest, RectanglesFollowPositionAndFlips)
{
    struct Case {
        u16 attr;
        std::vector<u16> words;
        std::vector<s16> rect;
    };
    const Case cases[] = {
        {0x0000, {k_place_all}, {92, 184, 124, 204}},
        {0x0800, {k_place_all}, {76, 184, 108, 204}},
        {0x1000, {k_place, 0}, {92, 196, 124, 216}},
        {0x1800, {k_place, 0}, {76, 196, 108, 216}},
        {0x0800, {k_place_drawn, 0}, {-34, 984, -2, 1004}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attr);
        SetUp();
        boxes({0});
        ram.put16(actor.sprite + 56, c.attr).put16(actor.obj + 78, u16(-10)).put16(actor.obj + 80, 1000);
        turn_of(c.words);
        EXPECT_EQ(rect(0), c.rect);
        EXPECT_EQ(ram.get16(block(8) + 30), 77);
    }
}

// The first placement links each box into its kind's list; a second only
// moves it. An index past the count only steps over its operand.
TEST_F(BoxPlaceTest, FirstPlacementLinksOnce)
{
    boxes({4, 8, 0});
    turn_of({k_place_all, k_place_all, k_place, 3});
    EXPECT_EQ(list(k_player_box_head), (std::vector<u16>{u16(block(8)), u16(block(10))}));
    EXPECT_EQ(list(k_enemy_box_head), std::vector<u16>{u16(block(9))});
    ram.put16(actor.obj + 62, 0);
    turn_of({k_place, 1});
    EXPECT_EQ(rect(1)[0], -8);
    EXPECT_EQ(list(k_enemy_box_head), std::vector<u16>{u16(block(9))});
}

// Hold 2: two runs take the boxes out (rectangle and energy kept) and
// leave 0, the third places and relinks them. Three single placements in
// one turn count a hold of 3 to 0.
TEST_F(BoxPlaceTest, HoldCountTakesBoxesOut)
{
    boxes({0, 8});
    turn_of({k_place_all});
    ram.put8(actor.block, 2).put16(actor.obj + 82, 5).put16(actor.obj + 62, 0);
    for (int run = 0; run < 2; ++run) {
        turn_of({k_place_all});
        EXPECT_TRUE(list(k_player_box_head).empty());
        EXPECT_TRUE(list(k_enemy_box_head).empty());
        EXPECT_EQ(ram.get16(block(8) + 2), 0);
        EXPECT_EQ(ram.get16(block(8) + 30), 77);
        EXPECT_EQ(rect(0)[0], 92);
    }
    EXPECT_EQ(ram.get8(actor.block), 0);
    turn_of({k_place_all});
    EXPECT_EQ(list(k_player_box_head), std::vector<u16>{u16(block(8))});
    EXPECT_EQ(list(k_enemy_box_head), std::vector<u16>{u16(block(9))});
    EXPECT_EQ(rect(0)[0], -8);

    ram.put8(actor.block, 3);
    turn_of({k_place, 0, k_place, 0, k_place, 1});
    EXPECT_EQ(ram.get8(actor.block), 0);
    EXPECT_TRUE(list(k_player_box_head).empty());
    EXPECT_TRUE(list(k_enemy_box_head).empty());
}
