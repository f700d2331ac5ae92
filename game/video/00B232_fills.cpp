// Fills of word and long tables and of the span line pairs (a horizontal
// scroll word and a row-select vertical scroll word per display line). In
// the cartridge each is a straight run of stores with an entry at its start
// and a computed entry that jumps into the run so that the requested number
// of steps remain; here each run is a loop with the run's exact step count,
// and a computed entry checks its jump as the run's layout bounds it.
#include "qz_routines.h"
#include "runtime/flow.h"

namespace {

u16 high_word(u32 v) { return u16(v >> 16); }

void put_word(u32* a, u16 value)
{
    mem_write16(*a, value);
    *a += 2;
}

// The computed entry's jump: d = -k x count in 16 bits, k bytes a step. It
// must go backwards from the run's end to the start of a step no further
// back than the run's first byte; a count of 0 writes nothing, and a count
// whose product wraps to a multiple of 65,536 writes nothing either.
u32 steps_of(u16 count, u32 k, u32 reach, const char* name, u16* d7)
{
    const u16 d = u16(0u - k * count);
    const int back = -int(s16(d));
    if (back < 0 || u32(back) > reach || u32(back) % k != 0)
        qz::fatal("%s: displacement $%04X lands outside the unrolled run", name, d);
    if (d7) *d7 = d;
    return u32(back) / k;
}

void ramp(u32* d0, u32 d1, u32* a0, u32 n)
{
    for (; n; --n) {
        put_word(a0, high_word(*d0));
        *d0 += d1;
    }
}

void ramps(u32* d0, u32 d1, u32* d2, u32 d3, u32* a0, u32* a1, u32 n)
{
    for (; n; --n) {
        put_word(a0, high_word(*d0));
        *d0 += d1;
        put_word(a1, high_word(*d2));
        *d2 += d3;
    }
}

void words(u16 d0, u32* a0, u32 n)
{
    for (; n; --n) put_word(a0, d0);
}

void longs(u32 d0, u32* a0, u32 n)
{
    for (; n; --n) {
        mem_write32(*a0, d0);
        *a0 += 4;
    }
}

void words2(u16 d0, u16 d2, u32* a0, u32* a1, u32 n)
{
    for (; n; --n) {
        put_word(a0, d0);
        put_word(a1, d2);
    }
}

// Left words D0, row words from D2 down by one a line.
void clear_lines(u16 d0, u16* d2, u32* a0, u32* a1, u32 n)
{
    for (; n; --n) {
        put_word(a0, d0);
        put_word(a1, *d2);
        *d2 = u16(*d2 - 1);
    }
}

// The dithered span fill: the ramps' registers and the last word formed.
struct DitherRegs {
    u32 d0, d1, d2, d3, d4;
};

// Left words through the AND and the OR mask by turns, the first line in
// the form given; the row words plain.
void fill_dithered(DitherRegs& r, u32 lines, bool or_line, u16 and_mask, u16 or_mask, u32* a0, u32* a1)
{
    for (; lines; --lines, or_line = !or_line) {
        const u32 swapped = r.d0 << 16 | r.d0 >> 16;
        const u16 left = or_line ? u16(swapped | or_mask) : u16(swapped & and_mask);
        r.d4 = (swapped & 0xFFFF0000u) | left;
        put_word(a0, left);
        r.d0 += r.d1;
        put_word(a1, high_word(r.d2));
        r.d2 += r.d3;
    }
}

void dithered(u32* d0, u32 d1, u32* d2, u32 d3, u32* d4, u32 lines, bool or_first, u16 and_mask, u16 or_mask,
              u32* a0, u32* a1)
{
    DitherRegs r{*d0, d1, *d2, d3, *d4};
    fill_dithered(r, lines, or_first, and_mask, or_mask, a0, a1);
    *d0 = r.d0, *d2 = r.d2, *d4 = r.d4;
}

void set_low(u32* r, u16 v) { *r = (*r & 0xFFFF0000u) | v; }

void refuse_lines(const char* name, u32 lines, u32 most)
{
    if (lines > most) qz::fatal("%s: %d lines run past the unrolled run's start", name, int(lines));
}

// The even-count entries: D7 lines with the fixed masks (AND $FFFE, OR 1).
void dithered_count(const char* name, u32 most, bool or_first, u32* d0, u32 d1, u32* d2, u32 d3, u32* d4, u16* d5,
                    u16* d7, u32* a0, u32* a1)
{
    refuse_lines(name, *d7, most);
    const u16 pairs = u16(*d7 >> 1);
    set_low(d4, u16(4 * pairs));
    *d5 = 0xFFFE;
    dithered(d0, d1, d2, d3, d4, *d7, or_first, 0xFFFE, 0x0001, a0, a1);
    *d7 = u16(0u - 36u * pairs);
}

}  // namespace

QZ_ROUTINE(0x00B232, Mem_FillRampRun, (u32* d0, u32 d1, u32* a0)) { ramp(d0, d1, a0, 224); }

QZ_ROUTINE(0x00B934, Mem_FillRamp, (u32* d0, u32 d1, u16 d7, u32* a0))
{
    ramp(d0, d1, a0, steps_of(d7, 8, 1799, "Mem_FillRamp", nullptr));
}

