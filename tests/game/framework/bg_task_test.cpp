// The Lz decoder (its output, end registers and fetch timing) and the
// background task that runs it from the frame end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/game_kit.h"
#include "tests/support/rom_plants.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_lz = 0x00A23E, k_start = 0x00A1F0, k_resume = 0x00A20C;
constexpr std::uint32_t k_busy = 0xFFF4BC, k_running = 0xFFF4BD, k_context = 0xFFE066, k_lz_end = 0xFFE08E;
constexpr std::uint32_t k_block = 0x030001;  // odd: blocks are read byte by byte
constexpr std::uint32_t k_out = 0xFF2000;

class LzTest : public GameTest {
protected:
    RunResult decode(const std::vector<std::uint8_t>& block, Cpu in = {})
    {
        rom.bytes(k_block, block);
        in.a[0] = k_block;
        in.a[1] = k_out;
        return run(k_lz, in);
    }
};

std::vector<std::uint8_t> literals_then_end(int n)
{
    LzWriter w;
    for (int i = 0; i < n; ++i) w.literal(std::uint8_t(0x61 + i));
    return w.block();
}

}  // namespace

TEST_F(LzTest, WorkedExampleDecodesAndLeavesTheEndRegisters)
{
    ram.put8(k_busy, 0xFF).put8(k_running, 0xFF);
    Cpu in;
    in.d[1] = 0xDEADBEEF;  // never read as data
    in.d[6] = 0x12345678;
    in.a[3] = 0x00ABCDEF;
    in.sr = 0x271F;
    const RunResult r = decode({0x00, 0x00, 0x00, 0x08, 0x3C, 0x0E, 0x00, 0x00, 0x41, 0x42}, in);
    EXPECT_EQ(ram.get(k_out, 8), (std::vector<std::uint8_t>{0x41, 0x42, 0x41, 0x42, 0x41, 0x42, 0x41, 0x00}));
    Cpu want = in;
    want.a[0] = k_block + 8;
    want.a[1] = k_out + 7;
    want.a[2] = k_block + 10;
    want.a[3] = k_out + 5;
    want.d[1] = 0;
    want.d[2] = 19;
    want.d[6] = 8;
    want.d[7] = 3;
    want.sr = 0x2014;  // mask 0, X kept, Z set
    EXPECT_TRUE(same_cpu(want, r.cpu));
    EXPECT_EQ(ram.get32(k_lz_end), k_out + 7);
    EXPECT_EQ(ram.get8(k_busy), 0);
    EXPECT_EQ(ram.get8(k_running), 0);
}

// Where the end item falls in the control words fixes when the last word
// is fetched: a field of k > 1 bits fetches when at most k bits remain, a
// single bit only when none does.
TEST_F(LzTest, EndItemPositionsGiveTheFetchTiming)
{
    struct Row {
        int literals;
        std::uint32_t d6, d7, d1;
    };
    const Row rows[] = {
        {0, 0, 16, 0},   // 8-bit field with exactly 8 left: fetches, takes none of the new word
        {1, 1, 15, 0},   // 7 left: one bit from the new word
        {8, 8, 8, 0},    // 4-bit field with exactly 4 left fetched the word
        {12, 8, 4, 0},   // 2-bit field with exactly 2 left fetched the word
        {15, 8, 1, 0},   // the flag took the last bit; the length bit fetched
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("literals " + std::to_string(row.literals));
        ram.clear();
        const std::vector<std::uint8_t> block = literals_then_end(row.literals);
        Cpu in;
        in.a[3] = 0x00FF7777;
        const RunResult r = decode(block, in);
        EXPECT_EQ(r.cpu.a[0], k_block + 8);
        EXPECT_EQ(r.cpu.d[6], row.d6);
        EXPECT_EQ(r.cpu.d[7], row.d7);
        EXPECT_EQ(r.cpu.d[1], row.d1);
        EXPECT_EQ(r.cpu.a[1], k_out + std::uint32_t(row.literals));
        EXPECT_EQ(r.cpu.a[2], k_block + block.size());
        EXPECT_EQ(r.cpu.a[3], 0x00FF7777u) << "no match: A3 unchanged";
        for (int i = 0; i < row.literals; ++i) EXPECT_EQ(ram.get8(k_out + std::uint32_t(i)), 0x61 + i);
        EXPECT_EQ(ram.get8(k_out + std::uint32_t(row.literals)), 0);
    }
}

TEST_F(LzTest, OnlyTheEndItemWritesNothing)
{
    ram.put8(k_out, 0x5A);
    const RunResult r = decode({0x00, 0x00, 0x00, 0x06, 0xC0, 0x00});
    EXPECT_EQ(ram.get8(k_out), 0x5A);
    EXPECT_EQ(r.cpu.a[1], k_out);
    EXPECT_EQ(ram.get32(k_lz_end), k_out);
    EXPECT_EQ(r.cpu.a[0], k_block + 8);
    EXPECT_EQ(r.cpu.d[6], 0u);
    EXPECT_EQ(r.cpu.d[7], 16u);
}

