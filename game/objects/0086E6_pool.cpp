// The object pool: building its free list, taking and returning single
// blocks, asking for free blocks and clearing a block. Blocks go out last
// in, first out; addresses come back in the $FFFFxxxx form.
#include "game/objects/objects.h"
#include "qz_routines.h"

// D0.w blocks of 90 bytes from A0, each linked to the next; the last one's
// link names the address just past them. No link when D0.w is 0.
QZ_ROUTINE(0x0086E6, ObjPool_Init, (u16 d0, u32 a0))
{
    ObjPoolFreeCount() = u8(d0);
    ObjPoolFreeHead() = u16(a0);
    for (u32 k = 0; k < d0; ++k) mem_write16(a0 + 90 * k, u16(a0 + 90 * (k + 1)));
}

QZ_ROUTINE_NZ(0x0086FE, ObjPool_Alloc, (u32* d0, u32* a0))
{
    *d0 = obj_pool_take(*a0) ? 0 : 0xFFFFFFFF;
}

// As ObjPool_Alloc, the block then cleared, link word included. An empty
// pool leaves A0 as it was and says nothing: callers ask ObjPool_HasFree first.
QZ_ROUTINE(0x008718, ObjPool_AllocClear, (u32* a0))
{
    if (obj_pool_take(*a0)) qz::mem_set(qz::host(*a0), 0, sizeof(PoolBlock));
}

// Z: the count wrapped to 0.
QZ_ROUTINE_R(0x008764, ObjPool_Free, (u32 a0), bool, cc) { return obj_pool_give(a0).z; }

// D0 = 0 when at least D0.b blocks are free (both unsigned bytes), else -1.
QZ_ROUTINE_NZ(0x008772, ObjPool_HasFree, (u32* d0))
{
    *d0 = ObjPoolFreeCount() >= u8(*d0) ? 0 : 0xFFFFFFFF;
}

QZ_ROUTINE_R(0x008780, ObjPool_Clear, (u32 a0), u32, d0)
{
    qz::mem_set(qz::host(a0), 0, sizeof(PoolBlock));
    return 0;
}
