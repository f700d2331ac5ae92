/*
 * Runs game routines and interrupts on the test fiber against the runtime. Its hooks log routine
 * entries, trace port accesses, feed scripted pads at each V-int wait and route chosen RAM-code
 * addresses to test stubs. A run ends when a hook throws Stop. The process-wide Kit is cleared of
 * its log, trace and counters at each run, while pads and stubs stay until kit_reset. Each run
 * returns how it ended, where, and the registers at that point.
 */
#include "tests/support/game_kit.h"

#include <cstdio>
#include <deque>
#include <map>

#include "machine/machine.h"
#include "machine/machine_internal.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "runtime/hint_raster.h"
#include "runtime/kestron_platform.h"
#include "sound/event_queue.h"
#include "tests/support/game_fiber.h"

namespace vt::test {

namespace {

// rte selects whether a stub that does not jump finishes with rte or rts.
struct RamStub {
    std::function<void()> body;
    bool rte;
};

// What the kit keeps from the start of a run.
struct Kit {
    Stops stops;
    std::vector<std::uint32_t> calls;
    std::vector<PortAccess> trace;
    std::deque<std::pair<std::uint16_t, std::uint16_t>> pads;
    std::map<std::uint32_t, RamStub> stubs;
    int sync_points = 0, vint_waits = 0;
    // With this off, entries are no longer recorded, but stops still apply.
    bool log = true;

