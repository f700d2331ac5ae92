// The main object list: its walk, its tail's handler, emptying it and
// linking at its end; objects of one block and of several (a record and up
// to eight sub-blocks whose handles the record keeps at +8 to +22) made at
// its end, after a given object or in no list; and their return to the pool.
//
// The cartridge fills the handle words with two unrolled runs of stores:
// eight handle stores that end by jumping into eight fill stores at the
// place D1.w (2 x n) selects, then the store of the free-list head. Their
// entry points are routines of their own here, each a loop over its count;
// a count that would make the cartridge jump outside the runs ends the run.
#include "enhance/hf_display.h"
#include "game/objects/objects.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

namespace {

constexpr u32 k_new_multi_fail = 0x00890A;
constexpr u32 k_fill_handles = 0x00893C;
constexpr u32 k_clear4 = 0x008972;
constexpr u32 k_free_with_blocks = 0x008A48;

// Stores at A1 the handles of `count` free blocks, following the free list
// from A2; A2 ends at the block after the last one stored.
void store_handles(u32* a1, u32* a2, u32 count)
{
    for (; count != 0; --count) {
        mem_write16(*a1, u16(*a2));
        *a1 += 2;
        *a2 = obj_address(at<const PoolBlock>(*a2)->link);
    }
}

void store_fill(u16 fill, u32* a1, u32 count)
{
    for (; count != 0; --count) {
        mem_write16(*a1, fill);
        *a1 += 2;
    }
}

// The end of every run: the free list resumes at A2; D0 = 0.
void end_run(u32* d0, u32 a2)
{
    ObjPoolFreeHead() = u16(a2);
    *d0 = 0;
}

// The first check of a creation: a count of 0 would take the record
// without lowering the free count, leaving it both owned and counted free.
void refuse_no_blocks(const char* routine, u16 n)
{
    if (n == 0) qz::fatal("%s: %u blocks: an object takes at least its record", routine, unsigned(n));
}

// Lowers the free count by D7.b; false when fewer were free, the count
// then wrapped until Obj_NewMultiFail, where the caller goes on, adds them back.
bool take_count(u8 n)
{
    const u8 count = ObjPoolFreeCount();
    ObjPoolFreeCount() = u8(count - n);
    return count >= n;
}

// The handle and fill words of an object of n blocks from A1 (record + 8),
// A2 the block after the record: n - 1 handles, then fill words up to +22.
void fill_handles(u32* d0, u16* d1, u16* d7, u32* a1, u32* a2)
{
    const u16 n = *d7;
    *d1 = u16(2 * n);
    if (n > 9)
        qz::fatal("Obj_NewMulti: %u blocks: jmp $%06X lands before the handle run", unsigned(n),
                  0x0000896Cu - 4u * n);
    const u32 handles = n == 0 ? 0 : n - 1u;
    store_handles(a1, a2, handles);
    store_fill(u16(*d0), a1, 8 - handles);
    end_run(d0, *a2);
    *d7 = u16(-4 * n);
}

}  // namespace

