// The deck boss's natives: the hull's tilt transform and the points and
// effects placed through it, the hull's move with its turrets' nested
// turns, the coroutine setters, the explosion ramp, the fight's flags and
// floor waits, and the turrets' loss bits.
#include <gtest/gtest.h>

#include <vector>

#include "game/actors/actors.h"
#include "qz_routines.h"
#include "tests/support/vm2_fixture.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_tilt = 0x0260F2, k_place = 0x0260DC, k_fx_at = 0x025E4C, k_move = 0x026070,
                        k_ramp = 0x025D6E, k_destroyed = 0x026212, k_vm2_enter = 0x0007FE;
constexpr std::uint32_t k_slope = 0xFFFFF4FA, k_pivot_x = 0xFFFFF5A6, k_pivot_y = 0xFFFFF5AA,
                        k_drift_speed = 0xFFFFF5B0, k_upper_x = 0xFFFFF5B4, k_upper_y = 0xFFFFF5B8,
                        k_turrets_down = 0xFFFFF5F2, k_fight = 0xFFFFF5F4, k_tilt_allowed = 0xFFFFF5F6,
                        k_wreck = 0xFFFFF5F7, k_yield_sp = 0xFFFFDEC2, k_marker_sp = 0x00ABCDEF;
constexpr std::uint32_t k_words = 0xFFFF0100;

struct FxArg {
    int count = 0;
    std::uint32_t a2, d2, d3, d4, d5;
} g_fx;

std::vector<std::uint32_t> g_turns;  // the turrets whose turns ran, in order

// The hull at (100.0, -100.0) over a pivot at 168.0 and the floor at 196.0.
void plant_deck(Ram& ram, std::uint16_t slope)
{
    ram.put16(k_slope, slope);
    ram.put32(k_upper_x, 100u << 16).put32(k_upper_y, std::uint32_t(-100) << 16);
    ram.put32(k_pivot_x, 168u << 16).put32(k_pivot_y, 196u << 16);
}

}  // namespace

QZ_ROUTINE(0x0091F0, Fx_RunScriptArg,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d6, (void)d7, (void)a1, (void)a3, (void)a4, (void)a5, (void)a6;
    *a0 = mem_read32(*a2);
    g_fx = {g_fx.count + 1, *a2, *d2, *d3, *d4, *d5};
    *a2 += 4;
}

// The turrets' script operation: notes the turn, then the script yields.
QZ_ROUTINE(0x000100, T_DeckTurretTurn, (u32* a2, u32 a6))
{
    g_turns.push_back(a6);
    vm2_dispatch(a2);
}

namespace {

class DeckBoss : public Vm2Test {
protected:
    void SetUp() override
    {
        Vm2Test::SetUp();
        g_fx = {};
        g_turns.clear();
    }
    // The actor's registers as its script's natives get them.
    Cpu blocks_cpu() const
    {
        Cpu c;
        c.a[3] = actor.motion;
        c.a[4] = actor.block;
        c.a[5] = actor.sprite;
        c.a[6] = actor.obj;
        return c;
    }
};

// Hull (100, -100), pivot 168, floor 196, point (16, 8): U = -52, V = -288.
TEST_F(DeckBoss, TheTiltTurnsAHullPointAboutThePivotBySlope)
{
    struct Case {
        std::uint16_t slope;
        std::uint32_t d3;
        std::int16_t x, y;
    } cases[] = {{0x1800, 0x007F0000, 144, -97}, {0xE800, 0x00490000, 87, -85}, {0, 0x00640000, 116, -92}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slope);
        plant_deck(ram, c.slope);
        Cpu in;
        in.d[0] = 0xDDDD0010;
        in.d[1] = 0xDDDD0008;
        const RunResult r = run(k_tilt, in);
        EXPECT_EQ(r.cpu.d[2] & 0xFFFF, c.slope);
        EXPECT_EQ(r.cpu.d[3], c.d3);
        EXPECT_EQ(std::int16_t(r.cpu.d[4]), c.x);
        EXPECT_EQ(std::int16_t(r.cpu.d[5]), c.y);
    }
}

