// The 68000 control-flow runtime: register file, routine table, run loop,
// calls, returns, jumps, exception returns and interrupts.
//
// Translated routines run on the game fiber. A routine reached by address
// (a script operation, a handler pointer, a return address on the emulated
// stack) is dispatched through the sorted routine table; calls whose 68000
// semantics matter (a callee that drops its return address or returns
// several levels at once) go through `qz::flow::call`, which carries such
// non-local exits with `qz::Unwind`.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qz {

// The five condition codes, in the order X, N, Z, V, C (SR bits 4-0).
struct Flags {
    bool x, n, z, v, c;
};

// Thrown by `qz::flow::call` when the called code left through another
// call's return token or an RTE; caught by every slot adapter.
struct Unwind {};

// The 68000 entry address of the innermost routine entered through its
// slot adapter.
extern std::uint32_t g_fn_current;

// The text of the last fatal error, and the hook run once by `fatal`.
extern char g_fatal_msg[512];
extern void (*g_fatal_hook)();

// The one fatal exit of the runtime: "[rirur] <message> (C function $XXXXXX)"
// on standard error, the hook (once), exit status 5.
[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace flow {

struct Regs {
    std::uint32_t d[8];
    std::uint32_t a[7];  // A0-A6
    std::uint32_t a7;    // the one stack pointer
    std::uint16_t sr;
    std::uint16_t pad;
    std::uint32_t usp;
};
extern Regs g_regs;

// 1 once the running routine has left by a transfer (a jump or an RTE), so
// that its adapter skips the routine's RTS.
extern std::uint32_t g_left;

// One active run loop, on the host stack of whoever started it.
struct Frame {
    Frame* prev;
    std::uint32_t token;     // return address that ends this loop; 0 for none
    std::uint32_t watching;  // 1 for call frames
    std::uint32_t pending;   // 1 when target is to be run next
    std::uint32_t target;    // 24-bit address to run next
};

// The host hooks through which the runtime reaches memory and the console.
struct Host {
    std::uint16_t (*read16)(std::uint32_t addr);
    std::uint32_t (*read32)(std::uint32_t addr);
    void (*write16)(std::uint32_t addr, std::uint16_t v);
    void (*write32)(std::uint32_t addr, std::uint32_t v);
    void (*on_entry)(std::uint32_t addr);   // may be null
    void (*irq_wait)();
    int (*ram_code)(std::uint32_t addr);    // may be null
};

void install(const Host& host);
[[noreturn]] void reset(std::uint32_t address);
void run(Frame& frame);

// Calls, returns and transfers.
void call(std::uint32_t address);
std::uint32_t rts();
void jump(std::uint32_t address);
void jump_script(std::uint32_t target, std::uint32_t return_address);
std::uint32_t rte();
void interrupt(std::uint32_t level, std::uint32_t pc);
void irq_wait();

// The emulated stack (work RAM at A7, through the memory hooks).
std::uint32_t return_address();
void set_return_address(std::uint32_t v);
void drop_return();
std::uint32_t pop_long();
void push_long(std::uint32_t v);
void push_word(std::uint16_t v);

// Register accessors.
inline std::uint32_t stack_pointer() { return g_regs.a7; }
inline void set_stack_pointer(std::uint32_t v) { g_regs.a7 = v; }
inline std::uint16_t status_register() { return g_regs.sr; }
inline void set_status_register(std::uint16_t v) { g_regs.sr = v; }
inline void set_interrupt_mask(int level)
{
    g_regs.sr = std::uint16_t((g_regs.sr & ~0x0700) | ((level & 7) << 8));
}
inline std::uint32_t usp() { return g_regs.usp; }
inline void set_usp(std::uint32_t v) { g_regs.usp = v; }

// The 112-byte flow state record (register file and run-loop state), and
// its single branch copy.
inline constexpr std::size_t k_state_bytes = 112;
std::size_t state_bytes();
void state_save(void* destination);
void state_load(const void* source);
void branch_save();
void branch_restore();

// Tests: the next unwind reads QZ_UNWIND_LOG again, as the first one in a
// process does.
void unwind_log_reset_for_tests();

// The highest number of calls from translated code active at once.
inline constexpr std::uint32_t C_DEPTH_MAX = 32767;
inline constexpr std::uint32_t k_token_base = 0xF00001;

}  // namespace flow
}  // namespace qz

// The routine table: sorted by address, ended by an all-zero entry. Each
// program (the game, or a test program with its own routines) supplies it.
struct QzCodeEntry {
    std::uint32_t address;
    std::uint32_t zero;
    void (*adapter)();
};
static_assert(sizeof(QzCodeEntry) == 16);
extern "C" const QzCodeEntry qz_code_table[];
extern "C" const std::uint32_t qz_code_count;

namespace qz {
// The table entry of a 68000 address (cut to 24 bits), or null.
const QzCodeEntry* find_routine(std::uint32_t address);
}
