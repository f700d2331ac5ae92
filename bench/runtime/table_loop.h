// The bare table dispatch that the interpreter benchmarks are measured
// against: a routine that jumps to itself through the run loop.
#pragma once
#include <cstdint>

// On the game fiber: `steps` table dispatches, one jump each.
void bench_table_loop(std::uint32_t steps);
