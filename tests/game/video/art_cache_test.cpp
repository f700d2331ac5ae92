// The art cache: the set-up, added blocks, acquisition and release, and the
// allocation's choice of entries and blocks, with the cache's invariants
// checked after each sequence.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/art_cache_check.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_init = 0x008514, k_add_inline = 0x008580, k_add = 0x008586, k_acquire = 0x0085B0,
                        k_alloc = 0x0085F8, k_release = 0x0086AA;
constexpr std::uint32_t k_state = 0xFFA764, k_entry0 = 0xFFA774;

std::uint32_t entry(int i) { return k_entry0 + 30u * std::uint32_t(i); }
// A residency word of art i.
std::uint32_t res(int i) { return 0xFFFF8100u + 2u * std::uint32_t(i); }

class ArtCacheTest : public GameTest {
protected:
    void init(std::uint16_t blocks)
    {
        Cpu in;
        in.d[1] = blocks;
        run(k_init, in);
    }
    // Condition codes: 'Z' allocated, 'N' no room, '-' resident.
    char acquire(std::uint32_t residency, std::uint8_t blocks)
    {
        Cpu in;
        in.a[0] = residency;
        in.d[1] = blocks;
        const std::uint16_t cc = run(k_acquire, in).cpu.sr & 0x1F;
        return cc == 0x04 ? 'Z' : cc == 0x08 ? 'N' : cc == 0 ? '-' : '?';
    }
    std::uint32_t release(std::uint32_t residency)
    {
        Cpu in;
        in.a[0] = residency;
        return run(k_release, in).cpu.d[0];
    }
    std::vector<std::uint16_t> tiles(std::uint32_t e)
    {
        std::vector<std::uint16_t> out;
        for (int k = 0; k < ram.get8(e + 1); ++k) out.push_back(ram.get16(e + 6 + 2u * std::uint32_t(k)));
        return out;
    }
    std::vector<std::uint16_t> fresh_blocks()
    {
        std::vector<std::uint16_t> out;
        for (std::uint16_t p = ram.get16(k_state + 10); p != ram.get16(k_state + 8);
             p = std::uint16_t((p & 0xFF00) | ((p + 2) & 0xFF)))
            out.push_back(ram.get16(0xFF0000u | p));
        return out;
    }
    std::uint32_t entry_of(std::uint32_t residency) { return 0xFF0000u | ram.get16(residency); }
    int avail() { return ram.get8(k_state + 12); }
    int fresh() { return ram.get8(k_state + 13); }
    int entries_avail() { return ram.get8(k_state + 14); }
    int entries_free() { return ram.get8(k_state + 15); }
};

}  // namespace

TEST_F(ArtCacheTest, InitBuildsTheTablesAndClearsTheResidencyWords)
{
    struct Case {
        std::uint16_t blocks, block_write, next_tile;
    };
    for (const Case c : {Case{4, 0x8D08, 159}, Case{1, 0x8D02, 111}, Case{127, 0x8DFE, 2127}}) {
        SCOPED_TRACE(c.blocks);
        for (std::uint32_t a = 0xFF8000; a < 0xFF8D00; a += 2) ram.put16(a, 0xA5A5);
        Cpu in;
        in.d[1] = 0x12340000u | c.blocks;
        in.d[2] = 0x55555555;
        const RunResult r = run(k_init, in);
        Cpu want = in;
        want.d[1] = 0x1234FFFF;
        want.d[2] = 0x0000FFFF;
        want.a[2] = 0xFF8E64;
        want.a[3] = 0xFF8F00;
        EXPECT_TRUE(same_cpu(want, r.cpu));
        EXPECT_EQ(ram.get(0xFF8000, 0xD00), std::vector<std::uint8_t>(0xD00, 0));
        for (std::uint32_t i = 0; i < c.blocks; ++i) EXPECT_EQ(ram.get16(0xFF8D00 + 2 * i), 95 + 16 * i);
        for (std::uint32_t i = 0; i < 50; ++i) EXPECT_EQ(ram.get16(0xFF8E00 + 2 * i), 0xA774 + 30 * i);
        EXPECT_EQ(ram.get(k_state, 16),
                  (std::vector<std::uint8_t>{0x8F, 0x00, 0x8F, 0x00, 0x8E, 0x64, 0x8E, 0x00, std::uint8_t(c.block_write >> 8),
                                             std::uint8_t(c.block_write), 0x8D, 0x00, std::uint8_t(c.blocks),
                                             std::uint8_t(c.blocks), 50, 50}));
        EXPECT_EQ(ram.get16(0xFFAD50), c.next_tile);
        EXPECT_TRUE(art_cache_consistent(ram));
    }
}

