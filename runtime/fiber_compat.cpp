/*
 * Implements fibers for x86-64 Linux as one converted thread plus created fibers. Each created
 * fiber's stack lives in its own anonymous mapping: header pages holding the coroutine record,
 * then an inaccessible guard region, then the stack. Switching goes only between the thread and a
 * created fiber: resume saves the thread's context in the record's back array, and yield swaps
 * back. fiber_convert_thread must run first so that s_current is set. A suspended fiber's upper
 * stack and saved context can be copied out as a snapshot and later written back into the same
 * fiber at the same addresses.
 */
#include "runtime/fiber_compat.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(VT_SANITIZE)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#define VT_ASAN 1
#else
#define VT_ASAN 0
#endif

extern "C" void vt_ctx_switch(std::uint64_t* from, const std::uint64_t* to);
extern "C" void vt_ctx_trampoline();

namespace {

// The coroutine behind a created fiber: our own small switch layer. Its
// record lives in the header of the fiber's mapping.
enum CoState : std::uint32_t { CO_DEAD = 0, CO_NORMAL = 1, CO_RUNNING = 2, CO_SUSPENDED = 3 };

// coro_init writes this at the lowest word of each fiber stack, and every yield checks it; a
// changed value is reported as a stack overflow.
constexpr std::uint64_t k_canary = 0x7FBB0A14D3C6E25Dull;

// ctx and back each hold eight saved words. coro_init fills slots 0, 1, 4 and 5 of ctx so that the
// first switch enters vt_ctx_trampoline on the fresh stack, and slot 1 is the saved stack pointer.
struct Coro {
    std::uint64_t ctx[8];   // this coroutine's saved context while it is not running
    std::uint64_t back[8];  // the resumer's context while it runs
    CoState state;
    std::uint32_t reserved;
    Coro* prev;             // the coroutine that resumed it (none for the thread)
    void* stack_base;
    std::size_t stack_size;
    Fiber* fiber;
    void* fake_stack;       // sanitizer bookkeeping across switches
};
// fiber_create rounds these 288 bytes up to whole pages for the header that holds this record.
static_assert(sizeof(Coro) <= 288, "the coroutine record must fit the fiber's header");

}  // namespace

// The thread fiber sets only magic and is_thread. For a created fiber, stack_low to stack_high is
// the usable stack just above the guard region.
struct Fiber {
    std::uint32_t magic;
    std::uint32_t is_thread;
    Coro* coroutine;
    void (*entry)(void*);
    void* argument;
    void* mapping;
    std::size_t mapping_length;
    std::size_t header_size;
    std::size_t page_size;
    std::size_t guard_size;
    unsigned char* stack_low;
    unsigned char* stack_high;
};

