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
// $FF once the mask's tiles are queued for upload (once a scene).
inline qz::mem<u8>& SprMaskTilesQueued() { return *at<qz::mem<u8>>(0xFFF4E9); }

// The scroll upload's mode (8: whole-plane scroll): a byte offset into the
// upload's two branch tables, a multiple of 4.
inline qz::mem<u16>& ScrollMode() { return *at<qz::mem<u16>>(0xFFE55A); }
// The per-line horizontal scroll values of planes A and B, 224 lines each,
// sent by the line-by-line scroll upload (mode 12); the first table also
// serves as 224 interleaved A, B pairs.
inline constexpr u32 k_line_scroll_a = 0xFFFFE1D2, k_line_scroll_b = 0xFFFFE392;
inline constexpr int k_screen_lines = 224;
inline qz::mem<u16>* LineScrollA() { return at<qz::mem<u16>>(k_line_scroll_a); }
inline qz::mem<u16>* LineScrollB() { return at<qz::mem<u16>>(k_line_scroll_b); }
// Mode 4: the scene's own upload routine (low 24 bits).
inline qz::mem<u32>& ScrollCustomFn() { return *at<qz::mem<u32>>(0xFFE55C); }
// The column vertical scroll words.
inline constexpr u32 k_column_scroll = 0xFF9000;

// The H-int raster: two tables of 224 vertical scroll words (each $40 into
// its page, which the handler's stop rule needs), the one shown and the one
// being filled (short addresses), the VSRAM command of the rewritten word,
// and the handler image copied from ROM, which patches its table pointer
// (+2) and its page state (+13) as it runs.
inline constexpr u32 k_raster_table_0 = 0xFF9040;
inline constexpr u32 k_raster_table_1 = 0xFF9240;
inline qz::mem<u16>& RasterCurrent() { return *at<qz::mem<u16>>(0xFFE552); }
inline qz::mem<u16>& RasterNext() { return *at<qz::mem<u16>>(0xFFE554); }
inline qz::mem<u32>& RasterVsramCmd() { return *at<qz::mem<u32>>(0xFFE556); }
inline constexpr u32 k_raster_code = 0xFFE560;
inline constexpr u32 k_raster_rom = 0x00B20C;
inline constexpr int k_raster_code_bytes = 76;
inline qz::mem<u16>& RasterPointer() { return *at<qz::mem<u16>>(k_raster_code + 2); }
inline qz::mem<u8>& RasterPageState() { return *at<qz::mem<u8>>(k_raster_code + 13); }

// The triangle drawer's vertices (x, y pairs), the lines of the 224 it has
// still to write, and a disc's half-widths per row from its top.
struct TriVertex {
    qz::mem<s16> x, y;
};
static_assert(sizeof(TriVertex) == 4);
inline TriVertex* TriVertices() { return at<TriVertex>(0xFFE5F8); }
inline qz::mem<s16>& SpanLinesLeft() { return *at<qz::mem<s16>>(0xFFE604); }
inline constexpr u32 k_circle_table = 0xFFFFE606;

// The 3D kit's transform record: three angles (bits 1-9 count), a
// translation and the rotation matrix built from the angles.
struct Rot3D {
    struct Angle {
        qz::mem<u16> value, unused;
    } angle[3];
    qz::mem<s32> t[3];
    qz::mem<s16> m[3][3];  // m[row][column]: rows give x, y, z
};
static_assert(sizeof(Rot3D) == 42);
// The ROM's sine words, 2 angle units each, 15 fraction bits; the cosine
// is read a quarter turn on, past the period's end.
inline constexpr u32 k_sine_base = 0x059B22;

// The 68000's DIVS.W: quotient (toward zero) in the low word and remainder
// in the high word; a quotient that does not fit leaves the dividend.
// The divisor is never 0 here (the callers test it).
inline u32 divs_w(u32 dividend, s16 divisor)
{
    const long long q = (long long)s32(dividend) / divisor;
    if (q < -32768 || q > 32767) return dividend;
    const s32 r = s32(dividend) % divisor;
    return u32(u16(r)) << 16 | u16(q);
}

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

