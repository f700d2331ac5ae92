// Moving and turning with respect to the player target: facing it,
// cruising toward it along X or Y, holding a distance band beside it
// (crossing over when the screen edge leaves no room), staying inside a
// window placed relative to it, and branching when a box around the actor
// touches one of its body boxes. They steer through the target speeds; the
// targetable flag plays no part here. "+cruise" copies a cruise speed as it
// is stored, "-cruise" negates it plainly.
#include <utility>

#include "enhance/widescreen.h"
#include "game/motion/m68k_math.h"
#include "game/motion/motion.h"
#include "game/sprites/sprites.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

constexpr std::size_t k_target = offsetof(Vm2Block, player_target);
constexpr std::size_t k_player_x = 46, k_player_y = 50, k_player_id = 62;  // PlayerRec
constexpr std::size_t k_window_x = offsetof(Vm2Motion, target_x), k_window_y = offsetof(Vm2Motion, target_y),
                      k_speed_x = offsetof(Vm2Motion, target_speed_x),
                      k_speed_y = offsetof(Vm2Motion, target_speed_y), k_cruise_x = offsetof(Vm2Motion, cruise_x),
                      k_cruise_y = offsetof(Vm2Motion, cruise_y);

// The band beside the player stays within these screen X limits (its near
// edge within the inner ones), widened by the players' area in the wide
// view; a slow actor gets this much slack at each edge.
constexpr s16 k_far_left = 10, k_near_left = 20, k_near_right = 300, k_far_right = 310, k_slack = 6;
// The window hold's screen bounds, which come before the window.
constexpr s16 k_edge_low = 29, k_edge_right = 291, k_edge_bottom = 195;

u16 actor_x(u32 a6) { return vm2_cell<u16>(a6, offsetof(Vm2Obj, x)); }
u16 actor_y(u32 a6) { return vm2_cell<u16>(a6, offsetof(Vm2Obj, y)); }
u16 jitter(u32 a6) { return u16(vm2_cell<s16>(a6, offsetof(Vm2Obj, jitter))); }
u16 player_word(u32 record, std::size_t offset) { return vm2_cell<u16>(record, offset); }
u32 sext(u16 w) { return u32(s32(s16(w))); }

// Target speed := +cruise or -cruise; the value stored.
u32 cruise(u32 a3, std::size_t speed, std::size_t cruise_speed, bool negate)
{
    const u32 v = motion_u32(a3, cruise_speed);
    const u32 stored = negate ? m68k::neg(v) : v;
    motion_u32(a3, speed) = stored;
    return stored;
}

// The record the target word names and the player's X word.
u32 target_x(u16* px, u32* a0, u32 a4)
{
    *a0 = vm2_handle(vm2_cell<u16>(a4, k_target));
    *px = player_word(*a0, k_player_x);
    return *a0;
}

// Bit 11 of the attribute word := facing left; whether it changed.
bool face(u32 a5, bool left)
{
    qz::mem<u16>& attr = vm2_cell<u16>(a5, offsetof(Vm2Sprite, attr));
    const u16 old = attr;
    attr = left ? u16(old | k_attr_faces_left) : u16(old & ~k_attr_faces_left);
    return u16(attr) != old;
}

bool faces_left(u32 a5) { return (vm2_cell<u16>(a5, offsetof(Vm2Sprite, attr)) & k_attr_faces_left) != 0; }

// Dispatches the word at A2.
void next(u32* a2) { vm2_dispatch(a2); }

// The branch by the offset at A2, or the skip past it.
void branch_or_skip(bool taken, u32* a2, u32* a0)
{
    *a2 = taken ? vm2_rel(*a2) : *a2 + 2;
    vm2_dispatch(a2, a0);
}

enum class Hold { inside, go_right, go_left };
struct HoldResult {
    Hold result;
    bool right_side;  // the player is level with or left of the actor
};

