// The bare table dispatch that the interpreter benchmarks are measured
// against: a routine that jumps to itself through the run loop.
#pragma once
#include <cstdint>

// On the game fiber: `steps` table dispatches, one jump each.
void bench_table_loop(std::uint32_t steps);

// The time of one such dispatch in ns, best of 20 batches of 100,000 (the
// machine is shared); runs the batches on the game fiber itself.
double bench_table_ns_per_dispatch();
