// Target points, accelerations, cruise speeds and the operations that turn
// them into target speeds or velocities on the X axis: cruise now, toward a
// direction, bursts, the arc in X, braking and facing by the target speed.
#include "game/motion/m68k_math.h"
#include "game/motion/motion.h"
#include "game/sprites/sprites.h"
#include "qz_routines.h"

namespace {

bool faces_left(u32 a5) { return (vm2_cell<u16>(a5, offsetof(Vm2Sprite, attr)) & k_attr_faces_left) != 0; }

constexpr std::size_t k_target_x = offsetof(Vm2Motion, target_x), k_target_y = offsetof(Vm2Motion, target_y),
                      k_vel_x = offsetof(Vm2Motion, vel_x), k_vel_y = offsetof(Vm2Motion, vel_y),
                      k_accel_x = offsetof(Vm2Motion, accel_x), k_accel_y = offsetof(Vm2Motion, accel_y),
                      k_speed_x = offsetof(Vm2Motion, target_speed_x),
                      k_speed_y = offsetof(Vm2Motion, target_speed_y), k_cruise_x = offsetof(Vm2Motion, cruise_x),
                      k_cruise_y = offsetof(Vm2Motion, cruise_y);

// A draw of hc_Rand_Signed over +-range/2 around `centre`, as a word sum;
// the condition codes stay as they were.
u16 draw_around(u32* d0, u16 centre, u16 range)
{
    m68k::set_low(*d0, range);
    const u16 sr = qz::flow::status_register();
    Rand_Signed(d0);
    qz::flow::set_status_register(sr);
    return u16(centre + m68k::low(*d0));
}

// Target speed X := cruise X with the sign of the direction.
void cruise_x_toward(u32* a0, u32* a2, u32 a3, bool right)
{
    motion_cruise_toward(a3, k_cruise_x, k_speed_x, right);
    vm2_dispatch(a2, a0);
}

// Operand w: the target speed 0, the acceleration |w| px and the velocity
// 2w px, so that the velocity step brings it to rest.
void burst(u32* d0, u32* d1, u32* a0, u32* a2, u32 a3, std::size_t speed, std::size_t accel, std::size_t vel,
           bool mirror)
{
    motion_u32(a3, speed) = 0;
    *d0 = *d1 = u32(vm2_operand(a2)) << 16;
    *d0 = m68k::abs(*d0);
    motion_u32(a3, accel) = *d0;
    *d1 = m68k::add(*d1, *d1);
    if (mirror) *d1 = m68k::neg(*d1);
    motion_u32(a3, vel) = *d1;
    vm2_dispatch(a2, a0);
}

}  // namespace

QZ_ROUTINE(0x0016CA, Op2_SetTargetArgs, (u32* a0, u32* a2, u32 a3))
{
    motion_u16(a3, k_target_x) = u16(ScriptArgWord(0));
    motion_u16(a3, k_target_y) = u16(ScriptArgWord(1));
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x0016DA, Op2_SetTarget, (u32* a0, u32* a2, u32 a3))
{
    motion_u16(a3, k_target_x) = vm2_operand(a2);
    hc_Op2_SetTargetY(a0, a2, a3);
}

QZ_ROUTINE(0x0016DE, Op2_SetTargetY, (u32* a0, u32* a2, u32 a3))
{
    motion_u16(a3, k_target_y) = vm2_operand(a2);
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x0016E6, Op2_SetTargetX, (u32* a0, u32* a2, u32 a3))
{
    motion_u16(a3, k_target_x) = vm2_operand(a2);
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x001708, Op2_AddTargetY, (u16* d0, u32* a0, u32* a2, u32 a3))
{
    *d0 = vm2_operand(a2);
    qz::mem<u16>& y = motion_u16(a3, k_target_y);
    y = u16(y + *d0);
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x001712, Op2_AddTargetX, (u32* a0, u32* a2, u32 a3))
{
    qz::mem<u16>& x = motion_u16(a3, k_target_x);
    x = u16(x + vm2_operand(a2));
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x00171C, Op2_TargetSelf, (u32* a0, u32* a2, u32 a3, u32 a6))
{
    motion_u16(a3, k_target_x) = u16(vm2_cell<u16>(a6, offsetof(Vm2Obj, x)));
    motion_u16(a3, k_target_y) = u16(vm2_cell<u16>(a6, offsetof(Vm2Obj, y)));
    vm2_dispatch(a2, a0);
}

