// Toy chains made from inline operands, their growth step by step, links
// taken and given back, and the owner's kill.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/game/sprites/box_kit.h"
#include "tests/game/stage3/chain_fixture.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_grow = 0x037204, k_add = 0x037260, k_remove_all = 0x0372B8, k_remove_last = 0x0372C0,
                        k_kill = 0x0371C6;

using ChainSpawnTest = ChainTest;
using ChainGrowTest = ChainTest;
using ChainLinkTest = ChainTest;

}  // namespace

// The stub's return address is the operands: the spawn reads them, takes
// the address off the stack and returns to the stub's caller, with the
// chain's blocks in A3-A6, its geometry block in A0 and A1, A2 past the
// record and the operands. Every field comes from the record as it is set
// up: the base angle gets half a unit, the rates are in 1/256 px and
// sign-extended, and the energy and its reload start equal.
TEST_F(ChainSpawnTest, MakesTheChainFromItsOperands)
{
    ChainParams p;
    p.flags = 0x00F6;
    p.bend_base = -3;
    p.base_angle = 0x0123;
    p.swing_factor = -7;
    p.first_offset = -60;
    p.rate = -1;             // $FFFF
    p.later_rate = 0x0100;
    p.energy = 33;
    p.touch = 0x00ABCDEF;
    p.flash_reload = 9;
    p.flash = 0x1234;
    const std::uint8_t before = free_blocks();
    Cpu in;
    in.a[2] = 0x12345678;
    const RunResult run_result = spawn_run(p, 7, in);
    const Cpu& c = run_result.cpu;

    EXPECT_EQ(run_result.end, End::returned);
    EXPECT_EQ(c.a[7], in.a[7]);  // the stub's own return address was taken
    EXPECT_EQ(c.d[0], 0u);
    EXPECT_EQ(c.sr & 0x0F, 0x04);
    EXPECT_EQ(c.a[2], k_chain_operands + 10);
    EXPECT_EQ(c.a[1], k_chain_params + 28);
    EXPECT_EQ(free_blocks(), before - 5);
    const Chain ch{c.a[6], c.a[3], c.a[4], c.a[5], c.a[0]};
    EXPECT_EQ(ch.cb, std::uint32_t(std::int32_t(std::int16_t(ram.get16(ch.obj + 14)))));
    EXPECT_EQ(ram.get16(ch.obj + 88), 11);
    EXPECT_EQ(ram.get16(ch.obj + 82), 33);
    EXPECT_EQ(ram.get16(ch.obj + 4), 0);  // in no list
    EXPECT_EQ(ram.get32(ch.obj), 0x0007D2u);
    EXPECT_EQ(ram.get32(ch.block + 42), k_chain_script);
    EXPECT_EQ(ram.get16(ch.block + 34), 0x00F6);
    EXPECT_EQ(ram.get16(ch.block + 36), 0);
    EXPECT_EQ(ram.get16(ch.sprite + 34), 0xAAAA);

    struct Field {
        std::uint32_t offset;
        int bytes;
        std::uint32_t want;
    };
    const Field fields[] = {
        {0, 4, 0xFFFD0000},  {4, 4, 0x01238000}, {8, 2, 0xFFF9},   {10, 2, 0},      {12, 4, 0xFFC40000},
        {16, 4, 0xFFFFFF00}, {20, 4, 0x00010000}, {24, 2, 0x1234}, {26, 2, 0},      {28, 2, 0},
        {30, 2, 9},          {32, 2, 33},        {34, 2, 0x0A0A},  {36, 2, 0x0B0B}, {38, 4, 0x00ABCDEF},
        {42, 2, 7},          {44, 2, 7},         {46, 2, 0},       {48, 4, 0},
    };
    for (const Field& f : fields)
        EXPECT_EQ(f.bytes == 4 ? ram.get32(ch.cb + f.offset) : ram.get16(ch.cb + f.offset), f.want) << f.offset;
    for (std::uint32_t o = 52; o < 90; ++o) EXPECT_EQ(ram.get8(ch.cb + o), 0) << o;
}

// Too few free blocks: nothing is taken, A2 still names the operands and
// D0 is nonzero with Z clear.
TEST_F(ChainSpawnTest, RefusedSpawnTakesNothing)
{
    keep_free(4);
    const RunResult r = spawn_run(ChainParams{}, 3);
    EXPECT_NE(r.cpu.d[0], 0u);
    EXPECT_EQ(r.cpu.sr & 0x04, 0);
    EXPECT_EQ(r.cpu.a[2], k_chain_operands);
    EXPECT_EQ(free_blocks(), 4);
    EXPECT_EQ(r.cpu.a[7], Cpu{}.a[7]);
}