// Runs every object once, in link order. Each handler is called with the
// registers as the one before it left them, A6 = its object and A5 = its own
// address; the walk goes on from the +6 link of whatever A6 then holds, so
// objects made during the walk run in it and objects unlinked before their
// turn do not. The tail's handler is recognised instead of called.
QZ_ROUTINE(0x0087B6, Obj_RunList,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    *a6 = k_obj_list_head;
    for (;;) {
        *a6 = obj_address(at<const ObjSentinel>(*a6)->next);
        *a5 = at<const ObjSentinel>(*a6)->handler;
        if (*a5 == k_obj_list_end) {
            hf_spr_owner(0);
            return;
        }
        hf_spr_owner(*a6);
        ObjHandlerFn(*a5, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
    }
}

// Drops its own return address: its return ends the walk that called it.
QZ_ROUTINE(0x0088BE, Obj_ListEnd, ()) { qz::flow::drop_return(); }

QZ_ROUTINE(0x0088C2, Obj_InitList, ())
{
    ObjListHead().next = u16(k_obj_list_tail);
    ObjListTail().prev = u16(k_obj_list_head);
    ObjListTail().handler = k_obj_list_end;
}

// Links a record that is in no list before the tail; A1 = the former last.
QZ_ROUTINE(0x0088DA, Obj_LinkAtEnd, (u32 a0, u32* a1)) { *a1 = obj_link_before(k_obj_list_tail, a0); }

// Gives back the D7.b blocks a failed creation subtracted; D0 = -1.
QZ_ROUTINE_NZ(0x00890A, Obj_NewMultiFail, (u32* d0, u8 d7))
{
    ObjPoolFreeCount() = u8(ObjPoolFreeCount() + d7);
    *d0 = 0xFFFFFFFF;
}

// An object of D7.w blocks at the end of the list, its record the head of
// the free list and its sub-blocks the blocks after it.
QZ_ROUTINE_NZ(0x008912, Obj_NewMulti, (u32* d0, u16* d1, u16* d7, u32* a0, u32* a1, u32* a2, u32* a6))
{
    refuse_no_blocks("Obj_NewMulti", *d7);
    if (!take_count(u8(*d7))) return qz::flow::jump(k_new_multi_fail);
    const u32 record = obj_address(ObjPoolFreeHead());
    *a2 = obj_address(at<const PoolBlock>(record)->link);
    at<ObjRecord>(record)->handler = *a0;
    *a0 = obj_link_before(k_obj_list_tail, record);
    *a6 = record;
    *a1 = record + 8;
    *d0 = 0;
    fill_handles(d0, d1, d7, a1, a2);
}

QZ_ROUTINE_NZ(0x00893C, Obj_NewMulti_FillHandles, (u32* d0, u16* d1, u16* d7, u32* a1, u32* a2))
{
    fill_handles(d0, d1, d7, a1, a2);
}

// Entered with D1.w = 2 x n for n from 1 to 9: seven handles, then the
// fill words from the place D1.w selects.
QZ_ROUTINE_NZ(0x00894C, Obj_NewMulti_HandleRun, (u32* d0, u16 d1, u32* a1, u32* a2))
{
    if ((d1 & 1) != 0 || u16(d1 - 2) > 16)
        qz::fatal("Obj_NewMulti_HandleRun: jmp $896A(pc,$%04X) lands outside the clear run", unsigned(d1));
    store_handles(a1, a2, 7);
    store_fill(u16(*d0), a1, 9 - d1 / 2u);
    end_run(d0, *a2);
}

QZ_ROUTINE(0x00896C, Obj_NewMulti_ClearRun, (u16 d0, u32* a1))
{
    store_fill(d0, a1, 3);
    qz::flow::jump(k_clear4);
}

namespace {

void clear_words(u32* d0, u32* a1, u32 a2, u32 count)
{
    store_fill(u16(*d0), a1, count);
    end_run(d0, a2);
}

}  // namespace

QZ_ROUTINE_NZ(0x008972, Obj_NewMulti_Clear4, (u32* d0, u32* a1, u32 a2)) { clear_words(d0, a1, a2, 5); }
QZ_ROUTINE_NZ(0x008974, Obj_NewMulti_Clear5, (u32* d0, u32* a1, u32 a2)) { clear_words(d0, a1, a2, 4); }
QZ_ROUTINE_NZ(0x008976, Obj_NewMulti_Clear6, (u32* d0, u32* a1, u32 a2)) { clear_words(d0, a1, a2, 3); }
QZ_ROUTINE_NZ(0x008978, Obj_NewMulti_Clear7, (u32* d0, u32* a1, u32 a2)) { clear_words(d0, a1, a2, 2); }
QZ_ROUTINE_NZ(0x00897A, Obj_NewMulti_Clear8, (u32* d0, u32* a1, u32 a2)) { clear_words(d0, a1, a2, 1); }

// An object of D7.w blocks in no list (+4 = +6 = 0); A0-A2 are kept.
QZ_ROUTINE_NZ(0x008984, Obj_NewMultiUnlinked, (u32* d0, u16* d1, u16* d7, u32 a0, u32* a6))
{
    refuse_no_blocks("Obj_NewMultiUnlinked", *d7);
    if (!take_count(u8(*d7))) return qz::flow::jump(k_new_multi_fail);
    const u16 n = *d7;
    if (n >= 10)
        qz::fatal("Obj_NewMultiUnlinked: %u blocks: the jump lands before the handle run", unsigned(n));
    const u32 record = obj_address(ObjPoolFreeHead());
    u32 words = record + 8, block = obj_address(at<const PoolBlock>(record)->link);
    ObjRecord* r = at<ObjRecord>(record);
    r->handler = a0;
    r->prev = 0;
    r->next = 0;
    *d0 = 0;
    fill_handles(d0, d1, d7, &words, &block);
    *a6 = record;
}

// An object of D7.w blocks linked right after the object in A6, so that in
// a walk it runs next; A0 = the object that follows it.
QZ_ROUTINE(0x00899A, Obj_NewMultiAfter, (u32* d0, u16 d7, u32* a0, u32* a1, u32* a2, u32* a6))
{
    refuse_no_blocks("Obj_NewMultiAfter", d7);
    if (!take_count(u8(d7))) return qz::flow::jump(k_new_multi_fail);
    const u32 record = obj_address(ObjPoolFreeHead());
    *a2 = obj_address(at<const PoolBlock>(record)->link);
    ObjRecord* r = at<ObjRecord>(record);
    r->handler = *a0;
    ObjSentinel* anchor = at<ObjSentinel>(*a6);
    const u32 following = obj_address(anchor->next);
    anchor->next = u16(record);
    at<ObjSentinel>(following)->prev = u16(record);
    r->prev = u16(*a6);
    r->next = u16(following);
    *a0 = following;
    *a6 = record;
    *a1 = record + 8;
    *d0 = 0;
    qz::flow::jump(k_fill_handles);
}

// A one-block object at the end of the list with +8 to +23 cleared; A0 and
// A1 are kept.
QZ_ROUTINE_NZ(0x0089CA, Obj_NewClear, (u32* d0, u32 a0, u32* a6))
{
    u32 block;
    if (!obj_pool_take(block)) {
        *d0 = 0xFFFFFFFF;
        return;
    }
    at<ObjRecord>(block)->handler = a0;
    obj_link_before(k_obj_list_tail, block);
    qz::mem_set(qz::host(block + 8), 0, 16);
    *a6 = block;
    *d0 = 0;
}

// A one-block object at the end of the list: A0 = the former last object,
// A1 = the tail.
QZ_ROUTINE_NZ(0x008A08, Obj_New, (u32* d0, u32* a0, u32* a1, u32* a6))
{
    u32 block;
    if (!obj_pool_take(block)) {
        *d0 = 0xFFFFFFFF;
        return;
    }
    at<ObjRecord>(block)->handler = *a0;
    *a0 = obj_link_before(k_obj_list_tail, block);
    *a1 = k_obj_list_tail;
    *a6 = block;
    *d0 = 0;
}

// Unlinks the object, then returns it with its sub-blocks.
QZ_ROUTINE(0x008A3A, Obj_UnlinkFreeWithBlocks, (u32* a0, u32* a1, u32 a6))
{
    obj_unlink(a6, *a0, *a1);
    qz::flow::jump(k_free_with_blocks);
}

// Returns the record, then every block its handle words name, in their
// order: the last one named is handed out next. D1 = the blocks returned.
QZ_ROUTINE(0x008A48, Obj_FreeWithBlocks, (u32* d0, u32* d1, u32* a0, u32* a1, u32 a6, qz::Flags* cc))
{
    at<PoolBlock>(a6)->link = ObjPoolFreeHead().get();
    const ObjRecord* r = at<const ObjRecord>(a6);
    *a1 = a6;
    *d1 = 1;
    for (const qz::mem<u16>& word : r->blocks) {
        const u16 w = word;
        if (w == 0) {
            *d0 &= 0xFFFF0000;
            continue;
        }
        *d0 = *a1;
        const u32 block = obj_address(w);
        at<PoolBlock>(block)->link = u16(*a1);
        *a1 = block;
        *d1 += 1;
    }
    *a0 = a6 + 24;
    ObjPoolFreeHead() = u16(*a1);
    *cc = obj_pool_count_add(u8(*d1));
}

// Unlinks the object and returns its one block: A0 = its former
// predecessor, A1 = its former successor; the object's own links stay, so a
// walk that is running it goes on with that successor.
QZ_ROUTINE(0x008ABE, Obj_UnlinkFree, (u32* a0, u32* a1, u32 a6, qz::Flags* cc))
{
    obj_unlink(a6, *a0, *a1);
    *cc = obj_pool_give(a6);
}
