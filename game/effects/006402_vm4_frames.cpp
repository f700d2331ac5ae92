// Effect frames, animations and depths: the opcodes that pick what an
// effect shows and in which sprite list it is drawn. SetAnim and SetFrame
// also make the word after them the resume point, so the per-frame body
// that follows them runs every turn.
#include "game/effects/effects.h"
#include "game/motion/m68k_math.h"
#include "qz_routines.h"

namespace {

// Phase and rate from one operand word (phase the high byte) and the
// animation script's long.
void set_anim(u32 object, u32* a4)
{
    const u16 w = vm4_take(a4);
    VM4_FIELD(object, anim_phase) = u8(w >> 8);
    VM4_FIELD(object, anim_rate) = u8(w);
    const u32 script = vm4_long(*a4);
    *a4 += 4;
    VM4_FIELD(object, anim) = script;
}

// A still frame: phase and rate 0, so no draw steps an animation.
u16 set_frame(u32 object, u32* a4)
{
    VM4_FIELD(object, anim_phase) = 0;
    VM4_FIELD(object, anim_rate) = 0;
    const u16 frame = vm4_take(a4);
    VM4_FIELD(object, frame) = frame;
    return frame;
}

}  // namespace

// Operand: range in the high byte, base in the low; phase = rate =
// base + a draw below range, as a byte.
QZ_ROUTINE(0x006402, Op4_SetAnimRateRandom, (u32* d0, u32* a4, u32 a6))
{
    const u16 w = vm4_take(a4);
    m68k::set_low(*d0, w >> 8);
    hc_Rand_Below(d0);
    const u8 v = u8(*d0 + w);
    *d0 = (*d0 & 0xFFFFFF00u) | v;
    VM4_FIELD(a6, anim_phase) = v;
    VM4_FIELD(a6, anim_rate) = v;
    vm4_dispatch(a4);
}

QZ_ROUTINE(0x006418, Op4_SetAnim, (u32* a4, u32 a6))
{
    set_anim(a6, a4);
    VM4_FIELD(a6, resume) = *a4;
    vm4_dispatch(a4);
}

QZ_ROUTINE(0x006428, Op4_SetFrame, (u32* a4, u32 a6))
{
    set_frame(a6, a4);
    VM4_FIELD(a6, resume) = *a4;
    vm4_dispatch(a4);
}

// The child's resume point stays; the flags are N and Z of the last value
// stored, the others clear.
QZ_ROUTINE(0x006438, Op4_ChildSetAnim, (u32* a4, u32* a0, u32 a5, qz::Flags* cc))
{
    set_anim(a5, a4);
    const u32 script = VM4_FIELD(a5, anim);
    *cc = qz::Flags{false, (script & 0x80000000u) != 0, script == 0, false, false};
    vm4_dispatch(a4, a0);
}

QZ_ROUTINE(0x006444, Op4_ChildSetFrame, (u32* a4, u32* a0, u32 a5, qz::Flags* cc))
{
    const u16 frame = set_frame(a5, a4);
    *cc = qz::Flags{false, (frame & 0x8000) != 0, frame == 0, false, false};
    vm4_dispatch(a4, a0);
}

QZ_ROUTINE(0x006450, Op4_SetDepth, (u32* a4, u32* a0, u32 a6))
{
    VM4_FIELD(a6, depth) = vm4_take(a4);
    vm4_dispatch(a4, a0);
}

QZ_ROUTINE(0x006458, Op4_ChildSetDepth, (u32* a4, u32 a5))
{
    VM4_FIELD(a5, depth) = vm4_take(a4);
    vm4_dispatch(a4);
}
