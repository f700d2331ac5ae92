/*
 * Sets up the shared state the toy chain tests run on, and spawns chains for them. SetUp fills
 * every pool block with 0x5A and rebuilds the pool through the routine at 0x0086E6. It then
 * empties the box lists and plants the sine table and the toy frame table in the ROM image.
 * spawn_run writes a ChainParams record and the operands into the ROM image, then runs the chain
 * stub, which jumps to the spawn script with those operands. The Obj_DestroyLoaded routine records
 * each destruction in g_destroyed, which SetUp clears.
 */
#include "tests/game/stage3/chain_fixture.h"

#include "game/objects/objects.h"
#include "game/stage3/stage3.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/sprites/box_kit.h"
#include "tests/support/rom_plants.h"

namespace vt::test {

std::vector<DestroySeen> g_destroyed;

std::uint16_t toy_frame_word(int entry) { return std::uint16_t(0x0100 + 16 * entry); }

// This is the inverse of toy_frame_word. For example, entry 3's word 0x0130 gives (0x0130 -
// 0x0100) / 16 = 3.
int toy_entry_of(std::uint32_t frame_record) { return int(frame_record - k_rom_frames - 0x0100) / 16; }

void ChainTest::SetUp()
{
    GameTest::SetUp();
    reset_sprite_log();
    g_destroyed.clear();
    // Leftovers in every pool block, so that what a routine clears or
    // leaves shows.
    for (std::uint32_t a = k_pool_first; a < k_pool_first + 90u * k_pool_blocks; ++a) ram.put8(a, 0x5A);
    Cpu in;
    in.d[0] = k_pool_blocks;
    in.a[0] = k_pool_first;
    run(0x0086E6, in);
    empty_box_lists(ram);
    plant_sine_table(rom);
    for (int j = 0; j < 2 * k_toy_directions; ++j) {
        const std::uint32_t e = k_toy_frame_table + 4 * std::uint32_t(j);
        // Each entry takes 4 bytes: the frame word, mask 0xEF, and a flip byte. The flip byte is
        // 0x00 for the first k_toy_directions entries and 0x80 for the rest.
        rom.put16(e, toy_frame_word(j)).put8(e + 2, 0xEF).put8(e + 3, j < k_toy_directions ? 0x00 : 0x80);
    }
}

RunResult ChainTest::spawn_run(const ChainParams& p, std::uint16_t links, const Cpu& in)
{
    const std::uint32_t r = k_chain_params;
    rom.put16(r, p.flags).put16(r + 2, std::uint16_t(p.bend_base)).put16(r + 4, std::uint16_t(p.base_angle));
    rom.put16(r + 6, std::uint16_t(p.swing_factor)).put16(r + 8, std::uint16_t(p.first_offset));
    rom.put16(r + 10, std::uint16_t(p.rate)).put16(r + 12, std::uint16_t(p.later_rate));
    rom.put16(r + 14, std::uint16_t(p.energy)).put16(r + 16, p.word_a).put16(r + 18, p.word_b);
    rom.put32(r + 20, p.touch).put16(r + 24, p.flash_reload).put16(r + 26, p.flash);
    rom.put16(k_chain_operands, links).put32(k_chain_operands + 2, r).put32(k_chain_operands + 6, k_chain_script);
    return run(k_chain_stub, in);
}

Chain ChainTest::spawn(const ChainParams& p, std::uint16_t links)
{
    const RunResult run_result = spawn_run(p, links);
    // A spawn succeeds only when D0 comes back 0.
    EXPECT_EQ(run_result.cpu.d[0], 0u);
    const Cpu& c = run_result.cpu;
    // The spawn leaves obj in A6, motion in A3, block in A4, sprite in A5 and the chain block in
    // A0.
    return {c.a[6], c.a[3], c.a[4], c.a[5], c.a[0]};
}

Cpu ChainTest::chain_cpu(const Chain& c) const
{
    Cpu in;
    in.a[2] = c.cb;
    in.a[3] = c.motion;
    in.a[4] = c.block;
    in.a[5] = c.sprite;
    in.a[6] = c.obj;
    return in;
}

void ChainTest::add_links(const Chain& c, int n)
{
    // Each AddLink run must leave D0 at 0.
    for (int i = 0; i < n; ++i) ASSERT_EQ(run(0x037260, chain_cpu(c)).cpu.d[0], 0u) << i;
}

std::uint32_t ChainTest::link(const Chain& c, int i) const
{
    // Link i's address is a signed word at cb + 52 + 2i, extended to a $FFFFxxxx address.
    return std::uint32_t(std::int32_t(std::int16_t(ram.get16(c.cb + 52 + 2 * std::uint32_t(i)))));
}

void ChainTest::keep_free(int n) { ram.put8(0xFFFFF4B0, std::uint8_t(n)); }

}  // namespace vt::test

using namespace vt::test;

// A stub of the chain makers: a call of the spawn with the operands right
// behind it.
QZ_ROUTINE(0x0398BA, Test_ChainStub, ()) { qz::flow::jump_script(0x037134, k_chain_operands); }

// The destruction notes what it was handed and gives back the pushed
// registers, as the real one does after its work.
QZ_ROUTINE(0x000978, Obj_DestroyLoaded,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0;
    // A3 to A6 are recorded before the pops below overwrite them.
    DestroySeen seen{*a3, *a4, *a5, *a6, {}};
    // Six longs are popped into A1 through A6 in that order, which gives back the registers pushed
    // before the call.
    for (u32* r : {a1, a2, a3, a4, a5, a6}) {
        *r = qz::flow::pop_long();
        seen.stack.push_back(*r);
    }
    g_destroyed.push_back(seen);
}
