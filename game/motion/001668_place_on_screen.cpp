// Placing an actor at a screen position: screen pixels plus the camera's
// whole-pixel words, written with zero fractions. The stopping forms first
// zero the velocity and target speed of the axes they place. A screen X
// left of the 320-pixel screen, or at 320 and beyond, is moved further out
// by the wide view's placement hooks (0 on a 4:3 screen), and every X
// placement is reported to them.
#include "enhance/widescreen.h"
#include "game/motion/motion.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

constexpr std::size_t k_vel_x = offsetof(Vm2Motion, vel_x), k_vel_y = offsetof(Vm2Motion, vel_y),
                      k_speed_x = offsetof(Vm2Motion, target_speed_x),
                      k_speed_y = offsetof(Vm2Motion, target_speed_y);
constexpr int k_place_kind_script = 3;

// The X operand as a world X, 16.16 with a zero fraction.
u32 screen_x_pos(u32* a2, u32 a6)
{
    const u16 x = vm2_operand(a2);
    const s16 sx = s16(x);
    u16 widened = x;
    if (sx >= 320) widened = u16(x + ws_place_right());
    else if (sx < 0) widened = u16(x - ws_place_left());
    ws_note_place(k_place_kind_script, unsigned(s32(sx)), s16(u16(widened - x)), int(a6), int(*a2 - 4));
    return u32(u16(widened + camera_word(CameraX()))) << 16;
}

u32 screen_y_pos(u32* a2) { return u32(u16(camera_word(CameraY()) + vm2_operand(a2))) << 16; }

void set_x(u32 a6, u32 x)
{
    vm2_cell<u16>(a6, offsetof(Vm2Obj, x)) = u16(x >> 16);
    vm2_cell<u16>(a6, offsetof(Vm2Obj, x) + 2) = 0;
}

void set_y(u32 a6, u32 y)
{
    vm2_cell<u16>(a6, offsetof(Vm2Obj, y)) = u16(y >> 16);
    vm2_cell<u16>(a6, offsetof(Vm2Obj, y) + 2) = 0;
}

}  // namespace

// Operands x, y.
QZ_ROUTINE(0x001668, Op2_PlaceOnScreen, (u32* d0, u32* d1, u32* a0, u32* a2, u32 a3, u32 a6))
{
    motion_u32(a3, k_speed_x) = 0;
    motion_u32(a3, k_vel_x) = 0;
    motion_u32(a3, k_speed_y) = 0;
    motion_u32(a3, k_vel_y) = 0;
    hc_Op2_PlaceOnScreenKeepVel(d0, d1, a0, a2, a6);
}

QZ_ROUTINE(0x001678, Op2_PlaceOnScreenKeepVel, (u32* d0, u32* d1, u32* a0, u32* a2, u32 a6))
{
    *d0 = screen_x_pos(a2, a6);
    *d1 = screen_y_pos(a2);
    set_x(a6, *d0);
    set_y(a6, *d1);
    vm2_dispatch(a2, a0);
}

// Operand x.
QZ_ROUTINE(0x001696, Op2_PlaceXOnScreen, (u32* d0, u32* a2, u32 a3, u32 a6))
{
    motion_u32(a3, k_speed_x) = 0;
    motion_u32(a3, k_vel_x) = 0;
    *d0 = screen_x_pos(a2, a6);
    set_x(a6, *d0);
    vm2_dispatch(a2);
}

// Operand y.
QZ_ROUTINE(0x0016B0, Op2_PlaceYOnScreen, (u32* d0, u32* a2, u32 a3, u32 a6))
{
    motion_u32(a3, k_speed_y) = 0;
    motion_u32(a3, k_vel_y) = 0;
    hc_Op2_PlaceYOnScreenKeepVel(d0, a2, a6);
}

QZ_ROUTINE(0x0016B8, Op2_PlaceYOnScreenKeepVel, (u32* d0, u32* a2, u32 a6))
{
    *d0 = screen_y_pos(a2);
    set_y(a6, *d0);
    vm2_dispatch(a2);
}
