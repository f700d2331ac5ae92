// The job scripts' DMA operations: a block sent to video memory at once,
// with the display off unless the screen is faded fully to white, or split
// into chunks of whole tiles that the frame end queues one a frame within
// the DMA budget the frame left.
#include "game/video/video.h"
#include "qz_routines.h"
#include "runtime/kestron_platform.h"

namespace {

constexpr u32 k_dma_step = 0x0076AE;

// The DMA register words of a transfer of n bytes from s: 23 and 21 as one
// long, 22, then 20 and 19 as one long.
u32 source_high(u32 s) { return u32(0x9700 + ((s >> 17) & 0x7F)) << 16 | (0x9500 + ((s >> 1) & 0xFF)); }
u16 source_mid(u32 s) { return u16(0x9600 + ((s >> 9) & 0xFF)); }
u32 length_words(u32 n) { return u32(0x9400 + ((n >> 9) & 0xFF)) << 16 | (0x9300 + ((n >> 1) & 0xFF)); }
// The VRAM write with DMA at d.
u32 dma_command(u16 d) { return u32(0x4000 + (d & 0x3FFF)) << 16 | u16((d >> 14) + 0x80); }

// Operands: slot, entry offset (a Vm6DmaBlock), destination.
u32 block_entry(u32* a6)
{
    const u32 base = vm6_slot(vm6_word(*a6));
    return vm6_entry(base, vm6_word(*a6));
}

}  // namespace

QZ_ROUTINE(0x007604, Op6_DMAEntry, (u32* d0, u32* d1, u32* d2, u16* d3, u16* d7, u32* a6))
{
    const u32 block = block_entry(a6);
    *d0 = (*d0 & 0xFFFF0000) | vm6_word(*a6);
    const u16 length = mem_read16(block);
    const u16 dest = u16(*d0);
    *d2 = block + 2;
    *d7 = FadeLevel() >= 14 ? 0x8174 : 0x8134;
    hw::port_write16(k_vdp_control, *d7);
    const u32 source = *d2;
    *d2 = source_high(source);
    hw::port_write32(k_vdp_control, *d2);
    *d3 = source_mid(source);
    hw::port_write16(k_vdp_control, *d3);
    *d1 = length_words(length);
    hw::port_write32(k_vdp_control, *d1);
    *d0 = dma_command(dest);
    DmaCmdScratch() = *d0;
    hw::port_write16(k_vdp_control, mem_read16(0xFF9910));
    hw::port_write16(k_vdp_control, mem_read16(0xFF9912));
    hw::port_write16(k_vdp_control, 0x8164);
    hc_VM6_Next(a6);
}

// Whole tiles only: the bytes past the last one are not sent.
QZ_ROUTINE(0x007682, Op6_QueueDMAEntry, (u16* d0, u32* a0, u32* a6, qz::Flags* cc))
{
    Vm6StateRec& st = Vm6State();
    const u32 block = block_entry(a6);
    st.dma_dest = vm6_word(*a6);
    *d0 = u16(mem_read16(block) >> 5);
    st.dma_tiles = *d0;
    *a0 = block + 2;
    st.dma_source = *a0;
    st.script = *a6;
    st.hook = k_dma_step;
    *cc = qz::Flags{cc->x, false, false, false, false};
}

// The frame end's hook of a split transfer: one chunk of at most the
// budget left less 5 tiles, which it charges with 5 more; the script goes
// on at the first frame end that finds nothing left.
QZ_ROUTINE(0x0076AE, VM6_DMAStep, (u32* d0, u16* d1, u32* d2, u32* d3, u32* a0, u32* a6))
{
    Vm6StateRec& st = Vm6State();
    *d2 = st.dma_tiles;
    if (*d2 == 0) {
        hc_VM6_Resume(a6);
        return;
    }
    const s16 budget = DmaBudgetLeft();
    if (budget <= 5) return;
    *d3 = (*d3 & 0xFFFF0000) | u16(budget - 5 - *d2);
    if (s16(*d3) < 0) {
        *d2 = (*d2 & 0xFFFF0000) | u16(budget - 5);
        *d3 = 0;
    }
    *d0 = 1;
    DMA_ReserveSlots(d0, a0);
    if (*d0 != 0) return;
    DmaBudgetLeft() = s16(*d3);
    st.dma_tiles = u16(st.dma_tiles - *d2);
    const u16 bytes = u16(*d2 << 5);
    const u32 source = st.dma_source;
    const u16 dest = st.dma_dest;
    st.dma_source = source + bytes;
    st.dma_dest = u16(dest + bytes);
    DmaQueueEntry* entry = at<DmaQueueEntry>(*a0);
    const u32 high = source_high(source), length = length_words(bytes);
    *d1 = source_mid(source);
    *d2 = length;
    *d3 = dma_command(dest);
    const u16 words[7] = {u16(high >> 16), u16(high), *d1, u16(length >> 16), u16(length), u16(*d3 >> 16), u16(*d3)};
    for (int i = 0; i < 5; ++i) entry->regs[i] = words[i];
    entry->cmd_hi = words[5];
    entry->cmd_lo = words[6];
    *a0 += 14;
    DmaWritePtr() = u16(*a0);
}
