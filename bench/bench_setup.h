// Set-up shared by the benchmarks that run game code on the machine model.
#pragma once
#include <cstring>

#include "machine/machine.h"
#include "runtime/arena.h"

// Work RAM and its tags cleared and the console switched on, with neither
// the picture rendered nor the frames played: only the code under
// measurement does work.
inline void bench_power_on()
{
    qz_arena_init();
    std::memset(qz_arena, 0, k_ram_size);
    std::memset(qz_tags, 0, k_ram_size);
    nm_power_on();
    nm_set_render(0);
    nm_set_play(0);
}
