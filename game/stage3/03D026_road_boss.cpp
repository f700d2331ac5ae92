// The road boss: its spawn, its bouncing ride above the road, its drops of
// bomb rabbits, the effects launched at its position, the direction code
// of its cruise, the little hats that pop out of it and follow it, the
// extra life they drop, and the frames of the toys it throws.
#include "game/actors/actors.h"
#include "game/effects/effects.h"
#include "game/framework/framework.h"
#include "game/motion/m68k_math.h"
#include "game/stage3/stage3.h"
#include "qz_routines.h"

using m68k::set_low;

namespace {

constexpr u32 k_boss_script = 0x03D032;
constexpr u32 k_spawn_boss = 0x008E58;
constexpr u32 k_vm2_enter = 0x0007FE, k_vm4_enter = 0x0053C6, k_op4_kill = 0x005406;
constexpr u32 k_fx_run_script = 0x0091F2;
constexpr u32 k_bounce_started = 0x03D260, k_bounce_stepped = 0x03D2A6;
constexpr u32 k_hat_fx_script = 0x03D8EC, k_hat_follows = 0x03D932, k_hat_script = 0x03D940;
constexpr u32 k_life_dropped = 0x03D9BC;
constexpr u16 k_life_action = 28;
// The bounce: gravity a frame, the floor's drop below the road position,
// the drop at the start (16.16 and whole pixels).
constexpr u32 k_gravity = 0x1000;
constexpr s32 k_floor = 0x400000;
constexpr u16 k_start_drop = 24;
constexpr u32 k_fx_offset_x = 0xA0000;
constexpr u16 k_hop_drop_y = 10, k_drop_in_y = 70;
constexpr s16 k_hat_below_owner = 24;
constexpr s16 k_toy_lowest_y = 239;
constexpr u32 k_toy_second_look = 240;

u32 long_of(const qz::mem<u16>& high, const qz::mem<u16>& low) { return u32(high) << 16 | low; }

void drop_rabbit(bool hop, u32* d0, u16* d1, u16* d4, u16* d5, u32* d7, u32 a4, const Vm2Obj* a6)
{
    *d4 = a6->x;
    *d5 = u16(a6->y + (hop ? k_hop_drop_y : k_drop_in_y));
    u32 a2 = 0, a3 = 0, a6_copy = qz::addr(a6);
    if (hop)
        Enemy_BombRabbit_SpawnHop(d0, d1, *d4, *d5, d7, &a2, &a3, &a4, &a6_copy);
    else
        Enemy_BombRabbit_SpawnDropIn(d0, d1, *d4, *d5, d7, &a2, &a3, &a4, &a6_copy);
}

}  // namespace

// A 4-block boss actor at (D4, D5) with the script behind this stub.
QZ_ROUTINE(0x03D026, Boss_Moltrip_Spawn,
           ([[maybe_unused]] u16 d4, [[maybe_unused]] u16 d5, u32* a2, [[maybe_unused]] u32* a3,
            [[maybe_unused]] u32* a4, [[maybe_unused]] u32 a6))
{
    *a2 = k_boss_script;
    qz::flow::jump(k_spawn_boss);
}

// At rest 24 px below the road position; variable 3 (the drop's fraction)
// is kept.
QZ_ROUTINE(0x03D252, Boss_Moltrip_StartBounce, (Vm2Block* a4))
{
    a4->var[0] = 0;
    a4->var[1] = 0;
    a4->var[2] = k_start_drop;
    qz::flow::jump_script(k_vm2_enter, k_bounce_started);
}

// Gravity first; below the floor the drop is clamped and the speed turns
// round with three quarters of its size. The boss is drawn its drop below
// its road position.
QZ_ROUTINE(0x03D264, Boss_Moltrip_StepBounce, (Vm2Block* a4, Vm2Obj* a6))
{
    u32 v = long_of(a4->var[0], a4->var[1]) + k_gravity;
    u32 h = long_of(a4->var[2], a4->var[3]) + v;
    if (s32(h) > k_floor) {
        h = u32(k_floor);
        v = m68k::asr(v, 2) - v;
    }
    a4->var[0] = u16(v >> 16);
    a4->var[1] = u16(v);
    a4->var[2] = u16(h >> 16);
    a4->var[3] = u16(h);
    a6->drawn_y = u16(a6->y + a4->var[2]);
    a6->drawn_x = a6->x.get();
    qz::flow::jump_script(k_vm2_enter, k_bounce_stepped);
}

QZ_ROUTINE(0x03D4B8, Boss_Moltrip_DropHopRabbit,
           (u32* d0, u16* d1, u16* d4, u16* d5, u32* d7, u32 a4, const Vm2Obj* a6))
{
    drop_rabbit(true, d0, d1, d4, d5, d7, a4, a6);
}

