// The actor's end: tests of its place against the view that branch or kill,
// the kill that ends the turn, and destruction, which settles the actor's
// group, population, sprite frames and hit boxes before its record and
// blocks go back to the pool.
//
// Every test works on view deltas: the actor's whole-pixel X and Y minus
// the camera's, as 16-bit differences that wrap. It leaves the delta it
// tested last in D0's low word.
#include "enhance/widescreen.h"
#include "game/actors/actors.h"
#include "game/objects/objects.h"
#include "game/sprites/sprites.h"
#include "game/world/world.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_kill = 0x00095C;
constexpr u32 k_unlink_free_with_blocks = 0x008A3A;
constexpr u32 k_free_with_blocks = 0x008A48;

u16 view_dx(const Vm2Obj* a6) { return u16(a6->x - u16(u32(CameraX()) >> 16)); }
u16 view_dy(const Vm2Obj* a6) { return u16(a6->y - u16(u32(CameraY()) >> 16)); }

// The signed inline bounds lo, hi at A2, which steps past them.
bool within(u16 value, u32* a2, bool upper_included)
{
    const s16 lo = s16(vm2_word(*a2)), hi = s16(vm2_word(*a2 + 2));
    *a2 += 4;
    const s16 v = s16(value);
    return v >= lo && (upper_included ? v <= hi : v < hi);
}

// The three windows of M pixels around the view, widened left and right
// for the wide view: unsigned compares on wrapped words.
void kill_outside_window(u16 m, u16* d0, u32* a2, u32* a0, const Vm2Obj* a6)
{
    const u16 l = u16(ws_win_left()), r = u16(ws_win_right());
    *d0 = u16(view_dx(a6) + l + m);
    if (*d0 >= u16(l + r + 320 + 2 * m)) return qz::flow::jump(k_kill);
    *d0 = u16(view_dy(a6) + m);
    if (*d0 > u16(224 + 2 * m - 1)) return qz::flow::jump(k_kill);
    vm2_dispatch(a2, a0);
}

// Destroys the actor in A4-A6 with A1-A6 as six longs on the stack (A1 on
// top), then takes them back and returns.
void destroy_then_pop(u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0,
                      u32* a1, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6)
{
    Obj_Destroy(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, *a4, *a5, *a6);
    for (u32* r : {a1, a2, a3, a4, a5, a6}) *r = qz::flow::pop_long();
}

}  // namespace

// Operands xlo, xhi, ylo, yhi, offset: X outside branches at once, else
// the Y test decides.
QZ_ROUTINE(0x00082E, Op2_BranchOffScrBox, (u16* d0, u32* a2, u32* a0, const Vm2Obj* a6))
{
    *d0 = view_dx(a6);
    if (!within(*d0, a2, true)) {
        *a2 += 4;
        return vm2_branch(true, a2, a0);
    }
    hc_Op2_BranchOffScrY(d0, a2, a0, a6);
}

// Operands lo, hi, offset: branches when X is outside.
QZ_ROUTINE(0x00084E, Op2_BranchOffScrX, (u16* d0, u32* a2, u32* a0, const Vm2Obj* a6))
{
    *d0 = view_dx(a6);
    const bool inside = within(*d0, a2, true);
    vm2_branch(!inside, a2, a0);
}

// Operands lo, hi, offset1, offset2: left of the range by offset1, right of
// it by offset2, inside past both.
QZ_ROUTINE(0x000868, Op2_SwitchScrX, (u16* d0, u32* a2, u32* a0, const Vm2Obj* a6))
{
    *d0 = view_dx(a6);
    const s16 dx = s16(*d0), lo = s16(vm2_word(*a2)), hi = s16(vm2_word(*a2 + 2));
    *a2 += 4;
    if (dx < lo) {
        *a2 = vm2_rel(*a2);
    } else if (dx > hi) {
        *a2 = vm2_rel(*a2 + 2);
    } else {
        *a2 += 4;
    }
    vm2_dispatch(a2, a0);
}

// Operands lo, hi, offset: branches when Y is outside.
QZ_ROUTINE(0x000882, Op2_BranchOffScrY, (u16* d0, u32* a2, u32* a0, const Vm2Obj* a6))
{
    *d0 = view_dy(a6);
    const bool inside = within(*d0, a2, true);
    vm2_branch(!inside, a2, a0);
}

QZ_ROUTINE(0x0008A2, Op2_KillOffscreen50, (u16* d0, u32* a2, u32* a0, const Vm2Obj* a6))
{
    kill_outside_window(50, d0, a2, a0, a6);
}

QZ_ROUTINE(0x0008CE, Op2_KillOffscreen100, (u16* d0, u32* a2, u32* a0, const Vm2Obj* a6))
{
    kill_outside_window(100, d0, a2, a0, a6);
}

QZ_ROUTINE(0x0008FA, Op2_KillOffscreen200, (u16* d0, u32* a2, u32* a0, const Vm2Obj* a6))
{
    kill_outside_window(200, d0, a2, a0, a6);
}

