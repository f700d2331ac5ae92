// The run loop, calls, returns, jumps and interrupts, on test routines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/support/flow_host.h"
#include "tests/support/flow_reset.h"
#include "tests/support/game_fiber.h"

using qz::flow::g_regs;
using vt::test::FlowHost;
using vt::test::on_fiber;

namespace {
std::vector<std::uint32_t> g_trace;
std::uint32_t g_depth_goal;
}  // namespace

// A plain routine: counts in D0 and returns.
QZ_ROUTINE(0x001000, T_Count, (u32* d0))
{
    g_trace.push_back(0x1000);
    *d0 += 1;
}

// Pushes a continuation: its RTS runs T_Continuation, whose RTS returns.
QZ_ROUTINE(0x001100, T_PushContinuation, ())
{
    g_trace.push_back(0x1100);
    qz::flow::push_long(0x001200);
}

QZ_ROUTINE(0x001200, T_Continuation, ())
{
    g_trace.push_back(0x1200);
}

// Calls T_DropReturn through the runtime; the code after the call must not
// run, since the callee returns straight to this routine's caller.
QZ_ROUTINE(0x001300, T_CallsDropper, ())
{
    g_trace.push_back(0x1300);
    T_DropReturn();
    g_trace.push_back(0x13FF);
}

QZ_ROUTINE(0x001400, T_DropReturn, ())
{
    g_trace.push_back(0x1400);
    qz::flow::drop_return();
}

// Recurses through the runtime until D1 reaches the goal.
QZ_ROUTINE(0x001500, T_Nest, (u32* d1))
{
    if (*d1 < g_depth_goal) {
        ++*d1;
        T_Nest(d1);
    }
}

// Jumps to T_Count instead of returning; writes D2 back all the same.
QZ_ROUTINE(0x001600, T_JumpsAway, (u32* d2))
{
    *d2 = 0x600D;
    qz::flow::jump(0x001000);
}

// The level-6 handler: records SR and the frame, ends with RTE.
QZ_ROUTINE(0x001700, T_Vint, (u32* d5, u32* d6, u32* d7))
{
    *d5 = g_regs.sr;
    *d6 = FlowHost::read16(g_regs.a7);
    *d7 = FlowHost::read32(g_regs.a7 + 2);
    qz::flow::rte();
}

// A handler that calls a routine that performs the RTE.
QZ_ROUTINE(0x001800, T_VintCalls, ())
{
    T_RteInCall();
    g_trace.push_back(0x18FF);  // not reached: the RTE ends the handler
}

QZ_ROUTINE(0x001900, T_RteInCall, ())
{
    qz::flow::drop_return();
    qz::flow::rte();
}

// Ends without a return, a transfer or an RTE.
QZ_ROUTINE(0x001A00, T_NoRte, ()) { qz::flow::g_left = 1; }

// Interrupted at pc 0, returns to $FF000000: the same place on 24 bits.
QZ_ROUTINE(0x001C00, T_VintHighPc, ())
{
    FlowHost::write32(g_regs.a7 + 2, 0xFF000000);
    qz::flow::rte();
}

QZ_ROUTINE(0x001B00, T_ReturnsToStaleToken, ())
{
    qz::flow::set_return_address(qz::flow::k_token_base + 2 * 40);
}

QZ_ROUTINE(0x1E7D52, T_Highest, (u32* d0)) { *d0 = 0x1E7D52; }
QZ_ROUTINE(0x000300, T_Lowest, (u32* d0)) { *d0 = 0x300; qz::flow::rts(); }

namespace {

// Every test starts from the runtime's start-up state and leaves it so: the
// current C function, the run-loop record, the fatal hook and the unwind-log
// switch are process-wide.
class FlowFresh : public ::testing::Test {
protected:
    void SetUp() override { vt::test::reset_flow_state(); }
    void TearDown() override { vt::test::reset_flow_state(); }
};

class Flow : public FlowFresh {
protected:
    void SetUp() override
    {
        FlowFresh::SetUp();
        FlowHost::install();
        g_trace.clear();
    }
};

class Fatal : public FlowFresh {};

std::vector<std::uint8_t> flow_record()
{
    std::vector<std::uint8_t> r(qz::flow::state_bytes());
    qz::flow::state_save(r.data());
    return r;
}

template <class T> T field(const std::vector<std::uint8_t>& r, std::size_t off)
{
    T v;
    std::memcpy(&v, r.data() + off, sizeof v);
    return v;
}

}  // namespace

TEST_F(Flow, TableLookupCutsTo24BitsAndFindsBothEnds)
{
    EXPECT_EQ(qz_code_count, 15u);
    EXPECT_NE(qz::find_routine(0x000300), nullptr);
    EXPECT_NE(qz::find_routine(0x1E7D52), nullptr);
    EXPECT_EQ(qz::find_routine(0xAB001000), qz::find_routine(0x001000));
    EXPECT_EQ(qz::find_routine(0x001002), nullptr);
    EXPECT_EQ(qz::find_routine(0x001001), nullptr);
    on_fiber([] {
        qz::flow::call(0xFF1E7D52);
        EXPECT_EQ(g_regs.d[0], 0x1E7D52u);
    });
}

