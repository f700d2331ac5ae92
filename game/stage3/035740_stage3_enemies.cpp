// Stage 3's small enemies: the puff plant's hit that throws a player up,
// the impulse boost, the bomb rabbit's blast gap and quickening fuse, the
// bomb dropper's spawn and its bouncing bombs, and the enemies' spawn stubs
// (each names the actor script 12 bytes behind its entry and jumps to its
// spawner, which answers the stub's caller).
#include "game/actors/actors.h"
#include "game/motion/m68k_math.h"
#include "game/objects/objects.h"
#include "game/sprites/sprites.h"
#include "game/world/world.h"
#include "qz_routines.h"

using m68k::asr;
using m68k::set_low;

namespace {

constexpr u32 k_vm2_enter = 0x0007FE;
constexpr u32 k_spawn_enemy4 = 0x008DB6, k_spawn_boss4 = 0x008E58;
constexpr u32 k_after_boost = 0x035AF6, k_after_blast_gap = 0x035E96, k_after_knockback = 0x036210;
constexpr u32 k_dropper_script = 0x036050;
constexpr u16 k_blast_gap = 20;
constexpr u16 k_fuse_rate_max = 0x8000;
constexpr u8 k_puff_motion = 10;  // the thrown player's motion byte (+1)

template <class... Passed>
void stub(u32 entry, u32 spawner, u32* a2, Passed...)
{
    *a2 = entry + 12;
    qz::flow::jump(spawner);
}

qz::mem<u16>& blast_gap() { return Camera().script_timer; }

}  // namespace

// --- natives ---

// A touch that hits throws the owner of the touched box upward at 4 px a
// frame (the fraction of its Y speed kept).
QZ_ROUTINE(0x035740, Enemy_PuffPlant_PuffHit, (u32* d0, u16* d1, u32* a1, u32 a2, u32 a6))
{
    u32 box = a2, plant = a6;
    qz::Flags cc{};
    hc_EnemyAtk_HitTouch(d0, d1, a1, &box, &plant, &cc);
    if (!cc.z) return;
    const u32 owner = obj_address(mem_read16(a2 + 46));
    *a1 = obj_address(mem_read16(owner + 8));
    Vm2Motion* m = at<Vm2Motion>(*a1);
    m->hit_pause = k_puff_motion;
    m->vel_y = s32(u32(0xFFFC0000) | (u32(m->vel_y) & 0xFFFF));
}

QZ_ROUTINE(0x035AE8, Enemy_BoostImpulseX, (u32 a3))
{
    Vm2Motion* m = at<Vm2Motion>(a3);
    m->impulse_x = s32(u32(m->impulse_x) + asr(u32(m->impulse_x), 2));
    qz::flow::jump_script(k_vm2_enter, k_after_boost);
}

QZ_ROUTINE(0x035E8C, Enemy_BombRabbit_SetBlastGap, ())
{
    blast_gap() = k_blast_gap;
    qz::flow::jump_script(k_vm2_enter, k_after_blast_gap);
}

// 1 while the gap of the last blast is still counting down.
QZ_ROUTINE(0x035E98, Enemy_BombRabbit_BlastRecent, (u32* d0))
{
    const u16 gap = blast_gap();
    if (s16(gap) >= 1)
        *d0 = 1;
    else
        set_low(*d0, gap);
}

// The fuse rate grows by the inline word up to $8000 and the phase runs on
// by the rate.
QZ_ROUTINE(0x035EFC, Enemy_BombRabbit_TickFuse, (u16* d0, u32* a2, u32 a4))
{
    Vm2Block* b = at<Vm2Block>(a4);
    u16 rate = u16(b->var[0] + mem_read16(*a2));
    *a2 += 2;
    if (rate > k_fuse_rate_max) rate = k_fuse_rate_max;
    b->var[0] = rate;
    *d0 = rate;
    b->var[1] = u16(b->var[1] + rate);
}

