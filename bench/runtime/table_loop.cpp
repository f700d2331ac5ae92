/*
 * Runs a routine that jumps to itself through the run loop a set number of times, and times
 * batches of such runs, keeping the fastest.
 */
#include "bench/runtime/table_loop.h"

#include <algorithm>
#include <chrono>

#include "qz_routines.h"
#include "tests/support/game_fiber.h"

namespace {
std::uint32_t g_left_to_run;
}

// Jumps to itself until the count runs out: one table dispatch a step.
QZ_ROUTINE(0x002000, B_Loop, (u32* d0))
{
    *d0 += 1;
    if (--g_left_to_run) qz::flow::jump(0x002000);
}

void bench_table_loop(std::uint32_t steps)
{
    // B_Loop decrements this once per step and stops jumping at zero, so it must be set before the
    // call.
    g_left_to_run = steps;
    qz::flow::call(0x002000);
}

double bench_table_ns_per_dispatch()
{
    using clock = std::chrono::steady_clock;
    double best = 1e30;
    for (int batch = 0; batch < 20; ++batch) {
        const auto start = clock::now();
        vt::test::on_fiber([] { bench_table_loop(100000); });
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now() - start).count();
        // Each batch's nanoseconds are divided by its 100,000 dispatches, and the lowest result is
        // kept.
        best = std::min(best, double(ns) / 100000.0);
    }
    return best;
}
