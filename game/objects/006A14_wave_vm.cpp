// The wave interpreter: a wave's turn, the dispatch of its opcode words,
// the ends of a turn and of a wave, waits and intervals, the two loop
// counters, goto, gosub and return, the random switch and native calls.
//
// Operations chain by jumps, so A7 stays where the turn recorded it in
// Vm5YieldSP; every end of a turn puts A7 back there and returns, which
// leaves the handler to the object-list runner from any depth (a native
// call's routine included).
#include "game/framework/framework.h"
#include "game/objects/objects.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

namespace {

constexpr u32 k_vm5_end_wave = 0x006A76;

Vm5Wave* wave(u32 a6) { return at<Vm5Wave>(a6); }

void set_loop_a(u32* d0, u32* a0, u32* a5, u32 a6, u32 count)
{
    *d0 = count;
    wave(a6)->loop_a = s16(count);
    vm5_dispatch(a5, a0);
}

void set_loop_b(u32* d0, u32* a0, u32* a5, u32 a6, u32 count)
{
    *d0 = count;
    wave(a6)->loop_b = s16(count);
    vm5_dispatch(a5, a0);
}

// The operand forms: the count from the word at A5.
void set_counter(qz::mem<s16>& counter, u16* d0, u32* a0, u32* a5)
{
    *d0 = mem_read16(*a5);
    *a5 += 2;
    counter = s16(*d0);
    vm5_dispatch(a5, a0);
}

// SUBQ #1 and BGT: the branch is taken when the count was above 1 as a
// signed word (the overflow of $8000 - 1 fails the test too), so a count
// of 0, or of $8000 and above, runs the body once; the counter ends at 0.
void loop_on(qz::mem<s16>& counter, u32* a0, u32* a5)
{
    const s16 before = counter;
    counter = s16(before - 1);
    if (before > 1) {
        *a5 = vm5_rel(*a5);
    } else {
        counter = 0;
        *a5 += 2;
    }
    vm5_dispatch(a5, a0);
}

void yield_at(u32 a5, u32 a6)
{
    wave(a6)->position = a5;
    vm5_end_turn();
}

qz::Flags move_flags(const qz::Flags* cc, u32 v) { return qz::Flags{cc->x, (v & 0x80000000u) != 0, v == 0, false, false}; }

}  // namespace

QZ_ROUTINE(0x006A14, VM5_RunObject, (u32* d0, u32* a0, u32* a5, u32 a6))
{
    Vm5Wave* w = wave(a6);
    if (WaveGeneration() > w->generation) qz::flow::jump(k_vm5_end_wave);
    else {
        const s16 cap = both_players_present() ? w->cap2 : w->cap1;
        if (s16(Population().get()) >= cap) return;
        *d0 = u32(w->wait) - GlobalSpeed();
        if (s32(*d0) > 0) {
            w->wait = s32(*d0);
            return;
        }
        Vm5YieldSP() = qz::flow::stack_pointer();
        *a5 = w->position;
        vm5_dispatch(a5, a0);
    }
}

QZ_ROUTINE(0x006A56, VM5_Next, (u32* a0, u32* a5)) { vm5_dispatch(a5, a0); }

QZ_ROUTINE(0x006A68, VM5_Yield, (u32 a5, u32 a6)) { yield_at(a5, a6); }

QZ_ROUTINE(0x006A72, Op5_End, ())
{
    vm5_end_turn();
    qz::flow::jump(k_vm5_end_wave);
}

// Closes the wave's open group, returns the block to the pool and counts
// the wave out; the count never goes below 0.
QZ_ROUTINE(0x006A76, VM5_EndWave, (u16* d0, u32* a0, u32* a1, u32 a6, qz::Flags* cc))
{
    hc_VM5_CloseGroup(d0, a6);
    hc_Obj_UnlinkFree(a0, a1, a6, cc);
    const s16 before = WaveCount();
    const s16 after = s16(before - 1);
    const bool borrow = u16(before) < 1;
    *cc = qz::Flags{borrow, after < 0, after == 0, before == -0x8000, borrow};
    if (after < 0) {
        WaveCount() = 0;
        *cc = qz::Flags{cc->x, false, true, false, false};
    } else {
        WaveCount() = after;
    }
}

