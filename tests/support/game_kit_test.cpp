// The game test kit on routines of its own: runs with their stops, the call
// log, V-int waits with pads, RAM stubs, the port trace and the register
// comparison, and the hook fakes.
#include <gtest/gtest.h>

#include "enhance/widescreen.h"
#include "machine/machine.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "runtime/kestron_platform.h"
#include "tests/support/game_kit.h"

using namespace vt::test;
using qz::flow::g_regs;

namespace {
std::vector<std::uint16_t> g_vint_pads;  // pad 1 as each V-int handler saw it
}  // namespace

// Adds 1 to D0, reads a port (0 after power-on), writes two; jumps on to $002100 when D1 is set.
QZ_ROUTINE(0x002000, K_Work, (u32* d0, u32 d1))
{
    *d0 += 1;
    hw::port_read8(0xA10009);
    hw::port_write32(0xC00004, 0x40000000);
    hw::port_write16(0xC00000, 0x1234);
    if (d1) qz::flow::jump(0x002100);
}

QZ_ROUTINE(0x002100, K_Elsewhere, ()) {}

// A frame loop: frame end, then the routine in D2 (a RAM stub), for ever.
QZ_ROUTINE(0x002200, K_Loop, (u32 d2))
{
    for (;;) {
        K_FrameEnd();
        qz::flow::call(d2);
    }
}

QZ_ROUTINE(0x009BF0, K_FrameEnd, ()) { qz::flow::irq_wait(); }

QZ_ROUTINE(0x002300, K_VInt, ())
{
    g_vint_pads.push_back(g_machine.pads[0]);
    qz::flow::rte();
}

// Carries on as an actor script would: the continuation $002100 pushed.
QZ_ROUTINE(0x002400, K_Script, ()) { qz::flow::jump_script(0x002000, 0x002100); }

TEST(GameKitCpu, SameCpuNamesWhatDiffers)
{
    Cpu want, got;
    EXPECT_TRUE(same_cpu(want, got));
    got.d[3] = 5;
    got.a[7] -= 4;
    got.cc("-N-V-");
    want.cc("--Z--");
    const ::testing::AssertionResult r = same_cpu(want, got);
    EXPECT_FALSE(r);
    EXPECT_STREQ(r.message(),
                 "registers differ:\n  D3 $00000005, want $00000000\n  A7 $00FFFDFC, want $00FFFE00\n"
                 "  SR $270A (-N-V-), want $2704 (--Z--)");
}

TEST(GameKitPorts, LinesFoldRunsOfEqualAccesses)
{
    const std::vector<PortAccess> t = {{0xC00004, 32, true, 0x40000000},
                                       {0xC00000, 16, true, 0},
                                       {0xC00000, 16, true, 0},
                                       {0xC00000, 16, true, 1},
                                       {0xA10003, 8, false, 0x7F}};
    EXPECT_EQ(port_lines(t), "W32 C00004 40000000\nW16 C00000 0000 x2\nW16 C00000 0001\nR8 A10003 7F\n");
}

class GameKit : public GameTest {};

TEST_F(GameKit, RunsARoutineAndLogsItsCallsAndPorts)
{
    Cpu in;
    in.d[0] = 41;
    RunResult r = run(0x002000, in);
    EXPECT_EQ(r.end, End::returned);
    Cpu want = in;
    want.d[0] = 42;
    EXPECT_TRUE(same_cpu(want, r.cpu));
    EXPECT_EQ(calls(), std::vector<std::uint32_t>{0x002000});
    EXPECT_EQ(port_lines(), "R8 A10009 00\nW32 C00004 40000000\nW16 C00000 1234\n");

    in.d[1] = 1;  // the jump: the stop comes before the target runs
    r = run(0x002000, in, stop_at(0x002100));
    EXPECT_EQ(r.end, End::address);
    EXPECT_EQ(r.at, 0x002100u);
    EXPECT_EQ(calls(), (std::vector<std::uint32_t>{0x002000, 0x002100}));

    // jump_script: the continuation runs after the target returns.
    r = run(0x002400);
    EXPECT_EQ(r.end, End::returned);
    EXPECT_EQ(calls(), (std::vector<std::uint32_t>{0x002400, 0x002000, 0x002100}));
    EXPECT_EQ(r.cpu.a[7], k_test_stack);

    // A RAM stub that jumps on ends there, without its own return.
    ram_stub(0xFF1100, [] { qz::flow::jump(0x002100); });
    r = run(0xFF1100);
    EXPECT_EQ(r.end, End::returned);
    EXPECT_EQ(calls(), std::vector<std::uint32_t>{0x002100});
    EXPECT_EQ(r.cpu.a[7], k_test_stack);

    log_calls(false);
    run(0x002400);
    EXPECT_TRUE(calls().empty());
}