TEST_F(Flow, AddressWithoutRoutineIsFatalWithTheTableCount)
{
    EXPECT_EXIT(on_fiber([] { qz::flow::call(0x77001002); }), ::testing::ExitedWithCode(5),
                "^\\[rirur\\] flow: no C for code address \\$001002 \\(the bridge's table: 15 entries; "
                "R8: any other address is fatal\\) \\(C function \\$000000\\)\n$");
}

TEST_F(Flow, CallReturnsBalancedAndContinuationsRun)
{
    on_fiber([] {
        const std::uint32_t sp = g_regs.a7;
        qz::flow::call(0x001000);
        EXPECT_EQ(g_regs.d[0], 1u);
        EXPECT_EQ(g_regs.a7, sp);
        EXPECT_EQ(field<std::uint32_t>(flow_record(), 92), 0u);  // no pending return
        qz::flow::call(0x001100);
        EXPECT_EQ(g_regs.a7, sp);
    });
    EXPECT_EQ(g_trace, (std::vector<std::uint32_t>{0x1000, 0x1100, 0x1200}));
}

TEST_F(Flow, DroppedReturnUnwindsInnerCallAndBalancesOuter)
{
    on_fiber([] {
        const std::uint32_t sp = g_regs.a7;
        qz::flow::call(0x001300);
        EXPECT_EQ(g_regs.a7, sp);
        EXPECT_EQ(field<std::uint32_t>(flow_record(), 80), 0u);  // depth back to 0
    });
    EXPECT_EQ(g_trace, (std::vector<std::uint32_t>{0x1300, 0x1400}));
}

TEST_F(Flow, UnwindLogLineWhenAsked)
{
    EXPECT_EXIT(
        {
            setenv("QZ_UNWIND_LOG", "1", 1);
            on_fiber([] { qz::flow::call(0x001300); });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "\\[flow\\] unwind: call of \\$001400 from C \\$001300: rte 0, rts to \\$F00001, A7 \\$00800000 "
        "\\(call's \\$007FFFFC, returns to \\$F00003\\)\n");
}

TEST_F(Flow, NestingLimitAndTokens)
{
    // The 32,767th active call succeeds; one more is fatal.
    on_fiber([] {
        g_depth_goal = 32766;  // the outer call plus 32,766 nested ones
        g_regs.d[1] = 0;
        qz::flow::call(0x001500);
        EXPECT_EQ(g_regs.d[1], 32766u);
        EXPECT_EQ(g_regs.a7, 0x800000u);
    });
    // The highest token is below the stack of the deepest call.
    on_fiber([] {
        g_depth_goal = 2;
        g_regs.d[1] = 0;
        qz::flow::call(0x001500);
        EXPECT_EQ(FlowHost::read32(0x800000 - 4), 0xF00001u);
        EXPECT_EQ(FlowHost::read32(0x800000 - 8), 0xF00003u);
        EXPECT_EQ(FlowHost::read32(0x800000 - 12), 0xF00005u);
    });
    EXPECT_EXIT(on_fiber([] {
                    g_depth_goal = 32767;
                    g_regs.d[1] = 0;
                    qz::flow::call(0x001500);
                }),
                ::testing::ExitedWithCode(5),
                "^\\[rirur\\] flow: calls from C nested 32767 deep \\(C_DEPTH_MAX\\) \\(C function \\$001500\\)\n$");
}

TEST_F(Flow, JumpWritesBackWithoutReturn)
{
    on_fiber([] {
        g_regs.d[0] = 5;
        qz::flow::call(0x001600);
        EXPECT_EQ(g_regs.d[2], 0x600Du);
        EXPECT_EQ(g_regs.d[0], 6u);  // T_Count ran in place of the return
        EXPECT_EQ(g_regs.a7, 0x800000u);
    });
}

TEST_F(Flow, JumpOutsideRunLoopAndStaleTokenAreFatal)
{
    EXPECT_EXIT(qz::flow::jump(0x12345678), ::testing::ExitedWithCode(5),
                "flow: qz::jump\\(\\$345678\\) outside any run loop");
    EXPECT_EXIT(on_fiber([] { qz::flow::call(0x001B00); }), ::testing::ExitedWithCode(5),
                "flow: no C for code address \\$F00051");
}

TEST_F(Flow, InterruptFrameMaskAndRte)
{
    FlowHost::write32(0x78, 0x001700);
    on_fiber([] {
        g_regs.sr = 0x2000;
        qz::flow::interrupt(6, 0x00ABCDEF);
        EXPECT_EQ(g_regs.d[5], 0x2600u);
        EXPECT_EQ(g_regs.d[6], 0x2000u);
        EXPECT_EQ(g_regs.d[7], 0x00ABCDEFu);
        EXPECT_EQ(g_regs.sr, 0x2000);
        EXPECT_EQ(g_regs.a7, 0x800000u);
    });
}

TEST_F(Flow, RteInsideCallInsideHandlerEndsTheHandler)
{
    FlowHost::write32(0x70, 0x001800);
    on_fiber([] {
        g_regs.sr = 0x2300;
        qz::flow::interrupt(4, 0);
        EXPECT_EQ(g_regs.sr, 0x2300);
        EXPECT_EQ(g_regs.a7, 0x800000u);
        auto r = flow_record();
        EXPECT_EQ(field<std::uint32_t>(r, 84), 0u);  // s_irq
        EXPECT_EQ(field<std::uint32_t>(r, 96), 0u);  // s_rte restored
    });
    EXPECT_TRUE(g_trace.empty());
}

TEST_F(Flow, InterruptPcComparedOn24Bits)
{
    FlowHost::write32(0x78, 0x001C00);
    on_fiber([] {
        qz::flow::interrupt(6, 0);
        EXPECT_EQ(g_regs.a7, 0x800000u);
    });
}

TEST_F(Flow, HandlerWithoutRteAndRteOutsideInterruptAreFatal)
{
    FlowHost::write32(0x78, 0x001A00);
    EXPECT_EXIT(on_fiber([] { qz::flow::interrupt(6, 0); }), ::testing::ExitedWithCode(5),
                "flow: the interrupt handler \\$001A00 returned without RTE \\(level 6\\)");
    EXPECT_EXIT(on_fiber([] {
                    FlowHost::write16(0x800000, 0x2700);
                    FlowHost::write32(0x800002, 0x123456);
                    qz::flow::rte();
                }),
                ::testing::ExitedWithCode(5),
                "flow: an RTE outside an interrupt \\(to \\$123456 with SR \\$2700\\)");
}

TEST_F(Flow, RamCodeHookAndEntryHook)
{
    static std::vector<std::uint32_t> seen;
    seen.clear();
    FlowHost::install(
        0x800000, [](std::uint32_t a) { seen.push_back(a); },
        [](std::uint32_t a) {
            seen.push_back(0xC0DE0000 | (a & 0xFFFF));
            return qz::flow::rts(), 1;
        });
    on_fiber([] {
        qz::flow::call(0x001000);
        qz::flow::call(0xFFE560);
    });
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x1000, 0xC0DEE560}));
    // At $FEFFFF and below the hook is never asked.
    EXPECT_EXIT(on_fiber([] { qz::flow::call(0xFEFFF0); }), ::testing::ExitedWithCode(5),
                "no C for code address \\$FEFFF0");
}

