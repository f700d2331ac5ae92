// The V-int object list: short jobs the game's V-int handler runs in the
// vertical blank, with the main list's records and walk but sentinels of
// their own. Every edit holds VIntLock raised (one more, then one less, so
// that it nests inside an outer raise): while it is not 0 the V-int handler
// leaves the list alone.
#include "game/framework/framework.h"
#include "game/objects/objects.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

namespace {

constexpr u32 k_idle_handler = 0x008BEC;

void raise_lock() { VIntLock() = u8(VIntLock() + 1); }
void lower_lock() { VIntLock() = u8(VIntLock() - 1); }

// Takes a block and links it before the tail with the handler: the job's
// and the former last job's addresses, or false on an empty pool (the lock
// left alone).
bool new_job(u32 handler, u32& job, u32& last)
{
    if (!obj_pool_count_take()) return false;
    raise_lock();
    job = obj_pool_pop();
    at<ObjRecord>(job)->handler = handler;
    last = obj_link_before(k_vint_list_tail, job);
    lower_lock();
    return true;
}

}  // namespace

// Runs every job once, in link order. The first job starts with D0 = A3 =
// A4 = 0 and the caller's D1-D7 and A0-A2; each next one with what the one
// before it left. The caller gets back the last job's A0-A2 and nothing else.
QZ_ROUTINE(0x008ADA, VIntObj_RunList,
           (u32 d1, u32 d2, u32 d3, u32 d4, u32 d5, u32 d6, u32 d7, u32* a0, u32* a1, u32* a2))
{
    u32 d0 = 0, a3 = 0, a4 = 0, a5, a6 = k_vint_list_head;
    for (;;) {
        a6 = obj_address(at<const ObjSentinel>(a6)->next);
        a5 = at<const ObjSentinel>(a6)->handler;
        if (a5 == k_vint_list_end) return;
        ObjHandlerFn(a5, &d0, &d1, &d2, &d3, &d4, &d5, &d6, &d7, a0, a1, a2, &a3, &a4, &a5, &a6);
    }
}

// Drops its own return address: its return ends the walk that called it.
QZ_ROUTINE(0x008B22, VIntObj_ListEnd, ()) { qz::flow::drop_return(); }

QZ_ROUTINE(0x008B26, VIntObj_InitList, ())
{
    VIntObjListHead().next = u16(k_vint_list_tail);
    VIntObjListTail().prev = u16(k_vint_list_head);
    VIntObjListTail().handler = k_vint_list_end;
}

// A job running the handler in A0: A6 = the job, A1 = the tail.
QZ_ROUTINE_NZ(0x008B7E, VIntObj_New, (u32* d0, u32 a0, u32* a1, u32* a6))
{
    u32 job, last;
    if (!new_job(a0, job, last)) {
        *d0 = 0xFFFFFFFF;
        return;
    }
    *a1 = k_vint_list_tail;
    *a6 = job;
    *d0 = 0;
}

// A job running the idle handler until its creator stores the real one at
// its +0; A0 = the former last job (the head when the list was empty).
QZ_ROUTINE_NZ(0x008BB8, VIntObj_NewIdle, (u32* d0, u32* a0, u32* a1, u32* a6))
{
    u32 job, last;
    if (!new_job(k_idle_handler, job, last)) {
        *d0 = 0xFFFFFFFF;
        return;
    }
    *a1 = k_vint_list_tail;
    *a6 = job;
    *a0 = last;
    *d0 = 0;
}

QZ_ROUTINE(0x008BEC, VIntObj_IdleHandler, ()) {}

// Unlinks the job and returns its block; A1 = its former successor. Its own
// links stay, so a walk that is running it goes on with that successor.
QZ_ROUTINE(0x008BF6, VIntObj_UnlinkFree, (u32* a1, u32 a6))
{
    u32 prev, next;
    raise_lock();
    obj_unlink(a6, prev, next);
    obj_pool_give(a6);
    lower_lock();
    *a1 = next;
}
