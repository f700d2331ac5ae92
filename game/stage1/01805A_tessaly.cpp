// Tessaly on the pole: the natives of her script. She aims at a player in
// 24 directions (48 half steps), fires along her aim or lobs a shot, rides
// a pole whose height springs toward targets, shakes the screen while she
// moves fast and flashes between two sets of frames.
#include "game/actors/actors.h"
#include "game/framework/framework.h"
#include "game/motion/m68k_math.h"
#include "game/sprites/sprites.h"
#include "game/stage1/stage1.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

// Code addresses that the natives hand control to. qz::flow::jump enters a routine there, and
// continue_script resumes the VM2 script there.
constexpr u32 k_vm2_enter = 0x0007FE, k_spawn_boss = 0x008E58;
constexpr u32 k_script = 0x018066, k_after_street = 0x018076, k_after_set_aim = 0x01980A;
constexpr u32 k_aim_reached = 0x01981C, k_aim_not_reached = 0x01981E, k_after_not_reached = 0x019822;
constexpr u32 k_rumble_countdown = 0x01A05E;
constexpr u32 k_fx_run_script_arg = 0x0091F0, k_fx_run_script = 0x0091F2;
constexpr u32 k_aim_table = 0x01A28E, k_lob_fx = 0x01AB76;

// The aim runs in 48 half steps. TurnToAim halves it into one of 24 frames, and adding
// k_tinted_frames moves to the flashing set, frames 24 to 47.
constexpr u16 k_aim_steps = 48, k_dirs = 24, k_dirs8 = 8, k_tinted_frames = 24;
// Compared as a signed long with the absolute x velocity, which is 16.16, so this is 0.375 of a
// pixel.
constexpr u32 k_fast = 0x6000;
// Heights are 16.16: k_pole_top has whole part 130, while k_pole_rest is only the whole part that
// ResetPole puts in the high words.
constexpr s32 k_pole_top = 0x820000, k_pole_rest = 20;
constexpr u8 k_flash_tint = 2;
constexpr s32 k_lob_above = 0x410000;

// Vm2Sprite fields: the current and the wanted aim.
constexpr u32 k_aim = 34, k_aim_wanted = 36;
// Byte offsets into the target player's record. A nonzero byte at k_player_live lets her aim at
// it, and the x and y words are what LobAtPlayer reads.
constexpr u32 k_player_live = 58, k_player_x = 46, k_player_y = 50;

// Red component of line tint entry 2, which TurnToAim flashes and ClearTint zeroes.
qz::mem<s8>& red_tint_line2() { return LineTint()[2].red; }

// Word k of the VM2 block's var array: var 0 holds the flash and frame flags, var 1 the rumble
// countdown, var 2 the PickDir8 mode.
u16 var(u32 a4, int k) { return vm2_cell<u16>(a4, offsetof(Vm2Block, var) + 2 * k); }
void set_var(u32 a4, int k, u16 v) { vm2_cell<u16>(a4, offsetof(Vm2Block, var) + 2 * k) = v; }
u16 obj_word(u32 a6, u32 off) { return vm2_cell<u16>(a6, off); }

// Resolves the pole handle stored in the object to its TessalyPoleRec, the record every pole
// native below reads or changes.
TessalyPoleRec& pole_of(u32 a6)
{
    const u32 rec = vm2_handle(obj_word(a6, k_tessaly_pole));
    if (rec == 0) mem_write16(offsetof(TessalyPoleRec, target), 0);  // the accessors' null fatal
    return *at<TessalyPoleRec>(rec);
}

// The target player when there is one that may be aimed at, else 0.
u32 live_target(u32 a4)
{
    // A zero handle means no target; otherwise the player's live byte decides.
    const u16 h = vm2_cell<u16>(a4, offsetof(Vm2Block, player_target));
    if (h == 0) return 0;
    const u32 rec = vm2_handle(h);
    return mem_read8(rec + k_player_live) != 0 ? rec : 0;
}

// Re-enters the VM2 interpreter at k_vm2_enter with next as the script position to resume.
void continue_script(u32 next) { qz::flow::jump_script(k_vm2_enter, next); }

