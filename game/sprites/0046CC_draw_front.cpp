// The piece operations of draw scripts whose pieces go in front of every
// sorted piece (the front list, no key).
#include "game/sprites/sprites.h"
#include "qz_routines.h"

namespace {

// Shared step of the three front opcodes: place the piece, take its frame (A0 left on the frame
// record), add it to the front list, then dispatch the next operation from A2.
void draw_piece_front(SprPieceOperands kind, u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6,
                      u32* a0, u32* a1, u32* a2, u32 a5, const Vm2Obj* a6)
{
    // The front add takes no key and none of these kinds reads a depth operand; this local only
    // gives spr_place_piece somewhere to write.
    u16 key = 0;
    spr_place_piece(kind, false, a2, a5, a6, d4, d5, d6, &key);
    spr_take_frame(d0, d1, d2, d3, a0, a1, a2, a5);
    // Spr_AddFront works on D1's low word only; the high word is kept when the result is written
    // back.
    u16 w1 = u16(*d1);
    qz::Flags cc{};
    Spr_AddFront(d0, &w1, *d4, *d5, *d6, a0, &cc);
    *d1 = (*d1 & 0xFFFF0000u) | w1;
    vm2_dispatch(a2, a0);
}

}  // namespace

QZ_ROUTINE(0x0046CC, Op2_DrawSprFront,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6, u32* a0, u32* a1, u32* a2, u32 a5,
            const Vm2Obj* a6))
{
    draw_piece_front({false, false, false}, d0, d1, d2, d3, d4, d5, d6, a0, a1, a2, a5, a6);
}

QZ_ROUTINE(0x0046EA, Op2_DrawSprFrontAttr,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6, u32* a0, u32* a1, u32* a2, u32 a5,
            const Vm2Obj* a6))
{
    draw_piece_front({true, false, false}, d0, d1, d2, d3, d4, d5, d6, a0, a1, a2, a5, a6);
}

QZ_ROUTINE(0x004710, Op2_DrawSprFrontOff,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16* d4, u16* d5, u16* d6, u32* a0, u32* a1, u32* a2, u32 a5,
            const Vm2Obj* a6))
{
    draw_piece_front({false, false, true}, d0, d1, d2, d3, d4, d5, d6, a0, a1, a2, a5, a6);
}
