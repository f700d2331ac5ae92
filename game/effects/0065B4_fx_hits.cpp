// Effect operations of combat: touch tests against the player and enemy
// box lists, a hit routine run on every player box touched, the hit phase
// that makes the phase operations test on every second frame only, and the
// effect's own body box in the enemy list, which the players' attacks wear
// down.
//
// The test box is centred on the draw position in the low words of D4/D5,
// with half-width and half-height operands (16-bit arithmetic, edges
// inclusive). During a scan D4-D7 hold its left, top, right and bottom
// edges and D2/D3 the centre.
#include "game/effects/effects.h"
#include "game/framework/framework.h"
#include "game/objects/objects.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

namespace {

constexpr u32 k_no_hit_routine = 0x00082C;

u16 take_word(u32* a4) { return vm4_take(a4); }

// A scan stopped at a box, not at its list's tail (whose first word is 0).
bool found_box(u32 a2) { return mem_read16(a2) != 0; }

void next(u32* a4, u32* a0) { vm4_dispatch(a4, a0); }

void set_lo(u32* r, u16 w) { *r = (*r & 0xFFFF0000u) | w; }
u16 lo(u32 r) { return u16(r); }

// D2/D3 = the centre, D4-D7 = the test box of the hw, hh operands at A4.
void test_box(u32* a4, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7)
{
    set_lo(d2, lo(*d4));
    set_lo(d3, lo(*d5));
    set_lo(d6, take_word(a4));
    set_lo(d7, take_word(a4));
    set_lo(d4, u16(lo(*d4) - lo(*d6)));
    set_lo(d6, u16(lo(*d6) + lo(*d2)));
    set_lo(d5, u16(lo(*d5) - lo(*d7)));
    set_lo(d7, u16(lo(*d3) + lo(*d7)));
}

enum class List { players, enemies };

// The touch test on one list: a touch branches and leaves D4/D5 on the
// left and top edges; no touch puts the centre back and goes on.
void touch(List list, u32* d0, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a2, u32* a4)
{
    test_box(a4, d2, d3, d4, d5, d6, d7);
    qz::Flags cc{};
    const s16 l = s16(*d4), t = s16(*d5), r = s16(*d6), b = s16(*d7);
    if (list == List::players)
        hc_Hitbox_FindPlayerBox(d0, l, t, r, b, a2, &cc);
    else
        hc_Hitbox_FindEnemyBox(d0, l, t, r, b, a2, &cc);
    if (found_box(*a2)) {
        vm4_take_branch(a4, a0);
        return;
    }
    set_lo(d4, lo(*d2));
    set_lo(d5, lo(*d3));
    *a4 += 2;
    next(a4, a0);
}

// D0.b = the frame toggle; whether this is one of the effect's phase frames.
bool on_phase(u32* d0, u32 a6)
{
    const u8 toggle = FrameToggle();
    *d0 = (*d0 & 0xFFFFFF00u) | toggle;
    return toggle == VM4_FIELD(a6, hit_phase).get();
}

// +24 = the source's value, and the source inverted.
void take_phase(qz::mem<u8>& source, u32* a4, u32 a6)
{
    VM4_FIELD(a6, hit_phase) = source.get();
    source = u8(~source.get());
    vm4_dispatch(a4);
}

}  // namespace

QZ_ROUTINE(0x0065B4, Op4_BranchTouchPlayer,
           (u32* d0, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a2, u32* a4))
{
    touch(List::players, d0, d2, d3, d4, d5, d6, d7, a0, a2, a4);
}

