// The fixture of the toy chain tests: a real pool and empty box lists, the
// sine table and a made-up toy frame table in the ROM image, chains spawned
// through a stub with their parameter record and operands, and recording
// stand-ins for the sprite queue (tests/game/sprites/sprite_stand_ins.h),
// the destruction and the stub.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/game/sprites/sprite_stand_ins.h"
#include "tests/support/game_kit.h"

namespace vt::test {

// A chain-making stub (a call of the spawn whose return address is the
// operands) and where its operands, the parameter record and the chain's
// script lie.
inline constexpr std::uint32_t k_chain_stub = 0x0398BA, k_chain_operands = 0x0398BE;
inline constexpr std::uint32_t k_chain_params = 0x060000, k_chain_script = 0x060100;
// The touch routine every test chain's links carry (a RAM stub the hit
// tests plant).
inline constexpr std::uint32_t k_chain_touch = 0xFFFF8100;

struct ChainParams {
    std::uint16_t flags = 0;
    std::int16_t bend_base = 0, base_angle = 0, swing_factor = 0, first_offset = 0, rate = 0, later_rate = 0;
    std::int16_t energy = 10;
    std::uint16_t word_a = 0x0A0A, word_b = 0x0B0B;
    std::uint32_t touch = k_chain_touch;
    std::uint16_t flash_reload = 3, flash = 0;
};

// A spawned chain's blocks, as 68000 addresses ($FFFFxxxx).
struct Chain {
    std::uint32_t obj, motion, block, sprite, cb;
};

// The toy frame table's made-up entries: entry j shows frame word
// $0100 + 16 j (each its own art for the frame stand-in), mask $EF, and
// flip $80 in the second look (entries 60-119), $00 in the first.
std::uint16_t toy_frame_word(int entry);
// The entry of the frame record a sprite was queued with.
int toy_entry_of(std::uint32_t frame_record);

// What the destruction stand-in saw: its A3-A6 and the six longs on top of
// the stack (the pushed A1-A6, A1 first).
struct DestroySeen {
    std::uint32_t a3, a4, a5, a6;
    std::vector<std::uint32_t> stack;
};
extern std::vector<DestroySeen> g_destroyed;

class ChainTest : public GameTest {
protected:
    void SetUp() override;

    // A chain spawned from these parameters and link count (the spawn must
    // succeed), then any further set-up of the caller.
    Chain spawn(const ChainParams& p, std::uint16_t links);
    // The record and operands planted and the stub run with `in`.
    RunResult spawn_run(const ChainParams& p, std::uint16_t links, const Cpu& in = {});
    // The registers of a chain native: A2 the ToyChainBlock, A3-A6 the actor.
    Cpu chain_cpu(const Chain& c) const;
    // Links added one at a time through AddLink (each must succeed).
    void add_links(const Chain& c, int n);
    // Link i's block address, and the chain's count.
    std::uint32_t link(const Chain& c, int i) const;
    int count(const Chain& c) const { return std::int16_t(ram.get16(c.block + 36)); }
    std::uint8_t free_blocks() const { return ram.get8(0xFFFFF4B0); }
    // Leaves only n blocks free (those at the head of the free list).
    void keep_free(int n);
};

}  // namespace vt::test
