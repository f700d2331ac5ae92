// The stage 4 section runners by trace: the set-up calls in order with the
// registers each step sets, the frame steps until the frame end leaves the
// loop, and what each section writes itself (floor height, scroll mode,
// tints, animated-tile delay, health, the Glacen fight's vertical scroll).
#include <gtest/gtest.h>

#include <vector>

#include "game/players/players.h"
#include "game/video/video.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "tests/game/stage1/stage1_stand_ins.h"

using namespace vt::test;
using stage1_test::entered;
using stage1_test::entry_of;
using stage1_test::stand_ins;

namespace {

// Entry points of the four section runners, in the order of k_sections.
constexpr std::uint32_t k_hall = 0x0475C2, k_lab = 0x047772, k_tube = 0x0479EE, k_glacen = 0x047BD0;
constexpr std::uint32_t k_music = 0x00A1BE, k_init = 0x0099D4, k_line0 = 0x00ABCA, k_line3 = 0x00AC1E,
                        k_job = 0x0070A4, k_triggers = 0x012DC2, k_view = 0x0093DC, k_lock = 0x0093AE,
                        k_set_anim = 0x0126D2, k_animate = 0x0126F2, k_next_cmd = 0x0097F6,
                        k_begin = 0x009B86, k_world = 0x009BC0, k_end = 0x009BF0;
constexpr std::uint32_t k_init_cones = 0x0471C0, k_draw_cones = 0x0471CC, k_ripple = 0x047674,
                        k_lab_scroll = 0x0477D4, k_tube_scroll = 0x047A72;
// The address each Glacen frame must pass in a6 to the tile set-up and the tile animation.
constexpr std::uint32_t k_layer = 0xFFFFED9C;

// Records the routine's address with the registers at its entry, which entered() and entry_of()
// read back.
void log_entry(std::uint32_t address) { stand_ins().log.push_back({address, cpu_now()}); }

// music is d0's low word at the music call; scene, job and triggers are the a6, a6 and a0 seen at
// the init, job and trigger calls; setup lists the calls before the loop, frame the calls of one
// frame.
struct Section {
    std::uint32_t runner;
    std::uint16_t music;
    std::uint32_t scene, job, triggers;
    std::vector<std::uint32_t> setup, frame;
};

// The orders differ: the tube locks the camera before the triggers and the fight after them, and
// only the hall calls k_next_cmd each frame.
const Section k_sections[] = {
    {k_hall, 11, 0x047540, 0x04757C, 0x040F4A,
     {k_music, k_init, k_line0, k_line3, k_job, k_triggers, k_view, k_init_cones},
     {k_begin, k_world, k_next_cmd, k_draw_cones, k_ripple, k_end}},
    {k_lab, 11, 0x0476EA, 0x047726, 0x041000,
     {k_music, k_init, k_line0, k_line3, k_job, k_triggers},
     {k_begin, k_world, k_lab_scroll, k_end}},
    {k_tube, 7, 0x04795A, 0x047996, 0x041124,
     {k_music, k_init, k_line0, k_line3, k_job, k_lock, k_triggers, k_view},
     {k_begin, k_world, k_tube_scroll, k_end}},
    {k_glacen, 15, 0x047B48, 0x047B84, 0x041138,
     {k_music, k_init, k_line0, k_line3, k_job, k_set_anim, k_triggers, k_lock, k_init_cones},
     {k_begin, k_world, k_animate, k_draw_cones, k_end}},
};

class Stage4Sections : public stage1_test::Stage1Test {
protected:
    void SetUp() override
    {
        Stage1Test::SetUp();
        // Player 2 starts at 0 health so the hall's write of 256 to both players shows; the other
        // sections leave 100 and 0.
        PlayerRecOf(0).health = 100;
        PlayerRecOf(1).health = 0;
    }
};

}  // namespace

