// New effect objects from a running one: the fork (a new object at a
// script, placed at the spawn registers, with no motion) and its six
// operations; the spawned child (handler, inherited owner and attributes,
// script and motion from three operand words); the re-initialisation of
// the running object from the same words; and the child's share of the
// spawner's velocity.
//
// Pool blocks are not cleared: each creation writes exactly the fields
// listed with it, in that order, and every other field keeps what the
// block held before.
#include "game/effects/effects.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_fork = 0x0060C4;

u32 low_word(u32 reg, u16 w) { return (reg & 0xFFFF0000u) | w; }

// An operand word at a 68000 address, read through the address's host
// place (a null address is the runtime's null-reference error).
u16 word_at(u32 address) { return vm4_cell<u16>(address, 0); }

// The flags of a move or test that clears X as well: N and Z of the value.
qz::Flags nz_only(bool negative, bool zero) { return qz::Flags{false, negative, zero, false, false}; }

// No motion: the four velocities and the four accelerations 0. The object
// is a block just taken or the running object, never a null reference.
void clear_motion(u32 object)
{
    Vm4Obj* o = at<Vm4Obj>(object);
    for (qz::mem<s32>& v : o->vel) v = 0;
    for (qz::mem<s32>& a : o->accel) a = 0;
}

}  // namespace

// Success: Z set, continue after the fail word; an empty pool: at the fail
// word's target.
QZ_ROUTINE(0x00607C, Op4_ForkOrBranch,
           (u32* d0, u32 d2, u32 d3, u32 d4, u32 d5, u32* a0, u32* a1, u32* a3, u32* a4, u32* a5, u32 a6,
            qz::Flags* cc))
{
    *a3 = vm4_rel(*a4);
    *a4 += 2;
    hc_VM4_Fork(d0, d2, d3, d4, d5, a0, a1, *a3, a5, a6, cc);
    *a4 = cc->z ? *a4 + 2 : vm4_rel(*a4);
    vm4_dispatch(a4, a0);
}

namespace {
void fork_or_return(u32* d0, u32 d2, u32 d3, u32 d4, u32 d5, u32* a0, u32* a1, u32 a3, u32* a4, u32* a5, u32 a6,
                    qz::Flags* cc)
{
    hc_VM4_Fork(d0, d2, d3, d4, d5, a0, a1, a3, a5, a6, cc);
    if (cc->z) vm4_dispatch(a4, a0);
}
}  // namespace

QZ_ROUTINE(0x00609E, Op4_Fork,
           (u32* d0, u32 d2, u32 d3, u32 d4, u32 d5, u32* a0, u32* a1, u32* a3, u32* a4, u32* a5, u32 a6,
            qz::Flags* cc))
{
    *a3 = vm4_rel(*a4);
    *a4 += 2;
    fork_or_return(d0, d2, d3, d4, d5, a0, a1, *a3, a4, a5, a6, cc);
}

QZ_ROUTINE(0x0060AC, Op4_ForkAbs,
           (u32* d0, u32 d2, u32 d3, u32 d4, u32 d5, u32* a0, u32* a1, u32* a3, u32* a4, u32* a5, u32 a6,
            qz::Flags* cc))
{
    *a3 = vm4_long(*a4);
    *a4 += 4;
    fork_or_return(d0, d2, d3, d4, d5, a0, a1, *a3, a4, a5, a6, cc);
}

// The three that end their script level go on in the fork, whose return is
// theirs whether or not a block was free.
QZ_ROUTINE(0x0060B8, Op4_ForkAbsAndEnd, (u32* a3, u32* a4))
{
    *a3 = vm4_long(*a4);
    *a4 += 4;
    qz::flow::jump(k_fork);
}

QZ_ROUTINE(0x0060BC, Op4_ForkAndEnd, (u32* a3, u32* a4))
{
    *a3 = vm4_rel(*a4);
    *a4 += 2;
    qz::flow::jump(k_fork);
}

// The new object runs the words after this one.
QZ_ROUTINE(0x0060C2, Op4_ForkRestAndEnd, (u32* a3, u32 a4))
{
    *a3 = a4;
    qz::flow::jump(k_fork);
}