// Operands near, far, cross: the actor against the band on its side of the
// player (D5.w = the player's X in, both as screen X out).
HoldResult hold_window(u32* d2, u32* d3, u32* d4, u16* d5, u16* d6, u32* a2, u32 a3, u32 a6)
{
    *d2 = sext(vm2_operand(a2));
    *d3 = sext(vm2_operand(a2));
    *d4 = sext(vm2_operand(a2));
    const u16 cross = m68k::low(*d4);
    m68k::set_low(*d2, u16(m68k::low(*d2) + jitter(a6)));
    m68k::set_low(*d3, u16(m68k::low(*d3) + jitter(a6)));
    const u16 cam = camera_word(CameraX());
    *d6 = u16(actor_x(a6) - cam);
    *d5 = u16(*d5 - cam);
    const bool slow = motion_u16(a3, k_speed_x) == 0;
    const u16 wr = u16(ws_area_right()), wl = u16(ws_area_left());
    const s16 q = s16(*d5), p = s16(*d6);
    const bool right_side = q <= p;
    auto word = [](u32 r) { return s16(m68k::low(r)); };
    if (right_side) {
        const u16 near_edge = u16(q + m68k::low(*d2)), far_edge = u16(q + m68k::low(*d3));
        m68k::set_low(*d2, near_edge);
        if (s16(far_edge) > s16(u16(k_far_right + wr))) {
            m68k::set_low(*d3, u16(k_far_right + wr));
            if (s16(near_edge) > s16(u16(k_near_right + wr))) {
                m68k::set_low(*d2, u16(k_near_right + wr));
                m68k::set_low(*d4, u16(q + cross - p));
                if (p < s16(u16(q + cross))) return {Hold::go_left, right_side};
            }
        } else {
            m68k::set_low(*d3, far_edge);
        }
        if (slow) {
            m68k::set_low(*d2, u16(m68k::low(*d2) - k_slack));
            m68k::set_low(*d3, u16(m68k::low(*d3) + k_slack));
        }
        if (p > word(*d3)) return {Hold::go_left, right_side};
        if (p < word(*d2)) return {Hold::go_right, right_side};
        return {Hold::inside, right_side};
    }
    const u16 near_edge = u16(q - m68k::low(*d2)), far_edge = u16(q - m68k::low(*d3));
    m68k::set_low(*d2, near_edge);
    if (s16(far_edge) < s16(u16(k_far_left - wl))) {
        m68k::set_low(*d3, u16(k_far_left - wl));
        if (s16(near_edge) < s16(u16(k_near_left - wl))) {
            m68k::set_low(*d2, u16(k_near_left - wl));
            m68k::set_low(*d4, u16(p + cross - q));
            if (q < s16(u16(p + cross))) return {Hold::go_right, right_side};
        }
    } else {
        m68k::set_low(*d3, far_edge);
    }
    if (slow) {
        m68k::set_low(*d3, u16(m68k::low(*d3) - k_slack));
        m68k::set_low(*d2, u16(m68k::low(*d2) + k_slack));
    }
    if (p > word(*d2)) return {Hold::go_left, right_side};
    if (p < word(*d3)) return {Hold::go_right, right_side};
    return {Hold::inside, right_side};
}

// Face and cruise toward the player along X; the facing bit's change.
bool face_cruise_x(u32* d0, u32* a0, u32 a3, u32 a4, u32 a5, u32 a6)
{
    u16 px = 0;
    target_x(&px, a0, a4);
    m68k::set_low(*d0, px);
    const bool left = s16(px) < s16(actor_x(a6));
    const u32 speed = cruise(a3, k_speed_x, k_cruise_x, left);
    if (left) *d0 = speed;
    return face(a5, left);
}

// One axis of the window hold: the screen bounds first, then the window's
// two signed half-offsets (high byte, low byte) around the player plus the
// jitter. The far edge of the X window is outside, of the Y window inside.
void window_axis(u16* d0, u16* d1, u16* d2, u16* d3, u16* d4, u16 coordinate, u16 camera, s16 screen_far,
                 u16 window, u16 player, bool far_inside, u32 a3, std::size_t speed, std::size_t cruise_speed,
                 u32 a6)
{
    *d1 = coordinate;
    *d2 = u16(coordinate - camera);
    if (s16(*d2) >= screen_far) return void(cruise(a3, speed, cruise_speed, true));
    if (s16(*d2) <= k_edge_low) return void(cruise(a3, speed, cruise_speed, false));
    *d3 = u16(s16(s8(window >> 8)) * 2);
    *d4 = u16(s16(s8(window & 0xFF)) * 2);
    *d0 = u16(player + jitter(a6));
    *d3 = u16(*d3 + *d0);
    *d4 = u16(*d4 + *d0);
    const s16 c = s16(coordinate);
    if (c < s16(*d3)) cruise(a3, speed, cruise_speed, false);
    else if (far_inside ? c <= s16(*d4) : c < s16(*d4)) motion_u32(a3, speed) = 0;
    else cruise(a3, speed, cruise_speed, true);
}

}  // namespace

