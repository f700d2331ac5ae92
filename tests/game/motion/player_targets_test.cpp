// The player target and the pursuer census: picks by claim counts and the
// tie toggle, keeping, balancing and swapping, and the position branches.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qz_routines.h"
#include "tests/game/motion/motion_test_kit.h"

using namespace vt::test;

namespace {

namespace op {
// Operation words that each script starts with; the branching forms and Balance, Swap and
// KeepOrPick read one offset operand after them.
constexpr u16 clear = 0x2D4E, balance = 0x2D56, swap = 0x2DEA, keep = 0x2E2E, branch_no = 0x2E4E,
              keep_or_pick = 0x2E72, right = 0x2E8E, left = 0x2EAA, below = 0x2EC6, above = 0x2EE2;
}

constexpr u32 S = k_script_rom;
// P1 and P2 are the two player records; the target word stores only their low halves, W1 and W2.
// k_toggle is the byte that decides ties.
constexpr u32 P1 = 0xFFF650, P2 = 0xFFF690, k_toggle = 0xFFF4EA;
constexpr u16 W1 = 0xF650, W2 = 0xF690;

// Scripts: the operation, an offset of 4 (to the second probe) where it
// takes one, a probe, then the branch's probe.
class TargetTest : public MotionTest {
protected:
    // Byte +58 is $FF for a targetable player, word +54 its claims and word +56 its count.
    void player(u32 rec, bool on, u16 claims, u16 counts = 0)
    {
        ram.put8(rec + 58, on ? 0xFF : 0).put16(rec + 54, claims).put16(rec + 56, counts);
    }
    // The actor's target word sits at block +16; 0 means no target.
    void set_target(u16 w) { ram.put16(actor.block + 16, w); }
    u16 target() const { return ram.get16(actor.block + 16); }
    // Runs op [offset] probe probe; true when it branched.
    bool run(u16 operation, bool offset = true)
    {
        std::vector<u16> w{operation};
        if (offset) w.push_back(4);
        w.push_back(probe);
        w.push_back(probe);
        EXPECT_TRUE(go(w).yielded());
        EXPECT_FALSE(seen.empty());
        return !seen.empty() && seen[0].a[2] == S + 2 * u32(w.size());
    }
    // Checks claims and counts of both records in one call.
    void census(u16 c1, u16 n1, u16 c2, u16 n2)
    {
        EXPECT_EQ(ram.get16(P1 + 54), c1);
        EXPECT_EQ(ram.get16(P1 + 56), n1);
        EXPECT_EQ(ram.get16(P2 + 54), c2);
        EXPECT_EQ(ram.get16(P2 + 56), n2);
    }
};

}  // namespace

