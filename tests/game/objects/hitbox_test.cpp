// The hit-box lists: emptying, linking and unlinking, the overlap scans
// with and without an id and their results, and the strike on every enemy
// box.
#include <gtest/gtest.h>

#include "tests/game/objects/objects_fixture.h"

using namespace vt::test;

namespace {

// Entry addresses of the list and scan routines; each test runs one with `run` and compares the
// whole register and flag state it returns.
constexpr std::uint32_t k_init = 0x008C1A, k_link_player = 0x008C3C, k_link_enemy = 0x008C54,
                        k_unlink = 0x008C6C, k_find_player = 0x008C80, k_find_enemy = 0x008C8A,
                        k_find_next = 0x008C94, k_test_box = 0x008C9A, k_scan_done = 0x008CB4,
                        k_find_player_id = 0x008CB6, k_find_next_id = 0x008CCA, k_test_box_id = 0x008CD0,
                        k_scan_id_done = 0x008CF0, k_damage_all = 0x008CF2, k_wipe = 0x008FFE;
// The tails that `k_init` writes; the player list's head is at $DEAC and the enemy list's at
// $DEB4, and a list is followed from its head until it reaches one of these.
constexpr std::uint32_t k_player_tail = 0xFFFFDEB0, k_enemy_tail = 0xFFFFDEB8;
constexpr std::uint32_t A = blk(30), B = blk(31), C = blk(32);

// A query or box rectangle in signed pixels, stored by `box` at +18, +20, +22 and +24 in this
// order.
struct Edges {
    std::int16_t left, top, right, bottom;
};

class Hitbox : public ObjTest {
protected:
    void SetUp() override
    {
        ObjTest::SetUp();
        // Each test starts with both lists emptied.
        run(k_init);
    }
    // Writes the id at +16 and the four edges; the links at +0 and +2 are left for the link
    // routines to set.
    void box(std::uint32_t b, Edges e, std::int16_t id = 10)
    {
        ram.put16(b + 16, std::uint16_t(id));
        ram.put16(b + 18, std::uint16_t(e.left));
        ram.put16(b + 20, std::uint16_t(e.top));
        ram.put16(b + 22, std::uint16_t(e.right));
        ram.put16(b + 24, std::uint16_t(e.bottom));
    }
    // Runs a routine with A0 = the box; also used for `k_unlink`, which takes the same input.
    void link(std::uint32_t routine, std::uint32_t b)
    {
        Cpu in;
        in.a[0] = b;
        run(routine, in);
    }
    // The boxes from a head to its tail, checking the prev links.
    std::vector<std::uint32_t> boxes(std::uint32_t head, std::uint32_t tail)
    {
        std::vector<std::uint32_t> out;
        std::uint32_t prev = head;
        // At most 20 steps, so a list that loops fails the test instead of hanging it.
        for (int i = 0; i < 20; ++i) {
            // Links are 16-bit words; the $FFFF high word is put back to form the box address.
            const std::uint32_t b = 0xFFFF0000u | ram.get16(prev);
            // Each box's prev link must name the box or head it was reached from, e.g. the first
            // box's prev is $DEAC for the player list.
            EXPECT_EQ(ram.get16(b + 2), std::uint16_t(prev));
            if (b == tail) return out;
            out.push_back(b);
            prev = b;
        }
        ADD_FAILURE() << "the list does not reach its tail";
        return out;
    }
    Cpu query(Edges q, std::uint32_t a2 = 0, std::int16_t id = 0)
    {
        Cpu in;
        // The high words carry marker bytes, so `same_cpu` shows that the scans keep them and use
        // only the low words.
        in.d[0] = 0xD0D0D0D0;
        in.d[3] = 0xD3D30000u | std::uint16_t(id);
        in.d[4] = 0xD4D40000u | std::uint16_t(q.left);
        in.d[5] = 0xD5D50000u | std::uint16_t(q.top);
        in.d[6] = 0xD6D60000u | std::uint16_t(q.right);
        in.d[7] = 0xD7D70000u | std::uint16_t(q.bottom);
        in.a[2] = a2;
        // Flags preset so that each flag a scan writes shows up as a change.
        in.cc("X-ZVC");
        return in;
    }
    // A scan's result: the box found, or the tail with D0 kept.
    void expect_scan(std::uint32_t routine, const Cpu& in, std::uint32_t found, std::uint32_t tail = 0)
    {
        Cpu want = in;
        // A found box leaves A2 on it, D0 = -1, N set, Z, V and C clear and X kept; a miss leaves
        // A2 on the tail with Z set and D0 as it was.
        if (found) {
            want.a[2] = found;
            want.d[0] = 0xFFFFFFFF;
            want.cc("XN---");
        } else {
            want.a[2] = tail;
            want.cc("X-Z--");
        }
        EXPECT_TRUE(same_cpu(want, run(routine, in).cpu));
    }
};

}  // namespace

