// A random jitter of the position, and the position kept on the 68000
// stack across a stretch of script.
#include "game/motion/motion.h"
#include "qz_routines.h"

namespace {

// The position long += the inline amount x a fresh random word (signed
// 16 x 16 bits, so the amount is whole pixels scaled by [-1/2, 1/2)).
u32 jitter(qz::mem<u32>& position, u32* a2)
{
    const s16 r = s16(Rand_Next());
    const s16 amount = s16(vm2_word(*a2));
    *a2 += 2;
    const u32 offset = u32(s32(amount) * s32(r));
    position = position + offset;
    return offset;
}

}  // namespace

// Operands ax, ay: X draws first.
QZ_ROUTINE(0x003C36, Op2_JitterPos, (u32* d0, u32* a0, u32* a2, Vm2Obj* a6))
{
    jitter(a6->x_long(), a2);
    *d0 = jitter(a6->y_long(), a2);
    vm2_dispatch(a2, a0);
}

// X, then Y on top.
QZ_ROUTINE(0x003C4E, Op2_PushPos, (u32* a0, u32* a2, Vm2Obj* a6))
{
    qz::flow::push_long(a6->x_long());
    qz::flow::push_long(a6->y_long());
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x003C5A, Op2_PopPos, (u32* a0, u32* a2, Vm2Obj* a6))
{
    a6->y_long() = qz::flow::pop_long();
    a6->x_long() = qz::flow::pop_long();
    vm2_dispatch(a2, a0);
}
