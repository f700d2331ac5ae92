// Script variables: four words of the actor's Vm2Block (+34, +36, +38, +40)
// that scripts set, combine bit by bit, count and branch on, and that
// native code reads and writes through A4. Each variable has only the
// operations it has here. Arithmetic wraps at 16 bits; the ordered tests
// compare signed words.
#include "game/actors/actors.h"
#include "qz_routines.h"

namespace {

u16 operand(u32* a2)
{
    const u16 v = vm2_word(*a2);
    *a2 += 2;
    return v;
}

void set(int n, u16 value, u32* a2, Vm2Block* a4)
{
    a4->var[n] = value;
    vm2_dispatch(a2);
}

// The bitwise forms leave the mask in D0's low word.
void combine(int n, u16 (*op)(u16, u16), u32* a2, Vm2Block* a4, u16* d0)
{
    *d0 = operand(a2);
    a4->var[n] = op(a4->var[n], *d0);
}
u16 op_or(u16 v, u16 m) { return u16(v | m); }
u16 op_and(u16 v, u16 m) { return u16(v & m); }
u16 op_xor(u16 v, u16 m) { return u16(v ^ m); }

// The loops: on by the offset while the decremented variable is not 0.
void dec_loop(int n, u32* a2, u32* a0, Vm2Block* a4)
{
    const u16 v = u16(a4->var[n] - 1);
    a4->var[n] = v;
    vm2_branch(v != 0, a2, a0);
}

// The mask tests: D0.w := variable AND mask, then the branch on it.
void test_any(int n, bool want_any, u32* a2, u32* a0, Vm2Block* a4, u16* d0)
{
    *d0 = u16(a4->var[n] & operand(a2));
    vm2_branch((*d0 != 0) == want_any, a2, a0);
}

// The compares: D0.w := the variable, then the branch on it against the
// operand.
void compare(int n, bool (*taken)(u16, u16), u32* a2, u32* a0, Vm2Block* a4, u16* d0)
{
    *d0 = a4->var[n];
    const u16 value = operand(a2);
    vm2_branch(taken(*d0, value), a2, a0);
}
bool eq(u16 v, u16 w) { return v == w; }
bool ne(u16 v, u16 w) { return v != w; }
bool gt(u16 v, u16 w) { return s16(v) > s16(w); }
bool lt(u16 v, u16 w) { return s16(v) < s16(w); }

// The bit switch: a count N, then N + 1 entries {offset, mask}, each offset
// counted from the end of its entry. The first entry whose mask meets the
// variable wins; with none, the script goes on after the table. D7.w counts
// the entries down ($FFFF: none matched); D1 holds the last entry read,
// halves swapped when it matched, its mask ANDed with the variable.
void switch_bits(int n, u32* a2, Vm2Block* a4, u16* d0, u32* d1, u16* d7)
{
    *d0 = a4->var[n];
    *d7 = operand(a2);
    for (;;) {
        const u32 entry = vm2_long(*a2);
        *a2 += 4;
        *d1 = (entry & 0xFFFF0000u) | u16(entry & *d0);
        if (u16(*d1) != 0) {
            *d1 = *d1 << 16 | *d1 >> 16;
            *a2 += u32(s32(s16(*d1)));
            return vm2_dispatch(a2);
        }
        if (--*d7 == 0xFFFF) return vm2_dispatch(a2);
    }
}

}  // namespace

// Variable 0.
QZ_ROUTINE(0x001FD4, Op2_ClearVar0, (u32* a2, Vm2Block* a4)) { set(0, 0, a2, a4); }
QZ_ROUTINE(0x001FDC, Op2_SetVar0, (u32* a2, Vm2Block* a4)) { set(0, operand(a2), a2, a4); }

QZ_ROUTINE(0x001FE4, Op2_OrVar0, (u32* a2, Vm2Block* a4, u16* d0))
{
    combine(0, op_or, a2, a4, d0);
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x001FEE, Op2_AndVar0, (u32* a2, Vm2Block* a4, u16* d0))
{
    combine(0, op_and, a2, a4, d0);
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x002002, Op2_IncVar0, (u32* a2, Vm2Block* a4)) { set(0, u16(a4->var[0] + 1), a2, a4); }
QZ_ROUTINE(0x00200A, Op2_DecVar0, (u32* a2, Vm2Block* a4)) { set(0, u16(a4->var[0] - 1), a2, a4); }
QZ_ROUTINE(0x002020, Op2_DecVar0Loop, (u32* a2, u32* a0, Vm2Block* a4)) { dec_loop(0, a2, a0, a4); }

