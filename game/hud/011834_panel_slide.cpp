// The panels' slides, in 16.16 pixels: in from 104 px beyond the panel's
// side, decelerating to rest near home; out from where it stands,
// accelerating until it is 104 px beyond. Then the panel's two or four
// sprites, copied from its ROM table straight into the sprite table.
#include <cstddef>

#include "game/hud/hud.h"
#include "game/motion/m68k_math.h"
#include "game/players/players.h"
#include "game/video/video.h"
#include "qz_routines.h"

namespace {

constexpr s16 k_slide_reach = 104;
// 1 + 2 + ... + 30: the steps of a slide in.
constexpr s16 k_slide_steps_sum = 465;

s16 side_offset(const HudPanel& p) { return (p.flags & k_panel_right) != 0 ? k_slide_reach : s16(-k_slide_reach); }

// (distance asr 2) / 465 by a signed word division; an overflow leaves
// the dividend, whose low word is then taken, as the division would.
s32 slide_quantum(s32 distance)
{
    u32 r = m68k::asr(u32(distance), 2);
    m68k::divs(r, k_slide_steps_sum);
    return s32(s16(m68k::low(r)));
}

}  // namespace

QZ_ROUTINE(0x011834, HUD_StepPanelSlide, (u32 a6))
{
    HudPanel& p = HudPanelOf(a6);
    if ((p.flags & k_panel_sliding) == 0) {
        const s32 v = p.velocity;
        if (v == 0) return;
        s32 next = s32(u32(v) - u32(p.accel.get()));
        if ((next ^ v) < 0) next = 0;  // never reverses
        p.velocity = next;
        p.x = s32(u32(p.x.get()) + u32(next));
        return;
    }
    const s32 v = s32(u32(p.velocity.get()) + u32(p.accel.get()));
    const s32 x = s32(u32(p.x.get()) + u32(v));
    const s16 d = s16(u16(u32(x) >> 16) - p.home_x);
    const bool right = (p.flags & k_panel_right) != 0;
    const bool beyond = right ? s16(d - k_slide_reach) >= 0 : s16(d + k_slide_reach) < 0;
    p.x = x;
    if (!beyond) {
        p.velocity = v;
        return;
    }
    p.velocity = 0;
    p.flags = u8(p.flags & ~k_panel_sliding);
}

// D0 = the start velocity, D4 = the deceleration, D5 = the start position.
QZ_ROUTINE(0x01189C, HUD_StartSlideIn, (u32* d0, u32* d4, u32* d5, u32 a6))
{
    HudPanel& p = HudPanelOf(a6);
    const u16 home = p.home_x;
    const u16 start = u16(home + side_offset(p));
    const s32 q = slide_quantum(s32(u32(u16(home - start)) << 16));
    *d0 = u32(124 * q);
    *d4 = u32(4 * q);
    *d5 = (u32(start) << 16) - *d4;
    p.velocity = s32(*d0);
    p.accel = s32(*d4);
    p.x = s32(*d5);
    p.flags = u8(p.flags & ~k_panel_sliding);
}

QZ_ROUTINE(0x0118E2, HUD_StartSlideOut, (u32 a6))
{
    HudPanel& p = HudPanelOf(a6);
    const u32 goal = u32(u16(p.home_x + side_offset(p))) << 16;
    const s32 q = slide_quantum(s32(goal - u32(p.x.get())));
    p.accel = 4 * q;
    p.velocity = 16 * q;
    p.flags = u8(p.flags | k_panel_sliding);
}

// Statistics: the portrait of the player's character (entry 0 or 1) and
// entries 2-4; text: entries 5 and 6. Each is offset by the panel's Y and
// whole X and linked by the running entry count; no check of the table's
// 80 entries, as the table was reset just before.
QZ_ROUTINE(0x01191C, HUD_DrawPanelSprites,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32 a6))
{
    HudPanel& p = HudPanelOf(a6);
    *a2 = short_addr(SprTableNext());
    *d4 = p.y;
    *d5 = u16(u32(p.x.get()) >> 16);
    *d6 = SprTableCount();
    u32 entries[4];
    int n = 0;
    if ((p.flags & k_panel_text) != 0) {
        entries[n++] = *a0 + 40;
        entries[n++] = *a0 + 48;
        *a0 += 56;
    } else {
        *a1 = *a0 + (p.flags & k_player_tavik);
        entries[n++] = *a1;
        *a1 += 8;
        for (u32 k = 2; k <= 4; ++k) entries[n++] = *a0 + 8 * k;
        *a0 += 40;
    }
    for (int i = 0; i < n; ++i) {
        const u32 e = entries[i];
        *d0 = short_addr(mem_read16(e));
        *d1 = short_addr(mem_read16(e + 2));
        *d2 = short_addr(mem_read16(e + 4));
        *d3 = short_addr(mem_read16(e + 6));
        m68k::set_low(*d0, u16(*d0 + *d4));
        m68k::set_low(*d3, u16(*d3 + *d5));
        *d6 = u16((*d6 & 0xFF00) | u8(*d6 + 1));
        *d1 = (*d1 & 0xFFFFFF00u) | u8(*d6);
        mem_write16(*a2, u16(*d0));
        mem_write16(*a2 + 2, u16(*d1));
        mem_write16(*a2 + 4, u16(*d2));
        mem_write16(*a2 + 6, u16(*d3));
        *a2 += 8;
    }
    SprTableNext() = u16(*a2);
    SprTableCount() = *d6;
    *d7 = 0x0000FFFF;
}
