// The DMA queue: its reset at every frame begin, the V-int's flush of the
// entries the frame queued, the flush's sending run by its entry labels,
// and the reservations writers take entries and budget words with.
#include "game/video/video.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/kestron_platform.h"

namespace {

// One entry's seven words to the control port, as three longs and a word;
// the last word sent.
u16 send_entry(u32 port, const DmaQueueEntry& e)
{
    hw::port_write32(port, u32(e.regs[0].get()) << 16 | e.regs[1].get());
    hw::port_write32(port, u32(e.regs[2].get()) << 16 | e.regs[3].get());
    hw::port_write32(port, u32(e.regs[4].get()) << 16 | e.cmd_hi.get());
    const u16 last = e.cmd_lo.get();
    hw::port_write16(port, last);
    return last;
}

// The sending run entered with n entries left: A3 advances past them, N and
// Z from the last word sent.
void send_run(int n, u32 a0, u32* a3, qz::Flags* cc)
{
    u16 last = 0;
    for (int i = 0; i < n; ++i, *a3 += 14) last = send_entry(a0, *at<const DmaQueueEntry>(*a3));
    *cc = qz::Flags{cc->x, (last & 0x8000) != 0, last == 0, false, false};
}

}  // namespace

QZ_ROUTINE(0x007836, DMA_ResetQueue, ())
{
    DmaWritePtr() = u16(k_dma_queue_entries);
    DmaFreeSlots() = k_dma_queue_slots;
    DmaBudgetLeft() = s16(DmaBudget().get());
}

// Sends entries 0 .. 39 - DmaFreeSlots; nothing when the count went below
// zero (it reads as more than 40).
QZ_ROUTINE(0x00784A, DMA_FlushQueue, (u32 a0))
{
    const u16 free = u16(DmaFreeSlots().get());
    if (free > k_dma_queue_slots) return;
    const int n = k_dma_queue_slots - free;
    for (int i = 0; i < n; ++i) send_entry(a0, DmaQueue()[i]);
}

// The entry labels of the sending run, each sending its count of entries.
QZ_ROUTINE(0x00785A, DMA_FlushQueue_40, (u32 a0, u32* a3, qz::Flags* cc)) { send_run(40, a0, a3, cc); }
QZ_ROUTINE(0x00786A, DMA_FlushQueue_38, (u32 a0, u32* a3, qz::Flags* cc)) { send_run(38, a0, a3, cc); }
QZ_ROUTINE(0x007872, DMA_FlushQueue_37, (u32 a0, u32* a3, qz::Flags* cc)) { send_run(37, a0, a3, cc); }
QZ_ROUTINE(0x00789A, DMA_FlushQueue_32, (u32 a0, u32* a3, qz::Flags* cc)) { send_run(32, a0, a3, cc); }
QZ_ROUTINE(0x0078B2, DMA_FlushQueue_29, (u32 a0, u32* a3, qz::Flags* cc)) { send_run(29, a0, a3, cc); }
QZ_ROUTINE(0x00791A, DMA_FlushQueue_16, (u32 a0, u32* a3, qz::Flags* cc)) { send_run(16, a0, a3, cc); }
QZ_ROUTINE(0x007922, DMA_FlushQueue_15, (u32 a0, u32* a3, qz::Flags* cc)) { send_run(15, a0, a3, cc); }
QZ_ROUTINE(0x00792A, DMA_FlushQueue_14, (u32 a0, u32* a3, qz::Flags* cc)) { send_run(14, a0, a3, cc); }
QZ_ROUTINE(0x007932, DMA_FlushQueue_13, (u32 a0, u32* a3, qz::Flags* cc)) { send_run(13, a0, a3, cc); }
QZ_ROUTINE(0x00793A, DMA_FlushQueue_12, (u32 a0, u32* a3, qz::Flags* cc)) { send_run(12, a0, a3, cc); }
QZ_ROUTINE(0x007942, DMA_FlushQueue_11, (u32 a0, u32* a3, qz::Flags* cc)) { send_run(11, a0, a3, cc); }
QZ_ROUTINE(0x00794A, DMA_FlushQueue_10, (u32 a0, u32* a3, qz::Flags* cc)) { send_run(10, a0, a3, cc); }
QZ_ROUTINE(0x007952, DMA_FlushQueue_9, (u32 a0, u32* a3, qz::Flags* cc)) { send_run(9, a0, a3, cc); }
QZ_ROUTINE(0x00795A, DMA_FlushQueue_8, (u32 a0, u32* a3, qz::Flags* cc)) { send_run(8, a0, a3, cc); }
QZ_ROUTINE(0x007962, DMA_FlushQueue_7, (u32 a0, u32* a3, qz::Flags* cc)) { send_run(7, a0, a3, cc); }
QZ_ROUTINE(0x00796A, DMA_FlushQueue_6, (u32 a0, u32* a3, qz::Flags* cc)) { send_run(6, a0, a3, cc); }
QZ_ROUTINE(0x007972, DMA_FlushQueue_5, (u32 a0, u32* a3, qz::Flags* cc)) { send_run(5, a0, a3, cc); }
QZ_ROUTINE(0x00797A, DMA_FlushQueue_4, (u32 a0, u32* a3, qz::Flags* cc)) { send_run(4, a0, a3, cc); }
QZ_ROUTINE(0x007982, DMA_FlushQueue_3, (u32 a0, u32* a3, qz::Flags* cc)) { send_run(3, a0, a3, cc); }
QZ_ROUTINE(0x00798A, DMA_FlushQueue_2, (u32 a0, u32* a3, qz::Flags* cc)) { send_run(2, a0, a3, cc); }
QZ_ROUTINE(0x007992, DMA_FlushQueue_1, (u32 a0, u32* a3, qz::Flags* cc)) { send_run(1, a0, a3, cc); }

// D1 budget words, then D0 entries. A refusal for slots keeps the budget
// charged for the rest of the frame.
QZ_ROUTINE_NZ(0x00799C, DMA_Reserve, (u32* d0, u16 d1, u32* a0))
{
    const u16 left = u16(u16(DmaBudgetLeft().get()) - d1);
    if (left & 0x8000) {
        *d0 = 0xFFFFFFFF;
        return;
    }
    DmaBudgetLeft() = s16(left);
    hc_DMA_ReserveSlots(d0, a0);
}

// D0 entries: A0 = the first of them (the write pointer sign-extended); the
// pointer itself is advanced by the writer.
QZ_ROUTINE_NZ(0x0079AA, DMA_ReserveSlots, (u32* d0, u32* a0))
{
    const u16 free = u16(u16(DmaFreeSlots().get()) - u16(*d0));
    if (free & 0x8000) {
        *d0 = 0xFFFFFFFF;
        return;
    }
    DmaFreeSlots() = s16(free);
    *a0 = u32(s32(s16(DmaWritePtr().get())));
    *d0 = 0;
}
