// Whether a struck box may take a hit now (the right kind, an owner not
// blinking, not struck already: passing marks it), the contact effect at
// the centre of the overlap of the striking rectangle and the struck box,
// and the hit routines of the players' attack boxes.
//
// A hit routine's registers: A0 the striking box, A2 the struck box, D4-D7
// (low words) the striking rectangle (left, top, right, bottom), A3-A6 the
// striking actor's motion, script-state and sprite blocks and object.
#include <cstddef>

#include "game/actors/actors.h"
#include "game/motion/m68k_math.h"
#include "game/objects/objects.h"
#include "game/sprites/sprites.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_can_hit_player = 0x0107E8, k_can_hit_owner = 0x0107FA, k_spawn_at_contact = 0x01088A;
constexpr u16 k_id_player1 = 1, k_id_player2 = 2, k_id_extra = 5;
constexpr u16 k_sfx_attack_landed = 10;
constexpr u32 k_fx_hit = 0x0108F4, k_fx_long_hit = 0x0108CE;
constexpr u16 k_floor_no_recoil = 0x0008;
constexpr u32 k_recoil = 0x00010000;

s16 box_s16(u32 box, std::size_t offset) { return vm2_cell<s16>(box, u32(offset)); }

// The flags of CMP.W #imm,Dn (X kept).
qz::Flags cmp16_flags(bool x, u16 value, u16 imm)
{
    const u16 r = u16(value - imm);
    const bool v = ((value ^ imm) & (value ^ r) & 0x8000) != 0;
    return {x, (r & 0x8000) != 0, r == 0, v, value < imm};
}

// The hit sound, the attacker's next attack tests skipped, and the
// contact effect chosen.
void attack_landed(u32 d0, u32 a4, u8 pause, u32 fx, u32* a1)
{
    m68k::set_low(d0, k_sfx_attack_landed);
    Snd_PlaySfx(&d0);
    vm2_cell<u8>(a4, offsetof(Vm2Block, attack_hold)) = pause;
    *a1 = fx;
}

// The attack lands: the enemy box marked and damaged, pushed the way the
// player faces, the player recoiling unless floor bit 3 holds it, and the
// contact effect in A1 started.
void apply_player_hit(u32 a0, u32 a2, u32 a3, u32 a5)
{
    qz::mem<u8>& mark = vm2_cell<u8>(a2, offsetof(HitBox, struck));
    mark = u8(mark | 1);
    const u16 strength = vm2_cell<u16>(a0, offsetof(HitBox, params));
    qz::mem<u16>& damage = vm2_cell<u16>(a2, offsetof(HitBox, damage));
    damage = u16(damage + strength);
    qz::mem<u16>& toughness = vm2_cell<u16>(a2, offsetof(HitBox, energy));
    toughness = u16(toughness - strength);
    u32 speed = u32(s32(box_s16(a0, offsetof(HitBox, params) + 2))) << 8;
    u32 recoil = m68k::neg(k_recoil);
    if (VM2_SPRITE(a5, attr) & k_attr_faces_left) {
        speed = m68k::neg(speed);
        recoil = k_recoil;
    }
    vm2_cell<u32>(a2, k_box_knockback) = speed;
    if (!(vm2_cell<u16>(a3, offsetof(Vm2Motion, floor_bits)) & k_floor_no_recoil))
        vm2_cell<u32>(a3, offsetof(Vm2Motion, impulse_x)) = recoil;
    qz::flow::jump(k_spawn_at_contact);
}

}  // namespace

// Id 5 goes to the owner test, any other id to the player test.
QZ_ROUTINE(0x0107DE, Hitbox_CanHitTarget,
           (u32* d0, [[maybe_unused]] u16* d1, [[maybe_unused]] u32* a1, u32 a2, [[maybe_unused]] qz::Flags* cc))
{
    m68k::set_low(*d0, vm2_cell<u16>(a2, offsetof(HitBox, id)));
    qz::flow::jump(u16(*d0) == k_id_extra ? k_can_hit_owner : k_can_hit_player);
}

// Player boxes (ids 1 and 2) go to the owner test; any other id is
// refused with the flags of comparing it with 2 (Z clear).
QZ_ROUTINE(0x0107E8, Hitbox_CanHitPlayer,
           (u32* d0, [[maybe_unused]] u16* d1, [[maybe_unused]] u32* a1, u32 a2, qz::Flags* cc))
{
    const u16 id = vm2_cell<u16>(a2, offsetof(HitBox, id));
    m68k::set_low(*d0, id);
    if (id == k_id_player1 || id == k_id_player2) {
        qz::flow::jump(k_can_hit_owner);
        return;
    }
    *cc = cmp16_flags(cc->x, id, k_id_player2);
}