// Operands lo, hi: kills when X is outside.
QZ_ROUTINE(0x000926, Op2_KillOffScrX, (u16* d0, u32* a2, u32* a0, const Vm2Obj* a6))
{
    *d0 = view_dx(a6);
    if (!within(*d0, a2, true)) return qz::flow::jump(k_kill);
    vm2_dispatch(a2, a0);
}

// Operands xlo, xhi, ylo, yhi: X outside kills at once, else the Y test.
QZ_ROUTINE(0x00093A, Op2_KillOffScrBox, (u16* d0, u32* a2, u32* a0, const Vm2Obj* a6))
{
    *d0 = view_dx(a6);
    if (!within(*d0, a2, true)) return qz::flow::jump(k_kill);
    hc_Op2_KillOffScrY(d0, a2, a0, a6);
}

// Operands lo, hi: kills when Y is outside; hi itself is outside.
QZ_ROUTINE(0x00094A, Op2_KillOffScrY, (u16* d0, u32* a2, u32* a0, const Vm2Obj* a6))
{
    *d0 = view_dy(a6);
    if (!within(*d0, a2, false)) return qz::flow::jump(k_kill);
    vm2_dispatch(a2, a0);
}

// Destroys the running actor and ends its turn, from whatever depth of
// gosubs, coroutine steps or native code: D0 = -1 tells the turn's caller.
// The resume address is left as it was.
QZ_ROUTINE_NZ(0x00095C, Op2_Kill, (u32* d0))
{
    qz::flow::call(0x000980);
    qz::flow::set_stack_pointer(Vm2YieldSP());
    *d0 = 0xFFFFFFFF;
}

// Destroys the actor whose record handle is in A0's low word. Every
// address register and the stack come back as they were.
QZ_ROUTINE(0x000966, Obj_DestroyOther,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32 a0, u32 a1, u32 a2,
            u32 a3, u32 a4, u32 a5, u32 a6))
{
    for (u32 r : {a6, a5, a4, a3, a2, a1}) qz::flow::push_long(r);
    u32 r0 = a0, r1 = a1, r2 = a2, r3 = a3, r6 = vm2_handle(u16(a0));
    u32 r5 = vm2_handle(vm2_cell<u16>(r6, offsetof(Vm2Obj, sprite)));
    u32 r4 = vm2_handle(vm2_cell<u16>(r6, offsetof(Vm2Obj, block)));
    destroy_then_pop(d0, d1, d2, d3, d4, d5, d6, d7, &r0, &r1, &r2, &r3, &r4, &r5, &r6);
}

// The tail of Obj_DestroyOther, which code jumps to with the victim in
// A4-A6 after pushing its own A1-A6.
QZ_ROUTINE(0x000978, Obj_DestroyLoaded,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    destroy_then_pop(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
}

// The group and the population are settled before anything is freed; the
// pool routine the record goes to returns for this routine.
QZ_ROUTINE(0x000980, Obj_Destroy,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32 a4, u32 a5, u32 a6))
{
    if (vm2_cell<u8>(a6, offsetof(Vm2Obj, spawn_action)) == 1) {
        *d1 = (*d1 & 0xFFFF0000u) | vm2_cell<u16>(a6, offsetof(Vm2Obj, spawn_param));
        SpawnAction_GroupMemberGone(u16(*d1));
    }
    *d0 = vm2_cell<u8>(a6, offsetof(Vm2Obj, weight));
    const u16 population = Population();
    Population() = population >= *d0 ? u16(population - *d0) : 0;
    hc_Obj_ReleaseFrames(d0, d2, d7, a0, a1, a5);
    *d7 = 0;
    Obj_SetBodyBoxes(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a4, a6);
    *d7 = 0;
    qz::Flags cc{};
    Obj_SetAttackBoxes(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a4, a6, &cc);
    const bool linked = vm2_cell<u16>(a6, offsetof(Vm2Obj, prev)) != 0;
    qz::flow::jump(linked ? k_unlink_free_with_blocks : k_free_with_blocks);
}

// Gives back every sprite frame the actor holds, the first first, and
// clears each frame word and the count. A1 ends past the last word.
QZ_ROUTINE(0x0009C4, Obj_ReleaseFrames, (u32* d0, u32* d2, u32* d7, u32* a0, u32* a1, u32 a5))
{
    *a1 = a5;
    qz::mem<u16>& count = vm2_cell<u16>(a5, offsetof(Vm2Sprite, frame_count));
    const u16 n = count;
    *d7 = (*d7 & 0xFFFF0000u) | u16(n - 1);
    if (n == 0) return;
    for (u16 k = 0; k < n; ++k) {
        *d2 = (*d2 & 0xFFFF0000u) | mem_read16(*a1);
        u16 d0w = u16(*d0), d2w = u16(*d2);
        Spr_ReleaseFrame(&d0w, &d2w, a0);
        *d0 = (*d0 & 0xFFFF0000u) | d0w;
        *d2 = (*d2 & 0xFFFF0000u) | d2w;
        mem_write16(*a1, 0);
        *a1 += 2;
    }
    *d7 |= 0xFFFF;
    count = 0;
}
