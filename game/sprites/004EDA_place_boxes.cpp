// Body-box placement: each body box's offsets, mirrored by the sprite's
// flips, become a world rectangle at the actor's position (or where it was
// drawn), the box takes the actor's energy and joins the list of its kind
// the first time; while the body-box hold count runs, the opcodes take the
// boxes out of their lists instead.
#include "game/actors/actors.h"
#include "game/objects/objects.h"
#include "game/sprites/sprites.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

namespace {

// Base of the link table: a box's kind word, sign-extended, is added as a byte offset to reach
// that kind's 4-byte entry.
constexpr u32 k_link_by_kind = 0x004F3E;

void set_low(u32* r, u16 w) { *r = (*r & 0xFFFF0000u) | w; }

// Reads the handle word at A1 as a box address and steps A1 to the next slot, so repeated calls
// walk the block's body-box slots in order.
u32 next_box(u32* a1)
{
    const u32 box = vm2_handle(vm2_cell<u16>(*a1, 0));
    *a1 += 2;
    return box;
}

// Takes a box out of its list; false when it was in none.
bool take_out(u32 box)
{
    // A prev of 0 marks a box in no list; clearing it after the unlink lets a later placement link
    // the box again.
    if (vm2_cell<u16>(box, offsetof(HitBox, prev)) == 0) return false;
    hc_Hitbox_Unlink(box);
    vm2_cell<u16>(box, offsetof(HitBox, prev)) = 0;
    return true;
}

}  // namespace

QZ_ROUTINE(0x004EDA, Op2_PlaceBodyBoxes,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    // D0's low word holds count - 1 as the loop counter: a count of 3 gives 2 and three boxes are
    // handled; a count of 0 gives -1 and jumps to $0007E0 with no box touched.
    set_low(d0, u16(vm2_cell<u16>(*a4, offsetof(Vm2Block, body_count)) - 1));
    if (s16(u16(*d0)) < 0) return qz::flow::jump(0x0007E0);
    *a1 = *a4 + offsetof(Vm2Block, body_box);
    if (vm2_cell<u8>(*a4, offsetof(Vm2Block, body_hold)) != 0) return qz::flow::jump(0x004F4E);
    set_low(d1, vm2_cell<u16>(*a6, offsetof(Vm2Obj, x)));
    set_low(d2, vm2_cell<u16>(*a6, offsetof(Vm2Obj, y)));
    hc_Op2_PlaceBodyBoxes_Next(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x004EF4, Op2_PlaceBodyBoxes_Next,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    *a0 = next_box(a1);
    hc_Op2_PlaceBodyBoxes_Place(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x004EF6, Op2_PlaceBodyBoxes_Place,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)a3;
    (void)a4;
    // Each pass copies the actor's energy, places the box's rectangle by the sprite's flips at
    // (D1, D2) and stores it; only a box in no list is linked, by the kind left in D3, so a box
    // already linked is not linked again.
    for (;;) {
        const u32 box = *a0;
        vm2_cell<u16>(box, offsetof(HitBox, energy)) = vm2_cell<u16>(*a6, offsetof(Vm2Obj, energy)).get();
        box_read_rect(box + offsetof(HitBox, kind), d3, d4, d5, d6, d7);
        box_place_rect(d4, d5, d6, d7, VM2_SPRITE(*a5, attr), u16(*d1), u16(*d2));
        vm2_cell<u16>(box, offsetof(HitBox, left)) = u16(*d4);
        vm2_cell<u16>(box, offsetof(HitBox, top)) = u16(*d5);
        vm2_cell<u16>(box, offsetof(HitBox, right)) = u16(*d6);
        vm2_cell<u16>(box, offsetof(HitBox, bottom)) = u16(*d7);
        if (vm2_cell<u16>(box, offsetof(HitBox, prev)) == 0)
            HitboxLinkFn(k_link_by_kind + u32(s32(s16(u16(*d3)))), box, *a1);
        // The count is tested before the decrement, so the pass where D0 was 0 is the last and
        // D0's low word ends at 0xFFFF.
        const u16 before = u16(*d0);
        set_low(d0, u16(before - 1));
        if (before == 0) return vm2_dispatch(a2, a0);
        *a0 = next_box(a1);
    }
}

QZ_ROUTINE(0x004F4E, Op2_PlaceBodyBoxes_Off, (u16* d0, u32* a0, u32* a1, u32* a2, u32 a4))
{
    vm2_cell<u8>(a4, offsetof(Vm2Block, body_hold)) = u8(vm2_cell<u8>(a4, offsetof(Vm2Block, body_hold)) - 1);
    // Walks D0 + 1 slots, the same ones the placement walks; take_out skips a box that is already
    // out of its list.
    for (u32 n = u32(*d0) + 1; n != 0; --n) {
        *a0 = next_box(a1);
        take_out(*a0);
    }
    *d0 = 0xFFFF;
    vm2_dispatch(a2, a0);
}

namespace {

void place_one(bool drawn, u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0,
               u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6)
{
    // The slot index operand is read and skipped before the range test, so the script moves on
    // either way; D0 is then set to 0 so the placement loop handles just this one box.
    const u16 i = vm2_word(*a2);
    set_low(d0, i);
    *a2 += 2;
    if (s16(i) >= s16(vm2_cell<u16>(*a4, offsetof(Vm2Block, body_count)).get())) return qz::flow::jump(0x0007E0);
    *a0 = vm2_handle(vm2_cell<u16>(*a4, offsetof(Vm2Block, body_box) + 2 * u32(s32(s16(i)))));
    *d0 = 0;
    set_low(d1, vm2_cell<u16>(*a6, drawn ? offsetof(Vm2Obj, drawn_x) : offsetof(Vm2Obj, x)));
    set_low(d2, vm2_cell<u16>(*a6, drawn ? offsetof(Vm2Obj, drawn_y) : offsetof(Vm2Obj, y)));
    qz::mem<u8>& hold = vm2_cell<u8>(*a4, offsetof(Vm2Block, body_hold));
    if (hold == 0) return hc_Op2_PlaceBodyBoxes_Place(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
    hold = u8(hold - 1);
    // While the hold runs only the named box is taken out, and a box that was in no list jumps to
    // $0007E0 instead of dispatching.
    if (!take_out(*a0)) return qz::flow::jump(0x0007E0);
    vm2_dispatch(a2, a0);
}

}  // namespace

QZ_ROUTINE(0x004F68, Op2_PlaceBodyBox,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    place_one(false, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x004F9E, Op2_PlaceBodyBoxAtDrawn,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    place_one(true, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
}
