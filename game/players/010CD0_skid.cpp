// Skid puffs at an actor's feet. Three words follow each call: the X
// offset (mirrored for a leftward slide), the Y offset and the range of a
// random X spread. Only frames whose count has its two low bits clear can
// puff; a call that does not puff steps over the three words.
#include "game/framework/framework.h"
#include "game/motion/m68k_math.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_skip_args = 0x010CDC, k_frame_test = 0x010D1C, k_spawn_at_args = 0x010D6C;
constexpr u32 k_fx_run_script = 0x0091F2;
constexpr u32 k_puff = 0x010D9A, k_puff_left = 0x010DAC;
constexpr u16 k_on_ground = 0x000B;
constexpr u32 k_skid_speed = 0x00018000, k_slide_speed = 0x00014000;  // 1.5 and 1.25 pixels a frame

// D1 := the frame count with its low byte cut to the two low bits.
bool off_frame(u32* d1)
{
    *d1 = FrameCount();
    *d1 &= 0xFFFFFF03u;
    return (*d1 & 3) != 0;
}

// The flags of ANDI.B #3 on the count's low byte.
qz::Flags and_flags(const qz::Flags& before, u32 d1)
{
    return qz::Flags{before.x, false, (d1 & 0xFF) == 0, false, false};
}

}  // namespace

// A puff every fourth frame.
QZ_ROUTINE(0x010CD0, Fx_SpawnSkidEffectTimed, (u32* d1, u32* a2, qz::Flags* cc))
{
    const bool skip = off_frame(d1);
    *cc = and_flags(*cc, *d1);
    if (skip) {
        *a2 += 6;
        return;
    }
    qz::flow::jump(k_spawn_at_args);
}

QZ_ROUTINE(0x010CDC, Fx_SkipSkidArgs, (u32* a2)) { *a2 += 6; }

// A puff only on ground, then as the frame test.
QZ_ROUTINE(0x010D12, Fx_SpawnSkidEffect, (u32* d1, u32 a3, qz::Flags* cc))
{
    m68k::set_low(*d1, mem_read16(a3 + 84) & k_on_ground);
    *cc = qz::Flags{cc->x, (*d1 & 0x8000) != 0, m68k::low(*d1) == 0, false, false};
    qz::flow::jump(m68k::low(*d1) == 0 ? k_skip_args : k_frame_test);
}

// Every fourth frame, a puff while the actor's effective X speed (impulse
// plus velocity) runs against its target speed at 1.5 pixels a frame or
// more, or exceeds 1.25 pixels a frame either way while it wants to stand.
QZ_ROUTINE(0x010D1C, Fx_SkidFrameTest, (u32* d1, u32 a3, qz::Flags* cc))
{
    const bool skip = off_frame(d1);
    *cc = and_flags(*cc, *d1);
    if (skip) return qz::flow::jump(k_skip_args);
    *d1 = mem_read32(a3 + 2) + mem_read32(a3 + 24);
    const s32 target = s32(mem_read32(a3 + 36));
    const s32 speed = s32(*d1);
    bool spawn;
    if (target > 0) {
        *cc = m68k::cmp_l(*d1, m68k::neg(k_skid_speed), cc->x);
        spawn = speed < -s32(k_skid_speed);
    } else if (target < 0) {
        *cc = m68k::cmp_l(*d1, k_skid_speed, cc->x);
        spawn = speed >= s32(k_skid_speed);
    } else {
        *cc = m68k::cmp_l(*d1, k_slide_speed, cc->x);
        spawn = speed > s32(k_slide_speed);
        if (!spawn) {
            *cc = m68k::cmp_l(*d1, m68k::neg(k_slide_speed), cc->x);
            spawn = speed < -s32(k_slide_speed);
        }
    }
    qz::flow::jump(spawn ? k_spawn_at_args : k_skip_args);
}

// The puff at the actor's place plus the offsets and a random spread,
// mirrored and with the second script when D1 is negative (a slide to the
// left); the effect run returns to this routine's caller.
QZ_ROUTINE(0x010D6C, Fx_SpawnSkidAtArgs, (u32* d0, u32 d1, u32* d4, u32* d5, u32* a0, u32* a2, u32 a6))
{
    m68k::set_low(*d4, mem_read16(*a2));
    m68k::set_low(*d5, mem_read16(*a2 + 2));
    m68k::set_low(*d0, mem_read16(*a2 + 4));
    *a2 += 6;
    Rand_Signed(d0);
    u16 x = u16(m68k::low(*d4) + m68k::low(*d0));
    if (s32(d1) < 0) {
        x = u16(-x);
        *a0 = k_puff_left;
    } else {
        *a0 = k_puff;
    }
    m68k::set_low(*d4, u16(x + mem_read16(a6 + 62)));
    *d4 = m68k::swap(*d4);
    m68k::set_low(*d5, u16(mem_read16(a6 + 66) + m68k::low(*d5)));
    *d5 = m68k::swap(*d5);
    qz::flow::jump(k_fx_run_script);
}
