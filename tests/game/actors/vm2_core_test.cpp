// The interpreter's core on synthetic scripts: the turn and its registers,
// the yields, the word skip, RAM-code operations, the passages between
// script and native code, yields from inside gosubs and native routines, a
// long turn's stack depth and allocations, and bad scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "game/actors/actors.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/support/vm2_fixture.h"

using namespace vt::test;

namespace {

std::atomic<long> g_allocations{0};

constexpr u32 k_native_yield = k_vm2_free_op + 0x08;
constexpr u32 k_native_deep = k_vm2_free_op + 0x0A;
constexpr u32 k_count_pass = k_vm2_free_op + 0x06;

// What the counting operation saw of its passes.
struct Passes {
    long count = 0;
    std::uintptr_t frame_min = ~std::uintptr_t(0), frame_max = 0;
    long allocations_at_2 = 0, allocations_at_end = 0;
} g_passes;

constexpr long k_passes = 65536;

}  // namespace

// Every allocation of the test program is counted.
void* operator new(std::size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Kept out of line: inlined into a new-expression, the malloc/free pair
// reads to gcc as a mismatched allocation.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// Native code that ends the turn from where it is.
QZ_ROUTINE(0x000108, T_NativeYield, ()) { qz::flow::jump(0x000822); }
// The same one call further down.
QZ_ROUTINE(0x00010A, T_NativeDeep, ()) { qz::flow::call(k_native_yield); }

// Counts its passes and notes the host stack at each; ends the turn with a
// yield at the last.
QZ_ROUTINE(0x000106, T_CountPass, (u32* a2))
{
    Passes& p = g_passes;
    const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    p.frame_min = std::min(p.frame_min, frame);
    p.frame_max = std::max(p.frame_max, frame);
    if (++p.count == 2) p.allocations_at_2 = g_allocations.load();
    if (p.count < k_passes) return vm2_dispatch(a2);
    p.allocations_at_end = g_allocations.load();
    qz::flow::jump(0x000822);
}

namespace {

constexpr u32 S = k_script_rom;

}  // namespace

TEST_F(Vm2Test, TurnLoadsTheBlocksFromTheHandlesAndStartsAtTheResumeAddress)
{
    struct Case {
        u16 motion, block, sprite;
        u16 sr_in, sr_out;  // the yield sets Z, clears N, V and C and keeps X
    };
    const Case cases[] = {
        {u16(actor.motion), u16(actor.block), u16(actor.sprite), 0x271F, 0x2714},
        {0xB0D8, u16(actor.block), 0x0000, 0x270B, 0x2704},
        {0x0000, 0xB0D8, 0xB0D8, 0x2010, 0x2014},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.motion);
        SetUp();
        ram.put16(actor.obj + 8, c.motion).put16(actor.obj + 10, c.block).put16(actor.obj + 12, c.sprite);
        const u32 block = vm2_handle(c.block);
        ram.put32(block + 42, S);
        script(S, {op2::yield});
        // D0-D7, A0 and A1 as the caller left them; A2-A5 anything, even
        // values that are no address.
        Cpu in = actor_cpu();
        for (int i = 0; i < 8; ++i) in.d[i] = 0x11111111u * u32(i + 1);
        in.a[0] = 0xA0A0A0A0;
        in.a[1] = 0xA1A1A1A1;
        in.a[2] = 0x12345678;
        in.a[3] = in.a[4] = in.a[5] = 0xDEADBEEF;
        in.sr = c.sr_in;
        const Vm2Turn t = turn(in);
        Cpu want = in;
        want.d[0] = 0;
        want.a[0] = 0x000822;
        want.a[2] = S + 2;
        want.a[3] = vm2_handle(c.motion);
        want.a[4] = block;
        want.a[5] = vm2_handle(c.sprite);
        want.sr = c.sr_out;
        EXPECT_TRUE(same_cpu(want, t.run.cpu));
        EXPECT_EQ(ram.get32(block + 42), S + 2);
        EXPECT_EQ(ram.get32(0xFFDEC2), in.a[7] - 4);  // the call's return address is at the mark
    }
}