namespace {

// s_current is set to the target before a resume and set back to s_thread once the fiber yields.
Fiber* s_thread;
Fiber* s_current;

#if VT_ASAN
void* s_thread_fake;
const void* s_thread_bottom;
std::size_t s_thread_size;
#endif

// Both the thread fiber and records without the magic fail this test, so destroy, reset and the
// snapshot calls refuse them.
bool is_created(const Fiber* f) { return f && f->magic == k_fiber_magic && f->is_thread == 0; }

// For example, round_up(288, 4096) is 4096 and round_up(40000, 4096) is 40960.
std::size_t round_up(std::size_t v, std::size_t m) { return (v + m - 1) / m * m; }

[[noreturn]] void kit_fatal(const char* kit_message, const char* description)
{
    std::fprintf(stderr, "[fiber] minicoro: %s\n", kit_message);
    fiber_fatal(description);
}

[[noreturn]] void running_fatal(const char* op)
{
    char msg[128];
    std::snprintf(msg, sizeof msg, "%s on the currently running fiber", op);
    fiber_fatal(msg);
}

// Copies stack bytes without the sanitizer's checks: a suspended stack
// holds the poisoned red zones of its frames.
#if VT_ASAN
__attribute__((no_sanitize_address))
#endif
void raw_copy(void* dst, const void* src, std::size_t n)
{
    auto* d = static_cast<volatile unsigned char*>(dst);
    auto* s = static_cast<const volatile unsigned char*>(src);
    for (std::size_t i = 0; i < n; ++i) d[i] = s[i];
}

// The fiber entry must loop forever; if it returns, the process aborts, because there is no
// context to return to.
void coro_main(Coro* co)
{
#if VT_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &s_thread_bottom, &s_thread_size);
#endif
    Fiber* f = co->fiber;
    f->entry(f->argument);
    fiber_fatal("fiber entry returned (it is contracted to loop forever)");
}

void coro_init(Fiber* f)
{
    // The record sits at the very start of the mapping, inside the header pages.
    auto* co = static_cast<Coro*>(f->mapping);
    std::memset(co, 0, sizeof *co);
    co->stack_base = f->stack_low;
    co->stack_size = std::size_t(f->stack_high - f->stack_low);
    co->fiber = f;
    std::memcpy(f->stack_low, &k_canary, sizeof k_canary);
    co->ctx[0] = reinterpret_cast<std::uint64_t>(&vt_ctx_trampoline);
    // Starts the stack 64 bytes below the top. snapshot_sp later reads this same slot as the saved
    // stack pointer.
    co->ctx[1] = reinterpret_cast<std::uint64_t>(f->stack_high - 64);  // 16-byte aligned
    co->ctx[4] = reinterpret_cast<std::uint64_t>(co);                    // r12: argument
    co->ctx[5] = reinterpret_cast<std::uint64_t>(&coro_main);            // r13: body
    co->state = CO_SUSPENDED;
    f->coroutine = co;
}

void resume(Fiber* target)
{
    Coro* co = target->coroutine;
    // fiber_switch has already made the target current, so s_current is pointed back at the thread
    // before aborting.
    if (!co) {
        s_current = s_thread;
        kit_fatal("attempt to resume an invalid coroutine", "invalid coroutine");
    }
    if (co->state != CO_SUSPENDED) {
        s_current = s_thread;
        kit_fatal("attempt to resume a coroutine that is not suspended", "coroutine not suspended");
    }
    co->state = CO_RUNNING;
    co->prev = nullptr;  // resumed by the thread, which has no coroutine
#if VT_ASAN
    __sanitizer_start_switch_fiber(&s_thread_fake, co->stack_base, co->stack_size);
#endif
    // Returns here when the fiber yields, which is why s_current goes back to the thread only
    // afterwards.
    vt_ctx_switch(co->back, co->ctx);
#if VT_ASAN
    __sanitizer_finish_switch_fiber(s_thread_fake, nullptr, nullptr);
#endif
    s_current = s_thread;
}

void yield(Fiber* running)
{
    Coro* co = running->coroutine;
    if (!co) kit_fatal("attempt to yield an invalid coroutine", "invalid coroutine");
    // yield's own frame address stands in for the stack pointer. It must lie within [stack_base,
    // stack_base + stack_size), and the canary must still be intact.
    auto* sp = static_cast<unsigned char*>(__builtin_frame_address(0));
    std::uint64_t canary;
    std::memcpy(&canary, co->stack_base, sizeof canary);
    if (canary != k_canary || sp < static_cast<unsigned char*>(co->stack_base) ||
        sp >= static_cast<unsigned char*>(co->stack_base) + co->stack_size)
        kit_fatal("coroutine stack overflow, try increasing the stack size", "stack overflow");
    if (co->state != CO_RUNNING)
        kit_fatal("attempt to yield a coroutine that is not running", "coroutine not running");
    co->state = CO_SUSPENDED;
    co->prev = nullptr;
#if VT_ASAN
    __sanitizer_start_switch_fiber(&co->fake_stack, s_thread_bottom, s_thread_size);
#endif
    // Saves this fiber's context in ctx, where snapshots find its stack pointer, and continues in
    // the resumer's context saved in back.
    vt_ctx_switch(co->ctx, co->back);
#if VT_ASAN
    __sanitizer_finish_switch_fiber(co->fake_stack, &s_thread_bottom, &s_thread_size);
#endif
}

}  // namespace

