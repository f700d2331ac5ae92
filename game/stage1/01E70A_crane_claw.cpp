// The crane claw: a figure of 21 sprite balls (a chain of 12 and three
// fingers of 3) turned by two 3D transforms, swung like a pendulum by its
// script's natives, and drawn each frame as depth-sorted sprites whose
// frame follows each ball's size over its depth.
#include "enhance/hf_display.h"
#include "game/actors/actors.h"
#include "game/stage1/stage1.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_claw_script = 0x01E778, k_claw_palette = 0x01E748;
constexpr u32 k_after_beaten = 0x01E86E, k_after_not_beaten = 0x01E87E, k_not_beaten = 0x01E87A;
constexpr u32 k_vm2_enter = 0x0007FE, k_actor_handler = 0x0007D2;
constexpr u32 k_place_fingers = 0x01EAD0, k_crane_step = 0x01EA24, k_draw_projected = 0x01EB9E;
constexpr u32 k_ball_frames = 0x01EBCE, k_chain_balls = 0x01EC0E, k_finger_balls = 0x01EC86;
constexpr u16 k_claw_blocks = 8, k_hit_pause = 8, k_finger_spin_start = 760;
constexpr u16 k_chain_count = 11, k_finger_count = 2;
constexpr s16 k_claw_tilt = -32;
constexpr u16 k_finger_drop = 270, k_spin_per_place = 8;
constexpr s16 CLAW_FINGER_STEP[3] = {342, 342, 340};

// The two transforms: the claw's and, right behind it, the fingers'.
constexpr u32 k_claw_rot = 0xFFF3C4, k_finger_rot = 0xFFF3EE;
qz::mem<u16>& angle(u32 rot, int k) { return at<Rot3D>(rot)->angle[k].value; }
inline qz::mem<u16>& ClawDepthWord() { return *at<qz::mem<u16>>(0xFFF3D8); }  // z translation, whole part

// The claw's own fields of its Vm2Obj.
constexpr u32 k_slots = 14, k_fingers = 16, k_swing_pos = 30, k_swing_accel = 34, k_swing_vel = 38;
constexpr u32 k_sort_base = 42, k_attr_add = 44, k_depth_window = 46, k_pause = 48;
constexpr u32 k_block_slot2_native = 64;

// Depth windows of the first chain ball's halved depth.
constexpr u16 k_window_start = 1792, k_window_span = 256;
constexpr s16 k_near_limit = 1920;
constexpr u16 k_far_key = 0x1000, k_near_key = 0x4000, k_near_attr = 0x8000;

template <class T>
qz::mem<T>& claw(u32 a6, u32 offset)
{
    return vm2_cell<T>(a6, offset);
}
u32 handle_at(u32 a6, u32 offset) { return vm2_handle(claw<u16>(a6, offset)); }

struct Regs {
    u32 *d0, *d1, *d2, *d3, *d4, *d5, *d6, *d7;
};

void set_low(u32* r, u16 w) { *r = (*r & 0xFFFF0000u) | w; }

// The word on top of the 68000 stack, taken off.
u16 pop_word()
{
    const u32 sp = qz::flow::stack_pointer();
    const u16 w = mem_read16(sp);
    qz::flow::set_stack_pointer(sp + 2);
    return w;
}

// The swing angles (claw x, y, z, finger opening, finger third).
void set_angles(u16 cx, u16 cy, u16 cz, u16 open)
{
    angle(k_claw_rot, 0) = cx;
    angle(k_claw_rot, 1) = cy;
    angle(k_claw_rot, 2) = cz;
    angle(k_finger_rot, 1) = open;
    angle(k_finger_rot, 2) = 0;
}

