// The block-map mover: a probe point moved through layer A's block map one
// pixel at a time on a line stepped like Bresenham's, each axis stopped at
// the first pixel its mask finds solid. A vertical stop with horizontal
// movement left hands the rest to the floor walker. Also the block loading,
// the four one-pixel steps, the pixel test and the conversion back to
// pixels that the walker shares.
//
// The routines load a copy of the register file (blockmap::Regs), work on
// it and store it back. The step routines are identified by their 68000
// addresses, held as values in A4, A5 and the step scratch.
#include "game/world/world.h"
#include "qz_routines.h"

namespace blockmap {

namespace {

constexpr u32 k_walk_right = 0x0121D4, k_walk_left = 0x01238A;

u16 lo(u32 r) { return u16(r); }
s16 hi(u32 r) { return s16(r >> 16); }
void set_lo(u32& r, u16 v) { r = (r & 0xFFFF0000u) | v; }
void set_hi(u32& r, s16 v) { r = (r & 0xFFFFu) | u32(u16(v)) << 16; }

MapLayer& layer(const Regs& r) { return LayerAt(r.a[6]); }

// A word at an offset from a table base the layer names: a base of 0 (a
// layer never set up) is a read through a null reference.
u16 word_from(u32 base, u32 offset)
{
    return qz::detail::load<u16>(
        reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(qz::host(base)) + offset));
}

}  // namespace

void load_block(Regs& r)
{
    const MapLayer& l = layer(r);
    const u16 cell = mem_read16(r.a[3]);
    set_lo(r.d[0], u16(cell >> 1));
    const u32 entry = u32(s16(lo(r.d[0])));
    BlockTerrainCode() = word_from(l.collision, entry + 2);
    r.a[0] = l.shapes + u32(s32(s16(word_from(l.collision, entry))));
}

void enter(Regs& r, u16 x, u16 y)
{
    r.a[6] = k_layer_a;
    const MapLayer& l = layer(r);
    r.a[3] = l.cells;
    const s16 column = s16(s16(x) >> 4);
    if (column > 0) {
        const u16 width = l.map_width;
        const u16 c = u16(column) >= width ? u16(width - 1) : u16(column);
        r.a[3] += 2u * c;
    }
    r.d[4] = u32(u16(column)) << 16 | u16((x & 15) * 2);
    const s16 row = s16(s16(y) >> 4);
    if (row > 0) {
        const u16 height = l.map_height;
        const u16 rr = u16(row) >= height ? u16(height - 1) : u16(row);
        r.a[3] += u32(rr) * u32(l.map_stride.get());
    }
    r.d[5] = u32(u16(row)) << 16 | u16(y & 15);
    load_block(r);
}

void x_next(Regs& r)
{
    const u16 offset = u16((lo(r.d[4]) + 2) & 0x1E);
    set_lo(r.d[4], offset);
    if (offset != 0) return;
    const s16 old = hi(r.d[4]), now = s16(old + 1);
    set_hi(r.d[4], now);
    if (old >= 0 && now < s16(layer(r).map_width.get())) {
        r.a[3] += 2;
        load_block(r);
    }
}

void x_prev(Regs& r)
{
    if (lo(r.d[4]) >= 2) {
        set_lo(r.d[4], u16(lo(r.d[4]) - 2));
        return;
    }
    set_lo(r.d[4], 30);
    const s16 old = hi(r.d[4]);
    if (old < s16(layer(r).map_width.get()) && old >= 1) {
        r.a[3] -= 2;
        load_block(r);
    }
    set_hi(r.d[4], s16(old - 1));
}

void y_next(Regs& r)
{
    if (lo(r.d[5]) != 15) {
        set_lo(r.d[5], u16(lo(r.d[5]) + 1));
        return;
    }
    set_lo(r.d[5], 0);
    const s16 old = hi(r.d[5]), now = s16(old + 1);
    set_hi(r.d[5], now);
    const MapLayer& l = layer(r);
    if (old >= 0 && now < s16(l.map_height.get())) {
        r.a[3] += u32(s32(s16(l.map_stride.get())));
        load_block(r);
    }
}