TEST_F(ArtCacheTest, InitWithNoBlocksIsFatal)
{
    EXPECT_EXIT(init(0), ::testing::ExitedWithCode(5), fatal_exactly("ArtCache_Init: 0 blocks", k_init));
}

// Blocks follow on from the last tile number; the table pointer wraps in
// its page. A count of 0 adds nothing.
TEST_F(ArtCacheTest, AddBlocksExtendsTheBlockTable)
{
    struct Case {
        std::uint16_t init, taken, add;
        bool inline_count;
        std::uint16_t first_slot, end, next_tile;
    };
    for (const Case c : {Case{4, 0, 3, false, 0x8D08, 0x8D0E, 207}, Case{4, 0, 0, false, 0x8D08, 0x8D08, 159},
                         Case{126, 2, 2, true, 0x8DFC, 0x8D00, 2143}}) {
        SCOPED_TRACE(c.add);
        SetUp();
        init(c.init);
        if (c.taken) {
            ASSERT_EQ(acquire(res(0), std::uint8_t(c.taken)), 'Z');
        }
        Cpu in;
        in.d[0] = 0xAAAA0000u | c.add;
        in.d[1] = 0xBBBB0000;
        in.d[2] = 0xCCCC0000;
        if (c.inline_count) {
            in.d[0] = 0xAAAA0007;
            in.a[6] = 0xFFFF4000;
            ram.put16(0xFF4000, c.add);
        }
        const RunResult r = run(c.inline_count ? k_add_inline : k_add, in);
        Cpu want = in;
        want.d[0] = 0xAAAAFFFF;
        want.d[1] = 0xBBBB0000u | c.end;
        want.d[2] = 0xCCCC0000u | c.next_tile;
        if (c.inline_count) want.a[6] += 2;
        EXPECT_TRUE(same_cpu(want, r.cpu));
        for (std::uint32_t i = 0; i < c.add; ++i)
            EXPECT_EQ(ram.get16(0xFF0000u | std::uint16_t((c.first_slot & 0xFF00) | ((c.first_slot + 2 * i) & 0xFF))),
                      95 + 16 * (c.init + i));
        EXPECT_EQ(ram.get16(k_state + 8), c.end);
        EXPECT_EQ(ram.get16(0xFFAD50), c.next_tile);
        EXPECT_EQ(fresh(), c.init - c.taken + c.add);
        EXPECT_EQ(avail(), c.init - c.taken + c.add);
        EXPECT_TRUE(art_cache_consistent(ram));
    }
}

// The allocation itself, as its callers use it after taking the counts.
TEST_F(ArtCacheTest, AllocAfterInitTakesTheFirstEntryAndFreshBlocks)
{
    init(5);
    Cpu in;
    in.d[1] = 2;
    in.a[0] = 0xFFFF8010;
    const RunResult r = run(k_alloc, in);
    EXPECT_EQ(ram.get16(0xFF8010), 0xA774);
    EXPECT_EQ(ram.get(k_entry0, 10), (std::vector<std::uint8_t>{0xFF, 2, 0, 0, 0x80, 0x10, 0, 95, 0, 111}));
    EXPECT_EQ(fresh(), 3);
    EXPECT_EQ(entries_free(), 49);
    EXPECT_EQ(avail(), 5);  // the caller's to take
    EXPECT_EQ(r.cpu.a[3], 0xFFFFA77Au);
    EXPECT_EQ(r.cpu.d[4], 0xFFFF8E02u);  // the working pointers, as stored
    EXPECT_EQ(r.cpu.d[6], 0xFFFF8D04u);
    EXPECT_EQ(r.cpu.d[7] & 0xFFFF, 0x0503u);
    EXPECT_EQ(ram.get16(k_state + 6), 0x8E02);
    EXPECT_EQ(ram.get16(k_state + 10), 0x8D04);
}

