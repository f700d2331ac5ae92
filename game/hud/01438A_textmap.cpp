// The text-map interpreter: scripts of command words, each the offset of
// its handler from the first one, write text, numbers, menu items and
// blinking texts into the RAM copy of a plane's name table; a typewriter
// mode writes one character per carry of a rate accumulator across calls.
// Then the buffer's clear and its row uploads through the DMA queue.
//
// The handlers are threaded: each ends by jumping to the command fetch.
// A run pushes A6-A1 on entry; every way out of a run (the end command and
// the typewriter's early returns) pops them and returns to the run's
// caller, so the return lands wherever the stack says.
#include "game/framework/framework.h"
#include "game/hud/hud.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/script_words.h"

namespace {

constexpr u32 k_next_cmd = 0x0143A4, k_first_handler = 0x0143AA, k_resume_typing = 0x0143E4,
              k_put_chars_next = 0x01442E;
constexpr u16 k_divisors[] = {10000, 1000, 100, 10};

u32 low_word(u32 reg, u16 value) { return (reg & 0xFFFF0000u) | value; }

void next_cmd() { qz::flow::jump(k_next_cmd); }

// The registers a run saved, back into A1-A6 (A1 was pushed last).
void pop_saved(u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6)
{
    *a1 = qz::flow::pop_long();
    *a2 = qz::flow::pop_long();
    *a3 = qz::flow::pop_long();
    *a4 = qz::flow::pop_long();
    *a5 = qz::flow::pop_long();
    *a6 = qz::flow::pop_long();
}

// Characters from A0 through the table at A5, plus the attribute base, to
// the cursor: D7.w more after the first one when write_first, else D7.w,
// the count run down as DBRA does. While typing, each character written
// saves the cursor, script and count and leaves the run.
void put_chars(bool write_first, u32* d0, u16 d6, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5,
               u32* a6, qz::Flags* cc)
{
    bool write = write_first;
    for (;;) {
        if (write) {
            const u32 c = mem_read8(*a0);
            *a0 += 1;
            const u32 sum = u32(mem_read16(*a5 + 2 * c - 64)) + d6;
            *d0 = low_word(*d0, u16(sum));
            mem_write16(*a6, u16(sum));
            *a6 += 2;
            cc->x = sum > 0xFFFF;
            if (TypewriterOn() != 0) {
                TextMapState().type_script = *a0;
                TextMapState().type_count = u16(*d7);
                TextMapState().type_cursor = *a6;
                *cc = qz::Flags{cc->x, true, false, false, false};
                pop_saved(a1, a2, a3, a4, a5, a6);
                return;
            }
        }
        write = true;
        const u16 count = u16(*d7);
        *d7 = low_word(*d7, u16(count - 1));
        if (count == 0) break;
    }
    if (*a0 & 1) *a0 += 1;
    next_cmd();
}

// The word at A1 (plus one) as decimal digits from the cursor on, without
// leading zeros.
void put_number(u32 plus, u32* d0, u16* d1, u16 d6, u32* a0, u32* a1, u32 a5, u32* a6)
{
    *a1 = mem_read32(*a0);
    *a0 += 4;
    *d0 = u32(mem_read16(*a1)) + plus;
    *a1 += 2;
    *d1 = 0;
    for (const u16 divisor : k_divisors) {
        const u32 quotient = *d0 / divisor, remainder = *d0 % divisor;
        *d0 = remainder << 16 | quotient;
        hc_TextMap_PutDigit(d0, d1, d6, a5, a6);
    }
    mem_write16(*a6, u16(mem_read16(a5 + 32 + 2 * u32(u16(*d0))) + d6));
    *a6 += 2;
    next_cmd();
}

}  // namespace

QZ_ROUTINE(0x01438A, TextMap_RunInline, (u32* d0, u32* d1, u32* d6, u32* d7, u32* a0, u32* a2))
{
    (void)d0, (void)d1, (void)d6, (void)d7;
    *a0 = mem_read32(*a2);
    *a2 += 4;
    qz::flow::jump(0x01438C);
}

// A1-A6 are not part of the binding: they go on the stack as the caller
// has them, and the run's own A5 and A6 are set in the register file. The
// script runs on the run loop after this returns, so callers reach it
// through its bridge or a jump, never by a plain call.
QZ_ROUTINE(0x01438C, TextMap_Run, (u32* d0, u32* d1, u32* d6, u32* d7, u32* a0))
{
    (void)d0, (void)d1, (void)d7, (void)a0;
    for (int i = 6; i >= 1; --i) qz::flow::push_long(qz::flow::g_regs.a[i]);
    qz::flow::g_regs.a[5] = TextMapState().char_table;
    qz::flow::g_regs.a[6] = k_textmap_buffer;
    *d6 = low_word(*d6, TextMapState().attr_base);
    qz::flow::jump(TypewriterOn() == 0 ? k_next_cmd : k_resume_typing);
}