void fiber_fatal(const char* message)
{
    std::fprintf(stderr, "[fiber] FATAL: %s\n", message);
    std::fflush(stderr);
    std::abort();
}

Fiber* fiber_convert_thread()
{
    unsigned long long status = 0;
    // Bit 0 of the status marks shadow stacks as active. A failing query is treated as inactive.
    if (syscall(SYS_arch_prctl, 0x5005 /* ARCH_SHSTK_STATUS */, &status) == 0 && (status & 1))
        fiber_fatal("user shadow stacks (CET SHSTK) are enabled for this process; the game fiber's "
                    "context switch is incompatible with them. Build the runner with "
                    "-fcf-protection=none or disable glibc.cpu.x86_shstk.");
    // A second conversion returns the same record, but the shadow-stack check above runs on every
    // call.
    if (s_thread) return s_thread;
    // calloc leaves every other field zero; the thread fiber has no coroutine, mapping or stack.
    auto* f = static_cast<Fiber*>(std::calloc(1, sizeof(Fiber)));
    if (!f) return nullptr;
    f->magic = k_fiber_magic;
    f->is_thread = 1;
    s_thread = s_current = f;
    return f;
}

Fiber* fiber_create(std::size_t minimum_stack, std::size_t stack, void (*entry)(void*), void* argument)
{
    if (!entry) return nullptr;
    long ps = sysconf(_SC_PAGESIZE);
    std::size_t page, header, guard;
    if (ps <= 0) {
        page = 4096;
        header = 4096;
        guard = 65536;
    } else {
        page = std::size_t(ps);
        // With 4096-byte pages the header is 4096 bytes and the guard 65536 bytes, and the guard
        // is never smaller than one page.
        header = round_up(288, page);
        guard = round_up(std::max<std::size_t>(65536, page), page);
    }
    // The stack is at least 32768 bytes. For example, stack 10000 with minimum 0 gives 32768, and
    // stack 40000 gives 40960.
    std::size_t size = round_up(std::max({stack, minimum_stack, std::size_t(32768)}), page);
    auto* f = static_cast<Fiber*>(std::calloc(1, sizeof(Fiber)));
    if (!f) return nullptr;
    std::size_t length = header + guard + size;
    void* map = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) {
        std::free(f);
        return nullptr;
    }
    // The guard lies between the header and the stack, so growing below stack_low faults instead
    // of overwriting the coroutine record.
    if (mprotect(static_cast<unsigned char*>(map) + header, guard, PROT_NONE) != 0) {
        munmap(map, length);
        std::free(f);
        return nullptr;
    }
    f->magic = k_fiber_magic;
    f->entry = entry;
    f->argument = argument;
    f->mapping = map;
    f->mapping_length = length;
    f->header_size = header;
    f->page_size = page;
    f->guard_size = guard;
    f->stack_low = static_cast<unsigned char*>(map) + header + guard;
    f->stack_high = static_cast<unsigned char*>(map) + length;
    coro_init(f);
    return f;
}

void fiber_switch(Fiber* target)
{
    // A null target, or a switch to the fiber already running, does nothing.
    if (!target || target == s_current) return;
    if (!s_current || target->magic != k_fiber_magic)
        fiber_fatal("fiber_switch with an unconverted thread or invalid target");
    Fiber* from = s_current;
    // The direction alone picks resume or yield; switching between two created fibers aborts.
    if (from->is_thread && !target->is_thread) {
        s_current = target;
        resume(target);
    } else if (!from->is_thread && target->is_thread) {
        yield(from);
    } else {
        fiber_fatal("unsupported switch (only thread <-> created fiber)");
    }
}

Fiber* fiber_current() { return s_current; }

