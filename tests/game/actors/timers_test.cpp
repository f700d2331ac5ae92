// Actor speed and timers on synthetic scripts: the speed words from the
// operand and GlobalSpeed, the tick step, the branches, loops and vector
// exits with and without the zero test, the set forms with fixed and random
// values, the set-and-yield forms and a wait inside a coroutine.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/actors/actors.h"
#include "game/objects/objects.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/actors/vm2_test_ops.h"
#include "tests/support/vm2_fixture.h"

using namespace vt::test;

namespace {

constexpr u32 S = k_script_rom;
constexpr u32 k_timers = 26, k_speed = 46, k_tick = 48, k_speed_sq = 50;

class TimerTest : public Vm2Test {
protected:
    void SetUp() override
    {
        Vm2Test::SetUp();
        reset_vm2_test_ops();
        GlobalSpeed() = 0x100;
    }
    u16 timer(int n) const { return ram.get16(actor.block + k_timers + 2 * u32(n)); }
    void set_timer(int n, u16 v) { ram.put16(actor.block + k_timers + 2 * u32(n), v); }
    void set_tick(u16 tick) { ram.put16(actor.block + k_tick, tick); }
    u32 slot(int n) const { return ram.get32(actor.block + 56 + 4 * u32(n)); }
};

}  // namespace

// Speed = (operand x GlobalSpeed's low word) >> 8, tick = speed >> 4,
// squared = the low word of tick x tick, which D0 is left holding.
TEST_F(TimerTest, SpeedSetsTheFactorTickAndSquare)
{
    struct Case {
        u16 operand;
        u32 global;
        u16 speed, tick, square;
        u32 d0;
    };
    const Case cases[] = {
        {0x0100, 0x0100, 0x0100, 0x0010, 0x0100, 0x00000100},
        {0x0180, 0x0100, 0x0180, 0x0018, 0x0240, 0x00000240},
        {0x008F, 0x0100, 0x008F, 0x0008, 0x0040, 0x00000040},
        {0x1000, 0x0100, 0x1000, 0x0100, 0x0000, 0x00010000},  // a tick of 256
        {0x0000, 0x0100, 0x0000, 0x0000, 0x0000, 0x00000000},
        {0x0100, 0x12340080, 0x0080, 0x0008, 0x0040, 0x00000040},  // only the low word scales
        {0xFFFF, 0x0000FFFF, 0xFE00, 0x0FE0, 0x0400, 0x00FC0400},  // bits 8-23 of the product
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operand);
        SetUp();
        GlobalSpeed() = c.global;
        Cpu in = actor_cpu();
        in.d[0] = 0xDEADBEEF;
        const Vm2Turn t = run_script({op2::set_speed, c.operand}, in);
        EXPECT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, S + 6);
        EXPECT_EQ(ram.get16(actor.block + k_speed), c.speed);
        EXPECT_EQ(ram.get16(actor.block + k_tick), c.tick);
        EXPECT_EQ(ram.get16(actor.block + k_speed_sq), c.square);
        EXPECT_EQ(t.yields.at(0).d[0], c.d0);
        EXPECT_EQ(t.yields.at(0).a[0], 0x000822u);
    }

    // Range $0100, base $0080 and a draw of $8000: $0080 + $0080; the
    // condition codes stay.
    SetUp();
    below_draws() = {0x8000};
    Cpu in = actor_cpu();
    in.sr = 0x2713;
    const Vm2Turn t = run_script({op2::set_speed_rand, 0x0100, 0x0080}, in);
    EXPECT_EQ(t.resume, S + 8);
    EXPECT_EQ(ram.get16(actor.block + k_speed), 0x0100);
    EXPECT_EQ(t.yields.at(0).d[0], 0x00000100u);
    EXPECT_EQ(t.yields.at(0).sr, in.sr);
    EXPECT_EQ(below_draw_count(), 1);
}