QZ_ROUTINE(0x006A8A, Op5_ClearInterval, (u32* a0, u32* a5, u32 a6))
{
    wave(a6)->interval = 0;
    wave(a6)->wait = 0;
    vm5_dispatch(a5, a0);
}

QZ_ROUTINE(0x006A96, Op5_SetInterval, (u32* d0, u32* a0, u32* a5, u32 a6))
{
    *d0 = u32(mem_read16(*a5)) * 16;
    *a5 += 2;
    wave(a6)->interval = s32(*d0);
    wave(a6)->wait = 0;
    vm5_dispatch(a5, a0);
}

QZ_ROUTINE(0x006AC4, Op5_Wait, (u32* d0, u32* a5, u32 a6, qz::Flags* cc))
{
    *d0 = u32(mem_read16(*a5)) * 16;
    *a5 += 2;
    wave(a6)->wait = s32(*d0);
    *cc = move_flags(cc, *d0);
    yield_at(*a5, a6);
}

// One draw, also when the range is 0.
QZ_ROUTINE(0x006AD0, Op5_WaitRandom, (u32* d0, u32* d1, u32* a5, u32 a6, qz::Flags* cc))
{
    *d0 = mem_read16(*a5);
    *d1 = u32(mem_read16(*a5 + 2)) * 16;
    *a5 += 4;
    hc_Rand_Below(d0);
    *d0 = *d0 * 16 + *d1;
    wave(a6)->wait = s32(*d0);
    *cc = move_flags(cc, *d0);
    yield_at(*a5, a6);
}

QZ_ROUTINE(0x006C62, Op5_SetLoopA0, (u32* d0, u32* a0, u32* a5, u32 a6)) { set_loop_a(d0, a0, a5, a6, 0); }
QZ_ROUTINE(0x006C66, Op5_SetLoopA2, (u32* d0, u32* a0, u32* a5, u32 a6)) { set_loop_a(d0, a0, a5, a6, 2); }
QZ_ROUTINE(0x006C6A, Op5_SetLoopA3, (u32* d0, u32* a0, u32* a5, u32 a6)) { set_loop_a(d0, a0, a5, a6, 3); }
QZ_ROUTINE(0x006C6E, Op5_SetLoopA4, (u32* d0, u32* a0, u32* a5, u32 a6)) { set_loop_a(d0, a0, a5, a6, 4); }
QZ_ROUTINE(0x006C72, Op5_SetLoopA5, (u32* d0, u32* a0, u32* a5, u32 a6)) { set_loop_a(d0, a0, a5, a6, 5); }
QZ_ROUTINE(0x006C76, Op5_SetLoopA6, (u32* d0, u32* a0, u32* a5, u32 a6)) { set_loop_a(d0, a0, a5, a6, 6); }
QZ_ROUTINE(0x006C7A, Op5_SetLoopA7, (u32* d0, u32* a0, u32* a5, u32 a6)) { set_loop_a(d0, a0, a5, a6, 7); }
QZ_ROUTINE(0x006C7E, Op5_SetLoopA8, (u32* d0, u32* a0, u32* a5, u32 a6)) { set_loop_a(d0, a0, a5, a6, 8); }

QZ_ROUTINE(0x006C82, Op5_SetLoopA, (u16* d0, u32* a0, u32* a5, u32 a6)) { set_counter(wave(a6)->loop_a, d0, a0, a5); }

QZ_ROUTINE(0x006CB0, Op5_LoopA, (u32* a0, u32* a5, u32 a6)) { loop_on(wave(a6)->loop_a, a0, a5); }

