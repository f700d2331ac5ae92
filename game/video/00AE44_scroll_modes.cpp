// The scroll modes and the V-int's scroll uploads. Both uploads continue
// into a branch table in the cartridge's code by the mode value, so a mode
// with no branch there reaches an address that is no routine's entry and
// the run ends in the runtime's fatal error. Each path ends the display-off
// window the V-int opened: directly ($8164), or through the raster's arming
// in the raster modes.
#include "game/framework/framework.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/kestron_platform.h"

namespace {

constexpr u32 k_normal_table = 0x00AE7C;
constexpr u32 k_busy_table = 0x00AEC4;
constexpr u32 k_display_on = 0x00AF04;
constexpr u32 k_swap_rearm = 0x00B1E0;
constexpr u32 k_rearm = 0x00B1D8;

// The table entry for the mode: the word is a signed offset.
void continue_at(u32 table) { qz::flow::jump(table + u32(s32(s16(ScrollMode().get())))); }

void display_on(u32 a0) { hw::port_write16(a0, 0x8164); }

// Plane A's and plane B's whole-screen words as one long, A high.
u32 plane_pair(u16 a, u16 b) { return u32(a) << 16 | b; }

void vscroll_words(u32 a0, u32 a1)
{
    hw::port_write32(a0, 0x40000010);  // VSRAM write at 0
    hw::port_write32(a1, plane_pair(PlaneAVScroll(), PlaneBVScroll()));
}

void hscroll_words(u32 control, u32 data)
{
    hw::port_write32(control, 0x7C000002);  // VRAM write at $BC00
    hw::port_write32(data, plane_pair(PlaneAHScroll(), PlaneBHScroll()));
}

// One immediate transfer from work RAM: length and source registers, the
// source's top bits all set, then the destination command through the
// scratch long (its second word starts the transfer).
void transfer(u32 a0, u32 a2, u32 length_regs, u32 source_regs, u16 command_hi, u16 command_lo)
{
    hw::port_write32(a0, length_regs);
    hw::port_write32(a0, source_regs);
    hw::port_write16(a0, 0x977F);
    mem_write16(a2, command_hi);
    mem_write16(a2 + 2, command_lo);
    hw::port_write16(a0, mem_read16(a2));
    hw::port_write16(a0, mem_read16(a2 + 2));
}

// Transfers that land in every other word of their destination: the
// chip's increment at 4 for them, then back at 2.
void increment_4(u32 a0) { hw::port_write16(a0, 0x8F04); }
void increment_2(u32 a0) { hw::port_write16(a0, 0x8F02); }

// 224 words of one plane's line scroll into its slot of the per-line pairs.
void lines_a(u32 a0, u32 a2) { transfer(a0, a2, 0x93E09400, 0x95E996F0, 0x7C00, 0x0082); }
void lines_b(u32 a0, u32 a2) { transfer(a0, a2, 0x93E09400, 0x95C996F1, 0x7C02, 0x0082); }

}  // namespace

QZ_ROUTINE(0x00AE44, Scroll_SetMode, (u16 d0))
{
    VIntLock() = u8(VIntLock() + 1);
    hw::port_write32(k_vdp_control, 0x80048AFF);  // H-interrupt off, its counter at $FF
    ScrollMode() = d0;
    VIntLock() = u8(VIntLock() - 1);
}

// The mode's routine takes the ports and the scratch long from the
// registers as they are.
QZ_ROUTINE(0x00AE74, VInt_UploadScroll, (u32 a0, u32 a1, u32 a2))
{
    (void)a0, (void)a1, (void)a2;
    continue_at(k_normal_table);
}
QZ_ROUTINE(0x00AEBC, VInt_BusyScroll, (u32 a0))
{
    (void)a0;
    continue_at(k_busy_table);
}

