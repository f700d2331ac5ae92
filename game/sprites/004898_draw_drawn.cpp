// The sorted piece operations at the position the actor's native code drew
// it at (Vm2Obj +78/+80), not tagged for frame interpolation.
#include "game/sprites/sprites.h"
#include "qz_routines.h"

namespace {

// The untagged sorted step; the key goes to the add whether or not the
// operation gives D7 back.
void draw_piece(SprPieceOperands kind, u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6,
                u16* d7, u32* a0, u32* a1, u32* a2, u32 a5, const Vm2Obj* a6)
{
    spr_place_piece(kind, true, a2, a5, a6, d4, d5, d6, d7);
    spr_take_frame(d0, d1, d2, d3, a0, a1, a2, a5);
    spr_add_sorted(d0, d1, d2, *d4, *d5, *d6, *d7, *a0, *a1, *a2);
    vm2_dispatch(a2, a0);
}

}  // namespace

QZ_ROUTINE(0x004898, Op2_DrawSprAtDrawnDepth,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6, u16* d7, u32* a1, u32* a2, u32 a5,
            const Vm2Obj* a6))
{
    u32 a0 = 0;
    draw_piece({false, true, false}, d0, d1, d2, d3, d4, d5, d6, d7, &a0, a1, a2, a5, a6);
}

QZ_ROUTINE(0x0048BC, Op2_DrawSprAtDrawnAttrDepth,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6, u16* d7, u32* a0, u32* a1, u32* a2,
            u32 a5, const Vm2Obj* a6))
{
    draw_piece({true, true, false}, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a5, a6);
}

QZ_ROUTINE(0x0048E8, Op2_DrawSprAtDrawnOff,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6, u32* a0, u32* a1, u32* a2, u32 a5,
            const Vm2Obj* a6))
{
    u16 key = 0;
    draw_piece({false, false, true}, d0, d1, d2, d3, d4, d5, d6, &key, a0, a1, a2, a5, a6);
}
