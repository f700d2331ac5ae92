// A player's damage and lives: the hit recorded in the struck body box
// applied (damage, reaction, blink), a fixed loss of health, and the loss
// of a life, which refills the player or puts the player out.
#include <cstddef>

#include "game/actors/actors.h"
#include "game/objects/objects.h"
#include "game/players/players.h"
#include "game/sprites/sprites.h"
#include "qz_routines.h"
#include "runtime/settings.h"

namespace {

constexpr u32 k_despawn_native = 0x0102C8;
constexpr u16 k_fixed_damage = 32;
constexpr u16 k_react_touch = 6, k_react_facing = 7, k_react_grounded = 8;
constexpr u32 k_sfx_hurt = 0, k_sfx_health_gone = 1;

u32 record_of(u32 obj) { return vm2_cell<u32>(obj, k_player_obj_rec); }

// The flags of SUB.W: the difference's N and Z, its overflow, and the
// borrow in C and X.
qz::Flags sub16_flags(u16 a, u16 b)
{
    const u16 r = u16(a - b);
    const bool borrow = b > a;
    return {borrow, (r & 0x8000) != 0, r == 0, ((a ^ b) & (a ^ r) & 0x8000) != 0, borrow};
}

}  // namespace

// 32 points of damage. At 0 or below, a life is lost; when that was the
// last life the player leaves play and the actor's turn ends.
QZ_ROUTINE(0x0103FE, Player_HurtFixed,
           (u32* d0, [[maybe_unused]] u32* d1, [[maybe_unused]] u32* d2, [[maybe_unused]] u32* d3,
            [[maybe_unused]] u32* d4, [[maybe_unused]] u32* d5, [[maybe_unused]] u32* d6, [[maybe_unused]] u32* d7,
            u32* a0, u32* a1, [[maybe_unused]] u32* a2, [[maybe_unused]] u32* a3, [[maybe_unused]] u32* a4,
            [[maybe_unused]] u32* a5, u32 a6, qz::Flags* cc))
{
    *a0 = record_of(a6);
    qz::mem<s16>& health = PLAYER_CELL(s16, *a0, health);
    *cc = sub16_flags(u16(health), k_fixed_damage);
    health = s16(u16(health) - k_fixed_damage);
    if (!cc->z && cc->n == cc->v) return;  // still above 0
    *d0 = k_sfx_health_gone;
    Snd_PlaySfx(d0);
    health = 0;
    Player_LoseLife(d0, a1, a6, cc);
    if (cc->z) return;
    qz::flow::jump(k_despawn_native);
}

// The struck box's hit: ignored while the player blinks; otherwise the
// reaction picks the knock (none for 6), the blink frames and the level
// returned, and the damage is taken. Health below 0 is clamped to 0 and
// reported as 3, without a blink.
QZ_ROUTINE(0x010424, Player_TakeHit, (u32* d0, u32* d1, u16* d2, u16* d7, u32* a1, u32 a3, u32 a5, u32 a6))
{
    *d0 = 0;
    qz::mem<u8>& blink = VM2_SPRITE(a5, blink);
    if (blink != 0) return;
    const u32 box = StruckBox();
    *d2 = vm2_cell<u16>(box, offsetof(HitBox, attacker));
    *d1 = 30;
    if (*d2 != k_react_touch) {
        vm2_cell<u32>(a3, offsetof(Vm2Motion, impulse_x)) = vm2_cell<u32>(box, k_box_knockback).get();
        *d1 = 40;
        *d0 = 1;
        if (*d2 != k_react_facing) {
            *d1 = 60;
            if (*d2 != k_react_grounded) *d0 = 2;
        }
    }
    *a1 = record_of(a6);
    qz::mem<u16>& damage = vm2_cell<u16>(box, offsetof(HitBox, damage));
    *d2 = damage;
    damage = 0;
    qz::mem<s16>& health = PLAYER_CELL(s16, *a1, health);
    health = s16(u16(health) - *d2);
    if (health < 0) {
        health = 0;
        *d0 = k_sfx_health_gone;
        Snd_PlaySfx(d0);
        *d0 = 3;
        return;
    }
    blink = u8(*d1);
    *d7 = u16(*d0);
    *d0 = (*d0 & 0xFFFF0000u) | k_sfx_hurt;
    Snd_PlaySfx(d0);
    *d0 = (*d0 & 0xFFFF0000u) | *d7;
}

// One life gone (none counted with infinite lives): with lives left the
// player is refilled, at half the weapon level, D0 = 0 and Z set; after the
// last one the player is out (lives and health 0, the HUD told), D0 = 1
// and Z clear.
QZ_ROUTINE(0x01048E, Player_LoseLife, (u32* d0, u32* a1, u32 a6, qz::Flags* cc))
{
    const u32 rec = record_of(a6);
    qz::mem<s16>& lives = PLAYER_CELL(s16, rec, lives);
    if (opt_lives() >= 0) lives = s16(u16(lives) - 1);
    if (lives >= 0) {
        PLAYER_CELL(s16, rec, health) = k_player_full_health;
        qz::mem<u16>& level = PLAYER_CELL(u16, rec, weapon_level);
        level = u16(level >> 1);
        PLAYER_CELL(u16, rec, rapid_charge) = 0;
        *d0 = 0;
        *cc = {cc->x, false, true, false, false};
        return;
    }
    lives = 0;
    PLAYER_CELL(s16, rec, health) = 0;
    *a1 = HUD_PlayerOut(rec);
    *d0 = 1;
    *cc = {cc->x, false, false, false, false};
}
