// The job-script interpreter: running, arming and resuming a job, the
// yields and waits, native calls with and without retry, decompression,
// buffer slots and palette loads.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qz_routines.h"
#include "tests/game/video/vm6_fixture.h"
#include "tests/support/rom_plants.h"

using namespace vt::test;
using namespace vm6_test;

namespace {

struct BankCall {
    std::uint32_t d0, d1, a0;
};
std::vector<BankCall>& bank_calls()
{
    static std::vector<BankCall> c;
    return c;
}

// Retry stand-in: Z clear on its first calls, Z set from the third.
int& retry_calls()
{
    static int n = 0;
    return n;
}
std::vector<int>& retry_frames()
{
    static std::vector<int> f;
    return f;
}

}  // namespace

// The frame bank set-up: notes its registers and changes the ones it returns.
QZ_ROUTINE(0x007EB8, Spr_InitBankFrames, (u32* d0, u16 d1, u16* d7, u32 a0, u32* a1, u32* a2))
{
    bank_calls().push_back({*d0, d1, a0});
    *d0 = 0x0D0D0D0D;
    *d7 = 0x0707;
    *a1 = 0x00FF1111;
    *a2 = 0x00FF2222;
}

// Takes the word operand after its address, changes D0-D3; only D0-D2 and
// A6 come back to the job.
QZ_ROUTINE(0x0E0000, Test_NativeOperand, (u32* d0, u32* d1, u32* d2, u32* d3, u32* a6))
{
    *d0 = mem_read16(*a6);
    *d1 = 0x11111111;
    *d2 = 0x22222222;
    *d3 = 0x33333333;
    *a6 += 2;
}

QZ_ROUTINE(0x0E0100, Test_NativeRetry, (u32* d5, qz::Flags* cc))
{
    retry_frames().push_back(frames());
    *d5 = std::uint32_t(++retry_calls());
    cc->z = retry_calls() >= 3;
}

namespace {

class Vm6Run : public Vm6Test {
protected:
    void SetUp() override
    {
        Vm6Test::SetUp();
        bank_calls().clear();
        retry_calls() = 0;
        retry_frames().clear();
    }
};

}  // namespace

TEST_F(Vm6Run, AJobThatEndsAtOnceReturnsToItsCaller)
{
    script(k_script, {k_op_end});
    for (std::uint8_t busy : {0x00, 0xFF}) {
        ram.put8(k_busy, busy).put32(k_hook, 0x00001234);
        const RunResult r = job(k_script);
        EXPECT_EQ(r.end, End::returned);
        EXPECT_EQ(r.cpu.a[6], k_script + 2);
        EXPECT_EQ(ram.get8(k_busy), 0);
        EXPECT_EQ(hook(), 0x00001234u);
    }
}

TEST_F(Vm6Run, AnArmedJobRunsAtTheNextFrameEndWithTheHookCleared)
{
    script(k_script, {k_op_marker, k_op_end});
    Cpu in;
    in.d[0] = 0xFFFFFFFF;
    in.a[6] = k_script;
    in.sr = 0x2709;
    const RunResult armed = run(0x007094, in);
    Cpu want = in;
    want.d[0] = 0;
    want.sr = 0x2704;
    EXPECT_TRUE(same_cpu(want, armed.cpu));
    EXPECT_TRUE(marks().hooks.empty());
    EXPECT_EQ(hook(), 0x0070A8u);
    EXPECT_EQ(ram.get32(k_script_ptr), k_script);

    frame_end();
    EXPECT_EQ(marks().hooks, std::vector<std::uint32_t>{0});
    EXPECT_EQ(ram.get8(k_busy), 0);
    frame_end();
    EXPECT_EQ(marks().hooks.size(), 1u) << "the hook stays 0 after the end";

    // From a trigger: the script's address is the long at A1.
    rom.put32(0x021000, k_script);
    Cpu trig;
    trig.a[1] = 0x021000;
    const RunResult t = run(0x007092, trig);
    EXPECT_EQ(t.cpu.a[6], k_script);
    EXPECT_EQ(t.cpu.a[1], 0x021004u);
    EXPECT_EQ(hook(), 0x0070A8u);
}

