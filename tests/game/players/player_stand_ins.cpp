#include "tests/game/players/player_stand_ins.h"

#include <cstddef>

#include "game/actors/actors.h"
#include "game/players/players.h"
#include "qz_routines.h"
#include "runtime/flow.h"

namespace vt::test {

std::vector<Seen> g_seen;
std::function<void()> g_turn;
std::uint32_t g_fx_regs[4];

std::vector<std::uint16_t> g_rand_words, g_rand_below, g_rand_signed;
std::vector<Cpu> g_fx_runs;
bool g_pool_full = false;

void reset_stand_ins()
{
    g_seen.clear();
    g_turn = nullptr;
    g_rand_words.clear();
    g_rand_below.clear();
    g_rand_signed.clear();
    g_fx_runs.clear();
    g_pool_full = false;
    // The effect registers are zeroed as well, since they are only overwritten when an effect
    // runs.
    for (std::uint32_t& r : g_fx_regs) r = 0;
}

}  // namespace vt::test

using vt::test::g_seen;

// The joiner's panel noted; A1 = the other record.
QZ_ROUTINE_R(0x011100, HUD_PlayerJoined, (u32 a0), u32, a1)
{
    g_seen.push_back({"joined", a0});
    return other_player_rec(a0);
}

QZ_ROUTINE(0x0007D2, VM2_RunObject,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, const Vm2Obj* a6))
{
    // A7 is noted before anything else, because the header promises that g_turn runs after
    // Vm2YieldSP is set and A3-A5 are loaded.
    Vm2YieldSP() = qz::flow::stack_pointer();
    *a3 = vm2_handle(a6->motion);
    *a4 = vm2_handle(a6->block);
    *a5 = vm2_handle(a6->sprite);
    // This reads the resume cell through the A4 just loaded, so it has to follow the handle loads.
    g_seen.push_back({"turn", vm2_cell<u32>(*a4, offsetof(Vm2Block, resume))});
    // The marker value makes any caller that reads one of these registers after the turn show up
    // in its results.
    for (u32* r : {d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2}) *r = 0x7E7E7E7E;
    if (vt::test::g_turn) {
        // A6 is copied into the shared register file because g_turn takes no arguments and finds
        // the object there.
        qz::flow::g_regs.a[6] = qz::addr(a6);
        vt::test::g_turn();
        return;
    }
    Vm2Obj* obj = const_cast<Vm2Obj*>(a6);
    // The additions wrap at 16 bits; for example, x = 0xFFFE becomes 0x0003.
    obj->x = u16(obj->x + 5);
    obj->y = u16(obj->y + 1);
}

QZ_ROUTINE(0x0009C4, Obj_ReleaseFrames, (u32* d0, u32* d2, u32* d7, u32* a0, u32* a1, u32 a5))
{
    g_seen.push_back({"frames", a5});
    for (u32* r : {d0, d2, d7, a0, a1}) *r = 0xF0F0F0F0;
}

QZ_ROUTINE(0x00385A, Obj_SetBodyBoxes,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32 a4, [[maybe_unused]] u32 a6))
{
    // Only D7's low word is noted, and it is noted before D7 is overwritten with the marker.
    g_seen.push_back({"body", u16(*d7)});
    g_seen.push_back({"body a4", a4});
    for (u32* r : {d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2}) *r = 0xB0B0B0B0;
}

QZ_ROUTINE(0x003798, Obj_SetAttackBoxes,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, [[maybe_unused]] u32 a4, [[maybe_unused]] u32 a6, qz::Flags* cc))
{
    g_seen.push_back({"attack", u16(*d7)});
    for (u32* r : {d0, d1, d2, d3, d4, d5, d6, d7, a0, a1, a2}) *r = 0xC0C0C0C0;
    *cc = {};
}

// The script goes on at the return address, which is taken off the stack.
QZ_ROUTINE(0x0007FE, VM2_Enter, (u32* a2, [[maybe_unused]] u32* a0))
{
    *a2 = qz::flow::return_address();
    // The return address is dropped after it is read, so control continues in the script rather
    // than returning to the caller.
    qz::flow::drop_return();
    g_seen.push_back({"enter", *a2});
}

// As the sound requests answer: D0.w = $FFFF for effect 0 (no effect),
// else D0 = the effect's priority.
QZ_ROUTINE(0x1E5F88, Snd_PlaySfx, (u32* d0))
{
    g_seen.push_back({"sfx", u16(*d0)});
    *d0 = u16(*d0) == 0 ? (*d0 | 0xFFFF) : 3;
}

// The out panel noted; A1 = the other record.
QZ_ROUTINE_R(0x011140, HUD_PlayerOut, (u32 a0), u32, a1)
{
    g_seen.push_back({"out", a0});
    return other_player_rec(a0);
}

// --- weapons and pickups ---

