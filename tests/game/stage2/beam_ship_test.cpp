// The beam ship's natives: the two-actor spawn and its rollback on a short
// pool, the beam's on and off coroutines, the radius object's one nested
// turn with the ship's registers and yield mark kept, the bolts' branch by
// heading, the script natives' cells and continuations, and the aimed shot.
#include <gtest/gtest.h>

#include <vector>

#include "game/actors/actors.h"
#include "qz_routines.h"
#include "tests/game/stage2/pool_kit.h"
#include "tests/support/vm2_fixture.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_spawn = 0x029250, k_beam_on = 0x029488, k_beam_off = 0x02949E,
                        k_run_radius = 0x029572, k_bolt_frame = 0x029882, k_spawn_unlinked = 0x008F24;
constexpr std::uint32_t k_yield_sp = 0xFFFFDEC2, k_marker_sp = 0x00ABCDEF;
constexpr std::uint32_t k_look_op = k_vm2_free_op + 0x20;

struct RadiusTurn {
    std::uint32_t obj;
    std::int16_t target_x;
};
std::vector<RadiusTurn> g_turns;

class BeamShipSpawn : public GameTest {};

// Enough blocks for both actors: the radius object unlinked with its
// script, the ship linked with its own, each naming the other.
TEST_F(BeamShipSpawn, TwoActorsLinkedToEachOther)
{
    flight_pool(ram, 8);
    Cpu in;
    in.d[4] = 370, in.d[5] = 112;
    const RunResult r = run(k_spawn, in);
    EXPECT_EQ(r.cpu.d[0], 0u);
    const std::uint32_t ship = r.cpu.a[6];
    const std::uint32_t radius = ram.get32(ship + 34);
    EXPECT_EQ(ram.get32(radius + 30), ship);
    EXPECT_EQ(r.cpu.a[4], 0xFF0000u | ram.get16(ship + 10));
    EXPECT_EQ(ram.get32(r.cpu.a[4] + 42), 0x02DF94u);
    EXPECT_EQ(ram.get32((0xFF0000u | ram.get16(radius + 10)) + 42), 0x029598u);
    EXPECT_EQ(ram.get16(radius + 4), 0);  // never linked
    EXPECT_NE(ram.get16(ship + 4), 0);
    EXPECT_EQ(ram.get16(ship + 62), 370);
    EXPECT_EQ(ram.get16(radius + 66), 112);
}

// A pool that holds only the radius object: it goes back, D0 reports the
// failure, and its four blocks are free again for the next spawn.
TEST_F(BeamShipSpawn, ShortPoolLeavesNoHalfBoss)
{
    for (int free : {4, 3}) {
        SCOPED_TRACE(free);
        flight_pool(ram, free);
        const RunResult r = run(k_spawn);
        EXPECT_NE(r.cpu.d[0], 0u);
        Cpu again;
        again.a[0] = 0x0007D2, again.d[7] = 4;
        EXPECT_EQ(run(k_spawn_unlinked, again).cpu.d[0], free == 4 ? 0u : 0xFFFFFFFFu);
    }
}

class BeamShip : public Vm2Test {
protected:
    void SetUp() override
    {
        Vm2Test::SetUp();
        g_turns.clear();
    }
    Cpu ship_cpu() const
    {
        Cpu in = actor_cpu();
        in.a[0] = 0xA0A0A0A0, in.a[1] = 0xA1A1A1A1, in.a[2] = 0x0002A2A2;
        in.a[4] = actor.block;
        in.d[3] = 0xD3D3D3D3;
        return in;
    }
};

}  // namespace

// The shot's heading and effect start, as the scripts' neighbours.
QZ_ROUTINE(0x014EC6, Mot_Atan2, (u32* d0, u32* d1, u32* d2))
{
    (void)d0, (void)d1;
    *d2 = 100;
}
Cpu g_fx_entry;
QZ_ROUTINE(0x0091F0, Fx_RunScriptArg,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7;
    (void)a0, (void)a1, (void)a2, (void)a3, (void)a4, (void)a5, (void)a6;
    g_fx_entry = cpu_now();
}

// The radius object's script: note the turn, then yield to start over.
QZ_ROUTINE(0x000120, T_RadiusLook, (u32* a2, u32 a3, u32 a6))
{
    g_turns.push_back({a6, std::int16_t(mem_read16(a3 + 20))});
    vm2_dispatch(a2);
}