QZ_ROUTINE(0x035F12, Enemy_BombRabbit_FuseBlink, (u16* d0, u32 a4)) { *d0 = at<Vm2Block>(a4)->var[1] >> 15; }

// From a trigger: the dropper at D4, D5 with its target X and first timer
// from the record's two parameter words. A short pool abandons the routine
// inside the spawn.
QZ_ROUTINE(0x036038, Enemy_BombDropper_Spawn,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* a0, u32* a1, u32 a3, u32* a4, u32* a5, u32* a6, qz::Flags* cc))
{
    u32 d7 = 0, motion = a3;
    Obj_SpawnEnemyOrQuit(d0, d1, d4, d5, &d7, a0, k_dropper_script, &motion, a4, a5, a6, cc);
    mem_write16(motion + 20, mem_read16(*a1));
    at<Vm2Block>(*a4)->timer[0] = mem_read16(*a1 + 2);
    *a1 += 4;
    *d0 = 0;
    *cc = qz::Flags{cc->x, false, true, false, false};
}

// A bouncing bomb thrown from the dropper's place plus the inline offsets,
// at 5/512 of the distance to the dropper's target a frame; D0 = -1 when
// the pool is short.
QZ_ROUTINE(0x036146, Enemy_BombDropper_DropBomb,
           (u32* d0, u32* d1, u16* d4, u16* d5, u32* d7, u32* a2, u32 a3, u32 a4, u32 a6))
{
    const u16 target = at<Vm2Block>(a4)->player_target;
    u32 speed = *d0 & 0xFFFF0000;
    if (target != 0) {
        const u32 dist = mem_read32(obj_address(target) + 46) - mem_read32(a6 + 62);
        *d1 = asr(dist, 9);
        speed = asr(dist, 7) + asr(dist, 9);
    }
    *d4 = u16(mem_read16(a6 + 62) + mem_read16(*a2));
    *d5 = u16(mem_read16(a6 + 66) + mem_read16(*a2 + 2));
    *a2 += 4;
    u16 w1 = u16(*d1);
    u32 script = 0, motion = a3, block = a4;
    Enemy_BouncingBomb_Spawn(d0, &w1, *d4, *d5, d7, &script, &motion, &block, a6);
    if (*d0 != 0) {
        *d0 = 0xFFFFFFFF;
        return;
    }
    at<Vm2Block>(block)->player_target = target;
    mem_write32(motion + 36, speed);
    at<Vm2Motion>(motion)->vel_x = s32(speed);
    *d0 = 0;
}

// The struck box's push goes into both X speeds.
QZ_ROUTINE(0x0361FC, Enemy_BouncingBomb_TakeKnockback, (u32 a3))
{
    const u32 k = mem_read32(StruckBox() + 34);
    Vm2Motion* m = at<Vm2Motion>(a3);
    m->vel_x = s32(u32(m->vel_x) + k);
    mem_write32(a3 + 36, mem_read32(a3 + 36) + k);
    qz::flow::jump_script(k_vm2_enter, k_after_knockback);
}

// --- spawn stubs ---