// Both rumble natives call this when their countdown goes below 0; position 0 restarts the shake.
void start_shake()
{
    ShakeSpeed() = 0x20000;
    ShakePull() = 0x10000;
    ShakePos() = 0;
}

// Lift is subtracted in 16 bits, e.g. y 200 and lift 50 draw at 150.
void place_drawn_y(u32 a6, u16 lift) { vm2_cell<u16>(a6, offsetof(Vm2Obj, drawn_y)) = u16(obj_word(a6, offsetof(Vm2Obj, y)) - lift); }

}  // namespace

// Hands the script address to the shared boss spawner in A2.
QZ_ROUTINE(0x01805A, Boss_Tessaly_Spawn, (u32* a2))
{
    *a2 = k_script;
    qz::flow::jump(k_spawn_boss);
}

QZ_ROUTINE(0x01806C, Boss_Tessaly_StopStreetFx, ())
{
    StreetFxState() = s8(-1);
    continue_script(k_after_street);
}

QZ_ROUTINE(0x019626, Boss_Tessaly_IsPartFlipped, (u32* d0, u32 a6))
{
    // Bit 11 of the part sprite's attribute word, returned as 0 or 1.
    const u32 part = vm2_handle(obj_word(a6, k_tessaly_part_sprite));
    *d0 = (vm2_cell<u16>(part, offsetof(Vm2Sprite, attr)) >> 11) & 1u;
}

QZ_ROUTINE(0x0197FC, Boss_Tessaly_SetAimFromArg, (u32* d0, u32 a5))
{
    // The argument counts whole directions; doubling makes half steps, e.g. direction 5 wants aim
    // 10.
    m68k::set_low(*d0, u16(ScriptArgWord(0) * 2));
    vm2_cell<u16>(a5, k_aim_wanted) = u16(*d0);
    continue_script(k_after_set_aim);
}

QZ_ROUTINE(0x01980E, Boss_Tessaly_BranchAimReached, (u32* d0, u32 a5))
{
    m68k::set_low(*d0, vm2_cell<u16>(a5, k_aim_wanted));
    // Only exact equality counts as reached; otherwise the jump lands on AimNotReached just below,
    // which resumes elsewhere.
    if (u16(*d0) == vm2_cell<u16>(a5, k_aim)) {
        continue_script(k_aim_reached);
        return;
    }
    qz::flow::jump(k_aim_not_reached);
}

QZ_ROUTINE(0x01981E, Boss_Tessaly_AimNotReached, ()) { continue_script(k_after_not_reached); }

// Only a speed above $6000 counts as fast.
QZ_ROUTINE(0x01A04C, Boss_Tessaly_RumbleWhenFast, (u32* d0, u32 a3, u32 a4))
{
    (void)a4;
    *d0 = m68k::abs(vm2_cell<u32>(a3, offsetof(Vm2Motion, vel_x)));
    // A velocity of -0x7000 gives 0x7000 and goes on to the countdown; exactly 0x6000 returns with
    // nothing done.
    if (s32(*d0) > s32(k_fast)) qz::flow::jump(k_rumble_countdown);
}

QZ_ROUTINE(0x01A05E, Boss_Tessaly_RumbleCountdown, (u32* d0, u32 a4))
{
    // var 1 drops once per call, and the shake starts only when it goes below 0.
    const u16 left = u16(var(a4, 1) - 1);
    set_var(a4, 1, left);
    m68k::set_low(*d0, left);
    if (s16(left) >= 0) return;
    start_shake();
    // Reloaded with 4 plus Rand_Below's result for 10; from 4 the count runs 3, 2, 1, 0 and then
    // -1, so the next shake comes after at least 5 more fast calls.
    m68k::set_low(*d0, 10);
    Rand_Below(d0);
    m68k::set_low(*d0, u16(*d0 + 4));
    set_var(a4, 1, u16(*d0));
}

