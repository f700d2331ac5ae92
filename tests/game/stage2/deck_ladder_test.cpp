// The swinging ladder: the pendulum step, the ten segments' sprites (the
// frame for each segment angle, the slots that follow drawn segments, the
// segments above the top line left out), the thug's drawn position, the
// release of all ten slots, and the hull anchoring natives. The sprite
// frame change, the sprite queue and the frame release are stood in.
#include <gtest/gtest.h>

#include <vector>

#include "qz_routines.h"
#include "tests/support/game_kit.h"
#include "tests/support/rom_plants.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_swing = 0x02692E, k_release = 0x026914, k_pick = 0x02661C, k_load = 0x026656,
                        k_place = 0x026672, k_vm2_enter = 0x0007FE;
constexpr std::uint32_t k_obj = 0xFFFF0200, k_block = 0xFFFF02C0, k_ladder = 0xFFFF9100, k_frames = 0x026A46;
constexpr std::uint32_t k_fight = 0xFFFFF5F4;

struct Change {
    std::uint16_t frame, shown;
};
struct Queued {
    std::uint16_t x, y, attr, depth;
    std::uint32_t a0, a1, a2;
};
std::vector<Change> g_changes;
std::vector<Queued> g_queued;
std::vector<std::uint16_t> g_released;

// Entry k of the frame table: frame $0100 + k, attribute $2000 + k.
std::uint16_t frame_of(int entry) { return std::uint16_t(0x0100 + entry); }

}  // namespace

QZ_ROUTINE(0x007EF6, Spr_ChangeFrame, (u32* d0, u16* d1, u32* d2, u32* d3, u32* a0, u32* a1))
{
    (void)d0, (void)d3, (void)a1;
    g_changes.push_back({*d1, u16(*d2)});
    *a0 = 0x00070000u + *d1;  // the frame's record
}

QZ_ROUTINE(0x007A4A, Spr_AddSorted,
           (u16* d0, u32* d1, u32* d2, u16 d4, u16 d5, u16 d6, u16 d7, u32 a0, u32 a1, u32 a2, qz::Flags* cc))
{
    (void)d0, (void)d1, (void)d2, (void)cc;
    g_queued.push_back({d4, d5, d6, d7, a0, a1, a2});
}

QZ_ROUTINE(0x008000, Spr_ReleaseFrame, (u16* d0, u16* d2, u32* a0))
{
    (void)d0, (void)a0;
    g_released.push_back(*d2);
}

namespace {

class Ladder : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        plant_sine_table(rom);
        for (int k = 0; k < 20; ++k) {
            const std::uint32_t entry = k_frames + 4 * std::uint32_t(k);
            rom.put16(entry, frame_of(k)).put16(entry + 2, std::uint16_t(0x2000 + k));
        }
        g_changes.clear();
        g_queued.clear();
        g_released.clear();
        ram.put16(k_obj + 16, std::uint16_t(k_ladder));
        for (std::uint32_t k = 0; k < 10; ++k) ram.put16(k_ladder + 8 + 2 * k, std::uint16_t(0x0A00 + k));
    }
    // The pivot at (100.0, y) and a swing that the step leaves at `angle`
    // with no speed.
    RunResult swing(std::int32_t angle, std::int16_t y)
    {
        ram.put32(k_ladder, std::uint32_t(angle)).put32(k_ladder + 4, std::uint32_t(angle < 0 ? -384 : 384));
        ram.put32(k_obj + 62, 100u << 16).put32(k_obj + 66, std::uint32_t(std::uint16_t(y)) << 16);
        Cpu in;
        in.a[2] = 0xFFFF0600;
        in.a[6] = k_obj;
        return run(k_swing, in);
    }
};

// The pull is toward hanging straight down, 0 counting as not negative.
TEST_F(Ladder, ThePendulumPullsTowardStraightDownWithoutDamping)
{
    struct Case {
        std::uint32_t angle, speed, new_speed, new_angle;
    } cases[] = {{0x00060000, 0, std::uint32_t(-384), 0x00060000 - 384},
                 {0, 0, std::uint32_t(-384), std::uint32_t(-384)},
                 {0xFFFFFFFF, 0, 384, 383},
                 {0xFFFA0000, 0xFFFFF000, 0xFFFFF180, 0xFFFA0000 + 0xFFFFF180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.angle << " " << c.speed);
        ram.put32(k_ladder, c.angle).put32(k_ladder + 4, c.speed);
        ram.put32(k_obj + 66, 50u << 16);
        Cpu in;
        in.a[6] = k_obj;
        run(k_swing, in);
        EXPECT_EQ(ram.get32(k_ladder + 4), c.new_speed);
        EXPECT_EQ(ram.get32(k_ladder), c.new_angle);
    }
}

// Hanging straight down from (100, 50): every segment at offset $100 (a
// quarter turn: straight down, entry 9), 16 px apart below a 64 px start,
// each in its own slot in order; the thug at the sixth segment.
TEST_F(Ladder, StraightDownEverySegmentTakesEntryNineInTurn)
{
    const RunResult r = swing(0, 50);
    ASSERT_EQ(g_queued.size(), 10u);
    ASSERT_EQ(g_changes.size(), 10u);
    const std::uint16_t ys[10] = {129, 145, 161, 177, 193, 209, 225, 241, 257, 273};
    for (std::uint32_t k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(g_changes[k].frame, frame_of(9));
        EXPECT_EQ(g_changes[k].shown, 0x0A00 + k);
        EXPECT_EQ(ram.get16(k_ladder + 8 + 2 * k), frame_of(9));
        EXPECT_EQ(g_queued[k].x, 100);
        EXPECT_EQ(g_queued[k].y, ys[k]);
        EXPECT_EQ(g_queued[k].attr, 0x2009);
        EXPECT_EQ(g_queued[k].depth, 0x0100);
        EXPECT_EQ(g_queued[k].a0, 0x00070000u + frame_of(9));
        EXPECT_EQ(g_queued[k].a1, k_ladder + 10 + 2 * k);
        EXPECT_EQ(g_queued[k].a2, 0xFFFF0600u);
    }
    EXPECT_EQ(ram.get16(k_obj + 78), 92);
    EXPECT_EQ(ram.get16(k_obj + 80), 215 + 28);  // 5.66 px on from the sixth segment
    EXPECT_EQ(r.cpu.a[2], 0xFFFF0600u);
    EXPECT_EQ(r.cpu.a[6], k_obj);
}

