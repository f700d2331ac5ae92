// The road actor's natives: its spawn, the bounce, the bomb rabbit drops,
// the effect launch, the cruise direction code, the little hats and the
// thrown toys' frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "game/objects/objects.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/stage3/road_fixture.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

// What a bomb rabbit stub or the spawn action was handed.
struct Seen {
    std::uint32_t address, d0, d1, d4, d5, d7, a4, a6;
    bool operator==(const Seen&) const = default;
};
std::vector<Seen> g_seen;

void seen(std::uint32_t address, std::uint32_t d0, std::uint32_t d1, std::uint32_t d4, std::uint32_t d5,
          std::uint32_t d7, std::uint32_t a4, std::uint32_t a6)
{
    g_seen.push_back({address, d0, d1, d4, d5, d7, a4, a6});
}

}  // namespace

QZ_ROUTINE(0x035CB8, Enemy_BombRabbit_SpawnDropIn,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    (void)a2, (void)a3;
    seen(0x035CB8, *d0, *d1, d4, d5, *d7, *a4, *a6);
}

QZ_ROUTINE(0x035CF2, Enemy_BombRabbit_SpawnHop,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a2, u32* a3, u32* a4, u32* a6))
{
    (void)a2, (void)a3;
    seen(0x035CF2, *d0, *d1, d4, d5, *d7, *a4, *a6);
}

QZ_ROUTINE(0x012ED0, SpawnAction_Run,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a1, u32 a2, u32 a3, u32 a4,
            u32 a5, u32 a6))
{
    (void)d2, (void)d3, (void)d6, (void)a1, (void)a2, (void)a3, (void)a5;
    seen(0x012ED0, *d0, *d1, *d4, *d5, *d7, a4, a6);
}

// The effect entries the natives go on in; the tests stop before them.
QZ_ROUTINE(0x0053C6, VM4_Enter, (u32* a4, u32* a0)) { (void)a4, (void)a0; }
QZ_ROUTINE(0x005406, Op4_Kill, (u32* d0, u32* d2, u32* a0, u32 a6)) { (void)d0, (void)d2, (void)a0, (void)a6; }
QZ_ROUTINE(0x0091F2, Fx_RunScript,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7;
    (void)a0, (void)a1, (void)a2, (void)a3, (void)a4, (void)a5, (void)a6;
}

namespace {

constexpr std::uint32_t k_spawn = 0x03D026, k_start = 0x03D252, k_bounce = 0x03D264;
constexpr std::uint32_t k_drop_hop = 0x03D4B8, k_drop = 0x03D4D2, k_launch = 0x03D4EC, k_dir = 0x03D77E;
constexpr std::uint32_t k_pop_hat = 0x03D8D8, k_hat_owner = 0x03D900, k_hat_follow = 0x03D914;
constexpr std::uint32_t k_hat_life = 0x03D9AE, k_toy_frame = 0x03DA2E;
constexpr std::uint32_t k_vm4_enter = 0x0053C6, k_kill = 0x005406, k_fx_run = 0x0091F2;
constexpr std::uint32_t k_mark = 0xFFFFDF96, k_frame_count = 0xFFFFE02E, k_toy_spin = 0xFFFFF5DC;
constexpr std::uint32_t k_effect = 0xFFFF9800;

class RoadBossTest : public RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        g_seen.clear();
        // A script continuation reached through the actor interpreter ends
        // in this RAM code, which records where it was entered from.
        ram_stub(0xFF8000, [this] { script_at = cpu_now().a[2] - 2; });
    }
    // The native at `address` with the actor's registers.
    RunResult boss_run(std::uint32_t address, Cpu in = {})
    {
        in.a[3] = actor.motion;
        in.a[4] = actor.block;
        in.a[5] = actor.sprite;
        in.a[6] = actor.obj;
        return run(address, in);
    }
    std::uint32_t script_at = 0;
};

}  // namespace

// The stub spawns a actor-owned actor with the script behind it.
TEST_F(RoadBossTest, SpawnMakesTheBossActor)
{
    Cpu in;
    in.d[4] = 160;
    in.d[5] = 2000;
    const RunResult r = run(k_spawn, in);
    EXPECT_EQ(r.cpu.a[2], 0x03D032u);
    ASSERT_EQ(r.cpu.d[0], 0u);
    const std::uint32_t obj = r.cpu.a[6];
    EXPECT_EQ(ram.get16(obj + 88), 11);
    EXPECT_EQ(ram.get16(obj + 62), 160);
    EXPECT_EQ(ram.get16(obj + 66), 2000);
    EXPECT_EQ(ram.get32((0xFFFF0000u | ram.get16(obj + 10)) + 42), 0x03D032u);
}

