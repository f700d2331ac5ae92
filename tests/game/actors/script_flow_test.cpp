// Script control flow on synthetic scripts: jumps, gosubs with their
// argument words and the return, native calls with and without saved
// registers and their switch tables, and the random and state branches.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "game/actors/actors.h"
#include "game/framework/framework.h"
#include "game/hud/hud.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/support/vm2_fixture.h"

using namespace vt::test;
using qz::flow::g_regs;

namespace {

constexpr u32 k_read_two = k_vm2_free_op;
constexpr u32 k_clobber = k_vm2_free_op + 0x04;
constexpr u32 k_switch = k_vm2_free_op + 0x0C;
constexpr u16 k_mark = u16(k_vm2_free_op + 0x0E);

u32 g_native_a0;                  // A0 as the last native routine got it
std::vector<u32> g_saved;         // the six longs above the return address, as T_Clobber saw them
std::vector<u16> g_marks;         // the operands of T_Mark, in order
std::deque<u16> g_draws;          // what Rand_Next hands out

u16 hi(u32 v) { return u16(v >> 16); }
u16 lo(u32 v) { return u16(v); }

}  // namespace

// Native routine: reads two inline words into D1 and D2 and steps past them.
QZ_ROUTINE(0x000100, T_ReadTwo, (u32* d1, u32* d2, u32* a2))
{
    g_native_a0 = g_regs.a[0];
    *d1 = vm2_word(*a2);
    *d2 = vm2_word(*a2 + 2);
    *a2 += 4;
}

// Native routine: notes the saved registers above its return address, then
// leaves other values in every register (A2 no address at all).
QZ_ROUTINE(0x000104, T_Clobber, ())
{
    g_saved.clear();
    for (u32 i = 1; i <= 6; ++i) g_saved.push_back(mem_read32(qz::flow::stack_pointer() + 4 * i));
    for (u32& d : g_regs.d) d = 0xD0D0D0D0;
    for (int i = 0; i < 7; ++i) g_regs.a[i] = 0x00C00000u + u32(i);
}

// Native routine for the switches: entry 2, with something in D0's upper word.
QZ_ROUTINE(0x00010C, T_Switch, (u32* d0)) { *d0 = 0x00010002; }

// Operation: notes its operand word.
QZ_ROUTINE(0x00010E, T_Mark, (u32* a2))
{
    g_marks.push_back(vm2_word(*a2));
    *a2 += 2;
    vm2_dispatch(a2);
}

// The generator, as its real routine returns: the word sign-extended, N and
// Z from it.
QZ_ROUTINE_R_NZ(0x00995A, Rand_Next, (), u32, d0)
{
    const u16 w = g_draws.empty() ? 0 : g_draws.front();
    if (!g_draws.empty()) g_draws.pop_front();
    return u32(s32(s16(w)));
}

namespace {

constexpr u32 S = k_script_rom;

}  // namespace