// The neighbours the stage 1 stand-ins do not cover, and the stage's own
// per-frame routines, log their entries.
QZ_ROUTINE(0x0093AE, Camera_LockHere, ()) { log_entry(0x0093AE); }
QZ_ROUTINE(0x0126D2, Layer_SetAnimTiles, (u16 d0, u32 a0, u32 a6)) { (void)d0, (void)a0, (void)a6, log_entry(0x0126D2); }
QZ_ROUTINE(0x0097F6, Scroll_NextCmd, (u16* d0, u32* a5)) { (void)d0, (void)a5, log_entry(0x0097F6); }
QZ_ROUTINE(0x0471C0, Stage4_InitConeRaster, ()) { log_entry(0x0471C0); }
QZ_ROUTINE(0x0471CC, Stage4_DrawCones,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32* a6))
{
    (void)d0, (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, (void)d6, (void)d7, (void)a0, (void)a1, (void)a2,
        (void)a3, (void)a4, (void)a5;
    // a6 comes back changed, so the fight's second animate entry still shows k_layer only if the
    // runner loads a6 again each frame.
    log_entry(0x0471CC);
    *a6 = 0xFFF444;
    PlaneAVScroll() = 0x7777;  // overwritten after the cones in the fight
}
QZ_ROUTINE(0x047674, Stage4_HallFloorRipple, (u32* d1, u32* d2, u32* d3, u32* d4, u32* d5))
{
    (void)d1, (void)d2, (void)d3, (void)d4, (void)d5, log_entry(0x047674);
}
QZ_ROUTINE(0x0477D4, Stage4_LabScroll, (u32* d0)) { (void)d0, log_entry(0x0477D4); }
QZ_ROUTINE(0x047A72, Stage4_TubeScroll, ()) { log_entry(0x047A72); }

TEST_F(Stage4Sections, SetUpAndFramesFollowTheSection)
{
    for (const Section& s : k_sections) {
        SCOPED_TRACE(testing::Message() << std::hex << s.runner);
        SetUp();
        // Two frames run before the frame end leaves the loop, so the expected trace is the set-up
        // list followed by the frame list twice.
        stand_ins().frames_before_exit = 2;
        const RunResult r = run(s.runner);
        EXPECT_EQ(r.end, End::returned);
        std::vector<std::uint32_t> want = s.setup;
        for (int f = 0; f < 2; ++f) want.insert(want.end(), s.frame.begin(), s.frame.end());
        EXPECT_EQ(entered(), want);
        EXPECT_EQ(entry_of(k_music).d[0] & 0xFFFF, s.music);
        EXPECT_EQ(entry_of(k_init).a[6], s.scene);
        // Both line loads take the same tables in every section.
        EXPECT_EQ(entry_of(k_line0).a[0], 0x015634u);
        EXPECT_EQ(entry_of(k_line3).a[0], 0x047520u);
        EXPECT_EQ(entry_of(k_job).a[6], s.job);
        EXPECT_EQ(entry_of(k_triggers).a[0], s.triggers);
        if (s.runner == k_hall) {
            // The second argument picks the call by its place in the log: both hall frames pass
            // the same command list in a5.
            EXPECT_EQ(entry_of(k_next_cmd, 0).a[5], 0x0097AAu);
            EXPECT_EQ(entry_of(k_next_cmd, 1).a[5], 0x0097AAu);
        }
        if (s.runner == k_glacen) {
            EXPECT_EQ(entry_of(k_set_anim).d[0] & 0xFFFF, 966u);
            EXPECT_EQ(entry_of(k_set_anim).a[0], 0x0B29C6u);
            EXPECT_EQ(entry_of(k_set_anim).a[6], k_layer);
            EXPECT_EQ(entry_of(k_animate, 1).a[6], k_layer);
        }
    }
}

TEST_F(Stage4Sections, SectionsSetTheirRam)
{
    struct Case {
        std::uint32_t runner;
        std::int16_t floor;
        std::uint16_t mode;
        std::int8_t tint1, tint2, blue0, blue3;
        std::int16_t health1, health2;
        std::uint16_t anim_delay;
    } cases[] = {
        {k_hall, 200, 0x30, -2, -2, 0, 0, 256, 256, 0},
        {k_lab, 184, 12, 0, 0, 0, 0, 100, 0, 0},
        {k_tube, 0, 16, 0, 0, 2, 2, 100, 0, 0},
        {k_glacen, 0, 0x30, 0, 0, 0, 0, 100, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.runner);
        SetUp();
        // The mode is preset to 0x30, so the hall and fight rows, which expect 0x30, cannot tell
        // writing it from leaving it; the lab and tube rows show their 12 and 16.
        ScrollMode() = 0x30;
        run(c.runner);
        EXPECT_EQ(FlatFloorY(), c.floor);
        EXPECT_EQ(ScrollMode(), c.mode);
        for (int line : {1, 2}) {
            const std::int8_t want = line == 1 ? c.tint1 : c.tint2;
            EXPECT_EQ(LineTint()[line].red, want);
            EXPECT_EQ(LineTint()[line].green, want);
            EXPECT_EQ(LineTint()[line].blue, want);
            EXPECT_EQ(LineTint()[line].changed, 0);
        }
        EXPECT_EQ(LineTint()[0].blue, c.blue0);
        EXPECT_EQ(LineTint()[3].blue, c.blue3);
        EXPECT_EQ(LineTint()[0].red, 0);
        EXPECT_EQ(PlayerRecOf(0).health, c.health1);
        EXPECT_EQ(PlayerRecOf(1).health, c.health2);
        // The animated-tile delay word is 4 after the fight and 0 after the other sections.
        EXPECT_EQ(mem_read16(0xFFEDE4), c.anim_delay);
    }
}

// Each frame, after the cones, both planes' vertical scroll follow the
// shaken view's whole Y (0 for a still camera at the top).
TEST_F(Stage4Sections, TheGlacenFightsPlanesFollowTheViewYEveryFrame)
{
    // 0x00418000 is 65.5 px, so the whole word expected is 65: the fraction is dropped.
    for (std::uint32_t y : {0x00000000u, 0x00418000u}) {
        SCOPED_TRACE(y);
        SetUp();
        std::vector<std::uint16_t> seen;
        stand_ins().frames_before_exit = 2;
        // At each of the two frame ends the hook records plane A's and plane B's vertical scroll
        // and d0's low word, six words in all.
        stand_ins().on_frame_end = [&] {
            seen.push_back(PlaneAVScroll());
            seen.push_back(PlaneBVScroll());
            seen.push_back(std::uint16_t(cpu_now().d[0]));
        };
        ViewY() = std::int32_t(y);
        run(k_glacen);
        const std::uint16_t w = std::uint16_t(y >> 16);
        EXPECT_EQ(seen, (std::vector<std::uint16_t>{w, w, w, w, w, w}));
    }
}
