// Script variables and loop counters on synthetic scripts: the set and
// bitwise forms, the tests, compares and loops with their branches, the bit
// switches and the random counter.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/actors/actors.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/actors/vm2_test_ops.h"
#include "tests/support/vm2_fixture.h"

using namespace vt::test;

namespace {

constexpr u32 S = k_script_rom;
constexpr u32 k_counters = 20, k_vars = 34;
constexpr u32 k_untouched = 0x7777;

class VarTest : public Vm2Test {
protected:
    void SetUp() override
    {
        Vm2Test::SetUp();
        reset_vm2_test_ops();
        for (u32 cell = k_counters; cell < k_vars + 8; cell += 2) ram.put16(actor.block + cell, k_untouched);
    }
    // The seven words, counters first, then the variables.
    std::vector<u16> words() const
    {
        std::vector<u16> w;
        for (const u32 cell : {20u, 22u, 24u, 34u, 36u, 38u, 40u}) w.push_back(ram.get16(actor.block + cell));
        return w;
    }
};

u32 cell_of_var(int n) { return k_vars + 2 * u32(n); }

}  // namespace

// The forms that go on with the next word: the variable after them, D0 as
// they leave it (the mask in its low word for the bitwise forms), and A0
// (the address of the Yield after them only where they bind it).
TEST_F(VarTest, SetAndBitwiseFormsChangeTheirVariableOnly)
{
    struct Case {
        const char* what;
        std::vector<u16> words;
        int var;
        u16 before, after;
        bool mask_in_d0, binds_a0;
    };
    const Case cases[] = {
        {"ClearVar0", {0x1FD4}, 0, 0x1234, 0x0000, false, false},
        {"SetVar0", {0x1FDC, 0xBEEF}, 0, 0x1234, 0xBEEF, false, false},
        {"OrVar0", {0x1FE4, 0x00F0}, 0, 0x1204, 0x12F4, true, false},
        {"AndVar0", {0x1FEE, 0x00F0}, 0, 0x1234, 0x0030, true, false},
        {"IncVar0", {0x2002}, 0, 0x00FF, 0x0100, false, false},
        {"DecVar0 at 0", {0x200A}, 0, 0x0000, 0xFFFF, false, false},
        {"ClearVar1", {0x20A6}, 1, 0x1234, 0x0000, false, false},
        {"SetVar1", {0x20AE, 0x8001}, 1, 0x1234, 0x8001, false, false},
        {"OrVar1", {0x20B6, 0x8000}, 1, 0x0001, 0x8001, true, false},
        {"AndVar1", {0x20C0, 0x0FF0}, 1, 0x1234, 0x0230, true, true},
        {"XorVar1", {0x20CA, 0xFFFF}, 1, 0x1234, 0xEDCB, true, false},
        {"IncVar1 at $FFFF", {0x20D4}, 1, 0xFFFF, 0x0000, false, false},
        {"SetVar2", {0x2180, 0x0042}, 2, 0x1234, 0x0042, false, false},
        {"OrVar2", {0x2188, 0x0101}, 2, 0x1010, 0x1111, true, false},
        {"SetVar3", {0x2252, 0xFFFF}, 3, 0x1234, 0xFFFF, false, false},
        {"OrVar3", {0x225A, 0x0003}, 3, 0x1234, 0x1237, true, false},
        {"AndVar3", {0x2264, 0xFF00}, 3, 0x1234, 0x1200, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ram.put16(actor.block + cell_of_var(c.var), c.before);
        std::vector<u16> want = words();
        want[3 + c.var] = c.after;
        Cpu in = actor_cpu();
        in.d[0] = 0xABCD5A5A;
        const Vm2Turn t = run_script(c.words, in);
        EXPECT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, S + 2 * u32(c.words.size()) + 2);
        EXPECT_EQ(words(), want);
        EXPECT_EQ(t.yields.at(0).d[0], c.mask_in_d0 ? 0xABCD0000u | c.words[1] : in.d[0]);
        EXPECT_EQ(t.yields.at(0).a[0], c.binds_a0 ? 0x000822u : c.words[0]);
    }
}

