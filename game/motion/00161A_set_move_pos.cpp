// Setting and moving the position by inline whole pixels: a set clears the
// fraction, a move changes the whole-pixel word alone (it wraps, with no
// carry into or out of the fraction).
#include "game/motion/motion.h"
#include "game/sprites/sprites.h"
#include "qz_routines.h"

namespace {

u16 operand(u32* a2)
{
    const u16 w = vm2_word(*a2);
    *a2 += 2;
    return w;
}

}  // namespace

// Operands x, y.
QZ_ROUTINE(0x00161A, Op2_SetPos, (u32* a0, u32* a2, Vm2Obj* a6))
{
    a6->x_long() = u32(operand(a2)) << 16;
    hc_Op2_SetY(a0, a2, a6);
}

QZ_ROUTINE(0x001622, Op2_SetY, (u32* a0, u32* a2, Vm2Obj* a6))
{
    a6->y_long() = u32(operand(a2)) << 16;
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x00162E, Op2_SetX, (u32* a0, u32* a2, Vm2Obj* a6))
{
    a6->x_long() = u32(operand(a2)) << 16;
    vm2_dispatch(a2, a0);
}

// Operands dx, dy.
QZ_ROUTINE(0x00163A, Op2_MovePos, (u16* d0, u32* a0, u32* a2, Vm2Obj* a6))
{
    a6->x = u16(a6->x + operand(a2));
    hc_Op2_MoveY(d0, a0, a2, a6);
}

QZ_ROUTINE(0x001640, Op2_MoveY, (u16* d0, u32* a0, u32* a2, Vm2Obj* a6))
{
    *d0 = operand(a2);
    a6->y = u16(a6->y + *d0);
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x00164A, Op2_MoveX, (u16* d0, u32* a0, u32* a2, Vm2Obj* a6))
{
    *d0 = operand(a2);
    a6->x = u16(a6->x + *d0);
    vm2_dispatch(a2, a0);
}

// Operand dx, forward: to the left when the sprite faces left.
QZ_ROUTINE(0x001654, Op2_MoveXFacing, (u32* a0, u32* a2, u32 a5, Vm2Obj* a6))
{
    u16 dx = operand(a2);
    if (vm2_cell<u16>(a5, offsetof(Vm2Sprite, attr)) & k_attr_faces_left) dx = u16(-dx);
    a6->x = u16(a6->x + dx);
    vm2_dispatch(a2, a0);
}