// The same point as an actor's offset (variables 1, 2) and as an effect's
// inline operands: whole pixels only for the actor, a 16.16 position and
// cleared D2/D3 for the effect, which reads the long after the offset.
TEST_F(DeckBoss, PlacedActorsAndEffectsStandAtTheTiltedPoint)
{
    plant_deck(ram, 0x1800);
    ram.put16(actor.block + 36, 16).put16(actor.block + 38, 8);
    ram.put32(actor.obj + 62, 0x11112222).put32(actor.obj + 66, 0x33334444);
    Cpu in = blocks_cpu();
    const RunResult placed = run(k_place, in);
    EXPECT_EQ(placed.cpu.d[0] & 0xFFFF, 16u);
    EXPECT_EQ(placed.cpu.d[1] & 0xFFFF, 8u);
    EXPECT_EQ(ram.get32(actor.obj + 62), 144u << 16 | 0x2222);
    EXPECT_EQ(ram.get32(actor.obj + 66), std::uint32_t(std::uint16_t(-97)) << 16 | 0x4444);

    ram.put16(k_words, 16).put16(k_words + 2, 8).put32(k_words + 4, 0x00012345);
    in.a[2] = k_words;
    in.d[2] = in.d[3] = 0xFFFFFFFF;
    const RunResult r = run(k_fx_at, in);
    ASSERT_EQ(g_fx.count, 1);
    EXPECT_EQ(g_fx.a2, k_words + 4);
    EXPECT_EQ(r.cpu.a[0], 0x00012345u);
    EXPECT_EQ(r.cpu.a[2], k_words + 8);
    EXPECT_EQ(g_fx.d2, 0u);
    EXPECT_EQ(g_fx.d3, 0u);
    EXPECT_EQ(g_fx.d4 >> 16, 144u);
    EXPECT_EQ(g_fx.d5 >> 16, std::uint16_t(-97));
}

// The hull (actor 0) with turrets of actors 1-4, each yielding at once.
TEST_F(DeckBoss, TheHullRisesWithTheDriftAndRunsItsTurretsOnceInOrder)
{
    struct Case {
        std::uint32_t drift, y_in, y_out;
    } cases[] = {{0, 0xFF9C8000, 0xFF9C8000},
                 {0x00030000, 0xFF9C8000, 0xFF9C8000 - 0x24000},
                 {0x00030000, 0xFE0D0000, 0xFE0C0000},
                 {0xFFFD0000, 0xFF9C8000, 0xFF9C8000 + 0x24000}};
    const std::uint32_t script = k_script_rom;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.drift << " " << c.y_in);
        SetUp();
        Vm2Test::script(script, {std::uint16_t(k_vm2_free_op), op2::yield_goto, rel(script + 4, script)});
        std::vector<std::uint32_t> turrets;
        for (int n = 1; n <= 4; ++n) {
            const Vm2Actor t = vm2_actor(n);
            plant_vm2_actor(t);
            ram.put32(t.block + 42, script);
            ram.put16(actor.obj + 30 + 2 * std::uint32_t(n - 1), std::uint16_t(t.obj));
            turrets.push_back(t.obj);
        }
        ram.put32(k_drift_speed, c.drift);
        ram.put32(actor.obj + 62, 0x00461234).put32(actor.obj + 66, c.y_in);
        ram.put32(k_upper_x, 0x0000AAAA).put32(k_upper_y, 0x0000BBBB);
        ram.put32(k_yield_sp, k_marker_sp);
        Cpu in = blocks_cpu();
        in.a[1] = 0xA1A1A1A1;
        in.a[2] = 0x0002A2A2;
        const RunResult r = run(k_move, in);
        EXPECT_EQ(ram.get32(actor.obj + 66), c.y_out);
        EXPECT_EQ(ram.get32(k_upper_x), 0x0046AAAAu);
        EXPECT_EQ(ram.get32(k_upper_y), (c.y_out & 0xFFFF0000) | 0xBBBB);
        EXPECT_EQ(g_turns, turrets);
        for (int k = 1; k <= 7; ++k) EXPECT_EQ(r.cpu.a[k], in.a[k]) << "A" << k;
        EXPECT_EQ(ram.get32(k_yield_sp), k_marker_sp);
    }
}

// Each setter writes the coroutine 0 of its own turret: the operand word's
// address plus the operand; A2 past the operand, N and Z from the address.
TEST_F(DeckBoss, CoroutineSettersPointTheirTurretAtTheOperandsTarget)
{
    const std::uint32_t setters[4] = {0x02604C, 0x026052, 0x026058, 0x02605E};
    const std::uint32_t operand = 0x060010;
    for (int k = 0; k < 4; ++k) {
        for (std::uint16_t offset : {std::uint16_t(0xFFFE), std::uint16_t(0), std::uint16_t(0x0100)}) {
            SCOPED_TRACE(testing::Message() << "turret " << k + 1 << " offset " << offset);
            SetUp();
            for (int n = 1; n <= 4; ++n) {
                const Vm2Actor t = vm2_actor(n);
                plant_vm2_actor(t);
                ram.put16(actor.obj + 30 + 2 * std::uint32_t(n - 1), std::uint16_t(t.obj));
            }
            script(operand, {offset});
            Cpu in = blocks_cpu();
            in.a[2] = operand;
            in.cc("XN-VC");
            const RunResult r = run(setters[k], in);
            const std::uint32_t target = operand + std::uint32_t(std::int32_t(std::int16_t(offset)));
            for (int n = 1; n <= 4; ++n)
                EXPECT_EQ(ram.get32(vm2_actor(n).block + 56), n == k + 1 ? target : k_vm2_idle) << n;
            Cpu want = in;
            want.a[1] = target;
            want.a[2] = operand + 2;
            want.cc("X----");
            EXPECT_TRUE(same_cpu(want, r.cpu));
        }
    }
}

