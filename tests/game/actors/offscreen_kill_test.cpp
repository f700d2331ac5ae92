// The view tests that branch or kill, the kill that ends a turn from any
// depth, and destruction with its neighbours spied on: the group routine,
// the frame release, the box routines and the pool routines the record
// goes to.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/actors/actors.h"
#include "game/objects/objects.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/support/vm2_fixture.h"

using namespace vt::test;
using qz::flow::g_regs;

namespace {

// What the stand-ins saw, in order: a name and the register it works on.
struct Seen {
    std::string what;
    u32 value;
    bool operator==(const Seen&) const = default;
};
std::vector<Seen> g_seen;

constexpr u32 k_native_kill = k_vm2_free_op + 0x80;
constexpr u16 k_push_long = u16(k_vm2_free_op + 0x82);
constexpr u32 k_loaded_caller = 0xFFFF8100;

}  // namespace

// The neighbours, as their own routines promise: the group routine counts
// D1.w; the frame release changes D0.w, D2.w and A0; the box routines
// may change D0-D7 and A0-A2.
QZ_ROUTINE(0x006F9A, SpawnAction_GroupMemberGone, (u16 d1)) { g_seen.push_back({"group", d1}); }
QZ_ROUTINE(0x008000, Spr_ReleaseFrame, (u16* d0, u16* d2, u32* a0))
{
    g_seen.push_back({"frame", *d2});
    *d0 = u16(*d2 + 1);
    *d2 = u16(*d2 | 0x8000);
    *a0 = 0xA0A0A0A0;
}
QZ_ROUTINE(0x00385A, Obj_SetBodyBoxes,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32 a4, u32 a6))
{
    g_seen.push_back({"body", *d7});
    g_seen.push_back({"body a4", a4});
    g_seen.push_back({"body a6", a6});
    for (u32* r : {d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2}) *r = 0xB0B0B0B0;
}
QZ_ROUTINE(0x003798, Obj_SetAttackBoxes,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32 a4, u32 a6, qz::Flags* cc))
{
    g_seen.push_back({"attack", *d7});
    (void)a4;
    (void)a6;
    for (u32* r : {d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2}) *r = 0xC0C0C0C0;
    *cc = {};
}

// Native code that kills the running actor.
QZ_ROUTINE(0x000180, T_NativeKill, ()) { qz::flow::jump(0x00095C); }
// Operation: pushes a long, as a coroutine step's return does.
QZ_ROUTINE(0x000182, T_PushLong, (u32* a2))
{
    qz::flow::push_long(0x00002D28);
    vm2_dispatch(a2);
}

namespace {

constexpr u32 S = k_script_rom;
constexpr u16 k_kill = 0x095C;

class CullTest : public Vm2Test {
protected:
    void SetUp() override
    {
        Vm2Test::SetUp();
        g_seen.clear();
        // An empty pool that takes the actor's four blocks back.
        ram.put16(0xFFAD52, 0).put8(0xFFF4B0, 0);
    }
    void place(s16 x, s16 y) { ram.put16(actor.obj + 62, u16(x)).put16(actor.obj + 66, u16(y)); }
    void camera(s16 x, s16 y) { ram.put32(0xFFDFC4, u32(u16(x)) << 16).put32(0xFFDFC8, u32(u16(y)) << 16); }

    // A turn of the words; D0.w as it reached the kill (when it did) or
    // the operation at $FF8010 planted after the test.
    struct Outcome {
        Vm2Turn turn;
        u16 d0;
    };
    Outcome run_test(const std::vector<u16>& words)
    {
        u16 d0 = 0xEEEE;
        vm2_ram_op(0xFF8010, [&] { d0 = u16(g_regs.d[0]); });
        script(S, words);
        resume_at(S);
        Vm2Turn t = turn(actor_cpu(), stop_when([&](u32 address) {
                             if (address == 0x00095C) d0 = u16(g_regs.d[0]);
                             return false;
                         }));
        return {t, d0};
    }
};

}  // namespace

