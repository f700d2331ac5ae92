// The panel scripts: per player, a timer and a pointer into a ROM script
// of op words (byte offsets into a ROM table of nine routine addresses)
// with their operands. When the timer runs out the script runs until an
// instruction ends the panel's turn, mostly by setting a new timer.
#include <cstddef>

#include "game/hud/hud.h"
#include "game/motion/m68k_math.h"
#include "game/players/players.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_panel_next = 0x01175C;
constexpr u32 k_op_table = 0x011764;
constexpr u32 k_credit_text = 0xFFED66, k_credit_text_end = 0xFFED72;

u32 sx16(u16 w) { return u32(s32(s16(w))); }

void set_text_mode(HudPanel& p) { p.flags = u8(p.flags | k_panel_text); }

}  // namespace

QZ_ROUTINE(0x01174A, HUD_RunPanelScript,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32 a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a1, (void)a2, (void)a3,
        (void)a4, (void)a5;
    HudPanel& p = HudPanelOf(a6);
    if (p.script_timer == 0) return;
    p.script_timer = u16(p.script_timer - 1);
    if (p.script_timer != 0) return;
    *a0 = p.script;
    qz::flow::jump(k_panel_next);
}

// The op word at A0 names the table entry of its instruction, which runs
// with A0 at its first operand. An entry that is no routine is the
// runtime's fatal end.
QZ_ROUTINE(0x01175C, HUD_PanelNext,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32 a6))
{
    (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a2, (void)a3, (void)a4, (void)a5,
        (void)a6;
    const u16 op = mem_read16(*a0);
    m68k::set_low(*d0, op);
    *a0 += 2;
    *a1 = mem_read32(k_op_table + sx16(op));
    qz::flow::jump(*a1);
}

// Dormant, the pointer left on the Halt itself.
QZ_ROUTINE(0x011788, HudOp_Halt, (u32 a0, u32 a6))
{
    HudPanel& p = HudPanelOf(a6);
    p.script = a0 - 2;
    p.script_timer = 0;
}

// A wait of 0 frames leaves the script dormant.
QZ_ROUTINE(0x011796, HudOp_Wait, (u32 a0, u32 a6))
{
    HudPanel& p = HudPanelOf(a6);
    p.script_timer = mem_read16(a0);
    p.script = a0 + 2;
}

// The offset counts from the Goto's own op word.
QZ_ROUTINE(0x0117A0, HudOp_Goto, (u32* a0, u32* a1))
{
    (void)a1;
    *a0 = *a0 + sx16(mem_read16(*a0)) - 2;
    qz::flow::jump(k_panel_next);
}

QZ_ROUTINE(0x0117A8, HudOp_SlideOut, (u32* a0, u32* a1, u32 a6))
{
    (void)a0, (void)a1;
    HUD_StartSlideOut(a6);
    qz::flow::jump(k_panel_next);
}

// The slide's registers stay for the instructions after it.
QZ_ROUTINE(0x0117AE, HudOp_SlideIn, (u32* d0, u32* d4, u32* d5, u32* a0, u32* a1, u32 a6))
{
    (void)a0, (void)a1;
    HUD_StartSlideIn(d0, d4, d5, a6);
    qz::flow::jump(k_panel_next);
}

// Passes at once when the panel is at rest; else tried again next frame.
QZ_ROUTINE(0x0117B4, HudOp_WaitSlide, (u32* a0, u32* a1, u32 a6))
{
    (void)a1;
    HudPanel& p = HudPanelOf(a6);
    if (p.velocity == 0) {
        qz::flow::jump(k_panel_next);
        return;
    }
    p.script = *a0 - 2;
    p.script_timer = 1;
}

QZ_ROUTINE(0x0117C8, HudOp_ShowStats, (u32* a0, u32* a1, u32 a6))
{
    (void)a0, (void)a1;
    HudPanel& p = HudPanelOf(a6);
    p.flags = u8(p.flags & ~k_panel_text);
    qz::flow::jump(k_panel_next);
}

// Frames, then the text's offset from the instruction's op word.
QZ_ROUTINE_R(0x0117D0, HudOp_ShowText, (u32 a0, u32 a6), u32, a1)
{
    HudPanel& p = HudPanelOf(a6);
    p.script_timer = mem_read16(a0);
    const u32 text = a0 + sx16(mem_read16(a0 + 2)) - 2;
    p.text = text;
    set_text_mode(p);
    p.script = a0 + 4;
    return text;
}

// "CREDIT  " and the count's two digits (99 at most), then two spaces, in
// the buffer both panels share. The division takes D0 whole, its high
// word as it came: with a stale high word the digits are not the count's.
QZ_ROUTINE_R(0x0117EA, HudOp_ShowCredits, (u32 d0, u32 a0, u32 a6), u32, a1)
{
    HudPanel& p = HudPanelOf(a6);
    p.script_timer = mem_read16(a0);
    p.text = k_credit_text;
    set_text_mode(p);
    p.script = a0 + 2;
    static constexpr char k_word[] = "CREDIT  ";
    for (u32 k = 0; k < 8; ++k) *at<qz::mem<u8>>(k_credit_text + k) = u8(k_word[k]);
    u16 count = Credits();
    if (count > 99) count = 99;
    m68k::set_low(d0, count);
    m68k::divu(d0, 10);
    *at<qz::mem<u8>>(k_credit_text + 8) = u8('0' + u8(d0));
    *at<qz::mem<u8>>(k_credit_text + 9) = u8('0' + u8(d0 >> 16));
    *at<qz::mem<u8>>(k_credit_text + 10) = u8(' ');
    *at<qz::mem<u8>>(k_credit_text + 11) = u8(' ');
    return k_credit_text_end;
}
