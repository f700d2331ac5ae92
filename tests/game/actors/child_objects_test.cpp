// Child objects: spawns through test spawners, the child's turn inside the
// parent's, synchronising, the child's coroutines, native calls on the
// child, the branches and the kill, and the subroutines that abandon
// their caller when the cell is empty.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/actors/actors.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/actors/vm2_test_ops.h"
#include "tests/support/vm2_fixture.h"

using namespace vt::test;
using qz::flow::g_regs;

namespace {

constexpr u32 S = k_script_rom;
constexpr u32 C = k_script_rom + 0x200;  // the child's script
constexpr u16 k_cell = 16;
constexpr u32 k_spawner = 0x000140, k_native = 0x000142, k_get_a4_user = 0x000144, k_get_a4_skip2_user = 0x000146;

namespace op {
constexpr u16 spawn = 0x244A, spawn_or_wait = 0x2486, call_native = 0x24BA, kill = 0x24CE, has_child = 0x24E6,
              no_child = 0x24F6, sync_run = 0x2506, run = 0x2512, sync = 0x2548, start0 = 0x2AA6, stop1 = 0x2AEA,
              start1 = 0x2B16, start2 = 0x2B86, start3 = 0x2BF6, probe = 0x8010, set_d3 = 0x8020,
              kill_self = 0x095C;
}  // namespace op

// What the test spawner does and saw.
struct SpawnerState {
    bool succeed = true;
    u32 child = 0;
    int calls = 0;
    Cpu got;
} g_spawner;

std::vector<u32> g_native_a0;
std::vector<u32> g_get_a4;  // A0 as the subroutines gave it to their users

}  // namespace

// Makes the child in A6 with Z set, or answers Z clear and D0 = -1; leaves
// marks in D1-D3, D6, D7 and A1.
QZ_ROUTINE_R(0x000140, T_Spawner,
             (u32* d0, u32* d1, u32* d2, u32* d3, u32* d6, u32* d7, u32* a1, u32* a6), bool, cc)
{
    g_spawner.got = cpu_now();
    ++g_spawner.calls;
    *d1 = 0xD1D1D1D1;
    *d2 = 0xD2D2D2D2;
    *d3 = 0xD3D3D3D3;
    *d6 = 0xD6D6D6D6;
    *d7 = 0xD7D7D7D7;
    *a1 = 0xA1A1A1A1;
    if (!g_spawner.succeed) {
        *d0 = 0xFFFFFFFF;
        return false;
    }
    *d0 = 0;
    *a6 = g_spawner.child;
    return true;
}

// Notes A0 and steps over one inline word of its own.
QZ_ROUTINE(0x000142, T_Native, (u32 a0, u32* a2))
{
    g_native_a0.push_back(a0);
    *a2 += 2;
}

// Operations built on the subroutines: the cell operand (and an offset
// word for the Skip2 form), then A0 is noted.
QZ_ROUTINE(0x000144, T_GetA4User, (u32* a2, u32 a6))
{
    u16 d0 = 0, d1 = 0;
    u32 a0 = 0;
    Child_GetA4(&d0, &d1, &a0, a2, a6);
    g_get_a4.push_back(a0);
    vm2_dispatch(a2);
}
QZ_ROUTINE(0x000146, T_GetA4Skip2User, (u32* a2, u32 a6))
{
    u16 d0 = 0, d1 = 0;
    u32 a0 = 0;
    Child_GetA4Skip2(&d0, &d1, &a0, a2, a6);
    g_get_a4.push_back(a0);
    *a2 += 2;
    vm2_dispatch(a2);
}