// Once a frame from a standstill: due on the 32nd frame, never wrapping.
TEST_F(DeckBoss, TheExplosionRampFallsDueOnTheThirtySecondFrameAndHolds)
{
    std::vector<int> due;
    for (int frame = 1; frame <= 40; ++frame) {
        const RunResult r = run(k_ramp, blocks_cpu(), stop_at(k_vm2_enter));
        const std::uint32_t next = ram.get32(r.cpu.a[7]);
        ASSERT_TRUE(next == 0x025D94u || next == 0x025D8Eu) << std::hex << next;
        if (next == 0x025D94u) due.push_back(frame);
        EXPECT_EQ(r.cpu.d[0] & 0xFFFF, ram.get16(actor.block + 40));
    }
    ASSERT_FALSE(due.empty());
    EXPECT_EQ(due.front(), 32);
    EXPECT_EQ(ram.get16(actor.block + 40), 40 * 128);

    ram.put16(actor.block + 40, 0xFF90).put16(actor.block + 38, 0);
    run(k_ramp, blocks_cpu(), stop_at(k_vm2_enter));
    EXPECT_EQ(ram.get16(actor.block + 40), 0xFFFF);
    EXPECT_EQ(ram.get16(actor.block + 38), 0xFFFF);
}

// The natives that set or read the fight's cells, and the floor waits, with
// where each lets its script go on.
TEST_F(DeckBoss, FightNativesSetTheirCellsAndGoOnWhereTheyShould)
{
    struct Case {
        const char* name;
        std::uint32_t routine, drift, next;
        std::uint8_t fight, tilt, wreck;
    } cases[] = {
        {"start fight", 0x025C2C, 0, 0x025C38, 0xFF, 0xFF, 0},
        {"end player tilts", 0x025D2A, 0, 0x025D32, 0x11, 0, 0},
        {"show wreck", 0x025DD8, 0, 0x025DE0, 0x11, 0x11, 0xFF},
        {"still: still", 0x025D00, 0, 0x025D0A, 0x11, 0x11, 0},
        {"still: moving", 0x025D00, 0xFFFF8000, 0x025D18, 0x11, 0x11, 0},
        {"turn: moving", 0x025D0E, 1, 0x025D1E, 0x11, 0x11, 0},
        {"turn: still", 0x025D0E, 0, 0x025D18, 0x11, 0x11, 0},
        {"explosion due", 0x025D90, 0, 0x025D94, 0x11, 0x11, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ram.put8(k_fight, 0x11).put8(k_tilt_allowed, 0x11).put8(k_wreck, 0);
        ram.put32(k_drift_speed, c.drift);
        const RunResult r = run(c.routine, blocks_cpu(), stop_at(k_vm2_enter));
        EXPECT_EQ(ram.get32(r.cpu.a[7]), c.next);
        EXPECT_EQ(ram.get8(k_fight), c.fight);
        EXPECT_EQ(ram.get8(k_tilt_allowed), c.tilt);
        EXPECT_EQ(ram.get8(k_wreck), c.wreck);
    }
}

// Two turrets lost in one frame: both bits, none lost; the hull reads them.
TEST_F(DeckBoss, LostTurretsAddTheirBitsForTheHullToRead)
{
    ram.put16(k_turrets_down, 0x0002);
    for (std::uint16_t bit : {std::uint16_t(1), std::uint16_t(8), std::uint16_t(1)}) {
        ram.put16(actor.block + 34, bit);
        const RunResult r = run(k_destroyed, blocks_cpu(), stop_at(k_vm2_enter));
        EXPECT_EQ(r.cpu.d[0] & 0xFFFF, bit);
        EXPECT_EQ(ram.get32(r.cpu.a[7]), 0x02621Eu);
    }
    EXPECT_EQ(ram.get16(k_turrets_down), 0x000B);
    ram.put16(actor.block + 34, 0);
    const RunResult r = run(0x025C80, blocks_cpu(), stop_at(k_vm2_enter));
    EXPECT_EQ(ram.get16(actor.block + 34), 0x000B);
    EXPECT_EQ(ram.get32(r.cpu.a[7]), 0x025C8Au);
}

}  // namespace