// A screen point around the centre of the 320 x 224 screen (X drawn
// first); D0 comes back as it was.
QZ_ROUTINE(0x001736, Op2_TargetRandomScreen, (u32* a0, u32* a2, u32 a3))
{
    u32 d0 = 0;
    motion_u16(a3, k_target_x) = draw_around(&d0, 160, 150);
    motion_u16(a3, k_target_y) = draw_around(&d0, 112, 110);
    vm2_dispatch(a2, a0);
}

// Operands: the width and height of the area around the screen's centre.
QZ_ROUTINE(0x00175E, Op2_TargetRandomScreenArea, (u32* d0, u32* a0, u32* a2, u32 a3))
{
    motion_u16(a3, k_target_x) = draw_around(d0, 160, vm2_operand(a2));
    motion_u16(a3, k_target_y) = draw_around(d0, 112, vm2_operand(a2));
    vm2_dispatch(a2, a0);
}

// Operands: distance, time, for both axes.
QZ_ROUTINE(0x001782, Op2_SetAccelForDist,
           (u32* d0, u32* d1, u32* d2, u16* d3, u32* a0, u32* a2, u32 a3, Vm2Block* a4))
{
    hc_Mot_AccelForDistance(d0, d1, d2, d3, a2, a4);
    motion_u32(a3, k_accel_x) = *d1;
    motion_u32(a3, k_accel_y) = *d1;
    vm2_dispatch(a2, a0);
}

// Operand: a signed speed, scaled by the speed factor, for both axes.
QZ_ROUTINE(0x001792, Op2_SetCruise, (u32* d0, u32* a0, u32* a2, u32 a3, Vm2Block* a4))
{
    *d0 = m68k::muls(vm2_operand(a2), a4->speed);
    motion_u32(a3, k_cruise_x) = *d0;
    motion_u32(a3, k_cruise_y) = *d0;
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x0017A4, Op2_ClearImpulseX, (u32* a0, u32* a2, u32 a3))
{
    motion_u32(a3, offsetof(Vm2Motion, impulse_x)) = 0;
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x0017AC, Op2_SetAccelXForDist,
           (u32* d0, u32* d1, u32* d2, u16* d3, u32* a0, u32* a2, u32 a3, Vm2Block* a4))
{
    hc_Mot_AccelForDistance(d0, d1, d2, d3, a2, a4);
    motion_u32(a3, k_accel_x) = *d1;
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x0017B8, Op2_SetCruiseX, (u32* d0, u32* a0, u32* a2, u32 a3, Vm2Block* a4))
{
    *d0 = m68k::muls(vm2_operand(a2), a4->speed);
    motion_u32(a3, k_cruise_x) = *d0;
    vm2_dispatch(a2, a0);
}

// Operand: an unsigned speed, scaled by the speed factor, the way the
// actor faces. D0 keeps the product.
QZ_ROUTINE(0x0017C6, Op2_SetVelXForward, (u32* d0, u32* a0, u32* a2, u32 a3, Vm2Block* a4, u32 a5))
{
    *d0 = m68k::mulu(vm2_operand(a2), a4->speed);
    motion_u32(a3, k_vel_x) = faces_left(a5) ? m68k::neg(*d0) : *d0;
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x0017EA, Op2_CruiseNow, (u32* a0, u32* a2, u32 a3))
{
    motion_u32(a3, k_vel_y) = u32(motion_u32(a3, k_cruise_y));
    motion_u32(a3, k_vel_x) = u32(motion_u32(a3, k_cruise_x));
    hc_Op2_CruiseTargets(a0, a2, a3);
}

QZ_ROUTINE(0x0017F6, Op2_CruiseTargets, (u32* a0, u32* a2, u32 a3))
{
    motion_u32(a3, k_speed_y) = u32(motion_u32(a3, k_cruise_y));
    hc_Op2_CruiseTargetX(a0, a2, a3);
}