// Picks through KeepOrPick with no target: which player, the toggle after.
TEST_F(TargetTest, Picks)
{
    struct Case {
        const char* what;
        bool on1, on2;
        u16 c1, c2;
        u8 toggle;
        // The target word expected after the pick, and so the player whose claims rise by one.
        u16 taken;  // 0: none, skipped
        u8 toggle_after;
    };
    // A tie picks W2 from toggle $00 or $5A and W1 from $FF, and the toggle ends complemented ($5A
    // becomes $A5). Claims compare as signed words, so $8000 counts below 1.
    const Case cases[] = {
        {"none targetable", false, false, 0, 0, 0, 0, 0},
        {"only 2, more claimed", false, true, 0, 9, 0, W2, 0},
        {"only 1, more claimed", true, false, 9, 0, 0, W1, 0},
        {"fewer claims on 1", true, true, 1, 2, 0, W1, 0},
        {"fewer claims on 2", true, true, 3, 2, 0, W2, 0},
        {"tie from $00", true, true, 2, 2, 0x00, W2, 0xFF},
        {"tie from $FF", true, true, 2, 2, 0xFF, W1, 0x00},
        {"tie from $5A", true, true, 2, 2, 0x5A, W2, 0xA5},
        {"$8000 is less pursued", true, true, 0x8000, 1, 0, W1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        player(P1, c.on1, c.c1);
        player(P2, c.on2, c.c2);
        ram.put8(k_toggle, c.toggle);
        set_target(0);
        EXPECT_EQ(run(op::keep_or_pick), c.taken != 0);
        EXPECT_EQ(target(), c.taken);
        EXPECT_EQ(ram.get8(k_toggle), c.toggle_after);
        // The picked player's claims rise by one and its count becomes 1; the other record stays
        // as set.
        census(u16(c.c1 + (c.taken == W1)), c.taken == W1, u16(c.c2 + (c.taken == W2)), c.taken == W2);
        // D0 carries player 1's claims only when both players are targetable.
        if (c.on1 && c.on2) {
            EXPECT_EQ(u16(seen.at(0).d[0]), c.c1);
        }
    }
}

// Two equal picks one after the other go to different players.
TEST_F(TargetTest, EqualPicksSpread)
{
    player(P1, true, 0);
    player(P2, true, 0);
    run(op::keep_or_pick);
    const u16 first = target();
    set_target(0);
    run(op::keep_or_pick);
    EXPECT_NE(target(), first);
    // Each player ends with one claim and a count of 1, so the second pick went to the other
    // player.
    census(1, 1, 1, 1);
}

// Keeping, balancing and swapping a current target (player 1, 3 claims).
TEST_F(TargetTest, KeepBalanceSwap)
{
    struct Case {
        const char* what;
        u16 operation;
        bool on1, on2;
        u16 c2;
        bool branched;
        u16 target;
        u16 c1, n1, c2_after, n2;
    };
    // Balance leaves player 1 only when player 2 has fewer claims (2 against 3) and bumps the new
    // one's claims; Swap moves to the more pursued player without bumping. Leaving player 1 clears
    // its count but keeps its 3 claims.
    const Case cases[] = {
        {"Keep valid", op::keep, true, true, 0, false, W1, 3, 1, 0, 0},
        {"Keep untargetable", op::keep, false, true, 0, false, 0, 3, 0, 0, 0},
        {"BranchNo valid skips", op::branch_no, true, true, 0, false, W1, 3, 1, 0, 0},
        {"BranchNo untargetable", op::branch_no, false, true, 0, true, 0, 3, 0, 0, 0},
        {"KeepOrPick keeps and skips", op::keep_or_pick, true, true, 0, false, W1, 3, 1, 0, 0},
        {"Balance moves on fewer", op::balance, true, true, 2, true, W2, 3, 0, 3, 1},
        {"Balance keeps on equal", op::balance, true, true, 3, true, W1, 3, 1, 3, 0},
        {"Balance, other off", op::balance, true, false, 0, true, W1, 3, 1, 0, 0},
        {"Balance, own off: picks", op::balance, false, true, 9, true, W2, 3, 0, 10, 1},
        {"Swap to more pursued", op::swap, true, true, 9, true, W2, 3, 0, 9, 1},
        {"Swap, other off", op::swap, true, false, 0, true, W1, 3, 1, 0, 0},
        {"Swap, both off", op::swap, false, false, 0, false, 0, 3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        player(P1, c.on1, 3);
        player(P2, c.on2, c.c2);
        set_target(W1);
        // Keep is the only operation here that takes no offset operand.
        EXPECT_EQ(run(c.operation, c.operation != op::keep), c.branched);
        EXPECT_EQ(target(), c.target);
        census(c.c1, c.n1, c.c2_after, c.n2);
    }
}

// BranchNo without a target branches; Clear clears.
TEST_F(TargetTest, NoTarget)
{
    player(P1, true, 0);
    set_target(0);
    // Player 1 is targetable, yet with no target the census stays at zero.
    EXPECT_TRUE(run(op::branch_no));
    census(0, 0, 0, 0);
    SetUp();
    set_target(W2);
    // Clear takes no offset operand.
    run(op::clear, false);
    EXPECT_EQ(target(), 0);
}

// The position branches: equality branches, no target never does.
TEST_F(TargetTest, PositionBranches)
{
    struct Case {
        u16 operation;
        s16 player, actor;
        bool branched;
    };
    // Right and Below branch when the player's coordinate is at least the actor's, Left and Above
    // when it is at most, compared as signed words (-1 is below 5).
    const Case cases[] = {
        {op::right, 5, 5, true},  {op::right, 4, 5, false}, {op::right, 6, 5, true},
        {op::left, 5, 5, true},   {op::left, 6, 5, false},  {op::left, -1, 5, true},
        {op::below, 5, 5, true},  {op::below, -1, 5, false}, {op::above, 5, 5, true},
        {op::above, 6, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.operation << " " << c.player << " " << c.actor);
        SetUp();
        const bool horizontal = c.operation == op::right || c.operation == op::left;
        // Horizontal forms read the player's +46 and the actor's +62, vertical forms +50 and +66.
        ram.put16(P2 + (horizontal ? 46 : 50), u16(c.player)).put8(P2 + 58, 0);
        ram.put16(actor.obj + (horizontal ? 62 : 66), u16(c.actor));
        set_target(W2);
        EXPECT_EQ(run(c.operation), c.branched);
        // D0 holds the target player's coordinate after every position form.
        EXPECT_EQ(u16(seen.at(0).d[0]), u16(c.player));
        SetUp();
        // The same coordinates with the target cleared must never branch.
        set_target(0);
        ram.put16(actor.obj + (horizontal ? 62 : 66), u16(c.actor));
        EXPECT_FALSE(run(c.operation));
    }
}
