// Terrain dispatch: the scene's airborne or grounded terrain routine chosen
// by the object's grounded flag, the block-map terrain routines, and the
// terrain routines that need no map: none at all, a flat floor at a set
// height, the stage-1 street's three floors and the stage-3 boss arena's
// floor.
//
// Every terrain routine takes the probe point in D4.w/D5.w, the movement in
// whole pixels in D1.w/D2.w and the wall and floor masks in D6.w/D7.w, and
// returns the point reached, the terrain code there in D3.w and the bits
// that stopped the movement in D6.w and D7.w.
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_flat_floor = 0x00010E20, k_flat_floor_rest = 0x00010E46;

bool grounded(u32 motion) { return (mem_read8(motion) & 1) != 0; }

void set_lo(u32* r, u16 v) { *r = (*r & 0xFFFF0000u) | v; }

}  // namespace

QZ_ROUTINE(0x010DCA, Coll_MoveScene,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a1, (void)a2, (void)a4,
        (void)a5, (void)a6;
    *a0 = TerrainRoutines()[grounded(*a3) ? 1 : 0];
    qz::flow::jump(*a0);
}

// The mover, with D1, D2 and A0-A6 as they came in afterwards.
QZ_ROUTINE(0x010DE2, Coll_MoveAirborneBlockMap,
           (u32* d0, u32 d1, u32 d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32 a0, u32 a1, u32 a2, u32 a3,
            u32 a4, u32 a5, u32 a6))
{
    Coll_MoveBlockMap(d0, &d1, &d2, d3, d4, d5, d6, d7, &a0, &a1, &a2, &a3, &a4, &a5, &a6);
}

// The walker; it leaves D1, D2 and A0-A6 as they are.
QZ_ROUTINE(0x010DF0, Coll_MoveGroundedBlockMap, (u32* d0, u16 d1, u16* d3, u32* d4, u32* d5, u32* d6, u32* d7))
{
    hc_Coll_WalkBlockMap(d0, d1, d3, d4, d5, d6, d7);
}

QZ_ROUTINE(0x010DDC, Coll_MoveOnBlockMap,
           (u32* d0, u32 d1, u32 d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32 a0, u32 a1, u32 a2, u32 a3,
            u32 a4, u32 a5, u32 a6))
{
    if (grounded(a3)) {
        u16 code = u16(*d3);
        hc_Coll_MoveGroundedBlockMap(d0, u16(d1), &code, d4, d5, d6, d7);
        set_lo(d3, code);
    } else {
        hc_Coll_MoveAirborneBlockMap(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
    }
}

QZ_ROUTINE(0x010DFE, Coll_NoTerrain, (u16 d1, u16 d2, u16* d4, u16* d5, u32* d6, u32* d7))
{
    *d4 = u16(*d4 + d1);
    *d5 = u16(*d5 + d2);
    *d6 = 0;
    *d7 = 0;
}

QZ_ROUTINE(0x010E08, Coll_ScriptSetFlatFloor, (u16* d0, u32* a2, qz::Flags* cc))
{
    *d0 = mem_read16(*a2);
    *a2 += 2;
    hc_Coll_SetFlatFloor(*d0, cc);
}

QZ_ROUTINE(0x010E0A, Coll_SetFlatFloor, (u16 d0, qz::Flags* cc))
{
    FlatFloorY() = s16(d0);
    TerrainRoutines()[0] = k_flat_floor;
    TerrainRoutines()[1] = k_flat_floor_rest;
    *cc = qz::Flags{cc->x, false, false, false, false};
}

// An airborne object lands when it starts on or above the floor and ends
// below it.
QZ_ROUTINE(0x010E20, Coll_FlatFloor, (u16* d0, u16 d1, u16 d2, u32* d3, u16* d4, u16* d5, u32* d6, u32* d7))
{
    const s16 floor = FlatFloorY();
    *d0 = u16(floor);
    *d4 = u16(*d4 + d1);
    *d3 = 0;
    *d6 = 0;
    const s16 y = s16(*d5), to = s16(u16(*d5 + d2));
    if ((*d7 & 1) && y <= floor && to > floor) {
        *d5 = u16(floor);
        *d7 = 1;
    } else {
        *d5 = u16(to);
        *d7 = 0;
    }
}

// A grounded object on the floor stays snapped to it unless it rises more
// than one pixel above it.
QZ_ROUTINE(0x010E46, Coll_FlatFloorRest, (u16* d0, u16 d1, u16 d2, u32* d3, u16* d4, u16* d5, u32* d6, u32* d7))
{
    const s16 floor = FlatFloorY();
    *d0 = u16(floor);
    *d4 = u16(*d4 + d1);
    *d3 = 0;
    *d6 = 0;
    const bool on = (*d7 & 1) && s16(*d5) <= floor;
    *d5 = u16(*d5 + d2);
    if (!on) {
        *d7 = 0;
        return;
    }
    *d0 = u16(floor - 1);
    if (s16(*d5) >= s16(floor - 1)) {
        *d5 = u16(floor);
        *d0 = u16(floor);
        set_lo(d7, 1);
    } else {
        *d7 = 0;
    }
}

// The street at Y 200 under bit 0; above Y 108 the raised level, where the
// floors at 96 (bit 1) and 108 (bit 2) repeat every 360 units of
// X + X / 8 - X / 32.
QZ_ROUTINE(0x010E72, Coll_Stage1StreetFloors,
           (u32* d0, u16 d1, u16 d2, u32* d3, u16* d4, u16* d5, u32* d6, u32* d7))
{
    const u16 x = u16(*d4 + d1);
    *d4 = x;
    *d3 = 0;
    *d6 = 0;
    const s16 y = s16(*d5), to = s16(u16(*d5 + d2));
    auto land = [&](s16 floor, u16 bits) {
        *d5 = u16(floor);
        set_lo(d7, bits);
    };
    auto pass = [&] {
        *d5 = u16(to);
        *d7 = 0;
    };
    if (y > 108) {
        if (y <= 200 && (*d7 & 1) && to >= 200)
            land(200, 1);
        else
            pass();
        return;
    }
    const u16 h = u16(x + (x >> 3) - (x >> 5));
    const u16 along = u16(h % 360);
    *d0 = u32(h / 360) << 16 | along;
    if (along < 16 || along > 336) {
        pass();
    } else if ((*d7 & 2) && y <= 96) {
        if (to >= 96)
            land(96, 2);
        else
            pass();
    } else if ((*d7 & 4) && to >= 108) {
        land(108, 4);
    } else {
        pass();
    }
}

// The arena's floor at Y 212 from X 148 to 518.
QZ_ROUTINE(0x010F04, Coll_MoltripArenaFloor, (u16 d1, u16 d2, u32* d3, u16* d4, u16* d5, u32* d6, u32* d7))
{
    *d3 = 0;
    *d6 = 0;
    const u16 x = u16(*d4 + d1);
    *d4 = x;
    const s16 y = s16(*d5), to = s16(u16(*d5 + d2));
    if (u16(x - 148) <= 370 && (*d7 & 1) && y <= 212 && to >= 212) {
        *d5 = 212;
        *d7 = 1;
    } else {
        *d5 = u16(to);
        *d7 = 0;
    }
}
