// An actor's sprite blocks: taking a further block from the pool (waiting
// a frame at a time while the pool is empty), selecting the one A5 names,
// returning a block to the scene's look, giving back the frames a block
// holds and starting another block's animation. Blocks are named by the
// handles an operand's offset picks in the actor record (+12 is the
// actor's own).
#include "game/objects/objects.h"
#include "game/sprites/sprites.h"
#include "qz_routines.h"

namespace {

u16 operand(u32* a2)
{
    const u16 w = vm2_word(*a2);
    *a2 += 2;
    return w;
}

// The block whose handle is at `offset` in the actor record.
u32 block_at(u32 a6, u16 offset) { return vm2_handle(vm2_cell<u16>(a6, u32(s32(s16(offset))))); }

// The scene's attribute word, and the 42 bytes +0 .. +41 cleared: no
// frames held, timers stopped, animation state and variables 0. The
// scripts (+42 .. +55) and the depth stay. Stored cell by cell, so that a
// block of 0 is the null-reference fatal.
void reset_look(u32 block)
{
    VM2_SPRITE(block, attr) = SceneSpriteAttr().get();
    for (u32 off = 0; off < offsetof(Vm2Sprite, draw_script); off += 2) vm2_cell<u16>(block, off) = 0;
}

}  // namespace

QZ_ROUTINE(0x003B84, Op2_AllocSprBlock, (u32* a2, u32* d0, u32* a0, u32 a6, u32* a5, u32 a4))
{
    (void)a4;
    ObjPool_Alloc(d0, a0);
    if (*d0 == 0xFFFFFFFF) {
        // Back onto this operation's own word: the next turn tries again.
        *a2 -= 2;
        return qz::flow::jump(0x000822);
    }
    const u16 offset = operand(a2);
    vm2_cell<u16>(a6, u32(s32(s16(offset)))) = u16(*a0);
    *a5 = *a0;
    VM2_SPRITE(*a5, depth) = 1;
    reset_look(*a5);
    *d0 = 0;
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x003BC2, Op2_LoadA5Handle, (u32* a2, u16* d0, u32 a6, u32* a5))
{
    *d0 = operand(a2);
    *a5 = block_at(a6, *d0);
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x003BCC, Op2_ResetSprBlock, (u32* a2, u32* a0, u32 a6))
{
    reset_look(block_at(a6, operand(a2)));
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x003BF6, Op2_ResetA5, (u32* a2, u32 a6, u32* a5))
{
    *a5 = block_at(a6, offsetof(Vm2Obj, sprite));
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x003BFE, Op2_ReleaseFrames, (u32* a1, u32* d0, u32* d2, u32* d7, u32* a2, u32 a5))
{
    u32 a0 = 0;
    hc_Obj_ReleaseFrames(d0, d2, d7, &a0, a1, a5);
    vm2_dispatch(a2);
}

// A5 is kept on the stack around the release, as the block is selected for
// it alone.
QZ_ROUTINE(0x003C06, Op2_ReleaseBlockFrames,
           (u32* a1, u32* d0, u32* d2, u32* d7, u32* a0, u32* a2, u32 a6, u32 a5))
{
    const u16 offset = operand(a2);
    *d0 = (*d0 & 0xFFFF0000u) | offset;
    qz::flow::push_long(a5);
    hc_Obj_ReleaseFrames(d0, d2, d7, a0, a1, block_at(a6, offset));
    qz::flow::pop_long();
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x003C18, Op2_SetBlockAnim, (u32* a2, u32* d0, u16* d1, u32 a6))
{
    *d0 = vm2_rel(*a2);
    *a2 += 2;
    *d1 = operand(a2);
    spr_start_anim(block_at(a6, *d1), *d0);
    vm2_dispatch(a2);
}
