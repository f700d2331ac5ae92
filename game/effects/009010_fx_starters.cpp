// Effect scripts run at once by actors and native code, on the effect spawn
// block as their parent: the block takes the caller's sprite attribute word
// and its velocity (or three quarters of its knockback impulse), the spawn
// registers are set at an offset from the actor (mirrored by its sprite
// flips), along its heading, along the heading snapped to n directions, at
// a given heading or at the centre of the screen, and the script's spawns
// make the real effect objects.
//
// Operands stand at A2 and the routines step A2 past them. The runs with a
// parent keep A1-A6 on the 68000 stack while the script runs and give them
// back as they stood; the run without a parent jumps into the script, whose
// top-level return is the routine's.
#include "game/effects/effects.h"
#include "game/motion/m68k_math.h"
#include "game/objects/objects.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

namespace {

constexpr u32 k_vm4_next = 0x0053BA;
constexpr u32 k_run_no_parent = 0x00923C;

// The calling actor's records.
constexpr u32 k_motion_impulse_x = 2, k_motion_impulse_y = 6, k_motion_heading = 12, k_motion_vel_x = 24,
              k_motion_vel_y = 28;
constexpr u32 k_sprite_attr = 56;
constexpr u32 k_obj_x = 62, k_obj_y = 66;
constexpr u16 k_flip_x = 1u << 11, k_flip_y = 1u << 12;

struct Regs {
    u32 *d0, *d1, *d2, *d3, *d4, *d5, *d6, *d7, *a0, *a1, *a2, *a3, *a4, *a5, *a6;
};

u32 whole(u16 pixels) { return u32(pixels) << 16; }

// A script run on the block as its parent: A1-A6 saved on the 68000 stack
// (A1 lowest, as a register save leaves them), the block's polar velocities
// cleared, its X/Y velocity and attribute word given, the script called
// through the dispatch with A4 = the script and A6 = the block, and A1-A6
// taken back from the stack.
void run_on_block(const Regs& r, u32 script, u32 vel_x, u32 vel_y)
{
    u32* const saved[6] = {r.a6, r.a5, r.a4, r.a3, r.a2, r.a1};
    for (u32* reg : saved) qz::flow::push_long(*reg);
    Vm4Obj& block = FxSpawnBlock();
    block.vel[0] = 0;
    block.vel[1] = 0;
    block.vel[2] = s32(vel_x);
    block.vel[3] = s32(vel_y);
    block.attr = mem_read16(*r.a5 + k_sprite_attr);
    *r.a4 = script;
    *r.a6 = k_fx_spawn_block;
    Op4CodeFn(k_vm4_next, r.d0, r.d1, r.d2, r.d3, r.d4, r.d5, r.d6, r.d7, r.a0, r.a1, r.a2, r.a3, r.a4, r.a5,
              r.a6);
    for (int i = 5; i >= 0; --i) *saved[i] = qz::flow::pop_long();
}

// The two offset words at A2, each negated when the actor is drawn flipped
// that way.
void mirrored_offsets(u32 a2, u32 a5, u16* x, u16* y)
{
    const u16 attr = mem_read16(a5 + k_sprite_attr);
    *x = vm4_word(a2);
    *y = vm4_word(a2 + 2);
    if (attr & k_flip_x) *x = u16(0 - *x);
    if (attr & k_flip_y) *y = u16(0 - *y);
}

u16 obj_word(u32 a6, u32 offset) { return mem_read16(a6 + offset); }

}  // namespace

