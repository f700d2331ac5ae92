// The main object list: the walk with what handlers do to the list while it
// runs, the owners named to the in-between-frames layer, the registers the
// walk carries; emptying, linking and single-block creation and removal.
#include <gtest/gtest.h>

#include <string>

#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/objects/objects_fixture.h"

using namespace vt::test;
using qz::flow::g_regs;

namespace {

// Entry addresses of the list routines under test, passed to run() or jumped to from a handler.
constexpr std::uint32_t k_run_list = 0x0087B6, k_init_list = 0x0088C2, k_link_at_end = 0x0088DA,
                        k_new_clear = 0x0089CA, k_new = 0x008A08, k_unlink_free = 0x008ABE;
// D is block 10, outside the planted list, so a creation that puts D first on the free list can be
// told apart from A, B and C.
constexpr std::uint32_t A = blk(0), B = blk(1), C = blk(2), D = blk(10);

class ObjList : public ObjTest {
protected:
    // The hook call the walk makes with each object's address before entering its handler; after
    // the last object it makes the same call with 0.
    HookCall owner(std::uint32_t a) { return {"hf_spr_owner", {std::int64_t(a)}}; }
};

}  // namespace

TEST_F(ObjList, EmptiedListRunsNothingAndNamesNoOwner)
{
    // 0xEE over the head and tail sentinels shows which of their bytes the init writes.
    ram.bytes(0xFFDE8C, std::vector<std::uint8_t>(16, 0xEE));
    run(k_init_list);
    // The head's +6 link names the tail and the tail's +4 link names the head, so the list reads
    // as empty.
    EXPECT_EQ(ram.get16(0xFFDE92), 0xDE94);
    EXPECT_EQ(ram.get16(0xFFDE98), 0xDE8C);
    EXPECT_EQ(ram.get32(0xFFDE94), k_list_end);
    EXPECT_EQ(ram.get(0xFFDE8C, 6), std::vector<std::uint8_t>(6, 0xEE));  // never read or written
    EXPECT_EQ(ram.get16(0xFFDE9A), 0xEEEE);

    Cpu in;
    // Every register is given a distinct value, so any one the walk changes shows in the
    // comparison.
    for (int i = 0; i < 7; ++i) in.a[i] = in.d[i] = 0x1000u + std::uint32_t(i);
    const RunResult r = run(k_run_list, in);
    Cpu want = in;
    // With no objects, the walk stops with A6 on the tail sentinel and A5 on the end handler
    // stored in its first long.
    want.a[6] = 0xFFFFDE94;
    want.a[5] = k_list_end;
    EXPECT_TRUE(same_cpu(want, r.cpu));
    EXPECT_TRUE(jobs().empty());
    EXPECT_EQ(hooks.calls, std::vector<HookCall>{owner(0)});
}

// Each handler is entered with A6 = its object, A5 = its own address and
// the registers the one before it left, after its object was named.
TEST_F(ObjList, WalkRunsInLinkOrderCarryingTheRegisters)
{
    main_list({A, B, C});
    ram.put32(B, k_job_other);
    // Each handler checks that its object was named just before it, leaves its own address in D1
    // for the next handler and bumps A2, so carried registers show as a trail.
    for (std::uint32_t o : {A, B, C})
        on_run(o, [this, o] {
            EXPECT_EQ(hooks.calls.back(), owner(o));
            g_regs.d[1] = o;
            g_regs.a[2] += 1;
        });
    Cpu in;
    for (int i = 0; i < 8; ++i) in.d[i] = 0x100u * std::uint32_t(i);
    for (int i = 0; i < 7; ++i) in.a[i] = 0xFF0000u + 0x10u * std::uint32_t(i);
    const RunResult r = run(k_run_list, in);

    // ASSERT rather than EXPECT because the checks below index jobs() at 0 to 2.
    ASSERT_EQ(objects_run(), (std::vector<std::uint32_t>{A, B, C}));
    EXPECT_EQ(jobs()[0].d[1], in.d[1]);
    EXPECT_EQ(jobs()[1].d[1], A);
    EXPECT_EQ(jobs()[2].d[1], B);
    // C is entered after A's and B's increments: A2 plus 2.
    EXPECT_EQ(jobs()[2].a[2], in.a[2] + 2);
    // A5 is the handler address read from the record's first long; B was planted with k_job_other.
    EXPECT_EQ(jobs()[0].a[5], k_job);
    EXPECT_EQ(jobs()[1].a[5], k_job_other);
    EXPECT_EQ(jobs()[0].d[7], in.d[7]);
    EXPECT_EQ(jobs()[0].a[4], in.a[4]);
    Cpu want = in;
    // After the walk the registers are what C's handler left, except A5 and A6, which end on the
    // tail.
    want.d[1] = C;
    want.a[2] = in.a[2] + 3;
    want.a[5] = k_list_end;
    want.a[6] = 0xFFFFDE94;
    EXPECT_TRUE(same_cpu(want, r.cpu));
    EXPECT_EQ(hooks.calls, (std::vector<HookCall>{owner(A), owner(B), owner(C), owner(0)}));
}