    // A run's log starts empty.
    void new_run(const Stops& s)
    {
        stops = s;
        calls.clear();
        trace.clear();
        sync_points = vint_waits = 0;
    }
};

Kit& kit()
{
    static Kit k;
    return k;
}

// Thrown by the hooks to end a run; the runtime's loops and adapters let it
// through and unlink themselves.
struct Stop {
    // Says which condition ended the run; at is the address that triggered it, or 0 for a V-int
    // wait stop.
    End end;
    std::uint32_t at;
};

void on_port(std::uint32_t address, int bits, bool write, std::uint32_t value)
{
    kit().trace.push_back({address, bits, write, value});
}

void on_entry(std::uint32_t address)
{
    Kit& k = kit();
    if (k.log) k.calls.push_back(address);
    // The stop address throws before nm_entry and the when test run.
    if (address == k.stops.address) throw Stop{End::address, address};
    // k_frame_end outside any V-int is the sync point and does not go to nm_entry; inside a V-int
    // it is handled as an ordinary entry.
    if (address == k_frame_end && g_platform.vint_depth == 0) {
        // The sync point: counted here, where the frame run would switch
        // to the host.
        ++k.sync_points;
        g_platform.hw_reads = 0;
        // A sync_point of 0 sets no limit; with 2, the run stops at the second frame end.
        if (k.stops.sync_point && k.sync_points >= k.stops.sync_point) throw Stop{End::sync_point, address};
    } else {
        nm_entry(address);
    }
    if (k.stops.when && k.stops.when(address)) throw Stop{End::when, address};
}

void on_irq_wait()
{
    Kit& k = kit();
    ++k.vint_waits;
    // The throw comes before the pads and nm_wait_vint, so the wait that reaches the limit does
    // not happen.
    if (k.stops.vint_wait && k.vint_waits >= k.stops.vint_wait) throw Stop{End::vint_wait, 0};
    // One scripted pad pair is used per wait; once the queue is empty, none are set.
    if (!k.pads.empty()) {
        nm_set_pads(k.pads.front().first, k.pads.front().second);
        k.pads.pop_front();
    }
    pads_frame_step();
    g_platform.vint_waits = 0;  // every wait opens its own interval: no scripted pads
    nm_wait_vint();
}

int on_ram_code(std::uint32_t address)
{
    // Stubs are keyed by the 24-bit address; any other address goes to qz_ram_code.
    auto it = kit().stubs.find(address & 0xFFFFFF);
    if (it == kit().stubs.end()) return qz_ram_code(address);
    // The body runs as a routine does: its own jump ends it without the
    // return.
    const std::uint32_t left = qz::flow::g_left;
    // g_left is zeroed so that a jump made by the body shows as nonzero, then put back so an outer
    // value survives.
    qz::flow::g_left = 0;
    it->second.body();
    const bool jumped = qz::flow::g_left != 0;
    qz::flow::g_left = left;
    // A jump has already moved control, so no return is added.
    if (jumped) return 1;
    if (it->second.rte)
        qz::flow::rte();
    else
        qz::flow::rts();
    return 1;
}

// Runs go on the test fiber with the kit's hooks and a fresh run-loop state.
template <class Body>
RunResult on_kit(const Cpu& in, const Stops& stops, Body body)
{
    // Pads and stubs are kept across runs; only the log, trace and counters restart.
    kit().new_run(stops);
    RunResult r{};
    on_fiber([&] {
        // A zero run-loop record keeps state left by a previous run, or by one that stopped, from
        // leaking in.
        const unsigned char fresh[qz::flow::k_state_bytes] = {};
        qz::flow::state_load(fresh);
        qz::flow::Regs& g = qz::flow::g_regs;
        for (int i = 0; i < 8; ++i) g.d[i] = in.d[i];
        for (int i = 0; i < 7; ++i) g.a[i] = in.a[i];
        g.a7 = in.a[7];
        g.sr = in.sr;
        g.usp = in.usp;
        // The hooks are installed on every run, replacing any installed earlier, such as
        // FlowHost's.
        qz::flow::install(
            qz::flow::Host{mem_read16, mem_read32, mem_write16, mem_write32, on_entry, on_irq_wait, on_ram_code});
        // The port observer is set only for the run; the destructor clears it both on return and
        // when Stop unwinds.
        struct Traced {
            Traced() { hw::g_port_observer = on_port; }
            ~Traced() { hw::g_port_observer = nullptr; }
        } traced;
        try {
            body();
            r.end = End::returned;
        } catch (const Stop& s) {
            r.end = s.end;
            r.at = s.at;
        }
        // The registers are read after the catch, so a stopped run reports them as they were at
        // the stop.
        r.cpu = cpu_now();
    });
    return r;
}

std::string flags(std::uint16_t sr)
{
    // A flag's letter is kept when its bit is set and becomes '-' when clear, e.g. SR $0014 gives
    // "X-Z--".
    std::string s = "XNZVC";
    for (int i = 0; i < 5; ++i)
        if (!(sr & (0x10 >> i))) s[std::size_t(i)] = '-';
    return s;
}

}  // namespace

std::string port_line(const PortAccess& a)
{
    char b[32];
    // The value is printed in bits/4 hex digits, e.g. a 16-bit write of $8F00 to $C00004 prints
    // "W16 C00004 8F00".
    std::snprintf(b, sizeof b, "%c%d %06X %0*X", a.write ? 'W' : 'R', a.bits, a.address, a.bits / 4, a.value);
    return b;
}

Cpu cpu_now()
{
    const qz::flow::Regs& r = qz::flow::g_regs;
    Cpu c;
    for (int i = 0; i < 8; ++i) c.d[i] = r.d[i];
    for (int i = 0; i < 7; ++i) c.a[i] = r.a[i];
    c.a[7] = r.a7;
    c.sr = r.sr;
    c.usp = r.usp;
    return c;
}

Cpu& Cpu::cc(const char* xnzvc)
{
    // Only the five flag bits are cleared. Characters count by position, and any character but '-'
    // sets that bit, so "--Z" sets $04.
    sr &= 0xFFE0;
    for (int i = 0; i < 5 && xnzvc[i]; ++i)
        if (xnzvc[i] != '-') sr |= std::uint16_t(0x10 >> i);
    return *this;
}

::testing::AssertionResult same_cpu(const Cpu& want, const Cpu& got)
{
    static const char* const names[] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7",
                                        "A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7"};
    std::string diff;
    auto reg = [&](const char* name, std::uint32_t w, std::uint32_t g) {
        char line[64];
        std::snprintf(line, sizeof line, "\n  %s $%08X, want $%08X", name, g, w);
        if (w != g) diff += line;
    };
    for (int i = 0; i < 8; ++i) reg(names[i], want.d[i], got.d[i]);
    // A7 is compared as a[7]; SR is compared apart from the rest so its flags can be printed.
    for (int i = 0; i < 8; ++i) reg(names[8 + i], want.a[i], got.a[i]);
    reg("USP", want.usp, got.usp);
    if (want.sr != got.sr) {
        char line[64];
        std::snprintf(line, sizeof line, "\n  SR $%04X (%s), want $%04X (%s)", got.sr, flags(got.sr).c_str(), want.sr,
                      flags(want.sr).c_str());
        diff += line;
    }
    if (diff.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "registers differ:" << diff;
}

RunResult run_routine(std::uint32_t address, const Cpu& in, const Stops& stops)
{
    return on_kit(in, stops, [address] { qz::flow::call(address); });
}

RunResult run_interrupt(int level, const Cpu& in, const Stops& stops)
{
    return on_kit(in, stops, [level] {
        // vint_depth stays raised for the whole interrupt, so on_entry treats k_frame_end as an
        // ordinary entry; Leave lowers it even when Stop unwinds.
        g_platform.vint_depth += 1;
        struct Leave {
            ~Leave() { g_platform.vint_depth -= 1; }
        } leave;
        qz::flow::interrupt(std::uint32_t(level), 0);
    });
}

const std::vector<std::uint32_t>& calls() { return kit().calls; }

void log_calls(bool on) { kit().log = on; }

int calls_of(std::uint32_t address)
{
    int n = 0;
    for (std::uint32_t a : kit().calls) n += a == address;
    return n;
}

int sync_points() { return kit().sync_points; }

int vint_waits() { return kit().vint_waits; }

void pads_per_vint(std::vector<std::pair<std::uint16_t, std::uint16_t>> pads)
{
    kit().pads.assign(pads.begin(), pads.end());
}

void ram_stub(std::uint32_t address, std::function<void()> body, bool rte)
{
    // The key is masked to 24 bits, and a later stub at the same address replaces the earlier one.
    kit().stubs[address & 0xFFFFFF] = RamStub{std::move(body), rte};
}

const std::vector<PortAccess>& port_trace() { return kit().trace; }

std::string port_lines() { return port_lines(kit().trace); }

std::string port_lines(const std::vector<PortAccess>& trace)
{
    std::string out;
    // Identical consecutive accesses collapse into one line with a count, e.g. three equal writes
    // give the line followed by " x3".
    for (std::size_t i = 0; i < trace.size();) {
        std::size_t j = i + 1;
        const PortAccess& a = trace[i];
        while (j < trace.size() && trace[j].address == a.address && trace[j].bits == a.bits &&
               trace[j].write == a.write && trace[j].value == a.value)
            ++j;
        out += port_line(a);
        if (j - i > 1) out += " x" + std::to_string(j - i);
        out += "\n";
        i = j;
    }
    return out;
}

std::uint16_t vram_word(std::uint32_t address)
{
    const std::uint8_t* v = g_machine.vdp.vram;
    // The address is aligned down to even and wraps within 64 KiB.
    return std::uint16_t(v[address & 0xFFFE] << 8 | v[(address & 0xFFFE) + 1]);
}

std::uint16_t cram(int index) { return g_machine.vdp.cram[index & 63]; }

std::uint16_t vsram(int index) { return g_machine.vdp.vsram[index % 40]; }

std::uint8_t vdp_reg(int index) { return g_machine.vdp.regs[index]; }

std::uint32_t vram_first_not(std::uint32_t from, std::uint32_t to, std::uint16_t value)
{
    // The range is half-open and stepped by 2; returns to when every word equals value.
    for (std::uint32_t a = from; a < to; a += 2)
        if (vram_word(a) != value) return a;
    return to;
}

std::string fatal_exactly(const std::string& message, std::uint32_t function)
{
    char tail[16];
    // The expected text ends with the function as six hex digits, then a ')' escaped for the regex
    // and a newline, then k_exit_tail.
    std::snprintf(tail, sizeof tail, "%06X\\)\n", function & 0xFFFFFF);
    std::string re = "^";
    re += fatal_line(message);
    re += tail;
    return re + k_exit_tail;
}

void kit_reset()
{
    Kit& k = kit();
    k.new_run(Stops());
    k.pads.clear();
    k.stubs.clear();
    k.log = true;
}

void GameTest::SetUp()
{
    // The ROM builder starts empty and is installed only at each run, so a test can add to it
    // after SetUp.
    RamTest::SetUp();
    rom = RomBuilder();
    hooks.reset();
    nm_power_on();
    nm_set_render(0);
    nm_set_play(0);
    audio_event_queue_reset();
    kit_reset();
}

RunResult GameTest::run(std::uint32_t address, const Cpu& in, const Stops& stops)
{
    rom.install();
    return run_routine(address, in, stops);
}

}  // namespace vt::test