// Equal X counts as the player being to the right.
QZ_ROUTINE(0x002EFE, Op2_FaceCruiseToPlayerX, (u32* d0, u32* a2, u32 a3, u32 a4, u32 a5, u32 a6))
{
    u32 a0 = 0;
    m68k::set_low(*d0, vm2_cell<u16>(a4, k_target));
    if (m68k::low(*d0) == 0) return hc_Op2_ClearTargetSpeedX(&a0, a2, a3);
    face_cruise_x(d0, &a0, a3, a4, a5, a6);
    next(a2);
}

// Toward a player on the right the cruise is copied as stored; toward one
// on the left it is forced negative.
QZ_ROUTINE(0x002F7C, Op2_CruiseToPlayerX, (u16* d0, u32* a0, u32* a2, u32 a3, u32 a4, u32 a6))
{
    *d0 = vm2_cell<u16>(a4, k_target);
    if (*d0 == 0) return hc_Op2_ClearTargetSpeedX(a0, a2, a3);
    target_x(d0, a0, a4);
    if (s16(actor_x(a6)) > s16(*d0)) return hc_Op2_CruiseLeft(a0, a2, a3);
    cruise(a3, k_speed_x, k_cruise_x, false);
    vm2_dispatch(a2, a0);
}

// Operand w: the jitter := a random word in [-w, w). The condition codes
// stay as they were.
QZ_ROUTINE(0x002FCE, Op2_SetRandJitter, (u32* d0, u32* a2, u32 a6))
{
    const u16 sr = qz::flow::status_register();
    const u16 r = m68k::low(Rand_Next());
    qz::flow::set_status_register(sr);
    const u32 p = m68k::muls(r, vm2_operand(a2)) * 2;
    vm2_cell<u16>(a6, offsetof(Vm2Obj, jitter)) = u16(p >> 16);
    *d0 = m68k::swap(p);
    next(a2);
}

// Operands near, far, cross, offset: inside the band it faces the player,
// stops and branches; outside it cruises toward the band, faces that way
// and steps past the offset.
QZ_ROUTINE(0x002FF6, Op2_HoldRangeOfPlayerX,
           (u32* d0, u32* d2, u32* d3, u32* d4, u16* d5, u16* d6, u32* a2, u32 a3, u32 a4, u32 a5, u32 a6))
{
    u32 a0 = 0;
    m68k::set_low(*d0, vm2_cell<u16>(a4, k_target));
    if (m68k::low(*d0) == 0) {
        *a2 += 8;
        return hc_Op2_ClearTargetSpeedX(&a0, a2, a3);
    }
    *d5 = player_word(vm2_handle(m68k::low(*d0)), k_player_x);
    const HoldResult hold = hold_window(d2, d3, d4, d5, d6, a2, a3, a6);
    switch (hold.result) {
    case Hold::go_right:
        cruise(a3, k_speed_x, k_cruise_x, false);
        face(a5, false);
        *a2 += 2;
        break;
    case Hold::go_left:
        *d0 = cruise(a3, k_speed_x, k_cruise_x, true);
        face(a5, true);
        *a2 += 2;
        break;
    case Hold::inside:
        face(a5, hold.right_side);
        motion_u32(a3, k_speed_x) = 0;
        *a2 = vm2_rel(*a2);
        break;
    }
    next(a2);
}