void y_prev(Regs& r)
{
    if (lo(r.d[5]) != 0) {
        set_lo(r.d[5], u16(lo(r.d[5]) - 1));
        return;
    }
    set_lo(r.d[5], 15);
    const s16 old = hi(r.d[5]);
    const MapLayer& l = layer(r);
    if (old < s16(l.map_height.get()) && old >= 1) {
        r.a[3] -= u32(s32(s16(l.map_stride.get())));
        load_block(r);
    }
    set_hi(r.d[5], s16(old - 1));
}

bool solid(Regs& r, u16 mask)
{
    const u16 bits = u16(mask & mem_read16(r.a[0]));
    set_lo(r.d[0], bits);
    if (bits == 0) return false;
    const u32 p = r.a[0] + lo(r.d[4]);
    const u8 y = u8(lo(r.d[5]));
    return mem_read8(p + 2) <= y && s8(mem_read8(p + 3)) >= s8(y);
}

void result(Regs& r)
{
    const s16 column = hi(r.d[4]), row = hi(r.d[5]);
    set_lo(r.d[4], u16(column * 16 + (s16(lo(r.d[4])) >> 1)));
    const u16 y = lo(r.d[5]);
    r.d[0] = u32(y) << 16 | u16(row * 16);
    set_lo(r.d[5], u16(y + row * 16));
    set_lo(r.d[3], BlockTerrainCode());
}

namespace {

enum class End { finish, walk };

// One step by its routine's address; true for a horizontal one.
bool step(Regs& r, u32 routine)
{
    switch (routine & 0xFFFFFF) {
    case k_step_right: x_next(r); return true;
    case k_step_left: x_prev(r); return true;
    case k_step_down: y_next(r); return false;
    case k_step_up: y_prev(r); return false;
    default: qz::fatal("Coll_BlockMapStep: step routine $%06X", routine & 0xFFFFFF);
    }
}

// The stepping loop: the error term picks the axis of each step until both
// are used up or stopped; a vertical stop with horizontal steps left ends
// in the walker.
End run_steps(Regs& r)
{
    u32 routine = 0;
    bool at_once = false;
    for (;;) {
        if (!at_once) {
            const u16 error = u16(lo(r.d[3]) - lo(r.a[1]));
            if (error & 0x8000) {
                set_lo(r.d[3], u16(error + lo(r.a[2])));
                routine = r.a[4];
            } else {
                set_lo(r.d[3], error);
                routine = r.a[5];
            }
        }
        at_once = false;
        if (step(r, routine)) {
            if (solid(r, lo(r.d[6]))) {
                r.d[1] = 0xFFFFFFFF;
                set_lo(r.d[6], lo(r.d[0]));
                step(r, (routine & 0xFFFFFF) == k_step_right ? k_step_left : k_step_right);
            } else {
                set_lo(r.d[1], u16(lo(r.d[1]) - 1));
                if (lo(r.d[1]) != 0xFFFF) continue;
                r.d[6] = 0;
            }
            if (s16(lo(r.d[2])) < 0) return End::finish;
            r.a[4] = r.a[5] = routine = BlockStepY();
            at_once = true;
        } else {
            if (solid(r, lo(r.d[7]))) {
                r.d[2] = 0xFFFFFFFF;
                set_lo(r.d[7], lo(r.d[0]));
                step(r, (routine & 0xFFFFFF) == k_step_down ? k_step_up : k_step_down);
                if (s16(lo(r.d[1])) < 0) return End::finish;
                return End::walk;
            }
            set_lo(r.d[2], u16(lo(r.d[2]) - 1));
            if (lo(r.d[2]) != 0xFFFF) continue;
            r.d[7] = 0;
            if (s16(lo(r.d[1])) < 0) return End::finish;
            r.a[4] = r.a[5] = routine = BlockStepX();
            at_once = true;
        }
    }
}

Regs load(u32* const d[8], u32* const a[7])
{
    Regs r;
    for (int k = 0; k < 8; ++k) r.d[k] = *d[k];
    for (int k = 0; k < 7; ++k) r.a[k] = *a[k];
    return r;
}

void store(const Regs& r, u32* const d[8], u32* const a[7])
{
    for (int k = 0; k < 8; ++k) *d[k] = r.d[k];
    for (int k = 0; k < 7; ++k) *a[k] = r.a[k];
}

// The loop, then the result, or the walker's entry for the move's
// direction with every register as the loop left it.
void steps_then_result(Regs& r, u32* const d[8], u32* const a[7])
{
    if (run_steps(r) == End::walk) {
        store(r, d, a);
        qz::flow::jump(BlockMoveDx() >= 0 ? k_walk_right : k_walk_left);
        return;
    }
    result(r);
    store(r, d, a);
}

}  // namespace

}  // namespace blockmap