void fiber_destroy(Fiber* f)
{
    if (!is_created(f) || !f->coroutine) return;
    if (f == s_current) running_fatal("fiber_destroy");
    // The warning does not stop the teardown; the mapping is still unmapped and the record freed.
    if (f->coroutine->state != CO_DEAD && f->coroutine->state != CO_SUSPENDED)
        std::fprintf(stderr, "[fiber] minicoro: %s\n",
                     "attempt to uninitialize a coroutine that is not dead or suspended");
#if VT_ASAN
    // A suspended stack keeps its frames' red zones poisoned; a later mapping
    // at the same addresses (a new fiber's stack) must not inherit them.
    ASAN_UNPOISON_MEMORY_REGION(f->stack_low, std::size_t(f->stack_high - f->stack_low));
#endif
    munmap(f->mapping, f->mapping_length);
    std::free(f);
}

void fiber_revert_thread()
{
    // Frees only while the thread itself is running; otherwise the call leaves everything in
    // place.
    if (s_thread && s_current == s_thread) {
        std::free(s_thread);
        s_thread = s_current = nullptr;
    }
}

int fiber_reset(Fiber* f, void (*entry)(void*), void* argument)
{
    if (!is_created(f) || !f->coroutine || !entry) return -1;
    if (f == s_current) running_fatal("fiber_reset");
    Coro* co = f->coroutine;
    if (co->state != CO_DEAD && co->state != CO_SUSPENDED) {
        std::fprintf(stderr, "[fiber] minicoro: %s\n",
                     "attempt to uninitialize a coroutine that is not dead or suspended");
        return -1;
    }
    co->state = CO_DEAD;
    f->entry = entry;
    f->argument = argument;
#if VT_ASAN
    ASAN_UNPOISON_MEMORY_REGION(f->stack_low, std::size_t(f->stack_high - f->stack_low));
#endif
    // coro_init rebuilds the record and canary from scratch in the same mapping, so the next
    // switch starts the new entry at the top of the stack.
    coro_init(f);
    if (f->coroutine->state != CO_SUSPENDED)
        fiber_fatal("fiber_reset could not re-initialise the coroutine in place");
    return 0;
}

namespace {

// Checks 1-3 of a snapshot: the saved stack pointer, or null when refused.
unsigned char* snapshot_sp(Fiber* f, const char* op)
{
    if (!is_created(f) || !f->coroutine) return nullptr;
    if (f == s_current) running_fatal(op);
    if (f->coroutine->state != CO_SUSPENDED) return nullptr;
    auto* sp = reinterpret_cast<unsigned char*>(f->coroutine->ctx[1]);
    // A saved stack pointer outside [stack_low, stack_high] makes the snapshot refuse.
    if (sp < f->stack_low || sp > f->stack_high) return nullptr;
    return sp;
}

unsigned char* image_start(Fiber* f, unsigned char* sp)
{
    // Keeps 256 bytes below the stack pointer, clamped at stack_low. For example, sp = stack_low +
    // 100 gives start = stack_low.
    return sp >= f->stack_low + 256 ? sp - 256 : f->stack_low;
}

template <class T> void put(unsigned char* p, std::size_t off, T v) { std::memcpy(p + off, &v, sizeof v); }
template <class T> T get(const unsigned char* p, std::size_t off)
{
    T v;
    std::memcpy(&v, p + off, sizeof v);
    return v;
}

}  // namespace

std::size_t fiber_snapshot_bound(Fiber* f)
{
    unsigned char* sp = snapshot_sp(f, "fiber_snapshot_bound");
    if (!sp) return 0;
    // Matches exactly the byte count fiber_snapshot_save writes for the same state.
    return std::size_t(f->stack_high - image_start(f, sp)) + k_fiber_snapshot_header;
}