QZ_ROUTINE(0x01A088, Boss_Tessaly_RumbleEvery4, (u32 a4))
{
    // Reloaded with 3, the count runs 2, 1, 0 and then -1, so every fourth call shakes.
    const u16 left = u16(var(a4, 1) - 1);
    set_var(a4, 1, left);
    if (s16(left) >= 0) return;
    start_shake();
    set_var(a4, 1, 3);
}

// No target (or one that may not be aimed at) aims straight up.
QZ_ROUTINE(0x01A0AA, Boss_Tessaly_AimAtPlayer, (u32* d0, u32* d1, u32* d2, u16* d3, u16* d4, u32 a4, u32 a5, u32 a6))
{
    *d2 = 0;
    // D0's low word keeps the handle whether or not the target is live.
    m68k::set_low(*d0, vm2_cell<u16>(a4, offsetof(Vm2Block, player_target)));
    if (const u32 target = live_target(a4); target != 0) {
        u16 d2w = obj_word(a6, offsetof(Vm2Obj, x));
        *d3 = obj_word(a6, offsetof(Vm2Obj, y));
        *d4 = k_dirs;
        Mot_DirToPlayer(d0, d1, &d2w, *d3, *d4, target);
        *d2 = u32(d2w & 0x7FFF) * 2;
    }
    vm2_cell<u16>(a5, k_aim_wanted) = u16(*d2);
}

// var 2 picks the mode: 0 gives 0, and 1 gives the 8-way direction to a live target, or 0 without
// one. Any other value makes one pick by screen side and is cleared, so the next call gives 0.
QZ_ROUTINE(0x01A0D2, Boss_Tessaly_PickDir8, (u32* d0, u32* d1, u16* d2, u16* d3, u16* d4, u32 a4, u32 a6))
{
    const u16 mode = var(a4, 2);
    if (mode == 0) {
        *d0 = 0;
        return;
    }
    if (mode == 1) {
        m68k::set_low(*d0, vm2_cell<u16>(a4, offsetof(Vm2Block, player_target)));
        const u32 target = live_target(a4);
        if (target == 0) {
            *d0 = 0;
            return;
        }
        *d2 = obj_word(a6, offsetof(Vm2Obj, x));
        *d3 = obj_word(a6, offsetof(Vm2Obj, y));
        *d4 = k_dirs8;
        Mot_DirToPlayer(d0, d1, d2, *d3, *d4, target);
        m68k::set_low(*d0, *d2);
        return;
    }
    set_var(a4, 2, 0);
    // Her x minus the camera's whole x: below 160 picks 1, else 7. For example, x 1100 with the
    // camera at 1000 gives 100, so 1.
    const s16 on_screen = s16(u16(obj_word(a6, offsetof(Vm2Obj, x)) - u16(u32(CameraX().get()) >> 16)));
    *d0 = on_screen < 160 ? 1 : 7;
}

QZ_ROUTINE(0x01A11E, Boss_Tessaly_TurnToAim, (u16* d0, u16* d1, u16* d2, u16* d3, u32 a4, u32 a5))
{
    *d0 = vm2_cell<u16>(a5, k_aim);
    *d2 = vm2_cell<u16>(a5, k_aim_wanted);
    *d1 = k_aim_steps;
    // The aim steps toward the wanted aim with 48 given as the step count, and the stored aim is
    // its result.
    Mot_StepDirToward(d0, *d1, d2, d3);
    vm2_cell<u16>(a5, k_aim) = *d0;
    *d0 = u16(*d0 >> 1);
    // The flash needs var 0 bit 2; VIntCount bit 1 then turns the tinted frames and tint 2 on and
    // off every two counts. For example, aim 14 shows frame 7 or 31.
    if ((var(a4, 0) & 0x4) != 0 && (VIntCount() & 0x2) != 0) {
        *d0 = u16(*d0 + k_tinted_frames);
        red_tint_line2() = s8(k_flash_tint);
    } else {
        red_tint_line2() = 0;
    }
}

QZ_ROUTINE(0x01A152, Boss_Tessaly_ClearTint, ()) { red_tint_line2() = 0; }

