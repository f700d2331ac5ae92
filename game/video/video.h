// The video pipeline's shared names: the video chip's ports, the cell that
// blank plane areas show, and the work-RAM variables of the fades, the DMA
// queue, the sprite output, the scroll upload and the job scripts.
#pragma once
#include "runtime/game_mem.h"
#include "runtime/qz_types.h"

inline constexpr u32 k_vdp_data = 0xC00000;
inline constexpr u32 k_vdp_control = 0xC00004;

// Tile $05FC, palette 0, no flip, low priority: every plane cell a scene
// does not draw.
inline constexpr u16 k_blank_cell = 0x05FC;

// Fades: brightness levels from -14 (black) through 0 (normal) to +14
// (white).
inline qz::mem<s8>& FadeTarget() { return *at<qz::mem<s8>>(0xFFF702); }
inline qz::mem<s8>& FadeLevel() { return *at<qz::mem<s8>>(0xFFF703); }
// The level of the palette the last V-int sent.
inline qz::mem<s8>& FadeShownLevel() { return *at<qz::mem<s8>>(0xFFF704); }
// V-ints between two fade steps, less one.
inline qz::mem<u8>& FadeDelayReload() { return *at<qz::mem<u8>>(0xFFF4BE); }
// Non-zero: the scene uses shadow/highlight.
inline qz::mem<u8>& ShadowHilite() { return *at<qz::mem<u8>>(0xFFF4C2); }

// The DMA queue: 40 entries a frame of seven control-port words each, with
// a per-frame budget of transfer words; refilled by the frame's writers,
// sent by the V-int, emptied by the next reset.
struct DmaQueueEntry {
    qz::mem<u16> regs[5];  // five $93xx-$97xx register writes, in the writer's order
    qz::mem<u16> cmd_hi;   // the DMA command
    qz::mem<u16> cmd_lo;   // its second word starts the transfer
};
static_assert(sizeof(DmaQueueEntry) == 14);
inline constexpr int k_dma_queue_slots = 40;
inline constexpr u32 k_dma_queue_entries = 0xFF991C;
inline DmaQueueEntry* DmaQueue() { return at<DmaQueueEntry>(k_dma_queue_entries); }
// A command long that transfers started directly build and send from here.
inline qz::mem<u32>& DmaCmdScratch() { return *at<qz::mem<u32>>(0xFF9910); }
// Transfer words the DMA queue allows per frame.
inline qz::mem<u16>& DmaBudget() { return *at<qz::mem<u16>>(0xFF9914); }
// Budget words still free this frame; negative when spent.
inline qz::mem<s16>& DmaBudgetLeft() { return *at<qz::mem<s16>>(0xFF9916); }
// Entries still free this frame.
inline qz::mem<s16>& DmaFreeSlots() { return *at<qz::mem<s16>>(0xFF9918); }
// Short address of the next entry to fill.
inline qz::mem<u16>& DmaWritePtr() { return *at<qz::mem<u16>>(0xFF991A); }

// The window of the clipped direct sprite output.
struct SprClipWindowRec {
    qz::mem<u16> y_limit, y_add, x_limit, x_add;
};
static_assert(sizeof(SprClipWindowRec) == 8);
inline SprClipWindowRec& SprClipWindow() { return *at<SprClipWindowRec>(0xFF9B4C); }
// Non-zero: sprites are masked down the left screen column every frame.
inline qz::mem<u8>& LeftColumnMask() { return *at<qz::mem<u8>>(0xFFF4E8); }

// The scroll upload's mode (8: whole-plane scroll).
inline qz::mem<u16>& ScrollMode() { return *at<qz::mem<u16>>(0xFFE55A); }

// The job scripts' 16 buffer pointers.
inline qz::mem<u32>* Vm6BufPtrs() { return at<qz::mem<u32>>(0xFFE092); }
