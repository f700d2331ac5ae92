// The 68000's bus decode: pads, the Z80 area and registers, the VDP and PSG
// ports, and the stuck-polling guard.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/kestron_platform.h"
#include "sound/sound2.h"
#include "tests/machine/machine_fixture.h"

using vt::test::MachineTest;

namespace {

using BusTest = MachineTest;

TEST_F(BusTest, ThreeButtonPadWithThLow)
{
    nm_set_pads(0x00C0, 0);  // A and Start
    nm_bus_write8(0xA10009, 0x40);  // port 1 control: TH an output
    nm_bus_write8(0xA10003, 0x00);  // TH low
    EXPECT_EQ(nm_bus_read8(0xA10003), 0x03);
    nm_bus_write8(0xA10003, 0x40);  // TH high: Up Down Left Right B C
    EXPECT_EQ(nm_bus_read8(0xA10003), 0x7F);
    EXPECT_EQ(nm_bus_read16(0xA10002), 0x7F7F);
}

TEST_F(BusTest, SixButtonPadSequenceAndFrameReset)
{
    nm_set_pad_types(1, 0);
    nm_set_pads(0x0C00, 0);  // Z and Mode
    nm_bus_write8(0xA10003, 0x40);  // data first: TH stays high, phase 0
    nm_bus_write8(0xA10009, 0x40);
    ASSERT_EQ(g_platform.six_phase[0], 0);
    // Steps 0, 3, 2, 5, 4, 7, 6, 1 as TH goes low and high in turn.
    const std::vector<std::uint8_t> want = {0x33, 0x7F, 0x33, 0x7F, 0x30, 0x76, 0x3F, 0x7F};
    for (std::size_t i = 0; i < want.size(); ++i) {
        nm_bus_write8(0xA10003, i % 2 ? 0x40 : 0x00);
        EXPECT_EQ(nm_bus_read8(0xA10003), want[i]) << i;
    }
    nm_bus_write8(0xA10003, 0x00);
    nm_bus_write8(0xA10003, 0x40);  // phase 2
    pads_frame_step();
    EXPECT_EQ(g_platform.six_phase[0], 0);
    EXPECT_EQ(g_platform.th_idle_lines[0], 19);
}

TEST_F(BusTest, DisconnectedPadAndIoRegisters)
{
    nm_set_pad_types(0, 2);
    nm_set_pads(0, 0xFFFF);
    EXPECT_EQ(nm_bus_read8(0xA10005), 0x7F);
    EXPECT_EQ(nm_bus_read8(0xA1000F), 0xFF);  // serial transmit, port 1
    EXPECT_EQ(nm_bus_read8(0xA1001B), 0xFB);
    nm_bus_write8(0xA10013, 0xFF);  // serial control: bits 0-2 cleared
    EXPECT_EQ(nm_bus_read8(0xA10013), 0xF8);
    nm_bus_write8(0xA10001, 0x55);  // version: ignored
    EXPECT_EQ(nm_bus_read8(0xA10001), 0x00);
}

TEST_F(BusTest, Z80AreaAndRegisters)
{
    nm_bus_write16(0xA01000, 0x1234);  // without the bus: nothing
    EXPECT_EQ(g_machine.zram[0x1000], 0);
    nm_bus_write16(0xA11200, 0x0100);  // reset released
    EXPECT_EQ(nm_bus_read8(0xA11100), 1);
    EXPECT_EQ(nm_bus_read16(0xA11200), 0x0100);
    nm_bus_write16(0xA11100, 0x0100);  // bus requested and granted
    EXPECT_EQ(g_platform.z80_state, 3);
    EXPECT_EQ(nm_bus_read8(0xA11100), 0);
    EXPECT_EQ(nm_bus_read16(0xA11100), 0);
    nm_bus_write16(0xA01000, 0x1234);
    EXPECT_EQ(g_machine.zram[0x1000], 0x12);
    EXPECT_EQ(nm_bus_read16(0xA01000), 0x1212);
    EXPECT_EQ(nm_bus_read8(0xA07000), 0xFF);
    EXPECT_EQ(nm_bus_read16(0xA06000), 0xFFFF);
    nm_bus_write8(0xA00010, 0x77);
    EXPECT_EQ(nm_bus_read8(0xA00010), 0x77);
    EXPECT_EXIT(nm_bus_read8(0xA04000), ::testing::ExitedWithCode(5),
                "\\[native\\] machine: a 68000 read of the YM2612 \\(\\$A04000\\)");
    nm_bus_write8(0xA11100, 0);  // released: the Z80 runs 27,360 clocks
    EXPECT_GE(g_platform.z80_clock, 27360u);
    EXPECT_LT(g_platform.z80_clock, 27360u + 23 * 15);
    EXPECT_EXIT(nm_bus_read8(0xA00000), ::testing::ExitedWithCode(5),
                "without the Z80's bus \\(open bus: not modelled\\)");
}

TEST_F(BusTest, VdpAndPsgPorts)
{
    nm_bus_write8(0xC00004, 0x81);  // doubled: $8181, R1 = $81
    EXPECT_EQ(g_machine.vdp.regs[1], 0x81);
    g_machine.vdp.regs[1] = 0x44;
    g_platform.status_toggle = 0;
    EXPECT_EQ(nm_bus_read8(0xC00004), 0x72);
    EXPECT_EQ(nm_bus_read16(0xC00006), 0x7208);
    nm_bus_write8(0xC00011, 0x9F);
    nm_bus_write16(0xC00016, 0x00BF);
    AudioEvent e;
    ASSERT_EQ(audio_event_pop(&e), 1);
    EXPECT_EQ(e.stamp, 0u);
    EXPECT_EQ(e.kind, 4);
    EXPECT_EQ(e.value, 0x9F);
    ASSERT_EQ(audio_event_pop(&e), 1);
    EXPECT_EQ(e.value, 0xBF);
    EXPECT_EXIT(nm_bus_write16(0xB00000, 0), ::testing::ExitedWithCode(5),
                "a 68000 word write of \\$B00000: not modelled");
}

TEST_F(BusTest, StuckPollingEndsWithStatus3)
{
    g_platform.hw_reads = 20000000 - 1;
    g_platform.last_entry = 0x001234;
    nm_bus_read8(0xA11100);  // the 20,000,000th read passes
    EXPECT_EXIT(nm_bus_read16(0xC00004), ::testing::ExitedWithCode(3),
                "\\[stepped\\] no sync point after 20000001 hardware reads: stuck polling \\$C00004 in "
                "\\$001234 \\(sync 0, Z80 state 0\\)");
}

}  // namespace
