// The frame's move: the velocity step (the approach to the target speeds,
// then the decaying knock-back impulse), the clamps that keep the move
// inside the movement area, and the operations that add the move to the
// position, plainly or stopping on a horizontal line. The move travels in
// D1 (X) and D2 (Y), 16.16 pixels, from one operation to the next; the
// move with terrain collision hands its whole pixels to the scene's
// terrain routine.
#include "enhance/widescreen.h"
#include "game/motion/m68k_math.h"
#include "game/motion/motion.h"
#include "game/stage2/stage2.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

constexpr s32 k_impulse_decay = 0x1400;

// One approach step of v toward the target; the sum wraps before the
// compare, and the target is never passed.
u32 approach(u32 v, u32 target, u32 step)
{
    if (s32(v) < s32(target)) {
        const u32 s = v + step;
        return s32(s) > s32(target) ? target : s;
    }
    const u32 s = v - step;
    return s32(s) < s32(target) ? target : s;
}

s32 decay(s32 v)
{
    if (v > 0) return v - k_impulse_decay < 0 ? 0 : v - k_impulse_decay;
    return v + k_impulse_decay > 0 ? 0 : v + k_impulse_decay;
}

qz::mem<s32>& motion_long(u32 a3, std::size_t offset) { return vm2_cell<s32>(a3, offset); }

// D0 = the signed distance past the top edge; a move that leaves the area
// is cut back to its edge. True when D2 changed.
bool clamp_y(u32* d0, u32* d2, Vm2Obj* a6)
{
    MoveAreaCells& area = MoveArea();
    *d0 = u32(a6->y_long()) + *d2 - u32(s32(area.top));
    if (s32(*d0) < 0) {
        *d2 -= *d0;
        return true;
    }
    *d0 -= u32(s32(area.height));
    if (s32(*d0) < 0) return false;
    *d2 -= *d0;
    return true;
}

// Adds the move to the position; the old and new Y.
void apply_move(u32 d1, u32 d2, Vm2Obj* a6, s32& old_y, s32& new_y)
{
    a6->x_long() = a6->x_long() + d1;
    old_y = s32(u32(a6->y_long()));
    a6->y_long() = a6->y_long() + d2;
    new_y = s32(u32(a6->y_long()));
}

}  // namespace

// During a hit pause the velocity rests and only the impulse moves.
QZ_ROUTINE(0x004B74, Op2_StepVelocity,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* a0, u32* a2, u32 a3))
{
    qz::mem<u8>& pause = vm2_cell<u8>(a3, offsetof(Vm2Motion, hit_pause));
    if (pause != 0) {
        pause = u8(pause - 1);
        *d1 = 0;
        *d2 = 0;
        return hc_Op2_StepVelocity_Impulse(d0, d1, d2, a0, a2, a3);
    }
    *d1 = u32(motion_long(a3, offsetof(Vm2Motion, vel_x)));
    *d2 = u32(motion_long(a3, offsetof(Vm2Motion, vel_y)));
    *d3 = u32(motion_long(a3, offsetof(Vm2Motion, accel_x)));
    *d4 = u32(motion_long(a3, offsetof(Vm2Motion, target_speed_x)));
    *d5 = u32(motion_long(a3, offsetof(Vm2Motion, accel_y)));
    *d6 = u32(motion_long(a3, offsetof(Vm2Motion, target_speed_y)));
    hc_Op2_StepVelocity_Steer(d0, d1, d2, a0, a2, *d3, *d4, *d5, *d6, a3);
}

// D1, D2 = the velocity; D4, D6 the targets; D3, D5 the steps.
QZ_ROUTINE(0x004B8A, Op2_StepVelocity_Steer,
           (u32* d0, u32* d1, u32* d2, u32* a0, u32* a2, u32 d3, u32 d4, u32 d5, u32 d6, u32 a3))
{
    *d1 = approach(*d1, d4, d3);
    *d2 = approach(*d2, d6, d5);
    motion_long(a3, offsetof(Vm2Motion, vel_x)) = s32(*d1);
    motion_long(a3, offsetof(Vm2Motion, vel_y)) = s32(*d2);
    motion_long(a3, offsetof(Vm2Motion, last_vel_x)) = s32(*d1);
    motion_long(a3, offsetof(Vm2Motion, last_vel_y)) = s32(*d2);
    hc_Op2_StepVelocity_Impulse(d0, d1, d2, a0, a2, a3);
}

