// Child objects: a parent keeps each child's handle in a word of its own
// record (a cell at an offset the script names, 0 for no child) and
// spawns, runs, synchronises, steers and kills the child from its script.
//
// A child's turn runs inside the parent's, on the same stack: the parent's
// stack mark is kept across it, so the parent's own later yield still ends
// the parent's turn. A turn that ends in the child's kill empties the cell.
#include "game/actors/actors.h"
#include "game/sprites/sprites.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

namespace {

constexpr u32 k_yield = 0x000822;

using R = qz::bridge::Reg;

// The whole register file of a call made with every register, D0-D7 then
// A0-A6.
struct RegFile {
    u32 d[8], a[7];
};

// Calls the routine at `address` as a subroutine with every register and
// answers the Z flag it returned with.
bool call_with_all(u32 address, RegFile& r)
{
    return qz::bridge::call_at<bool, R::CC, R::D0, R::D1, R::D2, R::D3, R::D4, R::D5, R::D6, R::D7, R::A0, R::A1,
                               R::A2, R::A3, R::A4, R::A5, R::A6>(
        address & 0xFFFFFF, &r.d[0], &r.d[1], &r.d[2], &r.d[3], &r.d[4], &r.d[5], &r.d[6], &r.d[7], &r.a[0],
        &r.a[1], &r.a[2], &r.a[3], &r.a[4], &r.a[5], &r.a[6]);
}

void set_word(u32* reg, u16 w) { *reg = (*reg & 0xFFFF0000u) | w; }

qz::mem<u16>& cell_of(u32 a6, u16 offset) { return vm2_cell<u16>(a6, u32(s32(s16(offset)))); }

// Reads the cell offset operand into D0.w and the cell into D1.w.
u16 read_cell(u32* d0, u32* d1, u32* a2, u32 a6)
{
    set_word(d0, vm2_word(*a2));
    *a2 += 2;
    set_word(d1, cell_of(a6, u16(*d0)));
    return u16(*d1);
}

// The child's Vm2Block for the coroutine operations, or 0 when the cell is
// empty, in which case the operation is over: A2 steps over `skip` more
// bytes of its operands.
u32 child_block(u32* d0, u32* d1, u32* a2, u32 a6, u32 skip)
{
    if (read_cell(d0, d1, a2, a6) == 0) {
        *a2 += skip;
        return 0;
    }
    u32 a0 = 0;
    hc_Child_A4OfHandle(u16(*d1), &a0);
    return a0;
}

// The start operations: the coroutine's counter := the target of the
// offset word, or the operation is abandoned with no child.
void start_child_coroutine(int m, u32* d0, u32* d1, u32* a0, u32* a1, u32* a2, u32 a6)
{
    const u32 block = child_block(d0, d1, a2, a6, 2);
    if (block != 0) {
        *a1 = vm2_rel(*a2);
        *a2 += 2;
        vm2_cell<u32>(block, offsetof(Vm2Block, coroutine) + 4 * u32(m)) = *a1;
    }
    vm2_dispatch(a2, a0);
}

// Pushes longs so that the first lies at the lowest address, as one MOVEM.
void push_all(std::initializer_list<u32> values)
{
    const u32* v = values.begin();
    for (std::size_t k = values.size(); k-- > 0;) qz::flow::push_long(v[k]);
}

// Spawns through the routine at A0 with D0 and A2-A6 (and D1 when
// `keep_d1`) saved on the stack around it; answers whether it made one.
// The spawner answers with Z set and the new object in A6; that A6 comes
// back in A0.
bool spawn(RegFile& r, bool keep_d1)
{
    if (keep_d1)
        push_all({r.d[0], r.d[1], r.a[2], r.a[3], r.a[4], r.a[5], r.a[6]});
    else
        push_all({r.d[0], r.a[2], r.a[3], r.a[4], r.a[5], r.a[6]});
    const bool made = call_with_all(r.a[0], r);
    r.a[0] = r.a[6];
    r.d[0] = qz::flow::pop_long();
    if (keep_d1) r.d[1] = qz::flow::pop_long();
    for (int k = 2; k <= 6; ++k) r.a[k] = qz::flow::pop_long();
    return made;
}

// Reads the spawn operands into `r` (D0.w the cell offset, A0 the spawner)
// and answers whether the cell is empty.
bool spawn_operands(RegFile& r)
{
    set_word(&r.d[4], vm2_cell<u16>(r.a[6], offsetof(Vm2Obj, x)));
    set_word(&r.d[5], vm2_cell<u16>(r.a[6], offsetof(Vm2Obj, y)));
    set_word(&r.d[0], vm2_word(r.a[2]));
    r.a[0] = vm2_long(r.a[2] + 2);
    r.a[2] += 6;
    return cell_of(r.a[6], u16(r.d[0])) == 0;
}

// The child's turn, with D0.w the cell offset and D1.w the child's handle.
// D1-D7 come back from the turn; D0 and A1-A6 are the parent's again.
void run_child(RegFile& r)
{
    qz::flow::push_long(Vm2YieldSP());
    push_all({r.d[0], r.a[1], r.a[2], r.a[3], r.a[4], r.a[5], r.a[6]});
    r.a[6] = vm2_handle(u16(r.d[1]));
    r.a[0] = vm2_cell<u32>(r.a[6], offsetof(Vm2Obj, handler));
    const bool yielded = call_with_all(r.a[0], r);
    r.d[0] = qz::flow::pop_long();
    for (int k = 1; k <= 6; ++k) r.a[k] = qz::flow::pop_long();
    Vm2YieldSP() = qz::flow::pop_long();
    if (!yielded) cell_of(r.a[6], u16(r.d[0])) = 0;
}

#define VM2_REGS_IN(r) RegFile r{{*d0, *d1, *d2, *d3, *d4, *d5, *d6, *d7}, {*a0, *a1, *a2, *a3, *a4, *a5, *a6}}
#define VM2_REGS_OUT(r)                                                                          \
    do {                                                                                         \
        u32* out_[] = {d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6};              \
        for (int k_ = 0; k_ < 8; ++k_) *out_[k_] = r.d[k_];                                      \
        for (int k_ = 0; k_ < 7; ++k_) *out_[8 + k_] = r.a[k_];                                  \
    } while (0)

}  // namespace