// Projects the ball record at A1 through the claw transform (A1 += 6):
// the screen point offset by the claw's position in D4/D5, the halved
// depth in D7.w.
void project(const Regs& r, u32* a0, u32* a1, u32 a6)
{
    *a0 = k_claw_rot;
    Rot3D_ProjectPoint(r.d0, r.d1, r.d4, r.d5, r.d7, *a0, a1);
    set_low(r.d7, u16(s16(u16(*r.d7)) >> 1));
    set_low(r.d4, u16(*r.d4 + claw<u16>(a6, offsetof(Vm2Obj, x))));
    set_low(r.d5, u16(*r.d5 + claw<u16>(a6, offsetof(Vm2Obj, y))));
}

// The ball loop: count + 1 balls (the count word on the 68000 stack while
// a ball is drawn), from step 3 for a first ball already projected.
void claw_draw_balls(const Regs& r, u32* a0, u32* a1, u32* a5, u32 a6, bool projected)
{
    for (;;) {
        if (!projected) {
            qz::flow::push_word(u16(*r.d7));
            project(r, a0, a1, a6);
        }
        projected = false;
        const u16 size = mem_read16(*a1);
        set_low(r.d6, mem_read16(*a1 + 2));
        *a1 += 4;
        const u16 depth = u16(*r.d7);
        // A halved depth of 0 (a depth word of 0 or 1) has no size
        // quotient: the ball is left out this frame, its slot kept.
        if (depth != 0) {
            *r.d1 = u32(size % depth) << 16 | u16(size / depth);
            u16 frame = mem_read16(k_ball_frames + u32(s32(s16(u16(2 * u16(*r.d1))))));
            set_low(r.d1, frame);
            set_low(r.d2, mem_read16(*a5));
            Spr_ChangeFrame(r.d0, &frame, r.d2, r.d3, a0, a1);
            set_low(r.d1, frame);
            mem_write16(*a5, frame);
            const u32 slot = *a5;
            *a5 += 2;
            set_low(r.d7, u16(claw<u16>(a6, k_sort_base) - depth));
            set_low(r.d6, u16(u16(*r.d6) | claw<u16>(a6, k_attr_add)));
            hf_spr_piece(slot);
            u16 d0w = u16(*r.d0);
            qz::Flags cc{};
            Spr_AddSorted(&d0w, r.d1, r.d2, u16(*r.d4), u16(*r.d5), u16(*r.d6), u16(*r.d7), *a0, *a1, 0, &cc);
            set_low(r.d0, d0w);
            hf_spr_piece(0);
        } else {
            *a5 += 2;
        }
        const u16 count = u16(pop_word() - 1);
        set_low(r.d7, count);
        if (count == 0xFFFF) return;
    }
}

}  // namespace

QZ_ROUTINE(0x01E70A, Boss_Claw_Spawn,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* a0, u32* a1, u32* a4, u32* a5, u32* a6, qz::Flags* cc))
{
    u16 d7 = k_claw_blocks;
    u32 a3 = 0;
    *a0 = k_actor_handler;
    Obj_Spawn(d0, d1, d4, d5, &d7, a0, &a3, a4, a5, a6);
    if (*d0 != 0) {
        *cc = qz::Flags{cc->x, s32(*d0) < 0, false, false, false};
        return;
    }
    vm2_cell<u32>(*a4, offsetof(Vm2Block, resume)) = k_claw_script;
    *a0 = handle_at(*a6, k_slots);
    ObjPool_Clear(*a0);
    *a0 = k_claw_palette;
    qz::Flags pal{};
    Pal_LoadLine3(a0, a1, &pal);
    angle(k_finger_rot, 0) = k_finger_spin_start;
    TessalyBeaten() = 0;
    *d0 = 0;
    *cc = qz::Flags{cc->x, false, true, false, false};
}

// A hit of the claw's box: the player is knocked, and a knock that took
// (Z) starts the claw's hit pause again.
QZ_ROUTINE(0x01E768, Boss_Claw_HitCallback,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32 a2, u32 a3,
            u32* a4, u32 a5, u32* a6, qz::Flags* cc))
{
    EnemyAtk_HitKnock(d0, d1, d2, d3, d4, d5, d6, d7, a0, a2, a3, a4, a5, a6, cc);
    if (cc->z) claw<u16>(*a6, k_pause) = k_hit_pause;
}