// At rate 0 the pending links come one a step whatever the accumulator
// and the maximum say, and the rate stays 0 after them.
TEST_F(ChainGrowTest, RateZeroAddsThePendingLinksOneAStep)
{
    ChainParams p;
    p.first_offset = -7;
    p.later_rate = 0x0100;
    const Chain c = spawn(p, 5);
    ram.put16(c.cb + 44, 9);  // a maximum the pending links never consult
    ram.put16(c.cb + 14, 0x4000);
    for (int step = 1; step <= 6; ++step) {
        run(k_grow, chain_cpu(c));
        EXPECT_EQ(count(c), step < 5 ? step : 5) << step;
    }
    EXPECT_EQ(ram.get16(c.cb + 42), 0);
    EXPECT_EQ(ram.get32(c.cb + 12), 0xFFF94000u);
    EXPECT_EQ(ram.get32(c.cb + 16), 0u);
}

// A positive rate: a link each time the accumulator reaches 0, which then
// drops by a link's length as a word on its whole pixels; at the maximum
// the accumulator, once back at 0, is held there.
TEST_F(ChainGrowTest, AccumulatorAddsALinkEachTimeItReachesZero)
{
    ChainParams p;
    p.rate = 0x80;  // 0.5 px a step
    const Chain c = spawn(p, 0);
    ram.put16(c.cb + 44, 3);
    run(k_grow, chain_cpu(c));
    EXPECT_EQ(count(c), 1);
    EXPECT_EQ(ram.get32(c.cb + 12), 0xFFEC8000u);  // 0.5 - 20
    std::vector<int> added_at;
    for (int step = 1; step <= 125; ++step) {
        const int before = count(c);
        run(k_grow, chain_cpu(c));
        if (count(c) != before) added_at.push_back(step);
        if (step == 118) {
            EXPECT_EQ(ram.get32(c.cb + 12), 0xFFFF8000u);
        }
        if (step >= 119) {
            EXPECT_EQ(ram.get32(c.cb + 12), 0u) << step;
        }
    }
    EXPECT_EQ(added_at, (std::vector<int>{39, 79}));
    EXPECT_EQ(count(c), 3);
}

// A chain starting further back waits for its accumulator to reach 0
// before its first pending link: 60 steps from -60 at 1 px a step.
TEST_F(ChainGrowTest, PendingLinkWaitsForTheAccumulator)
{
    ChainParams p;
    p.first_offset = -60;
    p.rate = 0x0100;
    const Chain c = spawn(p, 2);
    int first = 0;
    for (int step = 1; step <= 70 && first == 0; ++step) {
        run(k_grow, chain_cpu(c));
        if (count(c) == 1) first = step;
    }
    EXPECT_EQ(first, 60);
    EXPECT_EQ(ram.get32(c.cb + 12), 0xFFEC0000u);
    EXPECT_EQ(ram.get16(c.cb + 42), 1);
}

// The pending path: a whole-pixel word subtraction (3.5 becomes -16.5),
// and the later rate taken once the last pending link is in.
TEST_F(ChainGrowTest, LastPendingLinkSwitchesToTheLaterRate)
{
    ChainParams p;
    p.first_offset = 3;
    p.rate = 0x80;
    p.later_rate = 0x40;
    const Chain c = spawn(p, 1);
    run(k_grow, chain_cpu(c));
    EXPECT_EQ(count(c), 1);
    EXPECT_EQ(ram.get32(c.cb + 12), 0xFFEF8000u);  // -16.5
    EXPECT_EQ(ram.get16(c.cb + 42), 0);
    EXPECT_EQ(ram.get32(c.cb + 16), 0x4000u);
}