QZ_ROUTINE(0x01A158, Boss_Tessaly_RollFrame, (u32* d0, u16* d1, u32 a4, u32 a6))
{
    *d1 = var(a4, 0);
    // Bit 0 of var 0 clear gives frame 0. Bit 1 set follows FrameToggle; otherwise bit 1 of x
    // changes the frame every 2 pixels, so x 6 gives 1 and x 8 gives 0.
    if ((*d1 & 1) == 0) {
        m68k::set_low(*d0, 0);
        return;
    }
    *d1 = u16(*d1 & 2);
    if (*d1 != 0) {
        *d0 = FrameToggle() != 0 ? 1 : 0;
        return;
    }
    m68k::set_low(*d0, u16((obj_word(a6, offsetof(Vm2Obj, x)) >> 1) & 1));
}

QZ_ROUTINE(0x01A182, Boss_Tessaly_TintSprite, (u32* d0, u32* d1, u32 a5))
{
    // The level from Tint_StepLine3 replaces D0's low byte; a nonzero level also sets the top
    // three bits of the sprite's attribute word.
    const u8 level = Tint_StepLine3(d1);
    *d0 = (*d0 & 0xFFFFFF00u) | level;
    if (level != 0) {
        qz::mem<u16>& attr = vm2_cell<u16>(a5, offsetof(Vm2Sprite, attr));
        attr = u16(attr | 0xE000);
    }
}

// Whole pixels only.
QZ_ROUTINE(0x01A192, Boss_Tessaly_PoleAtTarget, (u32* d0, u32 a6))
{
    // Fractions are ignored: target 0x500000 and height 0x50C000 share whole part 0x50, so this
    // returns 1.
    const TessalyPoleRec& r = pole_of(a6);
    *d0 = (r.target >> 16) == (r.height >> 16) ? 1 : 0;
}

// Operands: the target height (whole pixels), the spring's strength.
QZ_ROUTINE(0x01A1A6, Boss_Tessaly_SetPoleTarget, (u32* d0, u32* d1, u32* a2, u32 a6))
{
    // Two operand words follow at A2, and A2 moves past them.
    TessalyPoleRec& r = pole_of(a6);
    *d0 = u32(mem_read16(*a2)) << 16;
    *d1 = u32(s32(s16(mem_read16(*a2 + 2))));
    *a2 += 4;
    // The sign makes the spring pull toward the target, and a target at or below the height pulls
    // down. For example, height 20 px, operand 60 and strength 0x800 give target 0x3C0000 and
    // accel +0x800.
    if (!(s32(*d0) > r.height)) *d1 = m68k::neg(*d1);
    r.target = s32(*d0);
    r.accel = s32(*d1);
}

// A step that passes the target stops on it, bouncing back with a quarter
// of its speed; the pole is never higher than 130 px.
QZ_ROUTINE(0x01A1C4, Boss_Tessaly_StepPole, (u32* d0, u32* d1, u32* d2, u32* d3, u32 a6))
{
    TessalyPoleRec& r = pole_of(a6);
    const s32 accel = r.accel, target = r.target;
    u32 v = u32(r.velocity.get()) + u32(accel);
    u32 h = u32(r.height.get()) + v;
    // Passing is judged by the acceleration's sign, not the velocity's, and landing exactly on the
    // target counts.
    if ((accel >= 0 && s32(h) >= target) || (accel < 0 && s32(h) <= target)) {
        h = u32(target);
        // Shift first, then negate: velocity 0x20000 becomes -0x8000.
        v = m68k::neg(m68k::asr(v, 2));
    }
    if (s32(h) > k_pole_top) h = u32(k_pole_top);
    r.height = s32(h);
    r.velocity = s32(v);
    // Her drawn point is x, and y lifted by the pole's whole height.
    vm2_cell<u16>(a6, offsetof(Vm2Obj, drawn_x)) = obj_word(a6, offsetof(Vm2Obj, x));
    place_drawn_y(a6, u16(h >> 16));
    *d0 = (u32(target) & 0xFFFF0000u) | obj_word(a6, offsetof(Vm2Obj, drawn_y));
    *d1 = h;
    *d2 = v;
    *d3 = u32(accel);
}

