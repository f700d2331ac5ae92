// A back-list piece at the position the actor's native code drew it at.
#include "game/sprites/sprites.h"
#include "qz_routines.h"

QZ_ROUTINE(0x004AB4, Op2_DrawSprAtDrawnBack,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6, u32* a0, u32* a1, u32* a2, u32 a5,
            const Vm2Obj* a6))
{
    u16 key = 0;
    spr_place_piece({false, false, false}, true, a2, a5, a6, d4, d5, d6, &key);
    spr_take_frame(d0, d1, d2, d3, a0, a1, a2, a5);
    spr_add_back(d0, d1, *d4, *d5, *d6, *a0, *a1);
    vm2_dispatch(a2, a0);
}
