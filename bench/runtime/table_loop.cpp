#include "bench/runtime/table_loop.h"

#include "qz_routines.h"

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
    g_left_to_run = steps;
    qz::flow::call(0x002000);
}
