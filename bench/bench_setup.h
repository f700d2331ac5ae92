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
#include "tests/support/rom_builder.h"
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

// A sprite frame's two 2 x 2 pieces (16 px apart) at `pieces` and its art,
// one chunk of 8 tiles, at `art`.
inline void bench_plant_two_pieces(vt::test::RomBuilder& rom, std::uint32_t pieces, std::uint32_t art)
{
    rom.put16(pieces, 1);
    for (std::uint32_t i = 0; i < 2; ++i) {
        const std::uint32_t p = pieces + 2 + 12 * i;
        rom.put16(p, 0).put16(p + 2, std::uint16_t(16 * i)).put16(p + 4, 0).put16(p + 6, std::uint16_t(16 * i));
        rom.put16(p + 8, 0x0500).put8(p + 10, std::uint8_t(2 * i)).put8(p + 11, std::uint8_t(i));
    }
    rom.put16(art, 64).put16(art + 2, 1).put16(art + 4, 32);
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