TEST_F(Vm6Run, YieldsGoOnAtTheirFrameEnds)
{
    // A palette load that yields, then a background decompression.
    rom.bytes(0x030000, LzWriter().literal(0x5A).block());
    ram.put32(k_slots + 8, 0x00FF3000);
    script(k_script, {0x7170, 0, 0, 0x0000, k_op_marker, 0x7120, 8, 0x0003, 0x0000, k_op_marker, k_op_end});
    Cpu in;
    in.sr = 0x270F;
    const RunResult r = job(k_script, in);
    EXPECT_EQ(r.cpu.sr & 0x0F, 0) << "N, Z, V, C clear at the yield";
    EXPECT_EQ(hook(), 0x0070A8u);
    EXPECT_TRUE(marks().hooks.empty());

    frame_end();  // the marker, then the task starts and the job waits for it
    EXPECT_EQ(marks().frames, std::vector<int>{1});
    EXPECT_EQ(hook(), 0x00713Eu);
    EXPECT_EQ(ram.get8(0xFF3000), 0x5A) << "the task ran in the same frame end, after the hook";
    frame_end();  // the hook finds the task done
    EXPECT_EQ(marks().frames, (std::vector<int>{1, 2}));
    EXPECT_EQ(ram.get8(k_busy), 0);
}

TEST_F(Vm6Run, ABackgroundStartRefusedStillWaitsForThePendingTask)
{
    rom.bytes(0x030000, LzWriter().literal(0x11).block());
    rom.bytes(0x031000, LzWriter().literal(0x22).block());
    Cpu start;
    start.a[0] = 0x030000;
    start.a[1] = 0x00FF3000;
    run(0x00A1F0, start);
    ram.put32(k_slots + 4, 0x00FF3100);
    script(k_script, {0x7120, 4, 0x0003, 0x1000, k_op_marker, k_op_end});
    job(k_script);
    EXPECT_EQ(hook(), 0x00713Eu);
    frame_end();
    EXPECT_TRUE(marks().frames.empty());
    frame_end();
    EXPECT_EQ(marks().frames, std::vector<int>{2});
    EXPECT_EQ(ram.get8(0xFF3000), 0x11);
    EXPECT_EQ(ram.get8(0xFF3100), 0x00) << "the refused block is never decoded";
}

TEST_F(Vm6Run, DecompressNowGoesOnInTheSameRun)
{
    std::vector<std::uint8_t> data(100, 0x42);
    rom.bytes(0x030001, lz_encode(data));
    ram.put32(k_slots + 12, 0x00FF4000);
    script(k_script, {0x7108, 12, 0x0003, 0x0001, 0x7148, 16, k_op_marker, k_op_end});
    const RunResult r = job(k_script);
    EXPECT_EQ(r.end, End::returned);
    EXPECT_EQ(ram.get(0xFF4000, 100), data);
    EXPECT_EQ(ram.get32(k_slots + 16), 0x00FF4000u + 100) << "the Lz end stored in slot 4";
    EXPECT_EQ(marks().hooks.size(), 1u);
}

TEST_F(Vm6Run, EntriesAreFoundThroughSelfRelativeLongs)
{
    // Slot 1 = a blob at $021000 whose entry at +8 holds +$20: entry $021028.
    rom.put32(0x021008, 0x20);
    ram.put32(k_slots + 4, 0x021000);
    script(k_script, {0x7158, 4, 8, 20, 0x7158, 4, 8, 4, k_op_end});
    const RunResult r = job(k_script);
    EXPECT_EQ(ram.get32(k_slots + 20), 0x021028u);
    EXPECT_EQ(ram.get32(k_slots + 4), 0x021028u) << "F = D overwrites the slot it read";
    EXPECT_EQ(r.cpu.a[1], 0xFFFFE096u);
}

