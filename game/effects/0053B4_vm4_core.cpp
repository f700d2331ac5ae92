// The effect interpreter's core: the turn of an effect object, the
// dispatch of the next word, the passages between script and native code,
// resume points, yields, gotos, subroutines, the random switch, native
// calls, the kill and the replacement of an object's script in place.
//
// A turn is the object list's call of the handler. The script runs as a
// subroutine of the turn, so that every way a script level ends (a return,
// a yield, a kill, a spawn that finds the pool empty) comes back to it, and
// the turn notes its stack mark for the kill: a kill inside a subroutine
// takes A7 back to the mark and so ends the whole turn, instead of going on
// with the script of a block that is already back in the pool.
#include "game/effects/effects.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

namespace {

constexpr u32 k_vm4_next = 0x0053BA;
constexpr u32 k_resume_a5 = 0x0055C2;
constexpr u32 k_reinit_self = 0x006156;
constexpr u32 k_unlink_free = 0x008ABE;

// Puts back the turn that was in progress when this one started (a turn
// inside a turn is possible through native code).
struct TurnScope {
    Vm4Turn outer = g_vm4_turn;
    ~TurnScope() { g_vm4_turn = outer; }
};

u32 low_word(u32 reg, u16 w) { return (reg & 0xFFFF0000u) | w; }

}  // namespace

