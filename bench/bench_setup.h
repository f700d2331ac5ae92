// Set-up shared by the benchmarks that run game code, on the machine model or on bare work RAM.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>

#include "machine/machine.h"
#include "runtime/arena.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "runtime/hint_raster.h"
#include "tests/support/game_fiber.h"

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

// Work RAM and its tags cleared and the runtime on it with no console
// behind it, A7 at $FFFE00: for the interpreter benchmarks, whose code
// touches only work RAM and the ROM image.
inline void bench_bare_ram()
{
    qz_arena_init();
    std::memset(qz_arena, 0, k_ram_size);
    std::memset(qz_tags, 0, k_ram_size);
    qz::flow::install(qz::flow::Host{mem_read16, mem_read32, mem_write16, mem_write32, nullptr, nullptr, nullptr});
    qz::flow::g_regs.a7 = 0x00FFFE00;
}

// Big-endian words into the ROM image from `address` on.
inline void bench_rom_words(std::uint32_t address, std::initializer_list<std::uint16_t> words)
{
    for (std::uint16_t w : words) {
        g_rom[address] = std::uint8_t(w >> 8);
        g_rom[address + 1] = std::uint8_t(w);
        address += 2;
    }
}

// Runs `body` on the test fiber with the runtime over work RAM and the ROM
// image (RAM code through the raster's handler, no V-int waits), A7 at
// $FFFE00: for the benchmarks that call game routines by address.
inline void bench_on_runtime(const std::function<void()>& body)
{
    vt::test::on_fiber([&] {
        qz::flow::install(qz::flow::Host{mem_read16, mem_read32, mem_write16, mem_write32, nullptr, [] {},
                                         qz_ram_code});
        qz::flow::g_regs.a7 = 0xFFFE00;
        body();
    });
}
