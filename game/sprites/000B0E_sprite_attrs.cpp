// The sprite block's look: its attribute word and the tests of its bits,
// its depth in the sorted sprite list (set or taken from the actor's height
// on the screen) and the palette lines an actor loads.
//
// The bit operations work on the attribute word's high byte (priority,
// palette line, flips, tile bits 10-8) with a mask and value byte pair
// from one operand word: (byte AND mask) XOR value to change it,
// (byte AND mask) = value to test it.
#include "game/objects/objects.h"
#include "game/sprites/sprites.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

u16 operand(u32* a2)
{
    const u16 w = vm2_word(*a2);
    *a2 += 2;
    return w;
}

// The masked high byte of the attribute word, left in D0's low byte;
// true when it equals the value byte of the operand at A2 (A2 then on the
// branch offset).
bool attr_bits_equal(u32* a2, u16* d0, u32 a5)
{
    const u16 w = operand(a2);
    const u8 bits = u8(VM2_SPRITE(a5, attr) >> 8) & u8(w >> 8);
    *d0 = u16((*d0 & 0xFF00) | bits);
    return bits == u8(w);
}

// A palette line from the 16 colours whose address is the long operand; A0
// and the condition codes as the load leaves them.
template <void (*Load)(u32*, u32*, qz::Flags*)>
void load_palette(u32* a2, u32* a0, u32* a1)
{
    *a0 = vm2_long(*a2);
    *a2 += 4;
    qz::Flags cc{};
    Load(a0, a1, &cc);
}

}  // namespace

QZ_ROUTINE(0x000B0E, Op2_SetSprAttr, (u32* a2, u32 a5))
{
    VM2_SPRITE(a5, attr) = operand(a2);
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x000B16, Op2_ModSprAttr, (u32* a2, u16* d0, u32* a0, u32 a5))
{
    const u16 w = operand(a2);
    qz::mem<u8>& high = vm2_cell<u8>(a5, offsetof(Vm2Sprite, attr));
    high = u8((high & u8(w >> 8)) ^ u8(w));
    *d0 = u16((*d0 & 0xFF00) | u8(w));
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x000B26, Op2_BranchSprAttrEq, (u32* a2, u16* d0, u32* a0, u32 a5))
{
    vm2_branch(attr_bits_equal(a2, d0, a5), a2, a0);
}

QZ_ROUTINE(0x000B38, Op2_BranchSprAttrNe, (u32* a2, u16* d0, u32* a0, u32 a5))
{
    vm2_branch(!attr_bits_equal(a2, d0, a5), a2, a0);
}

QZ_ROUTINE(0x000B4A, Op2_SetSprDepth, (u32* a2, u32* a0, u32 a5))
{
    VM2_SPRITE(a5, depth) = operand(a2);
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x000B5E, Op2_LoadPalette1, (u32* a2, u32* a1))
{
    u32 a0 = 0;
    load_palette<hc_Pal_LoadLine1>(a2, &a0, a1);
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x000B6A, Op2_LoadPalette2, (u32* a2, u32* a0, u32* a1))
{
    load_palette<hc_Pal_LoadLine2>(a2, a0, a1);
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x000B76, Op2_LoadPalette3, (u32* a2, u32* a1))
{
    u32 a0 = 0;
    load_palette<hc_Pal_LoadLine3>(a2, &a0, a1);
    vm2_dispatch(a2);
}

// 32 key units a pixel below the camera's top edge (the product wraps in
// 16 bits), up to $2000; above the top, or wrapped negative, $0800.
QZ_ROUTINE(0x000B82, Op2_SetDepthFromY, (u32* a2, u16* d0, const Vm2Obj* a6, u32 a5))
{
    s16 d = s16(u16(u16(a6->y) - u16(u32(Camera().y.get()) >> 16)) * 32);
    if (d < 0)
        d = 0x0800;
    else if (d > 0x2000)
        d = 0x2000;
    *d0 = u16(d + operand(a2));
    VM2_SPRITE(a5, depth) = *d0;
    vm2_dispatch(a2);
}
