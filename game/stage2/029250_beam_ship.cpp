// The beam-ship boss's natives: the two-actor spawn (the ship and the
// radius object that carries the spot's radius), the beam's on and off
// coroutines and colour, the beam triangle's ship and spot points, the
// radius object's nested turn, shots aimed at the saved position, the
// death disc and flash, and the bolts' frame by heading.
#include "game/actors/actors.h"
#include "game/motion/m68k_math.h"
#include "game/stage2/stage2.h"
#include "game/video/video.h"
#include "qz_routines.h"

using namespace flight;
using lift::jsr;

namespace {

constexpr u32 k_vm2_enter = 0x0007FE, k_spawn_unlinked = 0x008F24,
              k_spawn_scripted = 0x008F08, k_free_with_blocks = 0x008A48,
              k_atan2 = 0x014EC6, k_fx_run_script_arg = 0x0091F0, k_flash_white = 0x00AABE,
              k_tint_flash = 0x00AC7E;
// Scripts in the ROM: the ship's, the radius object's and its death
// script, the beam coroutines.
constexpr u32 k_ship_script = 0x02DF94, k_radius_script = 0x029598, k_radius_death_script = 0x0295D4,
              k_beam_on_script = 0x0294A8, k_beam_off_script = 0x0294EC;
constexpr u32 k_beam_colour = 0xFFFFE110, k_palette1_changed = 0xFFFFF4CE;
constexpr u32 k_ship_radius_obj = 34, k_radius_ship = 30;  // the two actors' links to each other
constexpr u16 k_white = 0x0EEE, k_flash_colour = 0x0222;

u32 block_of(u32 obj) { return 0xFF0000u | mem_read16(obj + offsetof(Vm2Obj, block)); }
u32 motion_of(u32 obj) { return 0xFF0000u | mem_read16(obj + offsetof(Vm2Obj, motion)); }

void set_colour(u16 colour)
{
    mem_write16(k_beam_colour, colour);
    *at<qz::mem<u8>>(k_palette1_changed) = 0xFF;
}

void spawn(u32 routine, lift::Regs& r)
{
    r.d[0] = 0;
    m68k::set_low(r.d[7], 4);
    r.a[0] = k_vm2_run_object;
    jsr(routine, r);
}

// A word of the calling actor's whole-pixel position.
s16 actor_word(u32 a6, u32 offset) { return s16(mem_read16(a6 + offset)); }

}  // namespace

QZ_ROUTINE(0x029250, Boss_BeamShip_Spawn, (u32* d1, u16 d4, u16 d5, u32* a3, u32* a4, u32* a5, u32* a6))
{
    lift::Regs r = regs_now();
    r.d[1] = *d1, r.a[3] = *a3, r.a[4] = *a4, r.a[5] = *a5, r.a[6] = *a6;
    m68k::set_low(r.d[4], d4);
    m68k::set_low(r.d[5], d5);
    auto leave = [&] {
        hand_on(r);
        *d1 = r.d[1], *a3 = r.a[3], *a4 = r.a[4], *a5 = r.a[5], *a6 = r.a[6];
    };
    spawn(k_spawn_unlinked, r);
    if (r.d[0] != 0) return leave();
    const u32 radius_obj = r.a[6];
    mem_write32(block_of(radius_obj) + offsetof(Vm2Block, resume), k_radius_script);
    spawn(k_spawn_scripted, r);
    if (r.d[0] != 0) {
        // No half-made boss: the radius object (never linked) goes back.
        const u32 failed = r.d[0];
        r.a[6] = radius_obj;
        jsr(k_free_with_blocks, r);
        r.d[0] = failed;
        return leave();
    }
    const u32 ship = r.a[6];
    r.a[4] = block_of(ship);
    mem_write32(r.a[4] + offsetof(Vm2Block, resume), k_ship_script);
    mem_write32(ship + k_ship_radius_obj, radius_obj);
    mem_write32(radius_obj + k_radius_ship, ship);
    leave();
}

QZ_ROUTINE(0x029432, Boss_BeamShip_StartDeathDisc, (u32 a6))
{
    set_colour(k_white);
    const u32 radius_obj = mem_read32(a6 + k_ship_radius_obj);
    mem_write32(block_of(radius_obj) + offsetof(Vm2Block, resume), k_radius_death_script);
    BeamShipDying() = 0xFF;
    qz::flow::jump_script(k_vm2_enter, 0x029454);
}

// From now on the radius object runs its own turns in the main list.
QZ_ROUTINE(0x029464, Boss_BeamShip_ReleaseRadiusObj, (u32* a1, u32 a6))
{
    Obj_LinkAtEnd(mem_read32(a6 + k_ship_radius_obj), a1);
    qz::flow::jump_script(k_vm2_enter, 0x029472);
}

// Inline: the wanted spot radius, the beam's colour.
QZ_ROUTINE(0x029488, Boss_BeamShip_BeamOn, (u32* a2, u32 a4))
{
    mem_write16(a4 + offsetof(Vm2Block, var), mem_read16(*a2));
    set_colour(mem_read16(*a2 + 2));
    mem_write32(a4 + offsetof(Vm2Block, coroutine) + 4, k_beam_on_script);
    *a2 += 4;
}