// The branch forms: [operation, operand if any, offset to T], then a Yield;
// T a Yield. The cell after them, D0's low word, and the branch.
TEST_F(VarTest, TestsComparesAndLoopsBranchOnTheirWord)
{
    constexpr u32 T = S + 0x20;
    constexpr int keep = -1;  // D0 as it was
    struct Case {
        const char* what;
        u16 word;
        u32 cell;
        u16 before;
        std::vector<u16> operand;
        bool taken;
        u16 after;
        int d0;
    };
    const Case cases[] = {
        {"DecVar0Loop 1 -> 0", 0x2020, 34, 1, {}, false, 0, keep},
        {"DecVar0Loop 0 -> $FFFF", 0x2020, 34, 0, {}, true, 0xFFFF, keep},
        {"DecVar1Loop 2 -> 1", 0x20F2, 36, 2, {}, true, 1, keep},
        {"BranchVar0Any", 0x202E, 34, 0x0110, {0x0100}, true, 0x0110, 0x0100},
        {"BranchVar0Any, none", 0x202E, 34, 0x0110, {0x0001}, false, 0x0110, 0x0000},
        {"BranchVar0None", 0x203E, 34, 0x0110, {0x0001}, true, 0x0110, 0x0000},
        {"BranchVar0None, some", 0x203E, 34, 0x0110, {0x0010}, false, 0x0110, 0x0010},
        {"BranchVar0Eq", 0x204E, 34, 0x1234, {0x1234}, true, 0x1234, 0x1234},
        {"BranchVar0Eq, not", 0x204E, 34, 0x1234, {0x1235}, false, 0x1234, 0x1234},
        {"BranchVar1Any", 0x2100, 36, 0x8000, {0x8000}, true, 0x8000, 0x8000},
        {"BranchVar1None", 0x2110, 36, 0x8000, {0x7FFF}, true, 0x8000, 0x0000},
        {"BranchVar1Eq", 0x2120, 36, 5, {5}, true, 5, 5},
        {"BranchVar1Ne", 0x2130, 36, 5, {5}, false, 5, 5},
        {"BranchVar1Ne, differs", 0x2130, 36, 5, {6}, true, 5, 5},
        {"BranchVar1Gt, -1 > 1", 0x2140, 36, 0xFFFF, {1}, false, 0xFFFF, 0xFFFF},
        {"BranchVar1Gt, 2 > 1", 0x2140, 36, 2, {1}, true, 2, 2},
        {"BranchVar1Gt, 1 > 1", 0x2140, 36, 1, {1}, false, 1, 1},
        {"BranchVar1Lt, -1 < 1", 0x2150, 36, 0xFFFF, {1}, true, 0xFFFF, 0xFFFF},
        {"BranchVar1Lt, 1 < 1", 0x2150, 36, 1, {1}, false, 1, 1},
        {"BranchVar2Any", 0x21D2, 38, 0x0003, {0x0002}, true, 0x0003, 0x0002},
        {"LoopCounter0 1 -> 0", 0x2C54, 20, 1, {}, false, 0, keep},
        {"LoopCounter0 0 -> $FFFF", 0x2C54, 20, 0, {}, false, 0xFFFF, keep},
        {"LoopCounter0 $8000 -> $7FFF", 0x2C54, 20, 0x8000, {}, false, 0x7FFF, keep},
        {"LoopCounter0 2 -> 1", 0x2C54, 20, 2, {}, true, 1, keep},
        {"LoopCounter0 $7FFF", 0x2C54, 20, 0x7FFF, {}, true, 0x7FFE, keep},
        {"LoopCounter1 2 -> 1", 0x2C7C, 22, 2, {}, true, 1, keep},
        {"LoopCounter2 1 -> 0", 0x2CA4, 24, 1, {}, false, 0, keep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ram.put16(actor.block + c.cell, c.before);
        std::vector<u16> want = words();
        want[c.cell < k_vars ? (c.cell - k_counters) / 2 : 3 + (c.cell - k_vars) / 2] = c.after;
        std::vector<u16> script_words = {c.word};
        script_words.insert(script_words.end(), c.operand.begin(), c.operand.end());
        const u32 offset_at = S + 2 * u32(script_words.size());
        script_words.push_back(rel(offset_at, T));
        script(T, {op2::yield});
        Cpu in = actor_cpu();
        in.d[0] = 0xABCD5A5A;
        const Vm2Turn t = run_script(script_words, in);
        EXPECT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, c.taken ? T + 2 : offset_at + 4);
        EXPECT_EQ(words(), want);
        EXPECT_EQ(t.yields.at(0).d[0], c.d0 == keep ? in.d[0] : 0xABCD0000u | u16(c.d0));
        EXPECT_EQ(t.yields.at(0).a[0], 0x000822u);
    }
}

