// The gas orb's jets: the spin step and the frame release of its script,
// the runner of its three jets a third of a turn apart, and the step of one
// jet: its pool block taken and given back as the script's enable mask
// says, its five puffs aged, moved, drawn and striking players.
#include "game/actors/actors.h"
#include "game/motion/m68k_math.h"
#include "game/objects/objects.h"
#include "game/stage4/stage4.h"
#include "game/video/video.h"
#include "qz_routines.h"

using m68k::set_low;

namespace {

constexpr u32 k_after_spin = 0x041EA4, k_after_release = 0x041ED0;
constexpr u32 k_jet_frames = 0x04204C;  // by age >> 8: frame word, harm flag
constexpr u32 k_spark_script = 0x010964;
constexpr u32 k_jet_spacing = 0x01550000, k_jet_return = 0x02AA0000;
constexpr u32 k_obj_jets = 18, k_obj_frame = 42, k_sprite_attr = 56, k_block_mask = 40;
constexpr u32 k_motion_accel = 40, k_motion_launch = 52;
constexpr s16 k_start_step = 480, k_age_step = 128;
constexpr u16 k_age_limit = 0x08FF;
constexpr s32 k_relaunch = 0x00280000, k_knock = 0x00020000;
constexpr u16 k_strike_damage = 16, k_knock_reaction = 8, k_jet_sound = 60;
constexpr s16 k_puff_reach = 3;
// A player box's fields the strike writes.
constexpr u32 k_box_left = 18, k_box_right = 22, k_box_reaction = 26, k_box_damage = 32, k_box_knock = 34;

qz::mem<u16>& w(u32 record, u32 offset) { return vm2_cell<u16>(record, offset); }
qz::mem<u32>& l(u32 record, u32 offset) { return vm2_cell<u32>(record, offset); }

// The high word of a table word times the distance, sign kept.
u16 along(s16 distance, u32 table_word)
{
    return u16(s32(m68k::muls(u16(distance), u16(mem_read16(table_word)))) >> 16);
}

}  // namespace

// D1 is doubled in place and turns the orb's heading.
QZ_ROUTINE(0x041E9A, Enemy_GasOrb_SpinJets, (u32* d1, u32 a3))
{
    *d1 += *d1;
    l(a3, offsetof(Vm2Motion, heading)) = l(a3, offsetof(Vm2Motion, heading)) + *d1;
    qz::flow::jump_script(stage4::k_vm2_enter, k_after_spin);
}

// One use of the puffs' frame art dropped; the jet blocks are the script's.
QZ_ROUTINE(0x041EC2, Enemy_GasOrb_DeathReleaseFrame, (u32* d0, u32* d2, u32* a0, u32 a6))
{
    set_low(*d2, w(a6, k_obj_frame));
    u16 d0w = u16(*d0), d2w = u16(*d2);
    Spr_ReleaseFrame(&d0w, &d2w, a0);
    set_low(*d0, d0w);
    set_low(*d2, d2w);
    qz::flow::jump_script(stage4::k_vm2_enter, k_after_release);
}

// The three jets in turn, the heading a third of a turn on for each and
// back where it was at the end.
QZ_ROUTINE(0x041ED2, Enemy_GasOrb_RunJets,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32 a3, u32* a4, u32 a5, u32* a6))
{
    static constexpr u16 k_bits[3] = {1, 2, 4};
    qz::mem<u32>& heading = l(a3, offsetof(Vm2Motion, heading));
    const u32 orb = *a6;
    for (int i = 0; i < 3; ++i) {
        set_low(*d0, k_bits[i]);
        *a2 = orb + k_obj_jets + 2 * u32(i);
        Enemy_GasOrb_StepJet(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, *a2, a3, a4, a5, a6);
        heading = i < 2 ? heading + k_jet_spacing : heading - k_jet_return;
    }
}

