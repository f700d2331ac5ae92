// Sprites written into the RAM sprite table at once, without the sprite
// list: one frame's pieces clipped to the window the scene set up, after
// the entries already there; pieces right of the window go to the wide
// view's margins when it draws them. The debug hex display draws this way.
#include "enhance/ws_draw.h"
#include "game/video/video.h"
#include "qz_routines.h"
#include "runtime/flow.h"

namespace {

u32 low_word(u32 reg, u16 value) { return (reg & 0xFFFF0000u) | value; }
u16 rd16(u32 a) { return at<const qz::mem<u16>>(a)->get(); }
u8 rd8(u32 a) { return at<const qz::mem<u8>>(a)->get(); }
u32 rd32(u32 a) { return at<const qz::mem<u32>>(a)->get(); }

// A work-RAM address in the first view, where an entry that starts near
// $FFFF wraps to the start of RAM as on the 68000.
// A null A1 ends the run through the accessors' fatal.
u32 ram_view(u32 a)
{
    if (a == 0) mem_write16(0, 0);
    return (a & 0xFFFFFF) >= 0xFF0000 ? 0xFF0000u | (a & 0xFFFF) : a;
}

// The window the scene set-up stores, which matches the table build's.
bool standard_window(const SprClipWindowRec& w) { return w.x_limit == 352 && w.x_add == 96 && w.y_add == 96; }

}  // namespace

// The table's next entry and count around the clipped output; a HUD kind
// announced for direct sprites tags the entries just written.
QZ_ROUTINE(0x007D5E, Spr_DrawDirect,
           (u32* d0, u32* d1, u16* d2, u32* d3, u16 d4, u16 d5, u16* d6, u16* d7, u32* a0, u32* a1, u32* a2))
{
    *a1 = short_addr(SprTableNext());
    *d2 = SprTableCount();
    *d3 = 0;
    u16 d3w = 0;
    Spr_EmitClipped(d0, d1, d2, &d3w, d4, d5, d6, d7, a0, a1, a2);
    *d3 = d3w;
    SprTableCountByte() = u8(*d2);
    if (const int kind = ws_hud_direct_kind()) {
        ws_hud_tag(SprTableNext(), u16(*a1), kind);
        ws_hud_direct_end();
    }
    SprTableNext() = u16(*a1);
}

// D2.b entries in the table, A1 the next free one, A0 the frame record;
// the frame drawn at D4.w, D5.w with attribute word D6.w. Stops when the
// table holds 80 entries.
QZ_ROUTINE(0x007D76, Spr_EmitClipped,
           (u32* d0, u32* d1, u16* d2, u16* d3, u16 d4, u16 d5, u16* d6, u16* d7, u32* a0, u32* a1, u32* a2))
{
    if ((*d2 & 0xFF) == k_spr_table_entries) return;
    const u16 residency = rd16(*a0);
    *a2 = short_addr(residency);
    *a0 += 2;
    const u16 entry = short_rec<const qz::mem<u16>>(residency);
    *d0 = low_word(*d0, entry);
    if (entry == 0) return;
    *a2 = short_addr(entry);
    const SprClipWindowRec& w = SprClipWindow();
    const u16 y_limit = w.y_limit, y_add = w.y_add, x_limit = w.x_limit, x_add = w.x_add;
    const bool flip_v = *d6 & 0x1000, flip_h = *d6 & 0x0800;
    u32 p = rd32(*a0);
    *d7 = rd16(p);
    p += 2;
    for (;; p += 12) {
        const u32 y_pair = rd32(p), x_pair = rd32(p + 4);
        *d0 = flip_v ? (y_pair << 16 | y_pair >> 16) : y_pair;
        *d1 = flip_h ? (x_pair << 16 | x_pair >> 16) : x_pair;
        const u16 size = rd16(p + 8);
        *d2 = u16(u16(s16(s8(*d2 & 0xFF))) | size);
        *d3 = u16((*d3 & 0xFF00) | rd8(p + 10));
        *d6 = u16((*d6 & 0xFF00) | rd8(p + 11));
        const u16 y = u16(*d0 + d5);
        *d0 = low_word(*d0, y);
        if (y < y_limit) {
            const u16 x = u16(*d1 + d4);
            *d1 = low_word(*d1, x);
            const u32 tile_at = *a2 + 6 + u32(s32(s16(*d3)));
            if (x >= x_limit) {
                if (ws_draw_on() && standard_window(w) && ws_hud_direct_kind() == 0 &&
                    unsigned(s16(x) + 80) <= 511) {
                    WsMarginPiece m{};
                    m.x = s16(x - 32);
                    m.y = s16(y - 32);
                    m.size = u8(size >> 8);
                    m.source = 0;
                    m.attributes = u16(*d6 + rd16(tile_at));
                    m.art = 0;
                    ws_draw_piece(&m);
                }
            } else {
                *d0 = low_word(*d0, u16(y + y_add));
                *d1 = low_word(*d1, u16(x + x_add));
                *d2 = u16(*d2 + 1);
                const u16 attributes = u16(rd16(tile_at) + *d6);
                SprSatEntry& e = *at<SprSatEntry>(ram_view(*a1));
                e.y = u16(*d0);
                e.size = u8(*d2 >> 8);
                e.link = u8(*d2);
                e.attributes = attributes;
                e.x = u16(*d1);
                *d0 = low_word(*d0, attributes);
                *a1 += 8;
                if ((*d2 & 0xFF) == k_spr_table_entries) break;
            }
        }
        *d7 = u16(*d7 - 1);
        if (*d7 == 0xFFFF) break;
    }
    *a0 = p + 12;
}