TEST_F(Flow, StateRecordLayoutAndRoundTrip)
{
    for (int i = 0; i < 8; ++i) g_regs.d[i] = 0x11110000u + i;
    for (int i = 0; i < 7; ++i) g_regs.a[i] = 0x22220000u + i;
    g_regs.a7 = 0x00FFFE00;
    g_regs.sr = 0x2704;
    g_regs.usp = 0x12345678;
    qz::g_fn_current = 0x009BF0;
    auto r = flow_record();
    ASSERT_EQ(r.size(), 112u);
    EXPECT_EQ(field<std::uint32_t>(r, 0), 0x11110000u);
    EXPECT_EQ(field<std::uint32_t>(r, 56), 0x22220006u);
    EXPECT_EQ(field<std::uint32_t>(r, 60), 0x00FFFE00u);
    EXPECT_EQ(field<std::uint16_t>(r, 64), 0x2704);
    EXPECT_EQ(field<std::uint32_t>(r, 68), 0x12345678u);
    EXPECT_EQ(field<std::uint32_t>(r, 108), 0x009BF0u);
    // Load then save gives the same bytes; the branch copy restores too.
    std::vector<std::uint8_t> other = r;
    other[80] = 7;
    other[100] = 0x34;
    qz::flow::state_load(other.data());
    EXPECT_EQ(flow_record(), other);
    qz::flow::state_load(r.data());
    qz::flow::branch_save();
    g_regs.d[3] = 0;
    qz::g_fn_current = 0;
    qz::flow::branch_restore();
    EXPECT_EQ(flow_record(), r);
}

TEST_F(Fatal, LineCutHookOnceAndExitStatus)
{
    const std::string long_text(600, 'x');
    EXPECT_EXIT(
        {
            qz::g_fn_current = 0x12ABCDEF;
            qz::fatal("%s", long_text.c_str());
        },
        ::testing::ExitedWithCode(5), "^\\[rirur\\] x{511} \\(C function \\$ABCDEF\\)\n$");
    // The hook runs once, even when it fails itself.
    EXPECT_EXIT(
        {
            qz::g_fatal_hook = [] {
                std::fputs("hook\n", stderr);
                qz::fatal("inner %d", 2);
            };
            qz::fatal("outer %d", 1);
        },
        ::testing::ExitedWithCode(5),
        "^\\[rirur\\] outer 1 \\(C function \\$000000\\)\nhook\n\\[rirur\\] inner 2 \\(C function \\$000000\\)\n$");
}
