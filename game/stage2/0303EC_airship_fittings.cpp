// Small routines of the airship's fittings: a pipe cannon's phase, and the
// swap of an airship object's integer position between world and map
// coordinates around script steps that move it on the map.
#include "game/actors/actors.h"
#include "qz_routines.h"

namespace {

qz::mem<u16>& word_at(u32 record, u32 offset) { return vm2_cell<u16>(record, offset); }

}  // namespace

// D0.w = bit 1 of the map Y.
QZ_ROUTINE(0x0303EC, Enemy_PipeCannon_PipePhase, (u16* d0, u32 a6))
{
    *d0 = u16((word_at(a6, offsetof(Vm2Obj, drawn_y)) >> 1) & 1);
}

// The integer X/Y take the map position.
QZ_ROUTINE(0x0303F8, Flight_AirshipLoadMapPos, (u32 a6))
{
    word_at(a6, offsetof(Vm2Obj, x)) = word_at(a6, offsetof(Vm2Obj, drawn_x)).get();
    word_at(a6, offsetof(Vm2Obj, y)) = word_at(a6, offsetof(Vm2Obj, drawn_y)).get();
}

// The map position takes the integer X/Y, which then become the world
// position again.
QZ_ROUTINE(0x030406, Flight_AirshipStoreMapPos, (u16* d4, u16* d5, u32 a6))
{
    word_at(a6, offsetof(Vm2Obj, drawn_x)) = word_at(a6, offsetof(Vm2Obj, x)).get();
    word_at(a6, offsetof(Vm2Obj, drawn_y)) = word_at(a6, offsetof(Vm2Obj, y)).get();
    hc_Flight_AirshipMapToWorld(d4, d5, a6);
}
