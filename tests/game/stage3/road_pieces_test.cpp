// Road pieces: the placing and sub-actor spawn stubs, the placement down
// the road, the per-frame move, projection and drawing, the hazard's
// script start and its hit.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "game/objects/objects.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/sprites/sprite_stand_ins.h"
#include "tests/game/stage3/road_fixture.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_place_far = 0x03DDD2, k_place_near = 0x03DDE6;
constexpr std::uint32_t k_hazard_init = 0x03DE18, k_hazard_hit = 0x03DE62, k_hazard_place = 0x03DE80;
constexpr std::uint32_t k_distance_frames = 0x03DF04;
constexpr std::uint32_t k_advance = 0xFFFFF5AA, k_phase = 0xFFFFF5AC;
constexpr std::uint32_t k_centre_x = 0xFFFFF5D8, k_centre_y = 0xFFFFF5DA;
constexpr std::uint32_t k_segments = 0xFFFFF4F6;
constexpr std::uint32_t k_free_count = 0xFFFFF4B0;

// What the neighbours of the hit routine saw.
bool g_can_hit = false;
int g_knocks = 0;
std::uint32_t g_knock_a6 = 0;

}  // namespace

// Stand-ins: the can-hit test answers g_can_hit in Z and hands back an
// owner id in D1; the knock-back records that it ran.
QZ_ROUTINE(0x0107DE, Hitbox_CanHitTarget, (u32* d0, u16* d1, u32* a1, u32 a2, qz::Flags* cc))
{
    (void)a1, (void)a2;
    *d0 = g_can_hit ? 0 : 1;
    *d1 = 0x0B0B;
    *cc = qz::Flags{};
    cc->z = g_can_hit;
}

QZ_ROUTINE(0x0105D0, EnemyAtk_ApplyKnockSpeed,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32 a2, u32 a3,
            u32* a4, u32 a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a2, (void)a3;
    (void)a4, (void)a5;
    ++g_knocks;
    g_knock_a6 = *a6;
}

namespace {

class RoadPiecesTest : public RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        reset_sprite_log();
        g_can_hit = false;
        g_knocks = 0;
        g_knock_a6 = 0;
        // Frame word for distance entry k: $0200 + 16 k, each its own art.
        for (std::uint32_t k = 11; k <= 151; ++k) rom.put16(k_distance_frames + 2 * k, std::uint16_t(0x0200 + 16 * k));
        // Segment s: screen Y 10 s, priority word 10 s, shift s, scale 4096.
        for (std::uint32_t s = 1; s <= 20; ++s) {
            const std::uint32_t r = k_segments + 8 * s;
            ram.put16(r, std::uint16_t(10 * s)).put16(r + 2, std::uint16_t(10 * s));
            ram.put16(r + 4, std::uint16_t(s)).put16(r + 6, 4096);
        }
        ram.put16(k_centre_x, 100).put16(k_centre_y, 7);
    }
    RunResult place_run(std::uint16_t y, std::uint16_t advance, std::uint16_t phase = 0)
    {
        ram.put16(actor.obj + 66, y).put16(k_advance, advance).put16(k_phase, phase);
        Cpu in;
        in.a[5] = actor.sprite;
        in.a[6] = actor.obj;
        return run(k_hazard_place, in);
    }
};

}  // namespace

// Nothing is moved or drawn at or past the horizon, nor once Y passes the
// viewer (W wraps to a large unsigned value).
TEST_F(RoadPiecesTest, OutsideTheRoadIsNeitherMovedNorDrawn)
{
    const struct {
        std::uint16_t y, advance;
    } cases[] = {{2245, 5}, {100, 120}, {0xFFFF, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.y);
        const RunResult r = place_run(k.y, k.advance);
        EXPECT_EQ(r.cpu.d[0], 2u);
        EXPECT_EQ(ram.get16(actor.obj + 66), k.y);
        EXPECT_TRUE(sprite_log().adds.empty());
    }
    const RunResult last = place_run(2244, 5);
    EXPECT_EQ(last.cpu.d[0], 0u);
    EXPECT_EQ(ram.get16(actor.obj + 66), 2239);
}

