// The V-int object list: its walk with the registers it starts its jobs
// with and gives back, jobs that remove themselves, and the lock byte held
// raised around every edit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/framework/framework.h"
#include "runtime/flow.h"
#include "tests/game/objects/objects_fixture.h"

using namespace vt::test;
using qz::flow::g_regs;

namespace {

// Entry points of the routines under test: the list walk, the list set-up, the two ways of adding
// a job, the idle job's code and the routine that unlinks a job and frees its block.
constexpr std::uint32_t k_run_list = 0x008ADA, k_init_list = 0x008B26, k_new = 0x008B7E, k_new_idle = 0x008BB8,
                        k_idle = 0x008BEC, k_unlink_free = 0x008BF6;
// Three pool blocks that serve as jobs.
constexpr std::uint32_t J1 = blk(4), J2 = blk(5), J3 = blk(6);

class VIntList : public ObjTest {};

// Gives every register its own value so that any register that ends up in another shows in
// same_cpu: D0 = $01010101 up to D7 = $08080808, and A0 = $FF0100 up to A6 = $FF0160 in steps of
// $10.
Cpu numbered()
{
    Cpu in;
    for (int i = 0; i < 8; ++i) in.d[i] = 0x01010101u * std::uint32_t(i + 1);
    for (int i = 0; i < 7; ++i) in.a[i] = 0x00FF0100u + 0x10u * std::uint32_t(i);
    return in;
}

}  // namespace

TEST_F(VIntList, EmptiedListRunsNothing)
{
    // Fills the area with $EE so that every byte the set-up writes can be told from the bytes it
    // leaves alone.
    ram.bytes(0xFFDE9C, std::vector<std::uint8_t>(16, 0xEE));
    run(k_init_list);
    EXPECT_EQ(ram.get16(0xFFDEA2), 0xDEA4);
    EXPECT_EQ(ram.get16(0xFFDEA8), 0xDE9C);
    EXPECT_EQ(ram.get32(0xFFDEA4), k_vlist_end);
    // The set-up writes only the word at $FFDEA2, the long at $FFDEA4 and the word at $FFDEA8; the
    // six bytes before them and the word after keep $EE.
    EXPECT_EQ(ram.get(0xFFDE9C, 6), std::vector<std::uint8_t>(6, 0xEE));
    EXPECT_EQ(ram.get16(0xFFDEAA), 0xEEEE);

    const Cpu in = numbered();
    const RunResult r = run(k_run_list, in);
    // With no jobs, the walk gives back every register and flag as it got them.
    EXPECT_TRUE(same_cpu(in, r.cpu));
    EXPECT_TRUE(jobs().empty());
}

// The first job starts with D0 = A3 = A4 = 0; each next job gets what the
// one before it left; the caller gets back only the last job's A0-A2.
TEST_F(VIntList, WalkHandsTheRegistersFromJobToJob)
{
    vint_list({J1, J2, J3});
    free_list({blk(9)});
    // J1 leaves values that J2 must start with, checking that the walk does not reload registers
    // between jobs.
    on_run(J1, [] {
        g_regs.d[0] = 0xD0D0;
        g_regs.d[5] = 0x5555;
        g_regs.a[0] = 0xA0A0;
        g_regs.a[3] = 0x3333;
    });
    // J2 removes itself mid-walk; the walk must still reach J3, which it finds through the A1 that
    // the removal leaves.
    on_run(J2, [] { qz::flow::jump(k_unlink_free); });
    on_run(J3, [] { g_regs.a[2] = 0xA2A2; });
    const Cpu in = numbered();
    const RunResult r = run(k_run_list, in);

    // ASSERT rather than EXPECT, because the checks below index jobs() up to 2.
    ASSERT_EQ(objects_run(), (std::vector<std::uint32_t>{J1, J2, J3}));
    const JobEntry& first = jobs()[0];
    EXPECT_EQ(first.d[0], 0u);
    EXPECT_EQ(first.a[3], 0u);
    EXPECT_EQ(first.a[4], 0u);
    EXPECT_EQ(first.a[5], k_job);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(first.d[i], in.d[i]) << "D" << i;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(first.a[i], in.a[i]) << "A" << i;
    EXPECT_EQ(jobs()[1].d[0], 0xD0D0u);
    EXPECT_EQ(jobs()[1].d[5], 0x5555u);
    EXPECT_EQ(jobs()[1].a[0], 0xA0A0u);
    EXPECT_EQ(jobs()[1].a[3], 0x3333u);
    EXPECT_EQ(jobs()[2].a[1], J3);  // the removed job's successor, from its removal

    Cpu want = in;
    want.a[0] = 0xA0A0;
    want.a[1] = J3;
    want.a[2] = 0xA2A2;
    EXPECT_TRUE(same_cpu(want, r.cpu));
    EXPECT_EQ(list_of(k_vhead, k_vtail), (std::vector<std::uint32_t>{J1, J3}));
    // The removed job's block is back at the head of the free list.
    EXPECT_EQ(ram.get16(k_free_head), std::uint16_t(J2));
    EXPECT_EQ(ram.get8(k_vint_lock), 0);
    EXPECT_TRUE(hooks.calls.empty());  // no owners from this list
}