// The normal table: one branch per mode.
QZ_ROUTINE(0x00AE7C, VInt_ScrollModeTbl, ()) { qz::flow::jump(k_display_on); }
QZ_ROUTINE(0x00AE80, VInt_ScrollMode04, ()) { qz::flow::jump(0x00AF0A); }
QZ_ROUTINE(0x00AE84, VInt_ScrollMode08, ()) { qz::flow::jump(0x00AF10); }
QZ_ROUTINE(0x00AE88, VInt_ScrollMode0C, ()) { qz::flow::jump(0x00AF2E); }
QZ_ROUTINE(0x00AE8C, VInt_ScrollMode10, ()) { qz::flow::jump(0x00AF42); }
QZ_ROUTINE(0x00AEA4, VInt_ScrollModeTbl28, ()) { qz::flow::jump(0x00AF84); }
QZ_ROUTINE(0x00AEA8, VInt_ScrollMode2C, ()) { qz::flow::jump(0x00AF8C); }
QZ_ROUTINE(0x00AEAC, VInt_ScrollMode30, ()) { qz::flow::jump(0x00AF9A); }
QZ_ROUTINE(0x00AEB0, VInt_ScrollMode34, ()) { qz::flow::jump(0x00AFA4); }
QZ_ROUTINE(0x00AEB4, VInt_ScrollMode38, ()) { qz::flow::jump(0x00AFAC); }
QZ_ROUTINE(0x00AEB8, VInt_ScrollMode3C, ()) { qz::flow::jump(0x00AFBE); }

// The busy table: no scroll values, only the display on or the raster
// re-armed on the table already shown.
QZ_ROUTINE(0x00AEC4, VInt_BusyScrollTbl, ()) { qz::flow::jump(k_display_on); }
QZ_ROUTINE(0x00AEC8, VInt_BusyMode04, ()) { qz::flow::jump(k_display_on); }
QZ_ROUTINE(0x00AECC, VInt_BusyScrollTbl8, ()) { qz::flow::jump(k_display_on); }
QZ_ROUTINE(0x00AED0, VInt_BusyMode0C, ()) { qz::flow::jump(k_display_on); }
QZ_ROUTINE(0x00AED4, VInt_BusyMode10, ()) { qz::flow::jump(k_display_on); }
QZ_ROUTINE(0x00AED8, VInt_BusyMode14, ()) { qz::flow::jump(k_display_on); }
QZ_ROUTINE(0x00AEDC, VInt_BusyMode18, ()) { qz::flow::jump(k_display_on); }
QZ_ROUTINE(0x00AEE0, VInt_BusyMode1C, ()) { qz::flow::jump(k_display_on); }
QZ_ROUTINE(0x00AEE8, VInt_BusyMode24, ()) { qz::flow::jump(k_display_on); }
QZ_ROUTINE(0x00AEEC, VInt_BusyScrollTbl28, ()) { qz::flow::jump(0x00AFDA); }
QZ_ROUTINE(0x00AEF0, VInt_BusyMode2C, ()) { qz::flow::jump(k_display_on); }
QZ_ROUTINE(0x00AEF4, VInt_BusyMode30, ()) { qz::flow::jump(k_display_on); }
QZ_ROUTINE(0x00AEF8, VInt_BusyScrollTbl34, ()) { qz::flow::jump(k_rearm); }
QZ_ROUTINE(0x00AEFC, VInt_BusyMode38, ()) { qz::flow::jump(k_rearm); }
QZ_ROUTINE(0x00AF00, VInt_BusyMode3C, ()) { qz::flow::jump(k_rearm); }

// The mode routines.
QZ_ROUTINE(0x00AF04, VInt_ScrollDisplayOn, (u32 a0)) { display_on(a0); }

// The scene's routine stores another mode, sets the chip's scroll mode and
// continues into that mode's routine, with the registers as received.
QZ_ROUTINE(0x00AF0A, VInt_ScrollCustom, ()) { qz::flow::jump(ScrollCustomFn() & 0xFFFFFF); }