QZ_ROUTINE(0x006CC6, Op5_SetLoopB2, (u32* d0, u32* a0, u32* a5, u32 a6)) { set_loop_b(d0, a0, a5, a6, 2); }
QZ_ROUTINE(0x006CCA, Op5_SetLoopB3, (u32* d0, u32* a0, u32* a5, u32 a6)) { set_loop_b(d0, a0, a5, a6, 3); }
QZ_ROUTINE(0x006CD2, Op5_SetLoopB5, (u32* d0, u32* a0, u32* a5, u32 a6)) { set_loop_b(d0, a0, a5, a6, 5); }

QZ_ROUTINE(0x006CE2, Op5_SetLoopB, (u16* d0, u32* a0, u32* a5, u32 a6)) { set_counter(wave(a6)->loop_b, d0, a0, a5); }

QZ_ROUTINE(0x006CE4, Op5_SetLoopB_Store, (u16 d0, u32* a0, u32* a5, u32 a6))
{
    wave(a6)->loop_b = s16(d0);
    vm5_dispatch(a5, a0);
}

QZ_ROUTINE(0x006D10, Op5_LoopB, (u32* a0, u32* a5, u32 a6)) { loop_on(wave(a6)->loop_b, a0, a5); }

// The routine gets every register with A5 past the address; it may read
// operands there, or end the turn itself.
QZ_ROUTINE(0x006D22, Op5_CallNative,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    *a0 = mem_read32(*a5);
    *a5 += 4;
    FlightFrameFn(*a0 & 0xFFFFFF, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
    vm5_dispatch(a5, a0);
}

// The stack holds nine positions from +54; a slot outside it would lie in
// the next pool block or below the stack, so both are refused.
QZ_ROUTINE(0x006D2A, Op5_Gosub, (u32* a0, u32* a5, u32 a6))
{
    Vm5Wave* w = wave(a6);
    const u32 slot = 0xFF0000u | w->gosub_sp;
    const u32 base = (a6 & 0xFFFFFF) + k_vm5_gosub_offset;
    if (slot < base || slot + 4 > base + sizeof w->gosub)
        qz::fatal("Op5_Gosub: wave $%06X: gosub slot $%06X outside the nine-entry stack", unsigned(a6 & 0xFFFFFF),
                  unsigned(slot));
    mem_write32(slot, *a5);
    w->gosub_sp = u16(w->gosub_sp + 4);
    *a5 = vm5_rel(*a5);
    vm5_dispatch(a5, a0);
}

QZ_ROUTINE(0x006D3A, Op5_Return, (u32* a0, u32* a5, u32 a6))
{
    Vm5Wave* w = wave(a6);
    const u32 slot = 0xFF0000u | u16(w->gosub_sp - 4);
    const u32 base = (a6 & 0xFFFFFF) + k_vm5_gosub_offset;
    if (slot < base || slot + 4 > base + sizeof w->gosub)
        qz::fatal("Op5_Return: wave $%06X: return without a gosub (slot $%06X)", unsigned(a6 & 0xFFFFFF),
                  unsigned(slot));
    w->gosub_sp = u16(slot);
    *a5 = mem_read32(slot) + 2;
    vm5_dispatch(a5, a0);
}

// One draw from n; each table entry is relative to its own address.
QZ_ROUTINE(0x006D4A, Op5_RandomSwitch, (u32* d0, u32* a0, u32* a5))
{
    *d0 = (*d0 & 0xFFFF0000u) | mem_read16(*a5);
    *a5 += 2;
    hc_Rand_Below(d0);
    *d0 = (*d0 & 0xFFFF0000u) | u16(*d0 * 2);
    *a5 += u32(s32(s16(u16(*d0))));
    *a5 = vm5_rel(*a5);
    vm5_dispatch(a5, a0);
}

QZ_ROUTINE(0x006D54, Op5_Goto, (u32* a0, u32* a5))
{
    *a5 = vm5_rel(*a5);
    vm5_dispatch(a5, a0);
}