QZ_ROUTINE(0x00B93C, Span_FillRampsRun, (u32* d0, u32 d1, u32* d2, u32 d3, u32* a0, u32* a1))
{
    ramps(d0, d1, d2, d3, a0, a1, 224);
}

QZ_ROUTINE(0x00C73E, Span_FillRamps, (u32* d0, u32 d1, u32* d2, u32 d3, u16* d7, u32* a0, u32* a1))
{
    ramps(d0, d1, d2, d3, a0, a1, steps_of(*d7, 16, 3599, "Span_FillRamps", d7));
}

QZ_ROUTINE(0x00C746, Mem_FillWordsRun, (u16 d0, u32* a0)) { words(d0, a0, 224); }

QZ_ROUTINE(0x00C908, Mem_FillWords, (u16 d0, u16* d7, u32* a0))
{
    words(d0, a0, steps_of(*d7, 2, 449, "Mem_FillWords", d7));
}

QZ_ROUTINE(0x00C910, Mem_FillLongsRun, (u32 d0, u32* a0)) { longs(d0, a0, 112); }

QZ_ROUTINE(0x00C9F2, Mem_FillLongs, (u32 d0, u16* d7, u32* a0))
{
    longs(d0, a0, steps_of(*d7, 2, 225, "Mem_FillLongs", d7));
}

// The last 128 steps of the 224-step run.
QZ_ROUTINE(0x00CB7A, Mem_FillWords2Run, (u16 d0, u16 d2, u32* a0, u32* a1)) { words2(d0, d2, a0, a1, 128); }

QZ_ROUTINE(0x00CD7C, Mem_FillWords2, (u16 d0, u16 d2, u16* d7, u32* a0, u32* a1))
{
    words2(d0, d2, a0, a1, steps_of(*d7, 4, 899, "Mem_FillWords2", d7));
}

QZ_ROUTINE(0x00D2DC, Span_ClearLinesRun, (u16 d0, u16* d2, u32* a0, u32* a1)) { clear_lines(d0, d2, a0, a1, 224); }

QZ_ROUTINE(0x00D81E, Span_ClearLines, (u16 d0, u16* d2, u16* d7, u32* a0, u32* a1))
{
    clear_lines(d0, d2, a0, a1, steps_of(*d7, 6, 1349, "Span_ClearLines", d7));
}

// The 188-line entries, 36 lines into the 224-line run.
QZ_ROUTINE(0x00DAB4, Span_FillRampsDither0Run,
           (u32* d0, u32 d1, u32* d2, u32 d3, u32* d4, u16 d5, u16 d6, u32* a0, u32* a1))
{
    dithered(d0, d1, d2, d3, d4, 188, false, d5, d6, a0, a1);
}

QZ_ROUTINE(0x00EAA2, Span_FillRampsDither1Run,
           (u32* d0, u32 d1, u32* d2, u32 d3, u32* d4, u16 d5, u16 d6, u32* a0, u32* a1))
{
    dithered(d0, d1, d2, d3, d4, 188, true, d5, d6, a0, a1);
}

// An odd count enters one line further on, so it has one line less room.
QZ_ROUTINE(0x00E7EE, Span_FillRampsDither0,
           (u32* d0, u32 d1, u32* d2, u32 d3, u32* d4, u16* d5, u16* d7, u32* a0, u32* a1))
{
    dithered_count("Span_FillRampsDither0", (*d7 & 1) ? 223 : 224, false, d0, d1, d2, d3, d4, d5, d7, a0, a1);
}

QZ_ROUTINE(0x00F7DC, Span_FillRampsDither1,
           (u32* d0, u32 d1, u32* d2, u32 d3, u32* d4, u16* d5, u16* d7, u32* a0, u32* a1))
{
    dithered_count("Span_FillRampsDither1", 224, true, d0, d1, d2, d3, d4, d5, d7, a0, a1);
}

// 2 x D7 + 1 lines with the caller's masks.
QZ_ROUTINE(0x00F7F8, Span_FillRampsDither0Odd,
           (u32* d0, u32 d1, u32* d2, u32 d3, u32* d4, u16 d5, u16 d6, u16* d7, u32* a0, u32* a1))
{
    const u32 lines = 2u * *d7 + 1;
    refuse_lines("Span_FillRampsDither0Odd", lines, 223);
    set_low(d4, u16(4 * *d7));
    dithered(d0, d1, d2, d3, d4, lines, false, d5, d6, a0, a1);
    *d7 = u16(0u - 36u * *d7);
}

QZ_ROUTINE(0x00E80A, Span_FillRampsDither1Odd,
           (u32* d0, u32 d1, u32* d2, u32 d3, u32* d4, u16 d5, u16 d6, u16* d7, u32* a0, u32* a1))
{
    const u32 lines = 2u * *d7 + 1;
    refuse_lines("Span_FillRampsDither1Odd", lines, 223);
    dithered(d0, d1, d2, d3, d4, lines, true, d5, d6, a0, a1);
    *d7 = u16(0u - 36u * *d7);
}
