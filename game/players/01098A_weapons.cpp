// Weapons: the shot art each player's weapon keeps loaded, firing a shot
// pattern from a player's script, and the damage a shot does to the enemy
// box it meets.
#include "game/effects/effects.h"
#include "game/objects/objects.h"
#include "game/sprites/sprites.h"
#include "game/motion/m68k_math.h"
#include "game/players/players.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"
#include "runtime/script_words.h"

namespace {

constexpr u32 k_shot_art = 0x010A1E;       // frame ids: kind x 8 + level, flight rows 24 on
constexpr u32 k_shot_patterns = 0x010AF8;  // effect scripts: normal, then charged
constexpr u16 k_flight_art = 48;           // byte offset of the flight rows
constexpr u16 k_flight_patterns = 192;
constexpr u16 k_section_flight = 0x0002;
constexpr u16 k_art_hold = 20;              // frames the previous art is kept
constexpr u16 k_charged = 0x2AFF;           // a charge above this fires the charged pattern
constexpr u16 k_mirrored = 0x0800;          // attribute bit: facing left
constexpr u32 k_release_frame = 0x008000;
constexpr u32 k_vm4_next = 0x0053BA;
constexpr s16 k_boss_box = 11;

u16 rec_word(u32 rec, u32 offset) { return mem_read16(rec + offset); }

// Four words follow the call: the muzzle's X offset (mirrored when facing
// left) and Y offset, the heading facing right and facing left. The shot
// pattern for the weapon, its level, the charge and flight (D7.w = 192)
// runs on the effect spawn block at once, with the player's attributes and
// the player's id + 2 as the shots' id; the charge is spent. The script
// goes on past the four words.
void fire(u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a1, u32* a2, u32 a3,
          u32 a5, u32 a6)
{
    *d2 = 0;
    const u16 x_offset = mem_read16(*a2), y_offset = mem_read16(*a2 + 2);
    const u16 heading_right = mem_read16(*a2 + 4), heading_left = mem_read16(*a2 + 6);
    *a2 += 8;
    const u16 attr = mem_read16(a5 + 56);
    const bool left = (attr & k_mirrored) != 0;
    const u16 x = mem_read16(a6 + 62), y = mem_read16(a6 + 66);
    *d3 = u32(left ? heading_left : heading_right) << 16;
    *d4 = u32(u16((left ? u16(-x_offset) : x_offset) + x)) << 16;
    *d5 = u32(u16(y + y_offset)) << 16;
    u32 a0 = mem_read32(a6 + k_player_obj_rec);
    m68k::set_low(*d1, rec_word(a0, offsetof(PlayerRec, shot_charge)));
    mem_write16(a0 + offsetof(PlayerRec, shot_charge), 0);
    u16 offset = u16(m68k::low(*d7) + rec_word(a0, offsetof(PlayerRec, weapon_kind)) * 64 +
                     rec_word(a0, offsetof(PlayerRec, weapon_level)) * 8);
    if (m68k::low(*d1) > k_charged) offset = u16(offset + 4);
    m68k::set_low(*d7, offset);
    u32 a4 = mem_read32(k_shot_patterns + u32(s32(s16(offset))));
    Vm4Obj& block = FxSpawnBlock();
    block.attr = attr;
    m68k::set_low(*d0, u16(mem_read16(a6 + 88) + 2));
    block.owner = m68k::low(*d0);
    u32 a2_kept = *a2, a3_kept = a3, a5_kept = a5, a6_block = k_fx_spawn_block;
    Op4CodeFn(k_vm4_next, d0, d1, d2, d3, d4, d5, d6, d7, &a0, a1, &a2_kept, &a3_kept, &a4, &a5_kept,
              &a6_block);
}

}  // namespace

QZ_ROUTINE(0x01098A, Weapon_KeepShotArt,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* a0, u32* a1, u32* a5, u32* a6))
{
    *a5 = k_shot_art_slots[0];
    *a6 = k_player_recs[0];
    Weapon_KeepShotArtOne(d0, d1, d2, d3, a0, a1, *a5, *a6);
    *a6 = k_player_recs[1];
    *a5 = k_shot_art_slots[1];
    qz::flow::jump(0x0109A0);
}