// From the start the actor falls with gravity; at the floor the drop is
// clamped and the speed turns with three quarters of its size, even when
// at rest. The actor is drawn its drop below its road position.
TEST_F(RoadBossTest, BounceFallsAndReboundsOffTheFloor)
{
    rom.put16(0x03D260, 0x8000).put16(0x03D2A6, 0x8000);
    ram.put16(actor.obj + 62, 150).put16(actor.obj + 66, 40);
    ram.put32(actor.block + 34, 0x12345678).put32(actor.block + 38, 0x9ABCDEF0);
    boss_run(k_start);
    EXPECT_EQ(script_at, 0x03D260u);
    EXPECT_EQ(ram.get32(actor.block + 34), 0u);
    EXPECT_EQ(ram.get32(actor.block + 38), 0x0018DEF0u) << "the drop's fraction is kept";

    const struct {
        std::uint32_t v, h, v_after, h_after;
    } cases[] = {
        {0x00000000, 0x00180000, 0x00001000, 0x00181000},
        {0x00047000, 0x003C0000, 0xFFFCA000, 0x00400000},
        {0x00000000, 0x00400000, 0xFFFFF400, 0x00400000},
        {0xFFFCA000, 0x00400000, 0xFFFCB000, 0x003CB000},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.h);
        ram.put32(actor.block + 34, k.v).put32(actor.block + 38, k.h);
        script_at = 0;
        boss_run(k_bounce);
        EXPECT_EQ(script_at, 0x03D2A6u);
        EXPECT_EQ(ram.get32(actor.block + 34), k.v_after);
        EXPECT_EQ(ram.get32(actor.block + 38), k.h_after);
        EXPECT_EQ(ram.get16(actor.obj + 80), 40 + (k.h_after >> 16));
        EXPECT_EQ(ram.get16(actor.obj + 78), 150);
    }
}

// The drops hand the stubs the actor's X and its Y + 10 (hop) or + 70, with
// D0, D1, D7, A4 and A6 as they stand.
TEST_F(RoadBossTest, RabbitDropsBelowTheBoss)
{
    ram.put16(actor.obj + 62, 300).put16(actor.obj + 66, 1000);
    Cpu in;
    in.d[0] = 0xD0D0D0D0;
    in.d[1] = 0xD1D1D1D1;
    in.d[7] = 0xD7D7D7D7;
    boss_run(k_drop_hop, in);
    const RunResult r = boss_run(k_drop, in);
    EXPECT_EQ(g_seen, (std::vector<Seen>{{0x035CF2, 0xD0D0D0D0, 0xD1D1, 300, 1010, 0xD7D7D7D7, actor.block, actor.obj},
                                         {0x035CB8, 0xD0D0D0D0, 0xD1D1, 300, 1070, 0xD7D7D7D7, actor.block, actor.obj}}));
    EXPECT_EQ(r.cpu.d[4] & 0xFFFF, 300u);
    EXPECT_EQ(r.cpu.d[5] & 0xFFFF, 1070u);
}

// The operand names the effect script from its own address; the effect
// starts 10 px right of the actor with no offsets.
TEST_F(RoadBossTest, LaunchFxAtTheBoss)
{
    ram.put32(actor.obj + 62, 0x00648000).put32(actor.obj + 66, 0x00321234);
    rom.put16(0x060010, 0xFFF0);
    Cpu in;
    in.a[2] = 0x060010;
    in.d[2] = in.d[3] = 0xFFFFFFFF;
    const RunResult r = boss_run(k_launch, in);
    EXPECT_EQ(calls_of(k_fx_run), 1);
    EXPECT_EQ(r.cpu.a[0], 0x060000u);
    EXPECT_EQ(r.cpu.a[2], 0x060012u);
    EXPECT_EQ(r.cpu.d[2], 0u);
    EXPECT_EQ(r.cpu.d[3], 0u);
    EXPECT_EQ(r.cpu.d[4], 0x006E8000u);
    EXPECT_EQ(r.cpu.d[5], 0x00321234u);
}

// Across first (1 left, 2 right), then along (3, 4); with neither only the
// low word of D0 is cleared.
TEST_F(RoadBossTest, CruiseDirectionCode)
{
    const struct {
        std::uint32_t across, along, d0;
    } cases[] = {{0xFFFF8000, 0x00010000, 1}, {0x00010000, 0, 2}, {0x00008000, 0xFFFF0000, 3},
                 {0x00008000, 0x00010000, 4}, {0x0000FFFF, 0x00007FFF, 0x12340000}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.across);
        ram.put32(actor.motion + 36, k.across).put32(actor.motion + 44, k.along);
        Cpu in;
        in.d[0] = 0x12345678;
        EXPECT_EQ(boss_run(k_dir, in).cpu.d[0], k.d0);
    }
}