TEST_F(VIntList, NewJobsGoLastAndLeaveTheLockAsTheyFoundIt)
{
    struct Case {
        std::uint32_t routine;
        std::vector<std::uint32_t> list;
    } cases[] = {{k_new, {J1}}, {k_new_idle, {}}, {k_new_idle, {J1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        SCOPED_TRACE(c.list.size());
        SetUp();
        vint_list(c.list);
        free_list({blk(9), blk(10)});
        // The lock starts at 1 rather than 0, so the test can tell restoring it apart from
        // clearing it.
        ram.put8(k_vint_lock, 1);
        Cpu in = numbered();
        in.a[0] = k_job_other;
        in.cc("XN-VC");
        const RunResult r = run(c.routine, in);
        // The job the new one is linked after; with an empty list this is the head sentinel
        // itself.
        const std::uint32_t last = c.list.empty() ? k_vhead : c.list.back();
        Cpu want = in;
        want.d[0] = 0;
        want.a[1] = k_vtail;
        want.a[6] = blk(9);
        if (c.routine == k_new_idle) want.a[0] = last;
        want.cc("X-Z--");
        EXPECT_TRUE(same_cpu(want, r.cpu));
        // The plain form stores the caller's A0 as the new job's handler; the idle form stores the
        // idle code.
        EXPECT_EQ(ram.get32(blk(9)), c.routine == k_new ? k_job_other : k_idle);
        std::vector<std::uint32_t> now = c.list;
        now.push_back(blk(9));
        EXPECT_EQ(list_of(k_vhead, k_vtail), now);
        EXPECT_EQ(ram.get8(k_vint_lock), 1);
        EXPECT_EQ(free_count(), 1);
        EXPECT_EQ(ram.get16(k_free_head), std::uint16_t(blk(10)));
    }
}

TEST_F(VIntList, NewJobOnAnEmptyPoolChangesNothingButD0)
{
    for (std::uint32_t routine : {k_new, k_new_idle}) {
        SCOPED_TRACE(routine);
        SetUp();
        vint_list({J1});
        free_list({blk(9)}, 0);
        // A lock value of 3 shows that a refused request does not touch the lock.
        ram.put8(k_vint_lock, 3);
        Cpu in = numbered();
        in.cc("X-Z--");
        expect_refused(routine, in);
        EXPECT_EQ(ram.get8(k_vint_lock), 3);
    }
}

TEST_F(VIntList, UnlinkFreeReturnsTheJobAndKeepsItsLinks)
{
    vint_list({J1, J2, J3});
    // The count of 7 does not match the one listed block, so the 8 expected below proves an
    // increment rather than a recount.
    free_list({blk(9)}, 7);
    ram.put8(k_vint_lock, 1);
    Cpu in = numbered();
    in.a[6] = J2;
    in.cc("XNZVC");
    const RunResult r = run(k_unlink_free, in);
    Cpu want = in;
    want.a[1] = J3;
    EXPECT_TRUE(same_cpu(want, r.cpu));
    EXPECT_EQ(list_of(k_vhead, k_vtail), (std::vector<std::uint32_t>{J1, J3}));
    // Offsets 4 and 6 hold the previous and next links; unlinking leaves both naming the old
    // neighbours.
    EXPECT_EQ(ram.get16(J2 + 4), std::uint16_t(J1));
    EXPECT_EQ(ram.get16(J2 + 6), std::uint16_t(J3));
    EXPECT_EQ(free_blocks(2), (std::vector<std::uint32_t>{J2, blk(9)}));
    EXPECT_EQ(free_count(), 8);
    EXPECT_EQ(ram.get8(k_vint_lock), 1);
}

// The lock is one higher while the list is being edited: a link into the
// ROM image met there ends the run with it raised.
TEST_F(VIntList, TheLockIsRaisedDuringTheEdit)
{
    for (std::uint32_t routine : {k_new, k_unlink_free}) {
        SCOPED_TRACE(routine);
        SetUp();
        vint_list({J1, J2});
        free_list({blk(9)});
        // A previous link of $0100 makes the edit's store into that neighbour's next link (offset
        // 6) land at $000106 in the ROM image.
        ram.put16(routine == k_new ? k_vtail + 4 : J2 + 4, 0x0100);  // names $000100
        ram.put8(k_vint_lock, 1);
        Cpu in;
        in.a[0] = k_job;
        in.a[6] = J2;
        char tail[32];
        // After the failing routine's address, the output must show the lock at 2, one above the 1
        // it started at.
        std::snprintf(tail, sizeof tail, "%06X\\)\nVIntLock 2\n", routine);
        std::string re = "^";
        re += fatal_line("a store into the ROM image at $000106");
        re += tail;
        re += k_exit_tail;
        EXPECT_EXIT(
            {
                qz::g_fatal_hook = [] { std::fprintf(stderr, "VIntLock %u\n", unsigned(VIntLock())); };
                run(routine, in);
            },
            ::testing::ExitedWithCode(5), re);
    }
}
