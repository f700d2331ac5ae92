// VDP control and data ports, register writes, the FIFO, the status word and
// the three DMA kinds.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "tests/machine/machine_fixture.h"

using vt::test::MachineTest;

namespace {

class VdpPortsTest : public MachineTest {
protected:
    void regs(std::initializer_list<std::uint16_t> words)
    {
        for (std::uint16_t w : words) vdp_ctrl_w(w);
    }
    // Mode 5 with DMA enabled, display off, and the given increment.
    void mode5(std::uint8_t increment, std::uint8_t r1 = 0x14)
    {
        regs({std::uint16_t(0x8100 | r1), std::uint16_t(0x8F00 | increment)});
    }
    KVDP& v = g_machine.vdp;
    Platform& p = g_platform;
};

TEST_F(VdpPortsTest, RegisterWritesByMode)
{
    vdp_ctrl_w(0x8B07);  // R11 without mode 5: dropped
    EXPECT_EQ(v.regs[11], 0);
    vdp_ctrl_w(0x8A05);  // R10 is kept in either mode
    EXPECT_EQ(v.regs[10], 5);
    vdp_ctrl_w(0x8104);
    vdp_ctrl_w(0x8B07);
    EXPECT_EQ(v.regs[11], 7);
    vdp_ctrl_w(0x9800);  // R24 does not exist
    EXPECT_EQ(p.ctrl_second, 0);
    EXPECT_EQ(v.code & 3, 2);
}

TEST_F(VdpPortsTest, TwoWordCommandAndAutoIncrement)
{
    mode5(2);
    vdp_ctrl_w(0x4123);  // VRAM write, address $0123 | ...
    EXPECT_EQ(p.ctrl_second, 4);
    vdp_ctrl_w(0x0002);  // ... bits 15-14 = 2: $8123
    EXPECT_EQ(v.addr, 0x8123);
    EXPECT_EQ(v.code, 1);
    vdp_data_w(0xBEEF);  // an odd address stores the bytes swapped
    EXPECT_EQ(v.vram[0x8123], 0xBE);
    EXPECT_EQ(v.vram[0x8122], 0xEF);
    EXPECT_EQ(v.addr, 0x8125);
    // A one-word command keeps the high address bits of the last second word.
    vdp_ctrl_w(0x4000);
    vdp_status_r();  // cancels the half-written command
    EXPECT_EQ(p.ctrl_second, 0);
    EXPECT_EQ(v.addr, 0x8000);
}

TEST_F(VdpPortsTest, FillArmedByCommandAndStartedByDataWrite)
{
    mode5(1);
    regs({0x9302, 0x9400, 0x9780});  // length 2, fill
    vdp_ctrl_w(0x4000);
    vdp_ctrl_w(0x0080);
    EXPECT_EQ(p.fill_armed, 1);
    EXPECT_EQ(p.dma_kind, 2);
    vdp_data_w(0xAB00);
    EXPECT_EQ(p.fill_armed, 0);
    EXPECT_EQ(v.vram[0], 0xAB);
    EXPECT_EQ(v.vram[1], 0x00);
    EXPECT_EQ(v.vram[2], 0x00);
    EXPECT_EQ(v.vram[3], 0xAB);
    EXPECT_EQ(v.addr, 3);
    EXPECT_EQ(v.regs[19], 0);
    EXPECT_EQ(v.regs[20], 0);
    EXPECT_EQ(v.regs[21], 2);  // the source advanced by the length
}

TEST_F(VdpPortsTest, DmaToVramWrapsInsideItsSourceBlock)
{
    rom.put16(0x01FFFE, 0x1234).put16(0x000000, 0xABCD).install();
    mode5(2);
    regs({0x9302, 0x9400, 0x95FF, 0x96FF, 0x9700});  // length 2, source word $FFFF
    vdp_ctrl_w(0x4100);
    vdp_ctrl_w(0x0080);
    EXPECT_EQ(p.dma_kind, 1);
    EXPECT_EQ(v.vram[0x100], 0x12);
    EXPECT_EQ(v.vram[0x101], 0x34);
    EXPECT_EQ(v.vram[0x102], 0xAB);
    EXPECT_EQ(v.vram[0x103], 0xCD);
    EXPECT_EQ(v.addr, 0x104);
    EXPECT_EQ(p.dma_left, 0);
    EXPECT_EQ(p.dma_source, 1u);
    EXPECT_EQ(v.regs[21], 0x01);  // $FFFF + 2, 16 bits
    EXPECT_EQ(v.regs[22], 0x00);
    EXPECT_EQ(v.regs[19], 0);
    EXPECT_EQ(v.regs[20], 0);
}

TEST_F(VdpPortsTest, DmaToCramFromWorkRamAndZ80Ram)
{
    ram.put16(0xFF8000, 0x0EEE).put16(0xFF8002, 0x000E);
    mode5(2);
    // Source $FF8000: R23 $7F, word address $C000.
    regs({0x9302, 0x9400, 0x9500, 0x96C0, 0x977F});
    vdp_ctrl_w(0xC000);
    vdp_ctrl_w(0x0080);
    EXPECT_EQ(p.dma_kind, 0);
    EXPECT_EQ(v.cram[0], 0x0EEE);
    EXPECT_EQ(v.cram[1], 0x000E);
    EXPECT_EQ(nm_palette()[0], 0xFFFFFFFFu);
    EXPECT_EQ(nm_palette()[1], 0xFFFF0000u);

    // Source $A01000 (Z80 RAM): R23 $50, word address $0800.
    g_machine.zram[0x1000] = 0x00;
    g_machine.zram[0x1001] = 0x2E;
    regs({0x9301, 0x9400, 0x9500, 0x9608, 0x9750});
    vdp_ctrl_w(0xC004);
    vdp_ctrl_w(0x0080);
    EXPECT_EQ(v.cram[2], 0x002E);
}

TEST_F(VdpPortsTest, DmaFromUnmodelledSourceIsFatal)
{
    mode5(2);
    regs({0x9301, 0x9400, 0x9500, 0x9600, 0x9740});  // source $800000
    vdp_ctrl_w(0x4000);
    EXPECT_EXIT(vdp_ctrl_w(0x0080), ::testing::ExitedWithCode(5),
                "\\[native\\] machine: a DMA read \\$800000: not ROM, work RAM or Z80 RAM");
}

TEST_F(VdpPortsTest, DmaNeedsEnableBit)
{
    mode5(2, 0x04);  // mode 5, DMA disabled
    regs({0x9780});
    vdp_ctrl_w(0x4000);
    vdp_ctrl_w(0x0080);
    EXPECT_EQ(p.fill_armed, 0);
    EXPECT_EQ(v.code, 0x21);
}

TEST_F(VdpPortsTest, VramCopy)
{
    for (int i = 0; i < 4; ++i) v.vram[i] = std::uint8_t(0x10 + i);
    mode5(1);
    regs({0x9304, 0x9400, 0x9500, 0x9600, 0x97C0});
    vdp_ctrl_w(0x0200);
    vdp_ctrl_w(0x00C0);
    EXPECT_EQ(p.dma_kind, 3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v.vram[0x200 + i], 0x10 + i) << i;
    EXPECT_EQ(p.dma_source, 4u);
    EXPECT_EQ(v.regs[21], 4);
}

TEST_F(VdpPortsTest, CramFillStoresOldestOfLastFourWords)
{
    mode5(2);
    vdp_ctrl_w(0xC020);  // CRAM write at $20, no DMA
    vdp_ctrl_w(0x0000);
    for (std::uint16_t w : {0x0222, 0x0444, 0x0666}) vdp_data_w(w);
    regs({0x9302, 0x9400, 0x9780});
    vdp_ctrl_w(0xC000);
    vdp_ctrl_w(0x0080);
    ASSERT_EQ(p.fill_armed, 1);
    vdp_data_w(0x0888);  // stored at $00, then the fill from $02
    EXPECT_EQ(v.cram[0], 0x0888);
    EXPECT_EQ(v.cram[1], 0x0222);
    EXPECT_EQ(v.cram[2], 0x0222);
    EXPECT_EQ(v.cram[3], 0);
}

TEST_F(VdpPortsTest, CramAndVsramReadsShowTheFifo)
{
    mode5(2);
    vdp_ctrl_w(0xC000);
    vdp_ctrl_w(0x0000);
    for (std::uint16_t w : {0x3335, 0x0002, 0x0004, 0x0006}) vdp_data_w(w);
    vdp_ctrl_w(0x0002);  // CRAM read at $02
    vdp_ctrl_w(0x0020);
    EXPECT_EQ(v.code, 8);
    EXPECT_EQ(vdp_data_r(), 0x3113);  // entry 1, and the oldest FIFO word in $F111
    EXPECT_EQ(v.addr, 4);

    vdp_ctrl_w(0x4000);  // VSRAM write at $00
    vdp_ctrl_w(0x0010);
    for (std::uint16_t w : {0xF9FF, 0x0001, 0x0002, 0x0003}) vdp_data_w(w);
    EXPECT_EQ(v.vsram[0], 0x01FF);
    vdp_ctrl_w(0x0000);  // VSRAM read
    vdp_ctrl_w(0x0010);
    EXPECT_EQ(v.code, 4);
    EXPECT_EQ(vdp_data_r(), 0xF9FF);

    v.vram[0x40] = 0x12;
    v.vram[0x41] = 0x34;
    vdp_ctrl_w(0x0040);  // VRAM read
    vdp_ctrl_w(0x0000);
    EXPECT_EQ(vdp_data_r(), 0x1234);
}

TEST_F(VdpPortsTest, StatusWordAfterVintWithDisplayOnAndOff)
{
    mode5(2, 0x44);  // display on
    p.status_toggle = 0;
    EXPECT_EQ(vdp_status_r(), 0x7200);
    EXPECT_EQ(vdp_status_r(), 0x7208);
    EXPECT_EQ(vdp_status_r(), 0x7200);
    EXPECT_EQ(vdp_status_r(), 0x7208);
    mode5(2, 0x04);  // display off
    p.status_toggle = 0;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(vdp_status_r(), 0x7208) << i;
}

}  // namespace

