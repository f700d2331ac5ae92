// Stage 4's enemy natives: troopers and effects riding the tube scroll, the
// trooper's eighth-turn steering and shot hit, the tread picture by X, the
// vent tank's puff that throws the struck player up, the gun tank's aim
// kept in the upper half circle and the bomb bot's frame by the camera.
#include "game/actors/actors.h"
#include "game/motion/m68k_math.h"
#include "game/objects/objects.h"
#include "game/stage4/stage4.h"
#include "game/world/world.h"
#include "qz_routines.h"

using m68k::set_low;

namespace {

constexpr u32 k_box_owner = 46;  // a hit box's owner handle
constexpr u32 k_fx_x = 46;       // an effect's X integer word
constexpr s16 k_throw_speed = -4;
constexpr u8 k_thrown = 2;

// The struck box's owner's motion block, or 0 when the box has no owner or
// the owner no motion block (nothing is then read or written through it).
u32 owner_motion(u32 box)
{
    const u16 owner = vm2_cell<u16>(box, k_box_owner);
    if (owner == 0) return 0;
    const u16 motion = vm2_cell<u16>(obj_address(owner), offsetof(Vm2Obj, motion));
    return motion == 0 ? 0 : obj_address(motion);
}

}  // namespace

QZ_ROUTINE(0x042420, Enemy_JetTrooper_RideTubeScroll, (u32* d0, u32 a6))
{
    *d0 = u32(stage4::TubeScrollSpeed().get());
    vm2_cell<u32>(a6, offsetof(Vm2Obj, x)) = vm2_cell<u32>(a6, offsetof(Vm2Obj, x)) + *d0;
    qz::flow::jump_script(stage4::k_vm2_enter, 0x04242C);
}

// The target an eighth of a turn clockwise of the heading's whole part.
QZ_ROUTINE(0x042484, Enemy_JetTrooper_SteerEighthTurn, (u32* d0, u32 a3))
{
    const u16 heading = u16(vm2_cell<u32>(a3, offsetof(Vm2Motion, heading)) >> 16);
    set_low(*d0, u16((heading + 128) & 0x3FF));
    vm2_cell<u16>(a3, offsetof(Vm2Motion, target_heading)) = u16(*d0);
    qz::flow::jump_script(stage4::k_vm2_enter, 0x042498);
}

// Effects ride in whole pixels: the speed's fraction is dropped.
QZ_ROUTINE(0x04291A, Fx_RideTubeScroll, (u32* d0, u32 a6))
{
    set_low(*d0, u16(u32(stage4::TubeScrollSpeed().get()) >> 16));
    vm2_cell<u16>(a6, k_fx_x) = u16(vm2_cell<u16>(a6, k_fx_x) + u16(*d0));
    qz::flow::jump_script(stage4::k_vm4_enter, 0x042926);
}

// A1: the struck player's motion block after a hit (0 without one).
QZ_ROUTINE(0x0429BC, Enemy_JetTrooper_ShotHit, (u32* d0, u16* d1, u32* a1, u32* a2, u32* a6))
{
    qz::Flags cc{};
    EnemyAtk_HitTouch(d0, d1, a1, a2, a6, &cc);
    if (!cc.z) return;
    *a1 = owner_motion(*a2);
}

// D0: the X word halved, over 3 (high word) and its remainder (low word),
// so the low word steps 0, 1, 2 every 2 pixels.
QZ_ROUTINE(0x042E14, Stage4_TreadFrameByX, (u32* d0, u32 a6))
{
    const u32 x = u32(vm2_cell<u16>(a6, offsetof(Vm2Obj, x))) >> 1;
    *d0 = (x / 3) << 16 | (x % 3);
}

// The struck player is thrown up whether or not the touch took effect.
QZ_ROUTINE(0x042FA6, Enemy_VentTank_PuffHit,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32 a0, u32* a1, u32 a2,
            u32 a3, u32* a4, u32 a5, u32* a6))
{
    qz::Flags cc{};
    EnemyAtk_HitTouchSpark(d0, d1, d2, d3, d4, d5, d6, d7, a0, *a1, a2, a3, a4, a5, a6, &cc);
    *a1 = owner_motion(a2);
    if (*a1 == 0) return;
    vm2_cell<u8>(*a1, offsetof(Vm2Motion, hit_pause)) = k_thrown;
    vm2_cell<u16>(*a1, offsetof(Vm2Motion, vel_y)) = u16(k_throw_speed);
}

// Targets in the lower half circle go to its nearer end: right through
// down to $03FE, past down through left to $0202.
QZ_ROUTINE(0x04309C, Enemy_GunTank_ClampAimUp, (u32* d0, u32 a3))
{
    qz::mem<u16>& target = vm2_cell<u16>(a3, offsetof(Vm2Motion, target_heading));
    const u16 t = u16(target & 0x3FF);
    set_low(*d0, t);
    if (t <= 0x200) {
        set_low(*d0, t < 0x101 ? 0x03FE : 0x0202);
        target = u16(*d0);
    }
    qz::flow::jump_script(stage4::k_vm2_enter, 0x0430C2);
}

// Bit 1 of the camera's whole-pixel X.
QZ_ROUTINE(0x04336C, Enemy_BombBot_FrameByCameraX, (u32* d0))
{
    set_low(*d0, u16((u32(CameraX().get()) >> 17) & 1));
}
