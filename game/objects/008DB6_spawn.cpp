// Actor spawning: the wrappers that make a script actor of four (or D7.w)
// blocks at the end of the main list, right after an object or in no list,
// as an enemy (owner id 10), a boss (11) or a plain scripted actor (0), and
// the set-up that readies a new actor for the script interpreter at world
// position (D4.w, D5.w).
//
// A wrapper whose name ends in OrQuit, when the pool is short, drops the
// return address on top of the 68000 stack before it returns: the routine
// that called it is abandoned at the spawn and that routine's caller goes
// on, with D0 = -1. Where a wrapper's first steps lead straight into another
// entry (D7 := 4, then the D7.w form) the two share one body here.
#include "game/actors/actors.h"
#include "game/objects/objects.h"
#include "game/sprites/sprites.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_new_multi = 0x008912;
constexpr u32 k_new_multi_unlinked = 0x008984;
constexpr u32 k_new_multi_after = 0x00899A;
constexpr u32 k_init_spawned = 0x008F4E;

constexpr u16 k_owner_enemy = 10;
constexpr u16 k_owner_boss = 11;

// The body of Obj_Spawn and its two siblings: the creation routine run
// through the runtime (a refusal goes on in its shared failure exit) with
// the 68000 stack 8 bytes deeper; the caller's A1 and A2, which the
// creation uses as scratch, come back as they were. A new object goes on
// into the set-up (a jump); a refusal returns with the creation's D0 = -1
// and flags.
void create(u32 routine, u32* d0, u16* d1, u16* d7, u32* a0, u32* a6)
{
    using R = qz::bridge::Reg;
    qz::flow::push_long(0);
    qz::flow::push_long(0);
    qz::bridge::call_at<void, R::NONE, R::D0, R::D1, R::D7, R::A0, R::A6>(routine, d0, d1, d7, a0, a6);
    qz::flow::pop_long();
    qz::flow::pop_long();
    if (*d0 == 0) qz::flow::jump(k_init_spawned);
}

// Obj_Spawn, Obj_SpawnUnlinked or Obj_SpawnAfter through the runtime.
using SpawnBridge = void (*)(u32* d0, u16* d1, u16 d4, u16 d5, u16* d7, u32* a0, u32* a3, u32* a4, u32* a5,
                             u32* a6);

// An enemy or boss: the actor made by `spawn` with the interpreter as its
// handler, its script the one at A2 and its owner id given; false (D0 =
// -1) when the pool was short.
bool spawn_actor(SpawnBridge spawn, u16 owner, u32* d0, u16* d1, u16 d4, u16 d5, u16* d7, u32* a0, u32 a2,
                 u32* a3, u32* a4, u32* a5, u32* a6)
{
    *a0 = k_vm2_run_object;
    spawn(d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
    if (*d0 != 0) return false;
    at<Vm2Block>(*a4)->resume = a2;
    at<Vm2Obj>(*a6)->owner_id = owner;
    return true;
}

// The same with D7 := 4 as a whole long; the creation then replaces its
// low word.
bool spawn_actor4(SpawnBridge spawn, u16 owner, u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32 a2,
                  u32* a3, u32* a4, u32* a5, u32* a6)
{
    *d7 = 4;
    u16 n = 4;
    const bool made = spawn_actor(spawn, owner, d0, d1, d4, d5, &n, a0, a2, a3, a4, a5, a6);
    *d7 = (*d7 & 0xFFFF0000) | n;
    return made;
}

// The OrQuit rule on a short pool; Z is cleared on both outcomes.
void or_quit(bool made, qz::Flags* cc)
{
    if (!made) qz::flow::drop_return();
    *cc = qz::bridge::flags_from_sr();
    cc->z = false;
}

// The scripted forms' start: 4 blocks (D7 as a whole long) and the
// interpreter as the handler; the caller stores the script.
void spawn_scripted(u32 routine, u32* d0, u16* d1, u32* d7, u32* a0, u32* a6)
{
    *d7 = 4;
    *a0 = k_vm2_run_object;
    u16 n = 4;
    create(routine, d0, d1, &n, a0, a6);
    *d7 = (*d7 & 0xFFFF0000) | n;
}

}  // namespace

// --- enemies ---