// V-int waits raise level 6 when the chip and the mask let it through, with
// the next pads of the list; RAM stubs run and return; a run stops at its
// n-th sync point or wait.
TEST_F(GameKit, DrivesVintsWithPadsAndStubs)
{
    rom.put32(0x78, 0x002300);
    hw::port_write16(0xC00004, 0x8164);  // display and V-int on
    g_vint_pads.clear();
    int stub_runs = 0;
    ram_stub(0xFF1000, [&] { ++stub_runs; });
    pads_per_vint({{0x0001, 0}, {0x0080, 0}});
    Cpu in;
    in.d[2] = 0xFF1000;
    in.sr = 0x2000;
    RunResult r = run(0x002200, in, stop_at_sync(4));
    EXPECT_EQ(r.end, End::sync_point);
    EXPECT_EQ(sync_points(), 4);
    EXPECT_EQ(vint_waits(), 3);
    EXPECT_EQ(stub_runs, 3);
    EXPECT_EQ(g_vint_pads, (std::vector<std::uint16_t>{0x0001, 0x0080, 0x0080}));
    EXPECT_EQ(calls_of(0x002300), 3);
    EXPECT_EQ(calls_of(0xFF1000), 0);  // RAM code is not a routine: not entered through the table

    // Masked: the waits take no interrupt.
    in.sr = 0x2600;
    r = run(0x002200, in, stop_at_vint(3));
    EXPECT_EQ(r.end, End::vint_wait);
    EXPECT_EQ(vint_waits(), 3);
    EXPECT_EQ(calls_of(0x002300), 0);

    // Raised directly: the handler runs to its RTE.
    rom.install();
    r = run_interrupt(6, in);
    EXPECT_EQ(r.end, End::returned);
    EXPECT_EQ(calls(), std::vector<std::uint32_t>{0x002300});
    EXPECT_TRUE(same_cpu(in, r.cpu));
}

TEST_F(GameKit, HookFakesRecordAndAnswer)
{
    hooks.draw_on = true;
    hooks.hud_kind = 5;
    EXPECT_TRUE(ws_draw_on());
    EXPECT_EQ(ws_hud_direct_kind(), 5);
    const WsMarginPiece piece{-3, 40, 0x05, 1, 0xF800, 0x123456};
    ws_draw_piece(&piece);
    spr_host_list_refused(1, 0x1DDB60, -8, 9, 0x8123, 7);
    hooks.place_left = 12;
    hooks.win_right = 40;
    EXPECT_EQ(ws_place_left(), 12);
    EXPECT_EQ(ws_win_right(), 40);
    EXPECT_EQ(ws_area_left(), 0);
    ws_note_place(3, unsigned(-20), -12, 0xFFB000, 0x12ABCD);
    EXPECT_EQ(hooks.calls, (std::vector<HookCall>{{"ws_draw_on", {}},
                                                  {"ws_hud_direct_kind", {}},
                                                  {"ws_draw_piece", {-3, 40, 5, 1, 0xF800, 0x123456}},
                                                  {"spr_host_list_refused", {1, 0x1DDB60, -8, 9, 0x8123, 7}},
                                                  {"ws_place_left", {}},
                                                  {"ws_win_right", {}},
                                                  {"ws_area_left", {}},
                                                  {"ws_note_place", {3, -20, -12, 0xFFB000, 0x12ABCD}}}));
    {
        HookFakes inner;
        spr_host_cover();
        EXPECT_EQ(inner.names(), std::vector<std::string>{"spr_host_cover"});
    }
    spr_host_cover();  // the outer fakes again
    EXPECT_EQ(hooks.names().back(), "spr_host_cover");
}

TEST_F(GameKit, FatalLineIsExact)
{
    EXPECT_EXIT(run(0x002500), ::testing::ExitedWithCode(5),
                fatal_exactly("flow: no C for code address $002500 (the bridge's table: 6 entries; R8: any other "
                              "address is fatal)",
                              0));
}