// Each impulse decays first; what is left of it is added to the move.
QZ_ROUTINE(0x004BBE, Op2_StepVelocity_Impulse, (u32* d0, u32* d1, u32* d2, u32* a0, u32* a2, u32 a3))
{
    qz::mem<s32>& ix = motion_long(a3, offsetof(Vm2Motion, impulse_x));
    *d0 = u32(s32(ix));
    if (*d0 != 0) {
        *d0 = u32(decay(s32(*d0)));
        ix = s32(*d0);
        *d1 += *d0;
    }
    qz::mem<s32>& iy = motion_long(a3, offsetof(Vm2Motion, impulse_y));
    *d0 = u32(s32(iy));
    if (*d0 != 0) {
        *d0 = u32(decay(s32(*d0)));
        iy = s32(*d0);
        *d2 += *d0;
    }
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x004C08, Op2_ClampMoveToArea, (u32* d0, u32* d1, u32* d2, u32* a0, u32* a2, Vm2Obj* a6))
{
    clamp_y(d0, d2, a6);
    hc_Op2_ClampMoveToAreaX(d0, d1, a0, a2, a6);
}

// The area reaches further left and right in the wide view.
QZ_ROUTINE(0x004C1E, Op2_ClampMoveToAreaX, (u32* d0, u32* d1, u32* a0, u32* a2, Vm2Obj* a6))
{
    MoveAreaCells& area = MoveArea();
    const u32 l = u32(ws_area_left()), r = u32(ws_area_right());
    *d0 = u32(a6->x_long()) + *d1 + (l << 16) - u32(s32(area.left));
    if (s32(*d0) >= 0) {
        *d0 = *d0 - u32(s32(area.width)) - (((l + r) & 0xFFFF) << 16);
        if (s32(*d0) >= 0) *d1 -= *d0;
    } else {
        *d1 -= *d0;
    }
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x004C38, Op2_ClampMoveToAreaY, (u32* d0, u32* d2, u32* a0, u32* a2, Vm2Obj* a6))
{
    clamp_y(d0, d2, a6);
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x004C52, Op2_ApplyMove, (u32 d1, u32 d2, u32* a0, u32* a2, Vm2Obj* a6))
{
    s32 old_y, new_y;
    apply_move(d1, d2, a6, old_y, new_y);
    vm2_dispatch(a2, a0);
}

// Operands: the line (whole pixels), the branch offset. A line at the
// actor's own Y counts as above it.
QZ_ROUTINE(0x004C5E, Op2_ApplyMoveBranchAtY, (u32* d0, u32 d1, u32 d2, u32* a0, u32* a2, Vm2Obj* a6))
{
    s32 old_y, new_y;
    apply_move(d1, d2, a6, old_y, new_y);
    *d0 = u32(vm2_word(*a2)) << 16;
    *a2 += 2;
    const s32 line = s32(*d0);
    const bool reached = line > old_y ? new_y >= line : new_y <= line;
    if (reached) a6->y_long() = *d0;
    vm2_branch(reached, a2, a0);
}

// Operand: the line (whole pixels). A line at the actor's own Y counts as
// below it. The floor word tells whether the actor stands on the line.
QZ_ROUTINE(0x004C9A, Op2_ApplyMoveLandAtY, (u32* d0, u32 d1, u32 d2, u32* a0, u32* a2, u32 a3, Vm2Obj* a6))
{
    s32 old_y, new_y;
    apply_move(d1, d2, a6, old_y, new_y);
    *d0 = u32(vm2_word(*a2)) << 16;
    *a2 += 2;
    const s32 line = s32(*d0);
    const bool reached = line >= old_y ? new_y >= line : new_y <= line;
    qz::mem<u16>& floor = vm2_cell<u16>(a3, offsetof(Vm2Motion, floor_bits));
    if (reached) {
        a6->y_long() = *d0;
        floor = 1;
        motion_long(a3, offsetof(Vm2Motion, vel_y)) = 0;
    } else {
        floor = 0;
    }
    vm2_dispatch(a2, a0);
}

