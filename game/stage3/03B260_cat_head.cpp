// The cat-head boss's natives: damage intake, the sway of a point of the
// head picture and the eye sparks and shots spawned there, the falling
// debris's hit on a player, and the spawn stubs of the head, its paws, the
// arena debris and the forest robot.
#include "game/motion/m68k_math.h"
#include "game/sprites/sprites.h"
#include "game/stage3/stage3.h"
#include "qz_routines.h"
#include "runtime/flow.h"

using m68k::set_low;
using m68k::swap;
using namespace cat_head;

namespace {

constexpr u32 k_vm2_enter = 0x0007FE, k_fx_run_script = 0x0091F2;
constexpr u32 k_spawn_enemy = 0x008DB6, k_spawn_boss = 0x008E58, k_spawn_boss_unlinked = 0x008E8E;
constexpr u32 k_knock_speed = 0x0105D0;
constexpr u32 k_beaten_script = 0x03B28C, k_survived_script = 0x03B294;
constexpr u32 k_eye_fx = 0x03B7C6, k_eye_shot_at = 0x03B7C0;
constexpr u32 k_spark_script = 0x03B7F2, k_shot_script = 0x03B812;
constexpr s16 k_eye_x = 30, k_eye_y = -15;

// A spawn stub: its actor script lies 12 bytes after its entry.
void spawn_behind(u32 entry, u32* a2, u32 spawner)
{
    *a2 = entry + 12;
    qz::flow::jump(spawner);
}

// The pivot trick of the sway point: the pair as one long, negated, its
// halves swapped: -first, less 1 when the second is not 0.
u16 minus_pivot(u16 first, u16 second) { return u16(swap(m68k::neg(u32(first) << 16 | second))); }

}  // namespace

// A player's blow counts whole, anyone else's a quarter; the box's damage
// is always taken.
QZ_ROUTINE(0x03B260, Boss_CatHead_TakeDamage, (u32 a6))
{
    const u32 box = StruckBox();
    u16 damage = mem_read16(box + 32);
    mem_write16(box + 32, 0);
    const u16 by = mem_read16(box + 26);
    if (by != 1 && by != 2) damage = u16(damage >> 2);
    const s16 energy = s16(mem_read16(a6 + 82) - damage);
    mem_write16(a6 + 82, u16(energy));
    if (energy > 0) return qz::flow::jump(0x03B290);
    mem_write16(a6 + 82, 0);
    qz::flow::jump_script(k_vm2_enter, k_beaten_script);
}

QZ_ROUTINE(0x03B290, Boss_CatHead_DamageSurvived, ()) { qz::flow::jump_script(k_vm2_enter, k_survived_script); }

// Where the sway moves the picture point (X, Y) = (D0.w, D1.w): D4 and D5
// come out with their halves swapped (fraction high, whole low).
QZ_ROUTINE(0x03B760, Boss_CatHead_SwayPoint, (u32 d0, u32 d1, u32* d2, u32* d3, u32* d4, u32* d5))
{
    const u16 x = u16(d0), y = u16(d1);
    const s16 e = CatHeadSwayPhase();
    set_low(*d2, u16(e));
    const s16 a = s16(x + minus_pivot(CatHeadSwayPivotX(), CatHeadSwayPivotY()));
    u32 p = u32(s32(a) * s32(e));
    if (e < 0) p += u32(-32 * s32(e));
    *d5 = (p << 16) | u16(y + u16(p >> 16));
    const s16 b = s16(y + minus_pivot(CatHeadSwayPivotY(), CatHeadSwayAfter()));
    const u32 be = u32(s32(b) * s32(e));
    const u32 q = u32(8 * s32(e)) - be;
    *d3 = m68k::neg(be);
    *d4 = (q << 16) | u16(x + u16(q >> 16));
}

QZ_ROUTINE(0x03B7C6, Boss_CatHead_EyeFxAt,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32 d6, u32 d7, u32* a0, u32 a1, u32* a2,
            u32 a3, u32 a4, u32 a5, u32 a6))
{
    (void)d6, (void)d7, (void)a0, (void)a1, (void)a4, (void)a5;
    set_low(*d1, u16(k_eye_y));
    set_low(*d0, u16(u16(*d0) + mem_read16(a6 + 62)));
    set_low(*d1, u16(u16(*d1) + mem_read16(a6 + 66)));
    hc_Boss_CatHead_SwayPoint(*d0, *d1, d2, d3, d4, d5);
    *d4 = swap(*d4);
    *d5 = swap(*d5);
    *d2 = 0;
    *d3 = mem_read32(a3 + 12) + u32(s32(CatHeadSwayPhase()) * 256) + (u32(mem_read16(*a2)) << 16);
    *a2 += 2;
    qz::flow::jump(k_fx_run_script);
}

namespace {

// An eye entry: D0.w and A0 set, the rest handed on.
void eye_entry(u32* d0, s16 x, u32* a0, u32 script, u32 next)
{
    set_low(*d0, u16(x));
    if (script != 0) *a0 = script;
    qz::flow::jump(next);
}

}  // namespace

