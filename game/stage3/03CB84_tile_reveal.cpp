// The tile reveal: its director and flying-figure spawn stubs, the start,
// the V-int flush of queued plane B tiles, the bursts over shuffled 4 x 4
// blocks, the row-order fill, and each piece's placing and drawing.
#include <cstdio>

#include "game/motion/m68k_math.h"
#include "game/motion/motion.h"
#include "game/stage3/stage3.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/kestron_platform.h"

using m68k::set_low;
using namespace reveal;

namespace {

constexpr u32 k_spawn_boss = 0x008E58, k_op4_kill = 0x005406;
constexpr u32 k_flush_handler = 0x03CCD4, k_piece_script = 0x03CE3E;
constexpr u32 k_old_picture = 0xFFFFE096, k_new_picture = 0xFFFFE0A2;
constexpr u32 k_plane_b_table = 0xFFFFEE36;
constexpr u16 k_old_tile_base = 1226, k_new_tile_base = 0x637C;
constexpr int k_blocks_across = 9, k_patch = 5;

s16 camera_x() { return s16(camera_word(CameraX())); }
s16 camera_y() { return s16(camera_word(CameraY())); }

u16 stack_word(u32 offset) { return mem_read16(qz::flow::stack_pointer() + offset); }
void stack_pop(u32 bytes) { qz::flow::set_stack_pointer(qz::flow::stack_pointer() + bytes); }

}  // namespace

QZ_ROUTINE(0x03CB84, Stage3_SpawnRevealDirector,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d4, (void)d5, (void)d7, (void)a0, (void)a3, (void)a4, (void)a5, (void)a6;
    *a2 = 0x03CB90;
    qz::flow::jump(k_spawn_boss);
}

QZ_ROUTINE(0x03CDDE, ToyFigure_SpawnFlyer,
           (u16* d1, u16 d4, u16 d5, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d1, (void)d4, (void)d5, (void)a3, (void)a4, (void)a5, (void)a6;
    *a2 = 0x03CDEA;
    qz::flow::jump(k_spawn_boss);
}

// D0 = 0 once started; -1 (nothing set after the block state) when no
// pool block was free for the flusher.
QZ_ROUTINE(0x03CC82, Stage3_RevealInit, (u32* d0, u16* d6, u16* d7, u32* a1, u32* a6))
{
    RevealCellX() = -1;
    RevealCellY() = 0;
    RevealCursor() = u16(k_map);
    *d7 = u16(2 * k_cols * k_rows);
    hc_Mem_Clear(d6, d7, k_map);
    *d0 = hc_Rand_Next();
    RevealBlock() = u16(*d0);
    hc_VIntObj_New(d0, k_flush_handler, a1, a6);
    if (*d0 != 0) return;
    RevealFlusher() = u16(*a6);
    *d0 = 0;
}

// Sends ceil(n / 6) queued entries (at least one) and empties the list.
QZ_ROUTINE(0x03CCD4, Stage3_RevealVIntFlush, (u32 a0, u32 a1))
{
    const u16 n = RevealListLength();
    if (n == 0) return;
    u32 entry = k_list;
    for (int left = n;; left -= 6, entry += 6) {
        hw::port_write32(a0, mem_read32(entry));
        hw::port_write16(a1, mem_read16(entry + 4));
        if (left <= 6) break;
    }
    RevealListLength() = 0;
}

QZ_ROUTINE(0x03CCEC, Stage3_RevealBurst,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32 a1, u32 a3, u32 a4,
            u32 a5, u32 a6))
{
    const u16 t = u16(mem_read16(a4 + 28) - mem_read16(a4 + 30));
    mem_write16(a4 + 26, t);
    mem_write16(a4 + 28, t);

    // 21 x + 1 modulo 64 runs through all 64 residues: the 36 blocks come
    // in one fixed shuffled order.
    u16 x = RevealBlock();
    do x = u16((21 * x + 1) & 63);
    while (x > 35);
    RevealBlock() = x;

    *d0 = hc_Rand_Next();
    const u16 w = u16(4 * (x % k_blocks_across) + (*d0 & 3));
    *d0 = hc_Rand_Next();
    const u16 u = u16(4 * (x / k_blocks_across) + (*d0 & 1));

    qz::flow::push_word(u);
    qz::flow::push_word(w);
    u16 fly_d1 = u16(*d1);
    u32 a2 = 0, r3 = a3, r4 = a4, r5 = a5, r6 = a6;
    ToyFigure_SpawnFlyer(&fly_d1, u16(8 * w + camera_x() + 20), u16(8 * u + camera_y() + 20), &a2, &r3, &r4, &r5,
                         &r6);
    set_low(*d1, fly_d1);
    set_low(*d4, stack_word(0));
    set_low(*d5, stack_word(2));
    stack_pop(4);

    // The 5 x 5 cells from (w, u) row by row, stepping 1 or 2 at random.
    u16 r = u16(hc_Rand_Next() & 1);
    u16 b = r, d = 0;
    while (d < k_patch) {
        qz::flow::push_word(d);
        qz::flow::push_word(b);
        qz::flow::push_word(u);
        qz::flow::push_word(w);
        set_low(*d4, u16(w + b));
        set_low(*d5, u16(u + d));
        set_low(*d6, b);
        set_low(*d7, d);
        *d0 = r;
        u32 a0 = k_piece_script, f1 = a1, f2 = 0, f3 = a3, f4 = a4, f5 = a5, f6 = a6;
        Fx_RunScript(d0, d1, d2, d3, d4, d5, d6, d7, &a0, &f1, &f2, &f3, &f4, &f5, &f6);
        b = stack_word(4);
        d = stack_word(6);
        stack_pop(8);
        r = u16(hc_Rand_Next() & 1);
        *d0 = r;
        b = u16(b + 1 + r);
        if (b >= k_patch) {
            b = u16(b - k_patch);
            ++d;
        }
    }
    set_low(*d4, w);
    set_low(*d5, u);
    set_low(*d6, b);
    set_low(*d7, d);
}