TEST_F(Hitbox, InitListsWritesTheSixSentinelWords)
{
    // The 0xEE fill shows the two words that init leaves alone, at $DEAE and $DEB6.
    ram.bytes(0xFFDEAC, std::vector<std::uint8_t>(16, 0xEE));
    run(k_init);
    // Player head → $DEB0, player tail: next 0, prev $DEAC; enemy head → $DEB8, enemy tail: next
    // 0, prev $DEB4.
    const std::vector<std::uint8_t> want{0xDE, 0xB0, 0xEE, 0xEE, 0x00, 0x00, 0xDE, 0xAC,
                                         0xDE, 0xB8, 0xEE, 0xEE, 0x00, 0x00, 0xDE, 0xB4};
    EXPECT_EQ(ram.get(0xFFDEAC, 16), want);
}

TEST_F(Hitbox, LinkAppendsAndUnlinkJoinsTheNeighbours)
{
    const std::vector<std::uint8_t> empty = ram.get(0xFFDEAC, 16);
    Cpu in;
    in.a[0] = A;
    in.cc("--ZVC");
    Cpu want = in;
    // Linking sets N and clears Z, V and C, with A0 unchanged.
    want.cc("-N---");
    EXPECT_TRUE(same_cpu(want, run(k_link_enemy, in).cpu));
    link(k_link_enemy, B);
    link(k_link_enemy, C);
    link(k_link_player, blk(40));
    EXPECT_EQ(boxes(0xFFFFDEB4, k_enemy_tail), (std::vector<std::uint32_t>{A, B, C}));
    EXPECT_EQ(boxes(0xFFFFDEAC, k_player_tail), std::vector<std::uint32_t>{blk(40)});

    in.a[0] = B;
    in.cc("XNZVC");
    // Unlinking changes no register and no flag.
    EXPECT_TRUE(same_cpu(in, run(k_unlink, in).cpu));
    EXPECT_EQ(boxes(0xFFFFDEB4, k_enemy_tail), (std::vector<std::uint32_t>{A, C}));
    EXPECT_EQ(ram.get16(B), std::uint16_t(C));  // the box keeps its own links
    EXPECT_EQ(ram.get16(B + 2), std::uint16_t(A));

    // Unlinking the last boxes leaves the sentinels as the emptying does.
    link(k_unlink, A);
    // Removing A, C and the player box in turn must give back the 16 bytes seen just after init.
    link(k_unlink, C);
    link(k_unlink, blk(40));
    EXPECT_EQ(ram.get(0xFFDEAC, 16), empty);
}

TEST_F(Hitbox, UnlinkingThroughALinkOf0EndsTheRun)
{
    // A's next is the enemy tail but its prev is 0, so unlinking stores through address 0 and the
    // run stops with exit code 5.
    ram.put16(A, std::uint16_t(k_enemy_tail));
    ram.put16(A + 2, 0);
    Cpu in;
    in.a[0] = A;
    EXPECT_EXIT(run(k_unlink, in), ::testing::ExitedWithCode(5),
                fatal_exactly("a store through a null reference (+$0000)", k_unlink));
}

// Edges are inclusive and signed: a query that shares one pixel overlaps.
TEST_F(Hitbox, RectangleOverlap)
{
    // The box spans X -20..-5 and Y 0..10; each case moves one query edge so that it just touches
    // or just misses, e.g. left -5 shares column -5 and is found, left 0 is 5 pixels clear.
    const Edges b{-20, 0, -5, 10};
    struct Case {
        Edges q;
        bool overlaps;
    } cases[] = {
        {{-6, 0, 10, 10}, true},   {{0, 0, 10, 10}, false},    {{-5, 0, 10, 10}, true},
        {{-40, 0, -20, 10}, true}, {{-40, 0, -21, 10}, false}, {{-20, 10, -5, 30}, true},
        {{-20, 11, -5, 30}, false}, {{-20, -9, -5, 0}, true},   {{-20, -9, -5, -1}, false},
        {{-100, -100, 100, 100}, true},
    };
    box(A, b);
    link(k_link_player, A);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.q.left << " " << c.q.top << " " << c.q.right << " " << c.q.bottom);
        expect_scan(k_find_player, query(c.q), c.overlaps ? A : 0, k_player_tail);
    }
}

TEST_F(Hitbox, ScansVisitOverlappingBoxesInLinkOrder)
{
    const Edges q{0, 0, 50, 50};
    box(A, {0, 0, 10, 10});
    box(B, {60, 0, 70, 10});  // outside the query
    box(C, {40, 40, 90, 90});
    box(blk(33), {5, 5, 6, 6});
    for (std::uint32_t b : {A, B, C, blk(33)}) link(k_link_enemy, b);

    // The finds start at the list's first box, the next-finds at the box after A2, and the box
    // tests at A2 itself; B lies outside the query, so the test from B goes on to C.
    expect_scan(k_find_enemy, query(q), A);
    expect_scan(k_find_next, query(q, A), C);
    expect_scan(k_find_next, query(q, C), blk(33));
    expect_scan(k_find_next, query(q, blk(33)), 0, k_enemy_tail);
    expect_scan(k_test_box, query(q, C), C);        // A2 itself first
    expect_scan(k_test_box, query(q, B), C);        // then on from it
}