// A3 = the new object's script. A5 = the new object, or A6 when the pool
// is empty (D0 = -1, N set, Z clear; A0 = the handler address).
QZ_ROUTINE(0x0060C4, VM4_Fork,
           (u32* d0, u32 d2, u32 d3, u32 d4, u32 d5, u32* a0, u32* a1, u32 a3, u32* a5, u32 a6, qz::Flags* cc))
{
    *a0 = k_vm4_run_object;
    u32 made = a6;
    hc_Obj_New(d0, a0, a1, &made);
    *a5 = made;
    *cc = nz_only((*d0 & 0x80000000u) != 0, *d0 == 0);
    if (*d0 != 0) {
        *a0 = k_vm4_run_object;
        return;
    }
    VM4_FIELD(made, resume) = a3;
    VM4_FIELD(made, attr) = VM4_FIELD(a6, attr).get();
    VM4_FIELD(made, owner) = VM4_FIELD(a6, owner).get();
    VM4_FIELD(made, anim_phase) = 0;
    VM4_FIELD(made, anim_rate) = 0;
    VM4_FIELD(made, frame) = 0;
    VM4_FIELD(made, held_frame) = 0;
    VM4_FIELD(made, hitbox) = 0;
    VM4_FIELD(made, depth) = 0;
    VM4_FIELD(made, radius) = s32(d2);
    VM4_FIELD(made, heading) = s32(d3);
    VM4_FIELD(made, x) = s32(d4);
    VM4_FIELD(made, y) = s32(d5);
    clear_motion(made);
    *a0 = made + 86;
}

// A4 at the spawn operands (fail, script, motion). An empty pool abandons
// the spawning operation that called: its return address is dropped, and
// the script goes on at the fail word's target, or (a fail word of 0) its
// level returns with A4 at the fail word. A5 = A6 then.
QZ_ROUTINE(0x00613A, VM4_SpawnChild,
           (u32* d0, u32* d1, u32 d2, u32 d3, u32 d4, u32 d5, u32* a0, u32* a1, u32* a3, u32* a4, u32* a5,
            u32 a6, qz::Flags* cc))
{
    *a0 = k_vm4_run_object;
    u32 made = a6;
    hc_Obj_New(d0, a0, a1, &made);
    *a5 = made;
    if (*d0 != 0) {
        qz::flow::drop_return();
        const u16 fail = word_at(*a4);
        *d0 = low_word(*d0, fail);
        *cc = nz_only((fail & 0x8000) != 0, fail == 0);
        if (fail == 0) return;
        *a4 += u32(s32(s16(fail)));
        vm4_dispatch(a4, a0);
        return;
    }
    hc_VM4_SpawnChild_Init(d0, d1, d2, d3, d4, d5, a0, a3, a4, *a5, a6, cc);
}

// The running object (A5 = A6) loses its hit box and starts again at the
// script and motion of the operands; frame, art and attributes stay.
QZ_ROUTINE(0x006156, VM4_ReinitSelf,
           (u32* d0, u32* d1, u32 d2, u32 d3, u32 d4, u32 d5, u32* a0, u32* a3, u32* a4, u32* a5, u32 a6,
            qz::Flags* cc))
{
    const u16 box = VM4_FIELD(a6, hitbox);
    *d0 = low_word(*d0, box);
    if (box != 0) {
        *a0 = obj_address(box);
        hc_Hitbox_Unlink(*a0);
        hc_ObjPool_Free(*a0);
        *a5 = a6;
    }
    hc_VM4_SpawnChild_InitMotion(d0, d1, d2, d3, d4, d5, a0, a3, a4, *a5, cc);
}