// A short address: a work-RAM address as its low word, read back by sign
// extension ($8000-$FFFF stand for $FFFF8000-$FFFFFFFF).
inline u32 short_addr(u16 word) { return u32(s32(s16(word))); }
// The typed record at a short address; a short address of 0 ends the run
// through the accessors' null-reference fatal rather than reaching a null
// record. It is reached through the first view of work RAM, so that a
// record starting near $FFFF wraps to the start of RAM as the 68000 reads
// it.
template <class T>
inline T& short_rec(u16 word)
{
    if (word == 0) mem_read8(0);
    return *at<T>(0xFF0000u | word);
}

// The art cache: blocks of 16 tiles of sprite art in video memory, handed
// to arts (entries) and taken back. The three tables are rings of 128 words
// filling one 256-byte page each; their pointers advance in the low byte.
struct ArtCacheEntry {
    qz::mem<s8> users;     // 0: no user (free, or released with its art kept); -k: k users
    qz::mem<u8> blocks;    // blocks the art occupies (1-12)
    qz::mem<u16> ring;     // the release-ring slot naming this entry, or 0
    qz::mem<u16> owner;    // the residency word that points to this entry
    qz::mem<u16> tiles[12];  // tile numbers of the blocks, in chunk order
};
static_assert(sizeof(ArtCacheEntry) == 30);
struct ArtCacheState {
    qz::mem<u16> ring_write;       // ArtRingWrite: the slot the next released entry goes into
    qz::mem<u16> ring_read;        // ArtRingRead: the slot the next eviction looks at
    qz::mem<u16> entry_tab_write;  // ArtEntryTabWrite
    qz::mem<u16> entry_tab_read;   // ArtEntryTabRead
    qz::mem<u16> block_tab_write;  // ArtBlockTabWrite
    qz::mem<u16> block_tab_read;   // ArtBlockTabRead
    qz::mem<u8> blocks_avail;      // ArtBlocksAvail: fresh blocks plus those of released arts
    qz::mem<u8> blocks_fresh;      // ArtBlocksFresh: blocks in the block table
    qz::mem<u8> entries_avail;     // ArtEntriesAvail: free entries plus released ones
    qz::mem<u8> entries_free;      // ArtEntriesFree: entries in the free-entry table
};
static_assert(sizeof(ArtCacheState) == 16);
inline constexpr u32 k_art_cache_state = 0xFFA764;
inline ArtCacheState& ArtCache() { return *at<ArtCacheState>(k_art_cache_state); }
// The tile number the next block added gets.
inline qz::mem<u16>& ArtNextTile() { return *at<qz::mem<u16>>(0xFFAD50); }
inline constexpr u32 k_art_residency = 0xFF8000;  // residency words, to $FF8CFF
inline constexpr u32 k_art_residency_bytes = 0xD00;
inline constexpr u32 k_art_block_table = 0xFF8D00;
inline constexpr u32 k_art_entry_table = 0xFF8E00;
inline constexpr u32 k_art_release_ring = 0xFF8F00;
inline constexpr u32 k_art_entries = 0xFFA774;
inline constexpr int k_art_entry_count = 50;
inline constexpr u16 k_art_first_tile = 95;
// A ring pointer advanced by one word, wrapping within its page.
inline u16 art_ring_next(u16 p) { return u16((p & 0xFF00) | ((p + 2) & 0xFF)); }

// Sprite frames: a frame word w names the record at ROM $1DDB60 + w when
// w >= 0 and at work RAM $FFA764 + w when w < 0.
struct SprFrame {
    qz::mem<u16> residency;  // short address of the residency word
    qz::mem<u32> pieces;     // the piece list: count - 1, then SprPiece records
    qz::mem<u32> art;        // the ArtDesc
};
static_assert(sizeof(SprFrame) == 10);
struct SprPiece {
    qz::mem<s16> y_flipped, y, x_flipped, x;
    qz::mem<u16> size;  // the chip's size in the high byte
    qz::mem<u8> block;  // byte offset of the piece's block among the entry's tiles
    qz::mem<u8> tile;   // tile offset inside the block
};
static_assert(sizeof(SprPiece) == 12);
// An art's head; its chunk codes and tile data follow.
struct ArtDesc {
    qz::mem<u16> size;    // transfer words charged for an upload (plus one per chunk)
    qz::mem<u16> chunks;  // one chunk a block, one DMA entry each
};
static_assert(sizeof(ArtDesc) == 4);
inline constexpr u32 k_rom_frames = 0x1DDB60;
inline constexpr u32 k_ram_frames = 0xFFFFA764;
inline u32 spr_frame_address(u16 word)
{
    const s32 w = s16(word);
    return w >= 0 ? k_rom_frames + u32(w) : k_ram_frames + u32(w);
}
// The ROM tables of the uploads: per chunk code the two DMA length words,
// per block tile number the VRAM write command.
inline constexpr u32 k_art_length_table = 0x0080D0;
inline constexpr u32 k_art_block_cmd_table = 0x0080B5;