// Operands near, far, cross, then the offsets hold, turn-left, turn-right.
// The facing is left alone: a move against it takes the turn offset of its
// way, a stop inside the band the hold offset when the actor already faces
// the player, else the turn toward the player.
QZ_ROUTINE(0x00300C, Op2_HoldRangeOfPlayerXTurnBranch,
           (u32* d0, u32* d2, u32* d3, u32* d4, u16* d5, u16* d6, u32* a0, u32* a2, u32 a3, u32 a4, u32 a5,
            u32 a6))
{
    m68k::set_low(*d0, vm2_cell<u16>(a4, k_target));
    if (m68k::low(*d0) == 0) {
        *a2 += 12;
        return hc_Op2_ClearTargetSpeedX(a0, a2, a3);
    }
    *d5 = player_word(vm2_handle(m68k::low(*d0)), k_player_x);
    const HoldResult hold = hold_window(d2, d3, d4, d5, d6, a2, a3, a6);
    const bool left = faces_left(a5);
    const u32 turn_left = *a2 + 2, turn_right = *a2 + 4;
    switch (hold.result) {
    case Hold::go_right:
        cruise(a3, k_speed_x, k_cruise_x, false);
        *a2 = left ? vm2_rel(turn_right) : *a2 + 6;
        break;
    case Hold::go_left:
        *d0 = cruise(a3, k_speed_x, k_cruise_x, true);
        *a2 = left ? *a2 + 6 : vm2_rel(turn_left);
        break;
    case Hold::inside:
        motion_u32(a3, k_speed_x) = 0;
        if (hold.right_side == left) return hc_Op2_Goto(a2, a0);
        *a2 = vm2_rel(hold.right_side ? turn_left : turn_right);
        break;
    }
    vm2_dispatch(a2, a0);
}

// Operand: the offset, taken when the facing changed.
QZ_ROUTINE(0x003342, Op2_FaceCruiseToPlayerXTurnBranch, (u32* d0, u32* a0, u32* a2, u32 a3, u32 a4, u32 a5, u32 a6))
{
    m68k::set_low(*d0, vm2_cell<u16>(a4, k_target));
    if (m68k::low(*d0) == 0) return hc_Op2_SkipWord(a2, a0);
    branch_or_skip(face_cruise_x(d0, a0, a3, a4, a5, a6), a2, a0);
}

// A player level with the actor makes it face right.
QZ_ROUTINE(0x003386, Op2_FacePlayer, (u16* d0, u32* a0, u32* a2, u32 a4, u32 a5, u32 a6))
{
    *d0 = vm2_cell<u16>(a4, k_target);
    if (*d0 == 0) return hc_VM2_Next(a2, a0);
    target_x(d0, a0, a4);
    face(a5, s16(*d0) < s16(actor_x(a6)));
    vm2_dispatch(a2, a0);
}

// Operand: the offset, taken when the facing changed.
QZ_ROUTINE(0x0033AE, Op2_FacePlayerTurnBranch, (u16* d0, u32* a0, u32* a2, u32 a4, u32 a5, u32 a6))
{
    *d0 = vm2_cell<u16>(a4, k_target);
    if (*d0 == 0) return hc_Op2_SkipWord(a2, a0);
    target_x(d0, a0, a4);
    branch_or_skip(face(a5, s16(*d0) < s16(actor_x(a6))), a2, a0);
}

QZ_ROUTINE(0x0033E2, Op2_CruiseToPlayerY, (u16* d0, u32* a0, u32* a2, u32 a3, u32 a4, u32 a6))
{
    *d0 = vm2_cell<u16>(a4, k_target);
    if (*d0 == 0) return hc_Op2_ClearTargetSpeedY(a0, a2, a3);
    *a0 = vm2_handle(*d0);
    *d0 = player_word(*a0, k_player_y);
    if (s16(actor_y(a6)) > s16(*d0)) return hc_Op2_CruiseUp(a0, a2, a3);
    cruise(a3, k_speed_y, k_cruise_y, false);
    vm2_dispatch(a2, a0);
}