// The script long at A2 (A2 steps past it), then as Fx_RunScript.
QZ_ROUTINE(0x0091F0, Fx_RunScriptArg,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    *a0 = vm4_long(*a2);
    *a2 += 4;
    hc_Fx_RunScript(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
}

// A0 = the script; the block moves with the actor's velocity (A3) and
// draws with its attribute word (A5).
QZ_ROUTINE(0x0091F2, Fx_RunScript,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    run_on_block(Regs{d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6}, *a0,
                 mem_read32(*a3 + k_motion_vel_x), mem_read32(*a3 + k_motion_vel_y));
}

// A4 = the script. The block keeps the velocities of the last run that
// set them and takes the scene's default attribute word.
QZ_ROUTINE(0x00923C, Fx_RunScriptNoParent, (u32* a6))
{
    *a6 = k_fx_spawn_block;
    FxSpawnBlock().attr = SceneSpriteAttr().get();
    qz::flow::jump(k_vm4_next);
}

// A4 = the script; the spawn registers on the middle of the view.
QZ_ROUTINE(0x009220, Fx_SpawnAtScreenCentre, (u32* d2, u32* d3, u32* d4, u32* d5))
{
    *d2 = 0;
    *d3 = 0;
    *d4 = u32(CameraX().get()) + whole(160);
    *d5 = u32(CameraY().get()) + whole(112);
    qz::flow::jump(k_run_no_parent);
}

// D3 = the heading. Operands: X offset, Y offset (mirrored), script. D0.w =
// the Y offset as used.
QZ_ROUTINE(0x0090CA, Fx_SpawnAtOfsWithAngle,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    *d2 = 0;
    u16 x = 0, y = 0;
    mirrored_offsets(*a2, *a5, &x, &y);
    m68k::set_low(*d0, y);
    *d4 = whole(u16(x + obj_word(*a6, k_obj_x)));
    *d5 = whole(u16(y + obj_word(*a6, k_obj_y)));
    *a2 += 4;
    hc_Fx_RunScriptArg(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x0090C8, Fx_SpawnAtOfs,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    *d3 = 0;
    hc_Fx_SpawnAtOfsWithAngle(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x0090AA, Fx_SpawnAimed,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    *d3 = mem_read32(*a3 + k_motion_heading);
    hc_Fx_SpawnAtOfsWithAngle(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
}

// Operands: n, then as Fx_SpawnAtOfsWithAngle. D3 = the actor's whole
// heading rounded to the nearest of n directions a turn (halves up; the
// heading is not taken to one turn first). The step between directions is
// $40000 / n as an 8.8 heading; a count of 1 to 4 overflows the division,
// which leaves a step of 0 and so D3 = 0.
QZ_ROUTINE(0x00905E, Fx_SpawnAimedN,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    const u16 n = vm4_word(*a2);
    *a2 += 2;
    if (n == 0) qz::fatal("Fx_SpawnAimedN: divu.w by zero (the 68000 traps)");
    *d0 = 0x00040000;
    m68k::divu(*d0, n);
    const u16 step = m68k::low(*d0);
    const u16 h = u16(mem_read32(*a3 + k_motion_heading) >> 16);
    const u32 k = ((m68k::mulu(h, n) + 512) & 0x00FFFFFF) >> 10;
    *d3 = m68k::mulu(u16(k), step) << 8;
    hc_Fx_SpawnAtOfsWithAngle(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
}

// Operands: heading word, X offset, Y offset (not mirrored), script.
QZ_ROUTINE(0x009010, Fx_SpawnAtOfsAngle,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    *d3 = whole(vm4_word(*a2));
    *d2 = 0;
    *d4 = whole(u16(obj_word(*a6, k_obj_x) + vm4_word(*a2 + 2)));
    *d5 = whole(u16(obj_word(*a6, k_obj_y) + vm4_word(*a2 + 4)));
    *a2 += 6;
    hc_Fx_RunScriptArg(d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6);
}

// Operands: X offset, Y offset (mirrored), script. The block moves with the
// actor's knockback impulse less a quarter of it (the quarter rounded down,
// so -5 gives -3 and 5 gives 4); D6/D7 are left holding the quarters.
QZ_ROUTINE(0x00915C, Fx_SpawnKnockback,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    *d3 = 0;
    *d2 = 0;
    u16 x = 0, y = 0;
    mirrored_offsets(*a2, *a5, &x, &y);
    *d4 = whole(u16(x + obj_word(*a6, k_obj_x)));
    *d5 = whole(u16(obj_word(*a6, k_obj_y) + y));
    const u32 script = vm4_long(*a2 + 4);
    *a2 += 8;
    const u32 ix = mem_read32(*a3 + k_motion_impulse_x), iy = mem_read32(*a3 + k_motion_impulse_y);
    *d6 = m68k::asr(ix, 2);
    *d7 = m68k::asr(iy, 2);
    *d0 = ix - *d6;
    *d1 = iy - *d7;
    run_on_block(Regs{d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2, a3, a4, a5, a6}, script, *d0, *d1);
}
