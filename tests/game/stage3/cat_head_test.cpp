// The cat-head boss's natives: damage intake and where the script goes on,
// the sway point and the eye effects placed with it, the debris rebound,
// and the spawn stubs' scripts and spawners.
#include <gtest/gtest.h>

#include <cstdint>

#include "qz_routines.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_take_damage = 0x03B260, k_survived = 0x03B290, k_sway_point = 0x03B760;
constexpr std::uint32_t k_debris_hit = 0x03B6FA, k_vm2_enter = 0x0007FE, k_fx_run = 0x0091F2, k_knock = 0x0105D0;
constexpr std::uint32_t k_struck_box = 0xFFFFDEC6, k_box = 0xFFFF8400, k_head = 0xFFFF8500, k_motion = 0xFFFF8600;
constexpr std::uint32_t k_block = 0xFFFF8700, k_sprite = 0xFFFF8800, k_script = 0x050000;
constexpr std::uint32_t k_phase = 0xFFFFF504, k_pivot_x = 0xFFFFF506, k_pivot_y = 0xFFFFF508, k_after = 0xFFFFF50A;

bool g_can_hit = false;

}  // namespace

// Whether the debris may hit: Z set when it may.
QZ_ROUTINE(0x0107DE, Hitbox_CanHitTarget, (u32* d0, u16* d1, u32* a1, u32 a2, qz::Flags* cc))
{
    (void)d0, (void)a1, (void)a2;
    *d1 = 0x0002;  // the owner id it hands on
    cc->z = g_can_hit;
}

// Where the natives continue; the tests stop on entry, so these never run.
QZ_ROUTINE(0x0007FE, VM2_Enter, (u32* a2, u32* a0)) { (void)a2, (void)a0; }
QZ_ROUTINE(0x0105D0, EnemyAtk_ApplyKnockSpeed,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32 a2, u32 a3,
            u32* a4, u32 a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a2, (void)a3,
        (void)a4, (void)a5, (void)a6;
}
QZ_ROUTINE(0x008DB6, Obj_SpawnEnemy,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32 a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d4, (void)d5, (void)d7, (void)a0, (void)a2, (void)a3, (void)a4, (void)a5, (void)a6;
}
QZ_ROUTINE(0x008E8E, Obj_SpawnBossUnlinked,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32 a0, u32 a2, u32 a3, u32* a4, u32 a5, u32* a6))
{
    (void)d0, (void)d1, (void)d4, (void)d5, (void)d7, (void)a0, (void)a2, (void)a3, (void)a4, (void)a5, (void)a6;
}

namespace {

class CatHeadTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        g_can_hit = false;
    }
    // The script address a native continues at: the long the VM2 entry
    // finds on the stack.
    std::uint32_t script_after(const RunResult& r) const { return ram.get32(r.cpu.a[7]); }
    // A debris hit on its box, motion, block and sprite, stopped at the knock.
    RunResult debris_hit()
    {
        Cpu in;
        in.a[2] = k_box;
        in.a[3] = k_motion;
        in.a[4] = k_block;
        in.a[5] = k_sprite;
        return run(k_debris_hit, in, stop_at(k_knock));
    }
};

}  // namespace

TEST_F(CatHeadTest, TakeDamageCountsPlayersWholeOthersAQuarter)
{
    struct Case {
        std::uint16_t by, damage, energy, left;
        std::uint32_t script;  // 0: goes on through DamageSurvived
    } cases[] = {
        {1, 8, 20, 12, 0}, {2, 8, 20, 12, 0}, {10, 8, 20, 18, 0}, {0, 3, 20, 20, 0},
        {1, 8, 5, 0, 0x03B28C}, {1, 8, 9, 1, 0}, {1, 8, 8, 0, 0x03B28C},
    };
    for (const Case& c : cases) {
        ram.put32(k_struck_box, k_box).put16(k_box + 26, c.by).put16(k_box + 32, c.damage).put16(k_head + 82, c.energy);
        Cpu in;
        in.a[6] = k_head;
        const RunResult r = run(k_take_damage, in, stop_at(k_vm2_enter));
        EXPECT_EQ(ram.get16(k_head + 82), c.left) << c.by << " " << c.damage << " " << c.energy;
        EXPECT_EQ(ram.get16(k_box + 32), 0);
        ASSERT_EQ(r.end, End::address);
        EXPECT_EQ(script_after(r), c.script ? c.script : 0x03B294u);
        EXPECT_EQ(calls_of(k_survived), c.script ? 0 : 1);
    }
}

TEST_F(CatHeadTest, SwayPointMovesWithItsLineAndColumn)
{
    struct Case {
        std::int16_t e;
        std::uint16_t after;
        std::uint32_t d3, d4, d5;
    } cases[] = {
        {0, 0, 0, 0x000000C8, 0x00000096},  // no sway: the point itself
        // a = 200 - 161 = 39, b = 150 - 104 = 46: p = 117, q = 24 - 138;
        {3, 0, 0xFFFFFF76, 0xFF8E00C7, 0x00750096},
        // a negative phase adds -32 e to p: -78 + 64, and q = -16 + 92.
        {-2, 0, 0x0000005C, 0x004C00C8, 0xFFF20095},
        // A nonzero word after the pivot takes 1 more from b: 45.
        {3, 7, 0xFFFFFF79, 0xFF9100C7, 0x00750096},
    };
    ram.put16(k_pivot_x, 160).put16(k_pivot_y, 104);
    for (const Case& c : cases) {
        ram.put16(k_phase, std::uint16_t(c.e)).put16(k_after, c.after);
        Cpu in;
        in.d[0] = 0x111100C8;
        in.d[1] = 0x22220096;
        in.d[2] = 0x33330000;
        const RunResult r = run(k_sway_point, in);
        EXPECT_EQ(r.cpu.d[2], 0x33330000u | std::uint16_t(c.e)) << c.e;
        EXPECT_EQ(r.cpu.d[3], c.d3) << c.e;
        EXPECT_EQ(r.cpu.d[4], c.d4) << c.e;
        EXPECT_EQ(r.cpu.d[5], c.d5) << c.e;
    }
}

