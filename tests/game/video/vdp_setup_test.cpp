// The video chip's set-up: the fills' commands, counts and values on the
// ports and in the chip's memories, the registers they leave, and the
// register table load.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "runtime/kestron_platform.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

class VdpSetup : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // Mode 5 with auto-increment 2, as the scene set-up leaves the chip.
        hw::port_write16(0xC00004, 0x8104);
        hw::port_write16(0xC00004, 0x8F02);
        // Every memory dirty, so that a fill shows where it ends.
        std::memset(g_machine.vdp.vram, 0xA5, sizeof g_machine.vdp.vram);
        for (auto& c : g_machine.vdp.cram) c = 0x0222;
        for (auto& v : g_machine.vdp.vsram) v = 0x0111;
        for (int i = 0; i < 8; ++i) in.d[i] = 0x10101010u * std::uint32_t(i + 1);
        for (int i = 0; i < 7; ++i) in.a[i] = 0x00FF0100u + std::uint32_t(i) * 0x10;
    }
    Cpu in;
};

std::string fill_lines(std::uint32_t command, std::uint32_t value, int longs)
{
    char b[96];
    std::snprintf(b, sizeof b, "W32 C00004 %08X\nW32 C00000 %08X x%d\n", command, value, longs);
    return b;
}

}  // namespace

TEST_F(VdpSetup, FillsWriteTheirCommandThenTheirCountAndChangeNothingElse)
{
    enum Mem { vram, cram_, vsram_ };
    struct Case {
        std::uint32_t routine, command, value;
        int longs;
        Mem mem;
        std::uint32_t from, to;  // VRAM bytes, or CRAM / VSRAM entries
        std::uint16_t word;      // what the area holds after
        std::vector<std::string> hooks;
    } cases[] = {
        {0x00AD84, 0x40000000, 0, 16384, vram, 0x0000, 0x10000, 0x0000, {}},
        {0x00ADA6, 0xC0000000, 0, 32, cram_, 0, 64, 0x0000, {}},
        {0x00ADBA, 0xC0000000, 0x0EEE0EEE, 32, cram_, 0, 64, 0x0EEE, {}},
        {0x00ADD4, 0x40000010, 0, 20, vsram_, 0, 40, 0x0000, {}},
        {0x00ADE8, 0x40000000, 0, 160, vram, 0x0000, 0x0280, 0x0000,
         {"spr_host_table_cleared", "ws_draw_cleared"}},
        {0x00ADFC, 0x7C000002, 0, 512, vram, 0xBC00, 0xC400, 0x0000, {}},
        {0x00AE10, 0x40000003, 0x05FC05FC, 4096, vram, 0xC000, 0x10000, 0x05FC, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        SetUp();
        const RunResult r = run(c.routine, in);
        EXPECT_EQ(r.end, End::returned);
        EXPECT_EQ(port_lines(), fill_lines(c.command, c.value, c.longs));
        Cpu want = in;
        if (c.routine == 0x00AE10) want.d[0] = 0x05FC05FC;
        EXPECT_TRUE(same_cpu(want, r.cpu));
        EXPECT_EQ(hooks.names(), c.hooks);
        if (c.mem == vram) {
            EXPECT_EQ(vram_first_not(c.from, c.to, c.word), c.to);
            EXPECT_EQ(vram_first_not(0, c.from, 0xA5A5), c.from);
            EXPECT_EQ(vram_first_not(c.to, 0x10000, 0xA5A5), 0x10000u);
        }
        for (int i = 0; i < 64; ++i) EXPECT_EQ(cram(i), c.mem == cram_ ? c.word : 0x0222) << i;
        for (int i = 0; i < 40; ++i) EXPECT_EQ(vsram(i), c.mem == vsram_ ? c.word : 0x0111) << i;
    }
}

// The shared loop: (D7.w + 1) groups of four longs to the port at A0, with
// no command of its own; the high word of D7 plays no part.
TEST_F(VdpSetup, LoopsWriteFourLongsAGroupToThePortInA0)
{
    struct Case {
        std::uint32_t routine, d0, d7, value;
        int longs;
    } cases[] = {
        {0x00AD96, 0x12345678, 0xABCD0000, 0, 4},
        {0x00AD96, 0x12345678, 0x0000FFFF, 0, 262144},
        {0x00AD98, 0x05FC05FC, 0x00000002, 0x05FC05FC, 12},
        {0x00AD98, 0x0EEE0EEE, 0x7777FFFF, 0x0EEE0EEE, 262144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        SetUp();
        in.d[0] = c.d0;
        in.d[7] = c.d7;
        in.a[0] = 0xC00000;
        const RunResult r = run(c.routine, in);
        char line[64];
        std::snprintf(line, sizeof line, "W32 C00000 %08X x%d\n", c.value, c.longs);
        EXPECT_EQ(port_lines(), line);
        EXPECT_TRUE(same_cpu(in, r.cpu));
    }
}

// Registers 0-18 from the table at A0, in ROM or work RAM: D0.w the word
// after the last ($93bb), D7 $0000FFFF, A0 where it was.
TEST_F(VdpSetup, LoadRegsWritesNineteenRegisterWords)
{
    struct Case {
        std::uint32_t table;
        std::uint8_t last;
    } cases[] = {{0x0155BC, 0x00}, {0xFFFF8000, 0x5A}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        SetUp();
        std::vector<std::uint8_t> bytes;
        for (int n = 0; n < 18; ++n) bytes.push_back(std::uint8_t(0x04 + 0x11 * n));
        bytes.push_back(c.last);
        if (c.table < 0xFF0000)
            rom.bytes(c.table, bytes);
        else
            ram.bytes(c.table, bytes);
        in.a[0] = c.table;
        const RunResult r = run(0x00AE2C, in);
        std::string want_lines;
        for (int n = 0; n < 19; ++n) {
            char line[32];
            std::snprintf(line, sizeof line, "W16 C00004 %04X\n", 0x8000 | n << 8 | bytes[std::size_t(n)]);
            want_lines += line;
        }
        EXPECT_EQ(port_lines(), want_lines);
        Cpu want = in;
        want.d[0] = (in.d[0] & 0xFFFF0000) | 0x9300 | c.last;
        want.d[7] = 0x0000FFFF;
        EXPECT_TRUE(same_cpu(want, r.cpu));
        EXPECT_EQ(vdp_reg(0), 0x04);
        EXPECT_EQ(vdp_reg(18), c.last);
    }
}

// A table at address 0, or one that runs off the ROM image, ends the run at
// the first byte it cannot read.
TEST_F(VdpSetup, LoadRegsStopsAtATableItCannotRead)
{
    Cpu null_table = in;
    null_table.a[0] = 0;
    EXPECT_EXIT(run(0x00AE2C, null_table), ::testing::ExitedWithCode(5),
                fatal_exactly("a read through a null reference (+$0000)", 0x00AE2C));
    Cpu rom_end = in;
    rom_end.a[0] = 0x3FFFF0;
    EXPECT_EXIT(run(0x00AE2C, rom_end), ::testing::ExitedWithCode(5),
                fatal_exactly("qz::host: $00400000 is not a work-RAM or ROM address", 0x00AE2C));
}