// Off its phase the effect steps over hw, hh, the routine and the rel16.
QZ_ROUTINE(0x0065D6, Op4_HitPlayersOnPhase,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    if (on_phase(d0, *a6)) {
        hc_Op4_HitPlayers(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
        return;
    }
    *a4 += 10;
    next(a4, a0);
}

// The routine (operand long, cut to 24 bits) runs once per overlapping
// player box, in list order, with A2 on the box and every register of the
// script; the scan goes on from the A2 and the test box it leaves. Any
// touch takes the branch. Either way D4/D5 are the centre again.
QZ_ROUTINE(0x0065E8, Op4_HitPlayers,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    test_box(a4, d2, d3, d4, d5, d6, d7);
    *a3 = vm4_long(*a4);
    *a4 += 4;
    qz::Flags cc{};
    hc_Hitbox_FindPlayerBox(d0, s16(*d4), s16(*d5), s16(*d6), s16(*d7), a2, &cc);
    if (!found_box(*a2)) {
        set_lo(d4, lo(*d2));
        set_lo(d5, lo(*d3));
        *a4 += 2;
        next(a4, a0);
        return;
    }
    do {
        Op4HitFn(*a3 & 0xFFFFFF, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
        hc_Hitbox_FindNextBox(d0, s16(*d4), s16(*d5), s16(*d6), s16(*d7), a2, &cc);
    } while (found_box(*a2));
    set_lo(d4, lo(*d2));
    set_lo(d5, lo(*d3));
    vm4_take_branch(a4, a0);
}

// Off its phase the effect steps over hw, hh and the rel16.
QZ_ROUTINE(0x00661C, Op4_BranchTouchEnemyOnPhase,
           (u32* d0, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a2, u32* a4, u32 a6))
{
    if (!on_phase(d0, a6)) {
        *a4 += 6;
        next(a4, a0);
        return;
    }
    touch(List::enemies, d0, d2, d3, d4, d5, d6, d7, a0, a2, a4);
}

QZ_ROUTINE(0x006690, Op4_TakeHitPhaseA, (u32* a4, u32 a6)) { take_phase(HitPhaseToggleA(), a4, a6); }

QZ_ROUTINE(0x00669E, Op4_TakeHitPhaseB, (u32* a4, u32 a6)) { take_phase(HitPhaseToggleB(), a4, a6); }

// Operands: rel16, id, energy, hw, hh. The box is made on the first run
// that finds a free block (an empty pool skips all five operands with N
// set, and the next run tries again), linked at the end of the enemy list
// with the id and the energy; every run places it around the draw
// position, until its energy (+30, signed) is down to 0, from then on the
// operation branches and the box stays where it was.
QZ_ROUTINE(0x0066E2, Op4_BodyBox,
           (u32* d0, u32* d1, u32* d2, u32* d3, u16 d4, u16 d5, u32* a0, u32* a4, u32 a6, qz::Flags* cc))
{
    const u16 handle = VM4_FIELD(a6, hitbox);
    set_lo(d0, handle);
    if (handle == 0) {
        hc_ObjPool_Alloc(d0, a0);
        if (*d0 != 0) {
            *cc = qz::Flags{false, true, false, false, false};
            *a4 += 10;
            next(a4, a0);
            return;
        }
        hc_Hitbox_LinkEnemyList(*a0, cc);
        HitBox* box = at<HitBox>(*a0);
        box->hit_routine = k_no_hit_routine;
        box->struck = 0;
        box->flags_61 = 0;
        box->damage = 0;
        VM4_FIELD(a6, hitbox) = u16(*a0);
        box->id = s16(vm4_word(*a4 + 2));
        box->energy = vm4_word(*a4 + 4);
        *a4 += 6;
    } else {
        *a0 = obj_address(handle);
        const s16 energy = s16(at<HitBox>(*a0)->energy.get());
        if (energy <= 0) {
            *cc = qz::Flags{false, energy < 0, energy == 0, false, false};
            vm4_take_branch(a4, a0);
            return;
        }
        *a4 += 6;
    }
    const u16 hw = take_word(a4), hh = take_word(a4);
    set_lo(d0, u16(d4 - hw));
    set_lo(d2, u16(d4 + hw));
    set_lo(d1, u16(d5 - hh));
    const u16 bottom = u16(d5 + hh);
    set_lo(d3, bottom);
    const bool carry = u32(d5) + hh > 0xFFFF;
    const bool overflow = ((~(d5 ^ hh) & (d5 ^ bottom)) & 0x8000) != 0;
    *cc = qz::Flags{carry, (bottom & 0x8000) != 0, bottom == 0, overflow, carry};
    HitBox* box = at<HitBox>(*a0);
    box->left = s16(lo(*d0));
    box->top = s16(lo(*d1));
    box->right = s16(lo(*d2));
    box->bottom = s16(bottom);
    next(a4, a0);
}