QZ_ROUTINE(0x035CB8, Enemy_BombRabbit_SpawnDropIn,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    stub(0x035CB8, k_spawn_enemy4, a2, d0, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x035CF2, Enemy_BombRabbit_SpawnHop,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    stub(0x035CF2, k_spawn_enemy4, a2, d0, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x035D2C, Enemy_BombRabbit_SpawnHopPop4,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    stub(0x035D2C, k_spawn_enemy4, a2, d0, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x035D68, Enemy_BombRabbit_SpawnHopFar,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    stub(0x035D68, k_spawn_enemy4, a2, d0, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x03619C, Enemy_BouncingBomb_Spawn,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32 a6))
{
    stub(0x03619C, k_spawn_boss4, a2, d0, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x036416, Enemy_PuffPlant_SpawnH, (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    stub(0x036416, k_spawn_enemy4, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x03643C, Enemy_PuffPlant_SpawnA, (u16* d1, u16 d4, u16 d5, u32* a0, u32* a2, u32* a4, u32* a5, u32* a6))
{
    stub(0x03643C, k_spawn_enemy4, a2, d1, d4, d5, a0, a4, a5, a6);
}

QZ_ROUTINE(0x036462, Enemy_PuffPlant_SpawnB, (u16* d1, u16 d4, u16 d5, u32* a0, u32* a2, u32* a4, u32* a5, u32* a6))
{
    stub(0x036462, k_spawn_enemy4, a2, d1, d4, d5, a0, a4, a5, a6);
}

QZ_ROUTINE(0x03648E, Enemy_PuffPlant_SpawnC, (u16* d1, u16 d4, u16 d5, u32* a0, u32* a2, u32* a4, u32* a5, u32* a6))
{
    stub(0x03648E, k_spawn_enemy4, a2, d1, d4, d5, a0, a4, a5, a6);
}

QZ_ROUTINE(0x0364BA, Enemy_PuffPlant_SpawnD, (u16* d1, u16 d4, u16 d5, u32* a0, u32* a2, u32* a4, u32* a5, u32* a6))
{
    stub(0x0364BA, k_spawn_enemy4, a2, d1, d4, d5, a0, a4, a5, a6);
}

QZ_ROUTINE(0x036506, Enemy_PuffPlant_SpawnE, (u16* d1, u16 d4, u16 d5, u32* a0, u32* a2, u32* a4, u32* a5, u32* a6))
{
    stub(0x036506, k_spawn_enemy4, a2, d1, d4, d5, a0, a4, a5, a6);
}

QZ_ROUTINE(0x036532, Enemy_PuffPlant_SpawnF, (u16* d1, u16 d4, u16 d5, u32* a0, u32* a2, u32* a4, u32* a5, u32* a6))
{
    stub(0x036532, k_spawn_enemy4, a2, d1, d4, d5, a0, a4, a5, a6);
}

QZ_ROUTINE(0x036558, Enemy_PuffPlant_SpawnG, (u16* d1, u16 d4, u16 d5, u32* a0, u32* a2, u32* a4, u32* a5, u32* a6))
{
    stub(0x036558, k_spawn_enemy4, a2, d1, d4, d5, a0, a4, a5, a6);
}

QZ_ROUTINE(0x036628, Enemy_RabbitPot_SpawnE, (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    stub(0x036628, k_spawn_enemy4, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x03665C, Enemy_RabbitPot_SpawnA, (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    stub(0x03665C, k_spawn_enemy4, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x03668E, Enemy_RabbitPot_SpawnB, (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    stub(0x03668E, k_spawn_enemy4, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x0366E4, Enemy_RabbitPot_SpawnC, (u16* d1, u16 d4, u16 d5, u32* a0, u32* a2, u32* a4, u32* a5, u32* a6))
{
    stub(0x0366E4, k_spawn_enemy4, a2, d1, d4, d5, a0, a4, a5, a6);
}

QZ_ROUTINE(0x036708, Enemy_RabbitPot_SpawnD, (u16* d1, u16 d4, u16 d5, u32* a0, u32* a2, u32* a4, u32* a5, u32* a6))
{
    stub(0x036708, k_spawn_enemy4, a2, d1, d4, d5, a0, a4, a5, a6);
}

QZ_ROUTINE(0x036934, Enemy_DropCarrier_SpawnRabbitsB,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    stub(0x036934, k_spawn_enemy4, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x036968, Enemy_DropCarrier_SpawnRabbitsC,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    stub(0x036968, k_spawn_enemy4, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x03699C, Enemy_DropCarrier_SpawnRabbits,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    stub(0x03699C, k_spawn_enemy4, a2, d1, d4, d5, d7, a3, a4, a6);
}

QZ_ROUTINE(0x0369D0, Enemy_DropCarrier_SpawnFigures,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    stub(0x0369D0, k_spawn_enemy4, a2, d1, d4, d5, d7, a3, a4, a6);
}