// Every tick operation on a stopped timer, one that runs on (32 at tick
// 16) and one that expires (8): the script is [operation, offset to T],
// then a Yield; T is a Yield; vector 0 and 1 are Yields at V0 and V1.
TEST_F(TimerTest, TickOperationsBranchLoopOrLeaveOnTheTimer)
{
    constexpr u32 T = S + 0x20, V0 = S + 0x30, V1 = S + 0x40;
    enum Kind { branch, loop, to_v0, to_v1 };
    struct Op {
        const char* what;
        u16 word;
        int timer;
        Kind kind;
        bool zero_test;
    };
    const Op ops[] = {
        {"TickTimer0Branch", 0x0EC0, 0, branch, true},
        {"TickTimer0BranchNoZeroTest", 0x0EC8, 0, branch, false},
        {"TickTimer0GotoV0", 0x0EDE, 0, to_v0, false},
        {"TickTimer0GotoV1", 0x0EF6, 0, to_v1, false},
        {"LoopTimer0", 0x0F2E, 0, loop, false},
        {"TickTimer1Branch", 0x0F9A, 1, branch, true},
        {"TickTimer1BranchNoZeroTest", 0x0FA2, 1, branch, false},
        {"LoopTimer1", 0x1000, 1, loop, true},
        {"LoopTimer1NoZeroTest", 0x1008, 1, loop, false},
        {"TickTimer2Branch", 0x1074, 2, branch, true},
        {"TickTimer2BranchNoZeroTest", 0x107C, 2, branch, false},
        {"LoopTimer2", 0x10E2, 2, loop, false},
        {"TickTimer3Branch", 0x1156, 3, branch, false},
        {"LoopTimer3", 0x11B4, 3, loop, true},
        {"LoopTimer3NoZeroTest", 0x11BC, 3, loop, false},
    };
    for (const Op& op : ops) {
        for (const u16 value : {u16(0), u16(32), u16(8)}) {
            SCOPED_TRACE(std::string(op.what) + " on " + std::to_string(value));
            SetUp();
            for (int n = 0; n < 4; ++n) set_timer(n, 0x7777);
            set_timer(op.timer, value);
            set_tick(16);
            ram.put32(actor.obj + 50, V0).put32(actor.obj + 54, V1);
            for (const u32 at : {T, V0, V1}) script(at, {op2::yield});
            if (op.kind == to_v0 || op.kind == to_v1)
                script(S, {op.word, op2::yield});
            else
                script(S, {op.word, rel(S + 2, T), op2::yield});
            resume_at(S);
            Cpu in = actor_cpu();
            in.d[0] = 0xABCD0000;
            const Vm2Turn t = turn(in);
            ASSERT_TRUE(t.yielded());

            const bool idle = value == 0 && op.zero_test;
            const bool running = value == 32;
            u32 at = 0;
            switch (op.kind) {
            case branch: at = running || idle ? S + 4 : T; break;
            case loop: at = running || idle ? T : S + 4; break;
            case to_v0: at = running ? S + 2 : V0; break;
            case to_v1: at = running ? S + 2 : V1; break;
            }
            EXPECT_EQ(t.resume, at + 2);
            EXPECT_EQ(timer(op.timer), running ? 16 : 0);
            for (int n = 0; n < 4; ++n) EXPECT_EQ(timer(n), n == op.timer ? timer(n) : 0x7777) << n;
            EXPECT_EQ(t.yields.at(0).d[0], idle ? 0xABCD0000u : 0xABCD0010u);
            EXPECT_EQ(t.yields.at(0).a[0], 0x000822u);
        }
    }
}

// The step itself: a timer stops at exactly 0 in the step in which it
// reaches or passes 0; at tick 0 a running timer never expires.
TEST_F(TimerTest, TheTickStepStopsTheTimerAtZero)
{
    struct Case {
        u16 timer, tick;
        bool expires;
        u16 left;
    };
    const Case cases[] = {
        {5, 16, true, 0},      {32, 16, false, 16}, {16, 16, true, 0}, {17, 16, false, 1},
        {5, 0, false, 5},      {0, 0, true, 0},     {0xFFFF, 0x0FFF, false, 0xF000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.timer) + " at " + std::to_string(c.tick));
        SetUp();
        set_timer(0, c.timer);
        set_tick(c.tick);
        script(S + 0x20, {op2::yield});
        const Vm2Turn t = run_script({0x0EC8, rel(S + 2, S + 0x20)});
        EXPECT_EQ(t.resume, c.expires ? S + 0x22 : S + 6);
        EXPECT_EQ(timer(0), c.left);
    }
}

// Fixed and random values: range, base; the value is base + the draw
// below range with 16-bit wrap, left in D0; the condition codes stay.
TEST_F(TimerTest, SetFormsStoreTheirTimerOnly)
{
    struct Case {
        const char* what;
        std::vector<u16> words;
        int timer;
        u16 draw;
        u16 value;
        u32 d0;
    };
    const Case cases[] = {
        {"SetTimer0", {0x0EA6, 0x1234}, 0, 0, 0x1234, 0x5555AAAA},
        {"SetTimer1", {0x0F80, 0x0001}, 1, 0, 0x0001, 0x5555AAAA},
        {"SetTimer2", {0x105A, 0xFFFF}, 2, 0, 0xFFFF, 0x5555AAAA},
        {"SetTimer3", {0x1134, 0x0000}, 3, 0, 0x0000, 0x5555AAAA},
        {"SetTimer0Rand, range 0", {0x0EAE, 0x0000, 0x0030}, 0, 0xFFFF, 0x0030, 0x00000030},
        {"SetTimer1Rand", {0x0F88, 0x0100, 0x0010}, 1, 0x8000, 0x0090, 0x00000090},
        {"SetTimer2Rand, wrapping", {0x1062, 0xFFFF, 0xFFFF}, 2, 0xFFFF, 0xFFFD, 0x0000FFFD},
        {"SetTimer3Rand", {0x113C, 0x0010, 0x0000}, 3, 0x1000, 0x0001, 0x00000001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        below_draws() = {c.draw};
        for (int n = 0; n < 4; ++n) set_timer(n, 0x7777);
        Cpu in = actor_cpu();
        in.d[0] = 0x5555AAAA;
        in.sr = 0x271B;
        const Vm2Turn t = run_script(c.words, in);
        EXPECT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, S + 2 * u32(c.words.size()) + 2);
        for (int n = 0; n < 4; ++n) EXPECT_EQ(timer(n), n == c.timer ? c.value : 0x7777) << n;
        EXPECT_EQ(t.yields.at(0).d[0], c.d0);
        EXPECT_EQ(t.yields.at(0).sr, in.sr);
        EXPECT_EQ(t.yields.at(0).a[0], 0x000822u);
        EXPECT_EQ(below_draw_count(), c.words.size() == 3 ? 1 : 0);
    }
}

