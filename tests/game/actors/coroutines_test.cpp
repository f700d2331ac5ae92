// Coroutines and script vectors on synthetic scripts: starts and stops,
// steps and their return points, nested steps, yields of one coroutine in
// another's step, Enter inside a gosub, the native call through slot 2, and
// the vectors with their here-gotos, gosubs and displacements.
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
using qz::flow::g_regs;

namespace {

constexpr u32 S = k_script_rom;
constexpr u32 k_slot2_routine = k_vm2_free_op + 0x12;

u16 hi(u32 v) { return u16(v >> 16); }
u16 lo(u32 v) { return u16(v); }

u32 g_slot2_a0;  // A0 as the slot-2 routine got it

class CoroutineTest : public Vm2Test {
protected:
    void SetUp() override
    {
        Vm2Test::SetUp();
        reset_vm2_test_ops();
    }
    u32 slot(int n) const { return ram.get32(actor.block + 56 + 4 * u32(n)); }
    void set_slot(int n, u32 v) { ram.put32(actor.block + 56 + 4 * u32(n), v); }
    u32 vector(int v) const { return ram.get32(actor.obj + 50 + 4 * u32(v)); }
    void set_vector(int v, u32 address) { ram.put32(actor.obj + 50 + 4 * u32(v), address); }
    // A7 in the script at the turn's own depth (below the turn's return).
    u32 turn_sp() const { return actor_cpu().a[7] - 4; }
};

}  // namespace

// Reads one inline word into D3 and steps past it; leaves other values in
// D0-D7 and A1, and garbage in A3-A6.
QZ_ROUTINE(0x000112, T_Slot2, ())
{
    qz::flow::Regs& r = g_regs;
    g_slot2_a0 = r.a[0];
    r.d[3] = vm2_word(r.a[2]);
    r.a[2] += 2;
    for (int i = 0; i < 8; ++i)
        if (i != 3) r.d[i] = 0xD0000000u + u32(i);
    r.a[0] = 0x00A0A0A0;
    r.a[1] = 0x00A1A1A1;
    for (int i = 3; i <= 6; ++i) r.a[i] = 0x00C00000u + u32(i);
}

// Where the start and stop operations put a coroutine's program counter,
// where the script goes on, and A0 after them (the address of the Yield
// after them where they bind it, else that of the operation itself).
TEST_F(CoroutineTest, StartsAndStopsSetOnlyTheProgramCounter)
{
    constexpr u32 none = 0x00ABCDEE;
    struct Case {
        const char* what;
        int n;
        std::vector<u16> words;
        u32 slot;
        bool binds_a0;
    };
    const Case cases[] = {
        {"Stop0", 0, {0x231C}, k_vm2_idle, false},
        {"Stop1", 1, {0x2364}, k_vm2_idle, true},
        {"Stop2", 2, {0x23AC}, k_vm2_idle, false},
        {"Stop3", 3, {0x23F4}, k_vm2_idle, false},
        {"Start0Here", 0, {0x2334}, S + 2, true},
        {"Start1Here", 1, {0x237C}, S + 2, true},
        {"Start2Here", 2, {0x23C4}, S + 2, true},
        {"Start3Here", 3, {0x240C}, S + 2, false},
        {"Start0Rel", 0, {0x233C, 0x0010}, S + 0x12, true},
        {"Start1Rel", 1, {0x2384, 0xFFFE}, S, true},
        {"Start2Rel", 2, {0x23CC, 0x0000}, S + 2, true},
        {"Start3Rel", 3, {0x2414, 0x0100}, S + 0x102, false},
        {"Start0Abs", 0, {0x2348, 0xFFFF, 0x9000}, 0xFFFF9000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        for (int k = 0; k < 4; ++k) set_slot(k, none + u32(k));
        const Vm2Turn t = run_script(c.words);
        EXPECT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, S + 2 * u32(c.words.size()) + 2);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(slot(k), k == c.n ? c.slot : none + u32(k)) << k;
        EXPECT_EQ(t.run.cpu.a[0], c.binds_a0 ? 0x000822u : c.words[0]);
    }
}