// Each entry runs its effect at the swayed eye point with the head's
// heading, the phase's turn and the script's inline word.
TEST_F(CatHeadTest, EyeEntriesRunTheirEffectAtTheEye)
{
    struct Case {
        std::uint32_t entry;
        std::uint16_t d0_in;
        std::int16_t eye_x;
        std::uint32_t script;
    } cases[] = {
        {0x03B79E, 0, -30, 0x03B7F2}, {0x03B7AA, 0, 30, 0x03B7F2}, {0x03B7B6, 0, -30, 0x03B812},
        {0x03B7BC, 0, 30, 0x03B812}, {0x03B7C0, 12, 12, 0x03B812},
    };
    ram.put16(k_pivot_x, 160).put16(k_pivot_y, 104).put16(k_phase, 0).put16(k_after, 0);
    ram.put16(k_head + 62, 100).put16(k_head + 66, 80).put32(k_motion + 12, 0x01000000);
    rom.put16(k_script, 0x0010);
    for (const Case& c : cases) {
        Cpu in;
        in.d[0] = 0xAAAA0000u | c.d0_in;
        in.a[2] = k_script;
        in.a[3] = k_motion;
        in.a[6] = k_head;
        const RunResult r = run(c.entry, in, stop_at(k_fx_run));
        ASSERT_EQ(r.end, End::address) << std::hex << c.entry;
        EXPECT_EQ(r.cpu.a[0], c.script);
        EXPECT_EQ(r.cpu.d[2], 0u);
        EXPECT_EQ(r.cpu.d[3], 0x01100000u);
        EXPECT_EQ(r.cpu.d[4], std::uint32_t(100 + c.eye_x) << 16);
        EXPECT_EQ(r.cpu.d[5], std::uint32_t(80 - 15) << 16);
        EXPECT_EQ(r.cpu.a[2], k_script + 2);
    }
    // With sway the heading turns by 256 units of heading a phase step.
    ram.put16(k_phase, 2);
    Cpu in;
    in.a[2] = k_script;
    in.a[3] = k_motion;
    in.a[6] = k_head;
    EXPECT_EQ(run(0x03B7AA, in, stop_at(k_fx_run)).cpu.d[3], 0x01100200u);
}

TEST_F(CatHeadTest, DebrisReboundsUpwardAtAQuarterOfItsFall)
{
    struct Case {
        std::uint32_t vy, want;
    } cases[] = {{0xFFFE0000, 0xFFFE0000}, {0x00030000, 0xFFFF4000}, {0, 0}};
    for (const Case& c : cases) {
        g_can_hit = true;
        ram.put32(k_motion + 28, c.vy).put8(k_block + 1, 0).put8(k_sprite + 23, 0);
        const RunResult r = debris_hit();
        ASSERT_EQ(r.end, End::address);
        EXPECT_EQ(r.cpu.d[0], c.want) << std::hex << c.vy;
        EXPECT_EQ(ram.get32(k_motion + 28), c.want);
        EXPECT_EQ(ram.get8(k_block + 1), 100);
        EXPECT_EQ(ram.get8(k_sprite + 23), 8);
        EXPECT_EQ(r.cpu.d[1] & 0xFFFF, 2u);
    }
    g_can_hit = false;
    ram.put32(k_motion + 28, 0x00030000).put8(k_block + 1, 0);
    const RunResult r = debris_hit();
    EXPECT_EQ(r.end, End::returned);
    EXPECT_EQ(ram.get32(k_motion + 28), 0x00030000u);
    EXPECT_EQ(ram.get8(k_block + 1), 0);
}

TEST_F(CatHeadTest, SpawnStubsHandTheirScriptsToTheirSpawners)
{
    struct Case {
        std::uint32_t stub, spawner;
    } cases[] = {
        {0x03BDBA, 0x008E58}, {0x03B3B8, 0x008E8E}, {0x03B3F2, 0x008E8E}, {0x03C600, 0x008DB6},
        {0x03C61E, 0x008DB6}, {0x03C636, 0x008DB6}, {0x03C64E, 0x008E58},
    };
    for (const Case& c : cases) {
        Cpu in;
        for (int i = 0; i < 8; ++i) in.d[i] = 0x1000u + std::uint32_t(i);
        in.a[0] = 0xFFFF8000;
        in.a[4] = 0xFFFF8100;
        const RunResult r = run(c.stub, in, stop_when([](std::uint32_t a) {
                                    return a == 0x008E58 || a == 0x008E8E || a == 0x008DB6;
                                }));
        ASSERT_EQ(r.end, End::when) << std::hex << c.stub;
        EXPECT_EQ(r.at, c.spawner) << std::hex << c.stub;
        Cpu want = in;
        want.a[2] = c.stub + 12;
        want.a[7] = r.cpu.a[7];
        want.sr = r.cpu.sr;
        EXPECT_TRUE(same_cpu(want, r.cpu)) << std::hex << c.stub;
    }
}