QZ_ROUTINE(0x01E864, Boss_Claw_BranchTessalyBeaten, ())
{
    if (TessalyBeaten() != 0) {
        qz::flow::jump_script(k_vm2_enter, k_after_beaten);
        return;
    }
    qz::flow::jump(k_not_beaten);
}

QZ_ROUTINE(0x01E87A, Boss_Claw_TessalyNotBeaten, ()) { qz::flow::jump_script(k_vm2_enter, k_after_not_beaten); }

QZ_ROUTINE(0x01E9A4, Boss_Claw_TickHitPause, (u32* d0, u32 a6))
{
    qz::mem<u16>& pause = claw<u16>(a6, k_pause);
    set_low(d0, pause);
    if (pause == 0) return;
    pause = u16(pause - 1);
    *d0 = 1;
}

// Operands: the start position (whole units), the acceleration (16.16),
// the claw's z translation (whole part).
QZ_ROUTINE(0x01E9B2, Boss_Claw_SetSwing, (u32* d0, u32* a2, u32 a6))
{
    claw<u32>(a6, k_swing_pos) = u32(mem_read16(*a2)) << 16;
    *d0 = mem_read16(*a2 + 2);
    claw<u32>(a6, k_swing_accel) = *d0;
    claw<u32>(a6, k_swing_vel) = 0;
    ClawDepthWord() = mem_read16(*a2 + 4);
    *a2 += 6;
}

// The acceleration points back toward 0; a position of exactly 0 counts
// as not negative.
QZ_ROUTINE(0x01E9D0, Boss_Claw_StepSwing, (u32* d0, u32* d1, u32* d2, u32 a6))
{
    const u32 accel = claw<u32>(a6, k_swing_accel);
    const u32 pos = claw<u32>(a6, k_swing_pos);
    const u32 a = s32(pos) >= 0 ? 0u - accel : accel;
    const u32 vel = claw<u32>(a6, k_swing_vel) + a;
    const u32 next = pos + vel;
    claw<u32>(a6, k_swing_vel) = vel;
    claw<u32>(a6, k_swing_pos) = next;
    *d0 = next << 16 | next >> 16;
    *d1 = vel;
    *d2 = a;
}

QZ_ROUTINE(0x01E9F0, Boss_Claw_SwingSideways,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a1, u32 a6))
{
    (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a1;
    Boss_Claw_StepSwing(d0, d1, d2, a6);
    set_low(d0, u16(u16(*d0) + k_claw_tilt));
    set_angles(0, 0, u16(*d0), 0);
    qz::flow::jump(k_place_fingers);
}

QZ_ROUTINE(0x01EA18, Boss_Claw_SwingAtCrane,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a1, u32 a4, u32 a6))
{
    Boss_Claw_PlaceFingers(d0, d1, d2, d3, d4, d5, d6, d7, a1, a6);
    vm2_cell<u32>(a4, k_block_slot2_native) = k_crane_step;
    qz::flow::jump(k_crane_step);
}

// The claw drifts with the background at 0.6 of the camera's speed.
QZ_ROUTINE(0x01EA24, Boss_Claw_SwingAtCraneStep, (u32* d0, u32* d1, u32* d2, u32 a6))
{
    const u32 c = u32(CameraX().get());
    const u16 q = u16((c >> 8) / 640);
    claw<u16>(a6, offsetof(Vm2Obj, x)) = u16(u16(c >> 16) - q + 952);
    Boss_Claw_StepSwing(d0, d1, d2, a6);
    set_angles(0, u16(*d0), u16(k_claw_tilt), 0);
}