QZ_ROUTINE(0x03D4D2, Boss_Moltrip_DropRabbit, (u32* d0, u16* d1, u16* d4, u16* d5, u32* d7, u32 a4, const Vm2Obj* a6))
{
    drop_rabbit(false, d0, d1, d4, d5, d7, a4, a6);
}

// The operand is the effect script, relative to its own address; the
// effect starts 10 px right of the boss.
QZ_ROUTINE(0x03D4EC, Boss_Moltrip_LaunchFx,
           (u32* d2, u32* d3, u32* d4, u32* d5, u32* a0, u32* a2, const Vm2Obj* a6))
{
    *d2 = 0;
    *d3 = 0;
    *d4 = long_of(a6->x, a6->x_frac) + k_fx_offset_x;
    *d5 = long_of(a6->y, a6->y_frac);
    *a0 = *a2 + u32(s32(s16(mem_read16(*a2))));
    *a2 += 2;
    qz::flow::jump(k_fx_run_script);
}

// 1/2: moving left/right (the whole part of +36), else 3/4: up/down (of
// +44); with neither, only D0's low word is cleared.
QZ_ROUTINE(0x03D77E, Boss_Moltrip_SwitchCruiseDir, (u32* d0, u32 a3))
{
    const s16 across = s16(mem_read16(a3 + 36)), along = s16(mem_read16(a3 + 44));
    if (across != 0)
        *d0 = across < 0 ? 1 : 2;
    else if (along != 0)
        *d0 = along < 0 ? 3 : 4;
    else
        set_low(*d0, 0);
}

// The hat's effect script runs at once; the boss's handle reaches it
// through the mark cell.
QZ_ROUTINE(0x03D8D8, Boss_Moltrip_PopLittleHat, (u32* d5, u32* a0, u32 a6))
{
    FxMarkX() = s16(u16(a6));
    *a0 = k_hat_fx_script;
    *d5 = mem_read32(a6 + 66);
    qz::flow::jump(k_fx_run_script);
}

QZ_ROUTINE(0x03D900, Boss_Moltrip_LittleHatSetOwner, (LittleHat* a5, qz::Flags* cc))
{
    const u16 owner = u16(FxMarkX());
    a5->owner = owner;
    cc->n = (owner & 0x8000) != 0;
    cc->z = owner == 0;
    cc->v = cc->c = false;
}

// The hat goes on while its owner's Y + 24 is below D5 on the screen's
// scale (greater), and is removed otherwise.
QZ_ROUTINE(0x03D914, Boss_Moltrip_LittleHatFollow, (u16* d0, u16* d4, u16 d5, u32* a0, const LittleHat* a6))
{
    *a0 = u32(s32(s16(a6->owner)));
    *d4 = mem_read16(*a0 + 62);
    *d0 = u16(mem_read16(*a0 + 66) + k_hat_below_owner);
    if (s16(*d0) > s16(d5))
        qz::flow::jump_script(k_vm4_enter, k_hat_follows);
    else
        qz::flow::jump(k_op4_kill);
}

QZ_ROUTINE(0x03D934, Boss_Moltrip_SpawnLittleHat, (u32* a2))
{
    *a2 = k_hat_script;
    qz::flow::jump(k_spawn_boss);
}

QZ_ROUTINE(0x03D9AE, Boss_Moltrip_LittleHatDropLife,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a1, u32 a2, u32 a3, u32 a4,
            u32 a5, u32 a6))
{
    set_low(*d0, k_life_action);
    SpawnAction_Run(d0, d1, d2, d3, d4, d5, d6, d7, a1, a2, a3, a4, a5, a6);
    qz::flow::jump_script(k_vm2_enter, k_life_dropped);
}

// Below line 239 the toy is removed and its script ends. Otherwise it
// shows the direction the road's toy spin gives, in the flashing look on
// alternate pairs of frames.
QZ_ROUTINE(0x03DA2E, Boss_Moltrip_ThrownToyFrame, (u16* d0, u8* d1, u16 d5, u32* a0, ThrownToy* a6, qz::Flags* cc))
{
    if (s16(d5) > k_toy_lowest_y) {
        qz::flow::drop_return();
        qz::flow::jump(k_op4_kill);
        return;
    }
    const u32 entry = k_toy_frame_table + ((FrameCount() & 2) ? k_toy_second_look : 0) + road::RoadToySpin();
    a6->frame = mem_read16(entry);
    const u8 flip = mem_read8(entry + 3);
    const u8 attr = u8((mem_read8(entry + 2) & 0xE0) ^ flip);
    *d0 = u16((*d0 & 0xFF00) | attr);
    a6->attr = attr;
    *d1 = flip;
    *a0 = entry + 4;
    cc->n = (attr & 0x80) != 0;
    cc->z = attr == 0;
    cc->v = cc->c = false;
}