namespace {

TEST_F(BeamShip, RadiusObjectRunsOneTurnTowardTheWantedRadius)
{
    const Vm2Actor radius = vm2_actor(1);
    plant_vm2_actor(radius);
    const std::uint32_t at = k_script_rom + 0x40;
    script(at, {std::uint16_t(k_look_op), op2::yield_goto, rel(at + 4, at)});
    ram.put32(radius.block + 42, at);
    ram.put32(actor.obj + 34, radius.obj);
    ram.put16(actor.block + 34, 45);
    ram.put32(k_yield_sp, k_marker_sp);
    const Cpu in = ship_cpu();
    for (int call = 1; call <= 2; ++call) {
        const RunResult r = run(k_run_radius, in);
        ASSERT_EQ(g_turns.size(), std::size_t(call));
        EXPECT_EQ(g_turns.back().obj, radius.obj);
        EXPECT_EQ(g_turns.back().target_x, 45);
        EXPECT_EQ(ram.get32(k_yield_sp), k_marker_sp);
        for (int k : {0, 1, 2, 4, 5, 6, 7}) EXPECT_EQ(r.cpu.a[k], in.a[k]) << "A" << k;
    }
}

TEST_F(BeamShip, BeamOnAndOff)
{
    const std::uint32_t inline_at = 0xFFFF9100;
    ram.put16(inline_at, 30).put16(inline_at + 2, 0x0ABC);
    Cpu in = ship_cpu();
    in.a[2] = inline_at;
    const RunResult r = run(k_beam_on, in);
    EXPECT_EQ(r.cpu.a[2], inline_at + 4);
    EXPECT_EQ(ram.get16(actor.block + 34), 30);
    EXPECT_EQ(ram.get16(0xFFE110), 0x0ABC);
    EXPECT_EQ(ram.get8(0xFFF4CE), 0xFF);
    EXPECT_EQ(ram.get32(actor.block + 60), 0x0294A8u);
    run(k_beam_off, in);
    EXPECT_EQ(ram.get32(actor.block + 60), 0x0294ECu);
}

// The whole part of the heading, even, against 524, 516, 508 and 500; the
// branch's word holds its offset from itself.
TEST_F(BeamShip, BoltBranchesByHeading)
{
    struct Case {
        std::uint16_t heading;
        int branch;
    };
    const Case cases[] = {{512, 2}, {525, 1}, {526, 0}, {0, 4}, {501, 4}, {502, 3}};
    const std::uint32_t words = 0xFFFF9200;
    for (int k = 0; k < 5; ++k) ram.put16(words + 2 * k, std::uint16_t(0x40 * (k + 1) - 0x100));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        ram.put16(actor.obj + 42, c.heading);
        ram.put16(actor.obj + 44, 0xFFFF);  // the fraction is not looked at
        Cpu in;
        in.a[6] = actor.obj, in.a[4] = words;
        const RunResult r = run(k_bolt_frame, in);
        const int k = c.branch;
        EXPECT_EQ(r.cpu.a[4], std::uint32_t(words + 2 * k + 0x40 * (k + 1) - 0x100));
        EXPECT_EQ(std::uint16_t(r.cpu.d[0]), c.heading & 0x3FE);
    }
}

struct Continues {
    std::uint32_t native, next;
};

// The natives that go on with the calling actor's script behind them: the
// triangle's points and the radius cell from the actor's whole pixels, and
// the death disc's start on the ship and its radius object.
TEST_F(BeamShip, ScriptNativesSetTheirCellsAndGoOn)
{
    const Vm2Actor radius = vm2_actor(1);
    plant_vm2_actor(radius);
    ram.put32(actor.obj + 34, radius.obj);
    const Continues cases[] = {{0x02951E, 0x02952E}, {0x029566, 0x029572}, {0x0295BC, 0x0295C6},
                               {0x029636, 0x029640}, {0x029644, 0x02964C}, {0x029432, 0x029454}};
    for (const Continues& c : cases) {
        SCOPED_TRACE(c.native);
        ram.put16(actor.obj + 62, 33).put16(actor.obj + 64, 0x8000);
        ram.put16(actor.obj + 66, 80);
        ram.put16(0xFFE5F6, 7);
        ram.put32(0xFFE5F8, 0).put32(0xFFE5FC, 0);
        const bool into_radius_turn = c.next == 0x029572;
        const RunResult r = run(c.native, ship_cpu(), stop_at(into_radius_turn ? c.next : 0x0007FE));
        ASSERT_EQ(r.end, End::address);
        if (!into_radius_turn) {
            EXPECT_EQ(ram.get32(r.cpu.a[7]), c.next);
        }
        const std::uint16_t want_radius = c.native == 0x0295BC || c.native == 0x029636 ? 33
                                          : c.native == 0x029644                       ? 0
                                                                                       : 7;
        EXPECT_EQ(ram.get16(0xFFE5F6), want_radius);
        EXPECT_EQ(ram.get32(0xFFE5F8), c.native == 0x029566 ? 33u << 16 | 80 : 0u);
        EXPECT_EQ(ram.get32(0xFFE5FC), c.native == 0x02951E ? 33u << 16 | 80 : 0u);
    }
    // The death disc's start: white beam, the radius object's death script.
    EXPECT_EQ(ram.get16(0xFFE110), 0x0EEE);
    EXPECT_EQ(ram.get8(0xFFF4CE), 0xFF);
    EXPECT_EQ(ram.get8(0xFFF596), 0xFF);
    EXPECT_EQ(ram.get32(radius.block + 42), 0x0295D4u);
}

// A shot 24 px left of the actor, its heading toward the saved position
// turned by the inline word, the effect script's long left for the starter.
TEST_F(BeamShip, FireAtSpotAimsFromTheActor)
{
    const std::uint32_t inline_at = 0xFFFF9100;
    ram.put16(inline_at, 12).put32(inline_at + 2, 0x00061234);
    ram.put32(actor.obj + 62, 0x00648000).put32(actor.obj + 66, 0x00320000);
    ram.put32(actor.obj + 70, 0x00A00000).put32(actor.obj + 74, 0x00320000);
    Cpu in = ship_cpu();
    in.a[2] = inline_at;
    run(0x029534, in);
    EXPECT_EQ(std::uint16_t(g_fx_entry.d[0]), 60);
    EXPECT_EQ(std::uint16_t(g_fx_entry.d[1]), 0);
    EXPECT_EQ(g_fx_entry.d[2], 0u);
    EXPECT_EQ(g_fx_entry.d[3], 112u << 16 | 0xD3D3);
    EXPECT_EQ(g_fx_entry.d[4], 0x004C8000u);
    EXPECT_EQ(g_fx_entry.d[5], 0x00320000u);
    EXPECT_EQ(g_fx_entry.a[2], inline_at + 2);
}

}  // namespace
