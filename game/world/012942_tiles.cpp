// Tile streaming: the columns and rows of blocks that a layer's window
// takes in as it crosses block boundaries, queued as name-table write
// segments in the tile queue, and the queue's writer that the V-int sends
// to the video chip. Within a segment only the first address is a full
// two-word command; every later entry sends just the first command word,
// which keeps the upper address bits of the segment's command.
#include "game/framework/framework.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/kestron_platform.h"

namespace {

constexpr u32 k_queue_column = 0x012A84;
constexpr u32 k_step_x = 0x012A30, k_step_y = 0x012B74;
constexpr int k_writer_entries = 44;  // the longest run: one row

// Takes at most 16 px of one axis's pending movement into its position,
// D1.w = the step (0 with nothing pending); true when the step crossed a
// block boundary.
bool step_axis(qz::mem<s16>& pending, qz::mem<u16>& position, u32* d1)
{
    const s16 p = pending;
    const s16 step = p > 16 ? 16 : (p < -16 ? -16 : p);
    *d1 = (*d1 & 0xFFFF0000) | u16(step);
    if (p == 0) return false;
    pending = s16(p - step);
    const u16 to = u16(position + step);
    position = to;
    const u16 in_block = to & 15;
    return p > 0 ? in_block < u16(step) : (15 - in_block) < -step;
}

// Corrected once in each direction into [0, size).
s16 wrap_once(s16 v, s16 size)
{
    if (v < 0) v = s16(v + size);
    if (v >= size) v = s16(v - size);
    return v;
}

// The shape of one block loop: how the map read address and the name-table
// control word move from block to block.
struct CellWalk {
    s16 map_step;        // added per block
    bool post_increment; // +2 before the map step
    s16 map_wrap;        // taken off when the edge counter runs out
    u16 edge_reload;     // blocks to the next edge after a wrap
    u16 tile_row_step;   // top pair to bottom pair
    u16 next_block_step; // bottom pair to the next block's top pair
};

// The registers the block loop works in.
struct CellState {
    u32 map;      // A2 the map read address
    u32 blocks;   // A3 the block table
    u32 out;      // A0 the write position
    u32 base;     // D5 the tile base pair
    u32 bottom;   // D1 the last bottom pair
    u16 control;  // D2 the running control word
    u16 fixed;    // D3 write code and plane base (and row start for rows)
    u16 mask;     // D4
    u16 edge;     // D6 blocks before the map's edge
    u16 left;     // D7 blocks still to do, minus one
};

void put16(u32& out, u16 v)
{
    mem_write16(out, v);
    out += 2;
}

void put32(u32& out, u32 v)
{
    mem_write32(out, v);
    out += 4;
}

// Two entries per block: its top pair at the running control word's
// address, its bottom pair one plane row lower.
void queue_cells(CellState& s, const CellWalk& w)
{
    for (;;) {
        const u32 block = s.blocks + u32(s32(s16(mem_read16(s.map))));
        const u32 top = mem_read32(block) + s.base;
        s.bottom = mem_read32(block + 4) + s.base;
        put32(s.out, top);
        s.control = u16(s.control + w.tile_row_step);
        put16(s.out, s.control);
        put32(s.out, s.bottom);
        s.control = u16(s.fixed | (u16(s.control + w.next_block_step) & s.mask));
        if (w.post_increment) s.map += 2;
        s.map += u32(s32(w.map_step));
        if (--s.edge == 0) {
            s.map -= u32(s32(w.map_wrap));
            s.edge = w.edge_reload;
        }
        if (s.left-- == 0) return;
        put16(s.out, s.control);
    }
}

// A segment of `blocks` blocks from the map read address to the name-table
// address a, appended at TileQueuePtr.
void queue_segment(CellState& s, u16 blocks, u16 a, u16 mask, const CellWalk& w)
{
    const u16 w1 = u16(0x4000 | (a & 0x3FFF));
    s.out = TileQueuePtr();
    put16(s.out, u16(-s16(blocks * 8)));
    put16(s.out, w1);
    put16(s.out, u16(a >> 14));
    s.control = w1;
    s.mask = mask;
    s.fixed = u16(w1 & ~mask);
    s.left = u16(blocks - 1);
    queue_cells(s, w);
    TileQueuePtr() = s.out;
}

[[noreturn]] void bad_count(u16 count)
{
    qz::fatal("tile queue: count word $%04X lands outside the unrolled writer", count);
}

// Only 0, -4, ..., -176 enter the writer's run.
void check_count(u16 count)
{
    const s16 c = s16(count);
    if (c > 0 || (c & 3) != 0 || c < -4 * k_writer_entries) bad_count(count);
}

void write_run(int n, u32 a0, u32 a1, u32* a3)
{
    for (int i = 0; i < n; ++i) {
        hw::port_write16(a0, mem_read16(*a3));
        hw::port_write32(a1, mem_read32(*a3 + 2));
        *a3 += 6;
    }
}

// The segments after the first, up to the zero count word.
void write_entries(u32 a0, u32 a1, u32* a3)
{
    for (;;) {
        const u16 count = mem_read16(*a3);
        *a3 += 2;
        if (count == 0) return;
        hw::port_write16(a0, mem_read16(*a3));
        *a3 += 2;
        check_count(count);
        write_run(-s16(count) / 4, a0, a1, a3);
    }
}

}  // namespace