using blockmap::Regs;

QZ_ROUTINE(0x011D5E, Coll_MoveBlockMap,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    u32* const d[8] = {d0, d1, d2, d3, d4, d5, d6, d7};
    u32* const a[7] = {a0, a1, a2, a3, a4, a5, a6};
    const s16 dx = s16(*d1), dy = s16(*d2);
    if ((u16(dx) | u16(dy)) == 0) {
        *d0 &= 0xFFFF0000u;
        *d3 = *d6 = *d7 = 0;
        return;
    }
    Regs r = blockmap::load(d, a);
    BlockMoveDx() = dx;
    blockmap::enter(r, u16(*d4), u16(*d5));

    const u32 step_x = dx >= 0 ? blockmap::k_step_right : blockmap::k_step_left;
    const u32 step_y = dy >= 0 ? blockmap::k_step_down : blockmap::k_step_up;
    const s16 mx = s16(dx < 0 ? -dx : dx), my = s16(dy < 0 ? -dy : dy);
    if (dy < 0) {
        // Going up, only bit 0 of either mask takes part.
        r.d[6] &= 0xFFFF0001u;
        r.d[7] &= 0xFFFF0001u;
    }
    r.d[1] = (r.d[1] & 0xFFFF0000u) | u16(mx - 1);
    if (u16(mx - 1) == 0xFFFF) r.d[6] &= 0xFFFF0000u;
    r.d[2] = (r.d[2] & 0xFFFF0000u) | u16(my - 1);
    if (u16(my - 1) == 0xFFFF) r.d[7] &= 0xFFFF0000u;
    BlockStepX() = step_x;
    BlockStepY() = step_y;

    // Equal magnitudes make the vertical axis the major one.
    const bool x_major = mx > my;
    const s16 major = x_major ? mx : my, minor = x_major ? my : mx;
    r.a[5] = x_major ? step_x : step_y;
    r.a[4] = x_major ? step_y : step_x;
    r.a[1] = u32(s32(s16(2 * minor)));
    r.d[3] = (r.d[3] & 0xFFFF0000u) | u16(major);
    r.a[2] = u32(s32(s16(3 * major)));
    blockmap::steps_then_result(r, d, a);
}

QZ_ROUTINE(0x011E2C, Coll_BlockMapStep,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    u32* const d[8] = {d0, d1, d2, d3, d4, d5, d6, d7};
    u32* const a[7] = {a0, a1, a2, a3, a4, a5, a6};
    Regs r = blockmap::load(d, a);
    blockmap::steps_then_result(r, d, a);
}

QZ_ROUTINE(0x011E36, Coll_BlockMapResult, (u32* d0, u16* d3, u32* d4, u32* d5))
{
    Regs r{};
    r.d[3] = *d3;
    r.d[4] = *d4;
    r.d[5] = *d5;
    blockmap::result(r);
    *d0 = r.d[0];
    *d3 = u16(r.d[3]);
    *d4 = r.d[4];
    *d5 = r.d[5];
}