// Where each operation goes on, and A0 after it: the routines that bind A0
// leave the address they dispatched to; the others leave what was there
// (the address the turn's own dispatch went to).
TEST_F(Vm2Test, JumpsAndGosubsGoOnAtTheirTargetsAndSetA0OnlyWhereBound)
{
    struct Case {
        const char* what;
        std::vector<u16> words;
        u32 resume;
        u32 a0;
    };
    const Case cases[] = {
        {"SkipWord", {op2::skip_word, 0xFFFF, op2::yield}, S + 6, 0x000822},
        {"SetOwnerId", {op2::set_owner_id, 7, op2::yield}, S + 6, 0x000804},
        {"SetResume", {op2::set_resume, 0x0010, op2::yield}, S + 6, 0x00080C},
        {"SetResumeHere", {op2::set_resume_here, op2::yield}, S + 4, 0x000818},
        {"Goto", {op2::go_to, 4, 0xFFFF, op2::yield}, S + 8, 0x000822},
        {"SkipGoto", {op2::skip_goto, 0xFFFF, 4, 0xFFFF, op2::yield}, S + 10, 0x000822},
        {"GotoAbs", {op2::goto_abs, hi(S + 8), lo(S + 8), 0xFFFF, op2::yield}, S + 10, 0x002D1A},
        {"Gosub", {op2::gosub, 4, 0xFFFF, op2::yield}, S + 8, 0x002D10},
        {"Return", {op2::gosub, 6, op2::yield, 0xFFFF, op2::ret}, S + 6, 0x000822},
        {"BranchStatGE", {0x3D58, 0, 2, op2::yield}, S + 8, 0x000822},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const Vm2Turn t = run_script(c.words);
        EXPECT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, c.resume);
        EXPECT_EQ(t.run.cpu.a[0], c.a0);
    }
    EXPECT_EQ(ram.get16(actor.obj + 88), 0);
    run_script({op2::set_owner_id, 11});
    EXPECT_EQ(ram.get16(actor.obj + 88), 11);
}