QZ_ROUTINE(0x00616A, VM4_SpawnChild_Init,
           (u32* d0, u32* d1, u32 d2, u32 d3, u32 d4, u32 d5, u32* a0, u32* a3, u32* a4, u32 a5, u32 a6,
            qz::Flags* cc))
{
    VM4_FIELD(a5, anim_phase) = 0;
    VM4_FIELD(a5, anim_rate) = 0;
    VM4_FIELD(a5, frame) = 0;
    VM4_FIELD(a5, held_frame) = 0;
    VM4_FIELD(a5, attr) = VM4_FIELD(a6, attr).get();
    VM4_FIELD(a5, owner) = VM4_FIELD(a6, owner).get();
    hc_VM4_SpawnChild_InitMotion(d0, d1, d2, d3, d4, d5, a0, a3, a4, a5, cc);
}

// Script word and motion word of the operands: +8 = the script; position
// from D2-D5 (plus the template's offsets), velocities and accelerations
// from the template or 0. A4 ends past the three words, D1 holds the fail
// word (high) and the motion word (low), A3 the template or the script.
QZ_ROUTINE(0x006182, VM4_SpawnChild_InitMotion,
           (u32* d0, u32* d1, u32 d2, u32 d3, u32 d4, u32 d5, u32* a0, u32* a3, u32* a4, u32 a5, qz::Flags* cc))
{
    *d0 = 0;
    VM4_FIELD(a5, hitbox) = 0;
    VM4_FIELD(a5, depth) = 0;
    *a0 = a5 + 86;
    *d1 = vm4_long(*a4);
    *a4 += 4;
    *a3 = *a4 - 2 + u32(s32(s16(*d1)));
    VM4_FIELD(a5, resume) = *a3;
    const u32 motion_word = *a4;
    *d1 = low_word(*d1, word_at(motion_word));
    *a4 += 2;
    if (u16(*d1) == 0) {
        VM4_FIELD(a5, radius) = s32(d2);
        VM4_FIELD(a5, heading) = s32(d3);
        VM4_FIELD(a5, x) = s32(d4);
        VM4_FIELD(a5, y) = s32(d5);
        clear_motion(a5);
        *cc = nz_only(false, true);
        return;
    }
    *a3 = motion_word + u32(s32(s16(*d1)));
    const u32 t = *a3;
    auto tmpl = [t](u32 offset) { return vm4_long(t + offset); };
    // Position: radius, heading, X, Y, each the register plus its offset.
    const struct {
        u32 field, reg, offset;
    } positions[] = {
        {offsetof(Vm4Obj, radius), d2, offsetof(Vm4MotionTemplate, radius)},
        {offsetof(Vm4Obj, heading), d3, offsetof(Vm4MotionTemplate, heading)},
        {offsetof(Vm4Obj, x), d4, offsetof(Vm4MotionTemplate, x)},
        {offsetof(Vm4Obj, y), d5, offsetof(Vm4MotionTemplate, y)},
    };
    for (const auto& p : positions) {
        *d0 = tmpl(p.offset) + p.reg;
        vm4_cell<u32>(a5, p.field) = *d0;
    }
    // Velocities, then accelerations, of radius, heading, X, Y.
    constexpr u32 axes[] = {offsetof(Vm4MotionTemplate, radius), offsetof(Vm4MotionTemplate, heading),
                            offsetof(Vm4MotionTemplate, x), offsetof(Vm4MotionTemplate, y)};
    u32 last = 0;
    for (u32 kind = 0; kind < 2; ++kind) {
        for (u32 k = 0; k < 4; ++k) {
            last = tmpl(axes[k] + 4 + 4 * kind);
            vm4_cell<u32>(a5, offsetof(Vm4Obj, vel) + 16 * kind + 4 * k) = last;
        }
    }
    *cc = nz_only((last & 0x80000000u) != 0, last == 0);
}

QZ_ROUTINE(0x006116, Op4_ChildAddOwnVel, (u32* d0, u32* a4, u32 a5, u32 a6))
{
    for (u32 k = 0; k < 4; ++k) {
        const u32 field = offsetof(Vm4Obj, vel) + 4 * k;
        *d0 = u32(vm4_cell<s32>(a6, field).get());
        qz::mem<u32>& child = vm4_cell<u32>(a5, field);
        child = child.get() + *d0;
    }
    vm4_dispatch(a4);
}
