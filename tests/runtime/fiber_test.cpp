/*
 * Tests a stack-switching fiber library: a thread is converted once into the fiber that the others
 * switch back to, and created fibers get their own mapping, made of a header page, a guard region
 * and the stack. The counter body publishes a count and yields on each switch, so a sequence of
 * fiber_switch calls can be checked through g_published. The tests then cover switching rules, the
 * mapping sizes, a guard hit on overflow, snapshot save, load and refusals, reset, and the abort
 * when the running fiber is snapshotted.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "runtime/fiber_compat.h"

namespace {

// Set in SetUp before each test; counter switches back here, so each fiber_switch into a counter
// fiber runs exactly one loop step.
Fiber* g_thread;
int g_published;

// Counts on its own stack, publishing each value and yielding.
void counter(void*)
{
    // Lives on the fiber's own stack, so a snapshot load brings its value back. Saved at 3, run on
    // to 6, loaded, then one switch publishes 4.
    volatile int local = 0;
    for (;;) {
        local = local + 1;
        g_published = local;
        // Execution resumes after this call on the next switch into the fiber.
        fiber_switch(g_thread);
    }
}

// Recurses until the stack runs out (the depth is never reached).
int recurse(int depth)
{
    // Each frame takes at least 4096 bytes, so a 1 MiB stack is used up after about 256 frames and
    // the next frame lands in the guard.
    volatile char pad[4096];
    pad[0] = char(depth);
    // Gives the recursion an exit, so the function is not unbounded as written; the stack runs out
    // long before.
    if (depth > (1 << 30)) return pad[0];
    return recurse(depth + 1) + pad[0];
}

void recurse_forever(void*) { recurse(0); }

struct FiberTest : ::testing::Test {
    // Converting again returns the same fiber, as the first test checks.
    void SetUp() override { g_thread = fiber_convert_thread(); }
};

}  // namespace

TEST_F(FiberTest, ConvertOnceAndSwitchRules)
{
    EXPECT_EQ(fiber_convert_thread(), g_thread);
    EXPECT_EQ(fiber_current(), g_thread);
    fiber_switch(g_thread);  // already running: nothing
    EXPECT_EQ(fiber_current(), g_thread);
    // A zeroed buffer is no fiber: the switch aborts with the message matched below.
    EXPECT_EXIT(
        {
            std::vector<unsigned char> junk(256, 0);
            fiber_switch(reinterpret_cast<Fiber*>(junk.data()));
        },
        ::testing::KilledBySignal(SIGABRT),
        "\\[fiber\\] FATAL: fiber_switch with an unconverted thread or invalid target");
}

TEST_F(FiberTest, MappingLayout)
{
    // Each mapping is the stack rounded up to whole pages, plus a 4096-byte header and a
    // 65536-byte guard. A 40000-byte stack rounds to 40960 (10 pages), and a 0 request gets 32768.
    if (sysconf(_SC_PAGESIZE) != 4096) GTEST_SKIP() << "sizes below assume 4 KiB pages";
    struct Case {
        std::size_t minimum, stack, mapping;
    } cases[] = {
        {32u << 20, 32u << 20, (32u << 20) + 4096 + 65536},
        {0, 0, 32768 + 4096 + 65536},
        {0, 40000, 40960 + 4096 + 65536},
    };
    for (const Case& c : cases) {
        Fiber* f = fiber_create(c.minimum, c.stack, counter, nullptr);
        ASSERT_NE(f, nullptr);
        FiberLayout l{};
        ASSERT_TRUE(fiber_layout(f, &l));
        EXPECT_EQ(l.mapping_length, c.mapping);
        EXPECT_EQ(l.header_size, 4096u);
        EXPECT_EQ(l.guard_size, 65536u);
        void *low = nullptr, *high = nullptr;
        EXPECT_EQ(fiber_stack_range(f, &low, &high), 0);
        // The usable stack excludes the header and the guard, so high minus low is the rounded
        // stack size.
        EXPECT_EQ(static_cast<char*>(high) - static_cast<char*>(low), std::ptrdiff_t(c.mapping - 4096 - 65536));
        fiber_destroy(f);
    }
    // A null body is refused.
    EXPECT_EQ(fiber_create(0, 0, nullptr, nullptr), nullptr);
}

TEST_F(FiberTest, StackOverflowHitsTheGuard)
{
    // The handler runs on an alternate stack, because the overflowed fiber stack cannot hold its
    // frame. It exits with 7 and reports whether the fault address lies in the guard.
    EXPECT_EXIT(
        {
            static FiberLayout l{};
            Fiber* f = fiber_create(0, 1 << 20, recurse_forever, nullptr);
            fiber_layout(f, &l);
            static std::vector<char> alt(1 << 16);
            stack_t ss{};
            ss.ss_sp = alt.data();
            ss.ss_size = alt.size();
            sigaltstack(&ss, nullptr);
            struct sigaction sa {};
            sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
            sa.sa_sigaction = [](int, siginfo_t* si, void*) {
                auto* a = static_cast<char*>(si->si_addr);
                // The guard starts right after the header page, at the low end of the mapping, so
                // the stack grows down into it.
                auto* guard = static_cast<char*>(l.mapping) + l.header_size;
                const char* msg = a >= guard && a < guard + l.guard_size ? "in the guard\n" : "elsewhere\n";
                write(2, msg, std::strlen(msg));
                _exit(7);
            };
            sigaction(SIGSEGV, &sa, nullptr);
            fiber_switch(f);
        },
        ::testing::ExitedWithCode(7), "in the guard");
}

TEST_F(FiberTest, SnapshotBringsTheFiberBack)
{
    Fiber* f = fiber_create(0, 1 << 20, counter, nullptr);
    ASSERT_NE(f, nullptr);
    // Three switches publish 1, 2 and 3.
    for (int i = 0; i < 3; ++i) fiber_switch(f);
    ASSERT_EQ(g_published, 3);
    const std::size_t bound = fiber_snapshot_bound(f);
    ASSERT_GT(bound, k_fiber_snapshot_header);
    std::vector<unsigned char> snap(bound);
    // One byte short: refused, nothing written.
    EXPECT_EQ(fiber_snapshot_save(f, snap.data(), bound - 1), 0u);
    // A refused save leaves the buffer untouched, so the first byte is still the zero it started
    // with.
    EXPECT_EQ(snap[0], 0);
    ASSERT_EQ(fiber_snapshot_save(f, snap.data(), snap.size()), bound);
    std::uint32_t magic;
    std::memcpy(&magic, snap.data(), 4);
    EXPECT_EQ(magic, k_fiber_snapshot_magic);

    for (int i = 0; i < 3; ++i) fiber_switch(f);
    ASSERT_EQ(g_published, 6);
    // Load rewinds the fiber to the saved point without running it.
    ASSERT_EQ(fiber_snapshot_load(f, snap.data(), snap.size()), 0);
    fiber_switch(f);
    EXPECT_EQ(g_published, 4);

    // Refusals: truncated or damaged (-2), another fiber (-3), no source (-1).
    Fiber* other = fiber_create(0, 1 << 20, counter, nullptr);
    EXPECT_EQ(fiber_snapshot_load(f, snap.data(), snap.size() - 1), -2);
    EXPECT_EQ(fiber_snapshot_load(f, snap.data(), 100), -2);
    EXPECT_EQ(fiber_snapshot_load(other, snap.data(), snap.size()), -3);
    EXPECT_EQ(fiber_snapshot_load(f, nullptr, snap.size()), -1);
    std::vector<unsigned char> bad = snap;
    bad[0] ^= 1;
    EXPECT_EQ(fiber_snapshot_load(f, bad.data(), bad.size()), -2);
    bad = snap;
    std::uint64_t start;
    // Bytes 24 to 31 hold a 64-bit start address. Moving it by 8 breaks the check that start plus
    // length is the stack top, giving -4 rather than the -2 of a damaged header.
    std::memcpy(&start, bad.data() + 24, 8);
    start += 8;  // start + length no longer the stack's top
    std::memcpy(bad.data() + 24, &start, 8);
    EXPECT_EQ(fiber_snapshot_load(f, bad.data(), bad.size()), -4);
    // The converted thread has no stack of its own to snapshot.
    EXPECT_EQ(fiber_snapshot_bound(g_thread), 0u);
    fiber_destroy(other);

    // Reset gives the fiber a fresh body in the same memory.
    EXPECT_EQ(fiber_reset(f, counter, nullptr), 0);
    // A fresh body starts its count again, so the first switch publishes 1.
    fiber_switch(f);
    EXPECT_EQ(g_published, 1);
    EXPECT_EQ(fiber_reset(f, nullptr, nullptr), -1);
    fiber_destroy(f);
}

TEST_F(FiberTest, SnapshotOfTheRunningFiberIsFatal)
{
    // Static so the captureless lambda can name it; the body runs on self, which makes self the
    // current fiber.
    static Fiber* self;
    EXPECT_EXIT(
        {
            self = fiber_create(0, 1 << 20, [](void*) { fiber_snapshot_bound(self); }, nullptr);
            fiber_switch(self);
        },
        ::testing::KilledBySignal(SIGABRT),
        "\\[fiber\\] FATAL: fiber_snapshot_bound on the currently running fiber");
}