namespace {

class ChildTest : public Vm2Test {
protected:
    void SetUp() override
    {
        Vm2Test::SetUp();
        reset_vm2_test_ops();
        g_spawner = {};
        g_native_a0.clear();
        g_get_a4.clear();
        plant_vm2_actor(child);
        g_spawner.child = child.obj;
        vm2_ram_op(0xFF8010, [this] { seen.push_back(cpu_now()); });
        vm2_ram_op(0xFF8020, [] {
            g_regs.d[3] = 0x33333333;
            g_regs.a[1] = 0x0BAD0BAD;
        });
        // An empty pool that takes a destroyed child's blocks back.
        ram.put16(0xFFAD52, 0).put8(0xFFF4B0, 0);
    }
    void has(bool yes) { ram.put16(actor.obj + k_cell, yes ? u16(child.obj) : 0); }
    u16 cell() const { return ram.get16(actor.obj + k_cell); }
    // A turn of the words, a probe, and the Yield the kit adds.
    Vm2Turn go(std::vector<u16> words, const Cpu& in)
    {
        words.push_back(op::probe);
        seen.clear();
        return run_script(words, in);
    }
    Vm2Turn go(std::vector<u16> words) { return go(std::move(words), actor_cpu()); }
    // The words' end, where the probe sees A2 when nothing branched.
    static u32 end_of(const std::vector<u16>& words) { return S + 2 * u32(words.size()) + 2; }

    Vm2Actor child = vm2_actor(1);
    std::vector<Cpu> seen;
};

Cpu marked(const Vm2Actor& a)
{
    Cpu c;
    c.a[6] = a.obj;
    for (int k = 0; k < 8; ++k) c.d[k] = 0x10101010u * u32(k + 1);
    c.a[1] = 0x00A1A1A1;
    return c;
}

}  // namespace

// A spawn gets the parent's position words in D4.w and D5.w; D1.w, D4,
// D5, D7 and A1 come back from the spawner, D0 and A2-A6 are the
// parent's, D2, D3 and D6 keep their values.
TEST_F(ChildTest, SpawnChildStoresTheNewHandle)
{
    ram.put16(actor.obj + 62, 120).put16(actor.obj + 66, 0xFFF0);
    has(false);
    const Cpu in = marked(actor);
    const std::vector<u16> words = {op::spawn, k_cell, 0, u16(k_spawner)};
    ASSERT_TRUE(go(words, in).yielded());
    EXPECT_EQ(cell(), u16(child.obj));
    EXPECT_EQ(g_spawner.got.d[4], (in.d[4] & 0xFFFF0000u) | 120);
    EXPECT_EQ(g_spawner.got.d[5], (in.d[5] & 0xFFFF0000u) | 0xFFF0);
    EXPECT_EQ(g_spawner.got.a[2], S + 8);
    const Cpu& r = seen.at(0);
    EXPECT_EQ(r.d[0], (in.d[0] & 0xFFFF0000u) | k_cell);
    EXPECT_EQ(r.d[1], (in.d[1] & 0xFFFF0000u) | 0xD1D1);
    EXPECT_EQ(r.d[2], in.d[2]);
    EXPECT_EQ(r.d[3], in.d[3]);
    EXPECT_EQ(r.d[6], in.d[6]);
    EXPECT_EQ(r.d[7], 0xD7D7D7D7u);
    EXPECT_EQ(r.a[1], 0xA1A1A1A1u);
    EXPECT_EQ(r.a[6], actor.obj);
    EXPECT_EQ(r.a[4], actor.block);
    EXPECT_EQ(r.a[2], end_of(words));
}

TEST_F(ChildTest, SpawnChildFailsOrSkipsQuietly)
{
    for (const bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "filled cell" : "failed spawn");
        g_spawner.calls = 0;
        g_spawner.succeed = false;
        ram.put16(actor.obj + k_cell, filled ? 0x1234 : 0);
        const std::vector<u16> words = {op::spawn, k_cell, 0, u16(k_spawner)};
        ASSERT_TRUE(go(words).yielded());
        EXPECT_EQ(cell(), filled ? 0x1234 : 0);
        EXPECT_EQ(g_spawner.calls, filled ? 0 : 1);
        EXPECT_EQ(seen.at(0).a[2], end_of(words));
    }
}

