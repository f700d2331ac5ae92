// The H-int raster: the handler image copied from ROM into work RAM, the
// pair of tables it streams (one shown, one being filled) and the chip's
// arming for a frame. The per-line work is the runtime's RAM-code hook.
#include "qz_routines.h"
#include "runtime/kestron_platform.h"

QZ_ROUTINE(0x00B1A4, HInt_InstallVScrollB, (u32* d7, u32* a0, u32* a1))
{
    RasterVsramCmd() = 0x40020010;  // VSRAM word at byte 2: plane B
    hc_HInt_Install(d7, a0, a1);
}

QZ_ROUTINE(0x00B1AE, HInt_InstallVScrollA, (u32* d7, u32* a0, u32* a1))
{
    RasterVsramCmd() = 0x40000010;  // VSRAM word 0: plane A
    hc_HInt_Install(d7, a0, a1);
}

// The image word by word in ascending order; it is armed separately.
QZ_ROUTINE(0x00B1B6, HInt_Install, (u32* d7, u32* a0, u32* a1))
{
    constexpr u32 words = k_raster_code_bytes / 2;
    for (u32 i = 0; i < words; ++i) mem_write16(k_raster_code + 2 * i, mem_read16(k_raster_rom + 2 * i));
    RasterNext() = u16(k_raster_table_0);
    RasterCurrent() = u16(k_raster_table_1);
    *d7 = 0x0000FFFF;  // the copy loop's counter, run out
    *a0 = k_raster_rom + k_raster_code_bytes;
    *a1 = 0xFFFF0000u | ((k_raster_code + k_raster_code_bytes) & 0xFFFF);
}

QZ_ROUTINE(0x00B1D8, HInt_Rearm, (u32 a0))
{
    RasterPointer() = RasterCurrent().get();
    hc_HInt_Arm(a0);
}

// The table filled during the frame is shown in the next one.
QZ_ROUTINE(0x00B1E0, HInt_SwapRearm, (u32 a0))
{
    const u16 next = RasterNext(), current = RasterCurrent();
    RasterCurrent() = next;
    RasterNext() = current;
    RasterPointer() = next;
    hc_HInt_Arm(a0);
}

QZ_ROUTINE(0x00B1F4, HInt_Arm, (u32 a0))
{
    RasterPageState() = 2;
    hw::port_write32(a0, 0x80148A00);  // H-interrupt on, after every line
    hw::port_write32(a0, 0x8F008164);  // no advance after a write; display on
    hw::port_write32(a0, RasterVsramCmd());
}
