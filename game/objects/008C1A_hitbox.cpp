// The hit-box lists: emptying them, appending and removing a box, the
// overlap scans (first box of a list whose rectangle shares a pixel with the
// query, optionally of one id) and the strike on every enemy box at once.
//
// Links are read and written through their addresses: a link of 0 then
// ends the run in the memory accessors' fatal paths (a store through a
// null reference, a store into the ROM image) as it would crash the game,
// and no record is reached through a null pointer.
#include "game/objects/objects.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_damage_all_enemies = 0x008CF2;

// A query rectangle, edges inclusive.
struct BoxRect_8C94 {
    s16 left, top, right, bottom;
};
// An id scan's query: the id the box must have, then the rectangle.
struct BoxQuery_8CCA {
    s16 id, left, top, right, bottom;
};

u16 link_next(u32 record) { return mem_read16(record); }
s16 field(u32 box, u32 offset) { return s16(mem_read16(box + offset)); }

// Appends the box before a list's tail; the flags of the last store (the
// tail's handle, bit 15 set).
qz::Flags link_at_end(u32 tail, u32 box, qz::Flags cc)
{
    const u16 last = mem_read16(tail + 2);
    mem_write16(tail + 2, u16(box));
    mem_write16(obj_address(last), u16(box));
    mem_write16(box + 2, last);
    mem_write16(box, u16(tail));
    return qz::Flags{cc.x, true, false, false, false};
}

bool overlaps(u32 box, s16 left, s16 top, s16 right, s16 bottom)
{
    return field(box, 22) >= left && right >= field(box, 18) && field(box, 24) >= top && bottom >= field(box, 20);
}

bool matches(u32 box, const BoxRect_8C94& q) { return overlaps(box, q.left, q.top, q.right, q.bottom); }

bool matches(u32 box, const BoxQuery_8CCA& q)
{
    return field(box, 16) == q.id && overlaps(box, q.left, q.top, q.right, q.bottom);
}

// Where a scan starts: at a list's first box, after a box, or at a box.
enum class From { head, after, at };

// The walk of every scan, in link order. Found: A2 = the box, D0 = -1, N
// set. Not found: A2 = the record whose next word is 0 (the tail), D0 kept,
// Z set with N, V and C clear; a list found empty at its head sets Z only.
template <class Query>
void walk(const Query& q, From from, u32 head, u32* d0, u32* a2, qz::Flags* cc)
{
    if (from == From::head) {
        *a2 = obj_address(link_next(head));
        if (link_next(*a2) == 0) {
            cc->z = true;
            return;
        }
        from = From::at;
    }
    for (;;) {
        if (from == From::after) {
            *a2 = obj_address(link_next(*a2));
            if (link_next(*a2) == 0) {
                *cc = qz::Flags{cc->x, false, true, false, false};
                return;
            }
        }
        if (matches(*a2, q)) {
            *d0 = 0xFFFFFFFF;
            *cc = qz::Flags{cc->x, true, false, false, false};
            return;
        }
        from = From::after;
    }
}

void scan(const BoxRect_8C94& q, From from, u32 head, u32* d0, u32* a2, qz::Flags* cc)
{
    walk(q, from, head, d0, a2, cc);
}

void scan(const BoxQuery_8CCA& q, From from, u32 head, u32* d0, u32* a2, qz::Flags* cc)
{
    walk(q, from, head, d0, a2, cc);
}

}  // namespace

QZ_ROUTINE(0x008C1A, Hitbox_InitLists, ())
{
    mem_write16(k_player_box_head, u16(k_player_box_tail));
    mem_write16(k_player_box_tail + 2, u16(k_player_box_head));
    mem_write16(k_player_box_tail, 0);
    mem_write16(k_enemy_box_head, u16(k_enemy_box_tail));
    mem_write16(k_enemy_box_tail + 2, u16(k_enemy_box_head));
    mem_write16(k_enemy_box_tail, 0);
}

// No test of whether the box is in a list already: linking a linked box
// breaks both lists.
QZ_ROUTINE(0x008C3C, Hitbox_LinkPlayerList, (u32 a0, qz::Flags* cc))
{
    *cc = link_at_end(k_player_box_tail, a0, *cc);
}