// The windows of M pixels around the 320 x 224 view, widened left and right
// by the wide view's margins; deltas wrap at 16 bits.
TEST_F(CullTest, KillWindowsKeepTheBandAroundTheView)
{
    struct Case {
        u16 op;
        int m, l, r;
        s16 cam_x, cam_y, x, y;
        bool killed;
        u16 d0;  // the word tested last
    };
    std::vector<Case> cases;
    for (const auto& window : {std::pair{u16(0x08A2), 50}, {u16(0x08CE), 100}, {u16(0x08FA), 200}}) {
        const u16 op = window.first;
        const int m = window.second;
        const auto k = [&](s16 x, s16 y, bool killed, int d0) { cases.push_back({op, m, 0, 0, 0, 0, x, y, killed, u16(d0)}); };
        k(s16(-m), 0, false, m);
        k(s16(-m - 1), 0, true, 0xFFFF);
        k(s16(319 + m), 0, false, m);
        k(s16(320 + m), 0, true, 320 + 2 * m);
        k(0, s16(-m), false, 0);
        k(0, s16(-m - 1), true, 0xFFFF);
        k(0, s16(223 + m), false, 223 + 2 * m);
        k(0, s16(224 + m), true, 224 + 2 * m);
        k(s16(40000 - 65536), 0, true, 40000 - 65536 + m);  // 40,000 px right wraps to the left
    }
    cases.push_back({0x08A2, 50, 40, 40, 0, 0, -90, 0, false, 50});
    cases.push_back({0x08A2, 50, 40, 40, 0, 0, -91, 0, true, 0xFFFF});
    cases.push_back({0x08A2, 50, 40, 40, 0, 0, 409, 0, false, 50});
    cases.push_back({0x08A2, 50, 40, 40, 0, 0, 410, 0, true, 500});
    cases.push_back({0x08A2, 50, 0, 0, 1000, -500, 950, -227, false, 323});
    cases.push_back({0x08A2, 50, 0, 0, 1000, -500, 949, -226, true, 0xFFFF});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.op << std::dec << " x " << c.x << " y " << c.y << " L " << c.l);
        SetUp();
        hooks.win_left = c.l;
        hooks.win_right = c.r;
        camera(c.cam_x, c.cam_y);
        place(c.x, c.y);
        const auto o = run_test({c.op, 0x8010, op2::yield});
        EXPECT_EQ(o.turn.killed(), c.killed);
        EXPECT_EQ(o.turn.yielded(), !c.killed);
        EXPECT_EQ(o.d0, c.d0);
    }
}

// The range tests take inline bounds, both inclusive but for the Y kill
// test's upper one, and never ask the wide view.
TEST_F(CullTest, RangeTestsKillOutsideTheirBounds)
{
    constexpr u16 kill_x = 0x0926, kill_box = 0x093A, kill_y = 0x094A;
    struct Case {
        std::vector<u16> words;
        s16 x, y;
        bool killed;
        u16 d0;
    };
    const Case cases[] = {
        {{kill_x, u16(-16), 336}, 336, 0, false, 336},
        {{kill_x, u16(-16), 336}, 337, 0, true, 337},
        {{kill_x, u16(-16), 336}, -16, 0, false, u16(-16)},
        {{kill_x, u16(-16), 336}, -17, 0, true, u16(-17)},
        {{kill_y, u16(-16), 240}, 0, 240, true, 240},
        {{kill_y, u16(-16), 240}, 0, 239, false, 239},
        {{kill_y, u16(-16), 240}, 0, -16, false, u16(-16)},
        {{kill_box, 0, 10, 0, 10}, 5, 10, true, 10},
        {{kill_box, 0, 10, 0, 10}, 10, 9, false, 9},
        {{kill_box, 0, 10, 0, 10}, 11, 5, true, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.words[0] << std::dec << " x " << c.x << " y " << c.y);
        SetUp();
        hooks.win_left = hooks.win_right = 40;
        camera(100, 100);
        place(s16(100 + c.x), s16(100 + c.y));
        std::vector<u16> words = c.words;
        words.insert(words.end(), {0x8010, op2::yield});
        const auto o = run_test(words);
        EXPECT_EQ(o.turn.killed(), c.killed);
        EXPECT_EQ(o.d0, c.d0);
    }
    EXPECT_TRUE(hooks.calls.empty());
}