QZ_ROUTINE(0x00AF10, VInt_ScrollPlanes, (u32 a0, u32 a1))
{
    hscroll_words(k_vdp_control, k_vdp_data);
    vscroll_words(a0, a1);
    display_on(a0);
}

QZ_ROUTINE(0x00AF2E, VInt_ScrollLines, (u32 a0, u32 a1, u32 a2))
{
    vscroll_words(a0, a1);
    hc_Scroll_DMALines(a0, a2);
    display_on(a0);
}

QZ_ROUTINE(0x00AF42, VInt_ScrollLinePairs, (u32 a0, u32 a1, u32 a2))
{
    vscroll_words(a0, a1);
    hc_Scroll_DMALinePairs(a0, a2);
    display_on(a0);
}

QZ_ROUTINE(0x00AF84, VInt_ScrollLinesARaster, (u32 a0, u32 a2))
{
    hc_Scroll_DMALinesA(a0, a2);
    qz::flow::jump(k_swap_rearm);
}

QZ_ROUTINE(0x00AF8C, VInt_ScrollLinesColumns, (u32 a0, u32 a2))
{
    hc_Scroll_DMALines(a0, a2);
    hc_Scroll_DMAColumnsAB(a0, a2);
    display_on(a0);
}

QZ_ROUTINE(0x00AF9A, VInt_ScrollLinesA, (u32 a0, u32 a2))
{
    hc_Scroll_DMALinesA(a0, a2);
    display_on(a0);
}

QZ_ROUTINE(0x00AFA4, VInt_ScrollLinesBRaster, (u32 a0, u32 a2))
{
    hc_Scroll_DMALinesB(a0, a2);
    qz::flow::jump(k_swap_rearm);
}

QZ_ROUTINE(0x00AFAC, VInt_ScrollLinesRaster, (u32 a0, u32 a1, u32 a2))
{
    vscroll_words(a0, a1);
    hc_Scroll_DMALines(a0, a2);
    qz::flow::jump(k_swap_rearm);
}

QZ_ROUTINE(0x00AFBE, VInt_ScrollPlanesRaster, (u32 a0, u32 a1))
{
    vscroll_words(a0, a1);
    hscroll_words(a0, a1);
    qz::flow::jump(k_swap_rearm);
}

QZ_ROUTINE(0x00AFDA, VInt_BusyRearmRaster, ()) { qz::flow::jump(k_rearm); }

// The transfers.
QZ_ROUTINE(0x00AFDE, Scroll_DMALinePairs, (u32 a0, u32 a2))
{
    transfer(a0, a2, 0x93C09401, 0x95E996F0, 0x7C00, 0x0082);  // already interleaved: increment 2
}

QZ_ROUTINE(0x00AFFC, Scroll_DMALines, (u32 a0, u32 a2))
{
    increment_4(a0);
    lines_a(a0, a2);
    lines_b(a0, a2);
    increment_2(a0);
}

QZ_ROUTINE(0x00B03E, Scroll_DMALinesA, (u32 a0, u32 a2))
{
    increment_4(a0);
    lines_a(a0, a2);
    increment_2(a0);
}

QZ_ROUTINE(0x00B064, Scroll_DMALinesB, (u32 a0, u32 a2))
{
    increment_4(a0);
    lines_b(a0, a2);
    increment_2(a0);
}

QZ_ROUTINE(0x00B08A, Scroll_DMAColumns, (u32 a0, u32 a2))
{
    transfer(a0, a2, 0x93289400, 0x950096C8, 0x4000, 0x0090);  // 40 words, A and B alternating
}

QZ_ROUTINE(0x00B0A8, Scroll_DMAColumnsAB, (u32 a0, u32 a2))
{
    increment_4(a0);
    transfer(a0, a2, 0x93149400, 0x950096C8, 0x4000, 0x0090);
    transfer(a0, a2, 0x93149400, 0x951496C8, 0x4002, 0x0090);
    increment_2(a0);
}
