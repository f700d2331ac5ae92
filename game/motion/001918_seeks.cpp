// Seeking a point or a range on one axis, on the screen (relative to the
// camera) or in the world: each run cruises toward the goal while outside
// it and sets the axis's target speed to 0 once inside; the branching forms
// branch on arrival and otherwise step past their operands. A point seek's
// step s is the half-width of its arrival zone, -s <= d < s.
#include "game/motion/motion.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

using Cruise = void (*)(u32* a0, u32* a2, u32 a3);

struct Axis {
    std::size_t position;  // Vm2Obj: the whole-pixel word
    bool x;                // the camera's X (else its Y) word
    std::size_t target;    // Vm2Motion: the target point's word
    std::size_t speed;     // Vm2Motion: the target speed
    Cruise larger, smaller;
};

const Axis k_x{offsetof(Vm2Obj, x), true, offsetof(Vm2Motion, target_x), offsetof(Vm2Motion, target_speed_x),
               hc_Op2_CruiseRight, hc_Op2_CruiseLeft};
const Axis k_y{offsetof(Vm2Obj, y), false, offsetof(Vm2Motion, target_y), offsetof(Vm2Motion, target_speed_y),
               hc_Op2_CruiseDown, hc_Op2_CruiseUp};

// The actor's coordinate on the axis, on the screen or in the world.
u16 coordinate(const Axis& axis, bool screen, u32 a6)
{
    const u16 c = vm2_cell<u16>(a6, axis.position);
    if (!screen) return c;
    return u16(c - camera_word(axis.x ? CameraX() : CameraY()));
}

enum class Seek { larger, smaller, arrived };

// d := coordinate - target; D0.w := d + s toward larger coordinates, else
// d - s. The sums are compared unwrapped.
Seek point_seek(u16* d0, u16 d1, const Axis& axis, bool screen, u32 a3, u32 a6)
{
    const s16 d = s16(u16(coordinate(axis, screen, a6) - motion_u16(a3, axis.target)));
    const s16 s = s16(d1);
    *d0 = u16(d + s);
    if (int(d) + int(s) < 0) return Seek::larger;
    *d0 = u16(d - s);
    if (int(d) - int(s) >= 0) return Seek::smaller;
    return Seek::arrived;
}

void point(u16* d0, u16 d1, u32* a0, u32* a2, u32 a3, u32 a6, const Axis& axis, bool screen, bool branches)
{
    const Seek seek = point_seek(d0, d1, axis, screen, a3, a6);
    if (seek == Seek::arrived) {
        motion_u32(a3, axis.speed) = 0;
        if (branches) *a2 = vm2_rel(*a2);
        vm2_dispatch(a2, a0);
        return;
    }
    if (branches) *a2 += 2;
    (seek == Seek::larger ? axis.larger : axis.smaller)(a0, a2, a3);
}

// Operands lo, hi [, offset]: both edges inside.
void range(u16* d0, u32* a0, u32* a2, u32 a3, u32 a6, const Axis& axis, bool screen, bool branches)
{
    *d0 = coordinate(axis, screen, a6);
    const s16 c = s16(*d0);
    if (s16(vm2_operand(a2)) > c) {
        *a2 += branches ? 4 : 2;
        return axis.larger(a0, a2, a3);
    }
    if (c > s16(vm2_operand(a2))) {
        if (branches) *a2 += 2;
        return axis.smaller(a0, a2, a3);
    }
    motion_u32(a3, axis.speed) = 0;
    if (branches) *a2 = vm2_rel(*a2);
    vm2_dispatch(a2, a0);
}

}  // namespace

// Operand: the step.
QZ_ROUTINE(0x001918, Op2_SeekScreenX, (u16* d0, u16* d1, u32* a0, u32* a2, u32 a3, u32 a6))
{
    *d1 = vm2_operand(a2);
    hc_Mot_SeekScreenX(d0, *d1, a0, a2, a3, a6);
}

QZ_ROUTINE(0x00191C, Op2_SeekScreenX4, (u16* d0, u32* d1, u32* a0, u32* a2, u32 a3, u32 a6))
{
    *d1 = 4;
    hc_Mot_SeekScreenX(d0, u16(*d1), a0, a2, a3, a6);
}

QZ_ROUTINE(0x001922, Mot_SeekScreenX, (u16* d0, u16 d1, u32* a0, u32* a2, u32 a3, u32 a6))
{
    point(d0, d1, a0, a2, a3, a6, k_x, true, false);
}

// Operands: the step, the offset.
QZ_ROUTINE(0x001944, Op2_SeekScreenXOrBranch, (u16* d0, u16* d1, u32* a0, u32* a2, u32 a3, u32 a6))
{
    *d1 = vm2_operand(a2);
    hc_Mot_SeekScreenXOrBranch(d0, *d1, a0, a2, a3, a6);
}

