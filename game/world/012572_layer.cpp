// Map layers: the two plane layouts, the layer's set-up from a ROM map
// header, its bookkeeping moves that keep the block counters in step with
// the position, the layer-A camera step, and the animated tiles that queue
// one picture's DMA transfer into the layer's tiles every few frames.
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

// The target of a self-relative header entry: its own address plus its value.
u32 relative(u32 entry) { return entry + mem_read32(entry); }

// Plane layout: the name tables, the window of 22 x 16 blocks and the plane's
// shape in tiles.
void set_planes(u16 row_stride, u16 width, u16 height)
{
    PlaneGeometryRec& g = PlaneGeometry();
    g.plane_a = 0xC000;
    g.plane_b = 0xE000;
    g.drawn_columns = 22;
    g.drawn_rows = 16;
    g.width = width;
    g.height = height;
    g.row_stride = row_stride;
    g.size = 0x2000;
}

// Block boundaries crossed moving by d to the new position p, as
// floor(p / 16) - floor((p - d) / 16).
s16 blocks_crossed(s16 d, u16 p)
{
    if (d >= 0) return s16((u16(d) >> 4) + ((p & 15) < (d & 15) ? 1 : 0));
    const u16 m = u16(-u16(d));
    return s16(-s16(m >> 4) - ((15 - (p & 15)) < (m & 15) ? 1 : 0));
}

// A block counter moved by n, wrapped once in each direction into [0, size).
u16 wrap_once(s16 counter, s16 size)
{
    if (counter < 0) counter = s16(counter + size);
    if (counter >= size) counter = s16(counter - size);
    return u16(counter);
}

}  // namespace

QZ_ROUTINE(0x012572, Layer_SetPlanes64x64, ()) { set_planes(128, 64, 64); }

QZ_ROUTINE(0x0125A4, Layer_SetPlanes128x32, ()) { set_planes(256, 128, 32); }

// Installs an animated-tile table and its art base from a pair of
// self-relative offsets at A0, keeping the running index and countdown.
QZ_ROUTINE(0x0126D2, Layer_SetAnimTiles, (u16 d0, u32 a0, u32 a6))
{
    MapLayer& l = LayerAt(a6);
    l.tile_vram = u16(d0 << 5);
    const u32 table = relative(a0);
    l.anim_count = mem_read16(table);
    l.anim_entries = table + 2;
    l.anim_art = relative(a0 + 4);
}

// Every reload + 1 calls, the next picture of the table (the index moves
// before it is used) as one DMA queue entry; a refused reservation loses
// that picture.
QZ_ROUTINE(0x0126F2, Layer_AnimateTiles, (u16* d1, u32* d2, u32* d3, u32* d4, u16* d5, u32* a4, u32* a5, u32 a6))
{
    MapLayer& l = LayerAt(a6);
    const u16 n = l.anim_count;
    *d1 = n;
    if (n == 0) return;
    const s16 countdown = s16(l.anim_countdown - 1);
    l.anim_countdown = countdown;
    if (countdown >= 0) return;
    l.anim_countdown = s16(l.anim_reload.get());
    u16 i = u16(l.anim_index + 1);
    if (s16(i) >= s16(n)) i = 0;
    l.anim_index = i;

    const u32 entry = l.anim_entries + 6u * i;
    *a5 = entry + 6;
    const u32 source = l.anim_art + u32(s32(s16(mem_read16(entry))));
    *a4 = source;
    const u16 dest = u16(l.tile_vram + mem_read16(entry + 2));
    const u16 length = mem_read16(entry + 4);
    *d2 = (*d2 & 0xFFFF0000) | dest;
    *d3 = (*d3 & 0xFFFF0000) | length;

    *d1 = u16((length >> 5) + 1);
    u32 d0 = 1, a0 = 0;
    hc_DMA_Reserve(&d0, *d1, &a0);
    if (d0 != 0) return;

    const u32 s = source >> 1, words = length >> 1;
    *d4 = u32(0x9700 | ((s >> 16) & 0x7F)) << 16 | (0x9500 | (s & 0xFF));
    *d5 = u16(0x9600 | ((s >> 8) & 0xFF));
    *d3 = u32(0x9400 | ((words >> 8) & 0x7F)) << 16 | (0x9300 | (words & 0xFF));
    *d2 = u32(0x4000 | (dest & 0x3FFF)) << 16 | (0x0080 | ((dest >> 14) & 3));
    DmaQueueEntry& e = *at<DmaQueueEntry>(a0);
    e.regs[0] = u16(*d4 >> 16);
    e.regs[1] = u16(*d4);
    e.regs[2] = *d5;
    e.regs[3] = u16(*d3 >> 16);
    e.regs[4] = u16(*d3);
    e.cmd_hi = u16(*d2 >> 16);
    e.cmd_lo = u16(*d2);
    DmaWritePtr() = u16(a0 + 14);
}

