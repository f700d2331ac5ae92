// Toy chain steering: the swing (the chain's X motion) sped up after a
// lost link and pointed at the targeted player, the flip onto the tip,
// the activation window; and the push of a blow added to the swing speed.
#include <utility>

#include "enhance/widescreen.h"
#include "game/actors/actors.h"
#include "game/motion/m68k_math.h"
#include "game/sprites/sprites.h"
#include "game/stage3/stage3.h"
#include "game/world/world.h"
#include "qz_routines.h"

using m68k::set_low;

namespace {

constexpr u32 k_push_script = 0x037BC4;  // the script words after PushByHit
constexpr u32 k_vm2_enter = 0x0007FE;
constexpr u16 k_frame_half_turn = 0x0200;
constexpr s16 k_window_margin = 100, k_window_right = 320 + 100;

}  // namespace

// D0: 1 the chain flipped (the tip became the anchor), 2 all of it lies
// beyond one edge of the activation window, 0 neither. A1 = the targeted
// player's record when there is one.
QZ_ROUTINE(0x037A6A, ToyChain_SteerAtPlayer, (u32* d0, u32* d1, u32* a1, Vm2Motion* a3, Vm2Block* a4, ToyChainObj* a6))
{
    ToyChainBlock* cb = at<ToyChainBlock>(obj_address(a6->chain));
    set_low(*d0, u16(a4->var[0] & k_chain_lost_link));
    if (u16(*d0) != 0) {
        a4->var[0] = u16(a4->var[0] & ~k_chain_lost_link);
        a3->accel_x = s32(u32(a3->accel_x) + m68k::asr(u32(a3->accel_x), 2));
        *d0 = u32(a3->cruise_x) + m68k::asr(u32(a3->cruise_x), 2);
        a3->cruise_x = s32(*d0);
        if (a3->target_speed_x < 0)
            a3->target_speed_x = s32(m68k::neg(*d0));
        else if (a3->target_speed_x > 0)
            a3->target_speed_x = s32(*d0);
    }

    const u16 target = a4->player_target;
    set_low(*d0, target);
    if (target != 0) {
        *a1 = obj_address(target);
        const s16 player_y = s16(mem_read16(*a1 + 50));
        set_low(*d0, u16(player_y));
        if (cb->tip_y >= player_y) {
            *d1 = u32(a3->cruise_x);
            const s16 player_x = s16(mem_read16(*a1 + 46));
            set_low(*d0, u16(player_x));
            if (cb->tip_x >= player_x) *d1 = m68k::neg(*d1);
            a3->target_speed_x = s32(*d1);
        }
    }

    set_low(*d0, u16(cb->tip_y));
    if (a6->anchor_y < cb->tip_y) {
        cb->frame_turn = u16(cb->frame_turn ^ k_frame_half_turn);
        a6->swing = s32(m68k::neg(u32(a6->swing)));
        a6->anchor_x = cb->tip_x.get();
        *d0 = 1;
        return;
    }

    set_low(*d0, u16(a6->anchor_x));
    set_low(*d1, u16(cb->tip_x));
    if (s16(*d0) < s16(*d1)) std::swap(*d0, *d1);
    const u16 camera = u16(u32(CameraX()) >> 16);
    set_low(*d0, u16(*d0 - camera));
    set_low(*d1, u16(*d1 - camera));
    const s16 left_bound = s16(-k_window_margin - s16(ws_win_left()));
    const s16 right_bound = s16(k_window_right + s16(ws_win_right()));
    *d0 = (s16(*d0) < left_bound || s16(*d1) > right_bound) ? 2 : 0;
}

// The push of the blow that struck last goes onto the swing speed, and
// the script goes on behind this routine.
QZ_ROUTINE(0x037BB4, ToyChain_PushByHit, (u32* d0, u32* a0, Vm2Motion* a3))
{
    *a0 = StruckBox();
    *d0 = mem_read32(*a0 + k_box_knockback);
    a3->vel_x = s32(u32(a3->vel_x) + *d0);
    qz::flow::jump_script(k_vm2_enter, k_push_script);
}
