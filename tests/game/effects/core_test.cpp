// The effect interpreter's core on synthetic scripts: per-frame loops and
// resume points, gotos and yields, subroutines and the stack, the random
// switch, native calls and native code, the kill (with a hit box, inside
// subroutines, on the effect spawn block) and the replacement in place.
#include <gtest/gtest.h>

#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/effects/vm4_fixture.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t S = 0x060000;

}  // namespace

// A loop of SetResumeHere, two operations and Return runs the two once a
// frame; what stands before the resume point runs in the first turn only.
// A turn that returns without storing +8 starts at the old +8 again.
TEST_F(Vm4Test, PerFrameLoopsAndReturnsWithoutAResumePoint)
{
    Script loop(S);
    loop.ops({op4::note, 1, op4::set_resume_here}).label("here").ops({op4::note, 2, op4::note, 3, op4::ret});
    loop.plant(rom);
    Script again(S + 0x100);
    again.ops({op4::note, 7, op4::ret});
    again.plant(rom);
    const std::uint32_t a = effect(S), b = effect(again.base());
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(tags(), (std::vector<std::uint16_t>{1, 2, 3, 7, 2, 3, 7, 2, 3, 7}));
    EXPECT_EQ(ram.get32(a + 8), loop.at("here"));
    EXPECT_EQ(ram.get32(b + 8), again.base());
    EXPECT_EQ(list(), (std::vector<std::uint32_t>{a, b}));
}

// Every turn starts with A5 = A6 and A4 at the first word; the registers a
// script sets stay as it left them for the next object.
TEST_F(Vm4Test, TurnStartsWithA5OnTheObjectAndReturnsWithTheStackAsCalled)
{
    Script s(S);
    s.ops({op4::note, 0, op4::ret});
    s.plant(rom);
    const std::uint32_t a = effect(S);
    Cpu in;
    in.a[5] = 0x12345678;
    in.d[2] = 0xCAFEF00D;
    const RunResult r = turn(a, in);
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes()[0].cpu.a[5], a);
    EXPECT_EQ(notes()[0].cpu.a[4], S + 2);  // at its operand
    EXPECT_EQ(notes()[0].cpu.d[2], 0xCAFEF00Du);
    EXPECT_EQ(r.cpu.a[7], in.a[7]);
    EXPECT_EQ(r.cpu.a[5], a);
}