QZ_ROUTINE(0x01A1FE, Boss_Tessaly_PlaceAtPoleTop, (u32* d0, u32 a6))
{
    place_drawn_y(a6, u16(u32(pole_of(a6).height.get()) >> 16));
    m68k::set_low(*d0, obj_word(a6, offsetof(Vm2Obj, drawn_y)));
}

// Stops the spring and sets both whole parts to 20 while keeping their fractions, so PoleAtTarget
// reads 1 right after.
QZ_ROUTINE(0x01A210, Boss_Tessaly_ResetPole, (u32 a6))
{
    TessalyPoleRec& r = pole_of(a6);
    r.velocity = 0;
    r.accel = 0;
    r.height = s32((u32(r.height.get()) & 0xFFFF) | u32(k_pole_rest) << 16);
    r.target = s32((u32(r.target.get()) & 0xFFFF) | u32(k_pole_rest) << 16);
}

QZ_ROUTINE(0x01A228, Boss_Tessaly_PlaceAtPole81, (u32* d0, u32 a6))
{
    const u16 p = u16(u32(pole_of(a6).height.get()) >> 16);
    *d0 = m68k::swap(m68k::mulu(p, 0xD000));
    place_drawn_y(a6, u16(*d0));
}

QZ_ROUTINE(0x01A242, Boss_Tessaly_PlaceAtPole62, (u32* d0, u32 a6))
{
    const u16 p = u16(u32(pole_of(a6).height.get()) >> 16);
    // Rotating right by 3 leaves 5p/8 in the low word, the only part used: 80 px gives 400, a lift
    // of 50.
    const u32 five = m68k::mulu(p, 5);
    *d0 = five >> 3 | five << 29;
    place_drawn_y(a6, u16(*d0));
}

// The effect script is the long at A2; the spawn spot and D3 come from the
// aim's table entry.
QZ_ROUTINE(0x01A25C, Boss_Tessaly_FireAlongAim, (u32* d0, u32* d2, u32* d3, u32* d4, u32* d5, u32 a5, u32 a6))
{
    // Half the aim picks one of 24 entries of 8 bytes: x offset, y offset, then the long for D3.
    // For example, aim 13 gives index 6, byte 48.
    m68k::set_low(*d0, u16((vm2_cell<u16>(a5, k_aim) >> 1) * 8));
    const u32 entry = k_aim_table + u32(s32(s16(u16(*d0))));
    *d4 = u32(u16(obj_word(a6, offsetof(Vm2Obj, x)) + mem_read16(entry))) << 16;
    *d5 = u32(u16(obj_word(a6, offsetof(Vm2Obj, y)) + mem_read16(entry + 2))) << 16;
    *d2 = 0;
    *d3 = mem_read32(entry + 4);
    qz::flow::jump(k_fx_run_script_arg);
}

QZ_ROUTINE(0x01A34E, Boss_Tessaly_LobAtPlayer, (u32* d0, u32* d2, u32* d3, u32* d4, u32* d5, u32* a0, u32 a4, u32 a6))
{
    const u16 h = vm2_cell<u16>(a4, offsetof(Vm2Block, player_target));
    m68k::set_low(*d0, h);
    // Only a zero handle skips the lob; the live byte is not read here.
    if (h == 0) return;
    const u32 player = vm2_handle(h);
    // The player's position at this moment is stored in FxMarkX and FxMarkY.
    FxMarkX() = s16(mem_read16(player + k_player_x));
    FxMarkY() = s16(mem_read16(player + k_player_y));
    *a0 = k_lob_fx;
    *d2 = 0;
    *d3 = 0;
    *d4 = u32(obj_word(a6, offsetof(Vm2Obj, drawn_x))) << 16;
    *d5 = (u32(obj_word(a6, offsetof(Vm2Obj, drawn_y))) << 16) - u32(k_lob_above);
    qz::flow::jump(k_fx_run_script);
}
