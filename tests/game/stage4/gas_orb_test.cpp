// The gas orb: the spin and the frame release of its script, the jets'
// blocks taken and given back by the enable mask (an empty pool leaves the
// handle 0), the puffs' timing, drawing along the heading and strikes.
#include <gtest/gtest.h>

#include <vector>

#include "qz_routines.h"
#include "tests/game/objects/objects_fixture.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_spin = 0x041E9A, k_release = 0x041EC2, k_run = 0x041ED2, k_step = 0x041F0E;
constexpr std::uint32_t k_vm2_enter = 0x0007FE, k_pool_free = 0x008764;
constexpr std::uint32_t k_frames = 0x04204C, k_sine = 0x059B22;
// The orb's blocks, out of the pool's way.
constexpr std::uint32_t k_orb = 0xFFFF8000, k_motion = 0xFFFF8100, k_block = 0xFFFF8200, k_sprite = 0xFFFF8300;
constexpr std::uint32_t k_box = 0xFFFF8400, k_no_box = 0xFFFF8480;  // a player box; a list end
constexpr std::int32_t k_accel = 0x00010000, k_launch = 0x00030000;

struct Draw {
    std::uint16_t frame, x, y, attr;
};
struct Contact {
    std::uint32_t a1, a2;
    std::uint16_t left, top, right, bottom;
};
std::vector<Draw> g_draws;
std::vector<std::uint32_t> g_sounds, g_released;
std::vector<Contact> g_contacts;
bool g_can_hit = true;
int g_finds = 0;

class GasOrb : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        g_draws.clear();
        g_sounds.clear();
        g_released.clear();
        g_contacts.clear();
        g_can_hit = true;
        g_finds = 0;
        // Frame words $0100 + entry; entries 4 and on strike.
        for (std::uint32_t e = 0; e < 9; ++e) rom.put16(k_frames + 4 * e, std::uint16_t(0x0100 + e)).put16(k_frames + 4 * e + 2, e >= 4);
        // Heading 0: sine 0, cosine a quarter; heading 341: sine and cosine -1/2.
        rom.put16(k_sine + 0, 0).put16(k_sine + 256, 0x4000);
        rom.put16(k_sine + 340, 0x8000).put16(k_sine + 596, 0x8000);
        ram.put16(k_orb + 62, 200).put16(k_orb + 66, 100).put16(k_sprite + 56, 0x2345);
        ram.put32(k_motion + 40, std::uint32_t(k_accel)).put32(k_motion + 52, std::uint32_t(k_launch));
        pool(4);
        ram.put16(k_no_box, 0);
    }
    void pool(int free)
    {
        hc_ObjPool_Init(std::uint16_t(free), blk(20));
    }
    void mask(std::uint16_t m) { ram.put16(k_block + 40, m); }
    Cpu orb_cpu() const
    {
        Cpu in;
        in.a[3] = k_motion;
        in.a[4] = k_block;
        in.a[5] = k_sprite;
        in.a[6] = k_orb;
        return in;
    }
    RunResult runner() { return run(k_run, orb_cpu()); }
    std::uint32_t jet(int i) const { return ram.get16(k_orb + 18 + 2 * std::uint32_t(i)); }
    std::int16_t age(int i, int puff) const { return std::int16_t(ram.get16(0xFFFF0000u + jet(i) + 10u * std::uint32_t(puff) + 8)); }
};

}  // namespace

QZ_ROUTINE(0x007EF6, Spr_ChangeFrame, (u32* d0, u16* d1, u32* d2, u32* d3, u32* a0, u32* a1))
{
    (void)d0, (void)d2, (void)d3, (void)a0, (void)a1, (void)d1;
}

QZ_ROUTINE(0x007B50, Spr_AddFront, (u32* d0, u16* d1, u16 d4, u16 d5, u16 d6, u32* a0, qz::Flags* cc))
{
    (void)d0, (void)a0, (void)cc;
    g_draws.push_back({*d1, d4, d5, d6});
}

QZ_ROUTINE(0x008000, Spr_ReleaseFrame, (u16* d0, u16* d2, u32* a0))
{
    (void)d0, (void)a0;
    g_released.push_back(*d2);
}

// The one player box at k_box when its edges overlap the rectangle.
QZ_ROUTINE(0x008C80, Hitbox_FindPlayerBox, (u32* d0, s16 d4, s16 d5, s16 d6, s16 d7, u32* a2, qz::Flags* cc))
{
    (void)d0;
    ++g_finds;
    const auto edge = [](u32 o) { return s16(mem_read16(k_box + o)); };
    const bool overlap = d4 <= edge(22) && d6 >= edge(18) && d5 <= edge(24) && d7 >= edge(20);
    *a2 = overlap ? k_box : k_no_box;
    cc->z = !overlap;
}

