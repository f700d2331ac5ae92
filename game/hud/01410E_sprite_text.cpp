// Sprite text: a string drawn with one sprite a character in front of all
// other sprites, left to right or down a column with every glyph centred
// on it, and the actor native that draws its inline string at the actor.
//
// A glyph record gives the advances, the byte offset of the glyph's slot
// (negative for a blank) and its frame word; the slot remembers which
// frame's art it holds, so a glyph already loaded costs no upload.
#include "game/hud/hud.h"
#include "qz_routines.h"
#include "runtime/flow.h"

namespace {

u32 low_word(u32 reg, u16 value) { return (reg & 0xFFFF0000u) | value; }

// The next character: its glyph record, or 0 at the end of the string,
// with D0.w = the byte - 32 and the condition codes of that subtraction.
u32 next_glyph(u32* d0, u32* a2, qz::Flags* cc)
{
    const u8 c = mem_read8(*a2);
    *a2 += 1;
    *d0 = u16(c - 32);
    if (c >= 32) return k_glyph_table + 8 * (u32(c) - 32);
    *cc = qz::Flags{true, true, false, false, true};
    return 0;
}

// The glyph of record rec at (x, y): its slot switched to the glyph's
// frame, then the frame queued in front unless the switch left none.
void draw_glyph(u32 rec, u32* d0, u32* d1, u32* d2, u32* d3, u16 x, u16 y, u16 d6, u32* a0, u32* a1)
{
    const u16 slot = mem_read16(rec + 4);
    *d0 = low_word(*d0, slot);
    if (slot & 0x8000) return;
    *d2 = low_word(*d2, mem_read16(k_glyph_slots + slot));
    u16 frame = mem_read16(rec + 6);
    *d1 = low_word(*d1, frame);
    *a1 = k_glyph_slots + slot;
    Spr_ChangeFrame(d0, &frame, d2, d3, a0, a1);
    *d1 = low_word(*d1, frame);
    mem_write16(*a1, frame);
    if (frame == 0) return;
    qz::Flags cc{};
    Spr_AddFront(d0, &frame, x, y, d6, a0, &cc);
    *d1 = low_word(*d1, frame);
}

}  // namespace

// The string at the long operand, at the actor's position in its sprite
// attributes; A1-A6 come back as they were, A2 past the operand.
QZ_ROUTINE(0x01410E, Text_DrawAtObject,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6, u32* a0, u32* a2, u32 a5, u32 a6,
            qz::Flags* cc))
{
    *d4 = mem_read16(a6 + 62);
    *d5 = mem_read16(a6 + 66);
    u32 text = mem_read32(*a2);
    *a2 += 4;
    *d6 = mem_read16(a5 + 56);
    u32 slot = 0;  // A1 is the caller's again afterwards
    hc_Text_DrawSprites(d0, d1, d2, d3, d4, *d5, *d6, a0, &slot, &text, cc);
}

// Left to right from D4.w at row D5.w; D4.w ends after the last glyph.
QZ_ROUTINE(0x01412E, Text_DrawSprites,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16 d5, u16 d6, u32* a0, u32* a1, u32* a2, qz::Flags* cc))
{
    while (const u32 rec = next_glyph(d0, a2, cc)) {
        qz::flow::push_long(mem_read32(rec));
        draw_glyph(rec, d0, d1, d2, d3, *d4, d5, d6, a0, a1);
        const u32 advances = qz::flow::pop_long();
        *d0 = advances << 16 | advances >> 16;
        *d4 = u16(*d4 + u16(*d0));
    }
}

// Top to bottom from D5.w, each glyph's left edge at the centre D4.w less
// half its width (rounded down); D4 and D5 come back sign-extended.
QZ_ROUTINE(0x01416A, Text_DrawSpritesVertical,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u16 d6, u32* a0, u32* a1, u32* a2, qz::Flags* cc))
{
    while (const u32 rec = next_glyph(d0, a2, cc)) {
        const u16 centre = u16(*d4);
        *d0 = low_word(*d0, centre);
        const u16 next_y = u16(u16(*d5) + mem_read16(rec + 2));
        *d1 = low_word(*d1, next_y);
        *d4 = low_word(*d4, u16(s16(u16(2 * centre - mem_read16(rec))) >> 1));
        qz::flow::push_long(u32(centre) << 16 | next_y);
        draw_glyph(rec, d0, d1, d2, d3, u16(*d4), u16(*d5), d6, a0, a1);
        const u32 saved = qz::flow::pop_long();
        *d4 = u32(s32(s16(u16(saved >> 16))));
        *d5 = u32(s32(s16(u16(saved))));
    }
}