// The camera's tracking, then the layer's pending movement set to the
// distance from the layer to the displayed view, in whole pixels.
QZ_ROUTINE(0x012790, Camera_TrackPlayersXLayerA, (u32* d1, u32* d2, u32* a6))
{
    u32 d0 = qz::flow::g_regs.d[0];
    Camera_TrackPlayersX(&d0, d1, d2);
    *a6 = k_layer_a;
    MapLayer& l = LayerA();
    l.pending_x = s16(u16(u32(ViewX()) >> 16) - l.x);
    l.pending_y = s16(u16(u32(ViewY()) >> 16) - l.y);
}

QZ_ROUTINE(0x0127D0, Layer_Init,
           (u16* d0, u16* d1, u32* d2, u16* d6, u32 a0, u32* a1, u32* a2, u32* a3, u32* a4, u32 a6))
{
    MapLayer& l = LayerAt(a6);
    l.x = 0;
    l.y = 0;
    l.pending_x = 0;
    l.pending_y = 0;
    l.tile_base = u32(*d0) * 0x10001u;
    *d6 = *d0;
    *d0 = u16(*d0 << 5);
    l.tile_vram = *d0;

    const PlaneGeometryRec& g = PlaneGeometry();
    l.plane_stride = g.row_stride.get();
    l.plane_size = g.size.get();
    l.drawn_columns = g.drawn_columns.get();
    l.drawn_rows = g.drawn_rows.get();
    const u16 pw = g.width, ph = g.height;
    l.plane_width = pw;
    l.plane_height = ph;
    l.plane_column = u16(pw - 2);
    l.plane_row = u16(ph - 2);

    *a1 = relative(a0);
    *a2 = relative(a0 + 4);
    u32 map = relative(a0 + 8);
    l.blocks = relative(a0 + 12);
    l.collision = relative(a0 + 16);
    l.shapes = relative(a0 + 20);
    const u32 anim = relative(a0 + 24);
    l.anim_count = mem_read16(anim);
    l.anim_entries = anim + 2;
    *a4 = relative(a0 + 28);
    l.anim_art = *a4;

    const u16 width = mem_read16(map), height = mem_read16(map + 2);
    map += 4;
    *a3 = map;
    l.cells = map;
    l.column = u16(width - 1);
    l.row = u16(height - 1);
    l.map_width = width;
    l.map_height = height;
    *d1 = u16(width * 2);
    l.map_stride = *d1;
    *d2 = u32(*d1) * height;
    l.map_size = u16(*d2);

    l.anim_index = 0;
    l.anim_countdown = 0;
    l.anim_reload = 0;
}

// Moves X and the column counter only: the plane is redrawn afterwards.
QZ_ROUTINE(0x01289C, Layer_MoveX, (u16 d0, u32 a6))
{
    MapLayer& l = LayerAt(a6);
    const u16 x = u16(l.x + d0);
    l.x = x;
    const s16 n = s16(l.column + blocks_crossed(s16(d0), x));
    l.column = wrap_once(n, s16(l.map_width.get()));
}

// The camera and the layer move down (or up) together.
QZ_ROUTINE(0x0128EA, Layer_MoveYWithCamera, (u16* d0, u16* d1, u16* d2, u32 a6))
{
    CameraY() = s32(u32(CameraY()) + (u32(*d0) << 16));
    hc_Layer_MoveY(d0, d1, d2, a6);
}

QZ_ROUTINE(0x0128F0, Layer_MoveY, (u16* d0, u16* d1, u16* d2, u32 a6))
{
    MapLayer& l = LayerAt(a6);
    const s16 d = s16(*d0);
    const u16 y = u16(l.y + *d0);
    l.y = y;
    *d0 = u16((d < 0 ? -u16(d) : u16(d)) & 15);
    *d1 = l.map_height;
    *d2 = wrap_once(s16(l.row + blocks_crossed(d, y)), s16(l.map_height.get()));
    l.row = *d2;
}
