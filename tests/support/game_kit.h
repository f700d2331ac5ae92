// The shared kit for tests of the game's routines: a routine run by its
// 68000 address on the test fiber through the runtime, with the registers
// set before and compared after; the calls it made, its port traffic and the
// video chip's memories; V-int waits with pads per wait; code stubs in work
// RAM; and the death-test line.
//
// A test program of game units (vt_add_game_test) stands in for a game
// routine of a unit it does not list by defining QZ_ROUTINE with the
// routine's address, name and binding (the generator refuses any other).
// Work-RAM code is stood in with ram_stub. The data a routine reads is
// planted with RomBuilder (see rom_plants.h) and Ram.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/hook_fakes.h"
#include "tests/support/ram_fixture.h"
#include "tests/support/rom_builder.h"

namespace vt::test {

inline constexpr std::uint32_t k_frame_end = 0x009BF0;  // the frame's sync point
inline constexpr std::uint32_t k_test_stack = 0x00FFFE00;

// The 68000 registers as a test sets them before a run and compares them
// after it.
struct Cpu {
    std::uint32_t d[8] = {};
    std::uint32_t a[8] = {0, 0, 0, 0, 0, 0, 0, k_test_stack};  // a[7]: the stack pointer
    std::uint16_t sr = 0x2700;
    std::uint32_t usp = 0;

    // Sets the five condition codes from "XNZVC", a '-' for a clear flag
    // ("--Z--": Z set, the others clear).
    Cpu& cc(const char* xnzvc);
};

// The five condition-code bits of "XNZVC" (as Cpu::cc reads it), for
// comparing with sr & $1F.
inline std::uint16_t ccr_of(const char* xnzvc) { return Cpu{}.cc(xnzvc).sr & 0x1F; }

// The register file as it is now (for a stand-in or a hook during a run).
Cpu cpu_now();

// Every register and the five condition codes in one expectation, naming
// only what differs: EXPECT_TRUE(same_cpu(want, run.cpu)).
::testing::AssertionResult same_cpu(const Cpu& want, const Cpu& got);

// When a run stops besides its routine's return. Each stop happens before
// the routine or wait it names runs.
struct Stops {
    std::uint32_t address = ~0u;  // control reaching this address
    int sync_point = 0;           // the n-th entry of $009BF0 outside an interrupt
    int vint_wait = 0;            // the n-th V-int wait
    std::function<bool(std::uint32_t)> when;  // any entry the test picks
};

inline Stops stop_at(std::uint32_t address)
{
    Stops s;
    s.address = address;
    return s;
}
inline Stops stop_at_sync(int n)
{
    Stops s;
    s.sync_point = n;
    return s;
}
inline Stops stop_at_vint(int n)
{
    Stops s;
    s.vint_wait = n;
    return s;
}
inline Stops stop_when(std::function<bool(std::uint32_t)> when)
{
    Stops s;
    s.when = std::move(when);
    return s;
}

enum class End { returned, address, sync_point, vint_wait, when };

struct RunResult {
    Cpu cpu;  // as the run left the registers
    End end;
    std::uint32_t at;  // the address it stopped at (0 for a V-int wait)
};

// Runs the routine at a 68000 address as a JSR would (the runtime's call,
// so jumps, drops, jump_script and interrupts behave), on the test fiber
// over the machine's bus and the arena, until it returns or a stop comes.
// Its calls, port accesses, V-int waits and sync points are logged from the
// start of the run.
RunResult run_routine(std::uint32_t address, const Cpu& in = {}, const Stops& stops = {});
// Raises an interrupt level (its handler from the ROM vector at $60 + 4 x
// level) as the machine does, and runs the handler to its RTE.
RunResult run_interrupt(int level, const Cpu& in = {}, const Stops& stops = {});

// The run's calls: every routine entered, in order (interrupt handlers and
// RAM stubs too).
const std::vector<std::uint32_t>& calls();
int calls_of(std::uint32_t address);
// Whether runs log the routines they enter (on after kit_reset): off for a
// run that must allocate nothing however many routines it enters.
void log_calls(bool on);
// Entries of $009BF0 outside an interrupt, and V-int waits.
int sync_points();
int vint_waits();

// Pads for the next V-int waits, one pair each (player 1, player 2); once
// they run out the last pair stays. Each wait restarts the six-button
// sequence, as a frame does, and goes through the machine's V-int wait
// (level 6 when enabled and unmasked; the picture only with nm_set_render).
void pads_per_vint(std::vector<std::pair<std::uint16_t, std::uint16_t>> pads);

// Code in work RAM: when control reaches the address, the body runs, then
// an RTS (or an RTE), unless the body transferred control itself (a jump).
// $FFE560 without a stub goes to the game's RAM-code handler.
void ram_stub(std::uint32_t address, std::function<void()> body, bool rte = false);

// Every access of the run through the six port functions, in order.
struct PortAccess {
    std::uint32_t address;
    int bits;
    bool write;
    std::uint32_t value;
};
const std::vector<PortAccess>& port_trace();
// One access as a line "W32 C00004 40000000".
std::string port_line(const PortAccess& access);
// The trace as such lines, runs of equal accesses folded into one line with
// " x<count>".
std::string port_lines();
std::string port_lines(const std::vector<PortAccess>& trace);

// The video chip's memories and registers as the machine model holds them.
std::uint16_t vram_word(std::uint32_t address);
std::uint16_t cram(int index);
std::uint16_t vsram(int index);
std::uint8_t vdp_reg(int index);
// The first address in [from, to) whose word is not the value; to if none.
std::uint32_t vram_first_not(std::uint32_t from, std::uint32_t to, std::uint16_t value);

// The exact stderr of a fatal end: "[rirur] <message> (C function $XXXXXX)"
// and nothing else but the sound report printed at exit, as a death-test
// regular expression.
std::string fatal_exactly(const std::string& message, std::uint32_t function);

// Forgets the log, the stubs and the pads of earlier runs.
void kit_reset();

// A test of game routines: work RAM cleared, the machine powered on without
// rendering, the kit reset and the display-enhancement hooks faked. Runs
// install `rom` first. Death tests run in a fresh process.
class GameTest : public RamTest {
protected:
    void SetUp() override;
    RunResult run(std::uint32_t address, const Cpu& in = {}, const Stops& stops = {});

    RomBuilder rom;
    HookFakes hooks;
};

}  // namespace vt::test
