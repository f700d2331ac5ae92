// The sprite variables (read by actor-specific native code) and the blink
// and shake timers of the drawing.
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

QZ_ROUTINE(0x003FFE, Op2_SetSprVar0, (u32* a2, u32 a5))
{
    vm2_cell<u16>(a5, offsetof(Vm2Sprite, var) + 0) = operand(a2);
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x004098, Op2_SetSprVar1, (u32* a2, u32 a5))
{
    vm2_cell<u16>(a5, offsetof(Vm2Sprite, var) + 2) = operand(a2);
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x004132, Op2_SetSprVar2, (u32* a2, u32 a5))
{
    vm2_cell<u16>(a5, offsetof(Vm2Sprite, var) + 4) = operand(a2);
    vm2_dispatch(a2);
}

// The timers are bytes: the operand word's low byte.
QZ_ROUTINE(0x00430E, Op2_SetShakeTimer, (u32* a2, u16* d0, u32 a5))
{
    *d0 = operand(a2);
    VM2_SPRITE(a5, shake) = u8(*d0);
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x004326, Op2_SetBlinkTimer, (u32* a2, u16* d0, u32* a0, u32 a5))
{
    *d0 = operand(a2);
    VM2_SPRITE(a5, blink) = u8(*d0);
    vm2_dispatch(a2, a0);
}
