// The police car: a scripted actor placed at a fixed spot by the camera,
// 80 pixels left of the view and 108 below its top, whatever position the
// trigger passed; the wide view starts it further left by its margin.
#include "enhance/widescreen.h"
#include "game/actors/actors.h"
#include "game/motion/motion.h"
#include "game/sprites/sprites.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {
constexpr u32 k_car_script = 0x01E5C2, k_car_entry = 0x01E58C;
constexpr s16 k_car_view_x = -80, k_car_below_top = 108;
constexpr int k_place_kind_car = 4;
}  // namespace

QZ_ROUTINE(0x01E58C, Stage1_SpawnPoliceCar,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* a0, u32* a4, u32* a5, u32* a6, qz::Flags* cc))
{
    u32 d7 = 0, a3 = 0;
    Obj_SpawnScripted(d0, d1, d4, d5, &d7, a0, &a3, a4, a5, a6);
    if (*d0 != 0) {
        *d0 = 0xFFFFFFFF;
        *cc = qz::Flags{cc->x, true, false, false, false};
        return;
    }
    vm2_cell<u32>(*a4, offsetof(Vm2Block, resume)) = k_car_script;
    const int shift = ws_place_left();
    ws_note_place(k_place_kind_car, unsigned(s32(k_car_view_x)), s16(-shift), int(*a6), int(k_car_entry));
    vm2_cell<u16>(*a6, offsetof(Vm2Obj, x)) = u16(camera_word(CameraX()) + k_car_view_x - shift);
    vm2_cell<u16>(*a6, offsetof(Vm2Obj, y)) = u16(camera_word(CameraY()) + k_car_below_top);
    vm2_cell<u16>(*a5, offsetof(Vm2Sprite, depth)) = 1;
    *d0 = 0;
    *cc = qz::Flags{cc->x, false, true, false, false};
}
