// The palette line 3 colour cycle: its start state, one step of the walk
// through the colours, and one frame that writes the next 15 colours of the
// walk into line 3 and has the fade redo the line.
#include "game/stage3/stage3.h"
#include "game/motion/m68k_math.h"
#include "game/video/video.h"
#include "qz_routines.h"

using m68k::set_low;

namespace {

// The walk's six words from the low words of the registers.
void store(u32 d0, u32 d1, u32 d2, u32 d3, u32 d4, u32 d5)
{
    line3::Line3CycleRec& c = line3::Line3Cycle();
    c.red = s16(d0);
    c.green = s16(d1);
    c.blue = s16(d2);
    c.red_step = s16(d3);
    c.green_step = s16(d4);
    c.blue_step = s16(d5);
}

}  // namespace

QZ_ROUTINE(0x03CFB4, Stage3_InitLine3Cycle, (u16* d0, u16* d1, u16* d2, u16* d3, u16* d4, u16* d5))
{
    *d0 = 10;
    *d1 = 96;
    *d2 = 0x0E00;
    *d3 = 2;
    *d4 = 32;
    *d5 = 0xFE00;
    store(*d0, *d1, *d2, *d3, *d4, *d5);
}

// Blue sweeps between 0 and $E00; each time it reaches an end green moves
// one level, and each time green reaches an end red moves one level.
QZ_ROUTINE(0x03D000, Stage3_Line3CycleStep, (u16* d0, u16* d1, u16* d2, u16* d3, u16* d4, u16* d5))
{
    *d2 = u16(*d2 + *d5);
    if (*d2 != 0 && *d2 != 0x0E00) return;
    *d5 = u16(-*d5);
    *d1 = u16(*d1 + *d4);
    if (*d1 != 0 && *d1 != 224) return;
    *d4 = u16(-*d4);
    *d0 = u16(*d0 + *d3);
    if (*d0 == 0 || *d0 == 14) *d3 = u16(-*d3);
}

namespace {

// One step on the low words of six long registers.
void step_low(u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5)
{
    u16 r[6] = {u16(*d0), u16(*d1), u16(*d2), u16(*d3), u16(*d4), u16(*d5)};
    hc_Stage3_Line3CycleStep(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5]);
    set_low(*d0, r[0]);
    set_low(*d1, r[1]);
    set_low(*d2, r[2]);
    set_low(*d3, r[3]);
    set_low(*d4, r[4]);
    set_low(*d5, r[5]);
}

}  // namespace

QZ_ROUTINE(0x03CFD4, Stage3_StepLine3Cycle, (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u16* d6, u32* d7))
{
    const line3::Line3CycleRec& c = line3::Line3Cycle();
    *d0 = u32(s32(c.red));
    *d1 = u32(s32(c.green));
    *d2 = u32(s32(c.blue));
    *d3 = u32(s32(c.red_step));
    *d4 = u32(s32(c.green_step));
    *d5 = u32(s32(c.blue_step));
    step_low(d0, d1, d2, d3, d4, d5);
    store(*d0, *d1, *d2, *d3, *d4, *d5);

    for (int i = 0; i < line3::k_line3_colours; ++i) {
        *d6 = u16(*d0 | *d1 | *d2);
        mem_write16(line3::k_line3_colour1 + 2 * u32(i), *d6);
        step_low(d0, d1, d2, d3, d4, d5);
    }
    set_low(*d7, 0xFFFF);
    LineTint()[3].changed = 0xFF;
}
