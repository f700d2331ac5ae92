// Toy chain links as hit boxes: the damage strikes left in them taken off
// the chain's energy, their boxes placed around their centres in the enemy
// box list, and the touch attack of the links armed this frame on every
// player box they overlap.
#include "game/actors/actors.h"
#include "game/motion/m68k_math.h"
#include "game/objects/objects.h"
#include "game/sprites/sprites.h"
#include "game/stage3/stage3.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

using m68k::set_low;

namespace {

constexpr s16 k_box_reach = 8;

u16 rotate_right(u16 w) { return u16(w >> 1 | w << 15); }

// The box reaching k_box_reach from the link's centre every way.
void box_around(u32 link, u16* left, u16* top, u16* right, u16* bottom)
{
    const ToyChainLink* l = at<const ToyChainLink>(link);
    const s16 x = l->centre_x, y = l->centre_y;
    *left = u16(x - k_box_reach);
    *top = u16(y - k_box_reach);
    *right = u16(x + k_box_reach);
    *bottom = u16(y + k_box_reach);
}

}  // namespace

// D0: 0 no link struck, 1 one or more struck (StruckBox = the last in
// table order), 2 the energy ran below 0 and was refilled (what the blow
// took beyond it is lost).
QZ_ROUTINE(0x03747C, ToyChain_TakeLinkHits, (u32* d0, u16* d1, u16* d3, u32* a1, const Vm2Block* a4, ToyChainObj* a6))
{
    *d0 = 0;
    *d3 = u16(a4->var[1] - 1);
    if (s16(*d3) < 0) return;
    const u32 chain = obj_address(a6->chain);
    *a1 = chain + offsetof(ToyChainBlock, links);
    for (;;) {
        ToyChainLink* link = at<ToyChainLink>(obj_address(mem_read16(*a1)));
        *a1 += 2;
        const u8 struck = link->struck;
        link->struck = u8(struck & ~1);
        if (struck & 1) {
            *d0 = 1;
            *d1 = link->damage;
            link->damage = 0;
            a6->energy = s16(a6->energy - s16(*d1));
            StruckBox() = qz::addr(link);
        }
        *d3 = u16(*d3 - 1);
        if (*d3 == 0xFFFF) break;
    }
    if (a6->energy < 0) {
        *a1 = chain;
        a6->energy = at<const ToyChainBlock>(chain)->energy_reload.get();
        *d0 = 2;
    }
}

// While the chain's boxes are on, each link's box is placed anew with the
// chain's energy, and a link in no box list joins the enemy list.
QZ_ROUTINE(0x0374C2, ToyChain_PlaceLinkBoxes,
           (u16* d3, u16* d4, u16* d5, u16* d6, u16* d7, u32* a1, const ToyChainBlock* a2, const Vm2Block* a4,
            const ToyChainObj* a6))
{
    if (!(a4->var[0] & k_chain_boxes)) return;
    *d3 = u16(a4->var[1] - 1);
    if (s16(*d3) < 0) return;
    *a1 = qz::addr(a2) + offsetof(ToyChainBlock, links);
    for (;;) {
        const u32 link = obj_address(mem_read16(*a1));
        *a1 += 2;
        ToyChainLink* l = at<ToyChainLink>(link);
        l->energy = u16(a6->energy);
        box_around(link, d4, d5, d6, d7);
        l->left = s16(*d4);
        l->top = s16(*d5);
        l->right = s16(*d6);
        l->bottom = s16(*d7);
        if (l->prev == 0) {
            qz::Flags cc{};
            hc_Hitbox_LinkEnemyList(link, &cc);
        }
        *d3 = u16(*d3 - 1);
        if (*d3 == 0xFFFF) break;
    }
}

// Once a frame while the touch attack is on: the flash timer runs, the
// touch pattern turns one bit right, and link i is armed when bit i of
// that pattern is set. An armed link strikes every player box it
// overlaps: the box takes the chain's owner id, then the link's touch
// routine and the box's hit routine run. The walk over the table keeps
// its own count, so a routine that changes D3 cannot run it past the
// table.
QZ_ROUTINE(0x03750C, ToyChain_LinkTouchAttack,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a1, ToyChainBlock* a2,
            u32 a3, u32 a4, u32 a5, u32 a6))
{
    set_low(*d0, u16(vm2_cell<u16>(a4, offsetof(Vm2Block, var)) & k_chain_touch));
    if (u16(*d0) == 0) return;
    const s16 last = s16(vm2_cell<u16>(a4, offsetof(Vm2Block, var) + 2) - 1);
    set_low(*d3, u16(last));
    if (last < 0) return;

    ToyChainBlock* cb = a2;
    cb->flash_timer = s16(cb->flash_timer - 1);
    if (cb->flash_timer < 0) {
        cb->flash_timer = s16(cb->flash_reload);
        cb->flash = rotate_right(cb->flash);
    }
    const u32 table = qz::addr(cb) + offsetof(ToyChainBlock, links);
    qz::mem<u16>& pattern = at<Vm2Sprite>(a5)->var[0];
    qz::mem<u16>& working = at<Vm2Sprite>(a5)->var[1];
    pattern = rotate_right(pattern);
    working = pattern.get();

    u32 r4 = a4, r6 = a6;
    for (s16 left = last; left >= 0; --left) {
        set_low(*d3, u16(left));
        *a1 = table + 2 * u32(last - left + 1);
        const u32 link = obj_address(mem_read16(*a1 - 2));
        const u16 w = working;
        working = rotate_right(w);
        if (!(w & 1)) continue;
        u16 l, t, r, b;
        box_around(link, &l, &t, &r, &b);
        set_low(*d4, l), set_low(*d5, t), set_low(*d6, r), set_low(*d7, b);
        u32 box = 0;
        qz::Flags cc{};
        hc_Hitbox_FindPlayerBox(d0, s16(*d4), s16(*d5), s16(*d6), s16(*d7), &box, &cc);
        bool found = mem_read16(box) != 0;
        while (found) {
            mem_write16(box + offsetof(HitBox, attacker), mem_read16(r6 + offsetof(ToyChainObj, owner_id)));
            u32 r0 = link;
            HitCallback(mem_read32(link + offsetof(ToyChainLink, touch)) & 0xFFFFFF, d0, d1, d2, d3, d4, d5, d6,
                        d7, &r0, box, a3, &r4, a5, &r6);
            HitCallback(mem_read32(box + offsetof(HitBox, hit_routine)) & 0xFFFFFF, d0, d1, d2, d3, d4, d5, d6,
                        d7, &r0, box, a3, &r4, a5, &r6);
            *a1 = table + 2 * u32(last - left + 1);
            hc_Hitbox_FindNextBox(d0, s16(*d4), s16(*d5), s16(*d6), s16(*d7), &box, &cc);
            found = !cc.z;
        }
    }
    set_low(*d3, 0xFFFF);
}
