// Movement over the lift section's block map: the map scrolls with the
// lift, so a probe point in world coordinates is moved down by the lift
// position's whole pixels before the block-map move and back after it.
#include "game/actors/actors.h"
#include "game/motion/m68k_math.h"
#include "game/stage2/stage2.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_default_dy = 0x00020000;  // D2 = 0 asks for 2 px down

s16 lift_row() { return s16(u32(LiftPos().get()) >> 16); }

}  // namespace

QZ_ROUTINE(0x024F70, Stage2_MoveOnScrollingMap,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32 a0, u32 a1, u32 a2,
            u32 a3, u32 a4, u32 a5, u32 a6))
{
    if (*d2 == 0) *d2 = k_default_dy;
    *d4 = mem_read32(a6 + offsetof(Vm2Obj, x));
    *d5 = mem_read32(a6 + offsetof(Vm2Obj, y));
    *d1 += *d4;
    *d2 += *d5;
    // The target's fractions now; its whole pixels once the map has spoken.
    mem_write16(a6 + offsetof(Vm2Obj, x_frac), m68k::low(*d1));
    mem_write16(a6 + offsetof(Vm2Obj, y_frac), m68k::low(*d2));
    *d1 = m68k::swap(*d1);
    *d2 = m68k::swap(*d2);
    *d4 = m68k::swap(*d4);
    *d5 = m68k::swap(*d5);
    m68k::set_low(*d1, u16(*d1 - *d4));
    m68k::set_low(*d2, u16(*d2 - *d5));

    const u32 probe = a3 + offsetof(Vm2Motion, probe);
    const u16 probe_x = mem_read16(probe), probe_y = mem_read16(probe + 2);
    m68k::set_low(*d4, u16(*d4 + probe_x));
    m68k::set_low(*d5, u16(*d5 + probe_y + u16(lift_row())));
    *d6 = u32(s32(s16(mem_read16(probe + 4))));
    *d7 = u32(s32(s16(mem_read16(probe + 6))));
    hc_Coll_MoveOnBlockMap(d0, *d1, *d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);

    mem_write16(a6 + offsetof(Vm2Obj, x), u16(*d4 - probe_x));
    mem_write16(a6 + offsetof(Vm2Obj, y), u16(*d5 - probe_y - u16(lift_row())));
    mem_write16(a3 + offsetof(Vm2Motion, terrain), m68k::low(*d3));
    mem_write16(a3 + offsetof(Vm2Motion, wall_bits), m68k::low(*d6));
    if (m68k::low(*d6) != 0) mem_write32(a3 + offsetof(Vm2Motion, vel_x), 0);
    mem_write16(a3 + offsetof(Vm2Motion, floor_bits), m68k::low(*d7));
    if (m68k::low(*d7) != 0) {
        mem_write32(a3 + offsetof(Vm2Motion, vel_y), 0);
        mem_write32(a3 + offsetof(Vm2Motion, target_speed_y), 0);
    }
}