std::size_t fiber_snapshot_save(Fiber* f, void* destination, std::size_t capacity)
{
    if (!is_created(f) || !f->coroutine) return 0;
    if (f == s_current) running_fatal("fiber_snapshot_save");
    if (!destination) return 0;
    unsigned char* sp = snapshot_sp(f, "fiber_snapshot_save");
    if (!sp) return 0;
    unsigned char* start = image_start(f, sp);
    std::size_t length = std::size_t(f->stack_high - start);
    // Too little capacity writes nothing and returns 0, as does any refusal above.
    if (capacity < length + k_fiber_snapshot_header) return 0;
    auto* p = static_cast<unsigned char*>(destination);
    // Layout: magic at 0, version 1 at 4, stack_low at 8, stack_high at 16, start at 24, length at
    // 32, context size 64 at 40, zero at 44, the eight context words from 48, and the stack bytes
    // after the header.
    put<std::uint32_t>(p, 0, k_fiber_snapshot_magic);
    put<std::uint32_t>(p, 4, 1);
    put<std::uint64_t>(p, 8, reinterpret_cast<std::uint64_t>(f->stack_low));
    put<std::uint64_t>(p, 16, reinterpret_cast<std::uint64_t>(f->stack_high));
    put<std::uint64_t>(p, 24, reinterpret_cast<std::uint64_t>(start));
    put<std::uint64_t>(p, 32, length);
    put<std::uint32_t>(p, 40, 64);
    put<std::uint32_t>(p, 44, 0);
    std::memcpy(p + 48, f->coroutine->ctx, 64);
    raw_copy(p + k_fiber_snapshot_header, start, length);
    return length + k_fiber_snapshot_header;
}

int fiber_snapshot_load(Fiber* f, const void* source, std::size_t size)
{
    if (!is_created(f) || !f->coroutine) return -1;
    if (f == s_current) running_fatal("fiber_snapshot_load");
    if (!source || f->coroutine->state != CO_SUSPENDED) return -1;
    auto* p = static_cast<const unsigned char*>(source);
    // Codes: -1 for an unusable fiber or state, -2 for a malformed snapshot, -3 for a snapshot of
    // another stack, and -4 for an inconsistent range.
    if (size < k_fiber_snapshot_header) return -2;
    const auto length = get<std::uint64_t>(p, 32);
    if (get<std::uint32_t>(p, 0) != k_fiber_snapshot_magic || get<std::uint32_t>(p, 4) != 1 ||
        get<std::uint32_t>(p, 40) != 64 || size - k_fiber_snapshot_header != length)
        return -2;
    if (get<std::uint64_t>(p, 8) != reinterpret_cast<std::uint64_t>(f->stack_low) ||
        get<std::uint64_t>(p, 16) != reinterpret_cast<std::uint64_t>(f->stack_high))
        return -3;
    const auto start = get<std::uint64_t>(p, 24);
    const auto low = reinterpret_cast<std::uint64_t>(f->stack_low);
    const auto high = reinterpret_cast<std::uint64_t>(f->stack_high);
    // Offset 56 is ctx[1], the saved stack pointer.
    const auto sp = get<std::uint64_t>(p, 48 + 8);
    // The image must run exactly to the top of the stack; for example, start = high − 512 requires
    // length 512.
    if (start < low || start > high || start + length != high || sp < start || sp > high) return -4;
#if VT_ASAN
    ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<void*>(start), length);
#endif
    raw_copy(reinterpret_cast<void*>(start), p + k_fiber_snapshot_header, length);
    // The context is restored after the stack bytes, so the next switch resumes inside the
    // restored frames.
    std::memcpy(f->coroutine->ctx, p + 48, 64);
    f->coroutine->state = CO_SUSPENDED;
    f->coroutine->prev = nullptr;
    return 0;
}

int fiber_stack_range(Fiber* f, void** low, void** high)
{
    if (!is_created(f)) return -1;
    if (low) *low = f->stack_low;
    if (high) *high = f->stack_high;
    return 0;
}

bool fiber_layout(Fiber* f, FiberLayout* out)
{
    if (!is_created(f) || !out) return false;
    *out = FiberLayout{f->mapping, f->mapping_length, f->header_size, f->page_size, f->guard_size};
    return true;
}