TEST_F(Vm4Test, GotosResumePointsAndYields)
{
    struct Case {
        const char* what;
        std::function<void(Script&)> body;  // may use the label "L", planted after it
        std::vector<std::uint16_t> notes;   // of the first turn
        const char* resume;                 // label of +8 after it ("" = unchanged)
    };
    const Case cases[] = {
        {"Goto", [](Script& s) { s.op(op4::go_to).rel("L").ops({op4::note, 1}); }, {9}, ""},
        {"GotoAbs", [](Script& s) { s.op(op4::goto_abs).abs("L").ops({op4::note, 1}); }, {9}, ""},
        {"SkipWord", [](Script& s) { s.ops({op4::skip_word, op4::note, op4::note, 1, op4::ret}); }, {1}, ""},
        {"SetResume goes on", [](Script& s) { s.op(op4::set_resume).rel("L").ops({op4::note, 1, op4::ret}); }, {1}, "L"},
        {"YieldGoto", [](Script& s) { s.op(op4::yield_goto).rel("L").ops({op4::note, 1}); }, {}, "L"},
        {"YieldGotoAbs", [](Script& s) { s.op(op4::yield_goto_abs).abs("L").ops({op4::note, 1}); }, {}, "L"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Script s(S);
        c.body(s);
        s.label("L").ops({op4::note, 9, op4::ret});
        s.plant(rom);
        const std::uint32_t a = effect(S);
        frame();
        EXPECT_EQ(tags(), c.notes);
        EXPECT_EQ(ram.get32(a + 8), *c.resume ? s.at("L") : S);
    }
}

// The yields' flags are a move's of the address they store.
TEST_F(Vm4Test, YieldsSetTheFlagsOfTheStoredAddress)
{
    rom.put32(S, 0x00FF9000);
    const std::uint32_t a = effect(S);
    Cpu in;
    in.cc("X-Z-C");
    in.a[4] = S;
    in.a[6] = a;
    const RunResult r = run(op4::yield_goto_abs, in);
    EXPECT_EQ(r.cpu.sr & 0x1F, 0x10);  // X kept, N Z V C clear
    EXPECT_EQ(r.cpu.a[4], S + 4);
    EXPECT_EQ(ram.get32(a + 8), 0x00FF9000u);
}

// A subroutine's return, or a yield inside it, ends only the subroutine:
// the script goes on after the Gosub in the same turn, and the yield's
// target is where the next turn starts. Each level holds 8 bytes of stack.
TEST_F(Vm4Test, GosubReturnsAndYieldsContinueTheCaller)
{
    Script s(S);
    s.op(op4::gosub).rel("sub").ops({op4::note, 1, op4::ret});
    s.label("sub").ops({op4::note, 2, op4::gosub}).rel("sub2").ops({op4::note, 3, op4::yield_goto}).rel("L");
    s.label("sub2").ops({op4::note, 4, op4::ret});
    s.label("L").ops({op4::note, 5, op4::ret});
    s.plant(rom);
    const std::uint32_t a = effect(S);
    Cpu in;
    const RunResult r = turn(a, in);
    EXPECT_EQ(tags(), (std::vector<std::uint16_t>{2, 4, 3, 1}));
    EXPECT_EQ(r.cpu.a[7], in.a[7]);
    ASSERT_EQ(notes().size(), 4u);
    EXPECT_EQ(notes()[0].cpu.a[7] - notes()[1].cpu.a[7], 8u);
    EXPECT_EQ(notes()[3].cpu.a[7], notes()[0].cpu.a[7] + 8);
    EXPECT_EQ(ram.get32(a + 8), s.at("L"));
    notes().clear();
    turn(a, in);
    EXPECT_EQ(tags(), (std::vector<std::uint16_t>{5}));
}

// n = 1 takes the only target and still draws; otherwise target k of
// Rand_Below(n), one draw.
TEST_F(Vm4Test, RandomSwitchTakesTheTargetOfOneDraw)
{
    struct Case {
        std::uint16_t n, draw, target;
    };
    const Case cases[] = {{1, 0xFFFF, 0}, {3, 0x0000, 0}, {3, 0x5555, 0}, {3, 0x5556, 1}, {3, 0xFFFF, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw);
        SetUp();
        Script s(S);
        s.ops({op4::random_switch, c.n});
        const char* const target[] = {"t0", "t1", "t2"};
        for (std::uint16_t k = 0; k < c.n; ++k) s.rel(target[k]);
        for (std::uint16_t k = 0; k < c.n; ++k) s.label(target[k]).ops({op4::note, k, op4::ret});
        s.plant(rom);
        effect(S);
        draws() = {c.draw};
        frame();
        EXPECT_EQ(tags(), (std::vector<std::uint16_t>{c.target}));
        EXPECT_EQ(draw_count(), 1);
    }
}

// The routine sees A4 after its address and the script's registers, may
// take operands of its own, and its registers come back to the script.
QZ_ROUTINE(0x000110, T_NativeTakesAWord, (u32* d2, u32* a4))
{
    *d2 = mem_read16(*a4);
    *a4 += 2;
}

TEST_F(Vm4Test, CallNativeGoesOnWhereTheRoutineLeavesA4)
{
    Script s(S);
    s.op(op4::call_native).lng(0x000110).ops({0xBEEF, op4::note, 1, op4::ret});
    s.plant(rom);
    effect(S);
    frame();
    ASSERT_EQ(tags(), (std::vector<std::uint16_t>{1}));
    EXPECT_EQ(notes()[0].cpu.d[2], 0xBEEFu);
}

// Native code after the escape runs with the script's registers and goes
// back to script through VM4_Enter: A5 and A6 stay as the caller had them,
// the stack as it was.
TEST_F(Vm4Test, NativeEscapeAndEnterKeepTheObjectRegisters)
{
    constexpr std::uint32_t code = 0xFFFF9000;
    Script s(code);
    s.op(op4::native);
    s.plant(rom);
    Script back(S);
    back.ops({op4::note, 1, op4::ret});
    back.plant(rom);
    std::uint32_t a7_native = 0;
    ram_stub(code + 2, [&] {
        a7_native = qz::flow::stack_pointer();
        qz::flow::g_regs.a[5] = 0x00ABCDEF;
        qz::flow::jump_script(0x0053C6, S);
    });
    const std::uint32_t a = effect(code);
    const Cpu in;
    const RunResult r = turn(a, in);
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes()[0].cpu.a[6], a);
    EXPECT_EQ(notes()[0].cpu.a[5], 0x00ABCDEFu);
    EXPECT_EQ(notes()[0].cpu.a[7], a7_native);
    EXPECT_EQ(r.cpu.a[7], in.a[7]);
}