// [switch, count N, N + 1 entries {offset, mask}]: each offset counts from
// the end of its entry (entry i ends at S + 8 + 4i); the first entry whose
// mask meets the variable wins. D1 is the last entry read, its mask ANDed
// with the variable, halves swapped on a match; D7.w counts down the
// entries that did not match.
TEST_F(VarTest, BitSwitchesTakeTheFirstMatchingEntry)
{
    struct Case {
        const char* what;
        u16 var;
        std::vector<u16> table;
        u32 resume;
        u32 d1;
        u16 d7;
    };
    const std::vector<u16> three = {2, 0x0038, 0x0001, 0x0034, 0x0004, 0x0030, 0x0002};
    const Case cases[] = {
        {"count 0, a match", 0x0001, {0, 0x0038, 0x0001}, S + 0x42, 0x00010038, 0},
        // The word after the one entry is a Yield; as an entry it would match.
        {"count 0 reads one entry", 0x0002, {0, 0x0038, 0x0001, op2::yield, 0x0002}, S + 10, 0x00380000, 0xFFFF},
        {"the first of two matches", 0x0006, three, S + 0x42, 0x00040034, 1},
        {"no match", 0x0100, three, S + 18, 0x00300000, 0xFFFF},
    };
    for (const u16 op : {u16(0x208E), u16(0x2232)}) {
        const u32 cell = op == 0x208E ? 34 : 38;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(op) + ": " + c.what);
            SetUp();
            ram.put16(actor.block + cell, c.var);
            script(S + 0x40, {op2::yield});
            std::vector<u16> w = {op};
            w.insert(w.end(), c.table.begin(), c.table.end());
            Cpu in = actor_cpu();
            in.d[0] = 0x12340000;
            in.d[1] = 0x11111111;
            in.d[7] = 0x77770000;
            const Vm2Turn t = run_script(w, in);
            ASSERT_TRUE(t.yielded());
            const Cpu& y = t.yields.at(0);
            EXPECT_EQ(t.resume, c.resume);
            EXPECT_EQ(y.d[0], 0x12340000u | c.var);
            EXPECT_EQ(y.d[1], c.d1);
            EXPECT_EQ(y.d[7], 0x77770000u | c.d7);
            EXPECT_EQ(y.a[0], op);
            EXPECT_EQ(ram.get16(actor.block + cell), c.var);
        }
    }
}

// base, then range: counter 0 := base + the draw below range, one draw even
// for range 0. D1.w is left at base, D0 as it was; the condition codes as
// the generator leaves them.
TEST_F(VarTest, CountersSetFromValuesAndRandomDraws)
{
    struct Case {
        const char* what;
        std::vector<u16> words;
        int counter;
        u16 draw, value;
        u32 d1;
        u16 sr;
    };
    const Case cases[] = {
        {"SetCounter0", {0x2C3A, 0x0102}, 0, 0, 0x0102, 0x11111111, 0x271F},
        {"SetCounter1", {0x2C62, 0xFFFF}, 1, 0, 0xFFFF, 0x11111111, 0x271F},
        {"SetCounter2", {0x2C8A, 0x0000}, 2, 0, 0x0000, 0x11111111, 0x271F},
        {"SetCounter0Rand, range 0", {0x2C42, 0x0005, 0x0000}, 0, 0x8000, 0x0005, 0x11110005, 0x2718},
        {"SetCounter0Rand", {0x2C42, 0xFFF0, 0x0020}, 0, 0x8000, 0x0000, 0x1111FFF0, 0x2718},
        {"SetCounter0Rand, a zero draw", {0x2C42, 0x0003, 0x0010}, 0, 0x0000, 0x0003, 0x11110003, 0x2714},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        below_draws() = {c.draw};
        std::vector<u16> want = words();
        want[std::size_t(c.counter)] = c.value;
        Cpu in = actor_cpu();
        in.d[0] = 0xD0D0D0D0;
        in.d[1] = 0x11111111;
        in.sr = 0x271F;
        const Vm2Turn t = run_script(c.words, in);
        EXPECT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, S + 2 * u32(c.words.size()) + 2);
        EXPECT_EQ(words(), want);
        const Cpu& y = t.yields.at(0);
        EXPECT_EQ(y.d[0], in.d[0]);
        EXPECT_EQ(y.d[1], c.d1);
        EXPECT_EQ(y.sr, c.sr);
        EXPECT_EQ(below_draw_count(), c.words.size() == 3 ? 1 : 0);
        EXPECT_EQ(y.a[0], c.words[0]);
    }
}