// The sprite list: front, depth (sorted by key) and back entries of one
// frame, in 18-byte slots whose last 12 bytes are the sprite node.
struct SprListNode {
    qz::mem<u16> link;        // the next entry's slot; $FFFA and up end the list
    qz::mem<s16> x, y;
    qz::mem<u16> attributes;
    qz::mem<u32> frame;       // the SprFrame record
};
static_assert(sizeof(SprListNode) == 12);
struct SprListSlot {
    qz::mem<u16> key;   // key nodes: the group's depth key
    qz::mem<u16> next;  // key nodes: the key node with the next lower key
    qz::mem<u16> tail;  // key nodes: the node of the group's last entry
    SprListNode node;
};
static_assert(sizeof(SprListSlot) == 18);
inline constexpr int k_sprite_slots = 80;
inline qz::mem<u8>& SpriteSlotsLeft() { return *at<qz::mem<u8>>(0xFFF4AE); }
inline qz::mem<u16>& SprSortedPool() { return *at<qz::mem<u16>>(0xFF9DDC); }
inline qz::mem<u16>& SprFrontPool() { return *at<qz::mem<u16>>(0xFF9DDE); }
inline constexpr u16 k_spr_list_head = 0x9DE0, k_spr_list_sentinel = 0x9DF2;
inline constexpr u16 k_spr_slots_first = 0x9E04, k_spr_slots_end = 0xA3A4;
inline SprListSlot& SprListHead() { return *at<SprListSlot>(0xFF9DE0); }
inline SprListSlot& SprListSentinel() { return *at<SprListSlot>(0xFF9DF2); }
// The RAM sprite table: up to 80 chip sprite entries, sent to VRAM 0 once a
// frame; its write pointer and its entry count (the low byte; the high byte
// stays 0).
struct SprSatEntry {
    qz::mem<u16> y;      // screen line + 128
    qz::mem<u8> size;    // width - 1 in bits 3-2, height - 1 in bits 1-0 (tiles)
    qz::mem<u8> link;    // the next entry drawn; 0 ends the table
    qz::mem<u16> attributes;
    qz::mem<u16> x;      // screen pixel + 128
};
static_assert(sizeof(SprSatEntry) == 8);
inline constexpr u16 k_spr_table = 0x9B56;
inline constexpr int k_spr_table_entries = 80;
inline SprSatEntry* SprTable() { return at<SprSatEntry>(0xFF0000u | k_spr_table); }
inline qz::mem<u16>& SprTableNext() { return *at<qz::mem<u16>>(0xFF9B54); }
inline qz::mem<u16>& SprTableCount() { return *at<qz::mem<u16>>(0xFF9DD6); }
inline qz::mem<u8>& SprTableCountByte() { return *at<qz::mem<u8>>(0xFF9DD7); }
// Added to every sprite node's position by the table build: 32 minus the
// view's whole pixels, written by the camera's view update.
inline qz::mem<s16>& SprOriginX() { return *at<qz::mem<s16>>(0xFF9DD8); }
inline qz::mem<s16>& SprOriginY() { return *at<qz::mem<s16>>(0xFF9DDA); }

// One use of the art in an entry given back: users + 1; the last use puts
// the entry's blocks and the entry back among the available ones and, when
// no release-ring slot names it yet, pushes it on the ring. Scratch is the
// register the routine counts in: its low byte takes the block count, then
// its low word the slot pushed to.
struct ArtReleased {
    int code;       // 1: users remain; 2: there was no user (set back to 0); 0: the last use went
    bool pushed;    // a ring slot was written
    u16 slot;       // that slot
};
ArtReleased art_release_use(u16 entry, u16* scratch);
