// The piece operations of draw scripts whose pieces go behind every sorted
// piece (the back list, no key), and the sorted piece at the position the
// actor's native code drew it at.
#include "game/sprites/sprites.h"
#include "qz_routines.h"

namespace {

void draw_back(SprPieceOperands kind, u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6,
               u32* a0, u32* a1, u32* a2, u32 a5, const Vm2Obj* a6)
{
    u16 key = 0;
    spr_place_piece(kind, false, a2, a5, a6, d4, d5, d6, &key);
    spr_take_frame(d0, d1, d2, d3, a0, a1, a2, a5);
    spr_add_back(d0, d1, *d4, *d5, *d6, *a0, *a1);
    vm2_dispatch(a2, a0);
}

}  // namespace

QZ_ROUTINE(0x00478C, Op2_DrawSprBack,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6, u32* a0, u32* a1, u32* a2, u32 a5,
            const Vm2Obj* a6))
{
    draw_back({false, false, false}, d0, d1, d2, d3, d4, d5, d6, a0, a1, a2, a5, a6);
}

QZ_ROUTINE(0x0047AA, Op2_DrawSprBackAttr,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6, u32* a0, u32* a1, u32* a2, u32 a5,
            const Vm2Obj* a6))
{
    draw_back({true, false, false}, d0, d1, d2, d3, d4, d5, d6, a0, a1, a2, a5, a6);
}

QZ_ROUTINE(0x0047D0, Op2_DrawSprBackOff,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6, u32* a0, u32* a1, u32* a2, u32 a5,
            const Vm2Obj* a6))
{
    draw_back({false, false, true}, d0, d1, d2, d3, d4, d5, d6, a0, a1, a2, a5, a6);
}

QZ_ROUTINE(0x00480A, Op2_DrawSprBackAttrOff,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6, u32* a0, u32* a1, u32* a2, u32 a5,
            const Vm2Obj* a6))
{
    draw_back({true, false, true}, d0, d1, d2, d3, d4, d5, d6, a0, a1, a2, a5, a6);
}

// Sorted, untagged, at the drawn position.
QZ_ROUTINE(0x00484C, Op2_DrawSprAtDrawn,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6, u16* d7, u32* a0, u32* a1, u32* a2,
            u32 a5, const Vm2Obj* a6))
{
    spr_place_piece({false, false, false}, true, a2, a5, a6, d4, d5, d6, d7);
    spr_take_frame(d0, d1, d2, d3, a0, a1, a2, a5);
    spr_add_sorted(d0, d1, d2, *d4, *d5, *d6, *d7, *a0, *a1, *a2);
    vm2_dispatch(a2, a0);
}