QZ_ROUTINE(0x008C54, Hitbox_LinkEnemyList, (u32 a0, qz::Flags* cc)) { *cc = link_at_end(k_enemy_box_tail, a0, *cc); }

// Joins the box's neighbours (boxes or sentinels) through its own links,
// which it keeps.
QZ_ROUTINE(0x008C6C, Hitbox_Unlink, (u32 a0))
{
    const u16 next = mem_read16(a0), prev = mem_read16(a0 + 2);
    mem_write16(obj_address(prev), next);
    mem_write16(obj_address(next) + 2, prev);
}

QZ_ROUTINE(0x008C80, Hitbox_FindPlayerBox, (u32* d0, s16 d4, s16 d5, s16 d6, s16 d7, u32* a2, qz::Flags* cc))
{
    scan(BoxRect_8C94{d4, d5, d6, d7}, From::head, k_player_box_head, d0, a2, cc);
}

QZ_ROUTINE(0x008C8A, Hitbox_FindEnemyBox, (u32* d0, s16 d4, s16 d5, s16 d6, s16 d7, u32* a2, qz::Flags* cc))
{
    scan(BoxRect_8C94{d4, d5, d6, d7}, From::head, k_enemy_box_head, d0, a2, cc);
}

QZ_ROUTINE(0x008C94, Hitbox_FindNextBox, (u32* d0, s16 d4, s16 d5, s16 d6, s16 d7, u32* a2, qz::Flags* cc))
{
    scan(BoxRect_8C94{d4, d5, d6, d7}, From::after, 0, d0, a2, cc);
}

// Tests A2 itself first, without checking it for the end of its list.
QZ_ROUTINE(0x008C9A, Hitbox_TestBox, (u32* d0, s16 d4, s16 d5, s16 d6, s16 d7, u32* a2, qz::Flags* cc))
{
    scan(BoxRect_8C94{d4, d5, d6, d7}, From::at, 0, d0, a2, cc);
}

QZ_ROUTINE(0x008CB4, Hitbox_ScanDone, ()) {}

QZ_ROUTINE(0x008CB6, Hitbox_FindPlayerBoxOfId,
           (u32* d0, s16 d3, s16 d4, s16 d5, s16 d6, s16 d7, u32* a2, qz::Flags* cc))
{
    scan(BoxQuery_8CCA{d3, d4, d5, d6, d7}, From::head, k_player_box_head, d0, a2, cc);
}

QZ_ROUTINE(0x008CCA, Hitbox_FindNextBoxOfId,
           (u32* d0, s16 d3, s16 d4, s16 d5, s16 d6, s16 d7, u32* a2, qz::Flags* cc))
{
    scan(BoxQuery_8CCA{d3, d4, d5, d6, d7}, From::after, 0, d0, a2, cc);
}

QZ_ROUTINE(0x008CD0, Hitbox_TestBoxOfId, (u32* d0, s16 d3, s16 d4, s16 d5, s16 d6, s16 d7, u32* a2, qz::Flags* cc))
{
    scan(BoxQuery_8CCA{d3, d4, d5, d6, d7}, From::at, 0, d0, a2, cc);
}

QZ_ROUTINE(0x008CF0, Hitbox_ScanOfIdDone, ()) {}

// Strikes every box of the enemy list with D0.w damage from attacker D1.w;
// no rectangle, no id, no hit routine.
QZ_ROUTINE(0x008CF2, Hitbox_DamageAllEnemies, (u16 d0, u16 d1, qz::Flags* cc))
{
    for (u32 box = obj_address(link_next(k_enemy_box_head)); link_next(box) != 0;
         box = obj_address(link_next(box))) {
        HitBox* b = at<HitBox>(box);
        b->struck = u8(b->struck | 1);
        b->word_34 = 0;
        b->damage = u16(b->damage + d0);
        b->attacker = d1;
    }
    *cc = qz::Flags{cc->x, false, true, false, false};
}

// The screen clear: the triggers held for 15 frames, then 512 damage with
// no attacker on every enemy box.
QZ_ROUTINE(0x008FFE, Hitbox_WipeEnemies, (u16* d0, u16* d1))
{
    ScreenClearTimer() = 15;
    *d0 = 512;
    *d1 = 0;
    qz::flow::jump(k_damage_all_enemies);
}
