/*
 * Runs translated 68000 routines on the host. A run loop per Frame dispatches each 24-bit target
 * through the sorted routine table. call, rts, jump, rte and interrupt steer those loops through
 * shared state: the innermost frame s_top, the pending return s_ret/s_ret_new, the RTE flag, and
 * the call and interrupt counts. A call pushes its own token as the return address. Its loop ends
 * when a watched token is returned to, and any exit other than its own token throws Unwind. The
 * registers and this state fit a 112-byte record that can be saved and loaded.
 */
#include "runtime/flow.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qz {

std::uint32_t g_fn_current;
char g_fatal_msg[512];
void (*g_fatal_hook)();

// Formats into g_fatal_msg, truncated at 511 characters, and reports it with the low 24 bits of
// the routine last entered. The hook is cleared before it runs, so it runs at most once even if it
// fails again.
void fatal(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(g_fatal_msg, sizeof g_fatal_msg, format, ap);
    va_end(ap);
    std::fprintf(stderr, "[rirur] %s (C function $%06X)\n", g_fatal_msg, g_fn_current & 0xFFFFFF);
    std::fflush(stderr);
    if (void (*hook)() = g_fatal_hook) {
        g_fatal_hook = nullptr;  // a fatal error inside the hook must not run it again
        hook();
    }
    std::exit(5);
}

// Lower-bound binary search: lo ends at the first entry not below the address. With entries $100
// and $200, a lookup of $180 stops at $200 and fails the equality test. An entry with a null
// adapter counts as absent.
const QzCodeEntry* find_routine(std::uint32_t address)
{
    address &= 0xFFFFFF;
    std::uint32_t lo = 0, hi = qz_code_count;
    while (lo < hi) {
        std::uint32_t mid = lo + (hi - lo) / 2;
        if (qz_code_table[mid].address < address)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < qz_code_count && qz_code_table[lo].address == address && qz_code_table[lo].adapter)
        return &qz_code_table[lo];
    return nullptr;
}