// What handlers do to the list during the walk: the walk goes on from the
// +6 link of the object in A6 when each handler returns.
TEST_F(ObjList, WalkSeesTheListAsHandlersChangeIt)
{
    struct Case {
        const char* what;
        std::uint32_t object;
        std::function<void()> action;
        // runs lists the objects whose handlers were entered, in order; left is the list once the
        // walk is over.
        std::vector<std::uint32_t> runs, left;
    } cases[] = {
        {"A creates D", A,
         [] {
             u32 d0 = 0, a0 = k_job, a1 = 0, a6 = 0;
             // D heads the free list, so the new record is D; it is linked before the tail, and
             // the walk reaches it after C.
             Obj_New(&d0, &a0, &a1, &a6);
         },
         {A, B, C, D}, {A, B, C, D}},
        {"A removes B", A,
         [] {
             u32 a0 = 0, a1 = 0;
             qz::Flags cc{};
             // B is removed before its turn, so the walk goes from A's +6 link straight to C.
             Obj_UnlinkFree(&a0, &a1, B, &cc);
         },
         {A, C}, {A, C}},
        {"B removes itself", B, [] { qz::flow::jump(k_unlink_free); }, {A, B, C}, {A, C}},
        {"A makes D after itself", A,
         [] {
             u32 d0 = 0, a0 = k_job, a1 = 0, a2 = 0, a6 = A;
             // Two blocks, D and block 11; D is linked right after A, so it runs before B.
             Obj_NewMultiAfter(&d0, 2, &a0, &a1, &a2, &a6);
         },
         {A, D, B, C}, {A, D, B, C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        main_list({A, B, C});
        free_list({D, blk(11), blk(12)});
        on_run(c.object, c.action);
        run(k_run_list);
        EXPECT_EQ(objects_run(), c.runs);
        EXPECT_EQ(list_of(k_head, k_tail), c.left);
        std::vector<HookCall> owners;
        for (std::uint32_t o : c.runs) owners.push_back(owner(o));
        owners.push_back(owner(0));
        EXPECT_EQ(hooks.calls, owners);
    }
}

TEST_F(ObjList, LinkAtEndAppendsARecordMadeOutsideTheList)
{
    for (bool empty : {true, false}) {
        SCOPED_TRACE(empty);
        SetUp();
        main_list(empty ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{A});
        Cpu in;
        in.a[0] = blk(7);
        in.cc("XNZVC");
        const RunResult r = run(k_link_at_end, in);
        Cpu want = in;
        // A1 ends on the record the new one follows: the head sentinel when the list was empty.
        want.a[1] = empty ? k_head : A;
        EXPECT_TRUE(same_cpu(want, r.cpu));
        const std::vector<std::uint32_t> now = empty ? std::vector<std::uint32_t>{blk(7)} : std::vector<std::uint32_t>{A, blk(7)};
        EXPECT_EQ(list_of(k_head, k_tail), now);
    }
}

// A new object is the head of the free list, linked before the tail; only
// the clearing creation clears, and only +8 to +23.
TEST_F(ObjList, NewObjectsTakeTheFreeHeadAndGoLast)
{
    struct Case {
        std::uint32_t routine;
        std::vector<std::uint32_t> list;
    } cases[] = {{k_new, {A}}, {k_new, {}}, {k_new_clear, {A}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        SCOPED_TRACE(c.list.size());
        SetUp();
        main_list(c.list);
        const std::uint32_t n = blk(5);
        // 0xFF over the whole block shows which bytes the creation clears.
        ram.bytes(n, std::vector<std::uint8_t>(90, 0xFF));
        free_list({n, blk(6)});
        Cpu in;
        in.a[0] = k_job_other;
        in.a[1] = 0x1111;
        in.a[6] = 0x6666;
        in.d[0] = 0x5555;
        in.cc("XN-VC");
        const RunResult r = run(c.routine, in);
        // The record before the tail when the call starts, which the new record must name as its
        // prev.
        const std::uint32_t last = c.list.empty() ? k_head : c.list.back();
        Cpu want = in;
        want.d[0] = 0;
        want.a[6] = n;
        // Only the plain creation leaves A0 and A1 on the new record's neighbours; the clearing
        // one gives them back as they were.
        if (c.routine == k_new) {
            want.a[0] = last;
            want.a[1] = k_tail;
        }
        want.cc("X-Z--");
        EXPECT_TRUE(same_cpu(want, r.cpu));
        std::vector<std::uint32_t> now = c.list;
        now.push_back(n);
        EXPECT_EQ(list_of(k_head, k_tail), now);
        EXPECT_EQ(ram.get32(n), k_job_other);
        EXPECT_EQ(ram.get16(n + 4), std::uint16_t(last));
        EXPECT_EQ(free_count(), 1);
        EXPECT_EQ(ram.get16(k_free_head), std::uint16_t(blk(6)));
        const std::uint8_t cleared = c.routine == k_new_clear ? 0 : 0xFF;
        EXPECT_EQ(ram.get(n + 8, 16), std::vector<std::uint8_t>(16, cleared));
        EXPECT_EQ(ram.get(n + 24, 66), std::vector<std::uint8_t>(66, 0xFF));
    }
}

TEST_F(ObjList, NewObjectOnAnEmptyPoolChangesNothingButD0)
{
    for (std::uint32_t routine : {k_new, k_new_clear}) {
        SCOPED_TRACE(routine);
        SetUp();
        main_list({A});
        // The count is 0 though a block is still on the list: the refusal follows the count, not
        // the list.
        free_list({blk(5)}, 0);
        Cpu in;
        in.a[0] = k_job;
        in.a[1] = 0x1111;
        in.a[6] = 0x6666;
        in.cc("X-Z--");
        expect_refused(routine, in);
    }
}

// The condition codes are those of adding 1 to the free count byte.
TEST_F(ObjList, UnlinkFreeReturnsTheBlockAndKeepsItsLinks)
{
    struct Case {
        std::uint8_t count;
        const char* cc;
    } cases[] = {{5, "-----"}, {0x7F, "-N-V-"}, {0xFF, "X-Z-C"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.count));
        SetUp();
        main_list({A, B, C});
        free_list({blk(9)}, c.count);
        Cpu in;
        in.a[6] = B;
        in.d[0] = 0x77;
        in.cc("XNZVC");
        const RunResult r = run(k_unlink_free, in);
        Cpu want = in;
        // A0 and A1 end on the neighbours that were linked around B.
        want.a[0] = A;
        want.a[1] = C;
        want.cc(c.cc);
        EXPECT_TRUE(same_cpu(want, r.cpu));
        EXPECT_EQ(list_of(k_head, k_tail), (std::vector<std::uint32_t>{A, C}));
        // B's own prev and next stay, which lets a walk that is on B go on to C.
        EXPECT_EQ(ram.get16(B + 4), std::uint16_t(A));
        EXPECT_EQ(ram.get16(B + 6), std::uint16_t(C));
        // B's first word now links to the former free head, and B becomes the new head.
        EXPECT_EQ(ram.get16(B), std::uint16_t(blk(9)));
        EXPECT_EQ(ram.get16(k_free_head), std::uint16_t(B));
        EXPECT_EQ(free_count(), std::uint8_t(c.count + 1));
    }

    // Removing the only object leaves the sentinels linked to each other, as the init does.
    SetUp();
    main_list({A});
    Cpu in;
    in.a[6] = A;
    const RunResult r = run(k_unlink_free, in);
    EXPECT_EQ(r.cpu.a[0], k_head);
    EXPECT_EQ(r.cpu.a[1], k_tail);
    EXPECT_EQ(ram.get16(0xFFDE92), 0xDE94);
    EXPECT_EQ(ram.get16(0xFFDE98), 0xDE8C);
}
