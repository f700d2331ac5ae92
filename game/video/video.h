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
// Counts down once per V-int while the level is away from its target; the
// level steps when it goes below 0.
inline qz::mem<s8>& FadeDelay() { return *at<qz::mem<s8>>(0xFFF4BF); }
// Non-zero: the next V-int of a running white flash fills CRAM with white.
inline qz::mem<u8>& FlashWhitePending() { return *at<qz::mem<u8>>(0xFFF4C0); }
// V-ints left in a white flash (0: none).
inline qz::mem<u8>& FlashCount() { return *at<qz::mem<u8>>(0xFFF4C1); }
// Non-zero: the scene uses shadow/highlight.
inline qz::mem<u8>& ShadowHilite() { return *at<qz::mem<u8>>(0xFFF4C2); }

// The global tint, moving toward its target as the fade level does.
inline qz::mem<u8>& TintDelayReload() { return *at<qz::mem<u8>>(0xFFF4C3); }
inline qz::mem<s8>& TintDelay() { return *at<qz::mem<s8>>(0xFFF4C4); }
inline qz::mem<s8>& TintTarget() { return *at<qz::mem<s8>>(0xFFF4C5); }
inline qz::mem<s8>& TintLevel() { return *at<qz::mem<s8>>(0xFFF4C6); }

// Per palette line: the red, green and blue tints added to the fade level,
// and a flag that has the next fade step recompute the line.
struct LineTintRec {
    qz::mem<s8> red, green, blue;
    qz::mem<u8> changed;
};
static_assert(sizeof(LineTintRec) == 4);
inline LineTintRec* LineTint() { return at<LineTintRec>(0xFFF4C7); }
// Per palette line: the levels it was last computed with, and $FF when the
// last fade step recomputed it (the next upload sends it).
struct LineAppliedRec {
    qz::mem<s8> red, green, blue;
    qz::mem<u8> dirty;
};
static_assert(sizeof(LineAppliedRec) == 4);
inline LineAppliedRec* LineApplied() { return at<LineAppliedRec>(0xFFF4D7); }

// The four palette lines of 16 colour words: as scenes load them, and as
// the fade and tints make them (what the V-int sends to CRAM).
inline constexpr u32 k_pal_source = 0xFFE0D2;
inline constexpr u32 k_pal_faded = 0xFFE152;
inline qz::mem<u16>* PalSource() { return at<qz::mem<u16>>(k_pal_source); }
inline qz::mem<u16>* PalFaded() { return at<qz::mem<u16>>(k_pal_faded); }

// The ROM's brightness tables (red, green, blue): the word at table + level
// + 2c is channel value c at that level, in the channel's place.
inline constexpr u32 k_bright_red = 0x00A6A8, k_bright_green = 0x00A728, k_bright_blue = 0x00A7A8;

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
// The per-line horizontal scroll values of planes A and B, 224 lines each,
// sent by the line-by-line scroll upload (mode 12).
inline constexpr u32 k_line_scroll_a = 0xFFFFE1D2, k_line_scroll_b = 0xFFFFE392;
inline constexpr int k_screen_lines = 224;
inline qz::mem<u16>* LineScrollA() { return at<qz::mem<u16>>(k_line_scroll_a); }
inline qz::mem<u16>* LineScrollB() { return at<qz::mem<u16>>(k_line_scroll_b); }

// The job scripts' 16 buffer pointers.
inline qz::mem<u32>* Vm6BufPtrs() { return at<qz::mem<u32>>(0xFFE092); }
