// Objects of several blocks: the three ways of creating one (its record
// linked last, in no list, after a given object), their shared failure, the
// entry points of the handle and fill runs with their checks, and returning
// an object with its sub-blocks.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game/objects/objects_fixture.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_new_multi = 0x008912, k_fill_handles = 0x00893C, k_handle_run = 0x00894C,
                        k_clear_run = 0x00896C, k_new_unlinked = 0x008984, k_new_after = 0x00899A,
                        k_unlink_free_blocks = 0x008A3A, k_free_blocks = 0x008A48;
constexpr std::uint32_t A = blk(0), B = blk(1);

// Blocks 20 to 31, the free list in that order.
std::vector<std::uint32_t> twelve_free()
{
    std::vector<std::uint32_t> v;
    for (int k = 20; k < 32; ++k) v.push_back(blk(k));
    return v;
}

class Multi : public ObjTest {
protected:
    // The list A, B, twelve free blocks, the record to be (block 20) all $FF.
    void plant()
    {
        main_list({A, B});
        ram.bytes(blk(20), std::vector<std::uint8_t>(90, 0xFF));
        free_list(twelve_free());
    }
    Cpu creating(std::uint16_t n)
    {
        Cpu in;
        in.d[0] = 0x12340000;
        in.d[1] = 0xD1D10000;
        in.d[7] = 0xD7D70000u | n;
        in.a[0] = k_job_other;
        in.a[1] = 0x1111;
        in.a[2] = 0x2222;
        in.a[6] = A;  // the anchor of Obj_NewMultiAfter
        in.cc("X-Z-C");
        return in;
    }
};

}  // namespace