QZ_ROUTINE(0x0107DE, Hitbox_CanHitTarget, (u32* d0, u16* d1, u32* a1, u32 a2, qz::Flags* cc))
{
    (void)d0, (void)d1, (void)a1, (void)a2;
    cc->z = g_can_hit;
}

QZ_ROUTINE(0x01088A, Hitbox_SpawnAtContact,
           (u32 d0, u32 d1, u32* d2, u32 d3, u32 d4, u32 d5, u32 d6, u32 d7, u32 a0, u32 a1, u32 a2, u32 a3,
            u32* a4, u32 a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)a0, (void)a3, (void)a4, (void)a5, (void)a6;
    g_contacts.push_back({a1, a2, u16(d4), u16(d5), u16(d6), u16(d7)});
}

QZ_ROUTINE(0x1E5F88, Snd_PlaySfx, (u32* d0)) { g_sounds.push_back(*d0); }

TEST_F(GasOrb, TheSpinDoublesDOneAndTurnsTheHeading)
{
    ram.put32(k_motion + 12, 0x01000000);
    Cpu in = orb_cpu();
    in.d[1] = 0x00018000;
    RunResult r = run(k_spin, in, stop_at(k_vm2_enter));
    EXPECT_EQ(r.cpu.d[1], 0x00030000u);
    EXPECT_EQ(ram.get32(k_motion + 12), 0x01030000u);
    EXPECT_EQ(ram.get32(r.cpu.a[7]), 0x041EA4u);
    in.d[1] = r.cpu.d[1];
    r = run(k_spin, in, stop_at(k_vm2_enter));
    EXPECT_EQ(ram.get32(k_motion + 12), 0x01090000u);
}

TEST_F(GasOrb, TheDeathReleasesTheHeldFrameOnly)
{
    ram.put16(k_orb + 42, 0x0777).put16(k_orb + 18, 0x1234);
    const RunResult r = run(k_release, orb_cpu(), stop_at(k_vm2_enter));
    EXPECT_EQ(g_released, (std::vector<std::uint32_t>{0x0777}));
    EXPECT_EQ(ram.get32(r.cpu.a[7]), 0x041ED0u);
    EXPECT_EQ(ram.get16(k_orb + 18), 0x1234);
}

TEST_F(GasOrb, AMaskRunsItsJetsAlongTheirHeadingsAndGivesTheBlocksBack)
{
    ram.put32(k_motion + 12, 0x00008000);
    mask(2);
    runner();
    EXPECT_EQ(jet(0), 0u);
    EXPECT_EQ(jet(2), 0u);
    ASSERT_NE(jet(1), 0u);
    EXPECT_EQ(ram.get32(k_motion + 12), 0x00008000u);  // the heading as it was
    const std::int16_t starts[5] = {0, -480, -960, -1440, -1920};
    for (int p = 0; p < 5; ++p) EXPECT_EQ(age(1, p), starts[p]);
    EXPECT_TRUE(g_draws.empty());
    EXPECT_TRUE(g_sounds.empty());

    // Running: only puff 0 moves (by the acceleration), drawn at heading
    // 341, where both table words are -1/2.
    runner();
    EXPECT_EQ(g_sounds, (std::vector<std::uint32_t>{60}));
    ASSERT_EQ(g_draws.size(), 1u);
    EXPECT_EQ(g_draws[0].frame, 0x0100);
    EXPECT_EQ(g_draws[0].x, 199);  // distance 1 times -1/2, shifted with its sign: -1
    EXPECT_EQ(g_draws[0].y, 99);
    EXPECT_EQ(g_draws[0].attr, 0x2345);
    EXPECT_EQ(ram.get16(k_orb + 42), 0x0100);
    EXPECT_EQ(age(1, 0), 128);
    EXPECT_EQ(age(1, 1), -352);

    // The bit cleared: the block goes back on the next run.
    mask(0);
    const std::uint8_t free_before = ram.get8(0xFFFFF4B0);
    runner();
    EXPECT_EQ(jet(1), 0u);
    EXPECT_EQ(ram.get8(0xFFFFF4B0), free_before + 1);
    EXPECT_EQ(calls_of(k_pool_free), 1);
    EXPECT_EQ(g_sounds.size(), 1u);
}