// Steps that add nothing: a count above the maximum, and a pool that has
// no block, on either accumulator path, set the accumulator to 0; on the
// rate-0 path the pending count waits.
TEST_F(ChainGrowTest, NoLinkToAddHoldsTheAccumulatorAtZero)
{
    struct Case {
        const char* what;
        std::int16_t rate, pending, max;
        int links, free;
        std::uint32_t accumulator;
    };
    const Case cases[] = {
        {"count above the maximum", 0x80, 0, 2, 3, 50, 0},
        {"pool empty, steady", 0x80, 0, 9, 1, 0, 0},
        {"pool empty, pending", 0x80, 2, 9, 1, 0, 0},
        {"pool empty, rate 0", 0, 2, 9, 1, 0, 0x00050000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        ChainParams p;
        p.rate = k.rate;
        p.first_offset = 5;
        const Chain c = spawn(p, 0);
        add_links(c, k.links);
        ram.put16(c.cb + 42, std::uint16_t(k.pending)).put16(c.cb + 44, std::uint16_t(k.max));
        keep_free(k.free);
        run(k_grow, chain_cpu(c));
        EXPECT_EQ(count(c), k.links);
        EXPECT_EQ(ram.get16(c.cb + 42), std::uint16_t(k.pending));
        EXPECT_EQ(ram.get32(c.cb + 12), k.accumulator);
        EXPECT_EQ(free_blocks(), k.free);
    }
}

// A new link's fields, in a block that is not cleared; A1 past its handle.
TEST_F(ChainLinkTest, AddLinkFillsTheLinkFromTheChain)
{
    ChainParams p;
    p.touch = 0x00C0FFEE;
    const Chain c = spawn(p, 0);
    add_links(c, 1);
    const RunResult r = run(k_add, chain_cpu(c));
    EXPECT_EQ(r.cpu.d[0], 0u);
    EXPECT_EQ(r.cpu.sr & 0x0F, 0x04);
    EXPECT_EQ(r.cpu.a[1], c.cb + 56);
    EXPECT_EQ(r.cpu.a[0], 0u);  // kept for the caller
    EXPECT_EQ(count(c), 2);
    const std::uint32_t l = link(c, 1);
    EXPECT_NE(l, link(c, 0));
    EXPECT_EQ(ram.get32(l + 48), 0x00082Cu);
    EXPECT_EQ(ram.get16(l + 2), 0);
    EXPECT_EQ(ram.get16(l + 60), 0);
    EXPECT_EQ(ram.get16(l + 32), 0);
    EXPECT_EQ(ram.get16(l + 46), std::uint16_t(c.obj));
    EXPECT_EQ(ram.get16(l + 16), 11);
    EXPECT_EQ(ram.get16(l + 4), ram.get16(c.obj + 86));
    EXPECT_EQ(ram.get16(l + 66), 0);
    EXPECT_EQ(ram.get32(l + 62), 0x00C0FFEEu);
    EXPECT_EQ(ram.get16(l + 52), 0x0A0A);
    EXPECT_EQ(ram.get16(l + 54), 0x0B0B);
    EXPECT_EQ(ram.get16(l + 18), 0x5A5A);  // what the block held
    EXPECT_EQ(ram.get16(l + 68), 0x5A5A);
}

// The link table holds 19 handles and ends with the block: a 20th link is
// refused as an empty pool is, and nothing is written past the table.
TEST_F(ChainLinkTest, TwentiethLinkIsRefused)
{
    const Chain c = spawn(ChainParams{}, 0);
    add_links(c, 19);
    const std::uint8_t left = free_blocks();
    const std::uint32_t next_block = c.cb + 90;
    const std::uint16_t next_word = ram.get16(next_block);
    const RunResult r = run(k_add, chain_cpu(c));
    EXPECT_EQ(r.cpu.d[0], 0xFFFFFFFFu);
    EXPECT_EQ(r.cpu.sr & 0x0F, 0x08);
    EXPECT_EQ(count(c), 19);
    EXPECT_EQ(free_blocks(), left);
    EXPECT_EQ(ram.get16(next_block), next_word);

    // Growth treats it as a pool failure.
    ram.put16(c.cb + 42, 1).put32(c.cb + 16, 0x8000).put32(c.cb + 12, 0xFFFF8000);
    run(k_grow, chain_cpu(c));
    EXPECT_EQ(count(c), 19);
    EXPECT_EQ(ram.get32(c.cb + 12), 0u);
    EXPECT_EQ(ram.get16(c.cb + 42), 1);
}

// The last link goes: its frame given back, out of its box list, back to
// the pool, its centre kept in the object; the loss noted in flag bit 4.
TEST_F(ChainLinkTest, RemoveLastLinkGivesTheLinkBack)
{
    const Chain c = spawn(ChainParams{}, 0);
    add_links(c, 2);
    const std::uint32_t last = link(c, 1);
    ram.put16(last + 68, 321).put16(last + 70, 0xFFF0).put16(last + 66, 0x0450);
    ram.put16(c.obj + 72, 0x1111).put16(c.obj + 76, 0x2222);
    Cpu in = chain_cpu(c);
    in.a[0] = last;
    run(0x008C54, in);  // the link is in the enemy box list
    ASSERT_EQ(box_list(ram, k_enemy_box_head), (std::vector<std::uint16_t>{std::uint16_t(last)}));
    const std::uint8_t before = free_blocks();
    in.a[0] = 0xA0A0A0A0;
    const RunResult r = run(k_remove_last, in);
    EXPECT_EQ(r.cpu.d[0], 0u);
    EXPECT_EQ(r.cpu.sr & 0x0F, 0x04);
    EXPECT_EQ(r.cpu.a[1], last);
    EXPECT_EQ(r.cpu.a[0], 0xA0A0A0A0u);
    EXPECT_EQ(count(c), 1);
    EXPECT_EQ(ram.get16(c.block + 34), 0x0010);
    EXPECT_EQ(ram.get32(c.obj + 70), 0x01411111u);
    EXPECT_EQ(ram.get32(c.obj + 74), 0xFFF02222u);
    EXPECT_EQ(sprite_log().released, (std::vector<std::uint16_t>{0x0450}));
    EXPECT_TRUE(box_list(ram, k_enemy_box_head).empty());
    EXPECT_EQ(free_blocks(), before + 1);
    EXPECT_EQ(ram.get16(0xFFFFAD52), std::uint16_t(last));  // the pool's next block
}

// An empty chain answers 1 and changes nothing, flag bit 4 included.
TEST_F(ChainLinkTest, RemoveFromAnEmptyChainAnswersOne)
{
    const Chain c = spawn(ChainParams{}, 0);
    const RunResult r = run(k_remove_last, chain_cpu(c));
    EXPECT_EQ(r.cpu.d[0], 1u);
    EXPECT_EQ(r.cpu.sr & 0x0F, 0x00);
    EXPECT_EQ(ram.get16(c.block + 34), 0);
    EXPECT_EQ(count(c), 0);
    EXPECT_TRUE(sprite_log().released.empty());
}

// All links go from the far end: n removals and the one that finds none.
TEST_F(ChainLinkTest, RemoveAllLinksEmptiesTheChain)
{
    for (int n : {0, 1, 4}) {
        SCOPED_TRACE(n);
        SetUp();
        const Chain c = spawn(ChainParams{}, 0);
        add_links(c, n);
        std::vector<std::uint16_t> frames;
        for (int i = 0; i < n; ++i) {
            ram.put16(link(c, i) + 66, std::uint16_t(0x0100 * (i + 1)));
            frames.insert(frames.begin(), std::uint16_t(0x0100 * (i + 1)));
        }
        const std::uint8_t before = free_blocks();
        const RunResult r = run(k_remove_all, chain_cpu(c));
        EXPECT_EQ(r.cpu.d[0], 1u);
        EXPECT_EQ(calls_of(k_remove_last), n + 1);
        EXPECT_EQ(count(c), 0);
        EXPECT_EQ(free_blocks(), before + n);
        EXPECT_EQ(sprite_log().released, frames);
    }
}

// The owner's word naming the chain (D0.w a signed offset) is cleared, the
// links go and the chain is handed to the destruction loaded in A3-A6,
// with the owner's A1-A6 on the stack; they come back to the caller.
TEST_F(ChainLinkTest, KillChildClearsTheOwnersWordAndDestroysTheChain)
{
    const Chain c = spawn(ChainParams{}, 0);
    add_links(c, 3);
    const std::uint32_t owner = 0xFFFF9000;
    ram.put16(owner - 2, 0x7777).put16(owner, 0x8888);
    Cpu in;
    in.d[0] = 0x1234FFFE;
    in.a[0] = c.obj;
    in.a[1] = 0xA1A1A1A1, in.a[2] = 0xA2A2A2A2, in.a[3] = 0xA3A3A3A3;
    in.a[4] = 0xA4A4A4A4, in.a[5] = 0xA5A5A5A5, in.a[6] = owner;
    const std::uint8_t before = free_blocks();
    const RunResult r = run(k_kill, in);
    EXPECT_EQ(ram.get16(owner - 2), 0);
    EXPECT_EQ(ram.get16(owner), 0x8888);
    EXPECT_EQ(count(c), 0);
    EXPECT_EQ(free_blocks(), before + 3);
    ASSERT_EQ(g_destroyed.size(), 1u);
    const DestroySeen& d = g_destroyed[0];
    EXPECT_EQ(d.a6, c.obj);
    EXPECT_EQ(d.a3, c.motion);
    EXPECT_EQ(d.a4, c.block);
    EXPECT_EQ(d.a5, c.sprite);
    EXPECT_EQ(d.stack, (std::vector<std::uint32_t>{in.a[1], in.a[2], in.a[3], in.a[4], in.a[5], owner}));
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(r.cpu.a[i], in.a[i]) << i;
    EXPECT_EQ(r.cpu.a[7], in.a[7]);
}