TEST_F(Multi, CreationTakesTheRecordAndItsSubBlocksFromTheFreeList)
{
    struct Case {
        std::uint32_t routine;
        std::uint16_t n;
    } cases[] = {{k_new_multi, 1}, {k_new_multi, 4}, {k_new_multi, 9}, {k_new_unlinked, 4},
                 {k_new_unlinked, 9}, {k_new_after, 1}, {k_new_after, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        SCOPED_TRACE(c.n);
        SetUp();
        plant();
        const std::vector<std::uint32_t> f = twelve_free();
        const std::uint32_t r = f[0];
        const Cpu in = creating(c.n);
        const RunResult run_ = run(c.routine, in);

        Cpu want = in;
        want.d[0] = 0;
        want.d[1] = 0xD1D10000u | std::uint32_t(2 * c.n);
        want.d[7] = 0xD7D70000u | std::uint16_t(-4 * c.n);
        want.a[6] = r;
        want.cc("X-Z--");
        std::vector<std::uint32_t> list{A, B};
        if (c.routine == k_new_multi) {
            want.a[0] = B;
            list = {A, B, r};
        } else if (c.routine == k_new_after) {
            want.a[0] = B;
            list = {A, r, B};
        }
        if (c.routine != k_new_unlinked) {
            want.a[1] = r + 24;
            want.a[2] = f[c.n];
        }
        EXPECT_TRUE(same_cpu(want, run_.cpu));
        EXPECT_EQ(list_of(k_head, k_tail), list);
        if (c.routine == k_new_unlinked) {
            EXPECT_EQ(ram.get16(r + 4), 0);
            EXPECT_EQ(ram.get16(r + 6), 0);
        }
        EXPECT_EQ(ram.get32(r), k_job_other);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(ram.get16(r + 8 + 2 * std::uint32_t(i)), i + 1 < c.n ? std::uint16_t(f[std::size_t(i) + 1]) : 0)
                << "word +" << 8 + 2 * i;
        EXPECT_EQ(ram.get(r + 24, 66), std::vector<std::uint8_t>(66, 0xFF));
        EXPECT_EQ(ram.get16(k_free_head), std::uint16_t(f[c.n]));
        EXPECT_EQ(free_count(), 12 - c.n);
        EXPECT_EQ(ram.get16(f[1]), std::uint16_t(f[2]));  // sub-blocks keep what they held
    }
}

// The free-count test reads D7.b: too few free blocks leave everything but
// D0 and the flags as they were, whatever the rest of D7.w.
TEST_F(Multi, TooFewFreeBlocksChangeOnlyD0)
{
    struct Case {
        std::uint16_t n;
        int free;
    } sizes[] = {{4, 3}, {10, 9}, {0x0209, 8}};
    for (std::uint32_t routine : {k_new_multi, k_new_unlinked, k_new_after})
        for (const Case& c : sizes) {
            SCOPED_TRACE(routine);
            SCOPED_TRACE(c.n);
            SetUp();
            plant();
            ram.put8(k_free_count, std::uint8_t(c.free));
            expect_refused(routine, creating(c.n));
        }
}

// Each entry of the runs stores its handles (from the free list at A2) and
// fill words (D0.w) at A1, then names A2 the free list's head; D0 = 0.
TEST_F(Multi, RunEntriesStoreTheirHandlesAndFillWords)
{
    struct Case {
        std::uint32_t entry;
        std::uint16_t d1, d7;
        int handles, fills;
        std::uint16_t d1_out, d7_out;
    } cases[] = {
        {k_fill_handles, 0, 0, 0, 8, 0, 0},
        {k_fill_handles, 0, 1, 0, 8, 2, 0xFFFC},
        {k_fill_handles, 0, 4, 3, 5, 8, 0xFFF0},
        {k_fill_handles, 0, 9, 8, 0, 18, 0xFFDC},
        {k_handle_run, 16, 5, 7, 1, 16, 5},
        {k_handle_run, 2, 5, 7, 8, 2, 5},
        {k_handle_run, 18, 5, 7, 0, 18, 5},
        {k_clear_run, 6, 5, 0, 8, 6, 5},
        {0x008972, 6, 5, 0, 5, 6, 5},
        {0x008974, 6, 5, 0, 4, 6, 5},
        {0x008976, 6, 5, 0, 3, 6, 5},
        {0x008978, 6, 5, 0, 2, 6, 5},
        {0x00897A, 6, 5, 0, 1, 6, 5},
    };
    constexpr std::uint32_t words = 0xFFFF9000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        SCOPED_TRACE(c.d1 + c.d7);
        SetUp();
        std::vector<std::uint32_t> chain;
        for (int k = 30; k < 40; ++k) chain.push_back(blk(k));
        free_list(chain);
        ram.put16(k_free_head, 0x1234);
        ram.bytes(words, std::vector<std::uint8_t>(40, 0xEE));
        Cpu in;
        in.d[0] = 0x5555ABCD;
        in.d[1] = 0xD1D10000u | c.d1;
        in.d[7] = 0xD7D70000u | c.d7;
        in.a[1] = words;
        in.a[2] = chain[0];
        in.cc("XN-V-");
        const RunResult r = run(c.entry, in);
        Cpu want = in;
        want.d[0] = 0;
        want.d[1] = 0xD1D10000u | c.d1_out;
        want.d[7] = 0xD7D70000u | c.d7_out;
        want.a[1] = words + 2 * std::uint32_t(c.handles + c.fills);
        want.a[2] = chain[std::size_t(c.handles)];
        want.cc("X-Z--");
        EXPECT_TRUE(same_cpu(want, r.cpu));
        std::vector<std::uint16_t> stored, expect;
        for (int i = 0; i < 20; ++i) stored.push_back(ram.get16(words + 2 * std::uint32_t(i)));
        for (int i = 0; i < c.handles; ++i) expect.push_back(std::uint16_t(chain[std::size_t(i)]));
        expect.resize(std::size_t(c.handles + c.fills), 0xABCD);
        expect.resize(20, 0xEEEE);
        EXPECT_EQ(stored, expect);
        EXPECT_EQ(ram.get16(k_free_head), std::uint16_t(chain[std::size_t(c.handles)]));
        EXPECT_EQ(free_count(), 10);  // the runs leave the count to their callers
    }
}