// Redraws the whole window column by column, each column written out at
// once; the counters end as they began.
QZ_ROUTINE(0x012942, Layer_DrawScreen, (u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* a3, u32* a4, u32 a6))
{
    MapLayer& l = LayerAt(a6);
    const u16 column = l.column, plane_column = l.plane_column;
    const u16 n = l.drawn_columns;
    for (u16 i = 0; i < n; ++i) {
        u32 d1 = 0, d3l = 0, a0 = 0, a2 = 0;
        u16 d2w = 2, d4w = 0, d6w = 0, d7w = 0;
        hc_Layer_QueueColumn(1, &d1, &d2w, &d3l, &d4w, d5, &d6w, &d7w, &a0, &a2, a3, a6);
        *d2 = (*d2 & 0xFFFF0000) | d2w;
        *d3 = d3l;
        *d4 = (*d4 & 0xFFFF0000) | d4w;
        *d6 = (*d6 & 0xFFFF0000) | d6w;
        u16 d0 = 0;
        hc_Layer_FlushTileQueue(&d0, k_vdp_control, k_vdp_data, a3, a4);
    }
    l.plane_column = plane_column;
    l.column = column;
}

// At most 16 px of each axis's pending movement, horizontal first.
QZ_ROUTINE(0x012A28, Layer_ScrollStep, ())
{
    qz::flow::call(k_step_x);
    qz::flow::jump(k_step_y);
}

QZ_ROUTINE(0x012A30, Layer_ScrollStepX, (u32* d0, u32* d1, u32* d2, u32* d3, u32 a6))
{
    MapLayer& l = LayerAt(a6);
    const s16 p = l.pending_x;
    if (!step_axis(l.pending_x, l.x, d1)) return;
    // Right: the column entering 21 blocks (42 tiles) past the new leftmost
    // one; left: the new leftmost column itself.
    const bool right = p > 0;
    *d0 = right ? 1 : 0xFFFFFFFF;
    *d1 = right ? 21 : 0;
    *d2 = right ? 2 : 0xFFFFFFFE;
    *d3 = right ? 42 : 0;
    qz::flow::jump(k_queue_column);
}

// Steps the column counter by D0.w and queues the window's 16 blocks of map
// column counter + D1.w at plane tile column (stepped by D2.w) + D3.w.
QZ_ROUTINE(0x012A84, Layer_QueueColumn,
           (u16 d0, u32* d1, u16* d2, u32* d3, u16* d4, u32* d5, u16* d6, u16* d7, u32* a0, u32* a2, u32* a3,
            u32 a6))
{
    MapLayer& l = LayerAt(a6);
    const s16 width = s16(l.map_width.get()), pw = s16(l.plane_width.get());
    const s16 n = wrap_once(s16(l.column + d0), width);
    l.column = u16(n);
    s16 m = s16(n + s16(*d1));
    while (m < 0) m = s16(m + width);
    while (m >= width) m = s16(m - width);

    CellState s{};
    const u32 row_offset = u32(l.row) * l.map_stride;
    s.map = l.cells + u32(s32(s16(u16(row_offset + 2u * u16(m)))));
    s.blocks = l.blocks;
    const s16 q = wrap_once(s16(l.plane_column + s16(*d2)), pw);
    l.plane_column = u16(q);
    const s16 t = wrap_once(s16(q + s16(*d3)), pw);
    const u32 plane_offset = u32(l.plane_row) * l.plane_stride;
    const u16 a = u16(plane_offset + u16(l.name_table + 2 * t));
    s.base = l.tile_base;
    s.edge = u16(l.map_height - l.row);
    const CellWalk walk{s16(l.map_stride.get()), false, s16(l.map_size.get()), l.map_height, l.plane_stride,
                        l.plane_stride};
    queue_segment(s, l.drawn_rows, a, u16(l.plane_size - 1), walk);

    *d1 = s.bottom;
    *d2 = s.control;
    *d3 = (plane_offset & 0xFFFF0000) | s.fixed;
    *d4 = s.mask;
    *d5 = s.base;
    *d6 = s.edge;
    *d7 = s.left;
    *a0 = s.out;
    *a2 = s.map;
    *a3 = s.blocks;
}