// A step pushes the address of the word after it (in the form the script
// pointer has) and runs the coroutine; an idle coroutine comes straight
// back with A7 and its slot as they were.
TEST_F(CoroutineTest, StepsPushTheirReturnPointAndRunTheCoroutine)
{
    const u16 steps[] = {op2::step_coroutine0, op2::step_coroutine1, op2::step_coroutine2, op2::step_coroutine3};
    for (const u32 main : {S, 0x00FF9000u, 0xFFFF9100u}) {
        for (int n = 0; n < 4; ++n) {
            SCOPED_TRACE(std::to_string(n) + " from " + std::to_string(main));
            SetUp();
            script(main, {steps[n], op2::yield});
            resume_at(main);
            Vm2Turn t = turn();
            EXPECT_TRUE(t.yielded());
            EXPECT_EQ(t.resume, main + 4);
            EXPECT_EQ(t.yields.at(0).a[7], turn_sp());
            EXPECT_EQ(slot(n), k_vm2_idle);

            constexpr u32 C = S + 0x40;  // the coroutine ends the turn
            script(C, {op2::yield});
            set_slot(n, C);
            resume_at(main);
            t = turn();
            EXPECT_TRUE(t.yielded());
            EXPECT_EQ(t.resume, C + 2);
            EXPECT_EQ(t.yields.at(0).a[7], turn_sp() - 4);
            EXPECT_EQ(ram.get32(turn_sp() - 4), main + 2);
            EXPECT_EQ(t.yields.at(0).a[0], n == 3 ? u32(op2::step_coroutine3) : 0x000822u);
        }
    }
}

// Coroutine 0 steps coroutine 1; coroutine 1 yields (slot 1) back into
// coroutine 0, which yields coroutine 1 again (slot 1, not its own) back to
// the main script: everything pushed is popped.
TEST_F(CoroutineTest, NestedStepsUnwindAndAYieldWritesItsOwnSlot)
{
    constexpr u32 C0 = S + 0x40, C1 = S + 0x60;
    script(C0, {k_note, 1, op2::step_coroutine1, k_note, 3, op2::set_timer0_yield1, 5, op2::yield});
    script(C1, {k_note, 2, op2::set_timer0_yield1, 7, op2::yield});
    set_slot(0, C0);
    set_slot(1, C1);
    const Vm2Turn t = run_script({op2::step_coroutine0, k_note, 4});
    EXPECT_TRUE(t.yielded());
    EXPECT_EQ(vm2_notes(), (std::vector<u16>{1, 2, 3, 4}));
    EXPECT_EQ(t.yields.at(0).a[7], turn_sp());
    EXPECT_EQ(slot(0), C0);
    EXPECT_EQ(slot(1), C0 + 14);  // after coroutine 0's yield of coroutine 1
    EXPECT_EQ(ram.get16(actor.block + 26), 5);
}

// Enter hands the rest of the gosub to the coroutine: its yield returns to
// the gosub's return point, not to the word after Enter.
TEST_F(CoroutineTest, EnterInsideAGosubYieldsToTheGosubsReturnPoint)
{
    for (const int n : {1, 2}) {
        SCOPED_TRACE(n);
        SetUp();
        constexpr u32 G = S + 0x40, C = S + 0x60;
        script(G, {n == 1 ? op2::enter_coroutine1 : op2::enter_coroutine2, k_note, 99, op2::yield});
        script(C, {k_note, 1, n == 1 ? op2::set_timer0_yield1 : op2::set_timer0_yield2, 3, op2::yield});
        set_slot(n, C);
        const Vm2Turn t = run_script({op2::gosub, rel(S + 2, G), k_note, 2});
        EXPECT_TRUE(t.yielded());
        EXPECT_EQ(vm2_notes(), (std::vector<u16>{1, 2}));
        EXPECT_EQ(t.resume, S + 10);
        EXPECT_EQ(t.yields.at(0).a[7], turn_sp());
        EXPECT_EQ(slot(n), C + 8);
    }
}

// A RAM address in either form runs the RAM script; a long that is no
// script address is stored, and fails only when the coroutine is stepped.
TEST_F(CoroutineTest, StartCoroutine0AbsStoresTheLongAsRead)
{
    for (const u32 ram_script : {0xFFFF9000u, 0x00FF9000u}) {
        SCOPED_TRACE(ram_script);
        SetUp();
        script(ram_script, {op2::yield});
        const Vm2Turn t = run_script({op2::start_coroutine0_abs, hi(ram_script), lo(ram_script), op2::step_coroutine0});
        EXPECT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, ram_script + 2);
    }

    SetUp();
    const Vm2Turn t = run_script({op2::start_coroutine0_abs, 0x0100, 0x0000});
    EXPECT_TRUE(t.yielded());
    EXPECT_EQ(slot(0), 0x01000000u);
    script(S, {op2::step_coroutine0});
    resume_at(S);
    EXPECT_EXIT(turn(), ::testing::ExitedWithCode(5),
                fatal_exactly("qz::host: $01000000 is not a work-RAM or ROM address", 0x00235A));
}