// The actor pops a hat: its handle goes through the mark cell to the hat's
// record, with flags of the handle.
TEST_F(RoadBossTest, LittleHatTakesItsOwnerThroughTheMarkCell)
{
    ram.put32(actor.obj + 66, 0x00641111);
    const RunResult pop = boss_run(k_pop_hat);
    EXPECT_EQ(calls_of(k_fx_run), 1);
    EXPECT_EQ(ram.get16(k_mark), std::uint16_t(actor.obj));
    EXPECT_EQ(pop.cpu.a[0], 0x03D8ECu);
    EXPECT_EQ(pop.cpu.d[5], 0x00641111u);

    Cpu in;
    in.a[5] = k_effect;
    const RunResult owner = run(k_hat_owner, in);
    EXPECT_EQ(ram.get16(k_effect + 18), std::uint16_t(actor.obj));
    EXPECT_EQ(owner.cpu.sr & 0x0F, 0x08) << "a $FFxxxx handle is negative";
}

// A hat goes on while its owner's Y + 24 is greater than D5, and is
// removed from there on; it takes its owner's X.
TEST_F(RoadBossTest, LittleHatFollowsOrGoes)
{
    ram.put16(actor.obj + 62, 77).put16(actor.obj + 66, 100);
    ram.put16(k_effect + 18, std::uint16_t(actor.obj));
    for (const auto& [d5, goes_on] : {std::pair{123, true}, std::pair{124, false}}) {
        SCOPED_TRACE(d5);
        Cpu in;
        in.d[5] = std::uint32_t(d5);
        in.a[6] = k_effect;
        const RunResult r = run(k_hat_follow, in, stop_when([](std::uint32_t at) {
                                    return at == k_vm4_enter || at == k_kill;
                                }));
        EXPECT_EQ(r.at, goes_on ? k_vm4_enter : k_kill);
        if (goes_on) {
            EXPECT_EQ(ram.get32(r.cpu.a[7]), 0x03D932u);
        }
        EXPECT_EQ(r.cpu.a[0], actor.obj);
        EXPECT_EQ(r.cpu.d[4] & 0xFFFF, 77u);
        EXPECT_EQ(r.cpu.d[0] & 0xFFFF, 124u);
    }
}

// The life drop runs spawn action 28 and goes on with the script.
TEST_F(RoadBossTest, LittleHatDropsALife)
{
    rom.put16(0x03D9BC, 0x8000);
    Cpu in;
    in.d[0] = 0xABCD0000;
    boss_run(k_hat_life, in);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].address, 0x012ED0u);
    EXPECT_EQ(g_seen[0].d0, 0xABCD001Cu);
    EXPECT_EQ(script_at, 0x03D9BCu);
}

// A thrown toy shows the toy frame entry of the road's spin, in the second
// look when bit 1 of the frame count is set, down to line 239; below it
// the toy is removed and its script's return dropped.
TEST_F(RoadBossTest, ThrownToyFrameFollowsTheSpin)
{
    for (std::uint32_t e = 0; e < 480; e += 4)
        rom.put16(0x036DA8 + e, std::uint16_t(0x0300 + e)).put8(0x036DA8 + e + 2, 0xF7).put8(0x036DA8 + e + 3, e >= 240 ? 0x88 : 0x08);
    const struct {
        std::uint32_t frames;
        std::uint16_t spin;
        std::uint32_t entry;
        std::uint8_t attr;
    } cases[] = {{0, 0, 0, 0xE8}, {1, 8, 8, 0xE8}, {2, 8, 248, 0x68}, {7, 232, 472, 0x68}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.frames * 1000 + k.spin);
        ram.put32(k_frame_count, k.frames).put16(k_toy_spin, k.spin);
        Cpu in;
        in.d[5] = 239;
        in.d[0] = 0x1234FFFF;
        in.a[6] = k_effect;
        const RunResult r = run(k_toy_frame, in);
        EXPECT_EQ(ram.get16(k_effect + 30), 0x0300 + k.entry);
        EXPECT_EQ(ram.get8(k_effect + 34), k.attr);
        EXPECT_EQ(r.cpu.d[0], 0x1234FF00u | k.attr);
        EXPECT_EQ(r.cpu.d[1] & 0xFF, k.entry >= 240 ? 0x88u : 0x08u);
        EXPECT_EQ(r.cpu.a[0], 0x036DA8 + k.entry + 4);
        EXPECT_EQ(r.cpu.sr & 0x0F, (k.attr & 0x80) ? 0x08 : 0x00);
    }
    Cpu in;
    in.d[5] = 240;
    in.a[6] = k_effect;
    const RunResult gone = run(k_toy_frame, in, stop_at(k_kill));
    EXPECT_EQ(gone.end, End::address);
    EXPECT_EQ(gone.cpu.a[7], k_test_stack) << "the native's return is dropped";
}