// Operands left, top, right, bottom (for an actor facing right, mirrored
// with the sprite's flips), offset: branches when a body box of the target
// player overlaps the box around the actor.
QZ_ROUTINE(0x003434, Op2_BranchPlayerInBox,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a2, u32 a4, u32 a5,
            u32 a6))
{
    m68k::set_low(*d0, vm2_cell<u16>(a4, k_target));
    if (m68k::low(*d0) == 0) {
        *a2 += 10;
        return next(a2);
    }
    m68k::set_low(*d3, player_word(vm2_handle(m68k::low(*d0)), k_player_id));
    m68k::set_low(*d1, actor_x(a6));
    m68k::set_low(*d2, actor_y(a6));
    *d4 = sext(vm2_operand(a2));
    *d5 = sext(vm2_operand(a2));
    *d6 = sext(vm2_operand(a2));
    *d7 = sext(vm2_operand(a2));
    const u16 attr = vm2_cell<u16>(a5, offsetof(Vm2Sprite, attr));
    auto mirror = [](u32* lo, u32* hi) {
        m68k::set_low(*lo, u16(-m68k::low(*lo)));
        m68k::set_low(*hi, u16(-m68k::low(*hi)));
        std::swap(*lo, *hi);
    };
    if (attr & k_attr_faces_left) mirror(d4, d6);
    if (attr & k_attr_vflip) mirror(d5, d7);
    m68k::set_low(*d4, u16(m68k::low(*d4) + m68k::low(*d1)));
    m68k::set_low(*d6, u16(m68k::low(*d6) + m68k::low(*d1)));
    m68k::set_low(*d5, u16(m68k::low(*d5) + m68k::low(*d2)));
    m68k::set_low(*d7, u16(m68k::low(*d7) + m68k::low(*d2)));
    // The box walk has its own A2 and condition codes; the script's stay.
    u32 walk = *a2;
    qz::Flags cc{};
    Hitbox_FindPlayerBoxOfId(d0, s16(m68k::low(*d3)), s16(m68k::low(*d4)), s16(m68k::low(*d5)),
                             s16(m68k::low(*d6)), s16(m68k::low(*d7)), &walk, &cc);
    *a2 = *d0 == 0xFFFFFFFFu ? vm2_rel(*a2) : *a2 + 2;
    next(a2);
}

QZ_ROUTINE(0x003490, Op2_SetPlayerWindowFromArgs, (u16* d0, u16* d1, u16* d2, u16* d3, u32* a2, u32 a3))
{
    *d0 = ScriptArgWord(0);
    *d1 = ScriptArgWord(1);
    *d2 = ScriptArgWord(2);
    *d3 = ScriptArgWord(3);
    hc_Mot_StorePlayerWindow(d0, d1, d2, d3, a2, a3);
}

// D0-D3 = the left, right, top and bottom offsets from the player, kept as
// signed bytes of half pixels (odd offsets lose their lowest bit, offsets
// outside -256..255 wrap).
QZ_ROUTINE(0x0034A6, Mot_StorePlayerWindow, (u16* d0, u16* d1, u16* d2, u16* d3, u32* a2, u32 a3))
{
    auto pack = [](u16* first, u16* second) {
        *first = u16(*first << 7);
        *second = u16(s16(*second) >> 1);
        *first = u16((*first & 0xFF00) | (*second & 0xFF));
    };
    pack(d0, d1);
    pack(d2, d3);
    motion_u16(a3, k_window_x) = *d0;
    motion_u16(a3, k_window_y) = *d2;
    next(a2);
}

// Steers into the player window, X then Y; the screen bounds (30-290
// across, 30-194 down, not widened) come first.
QZ_ROUTINE(0x0034BE, Op2_HoldPlayerWindow, (u16* d0, u16* d1, u16* d2, u16* d3, u16* d4, u32* a2, u32 a3, u32 a4, u32 a6))
{
    *d0 = vm2_cell<u16>(a4, k_target);
    if (*d0 == 0) {
        u32 a0 = 0;
        return hc_Op2_ClearTargetSpeeds(&a0, a2, a3);
    }
    const u32 player = vm2_handle(*d0);
    window_axis(d0, d1, d2, d3, d4, actor_x(a6), camera_word(CameraX()), k_edge_right, motion_u16(a3, k_window_x),
                player_word(player, k_player_x), false, a3, k_speed_x, k_cruise_x, a6);
    window_axis(d0, d1, d2, d3, d4, actor_y(a6), camera_word(CameraY()), k_edge_bottom,
                motion_u16(a3, k_window_y), player_word(player, k_player_y), true, a3, k_speed_y, k_cruise_y, a6);
    next(a2);
}