// With the pool exhausted the operation waits at its own word; D1 is 8 for
// the spawner. A later turn with blocks makes the child.
TEST_F(ChildTest, SpawnChildOrWaitRetriesEveryTurn)
{
    has(false);
    g_spawner.succeed = false;
    Vm2Turn t = go({op::spawn_or_wait, k_cell, 0, u16(k_spawner)});
    ASSERT_TRUE(t.yielded());
    EXPECT_EQ(t.resume, S);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(g_spawner.got.d[1], 8u);
    EXPECT_EQ(cell(), 0);

    g_spawner.succeed = true;
    ASSERT_TRUE(turn().yielded());
    EXPECT_EQ(cell(), u16(child.obj));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].d[1], 8u);                  // D1 restored
    EXPECT_EQ(seen[0].d[7], 0xD7D7D7D7u);         // D7 from the spawner
    EXPECT_EQ(seen[0].d[2], actor_cpu().d[2]);    // D2 kept
    EXPECT_EQ(seen[0].a[1], actor_cpu().a[1]);    // A1 kept
}

// The child's turn runs inside the parent's: a yield leaves the cell, a
// kill empties it; either way the parent's own Yield ends the parent's
// turn. D1-D7 come back from the child, D0 and A1-A6 are the parent's.
TEST_F(ChildTest, RunChildRunsTheChildsTurnInsideTheParents)
{
    for (const bool dies : {false, true}) {
        SCOPED_TRACE(dies ? "child killed" : "child yields");
        reset_vm2_test_ops();
        plant_vm2_actor(child);
        has(true);
        script(C, dies ? std::vector<u16>{k_note, 5, op::set_d3, op::kill_self}
                       : std::vector<u16>{k_note, 5, op::set_d3, op2::yield});
        ram.put32(child.block + 42, C);
        const Cpu in = marked(actor);
        // +0 run, +4 no-child branch to +10, +8 note 1, +12 note 2
        const std::vector<u16> words = {op::run, k_cell, op::no_child, k_cell, 6, k_note, 1, k_note, 2};
        const Vm2Turn t = go(words, in);
        ASSERT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, end_of(words) + 2);
        EXPECT_EQ(cell(), dies ? 0 : u16(child.obj));
        EXPECT_EQ(vm2_notes(), dies ? (std::vector<u16>{5, 2}) : (std::vector<u16>{5, 1, 2}));
        const Cpu& r = seen.at(0);
        if (!dies) {  // a kill leaves what the destroy left
            EXPECT_EQ(r.d[3], 0x33333333u);
            EXPECT_EQ(r.d[1] & 0xFFFF, u32(u16(child.obj)));
        }
        EXPECT_EQ(r.a[1], in.a[1]);
        EXPECT_EQ(r.a[6], actor.obj);
        EXPECT_EQ(r.a[5], actor.sprite);
        EXPECT_EQ(ram.get32(child.block + 42), dies ? C : C + 8);
    }
}