// A5 = the slot, A6 = the player's record.
QZ_ROUTINE(0x0109A0, Weapon_KeepShotArtOne,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* a0, u32* a1, u32 a5, u32 a6))
{
    ShotArtSlot* slot = at<ShotArtSlot>(a5);
    *d1 = 0;
    if (mem_read8(a6 + offsetof(PlayerRec, flags)) & k_player_present) {
        u16 index = u16((rec_word(a6, offsetof(PlayerRec, weapon_kind)) * 8 +
                         rec_word(a6, offsetof(PlayerRec, weapon_level))) * 2);
        m68k::set_low(*d0, SectionMode() & k_section_flight);
        if (m68k::low(*d0) != 0) index = u16(index + k_flight_art);
        m68k::set_low(*d1, mem_read16(k_shot_art + index));
    }
    if (m68k::low(*d1) != slot->frame) {
        *d2 = 0;
        u16 wanted = m68k::low(*d1);
        Spr_ChangeFrame(d0, &wanted, d2, d3, a0, a1);
        m68k::set_low(*d1, wanted);
        m68k::set_low(*d2, slot->frame);
        if (m68k::low(*d1) != m68k::low(*d2)) {
            slot->frame = m68k::low(*d1);
            const u16 old = m68k::low(*d2);
            if (old == 0) return;
            if (slot->countdown == 0) {
                slot->countdown = k_art_hold;
                slot->previous = old;
                return;
            }
            // A change while the last one's art still waits: that art goes now.
            slot->countdown = k_art_hold;
            m68k::set_low(*d0, old);
            m68k::set_low(*d2, slot->previous);
            slot->previous = old;
            qz::flow::jump(k_release_frame);
            return;
        }
    }
    if (slot->countdown == 0) return;
    slot->countdown = u16(slot->countdown - 1);
    if (slot->countdown != 0) return;
    m68k::set_low(*d2, slot->previous);
    qz::flow::jump(k_release_frame);
}

QZ_ROUTINE(0x010A7E, Weapon_FireFlying,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a1, u32* a2,
            u32 a3, [[maybe_unused]] u32 a4, u32 a5, u32 a6))
{
    m68k::set_low(*d7, k_flight_patterns);
    fire(d0, d1, d2, d3, d4, d5, d6, d7, a1, a2, a3, a5, a6);
}

QZ_ROUTINE(0x010A84, Weapon_Fire,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a1, u32* a2,
            u32 a3, [[maybe_unused]] u32 a4, u32 a5, u32 a6))
{
    *d7 = 0;
    fire(d0, d1, d2, d3, d4, d5, d6, d7, a1, a2, a3, a5, a6);
}

// An effect script's hit step with the enemy box struck in A2: the box is
// marked, credited to the shot's id, pushed 1 pixel a frame away from the
// shot's travel (left for headings 256-769) and takes the shot's damage
// off its toughness. Two relative offsets follow the call: the first is
// taken when a non-boss box's toughness is used up, the second otherwise.
QZ_ROUTINE(0x010C78, Shot_DamageTarget, (u16* d0, u32 a2, u32* a4, u32 a6, qz::Flags* cc))
{
    HitBox* box = at<HitBox>(a2);
    Vm4Obj* shot = at<Vm4Obj>(a6);
    box->struck = u8(box->struck | 1);
    box->attacker = u16(shot->owner);
    u32 push = 0x00010000;
    if (u16(u16(mem_read16(a6 + offsetof(Vm4Obj, heading)) & 0x03FE) - 0x0100) <= 0x0200) push = m68k::neg(push);
    mem_write32(a2 + k_box_knockback, push);
    *d0 = shot->damage;
    box->damage = u16(box->damage + *d0);
    const bool boss = box->id == k_boss_box;
    if (boss) shot->attr = u16(shot->attr | 0x8000);
    const u16 before = box->energy;
    box->energy = u16(before - *d0);
    *cc = m68k::sub_w(before, *d0);
    const bool greater = !cc->z && cc->n == cc->v;
    *a4 = qz::script::rel(greater || boss ? *a4 + 2 : *a4);
}
