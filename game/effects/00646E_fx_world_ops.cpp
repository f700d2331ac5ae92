// Effect operations that meet the world around the effect: the scene's
// shared script timer and screen-clear timer, a sound effect, the white
// flash and the view shake (always, or on a coin toss), the crossing of a
// horizontal line, moves against the scene's terrain routines, and the
// switch on the sector of the effect's heading.
//
// The line and terrain operations take the draw position the motion
// operations left in the low words of D4 (X) and D5 (Y) and keep the
// position they settle on in +86/+88, where the next such test starts.
#include "game/effects/effects.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

namespace {

constexpr u32 k_shake = 0x0064B0;
constexpr u16 k_terrain_request = 9, k_grounded_request = 11;

void set_lo(u32* r, u16 w) { *r = (*r & 0xFFFF0000u) | w; }
u16 lo(u32 r) { return u16(r); }

// The registers of a terrain call, all of them: the routine may change any.
struct Regs {
    u32 *d0, *d1, *d2, *d3, *d4, *d5, *d6, *d7, *a0, *a1, *a2, *a3, *a4, *a5, *a6;
};

// Moves the point saved last time (+86/+88) by the movement to the new
// draw position in D4/D5, tested at a probe offset from it, through the
// terrain routine held at `routine_cell`; the point reached (less the
// probe) is saved and stays in D4/D5, the contact words in D6/D7.
void terrain_move(const Regs& r, u32 routine_cell, s16 px, s16 py)
{
    set_lo(r.d1, lo(*r.d4));
    set_lo(r.d2, lo(*r.d5));
    *r.d4 = u32(s32(VM4_FIELD(*r.a6, draw_x).get()));
    *r.d5 = u32(s32(VM4_FIELD(*r.a6, draw_y).get()));
    set_lo(r.d1, u16(lo(*r.d1) - lo(*r.d4)));
    set_lo(r.d2, u16(lo(*r.d2) - lo(*r.d5)));
    set_lo(r.d4, u16(lo(*r.d4) + px));
    set_lo(r.d5, u16(lo(*r.d5) + py));
    Op4TerrainFn(mem_read32(routine_cell), r.d0, r.d1, r.d2, r.d3, r.d4, r.d5, r.d6, r.d7, r.a0, r.a1, r.a2,
                 r.a3, r.a4, r.a5, r.a6);
    set_lo(r.d4, u16(lo(*r.d4) - px));
    set_lo(r.d5, u16(lo(*r.d5) - py));
    VM4_FIELD(*r.a6, draw_x) = s16(lo(*r.d4));
    VM4_FIELD(*r.a6, draw_y) = s16(lo(*r.d5));
}

constexpr u32 k_airborne = 0xFFFFEA1A, k_grounded = 0xFFFFEA1E;

// The branch on contact on either side, for the two airborne moves.
void branch_on_contact(const Regs& r)
{
    set_lo(r.d7, lo(*r.d7) | lo(*r.d6));
    if (lo(*r.d7) != 0)
        vm4_take_branch(r.a4, r.a0);
    else
        vm4_skip_branch(r.a4, r.a0);
}

}  // namespace

QZ_ROUTINE(0x00646E, Op4_BranchScriptTimerZero, (u32* a4, u32* a0))
{
    if (ScriptTimer() == 0)
        vm4_take_branch(a4, a0);
    else
        vm4_skip_branch(a4, a0);
}

// The timer wraps at 16 bits; the flags are the addition's.
QZ_ROUTINE(0x00647C, Op4_AddScriptTimer, (u32* a4, u32* d0, u32* a0, qz::Flags* cc))
{
    const u16 w = vm4_take(a4);
    set_lo(d0, w);
    *cc = vm4_add_whole(0xFFFFDFBA, 0, w);
    vm4_dispatch(a4, a0);
}

QZ_ROUTINE(0x006486, Op4_PlaySound, (u32* a4, u32* d0))
{
    set_lo(d0, vm4_take(a4));
    Snd_PlaySfx(d0);
    vm4_dispatch(a4);
}