// D1.w = the owner id and A1 = the owner's sprite block. A blinking owner
// is refused (Z clear, N = bit 7 of the timer) and the box stays unmarked;
// a box already marked is refused; otherwise it is marked, D0 = 0, Z set.
QZ_ROUTINE(0x0107FA, Hitbox_CanHitOwner, (u32* d0, u16* d1, u32* a1, u32 a2, qz::Flags* cc))
{
    const u32 owner = vm2_handle(vm2_cell<u16>(a2, offsetof(HitBox, owner)));
    *d1 = vm2_cell<u16>(owner, offsetof(Vm2Obj, owner_id));
    *a1 = vm2_handle(vm2_cell<u16>(owner, offsetof(Vm2Obj, sprite)));
    const u8 blink = VM2_SPRITE(*a1, blink);
    if (blink != 0) {
        *cc = {cc->x, (blink & 0x80) != 0, false, false, false};
        return;
    }
    qz::mem<u8>& mark = vm2_cell<u8>(a2, offsetof(HitBox, struck));
    const bool struck = (mark & 1) != 0;
    mark = u8(mark | 1);
    if (struck) {
        *cc = {cc->x, false, false, false, false};
        return;
    }
    *d0 = 0;
    *cc = {cc->x, false, true, false, false};
}

// A player's attack landed: its next 8 attack tests and 6 steering steps
// are skipped.
QZ_ROUTINE(0x010818, PlayerAtk_HitPause,
           (u32 d0, [[maybe_unused]] u32 d1, [[maybe_unused]] u32* d2, [[maybe_unused]] u32 d3,
            [[maybe_unused]] u32 d4, [[maybe_unused]] u32 d5, [[maybe_unused]] u32 d6, [[maybe_unused]] u32 d7,
            u32 a0, u32* a1, u32 a2, u32 a3, u32* a4, u32 a5, [[maybe_unused]] u32* a6))
{
    vm2_cell<u8>(a3, offsetof(Vm2Motion, hit_pause)) = 6;
    attack_landed(d0, *a4, 8, k_fx_hit, a1);
    apply_player_hit(a0, a2, a3, a5);
}

// The heavy form: 12 attack tests skipped, the steering left alone.
QZ_ROUTINE(0x010836, PlayerAtk_HitLongPause,
           (u32 d0, [[maybe_unused]] u32 d1, [[maybe_unused]] u32* d2, [[maybe_unused]] u32 d3,
            [[maybe_unused]] u32 d4, [[maybe_unused]] u32 d5, [[maybe_unused]] u32 d6, [[maybe_unused]] u32 d7,
            u32 a0, u32* a1, u32 a2, u32 a3, u32* a4, u32 a5, [[maybe_unused]] u32* a6))
{
    attack_landed(d0, *a4, 12, k_fx_long_hit, a1);
    apply_player_hit(a0, a2, a3, a5);
}

// The effect script in A1 run at the overlap centre, in whole pixels, with
// no radius and heading.
QZ_ROUTINE(0x01088A, Hitbox_SpawnAtContact,
           (u32 d0, u32 d1, u32* d2, u32 d3, u32 d4, u32 d5, u32 d6, u32 d7, u32 a0, u32 a1, u32 a2, u32 a3,
            u32* a4, u32 a5, u32* a6))
{
    Hitbox_OverlapCenter(&d0, &d1, &d4, &d5, &d6, &d7, a2);
    *d2 = 0;
    d3 = 0;
    d4 = m68k::swap(d4);
    d5 = m68k::swap(d5);
    a0 = a1;
    // The run keeps A1-A6 for its caller.
    Fx_RunScript(&d0, &d1, d2, &d3, &d4, &d5, &d6, &d7, &a0, &a1, &a2, &a3, a4, &a5, a6);
}

// D4-D7 clipped to the struck box, then the centre into D4.w and D5.w
// (lower middle pixel of an odd sum); D0 and D1 = the box's left and top.
QZ_ROUTINE(0x0108A6, Hitbox_OverlapCenter, (u32* d0, u32* d1, u32* d4, u32* d5, u32* d6, u32* d7, u32 a2))
{
    const s16 left = box_s16(a2, offsetof(HitBox, left)), top = box_s16(a2, offsetof(HitBox, top));
    const s16 right = box_s16(a2, offsetof(HitBox, right)), bottom = box_s16(a2, offsetof(HitBox, bottom));
    *d0 = u32(s32(left));
    *d1 = u32(s32(top));
    if (left >= s16(*d4)) m68k::set_low(*d4, u16(left));
    if (right <= s16(*d6)) m68k::set_low(*d6, u16(right));
    if (top >= s16(*d5)) m68k::set_low(*d5, u16(top));
    if (bottom <= s16(*d7)) m68k::set_low(*d7, u16(bottom));
    m68k::set_low(*d4, u16(s16(u16(*d6 + *d4)) >> 1));
    m68k::set_low(*d5, u16(s16(u16(*d7 + *d5)) >> 1));
}