// The id is tested first: an overlapping box of another id is passed over.
TEST_F(Hitbox, IdScansPassOverOtherIds)
{
    const Edges q{0, 0, 50, 50};
    box(A, {0, 0, 10, 10}, 10);
    box(B, {0, 0, 10, 10}, 11);
    box(C, {100, 0, 110, 10}, 11);
    for (std::uint32_t b : {A, B, C}) link(k_link_player, b);
    // This box overlaps and has id 11, but it is in the enemy list, so no id scan reports it.
    link(k_link_enemy, blk(33));  // the enemy list is never scanned by id
    box(blk(33), {0, 0, 10, 10}, 11);

    expect_scan(k_find_player_id, query(q, 0, 11), B);
    expect_scan(k_find_player_id, query(q, 0, 10), A);
    // From A with id 10: B has another id and C lies outside the query, so the scan reaches the
    // tail.
    expect_scan(k_find_next_id, query(q, A, 10), 0, k_player_tail);
    expect_scan(k_find_next_id, query(q, B, 11), 0, k_player_tail);
    expect_scan(k_test_box_id, query(q, A, 11), B);
    expect_scan(k_find_player_id, query(q, 0, 12), 0, k_player_tail);
}

// A list found empty at its head: A2 = the tail, D0 kept, only Z written.
TEST_F(Hitbox, EmptyListsSetZOnly)
{
    for (std::uint32_t routine : {k_find_player, k_find_enemy, k_find_player_id}) {
        SCOPED_TRACE(routine);
        Cpu in = query({-100, -100, 100, 100});
        // Only Z changes: N, V and C, set on entry, stay set.
        in.cc("XN-VC");
        Cpu want = in;
        want.a[2] = routine == k_find_enemy ? k_enemy_tail : k_player_tail;
        want.cc("XNZVC");
        EXPECT_TRUE(same_cpu(want, run(routine, in).cpu));
    }
    // The two done routines return every register and flag as they came.
    for (std::uint32_t routine : {k_scan_done, k_scan_id_done}) {
        const Cpu in = query({1, 2, 3, 4}, A);
        EXPECT_TRUE(same_cpu(in, run(routine, in).cpu));
    }
}

TEST_F(Hitbox, DamageReachesEveryEnemyBox)
{
    for (std::uint32_t b : {A, B}) {
        // The fill leaves the links at +0 and +2; +4 onward shows which fields the strike writes.
        ram.bytes(b + 4, std::vector<std::uint8_t>(86, 0xEE));
        ram.put16(b + 32, 0xFFF8);
        ram.put8(b + 60, 0x80);
        link(k_link_enemy, b);
    }
    ram.bytes(C, std::vector<std::uint8_t>(90, 0xEE));
    link(k_link_player, C);
    const std::vector<std::uint8_t> player_box = ram.get(C, 90);

    Cpu in;
    // D0.w = $0010 is added at +32 ($FFF8 + $0010 wraps to $0008), and D1.w = $000B is stored at
    // +26.
    in.d[0] = 0xD0D00010;
    in.d[1] = 0xD1D1000B;
    in.cc("XN-VC");
    Cpu want = in;
    want.cc("X-Z--");
    EXPECT_TRUE(same_cpu(want, run(k_damage_all, in).cpu));
    for (std::uint32_t b : {A, B}) {
        EXPECT_EQ(ram.get16(b + 32), 0x0008);
        EXPECT_EQ(ram.get8(b + 60), 0x81);
        EXPECT_EQ(ram.get16(b + 34), 0);
        EXPECT_EQ(ram.get16(b + 26), 0x000B);
        EXPECT_EQ(ram.get8(b + 61), 0xEE);
        EXPECT_EQ(ram.get32(b + 48), 0xEEEEEEEEu);
    }
    // The player box is left untouched, byte for byte.
    EXPECT_EQ(ram.get(C, 90), player_box);

    // The screen clear: 512 from attacker 0, the triggers held 15 frames.
    want.d[0] = 0xD0D00200;
    want.d[1] = 0xD1D10000;
    EXPECT_TRUE(same_cpu(want, run(k_wipe, in).cpu));
    EXPECT_EQ(ram.get16(0xFFDFBC), 15);
    for (std::uint32_t b : {A, B}) {
        EXPECT_EQ(ram.get16(b + 32), 0x0208);
        EXPECT_EQ(ram.get16(b + 26), 0);
    }

    // An empty list: nothing written, Z set.
    SetUp();
    const std::vector<std::uint8_t> sentinels = ram.get(0xFFDEAC, 16);
    EXPECT_TRUE(same_cpu(want, run(k_wipe, in).cpu));
    EXPECT_EQ(ram.get(0xFFDEAC, 16), sentinels);
}