QZ_ROUTINE(0x01EA60, Boss_Claw_SwingFingers,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a1, u32 a6))
{
    (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a1;
    Boss_Claw_StepSwing(d0, d1, d2, a6);
    set_angles(0, 0, u16(k_claw_tilt), u16(*d0));
    qz::flow::jump(k_place_fingers);
}

QZ_ROUTINE(0x01EA88, Boss_Claw_Draw,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a1, u32* a5, u32 a6))
{
    u32 a0 = k_claw_rot, a2 = 0, a3 = 0, a4 = 0;
    Rot3D_BuildMatrix(d0, d1, d2, d3, a0, &a2, &a3, &a4);
    set_low(d7, k_chain_count);
    *a1 = k_chain_balls;
    *a5 = handle_at(a6, k_slots);
    Boss_Claw_DrawChain(d0, d1, d2, d3, d4, d5, d6, d7, &a0, a1, a5, a6);
    for (u32 k = 0; k < 3; ++k) {
        set_low(d7, k_finger_count);
        *a1 = handle_at(a6, k_fingers + 2 * k);
        Boss_Claw_DrawPoints(d0, d1, d2, d3, d4, d5, d6, d7, &a0, a1, a5, a6);
    }
    set_low(d0, claw<u16>(a6, k_depth_window));
}

// The fingers a third of a turn apart; the spin ends 1,032 further on.
QZ_ROUTINE(0x01EAD0, Boss_Claw_PlaceFingers,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a1, u32 a6))
{
    qz::mem<u16>& spin = angle(k_finger_rot, 0);
    spin = u16(spin + k_spin_per_place);
    for (u32 i = 0; i < 3; ++i) {
        spin = u16(spin + CLAW_FINGER_STEP[i]);
        Boss_Claw_PlaceFinger(d0, d1, d2, d3, d4, d5, d6, d7, k_finger_rot, a1, handle_at(a6, k_fingers + 2 * i));
    }
}

QZ_ROUTINE(0x01EB06, Boss_Claw_PlaceFinger,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32 a0, u32* a1, u32 a5))
{
    u32 a2 = 0, a3 = 0, a4 = 0;
    Rot3D_BuildMatrix(d0, d1, d2, d3, a0, &a2, &a3, &a4);
    *a1 = k_finger_balls;
    for (u32 k = 0; k < 3; ++k) {
        Rot3D_TransformPoint(d0, d1, d4, d5, d7, a0, a1);
        set_low(d5, u16(*d5 + k_finger_drop));
        const u32 rec = a5 + 10 * k;
        mem_write16(rec, u16(*d4));
        mem_write16(rec + 2, u16(*d5));
        mem_write16(rec + 4, u16(*d7));
        mem_write32(rec + 6, mem_read32(*a1));
        *a1 += 4;
    }
    *d6 = 0xFFFF;
}

// The first chain ball's halved depth decides the whole figure's layer and
// the depth-window flag.
QZ_ROUTINE(0x01EB2C, Boss_Claw_DrawChain,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a5,
            u32 a6))
{
    (void)d2, (void)d3, (void)d6, (void)a5;
    qz::flow::push_word(u16(*d7));
    project(Regs{d0, d1, d2, d3, d4, d5, d6, d7}, a0, a1, a6);
    claw<u16>(a6, offsetof(Vm2Obj, drawn_x)) = u16(*d4);
    claw<u16>(a6, offsetof(Vm2Obj, drawn_y)) = u16(*d5);
    const u16 u = u16(*d7);
    claw<u16>(a6, k_depth_window) = u16(u - k_window_start) <= k_window_span ? 1 : 0;
    const bool far = s16(u) > k_near_limit;
    claw<u16>(a6, k_sort_base) = far ? k_far_key : k_near_key;
    claw<u16>(a6, k_attr_add) = far ? 0 : k_near_attr;
    qz::flow::jump(k_draw_projected);
}

QZ_ROUTINE(0x01EB86, Boss_Claw_DrawPoints,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a5,
            u32 a6))
{
    claw_draw_balls(Regs{d0, d1, d2, d3, d4, d5, d6, d7}, a0, a1, a5, a6, false);
}

QZ_ROUTINE(0x01EB9E, Boss_Claw_DrawProjected,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a5,
            u32 a6))
{
    claw_draw_balls(Regs{d0, d1, d2, d3, d4, d5, d6, d7}, a0, a1, a5, a6, true);
}
