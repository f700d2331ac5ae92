// The barrel thugs' barrels: the throw, which aims the barrel at the
// targeted player and hands the thug's group membership to it; the
// barrel's spawn stub; and its reaction to a blow.
#include "game/actors/actors.h"
#include "game/motion/m68k_math.h"
#include "game/sprites/sprites.h"
#include "game/stage2/stage2.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_enemy = 0x008DB6, k_vm2_enter = 0x0007FE, k_knock_after = 0x025466;
constexpr u32 k_player_x = 46;  // PlayerRec: X, 16.16

// About dx x 5/512: the speed that reaches the player in ~102 frames.
u32 throw_speed(u32 thug_block, u32 thug)
{
    const u16 target = mem_read16(thug_block + offsetof(Vm2Block, player_target));
    if (target == 0) return 0;
    const u32 dx = mem_read32(vm2_handle(target) + k_player_x) - mem_read32(thug + offsetof(Vm2Obj, x));
    return m68k::asr(dx, 9) + m68k::asr(dx, 7);
}

}  // namespace

// A2: two inline words, the barrel's offset from the thug. The thug's
// A1 and A3-A6 come back as they were; D0 = 0 thrown, -1 no room.
QZ_ROUTINE(0x02536E, Enemy_BarrelThug_ThrowBarrel,
           (u32* d0, u16* d1, u16* d4, u16* d5, u32* d7, u32* a2, u32 a4, u32 a6))
{
    const u32 speed = throw_speed(a4, a6);
    *d4 = u16(mem_read16(a6 + offsetof(Vm2Obj, x)) + mem_read16(*a2));
    *d5 = u16(mem_read16(a6 + offsetof(Vm2Obj, y)) + mem_read16(*a2 + 2));
    *a2 += 4;

    // The spawn works on copies: the thug's address registers stay.
    u32 result = 0, a0 = 0, script = *a2, motion = 0, block = a4, sprite = 0, barrel = a6;
    Enemy_Barrel_Spawn(&result, d1, *d4, *d5, d7, &a0, &script, &motion, &block, &sprite, &barrel);
    if (result != 0) {
        *d0 = 0xFFFFFFFF;
        return;
    }
    mem_write32(motion + offsetof(Vm2Motion, target_speed_x), speed);
    mem_write32(motion + offsetof(Vm2Motion, vel_x), speed);
    vm2_cell<u8>(barrel, offsetof(Vm2Obj, spawn_action)) = mem_read8(a6 + offsetof(Vm2Obj, spawn_action));
    mem_write16(barrel + offsetof(Vm2Obj, spawn_param), mem_read16(a6 + offsetof(Vm2Obj, spawn_param)));
    vm2_cell<u8>(a6, offsetof(Vm2Obj, spawn_action)) = 0;
    *d0 = 0;
}

QZ_ROUTINE(0x0253D0, Enemy_Barrel_Spawn,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x0253DC, k_enemy, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}

// Half the struck box's push goes into the barrel's speed and its target.
QZ_ROUTINE(0x025450, Enemy_Barrel_KnockByHit, (u32* d0, u32* a0, u32 a3))
{
    constexpr u32 k_box_push = 34;
    *a0 = StruckBox();
    *d0 = m68k::asr(mem_read32(*a0 + k_box_push), 1);
    for (u32 field : {u32(offsetof(Vm2Motion, vel_x)), u32(offsetof(Vm2Motion, target_speed_x))})
        mem_write32(a3 + field, mem_read32(a3 + field) + *d0);
    qz::flow::jump_script(k_vm2_enter, k_knock_after);
}