QZ_ROUTINE(0x0017FC, Op2_CruiseTargetX, (u32* a0, u32* a2, u32 a3))
{
    motion_u32(a3, k_speed_x) = u32(motion_u32(a3, k_cruise_x));
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x001806, Op2_CruiseForward, (u32* a0, u32* a2, u32 a3, u32 a5))
{
    if (faces_left(a5)) return hc_Op2_CruiseLeft(a0, a2, a3);
    hc_Op2_CruiseRight(a0, a2, a3);
}

QZ_ROUTINE(0x00180E, Op2_CruiseRight, (u32* a0, u32* a2, u32 a3)) { cruise_x_toward(a0, a2, a3, true); }

QZ_ROUTINE(0x001820, Op2_CruiseLeft, (u32* a0, u32* a2, u32 a3)) { cruise_x_toward(a0, a2, a3, false); }

QZ_ROUTINE(0x001832, Op2_CruiseRightNow, (u32* d0, u32* a0, u32* a2, u32 a3))
{
    *d0 = m68k::abs(motion_u32(a3, k_cruise_x));
    motion_u32(a3, k_speed_x) = *d0;
    motion_u32(a3, k_vel_x) = *d0;
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x00185A, Op2_StopCruiseX, (u32* a0, u32* a2, u32 a3))
{
    motion_u32(a3, k_cruise_x) = 0;
    hc_Op2_ClearTargetSpeedX(a0, a2, a3);
}

QZ_ROUTINE(0x00185E, Op2_ClearTargetSpeedX, (u32* a0, u32* a2, u32 a3))
{
    motion_u32(a3, k_speed_x) = 0;
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x001866, Op2_ClearTargetSpeeds, (u32* a0, u32* a2, u32 a3))
{
    motion_u32(a3, k_speed_y) = 0;
    motion_u32(a3, k_speed_x) = 0;
    vm2_dispatch(a2, a0);
}

// Operand: the offset taken once the whole velocity X is 0.
QZ_ROUTINE(0x001872, Op2_BrakeXGotoIfStopped, (u32* a0, u32* a2, u32 a3))
{
    motion_u32(a3, k_speed_x) = 0;
    if (motion_u32(a3, k_vel_x) == 0) return hc_Op2_Goto(a2, a0);
    *a2 += 2;
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x001884, Op2_StopX, (u32* a0, u32* a2, u32 a3))
{
    motion_u32(a3, k_speed_x) = 0;
    motion_u32(a3, k_vel_x) = 0;
    vm2_dispatch(a2, a0);
}

// Operands: distance, time, as a jump's height and time. The velocity X
// starts at the launch speed and is carried toward cruise X by |g|.
QZ_ROUTINE(0x001890, Op2_ArcX, (u32* d0, u32* d1, u32* d2, u16* d3, u32* a0, u32* a2, u32 a3, Vm2Block* a4))
{
    hc_Mot_JumpGravity(d0, d1, d2, d3, a2, a4);
    motion_u32(a3, k_accel_x) = m68k::abs(*d1);
    hc_Mot_JumpLaunchSpeed(d0, d1, *a2, a4);
    motion_u32(a3, k_vel_x) = *d1;
    motion_u32(a3, k_speed_x) = u32(motion_u32(a3, k_cruise_x));
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x0018B4, Op2_BurstX, (u32* d0, u32* d1, u32* a0, u32* a2, u32 a3, u32 a5))
{
    burst(d0, d1, a0, a2, a3, k_speed_x, k_accel_x, k_vel_x, faces_left(a5));
}

QZ_ROUTINE(0x0018DC, Op2_BurstY, (u32* d0, u32* d1, u32* a0, u32* a2, u32 a3))
{
    burst(d0, d1, a0, a2, a3, k_speed_y, k_accel_y, k_vel_y, false);
}

// Below one pixel a frame either way nothing changes; only bit 11 of the
// attribute word is touched.
QZ_ROUTINE(0x0018FA, Op2_FaceTargetSpeedX, (u32* a0, u32* a2, u32 a3, u32 a5))
{
    const s16 whole = s16(motion_u16(a3, k_speed_x));
    if (whole != 0) {
        qz::mem<u16>& attr = vm2_cell<u16>(a5, offsetof(Vm2Sprite, attr));
        attr = whole < 0 ? u16(attr | k_attr_faces_left) : u16(attr & ~k_attr_faces_left);
    }
    vm2_dispatch(a2, a0);
}