// The record goes back first and the last block named last, so that one is
// handed out next; zero words are skipped and the handle words stay.
TEST_F(Multi, FreeWithBlocksReturnsTheRecordThenEachNamedBlock)
{
    const std::uint32_t D = blk(3), H = blk(50);
    struct Case {
        std::vector<std::uint16_t> words;
        std::uint8_t count;
        std::vector<std::uint32_t> returned;
        std::uint32_t d0;
        const char* cc;
    } cases[] = {
        {{std::uint16_t(B), 0, std::uint16_t(D)}, 5, {A, B, D}, 0xFFFF0000, "-----"},
        {{}, 5, {A}, 0x12340000, "-----"},
        {{0, 0, 0, 0, 0, 0, 0, std::uint16_t(D)}, 0x7E, {A, D}, A, "-N-V-"},
        {{std::uint16_t(B), std::uint16_t(D)}, 0xFD, {A, B, D}, 0xFFFF0000, "X-Z-C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.returned.size());
        SetUp();
        ram.put32(A, k_job);
        for (std::size_t i = 0; i < c.words.size(); ++i) ram.put16(A + 8 + 2 * std::uint32_t(i), c.words[i]);
        free_list({H}, c.count);
        Cpu in;
        in.d[0] = 0x12345678;
        in.d[1] = 0xD1D1D1D1;
        in.a[6] = A;
        in.cc("XNZVC");
        const RunResult r = run(k_free_blocks, in);
        Cpu want = in;
        want.d[0] = c.d0;
        want.d[1] = std::uint32_t(c.returned.size());
        want.a[0] = A + 24;
        want.a[1] = c.returned.back();
        want.cc(c.cc);
        EXPECT_TRUE(same_cpu(want, r.cpu));
        std::vector<std::uint32_t> next = c.returned;
        std::reverse(next.begin(), next.end());
        next.push_back(H);
        EXPECT_EQ(free_blocks(int(next.size())), next);
        EXPECT_EQ(free_count(), std::uint8_t(c.count + c.returned.size()));
        for (std::size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(ram.get16(A + 8 + 2 * std::uint32_t(i)), c.words[i]);
    }
}

TEST_F(Multi, UnlinkFreeWithBlocksTakesTheObjectOutFirst)
{
    main_list({A, B, blk(2)});
    ram.put16(B + 8, std::uint16_t(blk(9)));
    free_list({blk(50)}, 1);
    Cpu in;
    in.a[6] = B;
    const RunResult r = run(k_unlink_free_blocks, in);
    EXPECT_EQ(list_of(k_head, k_tail), (std::vector<std::uint32_t>{A, blk(2)}));
    EXPECT_EQ(ram.get16(B + 4), std::uint16_t(A));  // its own links stay
    EXPECT_EQ(free_blocks(3), (std::vector<std::uint32_t>{blk(9), B, blk(50)}));
    EXPECT_EQ(free_count(), 3);
    EXPECT_EQ(r.cpu.a[0], B + 24);
    EXPECT_EQ(r.cpu.a[1], blk(9));
    EXPECT_EQ(r.cpu.d[1], 2u);
}

// Counts the runs cannot serve end the run, as does a creation of no
// blocks, which would take the record without lowering the free count.
TEST_F(Multi, BadCountsEndTheRun)
{
    struct Case {
        std::uint32_t routine;
        std::uint16_t d7, d1;
        const char* message;
        std::uint32_t function;
    } cases[] = {
        {k_new_multi, 10, 0, "Obj_NewMulti: 10 blocks: jmp $008944 lands before the handle run", k_new_multi},
        {k_new_unlinked, 10, 0, "Obj_NewMultiUnlinked: 10 blocks: the jump lands before the handle run",
         k_new_unlinked},
        {k_new_after, 10, 0, "Obj_NewMulti: 10 blocks: jmp $008944 lands before the handle run", k_fill_handles},
        {k_handle_run, 0, 20, "Obj_NewMulti_HandleRun: jmp $896A(pc,$0014) lands outside the clear run", k_handle_run},
        {k_handle_run, 0, 3, "Obj_NewMulti_HandleRun: jmp $896A(pc,$0003) lands outside the clear run", k_handle_run},
        {k_handle_run, 0, 0, "Obj_NewMulti_HandleRun: jmp $896A(pc,$0000) lands outside the clear run", k_handle_run},
        {k_new_multi, 0, 0, "Obj_NewMulti: 0 blocks: an object takes at least its record", k_new_multi},
        {k_new_unlinked, 0, 0, "Obj_NewMultiUnlinked: 0 blocks: an object takes at least its record", k_new_unlinked},
        {k_new_after, 0, 0, "Obj_NewMultiAfter: 0 blocks: an object takes at least its record", k_new_after},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        SetUp();
        plant();
        Cpu in = creating(c.d7);
        in.d[1] = c.d1;
        in.a[1] = 0xFFFF9000;
        in.a[2] = blk(20);
        EXPECT_EXIT(run(c.routine, in), ::testing::ExitedWithCode(5), fatal_exactly(c.message, c.function));
    }
}