namespace {

// Stand-ins keep their routines' bindings as the game writes them.
template <class... T>
void unused(T...)
{
}

// This pops the front of the queue, so draws come out in the order the test listed them, and it
// gives 0 once the queue is empty.
std::uint16_t next_of(std::vector<std::uint16_t>& list)
{
    if (list.empty()) return 0;
    const std::uint16_t v = list.front();
    list.erase(list.begin());
    return v;
}

void spawned(const char* what, u32 a2, u16 d4, u16 d5, u32* d0, u32* a3, u32* a4, u32* a5, u32* a6)
{
    g_seen.push_back({what, a2});
    // D4 goes in the high half and D5 in the low half; D4 = $0140 with D5 = $0020 is noted as
    // 0x01400020.
    g_seen.push_back({"at", u32(d4) << 16 | d5});
    *d0 = 0;
    *a3 = vt::test::k_spawned_motion;
    *a4 = vt::test::k_spawned_state;
    *a5 = vt::test::k_spawned_sprite;
    *a6 = vt::test::k_spawned_obj;
}

}  // namespace

QZ_ROUTINE_R_NZ(0x00995A, Rand_Next, (), u32, d0)
{
    g_seen.push_back({"rand", 0});
    // The word is sign-extended, so a queued 0xFFFE gives D0 = 0xFFFFFFFE.
    return u32(s32(s16(next_of(vt::test::g_rand_words))));
}

QZ_ROUTINE(0x00998E, Rand_Below, (u32* d0))
{
    // The result is zero-extended and replaces the whole of D0, so the high word of the caller's
    // D0 is cleared.
    g_seen.push_back({"rand below", u16(*d0)});
    *d0 = next_of(vt::test::g_rand_below);
}

QZ_ROUTINE(0x009982, Rand_Signed, (u32* d0))
{
    g_seen.push_back({"rand signed", u16(*d0)});
    *d0 = u32(s32(s16(next_of(vt::test::g_rand_signed))));
}

QZ_ROUTINE(0x007EF6, Spr_ChangeFrame,
           ([[maybe_unused]] u32* d0, u16* d1, [[maybe_unused]] u32* d2, [[maybe_unused]] u32* d3,
            [[maybe_unused]] u32* a0, [[maybe_unused]] u32* a1))
{
    g_seen.push_back({"change", *d1});
}

QZ_ROUTINE(0x008000, Spr_ReleaseFrame, ([[maybe_unused]] u16* d0, u16* d2, [[maybe_unused]] u32* a0))
{
    g_seen.push_back({"release", *d2});
}

QZ_ROUTINE(0x0053BA, VM4_Next, (u32* a4, [[maybe_unused]] u32* a0))
{
    vt::test::g_fx_runs.push_back(vt::test::cpu_now());
    g_seen.push_back({"vm4", *a4});
}

QZ_ROUTINE(0x0091F2, Fx_RunScript,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    unused(d0, d1, d2, d3, d4, d5, d6, d7, a1, a2, a3, a4, a5, a6);
    vt::test::g_fx_runs.push_back(vt::test::cpu_now());
    g_seen.push_back({"fx", *a0});
    const std::uint32_t regs[] = {*d2, *d3, *d4, *d5};
    // Each effect run overwrites these values, so after several runs only the last run's D2-D5
    // remain.
    for (int k = 0; k < 4; ++k) vt::test::g_fx_regs[k] = regs[k];
}

// Noted with the A4 it finds (the block the drop's script runs on).
QZ_ROUTINE(0x00923C, Fx_RunScriptNoParent, (u32* a6))
{
    unused(a6);
    vt::test::g_fx_runs.push_back(vt::test::cpu_now());
    // A4 is not a parameter of this routine, so it is read from the shared register file.
    g_seen.push_back({"fx no parent", qz::flow::g_regs.a[4]});
}

QZ_ROUTINE(0x008DB6, Obj_SpawnEnemy,
           (u32* d0, [[maybe_unused]] u16* d1, u16 d4, u16 d5, [[maybe_unused]] u32* d7, [[maybe_unused]] u32* a0,
            u32 a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    // With a full pool, D0 is set to -1, nothing is noted, and A3-A6 keep the caller's values.
    if (vt::test::g_pool_full) {
        *d0 = 0xFFFFFFFF;
        return;
    }
    spawned("spawn enemy", a2, d4, d5, d0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x008DD0, Obj_SpawnEnemyOrQuit,
           (u32* d0, [[maybe_unused]] u16* d1, u16 d4, u16 d5, [[maybe_unused]] u32* d7, [[maybe_unused]] u32* a0,
            u32 a2, u32* a3, u32* a4, u32* a5, u32* a6, [[maybe_unused]] qz::Flags* cc))
{
    // Dropping the return address makes this routine's return skip its caller entirely.
    if (vt::test::g_pool_full) return qz::flow::drop_return();
    spawned("spawn enemy or quit", a2, d4, d5, d0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x008E72, Obj_SpawnBossOrQuit,
           (u32* d0, [[maybe_unused]] u16* d1, u16 d4, u16 d5, [[maybe_unused]] u32* d7, [[maybe_unused]] u32* a0,
            u32 a2, u32* a3, u32* a4, u32* a5, u32* a6, [[maybe_unused]] qz::Flags* cc))
{
    if (vt::test::g_pool_full) return qz::flow::drop_return();
    spawned("spawn boss or quit", a2, d4, d5, d0, a3, a4, a5, a6);
}

QZ_ROUTINE(0x008CF2, Hitbox_DamageAllEnemies, (u16 d0, u16 d1, [[maybe_unused]] qz::Flags* cc))
{
    g_seen.push_back({"damage all", d0});
    g_seen.push_back({"attacker", d1});
}
