// The test game's routines. The support library compiles this file too,
// without a routine table of its own: there it is empty, and only the test
// programs that list it among their sources get the routines.
#if __has_include("qz_routines.h")
#include "tests/support/test_game.h"

#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"
#include "runtime/kestron_platform.h"
#include "tests/support/rom_builder.h"

using qz::flow::g_regs;

namespace vt::test {

TestGameConfig g_test_game;
TestGameBoot g_test_game_boot;

void install_test_game(const TestGameConfig& cfg)
{
    g_test_game = cfg;
    g_test_game_boot = {};
    RomBuilder rom;
    rom.put32(0x000000, k_tg_stack);
    rom.put32(0x000004, k_tg_reset);
    rom.put32(0x000070, k_tg_hint);  // level 4 autovector
    rom.put32(0x000078, k_tg_vint);  // level 6 autovector
    rom.install();
}

}  // namespace vt::test

using namespace vt::test;

namespace {
void vdp_reg(int reg, std::uint8_t v) { hw::port_write16(0xC00004, std::uint16_t(0x8000 | reg << 8 | v)); }
void bump(std::uint32_t addr) { mem_write32(addr, mem_read32(addr) + 1); }
}  // namespace

// Notes the registers it starts with, sets up the video chip (the backdrop
// colour through a long command write) and goes on to the I/O set-up.
QZ_ROUTINE(0x000300, TG_Reset, ())
{
    TestGameBoot& b = g_test_game_boot;
    b.a7 = g_regs.a7;
    b.sr = g_regs.sr;
    b.usp = g_regs.usp;
    b.regs_or = 0;
    for (int i = 0; i < 8; ++i) b.regs_or |= g_regs.d[i];
    for (int i = 0; i < 7; ++i) b.regs_or |= g_regs.a[i];
    b.runs += 1;
    qz::flow::set_usp(0);
    const TestGameConfig& c = g_test_game;
    vdp_reg(0, c.r0);
    vdp_reg(1, c.r1);
    vdp_reg(7, 0);
    vdp_reg(10, c.r10);
    vdp_reg(12, c.r12);
    vdp_reg(15, 2);
    hw::port_write32(0xC00004, 0xC0000000);  // CRAM write, address 0
    hw::port_write16(0xC00000, c.backdrop);
    qz::flow::jump(0x000790);
}

// Both pads' TH lines as outputs, the interrupt mask, then the main loop.
QZ_ROUTINE(0x000790, TG_InitIOPorts, ())
{
    hw::port_write8(0xA10009, 0x40);
    hw::port_write8(0xA1000B, 0x40);
    qz::flow::set_interrupt_mask(g_test_game.mask);
    qz::flow::jump(0x009E02);
}

// Counts frames and reads pad 1 with TH high and low, once a frame.
QZ_ROUTINE(0x009E02, TG_Main, ())
{
    for (;;) {
        bump(k_tg_frames);
        hw::port_write8(0xA10003, 0x40);
        const std::uint8_t high = hw::port_read8(0xA10003);
        hw::port_write8(0xA10003, 0x00);
        const std::uint8_t low = hw::port_read8(0xA10003);
        mem_write16(k_tg_pad, std::uint16_t(low << 8 | high));
        TG_FrameEnd();
    }
}

QZ_ROUTINE(0x009BF0, TG_FrameEnd, ())
{
    for (int i = 0; i < g_test_game.waits; ++i) qz::flow::irq_wait();
}

QZ_ROUTINE(0x000B40, TG_HInt, ())
{
    bump(k_tg_hints);
    if (g_test_game.on_hint) g_test_game.on_hint();
    qz::flow::rte();
}

QZ_ROUTINE(0x000B80, TG_VInt, ())
{
    bump(k_tg_vints);
    if (g_test_game.on_vint) g_test_game.on_vint();
    qz::flow::rte();
}
#endif