// The argument forms write their words into the slots' high words, the
// last word into slot 0; the low words and the other slots stay. Return
// goes on after the operands.
TEST_F(Vm2Test, GosubArgumentsFillTheSlotsFromTheLast)
{
    constexpr u32 R = S + 0x40;  // the subroutine: Return
    constexpr u16 none = 0xEEEE;
    struct Case {
        const char* what;
        std::vector<u16> words;
        u16 slots[4];  // high words of slots 0-3 after
    };
    const Case cases[] = {
        {"GosubArgs2", {op2::gosub_args2, 1, 2, rel(S + 6, R)}, {2, 1, none, none}},
        {"GosubArgs3", {op2::gosub_args3, 1, 2, 3, rel(S + 8, R)}, {3, 2, 1, none}},
        {"GosubArgs", {op2::gosub_args, 1, 2, 3, 4, rel(S + 10, R)}, {4, 3, 2, 1}},
        {"GosubAbsArgs", {op2::gosub_abs_args, 1, 2, 3, 4, hi(R), lo(R)}, {4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        for (u32 k = 0; k < 4; ++k) ram.put32(0xFFDECE + 4 * k, u32(none) << 16 | (0x5A50 + k));
        script(R, {op2::ret});
        const Vm2Turn t = run_script(c.words);
        EXPECT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, S + 2 * u32(c.words.size()) + 2);
        for (u32 k = 0; k < 4; ++k) EXPECT_EQ(ram.get32(0xFFDECE + 4 * k), u32(c.slots[k]) << 16 | (0x5A50 + k)) << k;
    }
}

TEST_F(Vm2Test, NestedGosubsReturnInReverseOrder)
{
    constexpr u32 A = S + 0x40, B = S + 0x60;
    g_marks.clear();
    script(A, {k_mark, 10, op2::gosub_abs_args, 0, 0, 0, 0, hi(B), lo(B), k_mark, 11, op2::ret});
    script(B, {k_mark, 20, op2::ret});
    const Vm2Turn t = run_script({op2::gosub, rel(S + 2, A), k_mark, 1});
    EXPECT_TRUE(t.yielded());
    EXPECT_EQ(g_marks, (std::vector<u16>{10, 20, 11, 1}));
    ASSERT_EQ(t.yields.size(), 1u);
    EXPECT_EQ(t.yields[0].a[7], actor_cpu().a[7] - 4);  // every return point popped
}

// Native calls: the routine gets A0 = its address and A2 = the word after
// the operand. The plain forms go on at A2 as the routine leaves it; the
// saved form at the A2 it saved, with A1 and A3-A6 back as they were.
TEST_F(Vm2Test, NativeCallsGoOnWhereTheRoutineLeavesA2)
{
    constexpr u32 N = 0x000400;  // near the test routines, for relative operands
    struct Case {
        const char* what;
        std::vector<u16> words;
        u32 resume;
        bool after_words;  // the script goes on after the two words the routine read
    };
    const Case cases[] = {
        {"CallNative", {op2::call_native, hi(k_read_two), lo(k_read_two), 0x1111, 0x2222, op2::yield}, N + 12, true},
        {"CallNativeRel", {op2::call_native_rel, rel(N + 2, k_read_two), 0x1111, 0x2222, op2::yield}, N + 10, true},
        {"CallNativeRelSaved", {op2::call_native_rel_saved, rel(N + 2, k_read_two), op2::yield}, N + 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        g_native_a0 = 0;
        script(N, c.words);
        resume_at(N);
        const Vm2Turn t = turn();
        EXPECT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, c.resume);
        EXPECT_EQ(g_native_a0, k_read_two);
        if (c.after_words) {
            ASSERT_EQ(t.yields.size(), 1u);
            EXPECT_EQ(t.yields[0].d[1], 0x1111u);
            EXPECT_EQ(t.yields[0].d[2], 0x2222u);
        }
    }

    // What the saved form keeps: A1-A6 on the stack during the call.
    SetUp();
    script(N, {op2::call_native_rel_saved, rel(N + 2, k_clobber), op2::yield});
    resume_at(N);
    Cpu in = actor_cpu();
    in.a[1] = 0x0000A1A1;
    const Vm2Turn t = turn(in);
    ASSERT_TRUE(t.yielded());
    const Cpu& y = t.yields.at(0);
    EXPECT_EQ(g_saved, (std::vector<u32>{in.a[1], N + 4, actor.motion, actor.block, actor.sprite, actor.obj}));
    EXPECT_EQ(y.d[0], 0xD0D0D0D0u);
    EXPECT_EQ(y.a[0], 0x000822u);
    EXPECT_EQ(y.a[1], in.a[1]);
    EXPECT_EQ(y.a[2], N + 6);
    EXPECT_EQ(y.a[3], actor.motion);
    EXPECT_EQ(y.a[4], actor.block);
    EXPECT_EQ(y.a[5], actor.sprite);
    EXPECT_EQ(y.a[6], actor.obj);
    EXPECT_EQ(y.a[7], in.a[7] - 4);
}

// The routine's D0 = $00010002 selects entry 2 of the table after the
// operand and leaves D0 = $00010004.
TEST_F(Vm2Test, NativeSwitchesTakeTheEntryD0Names)
{
    constexpr u32 N = 0x000400;
    for (const bool relative : {false, true}) {
        SCOPED_TRACE(relative);
        SetUp();
        const u32 table = relative ? N + 4 : N + 6;
        if (relative)
            script(N, {op2::call_native_rel_switch, rel(N + 2, k_switch)});
        else
            script(N, {op2::call_native_switch, hi(k_switch), lo(k_switch)});
        script(table, {rel(table, N + 0x30), rel(table + 2, N + 0x34), rel(table + 4, N + 0x38)});
        script(N + 0x30, {op2::yield, 0, op2::yield, 0, op2::yield});
        resume_at(N);
        const Vm2Turn t = turn();
        EXPECT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, N + 0x3A);
        EXPECT_EQ(t.yields.at(0).d[0], 0x00010004u);
    }
}

