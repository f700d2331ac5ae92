// The hit routines of enemy attacks on players: each asks a can-hit test
// (which marks the struck box), adds the attack's damage to the box,
// writes the reaction code the player's hit handling reads and, for the
// knocking kinds, a knock velocity; most start a contact effect.
//
// Registers as the strike code sets them: A0 the striking box, A2 the
// struck box, D4-D7 (low words) the striking rectangle, A3-A6 the striking
// actor's motion, script-state and sprite blocks and object (for an effect
// object, A6 is the object and A4 its script pointer).
#include <cstddef>

#include "game/actors/actors.h"
#include "game/motion/m68k_math.h"
#include "game/objects/objects.h"
#include "game/players/players.h"
#include "game/sprites/sprites.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_apply_knock_speed = 0x0105D0, k_apply_knock = 0x01065C, k_apply_hit = 0x0107B0;
constexpr u32 k_spawn_at_contact = 0x01088A;
constexpr u32 k_fx_spark = 0x010964, k_fx_player_a = 0x010940, k_fx_player_b = 0x01091A;
constexpr u16 k_react_touch = 6, k_react_facing = 7, k_react_grounded = 8, k_react_airborne = 9;
constexpr u16 k_floor_ground = 0x000B;
constexpr u8 k_striker_hold = 7;
// The damage word of a striking object (an effect object's +18).
constexpr u32 k_obj_damage = 18;

qz::mem<u16>& box_u16(u32 box, std::size_t offset) { return vm2_cell<u16>(box, u32(offset)); }

void add_damage(u32 box, u16 amount)
{
    qz::mem<u16>& damage = box_u16(box, offsetof(HitBox, damage));
    damage = u16(damage + amount);
}
void set_reaction(u32 box, u16 code) { box_u16(box, offsetof(HitBox, attacker)) = code; }
void set_knock(u32 box, u32 velocity) { vm2_cell<u32>(box, k_box_knockback) = velocity; }

u16 strength_of(u32 striking) { return box_u16(striking, offsetof(HitBox, params)); }
// The striking box's knock power, 1/256 pixel per frame, as a 16.16 speed.
u32 knock_speed_of(u32 striking)
{
    return u32(s32(s16(box_u16(striking, offsetof(HitBox, params) + 2).get()))) << 8;
}

// The knock's sign from where the boxes are: the difference (twice the
// distance from the striking rectangle's centre to the struck box's) goes
// into the low word of `diff`; a negative one negates the knock.
void position_rule(u32* knock, u32* diff, u16 d4, u16 d6, u32 a2)
{
    const u16 d = u16(box_u16(a2, offsetof(HitBox, left)) + box_u16(a2, offsetof(HitBox, right)) - d6 - d4);
    m68k::set_low(*diff, d);
    if (s16(d) < 0) *knock = m68k::neg(*knock);
}

// The can-hit tests for routines whose binding carries no condition codes:
// the test's flags stay in the status register for their caller.
bool may_hit_target(u32* d0, u32* d1, u32* a1, u32 a2)
{
    u16 w = u16(*d1);
    qz::Flags cc = qz::bridge::flags_from_sr();
    Hitbox_CanHitTarget(d0, &w, a1, a2, &cc);
    m68k::set_low(*d1, w);
    return cc.z;
}

// The knock-down body, D2 holding the speed.
void hit_knockdown(u32* d2, u32 d4, u32 d6, u32* a1, u32 a2, u32 a6)
{
    const u16 damage = vm2_cell<u16>(a6, k_obj_damage);
    *a1 = k_fx_spark;
    add_damage(a2, damage);
    set_reaction(a2, k_react_airborne);
    u32 d1 = 0;
    position_rule(d2, &d1, u16(d4), u16(d6), a2);
    set_knock(a2, *d2);
    qz::flow::jump(k_spawn_at_contact);
}

void knockdown(u32 speed, u32 d0, u32 d1, u32* d2, u32 d4, u32 d6, u32* a1, u32 a2, u32 a6)
{
    *d2 = speed;
    if (may_hit_target(&d0, &d1, a1, a2)) hit_knockdown(d2, d4, d6, a1, a2, a6);
}

