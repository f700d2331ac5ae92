// The spawn registers loaded from the running object's own position.
#include "game/effects/effects.h"
#include "qz_routines.h"

// D2 to D5 take radius, heading, X and Y in that order, the order in which VM4_Fork and the child
// motion setup read them. A following spawn therefore starts at this object's position, plus any
// template offsets.
QZ_ROUTINE(0x0063A2, Op4_SpawnFromSelf, (u32* d2, u32* d3, u32* d4, u32* d5, u32* a4, u32 a6))
{
    *d2 = u32(VM4_FIELD(a6, radius).get());
    *d3 = u32(VM4_FIELD(a6, heading).get());
    *d4 = u32(VM4_FIELD(a6, x).get());
    *d5 = u32(VM4_FIELD(a6, y).get());
    vm4_dispatch(a4);
}

// Clearing D2 gives a following spawn no radius, only this object's heading.
QZ_ROUTINE(0x0063B6, Op4_SpawnHeadingFromSelf, (u32* d2, u32* d3, u32* a4, u32 a6))
{
    *d2 = 0;
    *d3 = u32(VM4_FIELD(a6, heading).get());
    vm4_dispatch(a4);
}

QZ_ROUTINE(0x0063C0, Op4_SpawnXYFromSelf, (u32* d4, u32* d5, u32* a4, u32 a6))
{
    *d4 = u32(VM4_FIELD(a6, x).get());
    *d5 = u32(VM4_FIELD(a6, y).get());
    vm4_dispatch(a4);
}

// X and Y in D4/D5 stay as they were.
QZ_ROUTINE(0x0063CA, Op4_ClearSpawnPolar, (u32* d2, u32* d3, u32* a4))
{
    *d2 = 0;
    *d3 = 0;
    vm4_dispatch(a4);
}