// Matches of every length and offset class, overlapping ones repeating
// their last bytes, and one reaching back before the block's output.
TEST_F(LzTest, MatchesOfEveryClassCopyEarlierOutput)
{
    std::vector<std::uint8_t> data;
    for (int i = 0; i < 1800; ++i) data.push_back(std::uint8_t((i * 37) ^ (i >> 3)));
    LzWriter w;
    std::vector<std::uint8_t> want;
    auto lit = [&](std::uint8_t b) {
        w.literal(b);
        want.push_back(b);
    };
    auto match = [&](int length, int offset) {
        w.match(length, offset);
        for (int i = 0; i < length; ++i) want.push_back(want[want.size() - std::size_t(offset)]);
    };
    for (std::uint8_t b : data) lit(b);
    match(275, 1);
    match(2, 32);
    match(5, 33);
    match(20, 160);
    match(21, 161);
    match(100, 672);
    match(3, 673);
    match(275, 1696);
    const RunResult r = decode(w.block());
    EXPECT_EQ(ram.get(k_out, std::uint32_t(want.size())), want);
    EXPECT_EQ(r.cpu.a[1], k_out + want.size());
    EXPECT_EQ(r.cpu.a[3], k_out + want.size() - 1696);

    // Offset 1 repeats the byte before the output's start.
    ram.clear();
    ram.put8(k_out - 1, 0x77);
    LzWriter back;
    back.match(275, 1);
    decode(back.block());
    std::vector<std::uint8_t> repeated(275, 0x77);
    repeated.push_back(0);
    EXPECT_EQ(ram.get(k_out, 276), repeated);
}

TEST_F(LzTest, AnOutputInTheRomIsFatal)
{
    rom.bytes(k_block, literals_then_end(1));
    Cpu in;
    in.a[0] = k_block;
    in.a[1] = 0x040000;
    EXPECT_EXIT(run(k_lz, in), ::testing::ExitedWithCode(5),
                fatal_exactly("a store into the ROM image at $040000", k_lz));
}

class BgTaskTest : public GameTest {};

TEST_F(BgTaskTest, StartRecordsTheTaskAndASecondIsRefused)
{
    rom.bytes(0x030000, LzWriter().literal(0x11).block());
    rom.bytes(0x031000, LzWriter().literal(0x22).block());
    Cpu in;
    in.d[0] = 0xAAAA5555;
    in.d[1] = 0x01020304;
    in.a[0] = 0x030000;
    in.a[1] = k_out;
    in.a[3] = 0x00FF1234;
    in.sr = 0x2319;
    const RunResult first = run(k_start, in);
    Cpu want = in;
    want.d[0] = 0;
    want.a[4] = k_lz;
    want.sr = 0x2314;
    EXPECT_TRUE(same_cpu(want, first.cpu));
    EXPECT_EQ(ram.get8(k_busy), 0xFF);
    const std::uint32_t slots[] = {0xAAAA2319, 0x01020304, 0, 0, 0, 0x030000, k_out, 0, 0x00FF1234, k_lz};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(ram.get32(k_context + 4u * std::uint32_t(i)), slots[i]) << "slot " << i;

    Cpu again = in;
    again.a[0] = 0x031000;
    again.a[1] = k_out + 0x100;
    again.sr = 0x2704;
    const std::vector<std::uint8_t> context = ram.get(k_context, 40);
    const RunResult refused = run(k_start, again);
    Cpu same = again;
    same.sr = 0x2708;  // N set, Z clear
    EXPECT_TRUE(same_cpu(same, refused.cpu));
    EXPECT_EQ(ram.get(k_context, 40), context);

    run(k_resume, Cpu{});
    EXPECT_EQ(ram.get8(k_out), 0x11);
    EXPECT_EQ(ram.get8(k_out + 0x100), 0) << "the refused block is never decoded";
}

TEST_F(BgTaskTest, ResumeRunsAFreshTaskToItsEnd)
{
    std::vector<std::uint8_t> data;
    for (int i = 0; i < 300; ++i) data.push_back(std::uint8_t(i % 7));
    rom.bytes(0x030000, lz_encode(data));
    Cpu in;
    in.a[0] = 0x030000;
    in.a[1] = k_out;
    in.sr = 0x2000;
    run(k_start, in);

    Cpu caller;
    caller.d[3] = 0x33333333;
    caller.a[5] = 0x55555555;
    caller.sr = 0x2000;
    const RunResult r = run(k_resume, caller);
    EXPECT_EQ(ram.get(k_out, 300), data);
    EXPECT_EQ(ram.get8(k_busy), 0);
    EXPECT_EQ(ram.get8(k_running), 0);
    EXPECT_EQ(r.cpu.sr & 0x0700, 0);
    EXPECT_EQ(r.cpu.sr & 0x1F, 0x04);
    EXPECT_EQ(r.cpu.a[1], k_out + 300);
    EXPECT_EQ(ram.get32(k_lz_end), k_out + 300);
    EXPECT_EQ(r.cpu.a[4], k_lz);
    EXPECT_EQ(r.cpu.d[3], 0x33333333u);
    EXPECT_EQ(r.cpu.a[5], 0x55555555u);

    // Nothing pending now: only the condition codes change.
    Cpu idle;
    for (int i = 0; i < 8; ++i) idle.d[i] = 0x1000u + std::uint32_t(i);
    for (int i = 0; i < 7; ++i) idle.a[i] = 0x2000u + std::uint32_t(i);
    idle.sr = 0x270B;
    Cpu want = idle;
    want.sr = 0x2704;
    EXPECT_TRUE(same_cpu(want, run(k_resume, idle).cpu));
}

TEST_F(BgTaskTest, ResumingAParkedTaskIsTheRteFatal)
{
    ram.put8(k_busy, 0xFF).put32(k_context, 0x00002304).put32(k_context + 36, 0x00A250);
    EXPECT_EXIT(run(k_resume, Cpu{}), ::testing::ExitedWithCode(5),
                fatal_exactly("flow: an RTE outside an interrupt (to $00A250 with SR $2304): a task switch "
                              "(ruling R9: BgTask_Resume's resume of a parked task is not in the native build)",
                              k_resume));
}