QZ_ROUTINE(0x03B79E, Boss_CatHead_EyeSparkLeft,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32 d6, u32 d7, u32* a0, u32 a1, u32* a2,
            u32 a3, u32 a4, u32 a5, u32 a6))
{
    (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a1, (void)a2, (void)a3, (void)a4,
        (void)a5, (void)a6;
    eye_entry(d0, -k_eye_x, a0, k_spark_script, k_eye_fx);
}

QZ_ROUTINE(0x03B7AA, Boss_CatHead_EyeSparkRight,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32 d6, u32 d7, u32* a0, u32 a1, u32* a2,
            u32 a3, u32 a4, u32 a5, u32 a6))
{
    (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a1, (void)a2, (void)a3, (void)a4,
        (void)a5, (void)a6;
    eye_entry(d0, k_eye_x, a0, k_spark_script, k_eye_fx);
}

QZ_ROUTINE(0x03B7B6, Boss_CatHead_EyeShotLeft,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32 d6, u32 d7, u32* a0, u32 a1, u32* a2,
            u32 a3, u32 a4, u32 a5, u32 a6))
{
    (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a1, (void)a2, (void)a3, (void)a4,
        (void)a5, (void)a6;
    eye_entry(d0, -k_eye_x, a0, 0, k_eye_shot_at);
}

QZ_ROUTINE(0x03B7BC, Boss_CatHead_EyeShotRight,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32 d6, u32 d7, u32* a0, u32 a1, u32* a2,
            u32 a3, u32 a4, u32 a5, u32 a6))
{
    (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a1, (void)a2, (void)a3, (void)a4,
        (void)a5, (void)a6;
    eye_entry(d0, k_eye_x, a0, 0, k_eye_shot_at);
}

QZ_ROUTINE(0x03B7C0, Boss_CatHead_EyeShotAt,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32 d6, u32 d7, u32* a0, u32 a1, u32* a2,
            u32 a3, u32 a4, u32 a5, u32 a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a1, (void)a2, (void)a3, (void)a4,
        (void)a5, (void)a6;
    *a0 = k_shot_script;
    qz::flow::jump(k_eye_fx);
}

// A debris piece that may hit the player rebounds upward at a quarter of
// its falling speed (one already rising keeps its speed) and knocks the
// player with it.
QZ_ROUTINE(0x03B6FA, Enemy_ArenaDebris_HitPlayer,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32 a2, u32 a3,
            u32* a4, u32 a5, u32* a6))
{
    (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a6;
    u16 w = u16(*d1);
    u32 a1 = 0;
    qz::Flags cc = qz::bridge::flags_from_sr();
    Hitbox_CanHitTarget(d0, &w, &a1, a2, &cc);
    set_low(*d1, w);
    if (!cc.z) return;
    *at<qz::mem<u8>>(*a4 + 1) = 100;
    *at<qz::mem<u8>>(a5 + 23) = 8;
    u32 vy = mem_read32(a3 + 28);
    if (s32(vy) >= 0) {
        vy = m68k::neg(m68k::asr(vy, 2));
        mem_write32(a3 + 28, vy);
    }
    *d0 = vy;
    qz::flow::jump(k_knock_speed);
}

QZ_ROUTINE(0x03BDBA, Boss_CatHead_Spawn, (u16* d1, u16 d4, u16 d5, u32* a0, u32* a2, u32* a4, u32* a5, u32* a6))
{
    (void)d1, (void)d4, (void)d5, (void)a0, (void)a4, (void)a5, (void)a6;
    spawn_behind(0x03BDBA, a2, k_spawn_boss);
}

QZ_ROUTINE(0x03B3B8, Boss_CatHead_SpawnRightPaw, (u16 d4, u16 d5, u32* d7, u32* a2, u32 a4, u32* a6))
{
    (void)d4, (void)d5, (void)d7, (void)a4, (void)a6;
    spawn_behind(0x03B3B8, a2, k_spawn_boss_unlinked);
}

QZ_ROUTINE(0x03B3F2, Boss_CatHead_SpawnLeftPaw, (u16 d4, u16 d5, u32* d7, u32* a2, u32 a4, u32* a6))
{
    (void)d4, (void)d5, (void)d7, (void)a4, (void)a6;
    spawn_behind(0x03B3F2, a2, k_spawn_boss_unlinked);
}

QZ_ROUTINE(0x03C600, Enemy_ArenaDebris_SpawnBounce,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    (void)d1, (void)d4, (void)d5, (void)d7, (void)a3, (void)a4, (void)a6;
    spawn_behind(0x03C600, a2, k_spawn_enemy);
}

QZ_ROUTINE(0x03C61E, Enemy_ArenaDebris_SpawnThud,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    (void)d1, (void)d4, (void)d5, (void)d7, (void)a3, (void)a4, (void)a6;
    spawn_behind(0x03C61E, a2, k_spawn_enemy);
}

QZ_ROUTINE(0x03C636, Enemy_ArenaDebris_SpawnBounceAtX,
           (u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    (void)d1, (void)d4, (void)d5, (void)d7, (void)a3, (void)a4, (void)a6;
    spawn_behind(0x03C636, a2, k_spawn_enemy);
}

QZ_ROUTINE(0x03C64E, Boss_ForestRobot_Spawn, (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32 a4, u32 a6))
{
    (void)d0, (void)d1, (void)d4, (void)d5, (void)d7, (void)a4, (void)a6;
    spawn_behind(0x03C64E, a2, k_spawn_boss);
}