// Player boxes only; the contact effect chosen, then the facing knock.
void hit_player(u32 d0, u32 d1, u32* a1, u32 a2, u32 fx)
{
    u16 w = u16(d1);
    qz::Flags cc = qz::bridge::flags_from_sr();
    Hitbox_CanHitPlayer(&d0, &w, a1, a2, &cc);
    if (!cc.z) return;
    *a1 = fx;
    qz::flow::jump(k_apply_hit);
}

}  // namespace

QZ_ROUTINE(0x0105C6, EnemyAtk_HitKnockSpeed,
           (u32* d0, u32* d1, [[maybe_unused]] u32* d2, [[maybe_unused]] u32* d3, [[maybe_unused]] u32* d4,
            [[maybe_unused]] u32* d5, [[maybe_unused]] u32* d6, [[maybe_unused]] u32* d7,
            [[maybe_unused]] u32* a0, u32 a2, [[maybe_unused]] u32 a3, [[maybe_unused]] u32* a4,
            [[maybe_unused]] u32 a5, [[maybe_unused]] u32* a6))
{
    u32 a1 = 0;
    if (may_hit_target(d0, d1, &a1, a2)) qz::flow::jump(k_apply_knock_speed);
}

// The knock points into the screen at an edge of the players' area;
// elsewhere it opposes the striker's X velocity when that is strictly
// faster than the knock speed, and otherwise follows the boxes' positions.
QZ_ROUTINE(0x0105D0, EnemyAtk_ApplyKnockSpeed,
           (u32* d0, u32* d1, u32* d2, [[maybe_unused]] u32* d3, u32* d4, [[maybe_unused]] u32* d5, u32* d6,
            [[maybe_unused]] u32* d7, u32* a0, u32 a2, u32 a3, [[maybe_unused]] u32* a4,
            [[maybe_unused]] u32 a5, [[maybe_unused]] u32* a6))
{
    *d0 = knock_speed_of(*a0);
    if (!edge_push(d0, d1, d2, a2)) {
        *d2 = m68k::neg(u32(vm2_cell<s32>(a3, offsetof(Vm2Motion, vel_x)).get()));
        bool position = true;
        if (s32(*d2) < 0) {
            *d0 = m68k::neg(*d0);
            position = !(s32(*d2) < s32(*d0));
            if (position) *d0 = m68k::neg(*d0);
        } else {
            position = !(s32(*d2) > s32(*d0));
        }
        if (position) position_rule(d0, d2, u16(*d4), u16(*d6), a2);
    }
    qz::flow::jump(k_apply_knock);
}

QZ_ROUTINE(0x010614, EnemyAtk_HitKnock,
           (u32* d0, u32* d1, u32* d2, [[maybe_unused]] u32* d3, u32* d4, [[maybe_unused]] u32* d5, u32* d6,
            [[maybe_unused]] u32* d7, u32* a0, u32 a2, [[maybe_unused]] u32 a3, [[maybe_unused]] u32* a4,
            [[maybe_unused]] u32 a5, [[maybe_unused]] u32* a6, qz::Flags* cc))
{
    u32 a1 = 0;
    u16 w = u16(*d1);
    Hitbox_CanHitTarget(d0, &w, &a1, a2, cc);
    m68k::set_low(*d1, w);
    if (!cc->z) return;
    *d0 = knock_speed_of(*a0);
    if (!edge_push(d0, d1, d2, a2)) position_rule(d0, d2, u16(*d4), u16(*d6), a2);
    qz::flow::jump(k_apply_knock);
}

// D0 (the caller's knock speed) signed by the positions.
QZ_ROUTINE(0x01064C, EnemyAtk_KnockAwayFromBox,
           (u32* d0, [[maybe_unused]] u32* d1, u32* d2, [[maybe_unused]] u32* d3, u32* d4,
            [[maybe_unused]] u32* d5, u32* d6, [[maybe_unused]] u32* d7, [[maybe_unused]] u32* a0, u32 a2,
            [[maybe_unused]] u32 a3, [[maybe_unused]] u32* a4, [[maybe_unused]] u32 a5,
            [[maybe_unused]] u32* a6, [[maybe_unused]] qz::Flags* cc))
{
    position_rule(d0, d2, u16(*d4), u16(*d6), a2);
    qz::flow::jump(k_apply_knock);
}