// A5 = A6, A4 = the resume address; the script then runs until a return at
// its top level.
QZ_ROUTINE(0x0053B4, VM4_RunObject,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    TurnScope scope;
    *a5 = *a6;
    *a4 = VM4_FIELD(*a6, resume);
    // The call below pushes its return address just under the current A7:
    // that is where a return from any depth must find the stack.
    g_vm4_turn = Vm4Turn{qz::flow::stack_pointer() - 4, *a6 & 0xFFFFFF, true};
    Op4CodeFn(k_vm4_next, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x0053BA, VM4_Next, (u32* a4, u32* a0)) { vm4_dispatch(a4, a0); }

// Steps over one word unread; also the not-taken end of many branches.
QZ_ROUTINE(0x0053BE, Op4_SkipWord, (u32* a4, u32* a0))
{
    *a4 += 2;
    vm4_dispatch(a4, a0);
}

// The words after this one are 68000 code, run with the script's registers.
QZ_ROUTINE(0x0053C4, Op4_Native, (u32 a4)) { qz::flow::jump(a4); }

// Native code continues as the script that stands where its call's return
// address points; that return address is dropped.
QZ_ROUTINE(0x0053C6, VM4_Enter, (u32* a4, u32* a0))
{
    *a4 = qz::flow::return_address();
    qz::flow::drop_return();
    vm4_dispatch(a4, a0);
}

QZ_ROUTINE(0x0053D4, Op4_SetResume, (u32* a4, u32* a0, u32 a6))
{
    VM4_FIELD(a6, resume) = vm4_rel(*a4);
    *a4 += 2;
    vm4_dispatch(a4, a0);
}

QZ_ROUTINE(0x0053E0, Op4_SetResumeHere, (u32* a4, u32* a0, u32 a6))
{
    VM4_FIELD(a6, resume) = *a4;
    vm4_dispatch(a4, a0);
}

// The two yields store the next turn's start and return; the flags are a
// move's of the stored address (N and Z, V and C clear, X kept).
namespace {
void yield_to(u32 target, u32 a6, qz::Flags* cc)
{
    VM4_FIELD(a6, resume) = target;
    *cc = qz::Flags{cc->x, (target & 0x80000000u) != 0, target == 0, false, false};
}
}  // namespace

QZ_ROUTINE(0x0053E8, Op4_YieldGotoAbs, (u32* a4, u32 a6, qz::Flags* cc))
{
    const u32 target = vm4_long(*a4);
    *a4 += 4;
    yield_to(target, a6, cc);
}

QZ_ROUTINE(0x0053EE, Op4_YieldGoto, (u32* a4, u32 a6, qz::Flags* cc))
{
    *a4 = vm4_rel(*a4);
    yield_to(*a4, a6, cc);
}

QZ_ROUTINE(0x0053F4, Op4_Return, ()) {}

// The script address after the operand is kept on the 68000 stack under
// the subroutine's call; once the subroutine's level returns, the script
// goes on there with the registers the subroutine left.
QZ_ROUTINE(0x0053F6, Op4_Gosub,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    qz::flow::push_long(*a4 + 2);
    *a4 = vm4_rel(*a4);
    *a0 = vm4_target(vm4_word(*a4));
    *a4 += 2;
    Op4CodeFn(*a0, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
    *a4 = qz::flow::pop_long();
    vm4_dispatch(a4, a0);
}

// Frees the object's hit box, gives up its frame's art, then unlinks the
// object and returns its block, whose return ends the turn. In the turn of
// this object that is the whole turn, from any subroutine depth. The effect
// spawn block is no list's member and no pool block: it loses its box and
// its art (and forgets both, so that a later kill frees nothing twice) and
// the kill returns.
QZ_ROUTINE(0x005406, Op4_Kill, (u32* d0, u32* d2, u32* a0, u32 a6))
{
    const u16 box = VM4_FIELD(a6, hitbox);
    *d0 = low_word(*d0, box);
    if (box != 0) {
        *a0 = obj_address(box);
        hc_Hitbox_Unlink(*a0);
        hc_ObjPool_Free(*a0);
    }
    u16 d0w = u16(*d0), d2w = VM4_FIELD(a6, held_frame);
    Spr_ReleaseFrame(&d0w, &d2w, a0);
    *d0 = low_word(*d0, d0w);
    *d2 = low_word(*d2, d2w);
    if (is_fx_spawn_block(a6)) {
        VM4_FIELD(a6, hitbox) = 0;
        VM4_FIELD(a6, held_frame) = 0;
        return;
    }
    vm4_end_turn_of(a6);
    qz::flow::jump(k_unlink_free);
}

QZ_ROUTINE(0x005422, Op4_GotoAbs, (u32* a4, u32* a0))
{
    *a4 = vm4_long(*a4);
    vm4_dispatch(a4, a0);
}

// One of n relative targets, k = Rand_Below(n): one draw however many.
QZ_ROUTINE(0x005428, Op4_RandomSwitch, (u32* d0, u32* a4, u32* a0))
{
    *d0 = low_word(*d0, vm4_word(*a4));
    *a4 += 2;
    hc_Rand_Below(d0);
    *a4 += 2 * *d0;
    *a4 = vm4_rel(*a4);
    vm4_dispatch(a4, a0);
}

QZ_ROUTINE(0x005432, Op4_Goto, (u32* a4, u32* a0))
{
    *a4 = vm4_rel(*a4);
    vm4_dispatch(a4, a0);
}

// The routine sees every register of the script, A4 after the address, and
// may read operands of its own there; the script goes on where it leaves A4.
QZ_ROUTINE(0x005438, Op4_CallNative,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    *a0 = vm4_long(*a4);
    *a4 += 4;
    Op4CodeFn(*a0, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
    vm4_dispatch(a4, a0);
}

// The object takes the new script and motion of a spawn's operands in
// place (VM4_ReinitSelf), whose return lands in VM4_ResumeA5: the new
// script runs at once, in this turn.
QZ_ROUTINE(0x00557A, Op4_ReplaceSelf, (u32* a5, u32 a6))
{
    *a5 = a6;
    qz::flow::push_long(k_resume_a5);
    qz::flow::jump(k_reinit_self);
}

QZ_ROUTINE(0x0055C2, VM4_ResumeA5, (u32* a4, u32* a0, u32 a5))
{
    *a4 = VM4_FIELD(a5, resume);
    vm4_dispatch(a4, a0);
}
