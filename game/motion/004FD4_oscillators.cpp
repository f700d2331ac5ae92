// Oscillators: a back-and-forth motion on X, Y or both, from an oscillator
// block whose handle the script keeps in a word cell of the actor's record
// (the cell's offset is each operation's first operand; 0 in the cell is no
// oscillator, and every operation on it only consumes its operands). A
// step yields the frame's move in D1 (X) and D2 (Y) for the move
// operations; the actor's position is never written here.
#include "game/motion/m68k_math.h"
#include "game/motion/motion.h"
#include "qz_routines.h"

namespace {

// The cell operand: the handle in the cell of A6 it names, A2 past it.
qz::mem<u16>& osc_cell(u32* a2, u32 a6) { return vm2_cell<u16>(a6, u32(s32(s16(vm2_operand(a2))))); }

qz::mem<s32>& axis_field(u32 axis, std::size_t field) { return vm2_cell<s32>(axis, u32(field)); }

// Starts an axis from the operands turn, limit, distance, time at A2.
void start_axis(u32 axis, u32* d0, u32* d1, u32* d2, u32* d3, u32* a2, Vm2Block* a4)
{
    const s32 turn = s32(s16(vm2_operand(a2))) * 256;
    *d0 = u32(turn);
    axis_field(axis, offsetof(OscAxis, turn)) = turn;
    m68k::set_low(*d0, vm2_operand(a2));
    *d0 = m68k::mulu(a4->speed, m68k::low(*d0));
    axis_field(axis, offsetof(OscAxis, limit)) = s32(*d0);
    u16 w3 = m68k::low(*d3);
    hc_Mot_AccelForDistance(d0, d1, d2, &w3, a2, a4);
    m68k::set_low(*d3, w3);
    axis_field(axis, offsetof(OscAxis, accel)) = s32(*d1);
    axis_field(axis, offsetof(OscAxis, offset)) = 0;
    axis_field(axis, offsetof(OscAxis, vel)) = 0;
}

// One step of an axis; the registers keep what it loaded and computed,
// and its velocity is the step's move.
u32 step_axis(u32 axis, u32* d0, u32* d4, u32* d5, u32* d6, u32* d7)
{
    *d0 = u32(s32(axis_field(axis, offsetof(OscAxis, offset))));
    *d4 = u32(s32(axis_field(axis, offsetof(OscAxis, turn))));
    *d5 = u32(s32(axis_field(axis, offsetof(OscAxis, vel))));
    *d6 = u32(s32(axis_field(axis, offsetof(OscAxis, limit))));
    *d7 = u32(s32(axis_field(axis, offsetof(OscAxis, accel))));
    *d5 = m68k::add(*d5, *d7);
    bool turns;
    if (s32(*d6) >= 0) {
        if (s32(*d5) > s32(*d6)) *d5 = *d6;
        *d0 = m68k::add(*d0, *d5);
        turns = s32(*d0) >= s32(*d4);
    } else {
        if (s32(*d5) < s32(*d6)) *d5 = *d6;
        *d0 = m68k::add(*d0, *d5);
        turns = s32(*d0) <= s32(*d4);
    }
    if (turns) {
        *d4 = m68k::neg(*d4);
        *d6 = m68k::neg(*d6);
        *d7 = m68k::neg(*d7);
    }
    axis_field(axis, offsetof(OscAxis, offset)) = s32(*d0);
    axis_field(axis, offsetof(OscAxis, turn)) = s32(*d4);
    axis_field(axis, offsetof(OscAxis, vel)) = s32(*d5);
    axis_field(axis, offsetof(OscAxis, limit)) = s32(*d6);
    axis_field(axis, offsetof(OscAxis, accel)) = s32(*d7);
    return *d5;
}

// SetOscX and SetOscY: with no block the four words after the cell are
// stepped over and D0.w is the empty handle.
void set_osc(u32 which, u32* d0, u32* d1, u32* d2, u32* d3, u32* a0, u32* a2, Vm2Block* a4, u32 a6)
{
    const u16 handle = osc_cell(a2, a6);
    m68k::set_low(*d0, handle);
    if (handle == 0) {
        *a2 += 8;
    } else {
        start_axis(vm2_handle(handle) + which, d0, d1, d2, d3, a2, a4);
    }
    op_next_reg(a0, a2);
}

void stop_osc(bool both, u16* d0, u32* a0, u32* a2, u32 a6)
{
    *d0 = osc_cell(a2, a6);
    if (*d0 != 0) {
        const u32 block = vm2_handle(*d0);
        if (both) axis_field(block + k_osc_x, offsetof(OscAxis, limit)) = 0;
        axis_field(block + k_osc_y, offsetof(OscAxis, limit)) = 0;
    }
    op_next_reg(a0, a2);
}

}  // namespace