QZ_ROUTINE(0x00202E, Op2_BranchVar0Any, (u32* a2, u32* a0, Vm2Block* a4, u16* d0))
{
    test_any(0, true, a2, a0, a4, d0);
}

QZ_ROUTINE(0x00203E, Op2_BranchVar0None, (u32* a2, u32* a0, Vm2Block* a4, u16* d0))
{
    test_any(0, false, a2, a0, a4, d0);
}

QZ_ROUTINE(0x00204E, Op2_BranchVar0Eq, (u32* a2, u32* a0, Vm2Block* a4, u16* d0)) { compare(0, eq, a2, a0, a4, d0); }

QZ_ROUTINE(0x00208E, Op2_SwitchVar0Bits, (u32* a2, Vm2Block* a4, u16* d0, u32* d1, u16* d7))
{
    switch_bits(0, a2, a4, d0, d1, d7);
}

// Variable 1.
QZ_ROUTINE(0x0020A6, Op2_ClearVar1, (u32* a2, Vm2Block* a4)) { set(1, 0, a2, a4); }
QZ_ROUTINE(0x0020AE, Op2_SetVar1, (u32* a2, Vm2Block* a4)) { set(1, operand(a2), a2, a4); }

QZ_ROUTINE(0x0020B6, Op2_OrVar1, (u32* a2, Vm2Block* a4, u16* d0))
{
    combine(1, op_or, a2, a4, d0);
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x0020C0, Op2_AndVar1, (u32* a2, u32* a0, Vm2Block* a4, u16* d0))
{
    combine(1, op_and, a2, a4, d0);
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x0020CA, Op2_XorVar1, (u32* a2, Vm2Block* a4, u16* d0))
{
    combine(1, op_xor, a2, a4, d0);
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x0020D4, Op2_IncVar1, (u32* a2, Vm2Block* a4)) { set(1, u16(a4->var[1] + 1), a2, a4); }
QZ_ROUTINE(0x0020F2, Op2_DecVar1Loop, (u32* a2, u32* a0, Vm2Block* a4)) { dec_loop(1, a2, a0, a4); }

QZ_ROUTINE(0x002100, Op2_BranchVar1Any, (u32* a2, u32* a0, Vm2Block* a4, u16* d0))
{
    test_any(1, true, a2, a0, a4, d0);
}

QZ_ROUTINE(0x002110, Op2_BranchVar1None, (u32* a2, u32* a0, Vm2Block* a4, u16* d0))
{
    test_any(1, false, a2, a0, a4, d0);
}

QZ_ROUTINE(0x002120, Op2_BranchVar1Eq, (u32* a2, u32* a0, Vm2Block* a4, u16* d0)) { compare(1, eq, a2, a0, a4, d0); }
QZ_ROUTINE(0x002130, Op2_BranchVar1Ne, (u32* a2, u32* a0, Vm2Block* a4, u16* d0)) { compare(1, ne, a2, a0, a4, d0); }
QZ_ROUTINE(0x002140, Op2_BranchVar1Gt, (u32* a2, u32* a0, Vm2Block* a4, u16* d0)) { compare(1, gt, a2, a0, a4, d0); }
QZ_ROUTINE(0x002150, Op2_BranchVar1Lt, (u32* a2, u32* a0, Vm2Block* a4, u16* d0)) { compare(1, lt, a2, a0, a4, d0); }

// Variable 2.
QZ_ROUTINE(0x002180, Op2_SetVar2, (u32* a2, Vm2Block* a4)) { set(2, operand(a2), a2, a4); }

QZ_ROUTINE(0x002188, Op2_OrVar2, (u32* a2, Vm2Block* a4, u16* d0))
{
    combine(2, op_or, a2, a4, d0);
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x0021D2, Op2_BranchVar2Any, (u32* a2, u32* a0, Vm2Block* a4, u16* d0))
{
    test_any(2, true, a2, a0, a4, d0);
}

QZ_ROUTINE(0x002232, Op2_SwitchVar2Bits, (u32* a2, Vm2Block* a4, u16* d0, u32* d1, u16* d7))
{
    switch_bits(2, a2, a4, d0, d1, d7);
}

// Variable 3.
QZ_ROUTINE(0x002252, Op2_SetVar3, (u32* a2, Vm2Block* a4)) { set(3, operand(a2), a2, a4); }

QZ_ROUTINE(0x00225A, Op2_OrVar3, (u32* a2, Vm2Block* a4, u16* d0))
{
    combine(3, op_or, a2, a4, d0);
    vm2_dispatch(a2);
}

QZ_ROUTINE(0x002264, Op2_AndVar3, (u32* a2, Vm2Block* a4, u16* d0))
{
    combine(3, op_and, a2, a4, d0);
    vm2_dispatch(a2);
}