// Where the branch tests go: the resume address tells which yield ended
// the turn (taken: the one at T1 or T2, not taken: the one just after the
// operands).
TEST_F(CullTest, BranchTestsGoOnByTheirOffsets)
{
    constexpr u16 box = 0x082E, bx = 0x084E, sw = 0x0868, by = 0x0882;
    constexpr u32 T1 = S + 0x40, T2 = S + 0x60;
    struct Case {
        const char* what;
        std::vector<u16> words;  // the operation and its operands but the offsets
        int offsets;
        s16 x, y;
        u32 resume;
        u16 d0;
    };
    const Case cases[] = {
        {"X inside", {bx, u16(-5), 5}, 1, 5, 99, S + 12, 5},
        {"X outside", {bx, u16(-5), 5}, 1, 6, 0, T1 + 4, 6},
        {"Y inside", {by, u16(-5), 5}, 1, 99, -5, S + 12, u16(-5)},
        {"Y outside", {by, u16(-5), 5}, 1, 0, -6, T1 + 4, u16(-6)},
        {"switch below", {sw, 0, 10}, 2, -1, 0, T1 + 4, u16(-1)},
        {"switch above", {sw, 0, 10}, 2, 11, 0, T2 + 4, 11},
        {"switch inside", {sw, 0, 10}, 2, 10, 0, S + 14, 10},
        {"box inside", {box, 0, 10, 0, 10}, 1, 0, 10, S + 16, 10},
        {"box Y outside", {box, 0, 10, 0, 10}, 1, 0, 11, T1 + 4, 11},
        {"box X outside", {box, 0, 10, 0, 10}, 1, 11, 50, T1 + 4, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        camera(-20, 30);
        place(s16(-20 + c.x), s16(30 + c.y));
        std::vector<u16> words = c.words;
        const u32 first = S + 2 * u32(words.size());
        words.push_back(rel(first, T1));
        if (c.offsets == 2) words.push_back(rel(first + 2, T2));
        words.insert(words.end(), {0x8010, op2::yield});
        script(T1, {0x8010, op2::yield});
        script(T2, {0x8010, op2::yield});
        const auto o = run_test(words);
        EXPECT_TRUE(o.turn.yielded());
        EXPECT_EQ(o.turn.resume, c.resume);
        EXPECT_EQ(o.d0, c.d0);
    }
}

// A kill from a gosub, a pushed coroutine return or native code: back to
// the turn's caller with D0 = -1 (N set, Z clear), the resume address as
// it was and the actor destroyed.
TEST_F(CullTest, KillEndsTheTurnFromAnyDepth)
{
    constexpr u32 G = S + 0x40;
    struct Case {
        const char* what;
        std::vector<u16> main, sub;
    };
    const Case cases[] = {
        {"in the script", {k_kill}, {}},
        {"in a gosub", {op2::gosub, u16(G - (S + 2)), op2::yield}, {op2::gosub, 4, op2::yield, k_kill}},
        {"under a pushed return", {k_push_long, k_push_long, k_kill}, {}},
        {"in native code", {op2::call_native, 0x0000, u16(k_native_kill), op2::yield}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        script(S, c.main);
        script(G, c.sub);
        resume_at(S);
        const Vm2Turn t = turn();
        EXPECT_TRUE(t.killed()) << "D0 $" << std::hex << t.d0 << ", A7 balance " << std::dec << t.a7_balance;
        EXPECT_EQ(t.run.cpu.sr & 0x0F, 0x08);
        EXPECT_EQ(t.resume, S);
        EXPECT_EQ(calls_of(0x000980), 1);
        EXPECT_EQ(ram.get8(0xFFF4B0), 4);  // the record and its three blocks
    }
}

namespace {

class DestroyTest : public CullTest {
protected:
    Cpu victim_cpu() const
    {
        Cpu c;
        c.a[4] = actor.block;
        c.a[5] = actor.sprite;
        c.a[6] = actor.obj;
        return c;
    }
    // The routines entered after the first, the called one.
    std::vector<u32> entered() const { return {calls().begin() + 1, calls().end()}; }
};

}  // namespace

// The steps in their order: group, frames, body boxes, attack boxes (both
// with D7 = 0), then the pool routine; a linked record leaves its list, an
// unlinked one is only freed, and the next link survives either way.
TEST_F(DestroyTest, StepsRunInOrderAndTheRecordGoesToThePool)
{
    for (const bool linked : {true, false}) {
        SCOPED_TRACE(linked);
        SetUp();
        constexpr u32 head = 0xFFFFDE8C, tail = 0xFFFFDE94;
        ram.put16(head + 6, u16(linked ? actor.obj : tail)).put16(tail + 4, u16(linked ? actor.obj : head));
        ram.put16(actor.obj + 4, linked ? u16(head) : 0).put16(actor.obj + 6, u16(tail));
        ram.put8(actor.obj + 25, 1).put16(actor.obj + 26, 0);  // a group member of no group
        ram.put16(actor.sprite + 20, 2).put16(actor.sprite, 0x0012).put16(actor.sprite + 2, 0xFF80);
        Cpu in = victim_cpu();
        in.d[7] = 0x12345678;
        const RunResult r = run(0x000980, in);
        const std::vector<Seen> want = {{"group", 0},      {"frame", 0x0012},       {"frame", 0xFF80},
                                        {"body", 0},       {"body a4", actor.block}, {"body a6", actor.obj},
                                        {"attack", 0}};
        EXPECT_EQ(g_seen, want);
        const std::vector<u32> pool = linked ? std::vector<u32>{0x008A3A, 0x008A48} : std::vector<u32>{0x008A48};
        std::vector<u32> want_calls = {0x006F9A, 0x008000, 0x008000, 0x00385A, 0x003798};
        want_calls.insert(want_calls.end(), pool.begin(), pool.end());
        EXPECT_EQ(entered(), want_calls);
        EXPECT_EQ(ram.get16(head + 6), u16(tail));
        EXPECT_EQ(ram.get16(tail + 4), u16(head));
        EXPECT_EQ(ram.get16(actor.obj + 6), u16(tail));
        EXPECT_EQ(ram.get8(0xFFF4B0), 4);
        EXPECT_EQ(ram.get16(actor.sprite + 20), 0);
        EXPECT_EQ(ram.get16(actor.sprite + 2), 0);  // +0 is the free list's link now
        EXPECT_EQ(r.cpu.a[3], in.a[3]);
        EXPECT_EQ(r.cpu.a[7], in.a[7]);
    }
}

// Only spawn action 1 is a group member; the population loses the weight
// and stops at 0.
TEST_F(DestroyTest, GroupAndPopulation)
{
    struct Case {
        u8 action;
        u16 param;
        u8 weight;
        u16 population, left;
    };
    const Case cases[] = {
        {1, 0x9ABC, 3, 2, 0}, {0, 0x9ABC, 0, 7, 7}, {2, 0x9ABC, 2, 5, 3}, {1, 0x9ABC, 255, 0x100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.weight));
        SetUp();
        ram.put8(actor.obj + 24, c.weight).put8(actor.obj + 25, c.action).put16(actor.obj + 26, c.param);
        ram.put16(0xFFDFAA, c.population);
        run(0x000980, victim_cpu());
        EXPECT_EQ(ram.get16(0xFFDFAA), c.left);
        EXPECT_EQ(calls_of(0x006F9A), c.action == 1 ? 1 : 0);
        if (c.action == 1) {
            EXPECT_EQ(g_seen.front(), (Seen{"group", c.param}));
        }
    }
}

// The frames are given back in order and their words zeroed; A1 ends past
// them, D7.w = $FFFF, D0.w and D2.w as the last release left them. With
// none held, nothing is written.
TEST_F(DestroyTest, ReleaseFrames)
{
    Cpu in = victim_cpu();
    in.d[0] = 0x11110000;
    in.d[2] = 0x22220000;
    in.d[7] = 0x77770000;
    ram.put16(actor.sprite + 20, 3).put16(actor.sprite, 5).put16(actor.sprite + 2, 6).put16(actor.sprite + 4, 7);
    ram.put16(actor.sprite + 6, 0xEEEE);
    RunResult r = run(0x0009C4, in);
    EXPECT_EQ(g_seen, (std::vector<Seen>{{"frame", 5}, {"frame", 6}, {"frame", 7}}));
    EXPECT_EQ(ram.get(actor.sprite, 8), (std::vector<u8>{0, 0, 0, 0, 0, 0, 0xEE, 0xEE}));
    EXPECT_EQ(ram.get16(actor.sprite + 20), 0);
    Cpu want = in;
    want.a[0] = 0xA0A0A0A0;  // as the release left it
    want.a[1] = actor.sprite + 6;
    want.d[0] = 0x11110008;
    want.d[2] = 0x22228007;
    want.d[7] = 0x7777FFFF;
    want.sr = r.cpu.sr;
    EXPECT_TRUE(same_cpu(want, r.cpu));

    SetUp();
    g_seen.clear();
    for (u32 k = 0; k < 90; k += 2) ram.put16(actor.sprite + k, 0x5A5A);
    ram.put16(actor.sprite + 20, 0);
    const std::vector<u8> before = ram.get(actor.sprite, 90);
    r = run(0x0009C4, in);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(ram.get(actor.sprite, 90), before);
    want = in;
    want.a[1] = actor.sprite;
    want.d[7] = 0x7777FFFF;
    want.sr = r.cpu.sr;
    EXPECT_TRUE(same_cpu(want, r.cpu));
}

// DestroyOther loads the victim from its handle and gives every address
// register and the stack back; DestroyLoaded, jumped to after a push of
// A1-A6, pops them.
TEST_F(DestroyTest, DestroyOtherAndDestroyLoaded)
{
    const Vm2Actor other = vm2_actor(1);
    plant_vm2_actor(other);
    Cpu in;
    in.a[0] = 0x12340000 | u16(other.obj);
    for (int i = 1; i < 7; ++i) in.a[i] = 0xFFFF9000 + 0x10 * u32(i);
    RunResult r = run(0x000966, in);
    EXPECT_EQ(g_seen[1], (Seen{"body a4", other.block}));
    EXPECT_EQ(g_seen[2], (Seen{"body a6", other.obj}));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r.cpu.a[i], in.a[i]) << "A" << i;
    EXPECT_EQ(r.cpu.d[7], 0xC0C0C0C0u);  // D0-D7 as the destroy left them

    SetUp();
    plant_vm2_actor(other);
    ram_stub(k_loaded_caller, [&] {
        for (int i = 6; i >= 1; --i) qz::flow::push_long(0xFFFF9000 + 0x10 * u32(i));
        g_regs.a[4] = other.block;
        g_regs.a[5] = other.sprite;
        g_regs.a[6] = other.obj;
        qz::flow::jump(0x000978);
    });
    r = run(k_loaded_caller, Cpu{});
    EXPECT_EQ(calls_of(0x000980), 1);
    EXPECT_EQ(g_seen[2], (Seen{"body a6", other.obj}));
    for (int i = 1; i < 7; ++i) EXPECT_EQ(r.cpu.a[i], 0xFFFF9000 + 0x10 * u32(i)) << "A" << i;
    EXPECT_EQ(r.cpu.a[7], Cpu{}.a[7]);
}

TEST_F(DestroyTest, DestroyOtherOfNoRecordIsANullReference)
{
    EXPECT_EXIT(run(0x000966, Cpu{}), ::testing::ExitedWithCode(5),
                fatal_exactly("a read through a null reference (+$000C)", 0x000966));
}