// The knock velocity D0 applied: reaction 8 while the struck player stands
// on ground, 9 in the air, and the spark.
QZ_ROUTINE(0x01065C, EnemyAtk_ApplyKnock,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32 a2, u32 a3,
            u32* a4, u32 a5, u32* a6, qz::Flags* cc))
{
    add_damage(a2, strength_of(*a0));
    const u32 owner = vm2_handle(box_u16(a2, offsetof(HitBox, owner)));
    const u32 motion = vm2_handle(vm2_cell<u16>(owner, offsetof(Vm2Obj, motion)));
    *d1 = k_react_grounded;
    m68k::set_low(*d2, u16(vm2_cell<u16>(motion, offsetof(Vm2Motion, floor_bits)) & k_floor_ground));
    if (u16(*d2) == 0) *d1 = k_react_airborne;
    set_reaction(a2, u16(*d1));
    set_knock(a2, *d0);
    Hitbox_SpawnAtContact(*d0, *d1, d2, *d3, *d4, *d5, *d6, *d7, *a0, k_fx_spark, a2, a3, a4, a5, a6);
    *d0 = 0;
    *cc = {cc->x, false, true, false, false};
}

QZ_ROUTINE(0x0106A8, EnemyAtk_HitTouch, (u32* d0, u16* d1, u32* a1, u32* a2, u32* a6, qz::Flags* cc))
{
    Hitbox_CanHitTarget(d0, d1, a1, *a2, cc);
    if (!cc->z) return;
    add_damage(*a2, vm2_cell<u16>(*a6, k_obj_damage));
    set_reaction(*a2, k_react_touch);
    *d0 = 0;
    *cc = {cc->x, false, true, false, false};
}

QZ_ROUTINE(0x0106C0, EnemyAtk_HitTouchSpark,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32 a0, u32 a1, u32 a2,
            u32 a3, u32* a4, u32 a5, u32* a6, qz::Flags* cc))
{
    u16 w = u16(*d1);
    Hitbox_CanHitTarget(d0, &w, &a1, a2, cc);
    m68k::set_low(*d1, w);
    if (!cc->z) return;
    m68k::set_low(*d0, vm2_cell<u16>(*a6, k_obj_damage));
    add_damage(a2, u16(*d0));
    set_reaction(a2, k_react_touch);
    Hitbox_SpawnAtContact(*d0, *d1, d2, *d3, *d4, *d5, *d6, *d7, a0, k_fx_spark, a2, a3, a4, a5, a6);
    *d0 = 0;
    *cc = {cc->x, false, true, false, false};
}

// D2 = the knock-down speed, 3 pixels per frame, even when the hit is refused.
QZ_ROUTINE(0x0106E2, EnemyAtk_HitKnockdown3,
           (u32 d0, u32 d1, u32* d2, [[maybe_unused]] u32 d3, u32 d4, [[maybe_unused]] u32 d5, u32 d6,
            [[maybe_unused]] u32 d7, [[maybe_unused]] u32 a0, u32* a1, u32 a2, [[maybe_unused]] u32 a3,
            [[maybe_unused]] u32* a4, [[maybe_unused]] u32 a5, u32* a6))
{
    knockdown(0x00030000, d0, d1, d2, d4, d6, a1, a2, *a6);
}

QZ_ROUTINE(0x0106EA, EnemyAtk_HitKnockdown4,
           (u32 d0, u32 d1, u32* d2, [[maybe_unused]] u32 d3, u32 d4, [[maybe_unused]] u32 d5, u32 d6,
            [[maybe_unused]] u32 d7, [[maybe_unused]] u32 a0, u32* a1, u32 a2, [[maybe_unused]] u32 a3,
            [[maybe_unused]] u32* a4, [[maybe_unused]] u32 a5, u32* a6))
{
    knockdown(0x00040000, d0, d1, d2, d4, d6, a1, a2, *a6);
}