QZ_ROUTINE(0x02949E, Boss_BeamShip_BeamOff, (u32 a4))
{
    mem_write32(a4 + offsetof(Vm2Block, coroutine) + 4, k_beam_off_script);
}

QZ_ROUTINE(0x02951E, Boss_BeamShip_SetSpotVertex, (u32 a6))
{
    TriVertices()[1].x = actor_word(a6, offsetof(Vm2Obj, x));
    TriVertices()[1].y = actor_word(a6, offsetof(Vm2Obj, y));
    qz::flow::jump_script(k_vm2_enter, 0x02952E);
}

// Inline: a heading offset and the shot's effect script. The shot starts
// 24 px left of the actor, aimed at its saved position turned by the offset.
QZ_ROUTINE(0x029534, Boss_BeamShip_FireAtSpot, ())
{
    lift::Regs r = regs_now();
    const u32 a6 = r.a[6];
    m68k::set_low(r.d[0], u16(mem_read16(a6 + offsetof(Vm2Obj, saved_x)) - mem_read16(a6 + offsetof(Vm2Obj, x))));
    m68k::set_low(r.d[1], u16(mem_read16(a6 + offsetof(Vm2Obj, saved_y)) - mem_read16(a6 + offsetof(Vm2Obj, y))));
    jsr(k_atan2, r);
    const u16 turn = mem_read16(r.a[2]);
    r.a[2] += 2;
    r.d[3] = u32(u16(r.d[2] + turn)) << 16 | (r.d[3] >> 16);
    r.d[2] = 0;
    r.d[4] = mem_read32(a6 + offsetof(Vm2Obj, x)) - 0x00180000u;
    r.d[5] = mem_read32(a6 + offsetof(Vm2Obj, y));
    hand_on(r);
    qz::flow::jump(k_fx_run_script_arg);
}

QZ_ROUTINE(0x029566, Boss_BeamShip_SetShipVertex, (u32 a6))
{
    TriVertices()[0].x = actor_word(a6, offsetof(Vm2Obj, x));
    TriVertices()[0].y = actor_word(a6, offsetof(Vm2Obj, y));
    qz::flow::jump(0x029572);
}

// One turn of the radius object's script toward the wanted radius, inside
// the ship's turn: the interpreter's yield mark and the ship's registers
// are kept around it.
QZ_ROUTINE(0x029572, Boss_BeamShip_RunRadiusObj, ())
{
    lift::Regs r = regs_now();
    const lift::Regs kept = r;
    const u32 yield_sp = Vm2YieldSP();
    const u32 ship = r.a[6];
    const u32 radius_obj = mem_read32(ship + k_ship_radius_obj);
    mem_write16(motion_of(radius_obj) + offsetof(Vm2Motion, target_x),
                mem_read16(r.a[4] + offsetof(Vm2Block, var)));
    r.a[6] = radius_obj;
    // The pushes the nested turn runs above.
    for (int i : {0, 1, 2, 4, 5, 6}) qz::flow::push_long(kept.a[i]);
    qz::flow::push_long(yield_sp);
    jsr(k_vm2_run_object, r);
    Vm2YieldSP() = qz::flow::pop_long();
    for (int i : {6, 5, 4, 2, 1, 0}) r.a[i] = qz::flow::pop_long();
    hand_on(r);
}

QZ_ROUTINE(0x0295BC, Boss_BeamShip_RadiusFromX, (u32 a6))
{
    BeamSpotRadius() = actor_word(a6, offsetof(Vm2Obj, x));
    qz::flow::jump_script(k_vm2_enter, 0x0295C6);
}

QZ_ROUTINE(0x029608, Boss_BeamShip_DeathFlash, ())
{
    mem_write16(k_beam_colour, k_flash_colour);
    lift::Regs r = regs_now();
    jsr(k_flash_white, r);
    jsr(k_tint_flash, r);
    hand_on(r);
    qz::flow::jump_script(k_vm2_enter, 0x02961E);
}

QZ_ROUTINE(0x029636, Boss_BeamShip_DeathRadiusFromX, (u32 a6))
{
    BeamSpotRadius() = actor_word(a6, offsetof(Vm2Obj, x));
    qz::flow::jump_script(k_vm2_enter, 0x029640);
}

QZ_ROUTINE(0x029644, Boss_BeamShip_ClearRadius, ())
{
    BeamSpotRadius() = 0;
    qz::flow::jump_script(k_vm2_enter, 0x02964C);
}

// Five branches of the effect script, from steepest above straight left
// to below it: the first threshold the heading is above picks one.
QZ_ROUTINE(0x029882, Boss_BeamShip_BoltFrameByHeading, (u16* d0, u32* a4, u32 a6, qz::Flags* cc))
{
    *d0 = mem_read16(a6 + 42) & 0x3FE;
    const s16 thresholds[] = {524, 516, 508, 500};
    int k = 0;
    for (; k < 4; ++k) {
        *cc = m68k::sub_flags<u16>(*d0, u16(thresholds[k]), cc->x);
        if (s16(*d0) > thresholds[k]) break;
    }
    const u32 word = *a4 + 2u * u32(k);
    *a4 = word + u32(s32(s16(mem_read16(word))));
}
