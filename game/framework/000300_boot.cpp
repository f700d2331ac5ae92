// The reset routine and the pad-port set-up that follows it. A cold start
// brings the console into a known state from the set-up table at $00038E;
// a warm start (a pad control byte already set) goes straight on to the
// pad ports. Neither routine returns: both end with a jump.
#include "game/framework/framework.h"
#include "game/video/video.h"
#include "qz_routines.h"
#include "runtime/kestron_platform.h"

namespace {

// The set-up table in ROM. Its ports are taken from it, not from constants.
struct BootSetup {
    qz::mem<u16> reg_base;    // high byte: that of the first register write
    qz::mem<u16> unused;
    qz::mem<u16> reg_step;    // added to each register write; also the Z80 line value
    qz::mem<u32> z80_ram;
    qz::mem<u32> z80_busreq;
    qz::mem<u32> z80_reset;
    qz::mem<u32> vdp_data;
    qz::mem<u32> vdp_ctrl;
    qz::mem<u8> regs[24];
    qz::mem<u32> fill_cmd;    // then one zero data word
    qz::mem<u8> z80_program[38];
    qz::mem<u32> ctrl_long;
    qz::mem<u32> cram_cmd;
    qz::mem<u32> vsram_cmd;
    qz::mem<u8> psg[4];
};
static_assert(sizeof(BootSetup) == 108);

constexpr u32 k_setup_table = 0x00038E;
constexpr u32 k_psg_port = 0xC00011;

void zero_longs(u32 port, int count)
{
    for (int i = 0; i < count; ++i) hw::port_write32(port, 0);
}

void cold_start()
{
    const BootSetup& t = *at<const BootSetup>(k_setup_table);
    u16 b = t.reg_base;
    const u16 step = t.reg_step;
    const u32 ctrl = t.vdp_ctrl, data = t.vdp_data;
    const u32 busreq = t.z80_busreq, reset = t.z80_reset, z80_ram = t.z80_ram;

    hw::port_read16(ctrl);  // ends any half-written command
    qz::flow::set_usp(0);
    for (const qz::mem<u8>& r : t.regs) {
        const u16 w = u16((b & 0xFF00) | r);
        hw::port_write16(ctrl, w);
        b = u16(w + step);
    }
    hw::port_write32(ctrl, t.fill_cmd);
    hw::port_write16(data, 0);

    // The Z80's start-up program, copied with its bus held.
    hw::port_write16(busreq, step);
    hw::port_write16(reset, step);
    while (hw::port_read8(busreq) & 1) {
    }
    for (u32 i = 0; i < sizeof t.z80_program; ++i) hw::port_write8(z80_ram + i, t.z80_program[i]);
    hw::port_write16(reset, 0);
    hw::port_write16(busreq, 0);
    hw::port_write16(reset, step);

    fw_clear_work_ram();
    hw::port_write32(ctrl, t.ctrl_long);
    hw::port_write32(ctrl, t.cram_cmd);
    zero_longs(data, 32);  // all 64 colours
    hw::port_write32(ctrl, t.vsram_cmd);
    zero_longs(data, 20);  // all 40 vertical scroll words
    for (const qz::mem<u8>& v : t.psg) hw::port_write8(k_psg_port, v);
    hw::port_write16(reset, 0);

    // D0-D7 and A0-A6 from the (cleared) first 15 longs of work RAM.
    u32 regs[15];
    for (u32 i = 0; i < 15; ++i) regs[i] = *at<const qz::mem<u32>>(0xFF0000 + 4 * i);
    qz::bridge::restore(regs);
    qz::flow::set_status_register(0x2700);
}

}  // namespace

QZ_ROUTINE(0x000300, Boot_Reset, ())
{
    if (hw::port_read32(0xA10008) == 0 && hw::port_read16(0xA1000C) == 0) cold_start();
    qz::flow::jump(0x000790);
}

QZ_ROUTINE(0x000790, Boot_InitIOPorts, ())
{
    while (hw::port_read16(k_vdp_control) & 2) {  // a DMA still running
    }
    for (u32 port : {0xA10013u, 0xA10019u, 0xA1001Fu}) hw::port_write8(port, 0);  // serial off
    for (u32 port : {0xA10009u, 0xA1000Bu, 0xA1000Du}) hw::port_write8(port, 0x40);  // TH output
    qz::flow::jump(0x009E02);
}