QZ_ROUTINE(0x008DB6, Obj_SpawnEnemy,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32 a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_actor4(Obj_Spawn, k_owner_enemy, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x008DB8, Obj_SpawnEnemyN,
           (u32* d0, u16* d1, u16 d4, u16 d5, u16* d7, u32* a0, u32 a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_actor(Obj_Spawn, k_owner_enemy, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x008DD0, Obj_SpawnEnemyOrQuit,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32 a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    or_quit(spawn_actor4(Obj_Spawn, k_owner_enemy, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6), cc);
}

QZ_ROUTINE(0x008DD2, Obj_SpawnEnemyNOrQuit,
           (u32* d0, u16* d1, u16 d4, u16 d5, u16* d7, u32* a0, u32 a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    or_quit(spawn_actor(Obj_Spawn, k_owner_enemy, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6), cc);
}

// Changes only D7 and A6 for its caller: its other registers are copies.
QZ_ROUTINE(0x008DEC, Obj_SpawnEnemyUnlinked,
           (u32 d0, u16 d1, u16 d4, u16 d5, u32* d7, u32 a0, u32 a2, u32 a3, u32 a4, u32 a5, u32* a6))
{
    spawn_actor4(Obj_SpawnUnlinked, k_owner_enemy, &d0, &d1, d4, d5, d7, &a0, a2, &a3, &a4, &a5, a6);
}

QZ_ROUTINE(0x008E06, Obj_SpawnEnemyUnlinkedOrQuit,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32 a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    or_quit(spawn_actor4(Obj_SpawnUnlinked, k_owner_enemy, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6), cc);
}

// Linked right after the object in A6, so that in a walk it runs next.
QZ_ROUTINE(0x008E22, Obj_SpawnEnemyAfter,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32 a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_actor4(Obj_SpawnAfter, k_owner_enemy, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

// --- bosses ---

QZ_ROUTINE(0x008E58, Obj_SpawnBoss,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32 a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_actor4(Obj_Spawn, k_owner_boss, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x008E5A, Obj_SpawnBossN,
           (u32* d0, u16* d1, u16 d4, u16 d5, u16* d7, u32* a0, u32 a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    spawn_actor(Obj_Spawn, k_owner_boss, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x008E72, Obj_SpawnBossOrQuit,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32 a2, u32* a3, u32* a4, u32* a5, u32* a6,
            qz::Flags* cc))
{
    or_quit(spawn_actor4(Obj_Spawn, k_owner_boss, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6), cc);
}

// Keeps its caller's A0, A3 and A5.
QZ_ROUTINE(0x008E8E, Obj_SpawnBossUnlinked,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32 a0, u32 a2, u32 a3, u32* a4, u32 a5, u32* a6))
{
    spawn_actor4(Obj_SpawnUnlinked, k_owner_boss, d0, d1, d4, d5, d7, &a0, a2, &a3, a4, &a5, a6);
}

// --- scripted actors (owner id 0; the caller stores the script at A4 + 42) ---

QZ_ROUTINE(0x008EFA, Obj_SpawnScriptedOrQuit,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a3, u32* a4, u32* a5, u32* a6))
{
    Obj_SpawnScripted(d0, d1, d4, d5, d7, a0, a3, a4, a5, a6);
    if (*d0 != 0) qz::flow::drop_return();
}

QZ_ROUTINE(0x008F08, Obj_SpawnScripted,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d4, (void)d5, (void)a3, (void)a4, (void)a5;
    spawn_scripted(k_new_multi, d0, d1, d7, a0, a6);
}

QZ_ROUTINE(0x008F1E, Obj_SpawnScriptedUnlinked,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d4, (void)d5, (void)a3, (void)a4, (void)a5;
    spawn_scripted(k_new_multi_unlinked, d0, d1, d7, a0, a6);
}

// --- the creation and the set-up (D7.w blocks, at least 4; A0 = the handler) ---

QZ_ROUTINE(0x008F0E, Obj_Spawn,
           (u32* d0, u16* d1, u16 d4, u16 d5, u16* d7, u32* a0, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d4, (void)d5, (void)a3, (void)a4, (void)a5;
    create(k_new_multi, d0, d1, d7, a0, a6);
}

QZ_ROUTINE(0x008F24, Obj_SpawnUnlinked,
           (u32* d0, u16* d1, u16 d4, u16 d5, u16* d7, u32* a0, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d4, (void)d5, (void)a3, (void)a4, (void)a5;
    create(k_new_multi_unlinked, d0, d1, d7, a0, a6);
}

// After the object in A6; A6 is then the new one.
QZ_ROUTINE(0x008F3C, Obj_SpawnAfter,
           (u32* d0, u16* d1, u16 d4, u16 d5, u16* d7, u32* a0, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d4, (void)d5, (void)a3, (void)a4, (void)a5;
    create(k_new_multi_after, d0, d1, d7, a0, a6);
}

// Readies the new actor in A6: A3-A5 = its motion, script-state and sprite
// blocks; their first bytes and the record's +24 to +49 cleared (the rest
// keeps what the blocks held); four idle coroutines; the position; the next
// serial; owner id 0; depth 1 and the scene's sprite attribute word. A0 =
// the sprite block + 42, where its clear ended.
QZ_ROUTINE_NZ(0x008F4E, Obj_InitSpawned, (u32* d0, u16 d4, u16 d5, u32* a0, u32* a3, u32* a4, u32* a5, u32 a6))
{
    Vm2Obj* obj = at<Vm2Obj>(a6);
    *a3 = obj_address(obj->motion);
    *a4 = obj_address(obj->block);
    *a5 = obj_address(obj->sprite);
    qz::mem_set(qz::host(a6 + 24), 0, 26);
    qz::mem_set(qz::host(*a3), 0, 64);
    qz::mem_set(qz::host(*a4), 0, 42);
    qz::mem_set(qz::host(*a5), 0, 42);
    *a0 = *a5 + 42;
    for (qz::mem<u32>& c : at<Vm2Block>(*a4)->coroutine) c = k_vm2_idle_coroutine;
    obj->x = d4;
    obj->y = d5;
    const u16 serial = SpawnSerial();
    obj->serial = serial;
    SpawnSerial() = u16(serial + 1);
    obj->owner_id = 0;
    Vm2Sprite* sprite = at<Vm2Sprite>(*a5);
    sprite->depth = 1;
    sprite->attr = SceneSpriteAttr().get();
    *d0 = 0;
}