// In 40-cell mode the sprite table sits on a 1 KB boundary: bit 0 of
// register 5 is ignored for every field of an entry, not only for the
// cached y, size and link.
TEST(VdpSprites, TableBaseIgnoresRegisterFiveBitZeroIn40CellMode)
{
    auto v = std::make_unique<KVDP>();
    kvdp_init(v.get());
    v->regs[1] = 0x44;   // display on, mode 5
    v->regs[12] = 0x81;  // 40 cells
    v->regs[5] = 0x7F;
    for (std::uint32_t a = 32; a < 64; a += 2) kvdp_store_vram_word(v.get(), a, 0x1111);  // tile 1: colour 1
    const std::uint16_t entry[] = {128, 0x0000, 0x0001, 128 + 16};  // line 0, 8 x 8, last; tile 1 at x 16
    for (int i = 0; i < 4; ++i) kvdp_store_vram_word(v.get(), 0xFC00 + 2 * i, entry[i]);
    std::uint8_t out[512] = {};
    const int width = kvdp_render_scanline(v.get(), 0, out);
    ASSERT_GE(width, 320);
    const int origin = width - 320;
    EXPECT_EQ(out[origin + 15], 0);
    for (int x = 16; x < 24; ++x) EXPECT_EQ(out[origin + x], 1) << x;
    EXPECT_EQ(out[origin + 24], 0);
}
