// The menus of the front-end scenes: the cursor moved by the first pad's
// new presses of up and down, and the selected item's value changed by
// left and right; and the text font's load (tiles, character table,
// attribute base, palette).
#include "game/framework/framework.h"
#include "game/hud/hud.h"
#include "game/video/video.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/kestron_platform.h"

namespace {

constexpr u8 k_up = 0x01, k_down = 0x02, k_left = 0x04, k_right = 0x08;
constexpr u32 k_font_table = 0x000586F2, k_text_palette = 0x015634;

u32 low_word(u32 reg, u16 value) { return (reg & 0xFFFF0000u) | value; }

}  // namespace

// D1.w: the last item's index. Up wins over down; neither wraps. The
// cursor is stored also when nothing was pressed.
QZ_ROUTINE(0x014562, Menu_MoveCursor, (u32* d0, u16 d1, u8* d2))
{
    *d0 = low_word(*d0, MenuCursor());
    *d2 = PadRecs()[0].pressed;
    if (*d2 & k_up) {
        const u16 v = u16(*d0 - 1);
        *d0 = (v & 0x8000) ? 0 : low_word(*d0, v);
    } else if (*d2 & k_down) {
        const u16 v = u16(*d0 + 1);
        *d0 = low_word(*d0, s16(v) > s16(d1) ? d1 : v);
    }
    MenuCursor() = u16(*d0);
}

// A0: the menu table (the last index, then per item the addresses of its
// value and of its maximum). Right wins over left; both wrap.
QZ_ROUTINE(0x01458C, Menu_Update, (u32* d0, u16* d1, u8* d2, u32 a0, u32* a1))
{
    *d1 = mem_read16(a0);
    hc_Menu_MoveCursor(d0, *d1, d2);
    *d0 = low_word(*d0, u16(*d0 << 3));
    const u32 item = a0 + 2 + u32(s32(s16(u16(*d0))));
    *a1 = mem_read32(item);
    const s16 max = s16(mem_read16(mem_read32(item + 4)));
    *d0 = low_word(*d0, mem_read16(*a1));
    if (*d2 & k_right) {
        const u16 v = u16(*d0 + 1);
        *d0 = max < s16(v) ? 0 : low_word(*d0, v);
        mem_write16(*a1, u16(*d0));
    } else if (*d2 & k_left) {
        const u16 v = u16(*d0 - 1);
        *d0 = low_word(*d0, (v & 0x8000) ? u16(max) : v);
        mem_write16(*a1, u16(*d0));
    }
}

// D0.w: the attribute base, its bits 0-10 the font's first tile. The 132
// tiles go to video memory by a DMA started on the control port at once
// (display off meanwhile); then the text palette into line 3.
QZ_ROUTINE(0x0145BE, TextMap_LoadFont, (u16 d0, u32* a0, u32* a1, qz::Flags* cc))
{
    (void)a1, (void)cc;
    TextMapState().attr_base = d0;
    TextMapState().char_table = k_font_table;
    for (const u16 w : {0x8134, 0x9340, 0x9408, 0x9551, 0x96C5, 0x9702}) hw::port_write16(k_vdp_control, w);
    const u32 vram = u32(d0 & 0x7FF) * 32;
    DmaCmdScratch() = ((vram & 0x3FFF) | 0x4000) << 16 | ((vram >> 14) | 0x0080);
    hw::port_write16(k_vdp_control, u16(DmaCmdScratch() >> 16));
    hw::port_write16(k_vdp_control, mem_read16(0xFF9912));
    hw::port_write16(k_vdp_control, 0x8164);
    *a0 = k_text_palette;
    qz::flow::jump(0x00AC1E);
}
