// The block-map floor walker: a grounded probe point (the free pixel just
// above the floor) moved sideways one pixel at a time, its height following
// the floor after every pixel: it climbs one pixel, follows falls of up to
// two, and a rise of two is a wall that ends the walk. A probe below the
// final point then tells whether it still stands on something. Every path
// ends in the conversion back to pixels with the terrain code of the block
// reached.
//
// The entries that take the position form work on their own copy of the
// registers, so D1, A0, A3 and A6 come back as they went in.
#include "game/world/world.h"
#include "qz_routines.h"

namespace blockmap {

namespace {

u16 lo(u32 r) { return u16(r); }

// The pixel under the point for the floor mask: D7.w keeps the bits found
// there, or D7 = 0 when it is free.
void probe(Regs& r)
{
    y_next(r);
    const u16 solidity = mem_read16(r.a[0]);
    r.d[0] = (r.d[0] & 0xFFFF0000u) | solidity;
    const u16 bits = u16(lo(r.d[7]) & solidity);
    r.d[7] = (r.d[7] & 0xFFFF0000u) | bits;
    const u32 p = r.a[0] + lo(r.d[4]);
    const u8 y = u8(lo(r.d[5]));
    if (bits == 0 || mem_read8(p + 2) > y || s8(mem_read8(p + 3)) < s8(y)) r.d[7] = 0;
    y_prev(r);
}

// D1.w + 1 pixels in one direction; true when a wall ended the walk.
bool walk(Regs& r, bool right)
{
    void (*const ahead)(Regs&) = right ? x_next : x_prev;
    void (*const back)(Regs&) = right ? x_prev : x_next;
    for (;;) {
        ahead(r);
        if (solid(r, lo(r.d[6]))) {
            y_prev(r);
            if (solid(r, lo(r.d[6]))) {
                r.d[6] = (r.d[6] & 0xFFFF0000u) | lo(r.d[0]);
                back(r);
                y_next(r);
                return true;
            }
        } else {
            y_next(r);
            if (solid(r, lo(r.d[7]))) {
                y_prev(r);
            } else {
                y_next(r);
                if (solid(r, lo(r.d[7]))) y_prev(r);
            }
        }
        const u16 left = u16(lo(r.d[1]) - 1);
        r.d[1] = (r.d[1] & 0xFFFF0000u) | left;
        if (left == 0xFFFF) return false;
    }
}

void probe_and_result(Regs& r)
{
    probe(r);
    result(r);
}

// The position-form entries' registers, and their results back.
Regs position_form(u32 d0, u16 d1, u16 d3, u32 d4, u32 d5, u32 d6, u32 d7, u32 a0, u32 a3, u32 a6)
{
    Regs r{};
    r.d[0] = d0;
    r.d[1] = d1;
    r.d[3] = d3;
    r.d[4] = d4;
    r.d[5] = d5;
    r.d[6] = d6;
    r.d[7] = d7;
    r.a[0] = a0;
    r.a[3] = a3;
    r.a[6] = a6;
    return r;
}

void give(const Regs& r, u32* d0, u16* d3, u32* d4, u32* d5, u32* d7)
{
    *d0 = r.d[0];
    *d3 = u16(r.d[3]);
    *d4 = r.d[4];
    *d5 = r.d[5];
    *d7 = r.d[7];
}

// D1.w + 1 pixels in one direction, D6 = 0 without a wall, the probe and
// the result.
void walk_rest(Regs& r, bool right)
{
    if (!walk(r, right)) r.d[6] = 0;
    probe_and_result(r);
}

}  // namespace

}  // namespace blockmap

using blockmap::Regs;

QZ_ROUTINE(0x0120A2, Coll_WalkBlockMap, (u32* d0, u16 d1, u16* d3, u32* d4, u32* d5, u32* d6, u32* d7))
{
    Regs r{};
    r.d[0] = *d0;
    r.d[3] = *d3;
    r.d[6] = *d6;
    r.d[7] = *d7;
    r.d[4] = *d4;
    r.d[5] = *d5;
    blockmap::enter(r, u16(*d4), u16(*d5));
    const s16 dx = s16(d1);
    if (dx == 0) {
        r.d[6] = 0;
        blockmap::probe_and_result(r);
    } else {
        r.d[1] = dx > 0 ? u16(dx - 1) : u16(~u16(dx));
        blockmap::walk_rest(r, dx > 0);
    }
    blockmap::give(r, d0, d3, d4, d5, d7);
    *d6 = r.d[6];
}

QZ_ROUTINE(0x01211C, Coll_WalkBlockMapEnd,
           (u32* d0, u16* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32 a0, u32 a3, u32 a6))
{
    *d6 = 0;
    Regs r = blockmap::position_form(*d0, 0, *d3, *d4, *d5, 0, *d7, a0, a3, a6);
    blockmap::probe_and_result(r);
    blockmap::give(r, d0, d3, d4, d5, d7);
}

QZ_ROUTINE(0x01211E, Coll_WalkBlockMapProbe, (u32* d0, u16* d3, u32* d4, u32* d5, u32* d7, u32 a0, u32 a3, u32 a6))
{
    Regs r = blockmap::position_form(*d0, 0, *d3, *d4, *d5, 0, *d7, a0, a3, a6);
    blockmap::probe_and_result(r);
    blockmap::give(r, d0, d3, d4, d5, d7);
}

QZ_ROUTINE(0x0121D4, Coll_WalkBlockMapRight,
           (u32* d0, u16 d1, u16* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32 a0, u32 a3, u32 a6))
{
    Regs r = blockmap::position_form(*d0, d1, *d3, *d4, *d5, *d6, *d7, a0, a3, a6);
    blockmap::walk_rest(r, true);
    blockmap::give(r, d0, d3, d4, d5, d7);
    *d6 = r.d[6];
}

QZ_ROUTINE(0x01238A, Coll_WalkBlockMapLeft,
           (u32* d0, u16 d1, u16* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32 a0, u32 a3, u32 a6))
{
    Regs r = blockmap::position_form(*d0, d1, *d3, *d4, *d5, *d6, *d7, a0, a3, a6);
    blockmap::walk_rest(r, false);
    blockmap::give(r, d0, d3, d4, d5, d7);
    *d6 = r.d[6];
}
