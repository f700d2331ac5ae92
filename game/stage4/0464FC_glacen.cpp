// The Glacen fight's native steps: the platform's drop lowering the drawn
// position, the boss's damage stage, the four shot recoils and the boss's
// spawn stub.
#include "game/actors/actors.h"
#include "game/stage4/stage4.h"
#include "qz_routines.h"

namespace {

constexpr s16 k_drop_limit = 80;
constexpr u32 k_platform_drop = 12;  // the platform record's 16.16 drop offset
constexpr u16 k_recoil = 3;

// One integer word of the knock impulse; its fraction word stays.
void recoil(u32 a3, u32 offset, u16 value, u32 script)
{
    vm2_cell<u16>(a3, offset) = value;
    qz::flow::jump_script(stage4::k_vm2_enter, script);
}

}  // namespace

// D0 = 1 once the drop has reached 80 pixels; the drawn Y stays there while
// the offset goes on growing. D2 gives back the offset's fraction word over
// the drawn Y.
QZ_ROUTINE(0x0464FC, Boss_Glacen_DropStep, (u32* d0, u32* d2, u32 a3, u32 a6))
{
    qz::mem<u32>& drop = vm2_cell<u32>(a3, k_platform_drop);
    const u32 offset = drop + *d2;
    drop = offset;
    const s16 d = s16(offset >> 16);
    *d0 = d >= k_drop_limit ? 1 : 0;
    const s16 c = d < k_drop_limit ? d : k_drop_limit;
    const u16 y = u16(vm2_cell<u16>(a6, offsetof(Vm2Obj, y)) + u16(c));
    vm2_cell<u16>(a6, offsetof(Vm2Obj, drawn_y)) = y;
    vm2_cell<u16>(a6, offsetof(Vm2Obj, drawn_x)) = vm2_cell<u16>(a6, offsetof(Vm2Obj, x)).get();
    *d2 = (offset << 16) | y;
}

// The boss's script keeps its damage stage in its variable 0.
QZ_ROUTINE(0x0465E4, Boss_Glacen_GetDamageStage, (u32* d0, u32 a4))
{
    *d0 = (*d0 & 0xFFFF0000) | vm2_cell<u16>(a4, offsetof(Vm2Block, var)).get();
}

QZ_ROUTINE(0x0467C0, Boss_Glacen_ShotRecoilLeft, (u32 a3))
{
    recoil(a3, offsetof(Vm2Motion, impulse_x), u16(-k_recoil), 0x0467CA);
}

QZ_ROUTINE(0x04682A, Boss_Glacen_ShotRecoilRight, (u32 a3))
{
    recoil(a3, offsetof(Vm2Motion, impulse_x), k_recoil, 0x046834);
}

QZ_ROUTINE(0x04689E, Boss_Glacen_ShotRecoilDown, (u32 a3))
{
    recoil(a3, offsetof(Vm2Motion, impulse_y), k_recoil, 0x0468A8);
}

QZ_ROUTINE(0x0468F4, Boss_Glacen_ShotRecoilUp, (u32 a3))
{
    recoil(a3, offsetof(Vm2Motion, impulse_y), u16(-k_recoil), 0x0468FE);
}

QZ_ROUTINE(0x046D26, Boss_Glacen_Spawn,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_stub::jump_to(0x046D32, stage4::k_spawn_boss, a2, d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
}
