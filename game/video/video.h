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

// The job scripts' state: where a parked job goes on, the routine the
// frame end runs for it, and the state of its split transfers, row jobs,
// sprite bank set-up and layer redraw.
struct Vm6StateRec {
    qz::mem<u32> script;            // $FFE036 where the parked job resumes
    qz::mem<u32> hook;              // $FFE03A run at the frame end; 0 = none
    qz::mem<u32> dma_source;        // $FFE03E next chunk of a split transfer
    qz::mem<u16> dma_dest;          // $FFE042 its video-memory address
    qz::mem<u16> dma_tiles;         // $FFE044 32-byte tiles still to queue
    qz::mem<u16> job_handle;        // $FFE046 the row job's V-int object
    qz::mem<u16> row_word;          // $FFE048 cell written (clear) or added (blit)
    qz::mem<u32> src_stride;        // $FFE04A blit: bytes from one source row to the next
    qz::mem<u16> row_cells;         // $FFE04E cells per row, less 1
    qz::mem<s16> rows_left;         // $FFE050 rows still to write, less 1
    qz::mem<u32> row_cmd;           // $FFE052 VRAM-write command of the next row
    qz::mem<u32> src_row;           // $FFE056 blit: the next row's first source cell
    qz::mem<u16> bank_base;         // $FFE05A residency base word of a frame bank
    qz::mem<u32> redraw_layer;      // $FFE05C the layer being redrawn
    qz::mem<s16> redraw_count;      // $FFE060 columns still to queue
    qz::mem<u16> redraw_column;     // $FFE062 the layer's map column before the redraw
    qz::mem<u16> redraw_plane_col;  // $FFE064 and its plane cell column
};
static_assert(sizeof(Vm6StateRec) == 0xFFE066 - 0xFFE036);
inline constexpr u32 k_vm6_state = 0xFFE036;
inline Vm6StateRec& Vm6State() { return *at<Vm6StateRec>(k_vm6_state); }
// $FF while a job runs or is parked; 0 = no job.
inline qz::mem<u8>& Vm6Busy() { return *at<qz::mem<u8>>(0xFFF4BA); }
// The job scripts' 16 buffer pointers.
inline constexpr u32 k_vm6_buf_ptrs = 0xFFE092;
inline qz::mem<u32>* Vm6BufPtrs() { return at<qz::mem<u32>>(k_vm6_buf_ptrs); }
// A DMA block of the job scripts: its length in bytes, then the bytes.
struct Vm6DmaBlock {
    qz::mem<u16> length;
};
// A cell map of the job scripts: width and height in cells, then the
// name-table words row by row.
struct Vm6CellMap {
    qz::mem<u16> width;
    qz::mem<u16> height;
};

// Reading a job script: words and longs at A6, which advances past them;
// a buffer slot operand (a byte offset into Vm6BufPtrs, not bounded); an
// entry of a data blob, found through the self-relative long at its base
// plus the entry offset.
inline u16 vm6_word(u32& a6)
{
    const u16 w = mem_read16(a6);
    a6 += 2;
    return w;
}
inline u32 vm6_long(u32& a6)
{
    const u32 v = mem_read32(a6);
    a6 += 4;
    return v;
}
inline u32 vm6_slot_address(u16 offset) { return 0xFFFF0000u + (k_vm6_buf_ptrs & 0xFFFF) + u32(s32(s16(offset))); }
inline u32 vm6_slot(u16 offset) { return mem_read32(vm6_slot_address(offset)); }
inline u32 vm6_entry(u32 base, u16 offset)
{
    const u32 p = base + u32(s32(s16(offset)));
    return p + mem_read32(p);
}