QZ_ROUTINE(0x004FD4, Op2_SetOscX, (u32* d0, u32* d1, u32* d2, u32* d3, u32* a0, u32* a2, Vm2Block* a4, u32 a6))
{
    set_osc(k_osc_x, d0, d1, d2, d3, a0, a2, a4, a6);
}

QZ_ROUTINE(0x00500C, Op2_SetOscY, (u32* d0, u32* d1, u32* d2, u32* d3, u32* a0, u32* a2, Vm2Block* a4, u32 a6))
{
    set_osc(k_osc_y, d0, d1, d2, d3, a0, a2, a4, a6);
}

// Takes a block for an empty cell (an empty pool leaves the cell at 0 and
// goes on, D0 = -1), reuses the block of a filled one, and clears both
// axes.
QZ_ROUTINE(0x005046, Op2_AllocOsc, (u32* d0, u16* d1, u32* a0, u32* a2, u32 a6))
{
    *d1 = vm2_word(*a2);
    qz::mem<u16>& cell = osc_cell(a2, a6);
    if (cell == 0) {
        u32 block = 0;
        hc_ObjPool_Alloc(d0, &block);
        if (*d0 == 0xFFFFFFFFu) return op_next_reg(a0, a2);
        cell = u16(block);
    }
    *d0 = 0;
    const u32 block = vm2_handle(cell);
    for (u32 k = 0; k < k_osc_bytes; k += 4) mem_write32(block + k, 0);
    op_next_reg(a0, a2);
}

// The first 64 bytes of the actor's motion block; the probe boxes and the
// terrain results after them stay.
QZ_ROUTINE_NZ(0x005078, Op2_ClearMotionBlock, (u32* d0, u32* a0, u32* a2, u32 a6))
{
    const u32 motion = vm2_handle(vm2_cell<u16>(a6, offsetof(Vm2Obj, motion)));
    for (u32 k = 0; k < 64; k += 4) mem_write32(motion + k, 0);
    *d0 = 0;
    op_next_reg(a0, a2);
}

QZ_ROUTINE(0x0050A2, Op2_StopOsc, (u16* d0, u32* a0, u32* a2, u32 a6)) { stop_osc(true, d0, a0, a2, a6); }

QZ_ROUTINE(0x0050CE, Op2_StopOscY, (u16* d0, u32* a0, u32* a2, u32 a6)) { stop_osc(false, d0, a0, a2, a6); }

QZ_ROUTINE(0x0050E2, Op2_StepOsc,
           (u32* d0, u32* d1, u32* d2, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a2, u32 a6))
{
    *d1 = 0;
    *d2 = 0;
    hc_Op2_AddOsc(d0, d1, d2, d4, d5, d6, d7, a0, a2, a6);
}

// X is stepped first, then Y: the registers keep the Y step's values.
QZ_ROUTINE(0x0050E6, Op2_AddOsc,
           (u32* d0, u32* d1, u32* d2, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a2, u32 a6))
{
    const u16 handle = osc_cell(a2, a6);
    m68k::set_low(*d0, handle);
    if (handle != 0) {
        const u32 block = vm2_handle(handle);
        *d1 = m68k::add(*d1, step_axis(block + k_osc_x, d0, d4, d5, d6, d7));
        *d2 = m68k::add(*d2, step_axis(block + k_osc_y, d0, d4, d5, d6, d7));
    }
    op_next_reg(a0, a2);
}