// An effect script's native call with two operands at A4: the damage
// word and the contact effect's script; A4 ends past both, hit or not.
QZ_ROUTINE(0x010726, EnemyAtk_HitScriptSpark,
           (u32 d0, u32 d1, [[maybe_unused]] u32* d2, [[maybe_unused]] u32 d3, [[maybe_unused]] u32 d4,
            [[maybe_unused]] u32 d5, [[maybe_unused]] u32 d6, [[maybe_unused]] u32 d7, [[maybe_unused]] u32 a0,
            u32* a1, u32 a2, [[maybe_unused]] u32 a3, u32* a4, [[maybe_unused]] u32 a5,
            [[maybe_unused]] u32* a6, qz::Flags* cc))
{
    u16 w = u16(d1);
    Hitbox_CanHitTarget(&d0, &w, a1, a2, cc);
    if (!cc->z) {
        *a4 += 6;
        return;
    }
    add_damage(a2, vm2_word(*a4));
    *a4 += 2;
    set_reaction(a2, k_react_touch);
    *a1 = vm2_long(*a4);
    *a4 += 4;
    qz::flow::jump(k_spawn_at_contact);
}

// An actor script's native call: the damage word at A2 dealt to the box
// the last touch test found. A2 ends past the operand; Z is clear either way.
QZ_ROUTINE(0x010742, EnemyAtk_DamageFoundBox, (u32* d0, u16* d1, u16* d7, u32* a1, u32* a2, qz::Flags* cc))
{
    *d7 = vm2_word(*a2);
    *a2 += 2;
    const u32 box = FoundBox();
    Hitbox_CanHitTarget(d0, d1, a1, box, cc);
    if (!cc->z) return;
    add_damage(box, *d7);
    set_reaction(box, k_react_touch);
    *cc = {cc->x, false, false, false, false};
}

QZ_ROUTINE(0x01075E, EnemyAtk_HitPlayerA,
           (u32 d0, u32 d1, [[maybe_unused]] u32* d2, [[maybe_unused]] u32 d3, [[maybe_unused]] u32 d4,
            [[maybe_unused]] u32 d5, [[maybe_unused]] u32 d6, [[maybe_unused]] u32 d7, [[maybe_unused]] u32 a0,
            u32* a1, u32 a2, [[maybe_unused]] u32 a3, [[maybe_unused]] u32* a4, [[maybe_unused]] u32 a5,
            [[maybe_unused]] u32* a6))
{
    hit_player(d0, d1, a1, a2, k_fx_player_a);
}

QZ_ROUTINE(0x010770, EnemyAtk_HitPlayerB,
           (u32 d0, u32 d1, [[maybe_unused]] u32* d2, [[maybe_unused]] u32 d3, [[maybe_unused]] u32 d4,
            [[maybe_unused]] u32 d5, [[maybe_unused]] u32 d6, [[maybe_unused]] u32 d7, [[maybe_unused]] u32 a0,
            u32* a1, u32 a2, [[maybe_unused]] u32 a3, [[maybe_unused]] u32* a4, [[maybe_unused]] u32 a5,
            [[maybe_unused]] u32* a6))
{
    hit_player(d0, d1, a1, a2, k_fx_player_b);
}

// The knock the way the striker faces, reaction 7, the striker's steering
// held for 7 steps, and the contact effect in A1.
QZ_ROUTINE(0x0107B0, EnemyAtk_ApplyHit,
           ([[maybe_unused]] u32 d0, [[maybe_unused]] u32 d1, [[maybe_unused]] u32* d2, [[maybe_unused]] u32 d3,
            [[maybe_unused]] u32 d4, [[maybe_unused]] u32 d5, [[maybe_unused]] u32 d6, [[maybe_unused]] u32 d7,
            u32 a0, [[maybe_unused]] u32 a1, u32 a2, u32 a3, [[maybe_unused]] u32* a4, u32 a5,
            [[maybe_unused]] u32* a6))
{
    add_damage(a2, strength_of(a0));
    u32 knock = knock_speed_of(a0);
    if (VM2_SPRITE(a5, attr) & k_attr_faces_left) knock = m68k::neg(knock);
    set_knock(a2, knock);
    vm2_cell<u8>(a3, offsetof(Vm2Motion, hit_pause)) = k_striker_hold;
    set_reaction(a2, k_react_facing);
    qz::flow::jump(k_spawn_at_contact);
}
