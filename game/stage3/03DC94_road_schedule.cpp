// The road schedule: byte code in the ROM that waits, jumps, calls and
// returns, loops, branches at random and places road pieces in lanes. It
// takes one step each time the road has passed another 128 units; within
// a step its commands run until one waits or ends the schedule. The
// program counter lives in the calling actor's script block (+64, 0 when
// no schedule runs). Every command is two bytes: the command byte (low
// nibble the command, high nibble A) and the operand B.
//
// Schedules come from the ROM, so the forms that would run off the state
// cells or hang the game end it with a clear cause instead: a third
// nested Gosub, a Return with nothing to return to, a Random count above
// 127, and a step that runs 65,536 commands without a wait.
#include "game/actors/actors.h"
#include "game/motion/m68k_math.h"
#include "game/stage3/stage3.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"

using namespace road_sched;
using m68k::set_low;

namespace {

constexpr u32 k_row_passed = 0x03DCA8, k_count_wait = 0x03DCB8, k_cmd_next = 0x03DCBE;
constexpr u32 k_cmd_table = 0x03DD32, k_cmd_goto = 0x03DD02, k_spawn_in_lane = 0x03DD90;
constexpr u16 k_row_mask = 0x7F;
constexpr u16 k_lane_width = 56, k_lane_half = 28;
constexpr u32 k_lanes = 7;
constexpr u32 k_commands_max = 65536;

// Commands run since the step began (host-side: a step never yields).
u32 g_commands = 0;

void end_of_step() { g_commands = 0; }

void spawn_with(u32* a1, u32 routine)
{
    *a1 = routine;
    qz::flow::jump(k_spawn_in_lane);
}

}  // namespace

// Called once a frame by the schedule's actor: a step when the road's
// advance reaches past the phase.
QZ_ROUTINE(0x03DC94, Boss_Moltrip_StepRoadSchedule, (u32* d0))
{
    const u16 phase = RoadSchedPhase(), advance = road::RoadAdvance();
    set_low(*d0, u16(phase - advance));
    if (phase >= advance) {
        set_low(*d0, u16(*d0 & k_row_mask));
        RoadSchedPhase() = u16(*d0);
        return;
    }
    qz::flow::jump(k_row_passed);
}

QZ_ROUTINE(0x03DCA6, Boss_Moltrip_RoadSchedIdle, ()) {}

QZ_ROUTINE(0x03DCA8, Boss_Moltrip_RoadSchedRowPassed, (u32* d0, u32* a0, Vm2Block* a4))
{
    set_low(*d0, u16(*d0 & k_row_mask));
    RoadSchedPhase() = u16(*d0);
    end_of_step();
    *d0 = a4->coroutine[2];
    if (*d0 == 0) return;
    *a0 = *d0;
    qz::flow::jump(k_count_wait);
}

// The commands run again once the count goes negative.
QZ_ROUTINE(0x03DCB8, Boss_Moltrip_RoadSchedCountWait, (qz::Flags* cc))
{
    const u8 old = RoadSchedWait();
    const u8 now = u8(old - 1);
    RoadSchedWait() = now;
    cc->x = cc->c = old == 0;
    cc->v = old == 0x80;
    cc->z = now == 0;
    cc->n = (now & 0x80) != 0;
    if (!cc->n) {
        end_of_step();
        return;
    }
    qz::flow::jump(k_cmd_next);
}

QZ_ROUTINE(0x03DCBE, Boss_Moltrip_RoadCmdNext, (u32* d0, u8* d1, u32* d4, u32* a0))
{
    if (++g_commands > k_commands_max)
        qz::fatal("road schedule: %u commands in one step without a wait (at $%06X)", k_commands_max,
                  *a0 & 0xFFFFFF);
    *d4 = (*d4 & 0xFFFFFF00u) | mem_read8(*a0);
    *d1 = mem_read8(*a0 + 1);
    *a0 += 2;
    set_low(*d0, u16((u16(*d4) * 2) & 0x1E));
    qz::flow::jump(k_cmd_table + u16(*d0));
}