// The branch convention: [operation, operand, offset], the offset's target
// at S + 0x14 and the word after it at S + 6, each a Yield. The condition
// codes are as they were; D0 as each operation leaves it.
TEST_F(Vm2Test, BranchesOnRandomWordsAndGameState)
{
    constexpr u16 random = 0x09E2, stat = 0x3D58, weapon = 0x3CEE, section = 0x42FE;
    struct Case {
        const char* what;
        u16 op, operand;
        u16 draw;          // BranchRandom's
        u16 stat_word;     // the weapon level or the section
        u32 d0_in, d0_out;
        bool taken;
    };
    const Case cases[] = {
        {"random: threshold 0, draw 0", random, 0x0000, 0x0000, 0, 0x12345678, 0x00000000, true},
        {"random: threshold 0, draw $FFFF", random, 0x0000, 0xFFFF, 0, 0, 0xFFFFFFFF, true},
        {"random: threshold $FFFF, draw $FFFF", random, 0xFFFF, 0xFFFF, 0, 0, 0xFFFFFFFF, true},
        {"random: threshold $FFFF, draw $FFFE", random, 0xFFFF, 0xFFFE, 0, 0, 0xFFFFFFFE, false},
        {"random: unsigned, draw $8000", random, 0x8000, 0x8000, 0, 0, 0xFFFF8000, true},
        {"random: unsigned, draw $7FFF", random, 0x8000, 0x7FFF, 0, 0, 0x00007FFF, false},
        {"stat: -1 >= -1", stat, 0xFFFF, 0, 0, 0x1234FFFF, 0x1234FFFF, true},
        {"stat: -1 < 0", stat, 0x0000, 0, 0, 0x1234FFFF, 0x1234FFFF, false},
        {"stat: 5 >= 5", stat, 0x0005, 0, 0, 0x00000005, 0x00000005, true},
        {"stat: signed, $8000 < $7FFF", stat, 0x7FFF, 0, 0, 0x00008000, 0x00008000, false},
        {"weapon level 3 >= 3", weapon, 0x0003, 0, 3, 0x12340000, 0x12340003, true},
        {"weapon level 3 < 4", weapon, 0x0004, 0, 3, 0x12340000, 0x12340003, false},
        {"weapon level, signed: -1 < 0", weapon, 0x0000, 0, 0xFFFF, 0, 0x0000FFFF, false},
        {"the section named", section, 0x0102, 0, 0x0102, 0xABCD0000, 0xABCD0102, false},
        {"another section", section, 0x0103, 0, 0x0102, 0xABCD0000, 0xABCD0103, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        g_draws = {c.draw};
        PlayerStats().weapon_max = s16(c.stat_word);
        SectionId() = c.stat_word;
        script(S, {c.op, c.operand, 0x0010, op2::yield});
        script(S + 0x14, {op2::yield});
        resume_at(S);
        Cpu in = actor_cpu();
        in.d[0] = c.d0_in;
        in.sr = 0x271A;  // X, N and V: nothing a draw would leave
        const Vm2Turn t = turn(in);
        EXPECT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, c.taken ? S + 0x16 : S + 8);
        ASSERT_EQ(t.yields.size(), 1u);
        EXPECT_EQ(t.yields[0].d[0], c.d0_out);
        EXPECT_EQ(t.yields[0].sr, in.sr);
    }
}

// Entries {$C000, A}, {$4000, B}, {0, C}: the first whose threshold is at
// or below the draw wins.
TEST_F(Vm2Test, SwitchRandomSplitsTheDrawsAtItsThresholds)
{
    constexpr u32 A = S + 0x20, B = S + 0x24, C = S + 0x28;
    const struct {
        u16 draw;
        u32 target;
    } cases[] = {{0xFFFF, A}, {0xC000, A}, {0xBFFF, B}, {0x4000, B}, {0x3FFF, C}, {0x0000, C}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.draw);
        SetUp();
        g_draws = {c.draw};
        script(S, {0x09F4, 0xC000, rel(S + 4, A), 0x4000, rel(S + 8, B), 0x0000, rel(S + 12, C)});
        script(A, {op2::yield, 0, op2::yield, 0, op2::yield});
        resume_at(S);
        Cpu in = actor_cpu();
        in.sr = 0x2701;
        const Vm2Turn t = turn(in);
        EXPECT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, c.target + 2);
        ASSERT_EQ(t.yields.size(), 1u);
        EXPECT_EQ(t.yields[0].d[0], u32(s32(s16(c.draw))));
        EXPECT_EQ(t.yields[0].sr, in.sr);
    }
}
