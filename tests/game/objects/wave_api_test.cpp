// Starting and ending waves: the record a start prepares, the refused
// start on an empty pool, the entry points' registers, and waves started
// after the end of all.
#include <gtest/gtest.h>

#include "qz_routines.h"
#include "tests/game/objects/objects_fixture.h"

using namespace vt::test;

namespace {

// Three RAM words the start and end routines share: each start adds one to k_seq and to k_count
// and stamps the new k_seq into the record at +10, and ending all copies a raised k_seq into
// k_gen.
constexpr std::uint32_t k_count = 0xFFFFDFAC, k_gen = 0xFFFFDFAE, k_seq = 0xFFFFDFB0;

// Each test begins with two free blocks, an empty main list, k_seq 7, k_gen 3 and k_count 2, so
// the first start takes blk(0) with generation 8.
class WaveApi : public ObjTest {
protected:
    void SetUp() override
    {
        ObjTest::SetUp();
        free_list({blk(0), blk(1)});
        main_list({});
        ram.put16(k_seq, 7).put16(k_gen, 3).put16(k_count, 2);
    }
};

TEST_F(WaveApi, StartPreparesTheRecord)
{
    // Filling the record with 0xEE makes every field the start leaves alone read back as 0xEEEE.
    ram.bytes(blk(0) + 2, std::vector<std::uint8_t>(88, 0xEE));  // the free link stays
    Cpu in;
    in.a[5] = 0x00123456;
    in.d[4] = 0xAAAA1111;
    in.d[5] = 0xBBBB2222;
    // A5 becomes the script pointer at +30, and the low words of D4 and D5 land at +34 and +36
    // with their high words dropped.
    const RunResult r = run_routine(0x00932E, in);
    EXPECT_EQ(r.cpu.d[0], 0u);
    EXPECT_EQ(r.cpu.a[6], blk(0));
    const std::uint32_t w = blk(0);
    EXPECT_EQ(ram.get32(w), 0x006A14u);
    EXPECT_EQ(ram.get16(k_seq), 8);
    EXPECT_EQ(ram.get16(k_count), 3);
    EXPECT_EQ(ram.get16(w + 8), 0);
    EXPECT_EQ(ram.get16(w + 10), 8);
    EXPECT_EQ(ram.get16(w + 12), 0);
    // All four words from +14 to +20 start at 0x7FFF, the largest positive word, so no limit
    // applies until a script sets one.
    for (int off : {14, 16, 18, 20}) EXPECT_EQ(ram.get16(w + off), 0x7FFF) << off;
    EXPECT_EQ(ram.get32(w + 22), 0x0000939Eu);
    EXPECT_EQ(ram.get16(w + 26), 0xEEEE);  // loop counters not set
    EXPECT_EQ(ram.get32(w + 30), 0x00123456u);
    EXPECT_EQ(ram.get16(w + 34), 0x1111);
    EXPECT_EQ(ram.get16(w + 36), 0x2222);
    EXPECT_EQ(ram.get32(w + 38), 0u);
    EXPECT_EQ(ram.get32(w + 42), 0u);
    EXPECT_EQ(ram.get32(w + 46), 0u);
    EXPECT_EQ(ram.get16(w + 50), 0);
    // +52 holds the low word of the gosub stack pointer, which starts at +54, the empty stack.
    EXPECT_EQ(ram.get16(w + 52), std::uint16_t(w + 54));
    EXPECT_EQ(list_of(k_head, k_tail), std::vector<std::uint32_t>{w});
    // A second start gets the next generation.
    run_routine(0x00932E, in);
    // k_seq is 8 after the first start, so blk(1) gets 9.
    EXPECT_EQ(ram.get16(blk(1) + 10), 9);
}

TEST_F(WaveApi, EmptyPoolRefusesAndChangesNothing)
{
    free_list({}, 0);
    Cpu in;
    in.a[6] = 0x00ABCDEF;
    const RunResult r = run_routine(0x00932E, in);
    // A refused start answers D0 = -1 with only N set, leaves A6 as it came in, and moves neither
    // counter.
    EXPECT_EQ(r.cpu.d[0], 0xFFFFFFFFu);
    EXPECT_EQ(r.cpu.a[0], 0x006A14u);
    EXPECT_EQ(r.cpu.a[6], 0x00ABCDEFu);
    EXPECT_EQ(r.cpu.sr & 0x1F, 0x08);  // N
    EXPECT_EQ(ram.get16(k_seq), 7);
    EXPECT_EQ(ram.get16(k_count), 2);
}

TEST_F(WaveApi, StartScriptArgStepsA2AndKeepsTheRest)
{
    ram.put32(0xFFFF0200, 0x00045678);
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty);
        if (empty) free_list({}, 0);
        Cpu in;
        in.a[1] = 0x11, in.a[2] = 0xFFFF0200, in.a[3] = 0x33, in.a[4] = 0x44, in.a[5] = 0x55, in.a[6] = 0x66;
        const RunResult r = run_routine(0x00931A, in);
        EXPECT_EQ(r.cpu.d[0], empty ? 0xFFFFFFFFu : 0u);
        // On success and on refusal alike, A2 moves past the four-byte script long it read, and A1
        // and A3 to A6 come back unchanged.
        EXPECT_EQ(r.cpu.a[2], 0xFFFF0204u);
        for (int k : {1, 3, 4, 5, 6}) EXPECT_EQ(r.cpu.a[k], std::uint32_t(k * 0x11)) << k;
    }
    // Only the first pass, which had a free block, wrote the long from 0xFFFF0200 into the record.
    EXPECT_EQ(ram.get32(blk(0) + 30), 0x00045678u);
}

TEST_F(WaveApi, StartFromEntryTakesTheLongAtA1)
{
    ram.put32(0xFFFF0200, 0x00045678);
    Cpu in;
    in.a[1] = 0xFFFF0200;
    // This entry loads A5 from the long at A1 and leaves it there afterwards.
    const RunResult r = run_routine(0x00932C, in);
    EXPECT_EQ(r.cpu.a[5], 0x00045678u);
    EXPECT_EQ(ram.get32(blk(0) + 30), 0x00045678u);
}

TEST_F(WaveApi, EndAllRaisesTheGenerationPastEveryWave)
{
    Cpu in;
    run_routine(0x00932E, in);
    // After one start k_seq is 8; ending all raises it to 9 and copies it to k_gen, so the running
    // wave (8) is now below k_gen and the next start (10) is not.
    run_routine(0x00930C);
    EXPECT_EQ(ram.get16(k_seq), 9);
    EXPECT_EQ(ram.get16(k_gen), 9);
    run_routine(0x00932E, in);
    EXPECT_LT(std::int16_t(ram.get16(blk(0) + 10)), 9);  // ends on its next turn
    EXPECT_EQ(ram.get16(blk(1) + 10), 10);               // runs
}

}  // namespace
