// An actor's body and attack boxes: the operations that build, replace and
// clear them from a box list inline in the script, the two builders behind
// them (also the way destruction frees every box) and the operation that
// renames every body box. Boxes live in the actor's Vm2Block slots; a slot
// that already holds a box is refilled in place, an empty one takes a pool
// block, and slots beyond the new count are given back.
#include "game/actors/actors.h"
#include "game/objects/objects.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_no_hit_routine = 0x0000082C;  // a bare return

void set_low(u32* r, u16 w) { *r = (*r & 0xFFFF0000u) | w; }

// The two kinds of box differ in where their hold, count and slots are and
// in that body boxes may be in a list and carry damage.
struct BoxKind {
    bool body;
    u32 hold, count, slots;
};
constexpr BoxKind k_body{true, offsetof(Vm2Block, body_hold), offsetof(Vm2Block, body_count),
                         offsetof(Vm2Block, body_box)};
constexpr BoxKind k_attack{false, offsetof(Vm2Block, attack_hold), offsetof(Vm2Block, attack_count),
                           offsetof(Vm2Block, attack_box)};

// Fills the box at A0 from the entry at A2, which steps past the entry.
void fill_box(const BoxKind& k, u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32 a0, u32* a2,
              u32 a6)
{
    vm2_cell<u32>(a0, offsetof(HitBox, hit_routine)) = k_no_hit_routine;
    vm2_cell<u8>(a0, offsetof(HitBox, struck)) = 0;
    vm2_cell<u8>(a0, offsetof(HitBox, flags_61)) = 0;
    if (k.body) vm2_cell<u16>(a0, offsetof(HitBox, damage)) = 0;
    vm2_cell<u16>(a0, offsetof(HitBox, owner)) = u16(a6);
    vm2_cell<s16>(a0, offsetof(HitBox, id)) = s16(vm2_cell<u16>(a6, offsetof(Vm2Obj, owner_id)).get());
    set_low(d0, vm2_cell<u16>(a6, offsetof(Vm2Obj, serial)));
    u32* const edges[] = {d1, d2, d3, d4, d5};
    for (int i = 0; i < 5; ++i) *edges[i] = u32(s32(s16(vm2_word(*a2 + 2 * u32(i)))));
    *a2 += 10;
    vm2_cell<u16>(a0, offsetof(HitBox, serial)) = u16(*d0);
    for (int i = 0; i < 5; ++i) vm2_cell<u16>(a0, offsetof(HitBox, kind) + 2 * u32(i)) = u16(*edges[i]);

    const u16 n = vm2_word(*a2);
    *a2 += 2;
    set_low(d0, n);
    if (n == 0) return;
    vm2_cell<u32>(a0, offsetof(HitBox, hit_routine)) = vm2_long(*a2);
    *a2 += 4;
    set_low(d0, u16(n - 3));
    if (s16(n - 3) < 0) return;
    // Written by address: a long list runs on through the block's last
    // fields as the console's stores would, never outside work RAM.
    for (u32 w = 0; w < u32(n - 2); ++w) {
        mem_write16(a0 + offsetof(HitBox, params) + 2 * w, vm2_word(*a2));
        *a2 += 2;
    }
    set_low(d0, 0xFFFF);
}

qz::Flags build(const BoxKind& k, u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7,
                u32* a0, u32* a1, u32* a2, u32 a4, u32 a6)
{
    vm2_cell<u8>(a4, k.hold) = 0;
    *d6 = 0;
    *a1 = a4 + k.slots;
    u16 left = u16(*d7);
    bool ran_out = false;
    while (left != 0) {
        --left;
        const u32 slot = *a1;
        set_low(d0, vm2_cell<u16>(slot, 0));
        *a1 += 2;
        if (u16(*d0) == 0) {
            hc_ObjPool_Alloc(d0, a0);
            if (*d0 != 0) {
                ran_out = true;
                break;
            }
            vm2_cell<u16>(slot, 0) = u16(*a0);
            if (k.body) vm2_cell<u16>(*a0, offsetof(HitBox, prev)) = 0;
        } else {
            *a0 = vm2_handle(u16(*d0));
        }
        fill_box(k, d0, d1, d2, d3, d4, d5, *a0, a2, a6);
        set_low(d6, u16(*d6 + 1));
    }
    if (ran_out) {
        // This entry and every one after it are stepped over unread.
        for (u32 skip = u32(left) + 1; skip != 0; --skip) {
            set_low(d0, u16(2 * vm2_word(*a2 + 10)));
            *a2 += 12 + u32(s32(s16(u16(*d0))));
        }
    }

    // Trim the boxes past the new count.
    const u16 old = vm2_cell<u16>(a4, k.count);
    const u16 made = u16(*d6);
    vm2_cell<u16>(a4, k.count) = made;
    const u16 diff = u16(old - made);
    const u16 rest = u16(diff - 1);
    set_low(d7, rest);
    if (s16(rest) < 0) {
        const bool borrow = diff < 1;
        const bool overflow = diff == 0x8000;
        return qz::Flags{borrow, (rest & 0x8000) != 0, rest == 0, overflow, borrow};
    }
    for (u32 n = u32(rest) + 1; n != 0; --n) {
        *a0 = vm2_handle(vm2_cell<u16>(*a1, 0));
        vm2_cell<u16>(*a1, 0) = 0;
        *a1 += 2;
        if (k.body && vm2_cell<u16>(*a0, offsetof(HitBox, prev)) != 0) hc_Hitbox_Unlink(*a0);
        hc_ObjPool_Free(*a0);
    }
    // X as the count's subtraction left it (no borrow on this path).
    set_low(d7, 0xFFFF);
    return qz::Flags{false, false, true, false, false};
}

}  // namespace