// The command table: one entry per command number.
QZ_ROUTINE(0x03DD32, Boss_Moltrip_RoadCmdTbl, ()) { qz::flow::jump(0x03DCCE); }
QZ_ROUTINE(0x03DD34, Boss_Moltrip_RoadCmdTbl_Wait, ()) { qz::flow::jump(0x03DCDC); }
QZ_ROUTINE(0x03DD36, Boss_Moltrip_RoadCmdTbl_Goto, ()) { qz::flow::jump(0x03DD02); }
QZ_ROUTINE(0x03DD38, Boss_Moltrip_RoadCmdTbl_Gosub, ()) { qz::flow::jump(0x03DCF4); }
QZ_ROUTINE(0x03DD3A, Boss_Moltrip_RoadCmdTbl_Return, ()) { qz::flow::jump(0x03DD0E); }
QZ_ROUTINE(0x03DD3C, Boss_Moltrip_RoadCmdTbl_SetLoop, ()) { qz::flow::jump(0x03DCE6); }
QZ_ROUTINE(0x03DD3E, Boss_Moltrip_RoadCmdTbl_Loop, ()) { qz::flow::jump(0x03DCEC); }
QZ_ROUTINE(0x03DD40, Boss_Moltrip_RoadCmdTbl_Random, ()) { qz::flow::jump(0x03DD1E); }
QZ_ROUTINE(0x03DD42, Boss_Moltrip_RoadCmdTbl_Spawn0, ()) { qz::flow::jump(0x03DD52); }
QZ_ROUTINE(0x03DD44, Boss_Moltrip_RoadCmdTbl_Spawn1, ()) { qz::flow::jump(0x03DD5A); }
QZ_ROUTINE(0x03DD46, Boss_Moltrip_RoadCmdTbl_Spawn2, ()) { qz::flow::jump(0x03DD62); }
QZ_ROUTINE(0x03DD48, Boss_Moltrip_RoadCmdTbl_Spawn3, ()) { qz::flow::jump(0x03DD6A); }
QZ_ROUTINE(0x03DD4A, Boss_Moltrip_RoadCmdTbl_Spawn4, ()) { qz::flow::jump(0x03DD72); }
QZ_ROUTINE(0x03DD4C, Boss_Moltrip_RoadCmdTbl_Spawn5, ()) { qz::flow::jump(0x03DD7A); }
QZ_ROUTINE(0x03DD4E, Boss_Moltrip_RoadCmdTbl_Spawn6, ()) { qz::flow::jump(0x03DD82); }
QZ_ROUTINE(0x03DD50, Boss_Moltrip_RoadCmdTbl_Spawn7, ()) { qz::flow::jump(0x03DD8A); }

// The schedule stops; later steps find no pointer.
QZ_ROUTINE(0x03DCCE, Boss_Moltrip_RoadCmdEnd, (Vm2Block* a4, qz::Flags* cc))
{
    RoadSchedDepth() = 0;
    RoadSchedWaitWord() = 0;
    a4->coroutine[2] = 0;
    cc->n = cc->v = cc->c = false;
    cc->z = true;
    end_of_step();
}

// Not counted now: the next command runs at the (B + 1)-th step.
QZ_ROUTINE(0x03DCDC, Boss_Moltrip_RoadCmdWait, (u8 d1, u32 a0, Vm2Block* a4))
{
    RoadSchedWait() = d1;
    a4->coroutine[2] = a0;
    end_of_step();
}

QZ_ROUTINE(0x03DCE6, Boss_Moltrip_RoadCmdSetLoop, (u8 d1))
{
    RoadSchedLoop() = d1;
    qz::flow::jump(k_cmd_next);
}

// Jumps back while the count before this pass was above 1 (signed).
QZ_ROUTINE(0x03DCEC, Boss_Moltrip_RoadCmdLoop, ())
{
    const u8 old = RoadSchedLoop();
    RoadSchedLoop() = u8(old - 1);
    qz::flow::jump(s8(old) > 1 ? k_cmd_goto : k_cmd_next);
}

// The address after the Gosub goes into the next return slot.
QZ_ROUTINE(0x03DCF4, Boss_Moltrip_RoadCmdGosub, (u32* a0, u32* a1))
{
    const u16 depth = RoadSchedDepth();
    if (depth >= k_road_sched_depth_max)
        qz::fatal("road schedule: a Gosub nested deeper than two levels (at $%06X)", (*a0 - 2) & 0xFFFFFF);
    *a1 = 0xFFFF0000u | u16(k_road_sched_stack + depth);
    RoadSchedDepth() = u16(depth + 4);
    mem_write32(*a1, *a0);
    qz::flow::jump(k_cmd_goto);
}