// Inside coroutine 0's step, each set-and-yield form sets its timer, stores
// the address just past its operands in its own coroutine's slot and goes
// back to the stepping script.
TEST_F(TimerTest, SetAndYieldFormsEndTheStepOfTheirCoroutine)
{
    constexpr u32 C = S + 0x40;
    struct Case {
        u16 word;
        int timer, coroutine;
        bool random;
    };
    const Case cases[] = {
        {0x0BF6, 0, 0, false}, {0x0C04, 1, 0, false}, {0x0C12, 2, 0, false}, {0x0C2E, 0, 0, true},
        {0x0C5E, 2, 0, true},  {0x0C8E, 0, 1, false}, {0x0C9C, 1, 1, false}, {0x0CAA, 2, 1, false},
        {0x0CB8, 3, 1, false}, {0x0CC6, 0, 1, true},  {0x0CDE, 1, 1, true},  {0x0D26, 0, 2, false},
        {0x0D42, 2, 2, false}, {0x0D50, 3, 2, false}, {0x0DE8, 3, 3, false}, {0x0E3E, 3, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        SetUp();
        below_draws() = {0x8000};
        for (int n = 0; n < 4; ++n) set_timer(n, 0x7777);
        ram.put32(actor.block + 56, C);
        const u32 past = c.random ? C + 6 : C + 4;
        if (c.random)
            script(C, {c.word, 0x0040, 0x0100, op2::yield});  // 0x0100 + 0x0020
        else
            script(C, {c.word, 0x0120, op2::yield});
        Cpu in = actor_cpu();
        in.d[0] = 0x5555AAAA;
        const Vm2Turn t = run_script({op2::step_coroutine0}, in);
        EXPECT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, S + 4);
        EXPECT_EQ(t.yields.at(0).a[7], in.a[7] - 4);  // at the turn's own depth
        EXPECT_EQ(t.yields.at(0).a[0], 0x000822u);
        EXPECT_EQ(t.yields.at(0).d[0], c.random ? 0x00000120u : 0x5555AAAAu);
        for (int n = 0; n < 4; ++n) EXPECT_EQ(timer(n), n == c.timer ? 0x0120 : 0x7777) << n;
        for (int m = 0; m < 4; ++m)
            EXPECT_EQ(slot(m), m == c.coroutine ? past : m == 0 ? C : k_vm2_idle) << m;
    }
}

// A set-and-yield followed by a wait on the same timer: every later step
// starts at the wait, returns while the timer runs and goes on past it in
// the step in which it expires.
TEST_F(TimerTest, AWaitInACoroutineRepeatsFromTheLastYield)
{
    constexpr u32 C = S + 0x40;
    script(C, {k_note, 1, op2::set_timer0_yield0, 32, k_note, 2, op2::wait_timer0, k_note, 3, op2::ret});
    ram.put32(actor.block + 56, C);
    set_tick(16);
    const std::vector<std::vector<u16>> notes = {{1}, {2}, {2, 3}, {2, 3}};
    for (const auto& want : notes) {
        vm2_notes().clear();
        const Vm2Turn t = run_script({op2::step_coroutine0});
        EXPECT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, S + 4);
        EXPECT_EQ(vm2_notes(), want);
        EXPECT_EQ(slot(0), C + 8);
    }
    EXPECT_EQ(timer(0), 0);

    // Each wait works on its own timer.
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        SetUp();
        set_tick(16);
        set_timer(n, 32);
        script(C, {u16(0x0E56 + 0x14 * n), op2::yield});
        ram.put32(actor.block + 56, C);
        Vm2Turn t = run_script({op2::step_coroutine0});
        EXPECT_EQ(t.resume, S + 4);
        t = run_script({op2::step_coroutine0});
        EXPECT_EQ(t.resume, C + 4);
    }
}
