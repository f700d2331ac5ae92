// The section runners: the set-up calls in their order with the registers
// each is given, the RAM each section sets, the frame loop's steps and its
// way out through the frame end; and the trigger routine that starts an
// effect at the record's point.
#include <gtest/gtest.h>

#include <vector>

#include "game/players/players.h"
#include "game/stage1/stage1.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "tests/game/stage1/stage1_stand_ins.h"

using namespace vt::test;
using stage1_test::entered;
using stage1_test::entry_of;
using stage1_test::stand_ins;

namespace {

constexpr std::uint32_t k_street = 0x01FB3A, k_gem = 0x01FC50, k_warehouse = 0x01FD76, k_truck = 0x01FECC;
constexpr std::uint32_t k_music = 0x00A1BE, k_init = 0x0099D4, k_line0 = 0x00ABCA, k_line2 = 0x00AC02,
                        k_line3 = 0x00AC1E, k_job = 0x0070A4, k_vint_new = 0x008B7E, k_move_y = 0x0128EA,
                        k_draw = 0x012942, k_scroll_step = 0x012A28, k_animate = 0x0126F2, k_plane_a = 0x0096B6,
                        k_parallax = 0x0097F0, k_view = 0x0093DC, k_triggers = 0x012DC2, k_begin = 0x009B86,
                        k_world = 0x009BC0, k_world_a = 0x009BD4, k_end = 0x009BF0;
constexpr std::uint32_t k_layer = 0xFFFFED9C;

struct Section {
    std::uint32_t runner;
    std::uint16_t music;
    std::uint32_t scene, job, vint, triggers;
    std::vector<std::uint32_t> setup, frame;
};

const Section k_sections[] = {
    {k_street, 8, 0x01FA76, 0x01FAB2, 0x015C5E, 0x015F5A,
     {k_music, k_init, k_line0, k_line2, k_line3, k_job, k_vint_new, k_triggers},
     {k_begin, k_world, k_end}},
    {k_gem, 8, 0x01FBCA, 0x01FC06, 0x012CBE, 0x0163BA,
     {k_music, k_init, k_line0, k_line2, k_line3, k_job, k_draw, k_vint_new, k_triggers},
     {k_begin, k_world_a, k_scroll_step, k_parallax, k_end}},
    {k_warehouse, 1, 0x01FCE6, 0x01FD22, 0x012CBE, 0x016632,
     {k_music, k_init, k_line0, k_job, k_draw, k_vint_new, k_triggers, k_view},
     {k_begin, k_world_a, k_scroll_step, k_parallax, k_end}},
    {k_truck, 13, 0x01FDF6, 0x01FE32, 0x012CBE, 0x0166EA,
     {k_music, k_init, k_line0, k_line3, k_job, k_move_y, k_draw, k_vint_new, k_triggers},
     {k_begin, k_world_a, k_animate, k_scroll_step, k_plane_a, k_end}},
};

class RunnersTest : public stage1_test::Stage1Test {
protected:
    void SetUp() override
    {
        Stage1Test::SetUp();
        PlayerRecOf(0).health = 100;
        PlayerRecOf(1).health = 0;
        StreetSignArt() = 0x00FF4000;
        PlaneBHScroll() = 8;
        ScrollMode() = 0x30;
    }
};

// Set-up in the table's order with each call's register, then the frame
// steps once per frame until the frame end leaves the loop (the runner's
// caller gets control back).
TEST_F(RunnersTest, SetUpAndFramesFollowTheSection)
{
    for (const Section& s : k_sections) {
        SCOPED_TRACE(testing::Message() << std::hex << s.runner);
        SetUp();
        stand_ins().frames_before_exit = 2;
        const RunResult r = run(s.runner);
        EXPECT_EQ(r.end, End::returned);
        std::vector<std::uint32_t> want = s.setup;
        for (int f = 0; f < 2; ++f) want.insert(want.end(), s.frame.begin(), s.frame.end());
        EXPECT_EQ(entered(), want);
        EXPECT_EQ(entry_of(k_music).d[0] & 0xFFFF, s.music);
        EXPECT_EQ(entry_of(k_init).a[6], s.scene);
        EXPECT_EQ(entry_of(k_line0).a[0], 0x015634u);
        EXPECT_EQ(entry_of(k_job).a[6], s.job);
        EXPECT_EQ(entry_of(k_vint_new).a[0], s.vint);
        EXPECT_EQ(entry_of(k_triggers).a[0], s.triggers);
        if (s.runner == k_street || s.runner == k_gem) {
            EXPECT_EQ(entry_of(k_line2).a[0], 0x01FA36u);
            EXPECT_EQ(entry_of(k_line3).a[0], 0x01FA56u);  // where line 2 left A0
        }
        if (s.runner == k_truck) {
            EXPECT_EQ(entry_of(k_line3).a[0], 0x01FA36u);
            EXPECT_EQ(entry_of(k_move_y).d[0] & 0xFFFF, 8u);
            EXPECT_EQ(entry_of(k_move_y).a[6], k_layer);
            EXPECT_EQ(entry_of(k_animate).a[6], k_layer);
        }
        if (s.runner != k_street) {
            EXPECT_EQ(entry_of(k_draw).a[6], k_layer);
            EXPECT_EQ(entry_of(k_scroll_step).a[6], k_layer);
        }
        if (s.runner == k_gem) {
            EXPECT_EQ(entry_of(k_parallax).a[5], 0x00970Au);
        }
        if (s.runner == k_warehouse) {
            EXPECT_EQ(entry_of(k_parallax).a[5], 0x00972Cu);
        }
    }
}

// What each section leaves in RAM: the street's fire record, sign base and
// line scroll; the truck's plane mode; full health in the gem hall and the
// truck for both records, present or not.
TEST_F(RunnersTest, SectionsSetTheirRam)
{
    struct Case {
        std::uint32_t runner;
        std::uint32_t fire, signs;
        std::uint16_t mode;
        std::int16_t health1, health2;
    } cases[] = {
        {k_street, 0x00015A7E, 0x00FF4004, 12, 100, 0},
        {k_gem, 0, 0, 0x30, 256, 256},
        {k_warehouse, 0, 0, 0x30, 100, 0},
        {k_truck, 0, 0, 8, 256, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.runner);
        SetUp();
        run(c.runner);
        EXPECT_EQ(FireAnimPtr(), c.fire);
        EXPECT_EQ(SignMapBase(), c.signs);
        EXPECT_EQ(ScrollMode(), c.mode);
        EXPECT_EQ(PlayerRecOf(0).health, c.health1);
        EXPECT_EQ(PlayerRecOf(1).health, c.health2);
    }
}

// The street's planes follow the shaken view's whole Y every frame; the
// truck's plane B runs down 16 a frame and wraps.
TEST_F(RunnersTest, PerFrameScrollWords)
{
    std::vector<std::uint16_t> seen;
    stand_ins().frames_before_exit = 3;
    int frame = 0;
    stand_ins().on_frame_end = [&] {
        seen.push_back(PlaneAVScroll());
        seen.push_back(PlaneBVScroll());
        ViewY() = std::int32_t(std::uint32_t(++frame * 5) << 16 | 0x8000);
    };
    ViewY() = 0x00038000;
    run(k_street);
    EXPECT_EQ(seen, (std::vector<std::uint16_t>{3, 3, 5, 5, 10, 10}));

    SetUp();
    seen.clear();
    stand_ins().frames_before_exit = 3;
    stand_ins().on_frame_end = [&] { seen.push_back(PlaneBHScroll()); };
    run(k_truck);
    EXPECT_EQ(seen, (std::vector<std::uint16_t>{0xFFF8, 0xFFE8, 0xFFD8}));
}

// With the pool full the V-int object is not made and the section runs on.
TEST_F(RunnersTest, FullPoolLeavesTheSectionWithoutItsVIntObject)
{
    stand_ins().blocks_free = 0;
    const RunResult r = run(k_street);
    EXPECT_EQ(r.end, End::returned);
    EXPECT_EQ(stage1_test::entries_of(k_triggers), 1);
    EXPECT_EQ(stage1_test::entries_of(k_end), 1);
}

// The point's pixels become whole parts (the high words their fractions),
// the effect runs with A4 on its script, and the answer is D0 = 0 with Z
// set, N, V and C clear and X kept.
TEST_F(RunnersTest, PointEffectSwapsThePointAndAnswersZ)
{
    Cpu in;
    in.d[0] = 0x80000001;
    in.d[4] = 0x12340050;
    in.d[5] = 0x56780060;
    in.cc("XN-VC");
    const RunResult r = run(0x01FF78, in);
    const Cpu& fx = entry_of(0x00923C);
    EXPECT_EQ(fx.d[4], 0x00501234u);
    EXPECT_EQ(fx.d[5], 0x00605678u);
    EXPECT_EQ(fx.a[4], 0x01FF8Cu);
    Cpu want = in;
    want.d[0] = 0;
    want.d[4] = 0x00501234;
    want.d[5] = 0x00605678;
    want.a[4] = 0x01FF8C;
    want.a[6] = 0xFFFFDEE2;  // as the effect spawn left it
    want.cc("X-Z--");
    EXPECT_TRUE(same_cpu(want, r.cpu));
}

}  // namespace
