// The left-column mask: seven 8 x 32 sprites down the screen's first eight
// columns at the head of every frame's sprite table, drawn over every other
// sprite, for scenes that ask for it. Their tiles go up once a scene.
#include "enhance/spr_host.h"
#include "game/video/video.h"
#include "qz_routines.h"

namespace {

// The mask's 8 tiles (128 words) at ROM $00F86A, sent to VRAM $BB00 (tile
// $5D8): its DMA entry's seven words.
constexpr u16 k_tiles_dma[7] = {0x9380, 0x9400, 0x9535, 0x967C, 0x9700, 0x7B00, 0x0082};
constexpr u16 k_mask_attributes = 0x85D8;  // priority, palette 0, tile $5D8
constexpr int k_mask_entries = 7;

}  // namespace

// Right after the list reset (the table is empty then). A refused DMA
// reservation leaves the mask out this frame and tries again the next.
QZ_ROUTINE(0x00F808, Spr_MaskLeftColumn, (u32* d0, u32* d1, u32* d7))
{
    if (LeftColumnMask() == 0) return;
    if (SprMaskTilesQueued() == 0) {
        *d0 = 1;
        *d1 = 8;  // budget units
        u32 a0 = 0;
        hc_DMA_Reserve(d0, u16(*d1), &a0);
        if (*d0 != 0) return;
        DmaQueueEntry& q = short_rec<DmaQueueEntry>(u16(a0));
        for (int i = 0; i < 5; ++i) q.regs[i] = k_tiles_dma[i];
        q.cmd_hi = k_tiles_dma[5];
        q.cmd_lo = k_tiles_dma[6];
        DmaWritePtr() = u16(a0 + 14);
        SprMaskTilesQueued() = 0xFF;
    }
    spr_host_cover();
    const u8 c = SprTableCountByte();
    u16 next = SprTableNext();
    for (int k = 0; k < k_mask_entries; ++k, next = u16(next + 8)) {
        SprSatEntry& e = short_rec<SprSatEntry>(next);
        e.y = u16(128 + 32 * k);
        e.size = 0x07;
        e.link = u8(c + k + 1);
        e.attributes = k_mask_attributes;
        e.x = 128;
    }
    SprTableCountByte() = u8(c + k_mask_entries);
    SprTableNext() = next;
    *d0 = c + 0x01400707u;
    *d1 = u32(k_mask_attributes) << 16 | 0x0080;
    *d7 = 0x0000FFFF;
}
