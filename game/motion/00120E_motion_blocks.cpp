// Motion blocks and the saved position: a second motion block allocated in
// a handle cell of the record, the motion register pointed at it and back,
// and the saved position copied, exchanged and advanced by the velocity.
#include "game/motion/motion.h"
#include "game/objects/objects.h"
#include "qz_routines.h"

namespace {

// The cell at a signed offset from the record.
u32 record_cell(u32 a6, u16 offset) { return a6 + u32(s32(s16(offset))); }

}  // namespace

// Operand: the offset of a handle cell. An empty cell gets a new block; an
// empty pool ends the turn with the operation to run again next turn.
QZ_ROUTINE(0x00120E, Op2_AllocSubBlock, (u32* d0, u32* d1, u32* a0, u32* a2, u32 a6))
{
    const u16 offset = vm2_word(*a2);
    *a2 += 2;
    *d1 = (*d1 & 0xFFFF0000u) | offset;
    const u32 cell = record_cell(a6, offset);
    const u16 handle = mem_read16(cell);
    *d0 = (*d0 & 0xFFFF0000u) | handle;
    if (handle != 0) {
        *a0 = vm2_handle(handle);
    } else {
        ObjPool_Alloc(d0, a0);
        if (*d0 != 0) {
            *a2 -= 4;
            return qz::flow::jump(0x000822);
        }
        mem_write16(cell, u16(*a0));
    }
    hc_Op2_ClearNewBlock(d0, *a0, a2);
}

// Operand: the offset of a handle cell; A3 := the block it names.
QZ_ROUTINE(0x00122C, Op2_LoadA3Handle, (u16* d0, u32* a0, u32* a2, u32* a3, u32 a6))
{
    *d0 = vm2_word(*a2);
    *a2 += 2;
    *a3 = vm2_handle(mem_read16(record_cell(a6, *d0)));
    vm2_dispatch(a2, a0);
}

// Clears the motion part, the first 64 bytes, of the block at A0.
QZ_ROUTINE(0x001240, Op2_ClearNewBlock, (u32* d0, u32 a0, u32* a2))
{
    *d0 = 0;
    for (u32 k = 0; k < 64; k += 4) mem_write32(a0 + k, 0);
    vm2_dispatch(a2);
}

// A3 := the actor's own motion block.
QZ_ROUTINE(0x001266, Op2_ResetA3, (u32* a0, u32* a2, u32* a3, u32 a6))
{
    *a3 = vm2_handle(vm2_cell<u16>(a6, offsetof(Vm2Obj, motion)));
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x001282, Op2_SavePos, (u32* a0, u32* a2, Vm2Obj* a6))
{
    a6->saved_y = u32(a6->y_long());
    hc_Op2_SaveX(a0, a2, a6);
}

QZ_ROUTINE(0x001288, Op2_SaveX, (u32* a0, u32* a2, Vm2Obj* a6))
{
    a6->saved_x = u32(a6->x_long());
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x001292, Op2_SwapSavedPos, (u32* d0, u32* d1, u32* d2, u32* d3, u32* a0, u32* a2, Vm2Obj* a6))
{
    *d0 = a6->saved_x;
    *d1 = a6->saved_y;
    *d2 = a6->x_long();
    *d3 = a6->y_long();
    a6->x_long() = *d0;
    a6->y_long() = *d1;
    a6->saved_x = *d2;
    a6->saved_y = *d3;
    vm2_dispatch(a2, a0);
}

// The saved position advances by the velocity of the motion block in A3.
QZ_ROUTINE(0x0012A6, Op2_StepSavedPos, (u32* d0, u32* a0, u32* a2, u32 a3, Vm2Obj* a6))
{
    a6->saved_x = a6->saved_x + u32(vm2_cell<s32>(a3, offsetof(Vm2Motion, vel_x)));
    *d0 = u32(vm2_cell<s32>(a3, offsetof(Vm2Motion, vel_y)));
    a6->saved_y = a6->saved_y + *d0;
    vm2_dispatch(a2, a0);
}
