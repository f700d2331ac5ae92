// The video chip's set-up: its memories and plane areas filled with a
// constant, and its registers 0-18 loaded from a table. The fills rely on
// auto-increment 2 (register 15, set by the caller), so that each long
// written to the data port covers the next four bytes.
#include "enhance/spr_host.h"
#include "enhance/ws_draw.h"
#include "qz_routines.h"
#include "runtime/kestron_platform.h"

namespace {

// One command long to the control port, then that many longs of the value
// through the shared loop (groups of four).
void fill(u32 command, u32 longs, u32 value)
{
    hw::port_write32(k_vdp_control, command);
    hc_VDP_FillLoop(value, u16(longs / 4 - 1), k_vdp_data);
}

}  // namespace

QZ_ROUTINE(0x00AD84, VDP_ClearVRAM, ()) { fill(0x40000000, 16384, 0); }

// (D7.w + 1) groups of four zero longs to the port at A0.
QZ_ROUTINE(0x00AD96, VDP_ClearLoop, (u16 d7, u32 a0)) { hc_VDP_FillLoop(0, d7, a0); }

// (D7.w + 1) groups of four copies of D0 to the port at A0.
QZ_ROUTINE(0x00AD98, VDP_FillLoop, (u32 d0, u16 d7, u32 a0))
{
    for (u32 n = (u32(d7) + 1) * 4; n != 0; --n) hw::port_write32(a0, d0);
}

QZ_ROUTINE(0x00ADA6, VDP_ClearCRAM, ()) { fill(0xC0000000, 32, 0); }

QZ_ROUTINE(0x00ADBA, VDP_WhiteCRAM, ()) { fill(0xC0000000, 32, 0x0EEE0EEE); }

QZ_ROUTINE(0x00ADD4, VDP_ClearVSRAM, ()) { fill(0x40000010, 20, 0); }

// The sprite attribute table at $0000 (80 entries of 8 bytes); the display
// enhancements then drop what they showed beside it.
QZ_ROUTINE(0x00ADE8, VDP_ClearSAT, ())
{
    fill(0x40000000, 160, 0);
    spr_host_table_cleared();
    ws_draw_cleared();
}

// The horizontal scroll table at $BC00, 2 KB.
QZ_ROUTINE(0x00ADFC, VDP_ClearHScroll, ()) { fill(0x7C000002, 512, 0); }

// The plane name tables, $C000-$FFFF, all blank cells.
QZ_ROUTINE_R(0x00AE10, VDP_ClearPlanes, (), u32, d0)
{
    const u32 cells = u32(k_blank_cell) << 16 | k_blank_cell;
    fill(0x40000003, 4096, cells);
    return cells;
}

// Registers 0-18 from the 19 bytes at A0 ($80bb, $81bb ... $92bb). D0.w is
// left at the word that would follow ($93bb with the last byte), D7 at the
// loop's end; A0 is not advanced.
QZ_ROUTINE(0x00AE2C, VDP_LoadRegs, (u16* d0, u32* d7, u32 a0))
{
    u16 word = 0x8000;
    for (u32 n = 0; n < 19; ++n) {
        // Byte by byte through its own address: a table that runs off the
        // ROM image or work RAM stops at the first byte outside.
        const u8 value = mem_read8(a0 + n);
        word = u16((word & 0xFF00) | value);
        hw::port_write16(k_vdp_control, word);
        word = u16(word + 0x100);
    }
    *d0 = word;
    *d7 = 0x0000FFFF;
}