TEST_F(Vm6Run, PalettesGoToTheLinesTheMaskNames)
{
    // Colour groups at $021100 + 32 g (word j of group g = $0100 g + j),
    // reached through slot 2 and entry offset 4.
    struct Row {
        std::uint16_t count_mask;
        std::vector<int> group_of_line;  // -1: line untouched
        std::uint8_t d0;
    };
    const Row rows[] = {
        {0x0080, {-1, -1, 0, -1}, 0x00},
        {0x031B, {0, 1, 2, 3}, 0x00},
        {0x04E4, {4, 2, 1, 0}, 0x00},  // 11 10 01 00 then a fifth to line 0
        {0x0140, {1, 0, -1, -1}, 0x00},  // line 1, then the spent mask: line 0
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.count_mask);
        SetUp();
        rom.put32(0x021004, 0x10).put32(0x021014, 0xEA);
        for (std::uint32_t g = 0; g < 5; ++g)
            for (std::uint32_t j = 0; j < 16; ++j) rom.put16(0x021100 + 32 * g + 2 * j, std::uint16_t(0x0100 * g + j));
        ram.put32(k_slots + 8, 0x021000);
        script(k_script, {0x7182, 8, 4, row.count_mask, k_op_end});
        const RunResult r = job(k_script);
        const int count = (row.count_mask >> 8) + 1;
        EXPECT_EQ(r.cpu.a[0], 0x021100u + 32 * std::uint32_t(count));
        EXPECT_EQ(r.cpu.d[7], 0x0000FFFFu);
        EXPECT_EQ(r.cpu.d[0] & 0xFF, row.d0);
        for (int line = 0; line < 4; ++line) {
            const int g = row.group_of_line[std::size_t(line)];
            const std::uint32_t at = 0xFFE0D2 + 32 * std::uint32_t(line);
            EXPECT_EQ(ram.get16(at + 2), g < 0 ? 0 : std::uint16_t(0x0100 * g + 1)) << "line " << line;
            EXPECT_EQ(ram.get8(0xFFF4C7 + 4 * std::uint32_t(line) + 3), g < 0 ? 0 : 0xFF) << "line " << line;
        }
    }
}

TEST_F(Vm6Run, BankFramesTakeTheFixedBaseWord)
{
    ram.put16(0xFFE05A, 0x1234).put32(k_slots + 24, 0x00FF5000);
    script(k_script, {0x70E6, 24, 0x8010, k_op_end});
    Cpu in;
    in.d[0] = 0xABCD0000;
    in.d[1] = 0x55550000;
    const RunResult r = job(k_script, in);
    ASSERT_EQ(bank_calls().size(), 1u);
    EXPECT_EQ(bank_calls()[0].d0, 0xABCD8010u);
    EXPECT_EQ(bank_calls()[0].d1 & 0xFFFF, 0x8002u);
    EXPECT_EQ(bank_calls()[0].a0, 0x00FF5000u);
    EXPECT_EQ(ram.get16(0xFFE05A), 0x8002);
    EXPECT_EQ(r.cpu.d[0], 0x0D0D0D0Du);
    EXPECT_EQ(r.cpu.d[1], 0x55558002u);
    EXPECT_EQ(r.cpu.d[7] & 0xFFFF, 0x0707u);
    EXPECT_EQ(r.cpu.a[1], 0x00FF1111u);
    EXPECT_EQ(r.cpu.a[2], 0x00FF2222u);
}

TEST_F(Vm6Run, ANativeCallKeepsTheA6ItReturns)
{
    script(k_script, {0x70E0, 0x000E, 0x0000, 0x4321, k_op_marker, k_op_end});
    Cpu in;
    in.d[3] = 0x0BADF00D;
    const RunResult r = job(k_script, in);
    EXPECT_EQ(r.end, End::returned);
    EXPECT_EQ(marks().hooks.size(), 1u) << "the operand the routine took is skipped";
    EXPECT_EQ(r.cpu.d[0], 0x4321u);
    EXPECT_EQ(r.cpu.d[1], 0x11111111u);
    EXPECT_EQ(r.cpu.d[2], 0x22222222u);
    EXPECT_EQ(r.cpu.d[3], 0x0BADF00Du) << "only D0-D2 and A6 come back";
    EXPECT_EQ(r.cpu.a[6], k_script + 12);
}

// A routine that is not done (Z clear) runs again at each frame end, and
// the job goes on in the frame end where it reports done.
TEST_F(Vm6Run, ARetriedCallRunsEachFrameEndUntilDone)
{
    script(k_script, {0x70BE, 0x000E, 0x0100, k_op_marker, k_op_end});
    Cpu in;
    in.a[6] = k_script;
    run(0x007094, in);
    for (int f = 1; f <= 2; ++f) {
        const RunResult r = frame_end();
        EXPECT_EQ(r.end, End::returned);
        EXPECT_EQ(hook(), 0x0070A8u);
        EXPECT_EQ(ram.get32(k_script_ptr), k_script) << "the job resumes at the operation itself";
        EXPECT_TRUE(marks().frames.empty());
    }
    frame_end();
    EXPECT_EQ(retry_frames(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(marks().frames, std::vector<int>{3});
    EXPECT_EQ(hook(), 0u);
    EXPECT_EQ(ram.get8(k_busy), 0);
}