// The routine at slot 2 reads an inline word: D0-D7, A0, A1 and A2 come
// back as it leaves them, A3-A6 as they were, and the script goes on at
// its A2.
TEST_F(CoroutineTest, CallSlot2NativeKeepsTheRecordRegisters)
{
    set_slot(2, k_slot2_routine);
    Cpu in = actor_cpu();
    in.a[1] = 0x00001111;
    const Vm2Turn t = run_script({op2::call_slot2_native, 0x1234}, in);
    ASSERT_TRUE(t.yielded());
    EXPECT_EQ(t.resume, S + 6);
    EXPECT_EQ(g_slot2_a0, k_slot2_routine);
    const Cpu& y = t.yields.at(0);
    EXPECT_EQ(y.d[3], 0x1234u);
    EXPECT_EQ(y.d[0], 0xD0000000u);
    EXPECT_EQ(y.d[7], 0xD0000007u);
    EXPECT_EQ(y.a[0], 0x000822u);
    EXPECT_EQ(y.a[1], 0x00A1A1A1u);
    EXPECT_EQ(y.a[3], actor.motion);
    EXPECT_EQ(y.a[4], actor.block);
    EXPECT_EQ(y.a[5], actor.sprite);
    EXPECT_EQ(y.a[6], actor.obj);
    EXPECT_EQ(y.a[7], turn_sp());
}

// The here-gotos keep the word after their offset in the vector, leave
// their words in the slots' high words (the last in slot 0) and go on at
// the target, where GotoVector comes back to that word.
TEST_F(CoroutineTest, HereGotosComeBackThroughTheirVector)
{
    constexpr u32 T = S + 0x40;
    constexpr u16 none = 0xEEEE;
    const u16 go_back[] = {0x3B06, 0x3B0E, 0x3B16};
    struct Case {
        const char* what;
        int v;
        std::vector<u16> words;  // operation and argument words; the offset follows
        u16 slots[4];
    };
    const Case cases[] = {
        {"0", 0, {0x3AC2}, {none, none, none, none}},
        {"0, one word", 0, {0x3ABE, 0x0040}, {0x0040, none, none, none}},
        {"1", 1, {0x3ADE}, {none, none, none, none}},
        {"2", 2, {0x3AFA}, {none, none, none, none}},
        {"2, one word", 2, {0x3AF6, 7}, {7, none, none, none}},
        {"2, two words", 2, {0x3AF2, 1, 2}, {2, 1, none, none}},
        {"2, four words", 2, {0x3AEA, 1, 2, 3, 4}, {4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        for (u32 k = 0; k < 4; ++k) ram.put32(0xFFDECE + 4 * k, u32(none) << 16 | (0x5A50 + k));
        const u32 offset_at = S + 2 * u32(c.words.size());
        std::vector<u16> words = c.words;
        words.push_back(rel(offset_at, T));
        script(T, {go_back[c.v]});
        const Vm2Turn t = run_script(words);
        EXPECT_TRUE(t.yielded());
        EXPECT_EQ(vector(c.v), offset_at + 2);
        EXPECT_EQ(t.resume, offset_at + 4);
        for (u32 k = 0; k < 4; ++k) EXPECT_EQ(ram.get32(0xFFDECE + 4 * k), u32(c.slots[k]) << 16 | (0x5A50 + k)) << k;
        EXPECT_EQ(t.run.cpu.a[0], c.v == 2 ? go_back[2] : c.words[0]);
    }
}

// A vector set in one turn is still there in the next; the gosubs push the
// word after their operation (and displacement), so Return comes back
// there; the displaced forms add a signed displacement to vector 2.
TEST_F(CoroutineTest, VectorsLastAcrossTurnsAndServeGotosAndGosubs)
{
    constexpr u32 V = S + 0x40, W = S + 0x80;
    run_script({0x3A8E, rel(S + 2, V)});
    run_script({0x3A9A, 0x0002});
    EXPECT_EQ(vector(0), V);
    EXPECT_EQ(vector(1), S + 4);
    script(V, {op2::yield});
    const Vm2Turn later = run_script({0x3B06});
    EXPECT_EQ(later.resume, V + 2);

    // Vector 2 at W for the gosubs (a Return there and 4 bytes on) and at X
    // for the gotos (a Yield there and 4 bytes before).
    constexpr u32 X = S + 0xC0;
    struct Case {
        const char* what;
        std::vector<u16> words;
        u32 vector, resume;
    };
    const Case cases[] = {
        {"GosubVector0", {0x3B1E}, W, S + 4},
        {"GosubVector1", {0x3B28}, W, S + 4},
        {"GosubVector2", {0x3B32}, W, S + 4},
        {"GosubVector2Plus 4", {0x3B76, 4}, W, S + 6},
        {"GotoVector2", {0x3B16}, X, X + 2},
        {"GotoVector2Plus 0", {0x3B50, 0}, X, X + 2},
        {"GotoVector2Plus -4", {0x3B50, 0xFFFC}, X, X - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        for (int v = 0; v < 3; ++v) set_vector(v, c.vector);
        script(W, {op2::ret, 0xFFFF, op2::ret});
        script(X - 4, {op2::yield, 0xFFFF, op2::yield});
        const Vm2Turn t = run_script(c.words);
        EXPECT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, c.resume);
        EXPECT_EQ(t.yields.at(0).a[7], turn_sp());
    }
}