// Bits 15 down to 8 in order; offsets are added with a 16-bit wrap and the
// fraction words are never touched.
TEST_F(ChildTest, SyncChildCopiesInBitOrder)
{
    struct Case {
        std::vector<u16> operands;  // flags, then offsets
        u16 x, y, drawn_x, drawn_y;
        bool attr, depth;
    };
    const Case cases[] = {
        {{0x8000}, 100, 200, 3, 4, false, false},
        {{0x4000}, 1, 2, 300, 400, false, false},
        {{0x2000}, 1, 2, 100, 200, false, false},
        {{0x1000}, 300, 400, 3, 4, false, false},
        {{0x9000}, 300, 400, 3, 4, false, false},
        {{0x8800, u16(-16), 8}, 84, 208, 3, 4, false, false},
        {{0x0400, 5, u16(-5)}, 1, 2, 8, 0xFFFF, false, false},
        {{0x0C00, 1, 1, 2, 2}, 2, 3, 5, 6, false, false},
        {{0x0200}, 1, 2, 3, 4, true, false},
        {{0x0100}, 1, 2, 3, 4, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operands[0]);
        has(true);
        ram.put16(actor.obj + 62, 100).put16(actor.obj + 66, 200).put16(actor.obj + 78, 300).put16(actor.obj + 80, 400);
        ram.put16(actor.sprite + 56, 0x0800).put16(actor.sprite + 58, 7);
        ram.put32(child.obj + 62, 0x00015555).put32(child.obj + 66, 0x00025555);
        ram.put16(child.obj + 78, 3).put16(child.obj + 80, 4).put16(child.sprite + 56, 0).put16(child.sprite + 58, 0);
        std::vector<u16> words = {op::sync, k_cell};
        words.insert(words.end(), c.operands.begin(), c.operands.end());
        ASSERT_TRUE(go(words).yielded());
        EXPECT_EQ(ram.get32(child.obj + 62), u32(c.x) << 16 | 0x5555);
        EXPECT_EQ(ram.get32(child.obj + 66), u32(c.y) << 16 | 0x5555);
        EXPECT_EQ(ram.get16(child.obj + 78), c.drawn_x);
        EXPECT_EQ(ram.get16(child.obj + 80), c.drawn_y);
        EXPECT_EQ(ram.get16(child.sprite + 56), c.attr ? 0x0800 : 0);
        EXPECT_EQ(ram.get16(child.sprite + 58), c.depth ? 7 : 0);
        const Cpu& r = seen.at(0);
        EXPECT_EQ(r.a[2], end_of(words));
        EXPECT_EQ(u16(r.d[2]), u16(c.operands[0] << 8));
        EXPECT_EQ(u16(r.d[1]), u16(child.obj));
        if (c.operands.size() > 1) {
            EXPECT_EQ(u16(r.d[3]), c.operands.back());
        }
    }
}

// No child: 4 bytes, plus 4 for each of bits 11 and 10; nothing is written.
TEST_F(ChildTest, SyncChildWithoutAChildOnlyConsumesOperands)
{
    has(false);
    for (const u16 flags : {u16(0xF300), u16(0xFB00), u16(0x0400), u16(0x0C00)}) {
        std::vector<u16> words = {op::sync, k_cell, flags};
        for (const u16 bit : {u16(0x0800), u16(0x0400)})
            if (flags & bit) words.insert(words.end(), {9, 9});
        ASSERT_TRUE(go(words).yielded());
        EXPECT_EQ(seen.at(0).a[2], end_of(words));
        EXPECT_EQ(u16(seen.at(0).d[2]), u16(flags << 6));
        EXPECT_EQ(cell(), 0);
    }
}

TEST_F(ChildTest, SyncChildWithoutASpriteBlockIsANullStore)
{
    has(true);
    ram.put16(child.obj + 12, 0);
    EXPECT_EXIT(go({op::sync, k_cell, 0x0200}), ::testing::ExitedWithCode(5),
                fatal_exactly("a store through a null reference (+$0038)", op::sync));
}

// Sync, then the child's turn when there is a child.
TEST_F(ChildTest, SyncAndRunChild)
{
    for (const bool present : {true, false}) {
        reset_vm2_test_ops();
        has(present);
        script(C, {k_note, 5, op2::yield});
        ram.put32(child.block + 42, C);
        ram.put16(actor.obj + 62, 77);
        ASSERT_TRUE(go({op::sync_run, k_cell, 0x8800, 1, 0, k_note, 1}).yielded());
        EXPECT_EQ(vm2_notes(), present ? (std::vector<u16>{5, 1}) : (std::vector<u16>{1}));
        if (present) {
            EXPECT_EQ(ram.get16(child.obj + 62), 78);
        }
    }
}