// A word naming no routine ends the run with the runtime's fatal error.
TEST_F(Vm4Test, AWordNamingNoRoutineIsFatal)
{
    Script s(S);
    s.ops({op4::note, 1, 0x0104});
    s.plant(rom);
    effect(S);
    EXPECT_EXIT(frame(), ::testing::ExitedWithCode(5), "flow: no C for code address \\$000104 .*\\(C function \\$0053B4\\)");
}

// The kill frees the box (unlinked first) and the object, gives up the
// held frame once, and the list goes on with the object after it in the
// same pass, from the freed record's +6; nothing of the script after the
// kill runs, at whatever depth of subroutines and native calls it stood.
QZ_ROUTINE(0x000112, T_NativeKill, ()) { qz::flow::jump(0x005406); }

TEST_F(Vm4Test, KillFreesBoxFrameAndObjectAndEndsTheWholeTurn)
{
    struct Case {
        const char* what;
        bool box;
        std::function<void(Script&)> body;
    };
    const Case cases[] = {
        {"top level", false, [](Script& s) { s.ops({op4::kill, op4::note, 1}); }},
        {"top level, with a box", true, [](Script& s) { s.ops({op4::kill, op4::note, 1}); }},
        {"in a gosub", true,
         [](Script& s) { s.op(op4::gosub).rel("sub").ops({op4::note, 1, op4::ret}).label("sub").ops({op4::kill, op4::note, 2}); }},
        {"two gosubs down", false,
         [](Script& s) {
             s.op(op4::gosub).rel("sub").ops({op4::note, 1, op4::ret});
             s.label("sub").op(op4::gosub).rel("sub2").ops({op4::note, 2, op4::ret});
             s.label("sub2").ops({op4::kill, op4::note, 3});
         }},
        {"from a native call in a gosub", false,
         [](Script& s) {
             s.op(op4::gosub).rel("sub").ops({op4::note, 1, op4::ret});
             s.label("sub").op(op4::call_native).lng(0x000112).ops({op4::note, 2, op4::ret});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Script s(S);
        c.body(s);
        s.plant(rom);
        Script other(S + 0x200);
        other.ops({op4::note, 9, op4::ret});
        other.plant(rom);
        const std::uint32_t a = effect(S), b = effect(other.base());
        if (c.box) ram.put16(a + 20, std::uint16_t(linked_box()));
        const std::uint16_t box = ram.get16(a + 20);
        ram.put16(a + 32, 0x8123);
        const std::uint8_t before = free_count();
        const Cpu in;
        const RunResult r = run(k_run_list, in);
        EXPECT_EQ(tags(), (std::vector<std::uint16_t>{9}));
        EXPECT_EQ(r.cpu.a[7], in.a[7]);
        EXPECT_EQ(free_count(), before + (c.box ? 2 : 1));
        EXPECT_EQ(released(), (std::vector<std::uint16_t>{0x8123}));
        EXPECT_EQ(list(), (std::vector<std::uint32_t>{b}));
        EXPECT_EQ(ram.get16(k_enemy_box_head), std::uint16_t(k_enemy_box_tail)) << "box still linked";
        // The freed blocks go out again first: the object's, then its box.
        EXPECT_EQ(ram.get16(0xFFFFAD52), std::uint16_t(a));
        if (c.box) {
            EXPECT_EQ(ram.get16(a), box);
        }
    }
}

// On the effect spawn block the kill frees the box and the art and forgets
// them, but the block is in no list and no pool block: the main list and
// the pool keep what they had, and a second kill frees nothing again.
TEST_F(Vm4Test, KillOnTheSpawnBlockLeavesTheListAndThePool)
{
    Script s(S);
    s.ops({op4::kill, op4::note, 1});
    s.plant(rom);
    const std::uint32_t a = effect(S + 0x100);
    const std::uint32_t box = linked_box();
    ram.put16(k_spawn_block + 20, std::uint16_t(box)).put16(k_spawn_block + 32, 0x0042);
    ram.put16(k_spawn_block + 4, std::uint16_t(a)).put16(k_spawn_block + 6, std::uint16_t(a));
    const std::uint8_t before = free_count();
    const std::uint16_t head = ram.get16(0xFFFFAD52);
    Cpu in;
    in.a[4] = S;
    in.a[6] = k_spawn_block;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const RunResult r = run(op4::next, in);
        EXPECT_EQ(r.cpu.a[7], in.a[7]);
        EXPECT_TRUE(notes().empty());
        EXPECT_EQ(free_count(), before + 1);
        EXPECT_EQ(ram.get16(0xFFFFAD52), std::uint16_t(box));
        EXPECT_EQ(ram.get16(box), head);
        EXPECT_EQ(list(), (std::vector<std::uint32_t>{a}));
        EXPECT_EQ(ram.get16(k_spawn_block + 20), 0);
        EXPECT_EQ(ram.get16(k_spawn_block + 32), 0);
    }
    EXPECT_EQ(released(), (std::vector<std::uint16_t>{0x0042, 0x0000}));
}

// ReplaceSelf: the box leaves its list and the pool before the new
// script's first operation, which runs in the same turn with A5 = A6; the
// object keeps its place, frame, art and attributes.
TEST_F(Vm4Test, ReplaceSelfRestartsInPlaceWithANewScript)
{
    Script s(S);
    s.ops({op4::set_spawn_regs}).lng(1).lng(2).lng(3).lng(4).op(op4::replace_self).rel("").rel("new").rel("");
    s.ops({op4::note, 1});
    s.label("new").ops({op4::note, 2, op4::ret});
    s.plant(rom);
    const std::uint32_t a = effect(S), b = effect(S + 0x200);
    rom.put16(S + 0x200, op4::ret);
    const std::uint32_t box = linked_box();
    ram.put16(a + 20, std::uint16_t(box)).put16(a + 30, 0x1111).put16(a + 32, 0x2222).put16(a + 34, 0x3333);
    ram.put16(a + 36, 1).put8(a + 28, 0x44);
    const std::uint8_t before = free_count();
    frame();
    ASSERT_EQ(tags(), (std::vector<std::uint16_t>{2}));
    EXPECT_EQ(notes()[0].cpu.a[5], a);
    EXPECT_EQ(notes()[0].cpu.a[6], a);
    EXPECT_EQ(notes()[0].free_count, before + 1);
    EXPECT_EQ(ram.get16(k_enemy_box_head), std::uint16_t(k_enemy_box_tail));
    EXPECT_EQ(list(), (std::vector<std::uint32_t>{a, b}));
    EXPECT_EQ(ram.get32(a + 8), s.at("new"));
    EXPECT_EQ(ram.get16(a + 20), 0);
    EXPECT_EQ(ram.get16(a + 36), 0);
    EXPECT_EQ(ram.get32(a + 38), 1u);
    EXPECT_EQ(ram.get32(a + 50), 4u);
    EXPECT_EQ(ram.get16(a + 30), 0x1111);
    EXPECT_EQ(ram.get16(a + 32), 0x2222);
    EXPECT_EQ(ram.get16(a + 34), 0x3333);
    EXPECT_EQ(ram.get8(a + 28), 0x44);
}