// The first segment's frame by its angle offset b: a = b - 128 from -12
// to 12 is entry 0, then one entry per 13, at most 19; the swing of 6.0
// either way gives b = $118 and $0E8.
TEST_F(Ladder, TheSegmentAngleChoosesItsFrameEntry)
{
    struct Case {
        std::uint32_t b;
        int entry;
    } cases[] = {{0x118, 11}, {0xE8, 8}, {128 - 14, 0}, {128 - 12, 0}, {128 + 12, 0}, {128 + 14, 1},
                 {128 + 24, 1}, {128 + 26, 2}, {128 + 246, 18}, {128 + 248, 19}, {128 + 300, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.b);
        SetUp();
        swing((std::int32_t(c.b) - 0x100) * 16384, 50);
        ASSERT_FALSE(g_changes.empty());
        EXPECT_EQ(g_changes[0].frame, frame_of(c.entry));
        EXPECT_EQ(g_queued[0].attr, 0x2000 + c.entry);
    }
}

// From Y -100 the first segment lies above the top line: the nine drawn
// ones fill slots +8 onward and the last slot keeps its frame. From -300
// none is drawn, and the thug's drawn position is still set.
TEST_F(Ladder, SlotsFollowTheDrawnSegmentsAndTheThugIsPlacedAnyway)
{
    swing(0, -100);
    ASSERT_EQ(g_queued.size(), 9u);
    for (std::uint32_t k = 0; k < 9; ++k) EXPECT_EQ(ram.get16(k_ladder + 8 + 2 * k), frame_of(9)) << k;
    EXPECT_EQ(g_changes[0].shown, 0x0A00);
    EXPECT_EQ(ram.get16(k_ladder + 26), 0x0A09);
    EXPECT_EQ(g_queued[0].a1, k_ladder + 10);
    EXPECT_EQ(g_queued[0].y, std::uint16_t(-100 + 63 + 32));

    SetUp();
    ram.put16(k_obj + 78, 0xEEEE).put16(k_obj + 80, 0xEEEE);
    swing(0, -300);
    EXPECT_TRUE(g_queued.empty());
    EXPECT_EQ(ram.get16(k_obj + 78), 92);
    EXPECT_EQ(ram.get16(k_obj + 80), std::uint16_t(-107));
    for (std::uint32_t k = 0; k < 10; ++k) EXPECT_EQ(ram.get16(k_ladder + 8 + 2 * k), 0x0A00 + k);
}

TEST_F(Ladder, ReleaseGivesBackAllTenSlots)
{
    Cpu in;
    in.a[6] = k_obj;
    const RunResult r = run(k_release, in);
    ASSERT_EQ(g_released.size(), 10u);
    for (std::uint32_t k = 0; k < 10; ++k) EXPECT_EQ(g_released[k], 0x0A00 + k);
    EXPECT_EQ(r.cpu.a[1], k_ladder + 28);
    EXPECT_EQ(r.cpu.d[7] & 0xFFFF, 0xFFFFu);
}

// The anchor branch, and the hull position kept and placed (flat deck,
// hull at (100, -100)): where each lets the script go on.
TEST_F(Ladder, AnchoringNativesHangTheLadderFromTheHull)
{
    for (std::uint8_t fight : {std::uint8_t(0), std::uint8_t(0xFF)}) {
        ram.put8(k_fight, fight);
        const RunResult r = run(k_pick, Cpu{}, stop_at(k_vm2_enter));
        EXPECT_EQ(ram.get32(r.cpu.a[7]), fight ? 0x026648u : 0x026626u) << int(fight);
    }
    Cpu in;
    in.a[4] = k_block;
    in.a[6] = k_obj;
    ram.put16(k_block + 36, 16).put16(k_block + 38, 8);
    ram.put32(k_obj + 62, 0x11112222).put32(k_obj + 66, 0x33334444);
    RunResult r = run(k_load, in, stop_at(k_vm2_enter));
    EXPECT_EQ(ram.get32(k_obj + 62), 0x00102222u);
    EXPECT_EQ(ram.get32(k_obj + 66), 0x00084444u);
    EXPECT_EQ(ram.get32(r.cpu.a[7]), 0x026666u);

    ram.put32(0xFFFFF5B4, 100u << 16).put32(0xFFFFF5B8, std::uint32_t(-100) << 16);
    ram.put16(k_obj + 62, 20).put16(k_obj + 66, 12);
    r = run(k_place, in, stop_at(k_vm2_enter));
    EXPECT_EQ(ram.get16(k_block + 36), 20);
    EXPECT_EQ(ram.get16(k_block + 38), 12);
    EXPECT_EQ(ram.get16(k_obj + 62), 120);
    EXPECT_EQ(ram.get16(k_obj + 66), std::uint16_t(-100 + 12 + 80));
    EXPECT_EQ(ram.get32(r.cpu.a[7]), 0x02668Cu);
}

}  // namespace