// The list and the answer follow the distance: behind the sorted sprites
// from 136 on (0), behind in the hit zone 56..135 (1), in front below 56
// (0). The frame is the distance table's entry (W + 184) >> 4.
TEST_F(RoadPiecesTest, DistanceChoosesListAnswerAndFrame)
{
    const struct {
        std::uint16_t w;
        SprList list;
        std::uint32_t answer;
    } cases[] = {{2239, SprList::back, 0}, {136, SprList::back, 0}, {135, SprList::back, 1},
                 {56, SprList::back, 1},   {55, SprList::front, 0}, {0, SprList::front, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.w);
        reset_sprite_log();
        const RunResult r = place_run(std::uint16_t(k.w + 3), 3);
        EXPECT_EQ(r.cpu.d[0], k.answer);
        const std::uint32_t entry = std::uint32_t(k.w + 184) >> 4;
        const std::uint16_t frame = std::uint16_t(0x0200 + 16 * entry);
        ASSERT_EQ(sprite_log().adds.size(), 1u);
        EXPECT_EQ(sprite_log().adds[0].list, k.list);
        EXPECT_EQ(sprite_log().adds[0].frame, k_rom_frames + frame);
        EXPECT_EQ(ram.get16(actor.sprite), frame);
        EXPECT_EQ(r.cpu.d[7] & 0xFFFF, 2 * entry);
        EXPECT_EQ(ram.get16(actor.obj + 66), k.w);
    }
}

// The segment is ((W + 192 + phase) >> 7); X = ((x + shift) x scale) >> 12
// + centre, Y = the segment's screen Y + centre; the actor loses priority
// where the segment's second word is below its screen Y.
TEST_F(RoadPiecesTest, ProjectsThroughTheSegmentRecord)
{
    // W 500, phase 100: (500 + 192 + 100) >> 7 = 6.
    const std::uint32_t seg = k_segments + 8 * 6;
    ram.put16(seg + 4, std::uint16_t(-20)).put16(seg + 6, 2048).put16(seg + 2, 59);
    ram.put16(actor.obj + 62, 220);
    const RunResult r = place_run(510, 10, 100);
    ASSERT_EQ(sprite_log().adds.size(), 1u);
    const SprAdd& add = sprite_log().adds[0];
    EXPECT_EQ(add.x, 100 + 100);
    EXPECT_EQ(add.y, 60 + 7);
    EXPECT_EQ(add.attr, 0);
    EXPECT_EQ(r.cpu.a[1], seg + 6);
    EXPECT_EQ(ram.get16(actor.obj + 78), 200);
    EXPECT_EQ(ram.get16(actor.obj + 80), 67);

    reset_sprite_log();
    ram.put16(seg + 2, 60).put16(actor.obj + 62, std::uint16_t(-80));
    place_run(510, 10, 100);
    ASSERT_EQ(sprite_log().adds.size(), 1u);
    EXPECT_EQ(sprite_log().adds[0].x, -50 + 100);
    EXPECT_EQ(sprite_log().adds[0].attr, 0x8000);
}

// The next frame is asked for against the one shown last.
TEST_F(RoadPiecesTest, FrameChangeStartsFromTheHeldFrame)
{
    ram.put16(actor.sprite, 0x0ABC);
    place_run(1000, 0);
    const std::uint16_t frame = std::uint16_t(0x0200 + 16 * ((1000 + 184) >> 4));
    EXPECT_EQ(sprite_log().changes, (std::vector<std::uint32_t>{(std::uint32_t(frame) << 16) | 0x0ABC}));
}

// Placement: 2240 (or 2112 for the near hazard) past the horizon, plus
// this frame's advance less the phase, so that the next move lands on the
// segment boundary.
TEST_F(RoadPiecesTest, PlacementDownTheRoad)
{
    ram.put16(k_advance, 7).put16(k_phase, 30);
    for (const auto& [routine, y] : {std::pair{k_place_far, 2217}, std::pair{k_place_near, 2089}}) {
        ram.put32(actor.obj + 66, 0x11112222).put16(actor.obj + 62, 56);
        Cpu in;
        in.d[0] = 0xFFFFFFFF;
        in.a[6] = actor.obj;
        const RunResult r = run(routine, in);
        EXPECT_EQ(r.cpu.d[0], 0u);
        EXPECT_EQ(ram.get16(actor.obj + 66), y);
        EXPECT_EQ(ram.get16(actor.obj + 68), 0x2222);
        EXPECT_EQ(ram.get16(actor.obj + 62), 56);
    }
}