TEST_F(Vm2Test, YieldsEndTheTurnAndSetWhereTheNextStarts)
{
    struct Case {
        const char* what;
        std::vector<u16> words;
        u32 resume;
    };
    const Case cases[] = {
        {"Yield: the word after it", {op2::yield}, S + 2},
        {"YieldAgain: as it was", {op2::yield_again}, S},
        {"YieldGoto 0: its own offset word", {op2::yield_goto, 0x0000}, S + 2},
        {"YieldGoto: counted from the offset word", {op2::skip_word, 0, op2::yield_goto, 0xFFFC}, S + 2},
        {"SetResume, YieldAgain", {op2::set_resume, 0x0010, op2::yield_again}, S + 0x12},
        {"SetResume, then Yield stores its own", {op2::set_resume, 0x0010, op2::yield}, S + 6},
        {"SetResumeHere, YieldAgain", {op2::skip_word, 0, op2::set_resume_here, op2::yield_again}, S + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        script(S, c.words);
        resume_at(S);
        Cpu in = actor_cpu();
        in.d[0] = 0x12345678;
        const Vm2Turn t = turn(in);
        EXPECT_TRUE(t.yielded()) << "D0 $" << std::hex << t.d0 << ", A7 balance " << std::dec << t.a7_balance;
        EXPECT_EQ(t.resume, c.resume);
    }
}

// The word after $07E4 is never fetched; a word of $8000 or more runs RAM
// code at $FF8000 and above. A stretch after SetResumeHere runs once a turn.
TEST_F(Vm2Test, SkipWordAndRamOperations)
{
    std::vector<u32> a0_seen;
    vm2_ram_op(0xFF8010, [&] { a0_seen.push_back(qz::flow::g_regs.a[0]); });
    script(S, {op2::skip_word, 0xFFFF, op2::set_resume_here, 0x8010, op2::yield_again});
    resume_at(S);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(turn().yielded());
    EXPECT_EQ(ram.get32(actor.block + 42), S + 6);
    // A0 names what a binding dispatch went to: SkipWord's dispatch in the
    // first turn (SetResumeHere leaves A0), the turn's own in the next.
    EXPECT_EQ(a0_seen, (std::vector<u32>{0x000818, 0xFF8010, 0xFF8010}));
}

// Native code entered by Native goes back into script with jump_script:
// the pushed address is taken off again, and the script runs from ROM or
// from either view of work RAM.
TEST_F(Vm2Test, NativeCodeEntersScriptsInRomAndBothRamViews)
{
    for (const u32 s : {S, 0x00FF9000u, 0xFFFF9000u}) {
        SCOPED_TRACE(s);
        SetUp();
        constexpr u32 code = 0xFFFF8100;
        script(code, {op2::native});
        script(s, {op2::yield});
        u32 a2_native = 0, a7_native = 0;
        ram_stub(code + 2, [&] {
            a2_native = qz::flow::g_regs.a[2];
            a7_native = qz::flow::stack_pointer();
            qz::flow::jump_script(0x0007FE, s);
        });
        resume_at(code);
        const Vm2Turn t = turn();
        ASSERT_TRUE(t.yielded());
        ASSERT_EQ(t.yields.size(), 1u);
        EXPECT_EQ(a2_native, code + 2);                    // its own entry
        EXPECT_EQ(t.yields[0].a[7], a7_native);            // the stack as before the jump
        EXPECT_EQ(t.yields[0].a[2], (s & 0xFFFFFF) + 2);   // after the first dispatch
        EXPECT_EQ(t.resume, (s & 0xFFFFFF) + 2);

        // A turn resumed there keeps the address's form.
        resume_at(s);
        EXPECT_EQ(turn().resume, s + 2);
    }
}

// A yield at any depth returns to the turn's caller with the stack at the
// turn's mark: gosub returns and native frames are dropped, and the next
// turn goes on from the yield.
TEST_F(Vm2Test, YieldsAndKillsInsideGosubsAndNativeRoutinesEndTheTurn)
{
    constexpr u32 G = S + 0x40;
    struct Case {
        const char* what;
        std::vector<u16> main, sub;  // sub at G
        bool killed;
        u32 resume;                  // after the first turn (a yield)
    };
    const Case cases[] = {
        {"yield in a gosub", {op2::gosub, u16(G - (S + 2)), op2::yield}, {op2::yield, op2::yield}, false, G + 2},
        {"yield in a native routine", {op2::call_native, 0x0000, u16(k_native_yield), op2::yield}, {}, false, S + 6},
        {"yield two calls down", {op2::call_native, 0x0000, u16(k_native_deep), op2::yield}, {}, false, S + 6},
        {"kill in a gosub", {op2::gosub, u16(G - (S + 2)), op2::yield}, {0x8020}, true, S},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ram_stub(0xFF8020, vm2_end_turn_killed);
        script(S, c.main);
        script(G, c.sub);
        resume_at(S);
        const Cpu in = actor_cpu();
        const Vm2Turn t = turn(in);
        EXPECT_EQ(t.killed(), c.killed);
        EXPECT_EQ(t.yielded(), !c.killed);
        EXPECT_EQ(ram.get32(0xFFDEC2), in.a[7] - 4);
        EXPECT_EQ(t.resume, c.resume);
        if (c.killed) continue;
        // The next turn starts there with nothing of the last on the stack.
        const Vm2Turn next = turn(in);
        ASSERT_TRUE(next.yielded());
        ASSERT_FALSE(next.yields.empty());
        EXPECT_EQ(next.yields[0].a[7], in.a[7] - 4);
        EXPECT_EQ(next.resume, c.resume + 2);
    }
}

// A Goto back-edge of 65,536 passes in one turn: every operation ends in a
// jump, so the host stack stays where it was and nothing is allocated.
TEST_F(Vm2Test, LongTurnKeepsItsStackDepthAndAllocatesNothing)
{
    g_passes = Passes{};
    log_calls(false);
    script(S, {u16(k_count_pass), op2::go_to, 0xFFFC});
    resume_at(S);
    const Vm2Turn t = turn();
    EXPECT_TRUE(t.yielded());
    EXPECT_EQ(g_passes.count, k_passes);
    EXPECT_EQ(g_passes.frame_min, g_passes.frame_max);
    EXPECT_EQ(g_passes.allocations_at_end, g_passes.allocations_at_2);
    EXPECT_EQ(t.resume, S + 2);
}

// Bad scripts end the run with the runtime's fatal line (exit status 5),
// named after the routine that was running.
TEST_F(Vm2Test, BadScriptsAreFatal)
{
    const std::string table = std::to_string(qz_code_count);
    auto no_code = [&](const char* where) {
        return std::string("flow: no C for code address $") + where + " (the bridge's table: " + table +
               " entries; R8: any other address is fatal)";
    };
    struct Case {
        const char* what;
        u32 resume;
        std::vector<u16> words;  // at S
        u16 block_handle;
        std::string message;
        u32 function;
    };
    const Case cases[] = {
        {"a word with no routine", S, {op2::skip_word, 0, 0x0102}, u16(actor.block), no_code("000102"), 0},
        {"a RAM word with no code", S, {0x9000}, u16(actor.block), no_code("FF9000"), 0},
        {"a null resume address", 0, {}, u16(actor.block), "a read through a null reference (+$0000)", 0x0007D2},
        {"a foreign resume address", 0x00400000, {}, u16(actor.block),
         "qz::host: $00400000 is not a work-RAM or ROM address", 0x0007D2},
        {"no script block", S, {}, 0, "a read through a null reference (+$002A)", 0x0007D2},
        {"a foreign jump", S, {op2::goto_abs, 0x0100, 0x0000}, u16(actor.block),
         "qz::host: $01000000 is not a work-RAM or ROM address", 0x002D1A},
        {"a stray Return", S, {op2::ret}, u16(actor.block), "qz::host: $00F00001 is not a work-RAM or ROM address",
         0x002D2A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        script(S, c.words);
        resume_at(c.resume);
        ram.put16(actor.obj + 10, c.block_handle);
        EXPECT_EXIT(turn(), ::testing::ExitedWithCode(5), fatal_exactly(c.message, c.function));
    }
}