TEST_F(GasOrb, PuffsLaunchInTurnAndRelaunchEveryEighteenRuns)
{
    mask(1);
    runner();
    std::vector<std::vector<int>> launches(5);
    for (int run_no = 1; run_no <= 40; ++run_no) {
        runner();
        for (int p = 0; p < 5; ++p)
            if (age(0, p) == 0) launches[p].push_back(run_no);
    }
    EXPECT_EQ(launches[0], (std::vector<int>{18, 36}));
    EXPECT_EQ(launches[1], (std::vector<int>{4, 22, 40}));
    EXPECT_EQ(launches[2], (std::vector<int>{8, 26}));
    EXPECT_EQ(launches[3], (std::vector<int>{12, 30}));
    EXPECT_EQ(launches[4], (std::vector<int>{15, 33}));
    EXPECT_EQ(g_sounds.size(), 40u);  // once a run, delayed puffs or not
    // A launched puff: at 40.0 with the launch speed, then sped up.
    const std::uint32_t p1 = 0xFFFF0000u + jet(0) + 10;
    EXPECT_EQ(ram.get32(p1), 0x00280000u);  // puff 1 relaunched on run 40
    EXPECT_EQ(ram.get32(p1 + 4), std::uint32_t(k_launch));
}

TEST_F(GasOrb, AHarmfulPuffStrikesTheFirstBoxItTouchesAndPushesItAway)
{
    mask(1);
    runner();
    const std::uint32_t p0 = 0xFFFF0000u + jet(0);
    // Puff 0 at distance 40 along heading 0: X = 200 + 10, Y = 100; age
    // entry 4 strikes.
    struct Case {
        std::int16_t left, right;  // the box's edges; top 90, bottom 110
        bool can_hit;
        std::int32_t knock;  // 0: not struck
    } cases[] = {
        {200, 220, true, 0x00020000},  // centres coincide: pushed right
        {190, 215, true, -0x00020000}, // centre to the left
        {211, 230, true, 0x00020000},
        {214, 230, true, 0},           // out of reach
        {200, 220, false, 0},          // cannot be hit now
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        g_contacts.clear();
        g_can_hit = c.can_hit;
        ram.put16(k_box, 0x8480).put16(k_box + 18, std::uint16_t(c.left)).put16(k_box + 20, 90).put16(k_box + 22, std::uint16_t(c.right))
            .put16(k_box + 24, 110).put16(k_box + 26, 0).put16(k_box + 32, 5).put32(k_box + 34, 0x11111111);
        for (int p = 1; p < 5; ++p) ram.put16(p0 + 10u * std::uint32_t(p) + 8, 0xF000);  // the others wait
        ram.put32(p0, 0x00280000).put32(p0 + 4, 0xFFFF0000).put16(p0 + 8, 0x0380);  // -1 + 1 keeps it at 40
        runner();
        if (c.knock == 0) {
            EXPECT_TRUE(g_contacts.empty());
            EXPECT_EQ(ram.get16(k_box + 32), 5);
            continue;
        }
        EXPECT_EQ(ram.get16(k_box + 32), 21);
        EXPECT_EQ(ram.get16(k_box + 26), 8);
        EXPECT_EQ(ram.get32(k_box + 34), std::uint32_t(c.knock));
        ASSERT_EQ(g_contacts.size(), 1u);
        EXPECT_EQ(g_contacts[0].a1, 0x010964u);
        EXPECT_EQ(g_contacts[0].a2, k_box);
        EXPECT_EQ(g_contacts[0].left, 207);
        EXPECT_EQ(g_contacts[0].top, 97);
        EXPECT_EQ(g_contacts[0].right, 213);
        EXPECT_EQ(g_contacts[0].bottom, 103);
    }
    // A harmless entry asks for no box.
    g_finds = 0;
    ram.put16(p0 + 8, 0x0080);
    runner();
    EXPECT_EQ(g_finds, 0);
}

// A jet switched on with the pool empty keeps handle 0, writes nothing
// through a stale address and takes its block on a later run.
TEST_F(GasOrb, AnEmptyPoolLeavesTheJetOffUntilABlockIsFree)
{
    pool(0);
    mask(7);
    Cpu in = orb_cpu();
    in.a[0] = 0xFFFF9000;
    in.d[0] = 1;
    in.a[2] = k_orb + 18;
    const auto before = ram.get(0xFFFF9000, 90);
    run(k_step, in);
    EXPECT_EQ(jet(0), 0u);
    EXPECT_EQ(ram.get(0xFFFF9000, 90), before);
    runner();
    EXPECT_EQ(jet(0) | jet(1) | jet(2), 0u);
    EXPECT_TRUE(g_sounds.empty());
    pool(2);
    runner();
    EXPECT_NE(jet(0), 0u);
    EXPECT_NE(jet(1), 0u);
    EXPECT_EQ(jet(2), 0u);
    runner();  // the third still finds none
    EXPECT_EQ(jet(2), 0u);
}
