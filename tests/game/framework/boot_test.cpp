// The reset routine on a synthetic set-up table: the cold start's port
// traffic, memories and registers; the warm start that skips it; the pad
// ports after both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "machine/machine.h"
#include "runtime/kestron_platform.h"
#include "tests/support/game_kit.h"
#include "tests/support/rom_plants_main.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_reset = 0x000300;
constexpr std::uint32_t k_main_start = 0x009E02;
constexpr std::uint32_t k_ram_mark = 0xC0DEFACE;

// The pad-port set-up, after its status read.
const char k_io_lines[] =
    "W8 A10013 00\nW8 A10019 00\nW8 A1001F 00\nW8 A10009 40\nW8 A1000B 40\nW8 A1000D 40\n";

// The run's port lines, with the values read from the VDP status (which
// the routines only test) left out.
std::string lines_without_status()
{
    std::vector<PortAccess> trace = port_trace();
    for (PortAccess& a : trace)
        if (!a.write && hw::device_of(a.address) == hw::Device::vdp_control) a.value = 0;
    return port_lines(trace);
}

std::string line(const char* format, std::uint32_t a, std::uint32_t b)
{
    char s[64];
    std::snprintf(s, sizeof s, format, a, b);
    return s;
}

class Boot : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        plant_boot_setup(rom);
        // Everything the cold start clears is dirty before it.
        for (std::uint32_t a = 0xFF0000; a < 0x1000000; a += 4) ram.put32(a, k_ram_mark);
        for (auto& c : g_machine.vdp.cram) c = 0x0222;
        for (auto& v : g_machine.vdp.vsram) v = 0x0111;
        std::memset(g_machine.zram, 0xEE, sizeof g_machine.zram);
        for (int i = 0; i < 8; ++i) in.d[i] = 0x01010101u * std::uint32_t(i + 1);
        for (int i = 0; i < 7; ++i) in.a[i] = 0x00FF0100u + 0x10 * std::uint32_t(i);
        in.usp = 0x00FF4000;
        in.sr = 0x2004;
    }
    Cpu in;
};

}  // namespace

TEST_F(Boot, ColdStartSetsTheConsoleUpFromTheTableThenThePadPorts)
{
    const BootSetupPlant t;
    const RunResult r = run(k_reset, in, stop_at(k_main_start));
    EXPECT_EQ(r.end, End::address);

    std::string want = "R32 A10008 00000000\nR16 A1000C 0000\nR16 C00004 0000\n";
    // The base's high byte with each value, stepping by the step's high byte.
    for (std::uint16_t w : {0x8014, 0x8104, 0x8238, 0x833C, 0x8406, 0x856E, 0x8600, 0x8700,
                            0x8800, 0x8900, 0x8ADF, 0x8B00, 0x8C81, 0x8D3E, 0x8E00, 0x8F02,
                            0x9011, 0x9100, 0x9200, 0x9310, 0x9420, 0x9500, 0x9600, 0x9700})
        want += line("W16 C00004 %04X\n", w, 0);
    want += line("W32 C00004 %08X\nW16 C00000 %04X\n", t.fill_cmd, 0);
    want += "W16 A11100 0100\nW16 A11200 0100\nR8 A11100 00\n";
    for (std::uint32_t i = 0; i < 38; ++i) want += line("W8 %06X %02X\n", t.z80_ram + i, t.z80_program[i]);
    want += "W16 A11200 0000\nW16 A11100 0000\nW16 A11200 0100\n";
    want += line("W32 C00004 %08X\nW32 C00004 %08X\n", t.ctrl_long, t.cram_cmd);
    want += "W32 C00000 00000000 x32\n";
    want += line("W32 C00004 %08X\n", t.vsram_cmd, 0);
    want += "W32 C00000 00000000 x20\n";
    want += "W8 C00011 9F\nW8 C00011 BF\nW8 C00011 DF\nW8 C00011 FF\nW16 A11200 0000\n";
    want += "R16 C00004 0000\n";
    want += k_io_lines;
    EXPECT_EQ(lines_without_status(), want);

    Cpu regs;  // every data and address register 0, USP 0, SR $2700
    regs.a[7] = k_test_stack - 4;
    EXPECT_TRUE(same_cpu(regs, r.cpu));
    const std::vector<std::uint8_t> work = ram.get(0xFF0000, 0x10000);
    EXPECT_EQ(std::count(work.begin(), work.end(), 0), 0x10000);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(cram(i), 0) << i;
    for (int i = 0; i < 40; ++i) EXPECT_EQ(vsram(i), 0) << i;
    // The program at the table's Z80 address, nothing around it.
    EXPECT_EQ(0, std::memcmp(g_machine.zram + 0x100, t.z80_program.data(), 38));
    EXPECT_EQ(g_machine.zram[0xFF], 0xEE);
    EXPECT_EQ(g_machine.zram[0x126], 0xEE);
    EXPECT_EQ(vdp_reg(13), 0x3E);
    EXPECT_EQ(vdp_reg(15), 0x02);
}

// A control byte already set on any pad port means the console was reset
// while running: RAM, registers and the chips stay, only the pad ports are
// set up again.
TEST_F(Boot, WarmStartGoesStraightToThePadPorts)
{
    struct Case {
        std::uint32_t port;
        const char* reads;
    } cases[] = {
        {0xA10009, "R32 A10008 40400000\n"},
        {0xA1000B, "R32 A10008 00004040\n"},
        {0xA1000D, "R32 A10008 00000000\nR16 A1000C 4040\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        SetUp();
        hw::port_write8(c.port, 0x40);
        const RunResult r = run(k_reset, in, stop_at(k_main_start));
        EXPECT_EQ(r.end, End::address);
        EXPECT_EQ(lines_without_status(), std::string(c.reads) + "R16 C00004 0000\n" + k_io_lines);
        Cpu want = in;
        want.a[7] = k_test_stack - 4;
        EXPECT_TRUE(same_cpu(want, r.cpu));
        EXPECT_EQ(ram.get32(0xFF0000), k_ram_mark);
        EXPECT_EQ(ram.get32(0xFFFFF8), k_ram_mark);
        EXPECT_EQ(cram(5), 0x0222);
        EXPECT_EQ(g_machine.zram[0x100], 0xEE);
    }
}