// The placing stubs spawn the script behind their entry at (D4, D5) and
// place the new actor; the near hazard starts one segment closer than the
// others. A full pool abandons the stub with nothing placed.
TEST_F(RoadPiecesTest, PlacingStubsSpawnAndPlace)
{
    const struct {
        std::uint32_t entry;
        std::uint16_t y;
    } stubs[] = {{0x03FAF8, 2112}, {0x03FB0E, 2240}, {0x03FB24, 2240}, {0x03FBC2, 2240},
                 {0x03FC60, 2240}, {0x03FCFE, 2240}, {0x03FD9C, 2240}, {0x03FDC2, 2240}};
    for (const auto& k : stubs) {
        SCOPED_TRACE(k.entry);
        Cpu in;
        in.d[4] = 140;
        in.d[5] = 9;
        in.a[4] = 0x44444444;
        const RunResult r = run(k.entry, in);
        const std::uint32_t obj = r.cpu.a[6];
        ASSERT_EQ(obj >> 16, 0xFFFFu);
        EXPECT_EQ(ram.get16(obj + 62), 140);
        EXPECT_EQ(ram.get16(obj + 66), k.y);
        EXPECT_EQ(ram.get16(obj + 88), 10);
        const std::uint32_t block = 0xFFFF0000u | ram.get16(obj + 10);
        EXPECT_EQ(ram.get32(block + 42), k.entry + 16);
        EXPECT_EQ(r.cpu.a[4], 0x44444444u);
        EXPECT_EQ(r.cpu.d[0], 0u);
    }
    ram.put8(k_free_count, 0);
    Cpu in;
    in.a[6] = 0x66666666;
    const RunResult full = run(0x03FB0E, in);
    EXPECT_EQ(full.end, End::returned);
    EXPECT_EQ(full.cpu.a[6], 0x66666666u);
    EXPECT_EQ(calls_of(k_place_far), 0);
}

// Sub-pieces are linked right after the actor in A6, with the script
// 12 bytes behind their entry.
TEST_F(RoadPiecesTest, SubPieceStubsLinkAfterTheirSplit)
{
    const std::uint32_t entries[] = {0x03FB68, 0x03FB86, 0x03FBA4, 0x03FC06, 0x03FC24, 0x03FC42,
                                     0x03FCA4, 0x03FCC2, 0x03FCE0, 0x03FD42, 0x03FD60, 0x03FD7E};
    Cpu split_in;
    split_in.d[4] = 100;
    const std::uint32_t split = run(0x03FB24, split_in).cpu.a[6];
    for (std::uint32_t entry : entries) {
        SCOPED_TRACE(entry);
        Cpu in;
        in.d[4] = 30;
        in.d[5] = 40;
        in.a[6] = split;
        const RunResult r = run(entry, in);
        EXPECT_EQ(r.cpu.a[2], entry + 12);
        const std::uint32_t obj = 0xFFFF0000u | ram.get16(split + 6);
        EXPECT_NE(obj, split);
        EXPECT_EQ(ram.get16(obj + 4), std::uint16_t(split)) << "linked next to the split";
        EXPECT_EQ(ram.get32((0xFFFF0000u | ram.get16(obj + 10)) + 42), entry + 12);
        EXPECT_EQ(ram.get16(obj + 66), 40);
    }
}

// The hazard's start holds one frame and goes on with its script.
TEST_F(RoadPiecesTest, HazardInitContinuesTheScript)
{
    std::uint32_t script_at = 0;
    rom.put16(0x03DE22, 0x8000);
    ram_stub(0xFF8000, [&] { script_at = cpu_now().a[2]; });
    Cpu in;
    in.a[5] = actor.sprite;
    run(k_hazard_init, in);
    EXPECT_EQ(ram.get16(actor.sprite + 20), 1);
    EXPECT_EQ(script_at, 0x03DE24u);
}

// A hit that counts holds the attack boxes for 15, moves the hazard one
// segment back and knocks; one that does not count changes nothing but
// the test's registers.
TEST_F(RoadPiecesTest, StruckHazardJumpsBackOneSegment)
{
    for (bool counts : {false, true}) {
        SCOPED_TRACE(counts);
        g_can_hit = counts;
        g_knocks = 0;
        ram.put16(actor.obj + 66, 60).put8(actor.block + 1, 0);
        Cpu in;
        in.a[4] = actor.block;
        in.a[6] = actor.obj;
        in.a[2] = 0xFFFF9000;
        const RunResult r = run(k_hazard_hit, in);
        EXPECT_EQ(ram.get16(actor.obj + 66), counts ? 188 : 60);
        EXPECT_EQ(ram.get8(actor.block + 1), counts ? 15 : 0);
        EXPECT_EQ(g_knocks, counts ? 1 : 0);
        EXPECT_EQ(r.cpu.d[1] & 0xFFFF, 0x0B0Bu);
        if (counts) {
            EXPECT_EQ(g_knock_a6, actor.obj);
        }
    }
}