// The vertical step: the row entering at the window's bottom (moving down)
// or top (moving up), 22 blocks from the column counter across.
QZ_ROUTINE(0x012B74, Layer_ScrollStepY,
           (u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a2, u32* a3, u32 a6))
{
    MapLayer& l = LayerAt(a6);
    const s16 p = l.pending_y;
    if (!step_axis(l.pending_y, l.y, d1)) return;
    const bool down = p > 0;
    const s16 height = s16(l.map_height.get()), ph = s16(l.plane_height.get());
    const s16 n = wrap_once(s16(l.row + (down ? 1 : -1)), height);
    l.row = u16(n);
    s16 m = s16(n + (down ? 15 : 0));
    while (m < 0) m = s16(m + height);
    while (m >= height) m = s16(m - height);

    CellState s{};
    const u16 column_offset = u16(l.column * 2);
    *d1 = (*d1 & 0xFFFF0000) | column_offset;
    s.map = l.cells + u32(s32(s16(u16(u32(u16(m)) * l.map_stride + column_offset))));
    s.blocks = l.blocks;
    const s16 q = wrap_once(s16(l.plane_row + (down ? 2 : -2)), ph);
    l.plane_row = u16(q);
    const s16 r = wrap_once(s16(q + (down ? 30 : 0)), ph);
    const u32 plane_offset = u32(u16(r)) * l.plane_stride;
    const u16 a = u16(plane_offset + u16(l.name_table + 2 * l.plane_column));
    s.base = l.tile_base;
    s.edge = u16(l.map_width - l.column);
    const CellWalk walk{0, true, s16(l.map_stride.get()), l.map_width, l.plane_stride, 4};
    queue_segment(s, l.drawn_columns, a, u16(l.plane_stride - 1), walk);

    *d1 = s.bottom;
    *d2 = (plane_offset & 0xFFFF0000) | s.control;
    *d3 = (*d3 & 0xFFFF0000) | s.fixed;
    *d4 = (*d4 & 0xFFFF0000) | s.mask;
    *d5 = s.base;
    *d6 = (*d6 & 0xFFFF0000) | s.edge;
    *d7 = (*d7 & 0xFFFF0000) | s.left;
    *a0 = s.out;
    *a2 = s.map;
    *a3 = s.blocks;
}

// The V-int object: a V-int taken inside a frame leaves the queue for the
// next one.
QZ_ROUTINE(0x012CBE, Layer_FlushTileQueueIfIdle, (u16* d0, u32 a0, u32 a1, u32* a3, u32* a4))
{
    if (FrameBusy() != 0) return;
    hc_Layer_FlushTileQueue(d0, a0, a1, a3, a4);
}

QZ_ROUTINE_R(0x012CC6, Layer_ResetTileQueue, (), u32, a4)
{
    const u32 end = TileQueuePtr();
    if (end != 0) mem_write16(end, 0);
    TileQueuePtr() = k_tile_queue;
    TileQueue()[0] = 0;
    return end;
}

// Ends the queue, empties it for new segments and writes the old ones out
// from the buffer.
QZ_ROUTINE(0x012CDA, Layer_FlushTileQueue, (u16* d0, u32 a0, u32 a1, u32* a3, u32* a4))
{
    *a3 = k_tile_queue;
    *d0 = TileQueue()[0];
    if (*d0 == 0) return;
    *a4 = TileQueuePtr();
    mem_write16(*a4, 0);
    TileQueuePtr() = k_tile_queue;
    TileQueue()[0] = 0;
    *a3 += 2;
    hc_Layer_WriteTilesStart(*d0, a0, a1, a3);
}

// A full run of 44 entries, then the segments that follow.
QZ_ROUTINE(0x012D06, Layer_WriteTiles, (u32 a0, u32 a1, u32* a3))
{
    write_run(k_writer_entries, a0, a1, a3);
    write_entries(a0, a1, a3);
}

// A3 at a segment's first command word, D0.w its count.
QZ_ROUTINE(0x012DBA, Layer_WriteTilesStart, (u16 d0, u32 a0, u32 a1, u32* a3))
{
    hw::port_write16(a0, mem_read16(*a3));
    *a3 += 2;
    check_count(d0);
    write_run(-s16(d0) / 4, a0, a1, a3);
    write_entries(a0, a1, a3);
}

QZ_ROUTINE(0x012DC0, Layer_WriteTilesEnd, ()) {}