// One jet. Off: its block goes back to the pool. Switched on: a zeroed
// block with the puffs' staggered start ages, nothing drawn yet; an empty
// pool leaves the handle 0 and the next run tries again. Running: each puff
// ages, moves, is drawn along the heading and may strike a player box.
QZ_ROUTINE(0x041F0E, Enemy_GasOrb_StepJet,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32 a2,
            u32 a3, u32* a4, u32 a5, u32* a6))
{
    const u16 on = u16(*d0 & vm2_cell<u16>(*a4, k_block_mask));
    set_low(*d0, on);
    qz::mem<u16>& handle = w(a2, 0);
    if (on == 0) {
        const u16 h = handle;
        set_low(*d0, h);
        if (h == 0) return;
        handle = 0;
        *a0 = obj_address(h);
        qz::flow::jump(0x008764);  // hc_ObjPool_Free answers for the step
        return;
    }
    if (handle == 0) {
        u32 block = 0;
        ObjPool_AllocClear(&block);
        if (block == 0) return;
        handle = u16(block);
        GasJetBlock* jb = at<GasJetBlock>(block);
        s16 age = 0;
        for (GasJetSegment& p : jb->puff) {
            p.age = age;
            age = s16(age - k_start_step);
        }
        set_low(*d0, u16(age));
        *d1 = 0;
        set_low(*d7, 0xFFFF);
        *a0 = block + offsetof(GasJetBlock, unused_50);
        return;
    }

    const u32 orb = *a6;
    const u32 block = obj_address(handle);
    const u16 h = u16(l(a3, offsetof(Vm2Motion, heading)) >> 16);
    const u32 sine = k_sine_base + (h & 0x3FE), cosine = sine + 256;
    for (int k = 0; k < 5; ++k) {
        GasJetSegment& p = at<GasJetBlock>(block)->puff[k];
        const u16 old_age = u16(p.age.get());
        const u16 age = u16(old_age + u16(k_age_step));
        const bool carried = u32(old_age) + u32(k_age_step) > 0xFFFF;
        if (!carried && s16(age) < 0) {
            p.age = s16(age);
            continue;
        }
        if (carried || age > k_age_limit) {
            p.age = 0;
            p.distance = k_relaunch;
            p.speed = s32(l(a3, k_motion_launch).get());
        } else {
            p.age = s16(age);
            p.speed = s32(u32(p.speed) + l(a3, k_motion_accel));
            p.distance = s32(u32(p.distance) + u32(p.speed));
        }
        const s16 d = s16(u32(p.distance) >> 16);
        const u16 x = u16(w(orb, offsetof(Vm2Obj, x)) + along(d, cosine));
        const u16 y = u16(w(orb, offsetof(Vm2Obj, y)) + along(d, sine));
        const u32 entry = k_jet_frames + u32(u16(p.age) >> 8) * 4;

        u16 frame = mem_read16(entry);
        set_low(*d2, w(orb, k_obj_frame));
        Spr_ChangeFrame(d0, &frame, d2, d3, a0, a1);
        w(orb, k_obj_frame) = frame;
        qz::Flags cc{};
        Spr_AddFront(d0, &frame, x, y, w(a5, k_sprite_attr), a0, &cc);
        set_low(*d1, frame);
        set_low(*d4, x);
        set_low(*d5, y);
        set_low(*d6, w(a5, k_sprite_attr));
        if (mem_read16(entry + 2) == 0) continue;

        const s16 left = s16(x - k_puff_reach), top = s16(y - k_puff_reach);
        const s16 right = s16(x + k_puff_reach), bottom = s16(y + k_puff_reach);
        set_low(*d4, u16(left));
        set_low(*d5, u16(top));
        set_low(*d6, u16(right));
        set_low(*d7, u16(bottom));
        u32 box = 0;
        Hitbox_FindPlayerBox(d0, left, top, right, bottom, &box, &cc);
        if (mem_read16(box) == 0) continue;
        u16 d1w = u16(*d1);
        Hitbox_CanHitTarget(d0, &d1w, a1, box, &cc);
        set_low(*d1, d1w);
        if (!cc.z) continue;
        w(box, k_box_damage) = u16(w(box, k_box_damage) + k_strike_damage);
        w(box, k_box_reaction) = k_knock_reaction;
        const s16 s = s16(w(box, k_box_left) + w(box, k_box_right) - u16(right) - u16(left));
        l(box, k_box_knock) = u32(s < 0 ? -k_knock : k_knock);
        *a1 = k_spark_script;
        Hitbox_SpawnAtContact(*d0, *d1, d2, *d3, *d4, *d5, *d6, *d7, *a0, *a1, box, a3, a4, a5, a6);
    }
    set_low(*d7, 0xFFFF);
    *a0 = block + offsetof(GasJetBlock, unused_50);
    *d0 = k_jet_sound;
    Snd_PlaySfx(d0);
}