// D0 = 1 when no unrevealed cell is left (nothing stored), else 0 with
// D4.w/D5.w the cell just given a piece.
QZ_ROUTINE(0x03CD9C, Stage3_RevealNextCell,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32 a1, u32 a2, u32 a3,
            u32* a4, u32 a5, u32* a6))
{
    s16 x = RevealCellX(), y = RevealCellY();
    u32 p = 0xFFFF0000u | RevealCursor();
    for (;;) {
        if (++x > k_cols - 1) {
            x = 0;
            *d4 = 0;
            if (++y > k_rows - 1) {
                *d4 = 0;
                *d0 = 1;
                return;
            }
        }
        const u16 cell = mem_read16(p);
        p += 2;
        if (cell == 0) break;
    }
    RevealCursor() = u16(p);
    RevealCellX() = x;
    RevealCellY() = y;
    set_low(*d4, u16(x));
    set_low(*d5, u16(y));
    u32 a0 = k_piece_script, f1 = a1, f2 = a2, f3 = a3, f5 = a5;
    Fx_RunScript(d0, d1, d2, d3, d4, d5, d6, d7, &a0, &f1, &f2, &f3, a4, &f5, a6);
    set_low(*d4, u16(x));
    set_low(*d5, u16(y));
    *d0 = 0;
}

// The piece at A5 holds its cell in +48/+52: it moves onto the cell, the
// cell is marked, the piece shows the old tile, and the new tile is queued
// for plane B. A full list refuses the tile (reported once); the cell
// stays marked.
QZ_ROUTINE(0x03CEF8, Stage3_RevealPlaceTile,
           (u16* d0, u32* d1, u32* d2, u16* d4, u16* d5, u32 a5, qz::Flags* cc))
{
    const u16 x = mem_read16(a5 + 48), y = mem_read16(a5 + 52);
    const u16 o = u16(2 * x + 256 * y);
    *d0 = o;
    *d4 = u16(8 * x + camera_x());
    *d5 = u16(8 * y + camera_y());
    mem_write16(a5 + 46, *d4);
    mem_write16(a5 + 50, *d5);
    const u32 cell = u32(2 * (x + k_cols * y));
    mem_write16(k_map + cell, 1);
    mem_write16(a5 + 18, u16(mem_read16(mem_read32(k_old_picture) + 4 + o) + k_old_tile_base));

    const u16 t = u16(mem_read16(mem_read32(k_new_picture) + 4 + cell) + k_new_tile_base);
    const u16 a = u16(mem_read16(k_plane_b_table) + o);
    const u32 command = 0x40000000u + (u32(a & 0x3FFF) << 16) + (a >> 14);
    const u16 len = RevealListLength();
    if (len + 6 <= k_list_bytes) {
        mem_write32(k_list + len, command);
        mem_write16(k_list + len + 4, t);
        RevealListLength() = u16(len + 6);
    } else {
        static bool reported = false;
        if (!reported) {
            std::fprintf(stderr, "tile reveal: tile list full, a plane B tile was dropped\n");
            reported = true;
        }
    }
    *d1 = t;
    *d2 = command;
    cc->n = (t & 0x8000) != 0;
    cc->z = t == 0;
    cc->v = cc->c = false;
}

// D4.w/D5.w = the piece's world position. The piece ends out of the
// screen's vertical window (-128 to 239) or with 60 sprites listed.
QZ_ROUTINE(0x03CF72, Stage3_RevealDrawTile,
           (u16* d0, u16* d2, u16* d4, u16* d5, u16* d6, u32* a0, u32* a1, u32 a6, qz::Flags* cc))
{
    (void)d0, (void)d2, (void)a1;
    *d4 = u16(*d4 - u16(camera_x()) + 128);
    *d5 = u16(*d5 - u16(camera_y()) + 128);
    if (*d5 > 367) {
        qz::flow::drop_return();
        return qz::flow::jump(k_op4_kill);
    }
    *d6 = SprTableCount();
    if (s8(u8(*d6)) > 59) {
        qz::flow::drop_return();
        return qz::flow::jump(k_op4_kill);
    }
    const u32 e = 0xFFFF0000u | SprTableNext();
    const u8 link = u8(u8(*d6) + 1);
    SprSatEntry* s = at<SprSatEntry>(e);
    s->y = *d5;
    s->size = u8(*d6 >> 8);
    s->link = link;
    s->attributes = mem_read16(a6 + 18);
    s->x = *d4;
    SprTableCountByte() = link;
    SprTableNext() = u16(SprTableNext() + 8);
    *a0 = e + 8;
    *d6 = u16((*d6 & 0xFF00) | link);
    cc->n = (link & 0x80) != 0;
    cc->z = link == 0;
    cc->v = cc->c = false;
}