// The child's coroutine counters; an empty cell consumes the operands.
TEST_F(ChildTest, ChildCoroutineStartsAndStop)
{
    struct Case {
        u16 op;
        int slot;
        bool rel;
    };
    const Case cases[] = {{op::start0, 0, true}, {op::start1, 1, true}, {op::start2, 2, true},
                          {op::start3, 3, true}, {op::stop1, 1, false}};
    for (const Case& c : cases) {
        for (const bool present : {true, false}) {
            SCOPED_TRACE(c.op);
            plant_vm2_actor(child);
            ram.put32(child.block + 56 + 4 * u32(c.slot), 0x11111111);
            has(present);
            std::vector<u16> words = {c.op, k_cell};
            if (c.rel) words.push_back(0x0100);  // from the offset word at S + 4
            ASSERT_TRUE(go(words).yielded());
            const u32 want = !present ? 0x11111111u : c.rel ? S + 4 + 0x100 : k_vm2_idle;
            EXPECT_EQ(ram.get32(child.block + 56 + 4 * u32(c.slot)), want);
            EXPECT_EQ(seen.at(0).a[2], end_of(words));
            if (present && c.rel) {
                EXPECT_EQ(seen.at(0).a[1], want);
            }
        }
    }
}

// The routine gets the child in A0 and may take inline words of its own.
TEST_F(ChildTest, CallNativeOnChild)
{
    for (const bool present : {true, false}) {
        g_native_a0.clear();
        has(present);
        const std::vector<u16> words = {op::call_native, k_cell, 0, u16(k_native), 0xAAAA};
        ASSERT_TRUE(go(present ? words : std::vector<u16>(words.begin(), words.end() - 1)).yielded());
        EXPECT_EQ(g_native_a0, present ? std::vector<u32>{child.obj} : std::vector<u32>{});
        EXPECT_EQ(seen.at(0).a[2], end_of(words) - (present ? 0 : 2));
    }
}

TEST_F(ChildTest, BranchesOnTheCell)
{
    struct Case {
        u16 op;
        bool present, taken;
    };
    for (const Case& c : {Case{op::has_child, true, true}, Case{op::has_child, false, false},
                          Case{op::no_child, true, false}, Case{op::no_child, false, true}}) {
        reset_vm2_test_ops();
        has(c.present);
        // +0 op, +2 cell, +4 offset to +10, +6 note 1, +10 note 2
        ASSERT_TRUE(run_script({c.op, k_cell, 6, k_note, 1, k_note, 2}).yielded());
        EXPECT_EQ(vm2_notes(), c.taken ? (std::vector<u16>{2}) : (std::vector<u16>{1, 2}));
    }
}

// The cell is already 0 when the destroy starts; an empty cell destroys
// nothing.
TEST_F(ChildTest, KillChildEmptiesTheCellFirst)
{
    has(true);
    int cell_at_destroy = -1;
    script(script(S, {op::kill, k_cell, op::kill, k_cell}), {op2::yield});
    resume_at(S);
    const Vm2Turn t = turn(actor_cpu(), stop_when([&](u32 address) {
                               if (address == 0x000966) cell_at_destroy = cell();
                               return false;
                           }));
    ASSERT_TRUE(t.yielded());
    EXPECT_EQ(cell_at_destroy, 0);
    EXPECT_EQ(calls_of(0x000966), 1);
    EXPECT_EQ(cell(), 0);
}

// Called from an operation, the subroutines give A0 = the child's block;
// with an empty cell the operation is abandoned and the script goes on
// after its operands.
TEST_F(ChildTest, GetA4AbandonsItsCallerWithoutAChild)
{
    for (const bool present : {true, false}) {
        reset_vm2_test_ops();
        g_get_a4.clear();
        has(present);
        ASSERT_TRUE(run_script({u16(k_get_a4_user), k_cell, k_note, 1, u16(k_get_a4_skip2_user), k_cell, 0xEEEE,
                                k_note, 2})
                        .yielded());
        EXPECT_EQ(vm2_notes(), (std::vector<u16>{1, 2}));
        EXPECT_EQ(g_get_a4, present ? (std::vector<u32>{child.block, child.block}) : std::vector<u32>{});
    }
}