QZ_ROUTINE(0x003798, Obj_SetAttackBoxes,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32 a4, u32 a6, qz::Flags* cc))
{
    *cc = build(k_attack, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a4, a6);
}

QZ_ROUTINE(0x00385A, Obj_SetBodyBoxes,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32 a4, u32 a6))
{
    build(k_body, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a4, a6);
}

namespace {

// An operation's build: D7.w = the count, the builder, then the next word.
// Operations that do not give back A0 pass a scratch one.
void build_op(const BoxKind& k, u16 count, u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6,
              u32* d7, u32* a0, u32* a1, u32* a2, u32 a4, u32 a6)
{
    set_low(d7, count);
    build(k, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a4, a6);
    vm2_dispatch(a2, a0);
}

// The count word before a list.
u16 count_operand(u32* a2)
{
    const u16 c = vm2_word(*a2);
    *a2 += 2;
    return c;
}

}  // namespace

// A count word, then that many entries.
QZ_ROUTINE(0x00377A, Op2_SetAttackBoxes,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a1, u32* a2, u32 a4,
            u32 a6))
{
    u32 a0 = 0;
    build_op(k_attack, count_operand(a2), d0, d1, d2, d3, d4, d5, d6, d7, &a0, a1, a2, a4, a6);
}

QZ_ROUTINE(0x003784, Op2_SetAttackBox,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a1, u32* a2, u32 a4,
            u32 a6))
{
    u32 a0 = 0;
    build_op(k_attack, 1, d0, d1, d2, d3, d4, d5, d6, d7, &a0, a1, a2, a4, a6);
}

QZ_ROUTINE(0x00378E, Op2_ClearAttackBoxes,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32 a4, u32 a6))
{
    build_op(k_attack, 0, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a4, a6);
}

QZ_ROUTINE(0x00381E, Op2_SetBodyBoxes,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a1, u32* a2, u32 a4,
            u32 a6))
{
    u32 a0 = 0;
    build_op(k_body, count_operand(a2), d0, d1, d2, d3, d4, d5, d6, d7, &a0, a1, a2, a4, a6);
}

QZ_ROUTINE(0x003828, Op2_SetBodyBox,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32 a4, u32 a6))
{
    build_op(k_body, 1, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a4, a6);
}

QZ_ROUTINE(0x003832, Op2_ClearBodyBoxes,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32 a4, u32 a6))
{
    build_op(k_body, 0, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a4, a6);
}

// Every body box takes the operand as its id.
QZ_ROUTINE(0x00383C, Op2_SetBodyBoxId, (u16* d0, u32* d7, u32* a0, u32* a1, u32* a2, u32 a4))
{
    *d0 = vm2_word(*a2);
    *a2 += 2;
    set_low(d7, u16(vm2_cell<u16>(a4, offsetof(Vm2Block, body_count)) - 1));
    if (s16(u16(*d7)) < 0) return qz::flow::jump(0x0007E0);
    *a1 = a4 + offsetof(Vm2Block, body_box);
    for (u32 n = u32(u16(*d7)) + 1; n != 0; --n) {
        *a0 = vm2_handle(vm2_cell<u16>(*a1, 0));
        *a1 += 2;
        vm2_cell<u16>(*a0, offsetof(HitBox, id)) = *d0;
    }
    set_low(d7, 0xFFFF);
    vm2_dispatch(a2, a0);
}
