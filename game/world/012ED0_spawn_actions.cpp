// Spawn actions: the numbered routine an actor carries in its record's
// byte +25, run once when its script asks, from the ROM's table of routine
// addresses, with the actor's whole-pixel position in D4.w/D5.w so that an
// action can spawn something where the actor stands.
#include "game/actors/actors.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

namespace {

constexpr u32 k_action_table = 0x012EF0;

}  // namespace

// A2-A6 are kept on the stack while the action runs and come back as they
// went in, as do A0 and the condition codes; D0-D7 and A1 come back as the
// action leaves them. The number is not checked against the table's length.
QZ_ROUTINE(0x012ED0, SpawnAction_Run,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a1, u32 a2, u32 a3, u32 a4,
            u32 a5, u32 a6))
{
    const u16 sr = qz::flow::status_register();
    const u32 saved[5] = {a2, a3, a4, a5, a6};
    for (int k = 4; k >= 0; --k) qz::flow::push_long(saved[k]);
    *d4 = (*d4 & 0xFFFF0000u) | vm2_cell<u16>(a6, 62);
    *d5 = (*d5 & 0xFFFF0000u) | vm2_cell<u16>(a6, 66);
    *d0 = (*d0 & 0xFFFF0000u) | u16((*d0 & 0xFF) * 4);
    u32 a0 = mem_read32(k_action_table + u32(s32(s16(u16(*d0))))), r2 = a2, r3 = a3, r4 = a4, r5 = a5, r6 = a6;
    SpawnActionFn(a0 & 0xFFFFFF, d0, d1, d2, d3, d4, d5, d6, d7, &a0, a1, &r2, &r3, &r4, &r5, &r6);
    for (int k = 0; k < 5; ++k) qz::flow::pop_long();
    qz::flow::set_status_register(sr);
}

QZ_ROUTINE(0x012EEE, SpawnAction_None, ()) {}