// A flash starts on one draw in two (the negative ones), which clears all
// five flags; otherwise only Z can be set, by a draw of 0.
QZ_ROUTINE(0x006492, Op4_FlashRandom, (u32* a4, u32* d0, u32* a0, qz::Flags* cc))
{
    *d0 = hc_Rand_Next();
    if (s32(*d0) < 0) {
        FlashWhitePending() = 0xFF;
        FlashCount() = 4;
        *cc = qz::Flags{false, false, false, false, false};
    } else {
        *cc = qz::Flags{false, false, *d0 == 0, false, false};
    }
    vm4_dispatch(a4, a0);
}

QZ_ROUTINE(0x0064A8, Op4_ShakeRandom, (u32* a4, u32* d0, u32* a0))
{
    *d0 = hc_Rand_Next();
    if (s32(*d0) < 0)
        qz::flow::jump(k_shake);
    else
        vm4_dispatch(a4, a0);
}

QZ_ROUTINE(0x0064B0, Op4_Shake, (u32* a4, u32* a0))
{
    Shake_Start();
    vm4_dispatch(a4, a0);
}

// The draw position reached the line y0 when it came to it or past it from
// either side since the last save; an effect on the line that does not
// move down counts as reaching it. Reached, it is put on the line.
QZ_ROUTINE(0x0064BA, Op4_BranchCrossY, (u32* a4, u16* d0, u16* d5, u32 a6, u16 d4))
{
    VM4_FIELD(a6, draw_x) = s16(d4);
    const s16 y0 = s16(vm4_take(a4));
    *d0 = u16(y0);
    const s16 old = VM4_FIELD(a6, draw_y), now = s16(*d5);
    if ((old >= y0 && now <= y0) || (old < y0 && now >= y0)) {
        *d5 = u16(y0);
        VM4_FIELD(a6, draw_y) = y0;
        vm4_take_branch(a4);
    } else {
        VM4_FIELD(a6, draw_y) = now;
        vm4_skip_branch(a4);
    }
}

// Operands: request 1 (D6), request 2 (D7), the probe offset, rel16.
QZ_ROUTINE(0x0064E4, Op4_TerrainMove,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    set_lo(d6, vm4_take(a4));
    set_lo(d7, vm4_take(a4));
    const s16 px = s16(vm4_take(a4)), py = s16(vm4_take(a4));
    const Regs r{d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6};
    terrain_move(r, k_airborne, px, py);
    branch_on_contact(r);
}

QZ_ROUTINE(0x006518, Op4_TerrainMoveDefault,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    *d6 = k_terrain_request;
    *d7 = k_terrain_request;
    const Regs r{d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6};
    terrain_move(r, k_airborne, 0, 0);
    branch_on_contact(r);
}

// Through the grounded routine; the branch is the fall: no floor contact.
QZ_ROUTINE(0x006576, Op4_AltTerrainMoveOrFall,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    set_lo(d6, k_terrain_request);
    set_lo(d7, k_grounded_request);
    terrain_move(Regs{d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6}, k_grounded, 0, 0);
    if (lo(*d7) == 0)
        vm4_take_branch(a4, a0);
    else
        vm4_skip_branch(a4, a0);
}

// Operands: offset, n, then n rel16 entries. The heading plus the offset,
// one turn, even, split into n sectors; D0 = the entry's byte offset.
QZ_ROUTINE(0x006744, Op4_SwitchHeading, (u32* a4, u16* d0, u32 a6))
{
    const u16 offset = vm4_take(a4), n = vm4_take(a4);
    const u16 h = u16(vm4_cell<u16>(a6, offsetof(Vm4Obj, heading)).get() + offset) & 0x3FE;
    *d0 = u16(((u32(h) * n) >> 10) * 2);
    *a4 += *d0;
    vm4_take_branch(a4);
}

QZ_ROUTINE(0x00675E, Op4_BranchScreenClear, (u32* a4, u32* a0))
{
    if (ScreenClearTimer() != 0)
        vm4_take_branch(a4, a0);
    else
        vm4_skip_branch(a4, a0);
}
