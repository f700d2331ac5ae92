// The turret pod: a boss actor that carries up to three turrets. The turrets
// are script actors outside the object list; the pod's script creates them
// into its three slots and runs them, each pinned to the pod at its own
// offset, one turn each inside the pod's turn, gathering the report bits
// they keep in their variable 0 into the pod's.
#include "game/actors/actors.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

namespace {

// The pod's Vm2Obj holds its turrets' handles (0 = none) at +30, +34, +38.
constexpr u32 k_slot[3] = {30, 34, 38};

qz::mem<u16>& slot(u32 pod, int k) { return vm2_cell<u16>(pod, k_slot[k]); }
qz::mem<u16>& var0(u32 block) { return vm2_cell<u16>(block, offsetof(Vm2Block, var)); }

// The routine the self-relative operand at A2 names creates a turret at
// (D4, D5); on success the turret's variable 0 = `bit` and the pod's slot
// = its handle. A1-A6 lie on the 68000 stack across the creation.
void spawn_turret(int k, u16 bit, u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32 a4, u32 a6)
{
    const u32 routine = vm2_rel(*a2);
    *a2 += 2;
    const qz::flow::Regs& r = qz::flow::g_regs;
    const u32 saved[6] = {r.a[1], *a2, r.a[3], a4, r.a[5], a6};
    for (int n = 5; n >= 0; --n) qz::flow::push_long(saved[n]);
    u32 turret_block = a4, turret = a6;
    const bool made = TurretSpawnerFn(routine, d0, d1, d4, d5, d7, &turret_block, &turret);
    if (made) var0(turret_block) = bit;
    for (int n = 0; n < 6; ++n) qz::flow::pop_long();
    if (made) slot(a6, k) = u16(turret);
}

}  // namespace

// Z set, N, V and C clear, X kept.
QZ_ROUTINE(0x028D70, Boss_TurretPod_ClearTurrets, (u32 a6, qz::Flags* cc))
{
    for (u32 offset : k_slot) mem_write16(a6 + offset, 0);
    *cc = qz::Flags{cc->x, false, true, false, false};
}

// The pod's variable 0 becomes the OR of its turrets' variable 0 after
// their turns. Each turn records its own Vm2YieldSP; the pod's comes back
// afterwards, so that the pod's own yield leaves from the pod's turn.
QZ_ROUTINE(0x029082, Boss_TurretPod_RunTurrets,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32 a1, u32 a4, u32 a6))
{
    const qz::flow::Regs& r = qz::flow::g_regs;
    qz::flow::push_long(Vm2YieldSP());
    qz::flow::push_long(r.a[5]);
    qz::flow::push_long(r.a[3]);
    qz::flow::push_long(r.a[2]);
    qz::flow::push_long(a1);
    var0(a4) = 0;
    u32 turn_a1 = a1;
    for (int k = 0; k < 3; ++k) {
        const u16 handle = slot(a6, k);
        *d0 = (*d0 & 0xFFFF0000u) | handle;
        const qz::Flags cc{qz::bridge::flags_from_sr().x, (handle & 0x8000) != 0, handle == 0, false, false};
        hc_Boss_TurretPod_RunTurret(d0, d1, d2, d3, d4, d5, d6, d7, &turn_a1, a4, a6, cc);
    }
    for (int n = 0; n < 4; ++n) qz::flow::pop_long();
    Vm2YieldSP() = qz::flow::pop_long();
}

// One turn of the turret whose handle is in D0.w (none when Z is set), at
// the pod's position plus the turret's offset (its Vm2Motion +20/+22); the
// turret's report into D0.w and ORed into the pod's variable 0.
QZ_ROUTINE(0x0290B6, Boss_TurretPod_RunTurret,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a1, u32 a4, u32 a6,
            qz::Flags cc))
{
    if (cc.z) return;
    qz::flow::push_long(a6);
    qz::flow::push_long(a4);
    const u32 turret = vm2_handle(u16(*d0));
    const u32 motion = vm2_handle(vm2_cell<u16>(turret, offsetof(Vm2Obj, motion)));
    const u16 x = u16(vm2_cell<u16>(a6, offsetof(Vm2Obj, x)) + vm2_cell<u16>(motion, offsetof(Vm2Motion, target_x)));
    const u16 y = u16(vm2_cell<u16>(a6, offsetof(Vm2Obj, y)) + vm2_cell<u16>(motion, offsetof(Vm2Motion, target_y)));
    *d4 = (*d4 & 0xFFFF0000u) | x;
    *d5 = (*d5 & 0xFFFF0000u) | y;
    vm2_cell<u16>(turret, offsetof(Vm2Obj, x)) = x;
    vm2_cell<u16>(turret, offsetof(Vm2Obj, y)) = y;
    const qz::flow::Regs& r = qz::flow::g_regs;
    u32 a0 = r.a[0], a2 = r.a[2], a3 = r.a[3], a5 = r.a[5], block = a4;
    VM2_RunObject(d0, d1, d2, d3, d4, d5, d6, d7, &a0, a1, &a2, &a3, &block, &a5, at<const Vm2Obj>(turret));
    const u16 report = var0(block);
    *d0 = (*d0 & 0xFFFF0000u) | report;
    qz::flow::pop_long();
    qz::flow::pop_long();
    var0(a4) = var0(a4) | report;
}

QZ_ROUTINE(0x0290EE, Boss_TurretPod_SpawnTurret1,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32 a4, u32 a6))
{
    spawn_turret(0, 1, d0, d1, d4, d5, d7, a2, a4, a6);
}

QZ_ROUTINE(0x029112, Boss_TurretPod_SpawnTurret2,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32 a4, u32 a6))
{
    spawn_turret(1, 2, d0, d1, d4, d5, d7, a2, a4, a6);
}

QZ_ROUTINE(0x029136, Boss_TurretPod_SpawnTurret3,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32 a4, u32 a6))
{
    spawn_turret(2, 4, d0, d1, d4, d5, d7, a2, a4, a6);
}