TEST_F(ArtCacheTest, ReleaseKeepsTheArtResidentUntilItIsAcquiredAgain)
{
    init(4);
    const std::uint32_t w = 0xFFFF8010;
    EXPECT_EQ(release(w), 0xFFFFFFFFu);  // not resident
    EXPECT_EQ(acquire(w, 2), 'Z');
    EXPECT_EQ(acquire(w, 2), '-');  // a second user
    EXPECT_EQ(ram.get8(k_entry0), 0xFE);
    EXPECT_EQ(release(w), 1u);
    EXPECT_TRUE(art_cache_consistent(ram));
    EXPECT_EQ(release(w), 0u);
    EXPECT_EQ(avail(), 4);
    EXPECT_EQ(entries_avail(), 50);
    EXPECT_EQ(ram.get16(0xFF8F00), 0xA774);
    EXPECT_EQ(ram.get16(k_entry0 + 2), 0x8F00);
    EXPECT_EQ(ram.get16(k_state), 0x8F02);
    EXPECT_EQ(ram.get16(0xFF8010), 0xA774);
    EXPECT_TRUE(art_cache_consistent(ram));
    EXPECT_EQ(release(w), 2u);  // over-release: users stay 0
    EXPECT_EQ(ram.get8(k_entry0), 0);
    EXPECT_EQ(avail(), 4);

    EXPECT_EQ(acquire(w, 2), '-');
    EXPECT_EQ(ram.get8(k_entry0), 0xFF);
    EXPECT_EQ(avail(), 2);
    EXPECT_EQ(entries_avail(), 49);
    EXPECT_EQ(entries_free(), 49);  // no allocation
    EXPECT_EQ(fresh(), 2);
    EXPECT_TRUE(art_cache_consistent(ram));

    // Released again: the ring field keeps it from a second slot.
    EXPECT_EQ(release(w), 0u);
    EXPECT_EQ(ram.get16(k_state), 0x8F02);
    EXPECT_TRUE(art_cache_consistent(ram));
}

TEST_F(ArtCacheTest, AcquireWithoutRoomChangesNothing)
{
    init(3);
    EXPECT_EQ(acquire(res(0), 2), 'Z');
    const std::vector<std::uint8_t> before = ram.get(0xFF8000, 0x2E00);
    EXPECT_EQ(acquire(res(1), 2), 'N');
    EXPECT_EQ(ram.get(0xFF8000, 0x2E00), before);
    EXPECT_EQ(acquire(res(1), 1), 'Z');
    EXPECT_TRUE(art_cache_consistent(ram));
}