QZ_ROUTINE(0x001948, Op2_SeekScreenX8OrBranch, (u16* d0, u32* d1, u32* a0, u32* a2, u32 a3, u32 a6))
{
    *d1 = 8;
    hc_Mot_SeekScreenXOrBranch(d0, u16(*d1), a0, a2, a3, a6);
}

// Operand: the offset.
QZ_ROUTINE(0x00194E, Mot_SeekScreenXOrBranch, (u16* d0, u16 d1, u32* a0, u32* a2, u32 a3, u32 a6))
{
    point(d0, d1, a0, a2, a3, a6, k_x, true, true);
}

QZ_ROUTINE(0x00197A, Op2_SeekScreenXRange, (u16* d0, u32* a0, u32* a2, u32 a3, u32 a6))
{
    range(d0, a0, a2, a3, a6, k_x, true, false);
}

QZ_ROUTINE(0x00199A, Op2_SeekScreenXRangeOrBranch, (u16* d0, u32* a0, u32* a2, u32 a3, u32 a6))
{
    range(d0, a0, a2, a3, a6, k_x, true, true);
}

QZ_ROUTINE(0x0019EC, Op2_SeekWorldX8OrBranch, (u16* d0, u32* d1, u32* a0, u32* a2, u32 a3, u32 a6))
{
    *d1 = 8;
    hc_Mot_SeekWorldXOrBranch(d0, u16(*d1), a0, a2, a3, a6);
}

QZ_ROUTINE(0x0019F2, Mot_SeekWorldXOrBranch, (u16* d0, u16 d1, u32* a0, u32* a2, u32 a3, u32 a6))
{
    point(d0, d1, a0, a2, a3, a6, k_x, false, true);
}

QZ_ROUTINE(0x001A1A, Op2_SeekWorldXRange, (u16* d0, u32* a0, u32* a2, u32 a3, u32 a6))
{
    range(d0, a0, a2, a3, a6, k_x, false, false);
}

QZ_ROUTINE(0x001A5C, Op2_SeekScreenY4, (u16* d0, u32* d1, u32* a0, u32* a2, u32 a3, u32 a6))
{
    *d1 = 4;
    hc_Mot_SeekScreenY(d0, u16(*d1), a0, a2, a3, a6);
}

QZ_ROUTINE(0x001A62, Mot_SeekScreenY, (u16* d0, u16 d1, u32* a0, u32* a2, u32 a3, u32 a6))
{
    point(d0, d1, a0, a2, a3, a6, k_y, true, false);
}

QZ_ROUTINE(0x001A84, Op2_SeekScreenYOrBranch, (u16* d0, u16* d1, u32* a0, u32* a2, u32 a3, u32 a6))
{
    *d1 = vm2_operand(a2);
    hc_Mot_SeekScreenYOrBranch(d0, *d1, a0, a2, a3, a6);
}

QZ_ROUTINE(0x001A88, Op2_SeekScreenY8OrBranch, (u16* d0, u32* d1, u32* a0, u32* a2, u32 a3, u32 a6))
{
    *d1 = 8;
    hc_Mot_SeekScreenYOrBranch(d0, u16(*d1), a0, a2, a3, a6);
}

QZ_ROUTINE(0x001A8E, Mot_SeekScreenYOrBranch, (u16* d0, u16 d1, u32* a0, u32* a2, u32 a3, u32 a6))
{
    point(d0, d1, a0, a2, a3, a6, k_y, true, true);
}

QZ_ROUTINE(0x001ABA, Op2_SeekScreenYRange, (u16* d0, u32* a0, u32* a2, u32 a3, u32 a6))
{
    range(d0, a0, a2, a3, a6, k_y, true, false);
}

QZ_ROUTINE(0x001ADA, Op2_SeekScreenYRangeOrBranch, (u16* d0, u32* a0, u32* a2, u32 a3, u32 a6))
{
    range(d0, a0, a2, a3, a6, k_y, true, true);
}

QZ_ROUTINE(0x001B2C, Op2_SeekWorldY8OrBranch, (u16* d0, u32* d1, u32* a0, u32* a2, u32 a3, u32 a6))
{
    *d1 = 8;
    hc_Mot_SeekWorldYOrBranch(d0, u16(*d1), a0, a2, a3, a6);
}

QZ_ROUTINE(0x001B32, Mot_SeekWorldYOrBranch, (u16* d0, u16 d1, u32* a0, u32* a2, u32 a3, u32 a6))
{
    point(d0, d1, a0, a2, a3, a6, k_y, false, true);
}

QZ_ROUTINE(0x001B5A, Op2_SeekWorldYRange, (u16* d0, u32* a0, u32* a2, u32 a3, u32 a6))
{
    range(d0, a0, a2, a3, a6, k_y, false, false);
}