// Operands: cell offset, spawner address (a long). The spawner gets the
// parent's position in D4.w and D5.w; D1.w, D4, D5, D7 and A1 come back
// from it, D0 and A2-A6 are the parent's again.
QZ_ROUTINE(0x00244A, Op2_SpawnChild,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    VM2_REGS_IN(r);
    if (spawn_operands(r)) {
        const RegFile before = r;
        const bool made = spawn(r, false);
        const u32 back = r.d[1];
        r.d[1] = (before.d[1] & 0xFFFF0000u) | u16(back);
        r.d[2] = before.d[2];
        r.d[3] = before.d[3];
        r.d[6] = before.d[6];
        if (made) cell_of(r.a[6], u16(r.d[0])) = u16(r.a[0]);
    }
    VM2_REGS_OUT(r);
    vm2_dispatch(a2, a0);
}

// As SpawnChild with D1 = 8 for the spawner; a failed spawn steps A2 back
// by D1.w to this operation's word and ends the turn, so the spawn is
// tried again every turn until it succeeds. D4.w, D5.w and D7 come back
// from the spawner.
QZ_ROUTINE(0x002486, Op2_SpawnChildOrWait,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    VM2_REGS_IN(r);
    *d1 = 8;
    r.d[1] = 8;
    if (!spawn_operands(r)) {
        VM2_REGS_OUT(r);
        return vm2_dispatch(a2, a0);
    }
    const RegFile before = r;
    const bool made = spawn(r, true);
    const RegFile back = r;
    r = before;
    r.d[0] = back.d[0];
    r.d[1] = back.d[1];
    set_word(&r.d[4], u16(back.d[4]));
    set_word(&r.d[5], u16(back.d[5]));
    r.d[7] = back.d[7];
    r.a[0] = back.a[0];
    for (int k = 2; k <= 6; ++k) r.a[k] = back.a[k];
    VM2_REGS_OUT(r);
    if (made) {
        cell_of(*a6, u16(*d0)) = u16(*a0);
        return vm2_dispatch(a2, a0);
    }
    *a2 -= u16(*d1);
    qz::flow::jump(k_yield);
}