QZ_ROUTINE(0x0143A4, TextMap_NextCmd, (u16* d0, u32* a0, qz::Flags* cc))
{
    *d0 = mem_read16(*a0);
    *a0 += 2;
    *cc = qz::Flags{cc->x, (*d0 & 0x8000) != 0, *d0 == 0, false, false};
    qz::flow::jump((k_first_handler + u32(s32(s16(*d0)))) & 0xFFFFFF);
}

QZ_ROUTINE(0x0143AA, TextMap_CmdEnd, (u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6, qz::Flags* cc))
{
    pop_saved(a1, a2, a3, a4, a5, a6);
    TypewriterOn() = 0;
    *cc = qz::Flags{cc->x, false, true, false, false};
}

QZ_ROUTINE(0x0143B8, TextMap_CmdGoto, (u32* a0))
{
    *a0 = qz::script::rel(*a0);
    next_cmd();
}

// Back from a menu item's sub-text to the point the item pushed.
QZ_ROUTINE(0x0143BC, TextMap_CmdReturn, (u32* a0))
{
    *a0 = qz::flow::pop_long();
    next_cmd();
}

// Operands: the byte offset in a row (twice the column), then twice the
// row; with rows of 80 bytes, the second times 40.
QZ_ROUTINE(0x0143CC, TextMap_CmdSetPos, (u32* d0, u32* d1, u32* a0, u32* a6))
{
    const s16 a = s8(mem_read8(*a0)), b = s8(mem_read8(*a0 + 1));
    *a0 += 2;
    *d1 = u32(u16(b)) * 40;
    *d0 = low_word(*d0, u16(u16(a) + u16(*d1)));
    *a6 = k_textmap_buffer + u32(s32(s16(u16(*d0))));
    next_cmd();
}

// One step of the typewriter: the rate goes into the accumulator; only a
// carry writes the next character, otherwise the call ends at once.
QZ_ROUTINE(0x0143E4, TextMap_ResumeTyping,
           (u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6, qz::Flags* cc))
{
    TextMapStateRec& s = TextMapState();
    const u16 acc = s.type_acc, rate = s.type_rate;
    const u32 sum = u32(acc) + rate;
    const u16 r = u16(sum);
    s.type_acc = r;
    const bool carry = sum > 0xFFFF;
    *cc = qz::Flags{carry, (r & 0x8000) != 0, r == 0, ((~(acc ^ rate) & (acc ^ r)) & 0x8000) != 0, carry};
    if (!carry) {
        pop_saved(a1, a2, a3, a4, a5, a6);
        return;
    }
    *a6 = s.type_cursor;
    *a0 = s.type_script;
    *d7 = low_word(*d7, s.type_count);
    qz::flow::jump(k_put_chars_next);
}

