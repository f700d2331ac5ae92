// Spawn groups: a wave gathers the next members it spawns into a pool
// block with a reward, a numbered spawn action run once as many members as
// the group's size are defeated (before its deadline, if it has one). The
// block is freed when its last spawned member is gone.
#include "game/framework/framework.h"
#include "game/objects/objects.h"
#include "qz_routines.h"

namespace {

SpawnGroup* group_at(u32 address) { return at<SpawnGroup>(address); }

}  // namespace

// Closes the open group with the members it has (reusing its block when
// none of them is alive), opens the new one, and goes on in this turn.
QZ_ROUTINE(0x006F0A, Op5_StartGroup, (u32* d0, u32* a0, u32* a5, u32 a6))
{
    Vm5Wave* w = at<Vm5Wave>(a6);
    u32 block = 0;
    *d0 = (*d0 & 0xFFFF0000u) | w->group;
    if (w->group != 0) {
        SpawnGroup* old = group_at(obj_address(w->group));
        *d0 = (*d0 & 0xFFFF0000u) | u16(old->spawned);
        old->size = old->spawned.get();
        if (old->spawned <= old->gone) block = obj_address(w->group);
    }
    if (block == 0) {
        u32 d = *d0;
        hc_ObjPool_Alloc(&d, &block);
        if (d != 0) {
            *d0 = d;
            w->group = 0;
            *a5 += 6;
            vm5_dispatch(a5, a0);
            return;
        }
        w->group = u16(block);
    }
    SpawnGroup* g = group_at(block);
    const u16 size = mem_read16(*a5), reward = mem_read16(*a5 + 2), time = mem_read16(*a5 + 4);
    *a5 += 6;
    g->size = s16(size);
    g->countdown = s16(size);
    g->reward = reward;
    *d0 = time == 0 ? 0 : time + FrameCount();
    g->deadline = *d0;
    g->spawned = 0;
    g->gone = 0;
    vm5_dispatch(a5, a0);
}

// The group's size becomes what was spawned; a group none of whose
// members is alive goes back to the pool at once.
QZ_ROUTINE(0x006F56, VM5_CloseGroup, (u16* d0, u32 a6))
{
    const u16 handle = at<Vm5Wave>(a6)->group;
    if (handle == 0) {
        *d0 = 0;
        return;
    }
    SpawnGroup* g = group_at(obj_address(handle));
    *d0 = u16(g->spawned);
    g->size = s16(*d0);
    if (g->gone >= s16(*d0)) hc_ObjPool_Free(obj_address(handle));
}

// A member defeated: the reward when it is the last one needed and the
// deadline (a frame number, 0 = none) has not passed.
QZ_ROUTINE(0x006F70, SpawnAction_GroupMemberReward,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a1, u32 a2, u32 a3,
            u32 a4, u32 a5, u32 a6))
{
    const u16 handle = u16(*d1);
    if (handle == 0) return;
    const u32 block = obj_address(handle);
    SpawnGroup* g = group_at(block);
    g->countdown = s16(g->countdown - 1);
    if (g->countdown == 0) {
        *d0 = g->deadline;
        if (*d0 == 0 || *d0 >= FrameCount()) {
            *d0 = g->reward;
            hc_SpawnAction_Run(d0, d1, d2, d3, d4, d5, d6, d7, a1, a2, a3, a4, a5, a6);
        }
    }
    u16 gone_size = 0;
    qz::Flags cc{};
    hc_SpawnAction_GroupCountGone(&gone_size, block, &cc);
    *d0 = (*d0 & 0xFFFF0000u) | gone_size;
}

QZ_ROUTINE(0x006F9A, SpawnAction_GroupMemberGone, (u16 d1))
{
    if (d1 == 0) return;
    u16 size = 0;
    qz::Flags cc{};
    hc_SpawnAction_GroupCountGone(&size, obj_address(d1), &cc);
}

QZ_ROUTINE(0x006FA2, SpawnAction_GroupCountGone, (u16* d0, u32 a0, qz::Flags* cc))
{
    SpawnGroup* g = group_at(a0);
    g->gone = s16(g->gone + 1);
    *d0 = u16(g->size);
    const u16 size = *d0, gone = u16(g->gone);
    const u16 diff = u16(size - gone);
    *cc = qz::Flags{cc->x, (diff & 0x8000) != 0, diff == 0, (((size ^ gone) & (size ^ diff)) & 0x8000) != 0,
                    gone > size};
    if (g->gone >= g->size) *cc = obj_pool_give(a0);
}