// Operands: cell offset, routine address (a long, left in A1). With a
// child the routine is called with A0 = the child and every register,
// which all come back from it; it may step A2 over operands of its own.
QZ_ROUTINE(0x0024BA, Op2_CallNativeOnChild,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    set_word(d0, vm2_word(*a2));
    *a1 = vm2_long(*a2 + 2);
    *a2 += 6;
    const u16 child = cell_of(*a6, u16(*d0));
    if (child != 0) {
        *a0 = vm2_handle(child);
        NativeFn(*a1 & 0xFFFFFF, d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
    }
    vm2_dispatch(a2, a0);
}

// The cell is emptied before the child is destroyed.
QZ_ROUTINE(0x0024CE, Op2_KillChild,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32 a1, u32* a2,
            u32 a3, u32 a4, u32 a5, u32 a6))
{
    set_word(d0, vm2_word(*a2));
    *a2 += 2;
    qz::mem<u16>& cell = cell_of(a6, u16(*d0));
    const u16 child = cell;
    if (child != 0) {
        cell = 0;
        *a0 = vm2_handle(child);
        Obj_DestroyOther(d0, d1, d2, d3, d4, d5, d6, d7, *a0, a1, *a2, a3, a4, a5, a6);
    }
    vm2_dispatch(a2, a0);
}

// Operands: cell offset, branch offset.
QZ_ROUTINE(0x0024E6, Op2_BranchHasChild, (u16* d0, u32* a0, u32* a2, u32 a6))
{
    *d0 = vm2_word(*a2);
    *a2 += 2;
    vm2_branch(cell_of(a6, *d0) != 0, a2, a0);
}

QZ_ROUTINE(0x0024F6, Op2_BranchNoChild, (u16* d0, u32* a0, u32* a2, u32 a6))
{
    *d0 = vm2_word(*a2);
    *a2 += 2;
    vm2_branch(cell_of(a6, *d0) == 0, a2, a0);
}

// The operands of Obj_SyncChild, then the child's turn when there is one.
QZ_ROUTINE(0x002506, Op2_SyncAndRunChild,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    u16 w0 = u16(*d0), w1 = u16(*d1), w2 = u16(*d2), w3 = u16(*d3);
    hc_Obj_SyncChild(&w0, &w1, &w2, &w3, a2, *a5, *a6);
    set_word(d0, w0);
    set_word(d1, w1);
    set_word(d2, w2);
    set_word(d3, w3);
    if (w1 != 0) {
        VM2_REGS_IN(r);
        run_child(r);
        VM2_REGS_OUT(r);
    }
    vm2_dispatch(a2, a0);
}

// Operand: cell offset.
QZ_ROUTINE(0x002512, Op2_RunChild,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    if (read_cell(d0, d1, a2, *a6) != 0) {
        VM2_REGS_IN(r);
        run_child(r);
        VM2_REGS_OUT(r);
    }
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x002548, Op2_SyncChild, (u16* d0, u16* d1, u16* d2, u16* d3, u32* a0, u32* a2, u32 a5, u32 a6))
{
    hc_Obj_SyncChild(d0, d1, d2, d3, a2, a5, a6);
    vm2_dispatch(a2, a0);
}

// Operands: cell offset, flags, then (X, Y) offsets to the position when
// bit 11 is set and (X, Y) offsets to the drawn position when bit 10 is.
// The steps run from bit 15 down, each copying whole words or adding with
// a 16-bit wrap; a later step overwrites an earlier one. Bits 9 and 8 copy
// the sprite attribute word and the depth into the child's sprite block.
QZ_ROUTINE(0x002550, Obj_SyncChild, (u16* d0, u16* d1, u16* d2, u16* d3, u32* a2, u32 a5, u32 a6))
{
    *d0 = vm2_word(*a2);
    *d2 = vm2_word(*a2 + 2);
    *a2 += 4;
    *d1 = cell_of(a6, *d0);
    const u16 flags = *d2;
    if (*d1 == 0) {
        if (flags & 0x0800) *a2 += 4;
        if (flags & 0x0400) *a2 += 4;
        *d2 = u16(flags << 6);
        return;
    }
    const u32 child = vm2_handle(*d1);
    const auto word = [](u32 rec, u32 offset) -> qz::mem<u16>& { return vm2_cell<u16>(rec, offset); };
    constexpr u32 X = offsetof(Vm2Obj, x), Y = offsetof(Vm2Obj, y), DX = offsetof(Vm2Obj, drawn_x),
                  DY = offsetof(Vm2Obj, drawn_y);
    const auto add_operands = [&](u32 ox, u32 oy) {
        *d3 = vm2_word(*a2);
        word(child, ox) = u16(word(child, ox) + *d3);
        *d3 = vm2_word(*a2 + 2);
        word(child, oy) = u16(word(child, oy) + *d3);
        *a2 += 4;
    };
    if (flags & 0x8000) word(child, X) = u16(word(a6, X)), word(child, Y) = u16(word(a6, Y));
    if (flags & 0x4000) word(child, DX) = u16(word(a6, DX)), word(child, DY) = u16(word(a6, DY));
    if (flags & 0x2000) word(child, DX) = u16(word(a6, X)), word(child, DY) = u16(word(a6, Y));
    if (flags & 0x1000) word(child, X) = u16(word(a6, DX)), word(child, Y) = u16(word(a6, DY));
    if (flags & 0x0800) add_operands(X, Y);
    if (flags & 0x0400) add_operands(DX, DY);
    const u32 sprite = vm2_handle(word(child, offsetof(Vm2Obj, sprite)));
    if (flags & 0x0200) word(sprite, offsetof(Vm2Sprite, attr)) = u16(word(a5, offsetof(Vm2Sprite, attr)));
    if (flags & 0x0100) word(sprite, offsetof(Vm2Sprite, depth)) = u16(word(a5, offsetof(Vm2Sprite, depth)));
    *d2 = u16(flags << 8);
}

