// The lamp the lift carries: its spawn stub, and the native its script
// calls once to turn its Y into terms of the moving lift.
#include "game/stage2/stage2.h"
#include "qz_routines.h"

namespace {
constexpr u32 k_lamp_script = 0x033BB8, k_spawn_enemy = 0x008DB6;
constexpr u32 k_vm2_enter = 0x0007FE, k_lamp_script_after_init = 0x033BF4;
constexpr u32 k_obj_y = 66;  // the actor's Y, whole word then fraction word
}  // namespace

QZ_ROUTINE(0x033BAC, Stage2_SpawnLiftLamp,
           ([[maybe_unused]] u16* d1, [[maybe_unused]] u16 d4, [[maybe_unused]] u16 d5,
            [[maybe_unused]] u32* a0, u32* a2, [[maybe_unused]] u32* a4, [[maybe_unused]] u32* a5,
            [[maybe_unused]] u32* a6))
{
    *a2 = k_lamp_script;
    qz::flow::jump(k_spawn_enemy);
}

// Y + 14 px, less the lift's position, plus the speed of this frame's step.
QZ_ROUTINE(0x033BD8, Stage2_LiftLampInitY, (u32 a6))
{
    u32 y = u32(mem_read16(a6 + k_obj_y)) << 16;
    y += 0x000E0000;
    y = y - u32(LiftPos().get()) + u32(LiftSpeed().get());
    mem_write32(a6 + k_obj_y, y);
    qz::flow::jump_script(k_vm2_enter, k_lamp_script_after_init);
}