// The offset's bits 11-8 are the signed nibble A, bits 7-0 the operand;
// the target is the command's own address plus the offset.
QZ_ROUTINE(0x03DD02, Boss_Moltrip_RoadCmdGoto, (u8 d1, u32* d4, u32* a0))
{
    const u16 high = u16(u16(s16(s8(u8(*d4)) >> 4)) << 8);
    set_low(*d4, u16(high | d1));
    *a0 = *a0 + u32(s32(s16(*d4))) - 2;
    qz::flow::jump(k_cmd_next);
}

QZ_ROUTINE(0x03DD0E, Boss_Moltrip_RoadCmdReturn, (u32* a0))
{
    const u16 depth = RoadSchedDepth();
    if (depth < 4 || depth > k_road_sched_depth_max)
        qz::fatal("road schedule: a Return without a Gosub (at $%06X)", (*a0 - 2) & 0xFFFFFF);
    RoadSchedDepth() = u16(depth - 4);
    *a0 = mem_read32(0xFFFF0000u | u16(k_road_sched_stack + depth - 4));
    qz::flow::jump(k_cmd_next);
}

// One of B relative words behind the command, i = (r x B) >> 16; each
// word is taken from its own address.
QZ_ROUTINE(0x03DD1E, Boss_Moltrip_RoadCmdRandom, (u32* d0, u32* d1, u32* a0))
{
    if (s8(u8(*d1)) < 0)
        qz::fatal("road schedule: a Random of %u entries (at most 127; at $%06X)", unsigned(u8(*d1)),
                  (*a0 - 2) & 0xFFFFFF);
    *d0 = Rand_Next();
    set_low(*d1, u16(s16(s8(u8(*d1)))));
    *d1 = u32(u16(*d0)) * u16(*d1);
    *d1 = m68k::swap(*d1);
    set_low(*d1, u16(*d1 * 2));
    *a0 += u32(s32(s16(*d1)));
    *a0 += u32(s32(s16(mem_read16(*a0))));
    qz::flow::jump(k_cmd_next);
}

// The spawn commands: A1 = the piece's spawn routine.
QZ_ROUTINE(0x03DD52, Boss_Moltrip_RoadCmdSpawn0, (u32* a1)) { spawn_with(a1, 0x03FB0E); }
QZ_ROUTINE(0x03DD5A, Boss_Moltrip_RoadCmdSpawn1, (u32* a1)) { spawn_with(a1, 0x03FB24); }
QZ_ROUTINE(0x03DD62, Boss_Moltrip_RoadCmdSpawn2, (u32* a1)) { spawn_with(a1, 0x03FBC2); }
QZ_ROUTINE(0x03DD6A, Boss_Moltrip_RoadCmdSpawn3, (u32* a1)) { spawn_with(a1, 0x03FD9C); }
QZ_ROUTINE(0x03DD72, Boss_Moltrip_RoadCmdSpawn4, (u32* a1)) { spawn_with(a1, 0x03FDC2); }
QZ_ROUTINE(0x03DD7A, Boss_Moltrip_RoadCmdSpawn5, (u32* a1)) { spawn_with(a1, 0x03FC60); }
QZ_ROUTINE(0x03DD82, Boss_Moltrip_RoadCmdSpawn6, (u32* a1)) { spawn_with(a1, 0x03FCFE); }
QZ_ROUTINE(0x03DD8A, Boss_Moltrip_RoadCmdSpawn7, (u32* a1)) { spawn_with(a1, 0x03FAF8); }

// Lane A (1-15) at X = 56 A - 28, or for A = 0 one of the seven lanes at
// random; the piece is placed, and the wait B is counted at once, so B = 0
// runs the next command in the same step. The spawn hands A6 back: the
// schedule's actor stays in A6 here.
QZ_ROUTINE(0x03DD90, Boss_Moltrip_RoadCmdSpawnInLane,
           (u32* d0, u16* d1, u32* d4, u16 d5, u32* d7, u32 a0, u32 a1, Vm2Block* a4, u32 a6))
{
    RoadSchedWait() = u8(*d1);
    a4->coroutine[2] = a0;
    const u16 a = u16(u16(*d4) & 0xF0);
    if (a != 0) {
        set_low(*d0, u16(a / 2));
        set_low(*d4, u16(a * 4 - a / 2 - k_lane_half));
    } else {
        *d0 = k_lanes;
        Rand_Below(d0);
        const u32 r = *d0;
        *d0 = 8 * r;
        set_low(*d4, u16(k_lane_width * r + k_lane_half));
    }
    u32 piece = a6;
    RoadSpawnerFn(a1, d0, d1, u16(*d4), d5, d7, a4, &piece);
    qz::flow::jump(k_count_wait);
}