// Released arts give their blocks oldest first; fresh blocks are used only
// when every block still needed fits in them; spare blocks go back to the
// block table, evicted entries to the free-entry table.
TEST_F(ArtCacheTest, AllocEvictsTheOldestReleasedArtsForBlocks)
{
    struct Case {
        const char* name;
        std::uint16_t blocks;
        std::vector<std::uint8_t> released;  // arts acquired, then released in this order
        std::uint8_t request;
        std::vector<std::uint16_t> got, fresh_after;
        int evicted;
    };
    const std::vector<Case> cases = {
        {"no fresh block: both of the first, one of the second", 6, {2, 4}, 3, {95, 111, 127}, {143, 159, 175}, 2},
        {"two fresh, first art of one block", 3, {1}, 3, {95, 111, 127}, {}, 1},
        {"two fresh, first art of four blocks", 6, {4}, 3, {95, 111, 127}, {159, 175, 143}, 1},
        {"enough fresh blocks: nothing evicted", 6, {2}, 3, {127, 143, 159}, {175}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        init(c.blocks);
        for (std::size_t i = 0; i < c.released.size(); ++i) ASSERT_EQ(acquire(res(int(i)), c.released[i]), 'Z');
        for (std::size_t i = 0; i < c.released.size(); ++i) ASSERT_EQ(release(res(int(i))), 0u);
        const std::uint32_t w = res(9);
        ASSERT_EQ(acquire(w, c.request), 'Z');
        const std::uint32_t e = entry_of(w);
        EXPECT_EQ(e, entry(int(c.released.size())));  // a free entry
        EXPECT_EQ(tiles(e), c.got);
        EXPECT_EQ(fresh_blocks(), c.fresh_after);
        for (int i = 0; i < int(c.released.size()); ++i)
            EXPECT_EQ(ram.get16(res(i)), i < c.evicted ? 0 : std::uint16_t(entry(i))) << i;
        EXPECT_EQ(entries_free(), 50 - 1 - int(c.released.size()) + c.evicted);
        if (c.evicted) {  // the evicted entries, in order, at the free table's end
            EXPECT_EQ(ram.get16(0xFF8E64), std::uint16_t(entry(0)));
        }
        EXPECT_TRUE(art_cache_consistent(ram));
    }
}

// With no free entry, the oldest released entry is reused with its own
// blocks first; ring slots of entries in use again are skipped and
// unmarked, so their next release pushes them anew.
TEST_F(ArtCacheTest, AllocReusesTheOldestReleasedEntryWhenNoneIsFree)
{
    init(51);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(acquire(res(i), 1), 'Z');
    ASSERT_EQ(release(res(0)), 0u);
    ASSERT_EQ(release(res(1)), 0u);
    ASSERT_EQ(acquire(res(0), 1), '-');  // in use again, still in the ring
    EXPECT_EQ(entries_free(), 0);
    ASSERT_EQ(acquire(res(60), 2), 'Z');
    EXPECT_EQ(entry_of(res(60)), entry(1));
    EXPECT_EQ(ram.get16(res(1)), 0);
    EXPECT_EQ(tiles(entry(1)), (std::vector<std::uint16_t>{111, 895}));
    EXPECT_EQ(ram.get16(entry(0) + 2), 0);  // unmarked
    EXPECT_EQ(ram.get16(k_state + 2), 0x8F04);
    EXPECT_EQ(entries_free(), 0);
    EXPECT_TRUE(art_cache_consistent(ram));
    ASSERT_EQ(release(res(0)), 0u);
    EXPECT_EQ(ram.get16(0xFF8F04), std::uint16_t(entry(0)));
    EXPECT_TRUE(art_cache_consistent(ram));
}

// A long mixed run of acquisitions and releases (wrapping every ring)
// keeps the invariants at every step; an acquisition refused for room
// changes nothing.
TEST_F(ArtCacheTest, MixedSequenceKeepsTheInvariants)
{
    init(24);
    std::uint32_t seed = 12345;
    auto next = [&](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    std::vector<int> users(40, 0);
    for (int step = 0; step < 1500; ++step) {
        const int art = int(next(40));
        const std::uint8_t blocks = std::uint8_t(1 + art % 6);
        if (users[art] > 0 && next(2)) {
            ASSERT_EQ(release(res(art)), users[art] == 1 ? 0u : 1u) << step;
            --users[art];
        } else {
            const bool resident = ram.get16(res(art)) != 0;
            const std::vector<std::uint8_t> before = ram.get(0xFF8000, 0x2E00);
            const char got = acquire(res(art), blocks);
            if (resident) {
                ASSERT_EQ(got, '-') << step;
            } else if (got == 'N') {
                ASSERT_EQ(ram.get(0xFF8000, 0x2E00), before) << step;
                continue;
            } else {
                ASSERT_EQ(got, 'Z') << step;
                ASSERT_EQ(ram.get8(entry_of(res(art)) + 1), blocks);
            }
            ++users[art];
        }
        ASSERT_TRUE(art_cache_consistent(ram)) << "step " << step;
    }
    EXPECT_NE(ram.get16(k_state), 0x8F00);
}

// A ring naming only entries in use (a damaged cache) ends the run instead
// of going round it for ever.
TEST_F(ArtCacheTest, EvictionWithNoReleasedArtInTheRingIsFatal)
{
    init(4);
    for (std::uint32_t a = 0xFF8F00; a < 0xFF9000; a += 2) ram.put16(a, 0xA774);
    ram.put8(k_entry0, 0xFF).put8(k_entry0 + 1, 1);
    ram.put8(k_state + 15, 0);  // no free entry
    Cpu in;
    in.d[1] = 1;
    in.a[0] = 0xFFFF8010;
    EXPECT_EXIT(run(k_alloc, in), ::testing::ExitedWithCode(5),
                fatal_exactly("ArtCache_Alloc: the release ring names no released art", k_alloc));
}