// Reads the cell offset into D0.w and the cell into D1.w. With a child, A0
// := its Vm2Block. Without one the calling operation is abandoned: the
// return into it is dropped and the word at A2 is dispatched.
QZ_ROUTINE(0x00267C, Child_GetA4, (u16* d0, u16* d1, u32* a0, u32* a2, u32 a6))
{
    *d0 = vm2_word(*a2);
    *a2 += 2;
    *d1 = cell_of(a6, *d0);
    if (*d1 != 0) return hc_Child_A4OfHandle(*d1, a0);
    qz::flow::drop_return();
    vm2_dispatch(a2, a0);
}

// As Child_GetA4, stepping over the caller's offset word as well when
// there is no child.
QZ_ROUTINE(0x00268A, Child_GetA4Skip2, (u16* d0, u16* d1, u32* a0, u32* a2, u32 a6))
{
    *d0 = vm2_word(*a2);
    *a2 += 2;
    *d1 = cell_of(a6, *d0);
    if (*d1 != 0) return hc_Child_A4OfHandle(*d1, a0);
    *a2 += 2;
    qz::flow::drop_return();
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x0026AA, Child_A4OfHandle, (u16 d1, u32* a0))
{
    *a0 = vm2_handle(vm2_cell<u16>(vm2_handle(d1), offsetof(Vm2Obj, block)));
}

// Operands: cell offset, offset of the coroutine's start. Without a child
// both are stepped over.
QZ_ROUTINE(0x002AA6, Op2_StartChildCoroutine0Rel, (u32* d0, u32* d1, u32* a0, u32* a1, u32* a2, u32 a6))
{
    start_child_coroutine(0, d0, d1, a0, a1, a2, a6);
}

// Operand: cell offset. The child's coroutine 1 becomes idle.
QZ_ROUTINE(0x002AEA, Op2_StopChildCoroutine1, (u32* d0, u32* d1, u32* a0, u32* a2, u32 a6))
{
    const u32 block = child_block(d0, d1, a2, a6, 0);
    if (block != 0) vm2_cell<u32>(block, offsetof(Vm2Block, coroutine) + 4) = k_vm2_idle_coroutine;
    vm2_dispatch(a2, a0);
}

QZ_ROUTINE(0x002B16, Op2_StartChildCoroutine1Rel, (u32* d0, u32* d1, u32* a0, u32* a1, u32* a2, u32 a6))
{
    start_child_coroutine(1, d0, d1, a0, a1, a2, a6);
}

QZ_ROUTINE(0x002B86, Op2_StartChildCoroutine2Rel, (u32* d0, u32* d1, u32* a0, u32* a1, u32* a2, u32 a6))
{
    start_child_coroutine(2, d0, d1, a0, a1, a2, a6);
}

QZ_ROUTINE(0x002BF6, Op2_StartChildCoroutine3Rel, (u32* d0, u32* d1, u32* a0, u32* a1, u32* a2, u32 a6))
{
    start_child_coroutine(3, d0, d1, a0, a1, a2, a6);
}