namespace flow {

Regs g_regs;
std::uint32_t g_left;

namespace {

Host s_host;
Frame* s_top;
std::uint32_t s_ret;
std::uint32_t s_ret_new;
std::uint32_t s_rte;
std::uint32_t s_rte_pc;
std::uint32_t s_irq;
std::uint32_t s_depth;

unsigned char s_saved[k_state_bytes];

void need_memory()
{
    if (!s_host.read32) fatal("flow: no memory installed (qz::flow::install)");
}

// Links a frame in for the life of a run loop, also when an exception
// leaves it.
struct Linked {
    // s_top is restored from prev rather than from a saved copy, so frames must unlink in the
    // reverse order of linking.
    Frame& f;
    explicit Linked(Frame& frame) : f(frame) { s_top = &f; }
    ~Linked() { s_top = f.prev; }
};

// Runs a loop on a frame linked in as the innermost, counted in nesting
// while it runs (also when an exception leaves it).
void run_nested(Frame& f, std::uint32_t& nesting)
{
    // Count is declared before the Linked object, so it is destroyed after it: the frame is
    // unlinked before the nesting count drops.
    struct Count {
        std::uint32_t& n;
        ~Count() { --n; }
    } count{++nesting};
    Linked link(f);
    run(f);
}

// QZ_UNWIND_LOG, read at the first unwind: -1 until then.
int s_unwind_log = -1;

// Any non-empty value enables the log. The result is cached until unwind_log_reset_for_tests
// clears it.
bool unwind_log_enabled()
{
    if (s_unwind_log < 0) {
        const char* v = std::getenv("QZ_UNWIND_LOG");
        s_unwind_log = v && *v;
    }
    return s_unwind_log != 0;
}

}  // namespace

void unwind_log_reset_for_tests() { s_unwind_log = -1; }

void install(const Host& host) { s_host = host; }

// Each pass runs one target. With nothing pending, the loop ends on an RTE in progress or when no
// return is new. It also ends when a new return goes to a token owned by any watching frame in the
// chain, so every loop down to that call's frame unwinds. Any other return address becomes the
// next target, as a plain 68000 return would.
void run(Frame& frame)
{
    for (;;) {
        if (!frame.pending) {
            if (s_rte || !s_ret_new) return;
            for (Frame* f = s_top; f; f = f->prev)
                if (f->watching && f->token == s_ret) return;
            s_ret_new = 0;
            frame.target = s_ret;
        }
        frame.pending = 0;
        std::uint32_t addr = frame.target & 0xFFFFFF;
        if (const QzCodeEntry* e = find_routine(addr)) {
            if (s_host.on_entry) s_host.on_entry(addr);
            e->adapter();
        } else if (!(addr > 0xFEFFFF && s_host.ram_code && s_host.ram_code(addr))) {
            fatal("flow: no C for code address $%06X (the bridge's table: %d entries; "
                  "R8: any other address is fatal)",
                  addr, int(qz_code_count));
        }
        // An RTE leaves this loop at once so that the enclosing interrupt sees it.
        if (s_rte) return;
    }
}

void reset(std::uint32_t address)
{
    // The frame has no token and watches nothing, so only an RTE or the absence of a new return
    // ends its loop; either one is fatal here.
    Frame f{s_top, 0, 0, 1, address & 0xFFFFFF};
    {
        Linked link(f);
        run(f);
    }
    fatal("flow: the reset code at $%06X returned (to $%06X)", address & 0xFFFFFF, s_ret);
}

void call(std::uint32_t address)
{
    // The check allows at most C_DEPTH_MAX calls active at once. Tokens are odd and distinct per
    // depth: $F00001 at depth 0, $F00003 at depth 1.
    if (s_depth > C_DEPTH_MAX - 1)
        fatal("flow: calls from C nested %d deep (C_DEPTH_MAX)", int(s_depth));
    const std::uint32_t sp = g_regs.a7;
    const std::uint32_t token = k_token_base + 2 * s_depth;
    g_regs.a7 -= 4;
    s_host.write32(g_regs.a7, token);
    Frame f{s_top, token, 1, 1, address & 0xFFFFFF};
    run_nested(f, s_depth);
    // Only a plain return to this call's own token, with A7 back where it stood before the push,
    // counts as normal. An RTE or any other return, such as an outer call's token, is carried out
    // by throwing Unwind after the optional log.
    if (s_ret == token) {
        s_ret_new = 0;
        if (!s_rte) {
            if (g_regs.a7 == sp) return;
            fatal("flow: call of $%06X from C came back with A7 $%08X (expected $%08X)",
                  address & 0xFFFFFF, g_regs.a7, sp);
        }
    }
    if (unwind_log_enabled())
        std::fprintf(stderr,
                     "[flow] unwind: call of $%06X from C $%06X: rte %d, rts to $%06X, A7 $%08X "
                     "(call's $%08X, returns to $%06X)\n",
                     address & 0xFFFFFF, g_fn_current & 0xFFFFFF, int(s_rte), s_ret, g_regs.a7, sp,
                     token);
    throw Unwind{};
}

std::uint32_t rts()
{
    need_memory();
    std::uint32_t v = s_host.read32(g_regs.a7);
    g_regs.a7 += 4;
    // Marks the popped address as a new return, which the run loop acts on after the running
    // adapter comes back.
    s_ret_new = 1;
    s_ret = v & 0xFFFFFF;
    return s_ret;
}

void jump(std::uint32_t address)
{
    if (!s_top) fatal("flow: qz::jump($%06X) outside any run loop", address & 0xFFFFFF);
    // Retargets only the innermost loop. g_left tells the routine's adapter to skip its RTS.
    s_top->target = address & 0xFFFFFF;
    s_top->pending = 1;
    g_left = 1;
}

void jump_script(std::uint32_t target, std::uint32_t return_address)
{
    // The pushed address is what the target's eventual RTS pops, so control comes back there by
    // address.
    push_long(return_address & 0xFFFFFF);
    jump(target);
}

std::uint32_t rte()
{
    // Pops SR, then the PC: the reverse of the pushes in interrupt. Allowed only while an
    // interrupt handler runs.
    g_regs.sr = s_host.read16(g_regs.a7);
    g_regs.a7 += 2;
    need_memory();
    std::uint32_t pc = s_host.read32(g_regs.a7);
    g_regs.a7 += 4;
    s_rte_pc = pc;
    if (!s_irq)
        fatal("flow: an RTE outside an interrupt (to $%06X with SR $%04X): a task switch "
              "(ruling R9: BgTask_Resume's resume of a parked task is not in the native build)",
              pc & 0xFFFFFF, g_regs.sr);
    s_rte = 1;
    g_left = 1;
    return pc;
}

void interrupt(std::uint32_t level, std::uint32_t pc)
{
    need_memory();
    // Builds the 68000 exception frame (PC, then SR on top) and runs the handler from the vector
    // long at $60 + 4 × level. The caller's RTE flag is saved and cleared, and g_left is saved, so
    // that the handler's own RTE is seen alone.
    const std::uint32_t handler = s_host.read32(0x60 + 4 * level);
    const std::uint16_t old = g_regs.sr;
    // Keeps the low byte and bits 14, 12 and 11, sets the supervisor bit and the mask to the
    // level, and clears trace. For example, SR $2704 at level 4 becomes $2404.
    g_regs.sr = std::uint16_t((old & 0x58FF) | 0x2000 | ((level & 7) << 8));
    g_regs.a7 -= 4;
    s_host.write32(g_regs.a7, pc);
    g_regs.a7 -= 2;
    s_host.write16(g_regs.a7, old);
    const std::uint32_t rte_before = s_rte, left_before = g_left;
    s_rte = 0;
    Frame f{s_top, 0, 0, 1, handler & 0xFFFFFF};
    run_nested(f, s_irq);
    if (!s_rte)
        fatal("flow: the interrupt handler $%06X returned without RTE (level %u)", handler & 0xFFFFFF,
              level);
    // Compared in 24 bits, so a PC that differs only in its high byte is accepted.
    if ((s_rte_pc ^ pc) & 0xFFFFFF)
        fatal("flow: the interrupt handler $%06X returned to $%06X, not where it interrupted "
              "($%06X): a task switch (ruling R9: the V-int's background-task parking is not in "
              "the native build)",
              handler & 0xFFFFFF, s_rte_pc & 0xFFFFFF, pc & 0xFFFFFF);
    s_rte = rte_before;
    g_left = left_before;
}

void irq_wait()
{
    if (!s_host.irq_wait) fatal("flow: no V-int wait installed (qz::flow::install)");
    s_host.irq_wait();
}

std::uint32_t return_address()
{
    need_memory();
    return s_host.read32(g_regs.a7);
}

void set_return_address(std::uint32_t v) { s_host.write32(g_regs.a7, v); }

void drop_return() { g_regs.a7 += 4; }

std::uint32_t pop_long()
{
    need_memory();
    std::uint32_t v = s_host.read32(g_regs.a7);
    g_regs.a7 += 4;
    return v;
}

void push_long(std::uint32_t v)
{
    // The stack grows down: A7 drops before the write, so it points at the last value pushed.
    g_regs.a7 -= 4;
    s_host.write32(g_regs.a7, v);
}

void push_word(std::uint16_t v)
{
    g_regs.a7 -= 2;
    s_host.write16(g_regs.a7, v);
}

// The record: D0-D7, A0-A6, A7 (64 bytes), SR, 2 reserved, USP, then the
// run-loop state.
namespace {
template <class T> void put(unsigned char* p, std::size_t off, T v) { std::memcpy(p + off, &v, sizeof v); }
template <class T> void get(const unsigned char* p, std::size_t off, T& v) { std::memcpy(&v, p + off, sizeof v); }
}  // namespace

std::size_t state_bytes() { return k_state_bytes; }

void state_save(void* destination)
{
    // Offsets: registers at 0-71, the innermost frame pointer at 72-79, then eight 32-bit values
    // up to 112. The frame pointer addresses a host stack frame, so a record is meaningful only in
    // this process.
    auto* p = static_cast<unsigned char*>(destination);
    std::memcpy(p, &g_regs, 72);  // registers, SR, reserved, USP: the record's first 72 bytes
    put(p, 72, reinterpret_cast<std::uint64_t>(s_top));
    put(p, 80, s_depth);
    put(p, 84, s_irq);
    put(p, 88, g_left);
    put(p, 92, s_ret_new);
    put(p, 96, s_rte);
    put(p, 100, s_ret);
    put(p, 104, s_rte_pc);
    put(p, 108, g_fn_current);
}

void state_load(const void* source)
{
    auto* p = static_cast<const unsigned char*>(source);
    // The reserved word keeps its current value; the record's bytes 66-67 are not loaded.
    const std::uint16_t reserved = g_regs.pad;
    std::memcpy(&g_regs, p, 72);
    g_regs.pad = reserved;
    std::uint64_t top;
    get(p, 72, top);
    s_top = reinterpret_cast<Frame*>(top);
    get(p, 80, s_depth);
    get(p, 84, s_irq);
    get(p, 88, g_left);
    get(p, 92, s_ret_new);
    get(p, 96, s_rte);
    get(p, 100, s_ret);
    get(p, 104, s_rte_pc);
    get(p, 108, g_fn_current);
}

// A single static copy, so a second save overwrites the first.
void branch_save() { state_save(s_saved); }
void branch_restore() { state_load(s_saved); }

}  // namespace flow
}  // namespace qz

// Ties the 72-byte copies in state_save and state_load to the struct layout.
static_assert(sizeof(qz::flow::Regs) == 72, "the register file is the flow record's first 72 bytes");
static_assert(offsetof(qz::flow::Regs, sr) == 64 && offsetof(qz::flow::Regs, usp) == 68);