// Operands: the count byte n, n characters, a pad byte to an even address.
QZ_ROUTINE(0x014402, TextMap_CmdText,
           (u32* d0, u16 d6, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    *d7 = mem_read8(*a0);
    *a0 += 1;
    put_chars(false, d0, d6, d7, a0, a1, a2, a3, a4, a5, a6, cc);
}

QZ_ROUTINE(0x014408, TextMap_PutChars,
           (u32* d0, u16 d6, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    put_chars(true, d0, d6, d7, a0, a1, a2, a3, a4, a5, a6, cc);
}

QZ_ROUTINE(0x01442E, TextMap_PutCharsNext,
           (u32* d0, u16 d6, u32* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    put_chars(false, d0, d6, d7, a0, a1, a2, a3, a4, a5, a6, cc);
}

// Operand: the address of a word, printed plus one (so $FFFF is 65536).
QZ_ROUTINE(0x014440, TextMap_CmdNumberPlus1, (u32* d0, u16* d1, u16 d6, u32* a0, u32* a1, u32 a5, u32* a6))
{
    put_number(1, d0, d1, d6, a0, a1, a5, a6);
}

QZ_ROUTINE(0x01444A, TextMap_CmdNumber, (u32* d0, u16* d1, u16 d6, u32* a0, u32* a1, u32 a5, u32* a6))
{
    put_number(0, d0, d1, d6, a0, a1, a5, a6);
}

// D0: remainder in the high word, digit in the low word. A digit is written
// once it or one before it was not 0; D0 is left with the remainder.
QZ_ROUTINE(0x014480, TextMap_PutDigit, (u32* d0, u16* d1, u16 d6, u32 a5, u32* a6))
{
    const u16 digit = u16(*d0);
    *d1 = u16(*d1 | digit);
    if (*d1 != 0) {
        mem_write16(*a6, u16(mem_read16(a5 + 32 + 2 * u32(digit)) + d6));
        *a6 += 2;
    }
    *d0 >>= 16;
}

// Operands: the item's index, the offsets of its normal and its selected
// text. The selected item blinks between the two; each sub-text ends with
// the return command, back to the word after the operands.
QZ_ROUTINE(0x014494, TextMap_CmdMenuItem, (u16* d0, u32* a0))
{
    qz::flow::push_long(*a0 + 6);
    *d0 = mem_read16(*a0);
    *a0 += 2;
    if (*d0 == MenuCursor() && (FrameCount() & 0x08)) *a0 += 2;
    *a0 = qz::script::rel(*a0);
    next_cmd();
}

// Operands: two offsets; the second while bit 4 of the frame count is set.
QZ_ROUTINE(0x0144B2, TextMap_CmdBlinkGoto, (u32* a0))
{
    if (FrameCount() & 0x10) *a0 += 2;
    *a0 = qz::script::rel(*a0);
    next_cmd();
}

// Operand: the rate. The accumulator starts at the rate, so the next
// text's first character is written in this call.
QZ_ROUTINE(0x0144C2, TextMap_CmdTypewriter, (u16* d0, u32* a0))
{
    TypewriterOn() = 0xFF;
    *d0 = mem_read16(*a0);
    *a0 += 2;
    TextMapState().type_rate = *d0;
    TextMapState().type_acc = *d0;
    next_cmd();
}

QZ_ROUTINE(0x0144D4, TextMap_Clear, (u32* d0, u32* d7, qz::Flags* cc))
{
    *d0 = 0x05FC05FC;
    qz::mem<u32>* p = at<qz::mem<u32>>(k_textmap_buffer);
    for (u32 i = 0; i < k_textmap_rows * k_textmap_row_bytes / 4; ++i) p[i] = *d0;
    *d7 = 0x0000FFFF;
    *cc = qz::Flags{cc->x, false, false, false, false};
}

QZ_ROUTINE(0x0144FC, TextMap_Upload,
           (u32* d0, u32* d1, u32* d2, u16* d3, u16* d4, u16* d5, u16* d6, u16* d7, u32* a0))
{
    *d7 = k_textmap_rows - 1;
    *d2 = low_word(*d2, PlaneGeometry().plane_a);
    hc_TextMap_UploadRows(d0, d1, d2, d3, d4, d5, d6, d7, a0);
}

// D2.w: the VRAM address of the first row; D7.w: rows - 1. One DMA entry
// a row of 40 words from the buffer; a refused reservation ends the
// upload with the rows left in D7. The destination steps within its 16 KB
// bank: the command keeps the address's bits 14-15.
QZ_ROUTINE(0x014502, TextMap_UploadRows,
           (u32* d0, u32* d1, u32* d2, u16* d3, u16* d4, u16* d5, u16* d6, u16* d7, u32* a0))
{
    const u16 vram = u16(*d2);
    *d2 = u32((vram & 0x3FFF) | 0x4000) << 16 | ((vram >> 14) | 0x0080);
    *d3 = 0x9500;
    *d4 = 0x96C8;
    *d5 = 0x977F;
    *d6 = u16(PlaneGeometry().row_stride * 4);
    for (;;) {
        *d0 = 1;
        *d1 = 3;
        hc_DMA_Reserve(d0, 3, a0);
        if (s32(*d0) < 0) return;
        DmaQueueEntry& e = *at<DmaQueueEntry>(*a0);
        e.regs[0] = 0x9328;
        e.regs[1] = 0x9400;
        e.regs[2] = *d3;
        e.regs[3] = *d4;
        e.regs[4] = *d5;
        e.cmd_hi = u16(*d2 >> 16);
        e.cmd_lo = u16(*d2);
        *a0 += sizeof(DmaQueueEntry);
        DmaWritePtr() = u16(*a0);
        const u16 low3 = u16((*d3 & 0xFF) + 40);
        *d3 = u16((*d3 & 0xFF00) | (low3 & 0xFF));
        if (low3 > 0xFF) {
            const u16 low4 = u16((*d4 & 0xFF) + 1);
            *d4 = u16((*d4 & 0xFF00) | (low4 & 0xFF));
            if (low4 > 0xFF) *d5 = u16((*d5 & 0xFF00) | ((*d5 + 1) & 0xFF));
        }
        const u16 hi = u16(*d2 >> 16);
        const u16 field = u16(u16(hi << 2 | hi >> 14) + *d6);
        *d2 = u32(u16(field >> 2 | field << 14)) << 16 | (*d2 & 0xFFFF);
        const u16 rows = *d7;
        *d7 = u16(rows - 1);
        if (rows == 0) return;
    }
}