// The move with terrain collision. The fractions of the new position are
// stored at once; the whole-pixel moves (carry included) go to the scene's
// terrain routine for box B, then for box A from the old position when B
// found no floor. What the terrain routine changes in the registers passes
// on to the script. A contact on box A stops the velocity on that axis.
QZ_ROUTINE(0x004CDA, Op2_MoveTerrain,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32* a6))
{
    const auto obj_word = [&](std::size_t offset) -> qz::mem<u16>& { return vm2_cell<u16>(*a6, offset); };
    const auto motion_word = [&](std::size_t offset) -> qz::mem<u16>& { return vm2_cell<u16>(*a3, offset); };
    const auto flags = [&] { return u8(vm2_cell<u8>(*a3, offsetof(Vm2Motion, flags))); };
    const auto add_low = [](u32* r, u16 w) { m68k::set_low(*r, u16(m68k::low(*r) + w)); };
    const auto sub_low = [](u32* r, u16 w) { m68k::set_low(*r, u16(m68k::low(*r) - w)); };
    const std::size_t x = offsetof(Vm2Obj, x), y = offsetof(Vm2Obj, y);

    *d4 = vm2_cell<u32>(*a6, x);
    *d5 = vm2_cell<u32>(*a6, y);
    *d1 = m68k::add(*d1, *d4);
    *d2 = m68k::add(*d2, *d5);
    obj_word(offsetof(Vm2Obj, x_frac)) = m68k::low(*d1);
    obj_word(offsetof(Vm2Obj, y_frac)) = m68k::low(*d2);
    *d1 = m68k::swap(*d1), *d2 = m68k::swap(*d2), *d4 = m68k::swap(*d4), *d5 = m68k::swap(*d5);
    sub_low(d1, m68k::low(*d4));
    sub_low(d2, m68k::low(*d5));

    // One pass for the box at `box`: probe point and masks in, the probe
    // point after the move out, less the box's offsets.
    const auto pass = [&](std::size_t box) {
        add_low(d4, motion_word(box));
        add_low(d5, motion_word(box + 2));
        *d6 = u32(s32(s16(motion_word(box + 4))));
        *d7 = u32(s32(s16(motion_word(box + 6))));
        Coll_MoveScene(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
    };
    const auto place = [&](std::size_t box) {
        sub_low(d4, motion_word(box));
        sub_low(d5, motion_word(box + 2));
        obj_word(x) = m68k::low(*d4);
        obj_word(y) = m68k::low(*d5);
        motion_word(offsetof(Vm2Motion, terrain)) = m68k::low(*d3);
    };
    const std::size_t box_a = offsetof(Vm2Motion, probe), box_b = box_a + sizeof(Vm2ProbeBox);

    bool try_a = (flags() & k_flag_box_a) != 0;
    if (flags() & k_flag_box_b) {
        pass(box_b);
        motion_word(offsetof(Vm2Motion, wall_bits)) = m68k::low(*d6);
        motion_word(offsetof(Vm2Motion, floor_bits)) = m68k::low(*d7);
        try_a = m68k::low(*d7) == 0 && (flags() & k_flag_box_a) != 0;
        if (!try_a) {
            place(box_b);
            return op_next_reg(a0, a2);
        }
        m68k::set_low(*d4, obj_word(x));
        m68k::set_low(*d5, obj_word(y));
    }
    if (try_a) {
        pass(box_a);
        place(box_a);
        motion_word(offsetof(Vm2Motion, wall_bits)) = m68k::low(*d6);
        if (m68k::low(*d6) != 0) motion_long(*a3, offsetof(Vm2Motion, vel_x)) = 0;
        motion_word(offsetof(Vm2Motion, floor_bits)) = m68k::low(*d7);
        if (m68k::low(*d7) != 0) motion_long(*a3, offsetof(Vm2Motion, vel_y)) = 0;
        return op_next_reg(a0, a2);
    }
    obj_word(x) = u16(obj_word(x) + m68k::low(*d1));
    obj_word(y) = u16(obj_word(y) + m68k::low(*d2));
    motion_word(offsetof(Vm2Motion, terrain)) = 0;
    op_next_reg(a0, a2);
}

// The lift's speed comes off the vertical move, so the actor rides with it.
QZ_ROUTINE(0x004D9C, Op2_SubLiftVelY, (u32* d2, u32* a2))
{
    *d2 -= u32(s32(LiftSpeed()));
    vm2_dispatch(a2);
}
