// The flight sections: the four entries and the scene routine's set-up and
// frames; the mode start routines with what each installs; the clouds
// sequence driven by plane A's X; the corridor and airship frames.
#include <gtest/gtest.h>

#include "tests/game/stage2/flight_kit.h"

using namespace vt::test;
using namespace flight_kit;
using lift_kit::entries;
using lift_kit::entry_of;

namespace {

constexpr std::uint32_t k_play_music = 0x00A1BE, k_init_stage = 0x0099D4, k_vint_new = 0x008B7E,
                        k_pal0 = 0x00ABCA, k_pal3 = 0x00AC1E, k_spawn_path = 0x02F5F4, k_vm6_run = 0x0070A4,
                        k_lock = 0x0093AE, k_begin = 0x009B86, k_free_cam = 0x015730, k_run_list = 0x0087B6,
                        k_track_y = 0x0094D8, k_track_x = 0x00943E, k_frame_end = 0x009BF0;
constexpr std::uint32_t k_load_x = 0x012DC2, k_run_x = 0x012E02, k_set_mode = 0x00AE44, k_raster_b = 0x00B1A4,
                        k_raster_a = 0x00B1AE, k_vm6_start = 0x007094, k_start_path = 0x02F60E,
                        k_scroll_step = 0x012A28, k_animate = 0x0126F2, k_next_cmd = 0x0097F6;
constexpr std::uint32_t k_update_corridor = 0x024824, k_ship_spawn = 0x029250, k_draw_sky = 0x033448,
                        k_cloud_bank = 0x033490, k_bank_lines = 0x0334E2, k_frame_beam = 0x033A88,
                        k_fill_longs = 0x00C9F2;
// The start and frame routines under test. Each is either run directly or installed as the frame
// routine and reached through the scene loop.
constexpr std::uint32_t k_start_corridor = 0x0332FA, k_start_no_waves = 0x033322, k_start_clouds = 0x033356,
                        k_wait_clouds = 0x03337C, k_start_sky = 0x033382, k_start_airship = 0x033398,
                        k_start_beam = 0x033A62, k_frame_corridor = 0x03334A, k_frame_airship = 0x0333B2,
                        k_frame_to_clouds = 0x033402, k_frame_clouds = 0x03342E,
                        k_frame_corridor_clouds = 0x03348A;

// Runs every scene test with the recorder installed as the frame routine, so each frame leaves the
// distance it saw in distances().
class FlightScene : public FlightTest {
protected:
    void SetUp() override
    {
        FlightTest::SetUp();
        // The scene loop calls through this pointer every frame. If it were left at zero, the run
        // would end as NoModeInstalledEndsTheRun shows.
        ram.put32(k_frame_routine, k_recorder);  // as a job script installs a mode
        plant_recorder();
    }
};

// One row per entry: its address, whether it starts a song, and the job script expected in A6 when
// the script run is called.
struct EntryCase {
    std::uint32_t entry;
    bool song;
    std::uint32_t jobs;
};

// Each entry: the song (only the first two), then the set-up in order with
// the job script popped into A6 for the script run, two frames.
TEST_F(FlightScene, EntriesSetUpAndRunFrames)
{
    const EntryCase cases[] = {{0x03324A, true, 0x03301E},
                               {0x03325A, true, 0x033120},
                               {0x03326A, false, 0x033182},
                               {0x033270, false, 0x0331F0}};
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.entry);
        // The fixture's SetUp runs once for the whole test, so each case clears the log, the
        // recorded distances and the distance itself before its run.
        lift_kit::reset();
        distances().clear();
        ram.put32(k_distance, 0);
        Cpu in;
        in.d[1] = 0x11111111, in.a[5] = 0x55555555;
        // The run stops at the third sync point. Three frames start, but only the first two reach
        // their frame end, which is why the loop below adds k_frame_end only for frames 0 and 1.
        const RunResult r = run(c.entry, in, stop_at_sync(3));
        ASSERT_EQ(r.end, End::sync_point);
        std::vector<std::uint32_t> want;
        if (c.song) want.push_back(k_play_music);
        // The set-up calls common to all four entries, in the order they must appear after the
        // optional song.
        for (std::uint32_t a : {k_init_stage, k_vint_new, k_pal0, k_pal3, k_spawn_path, k_vm6_run, k_lock})
            want.push_back(a);
        for (int frame = 0; frame < 3; ++frame) {
            // Each frame runs begin, run list, track Y, track X, and then the installed frame
            // routine, which here is the recorder.
            for (std::uint32_t a : {k_begin, k_run_list, k_track_y, k_track_x, k_recorder}) want.push_back(a);
            if (frame < 2) want.push_back(k_frame_end);
        }
        EXPECT_EQ(stand_ins(), want);
        if (c.song) {
            // The song number reaches the music routine in D0, and D1 arrives there unchanged from
            // the entry's input.
            EXPECT_EQ(entry_of(k_play_music).cpu.d[0], 9u);
            EXPECT_EQ(entry_of(k_play_music).cpu.d[1], 0x11111111u);
        }
        // A6 carries a fixed address into the stage set-up for every entry. A5 passes through from
        // the caller untouched.
        EXPECT_EQ(entry_of(k_init_stage).cpu.a[6], 0x032FE2u);
        EXPECT_EQ(entry_of(k_init_stage).cpu.a[5], 0x55555555u);
        EXPECT_EQ(entry_of(k_vint_new).cpu.a[0], 0x012CBEu);
        EXPECT_EQ(entry_of(k_pal0).cpu.a[0], 0x015634u);
        EXPECT_EQ(entry_of(k_pal3).cpu.a[0], 0x032DCEu);
        const Cpu& script = entry_of(k_vm6_run).cpu;
        EXPECT_EQ(script.a[6], c.jobs);
        // The pushed long is gone: only the script run's return address lies
        // below the entry's own.
        EXPECT_EQ(script.a[7], k_test_stack - 8);
        // The set-up leaves 256 in both of these words, whichever entry ran.
        EXPECT_EQ(ram.get16(0xFFF654), 256);
        EXPECT_EQ(ram.get16(0xFFF694), 256);
        // Starting from zero, the distance grows by 384 each frame before the recorder reads it:
        // 384, 768, 1152.
        EXPECT_EQ(distances(), (std::vector<std::uint32_t>{384, 768, 1152}));
        EXPECT_EQ(entry_of(k_recorder).cpu.a[0], k_recorder);  // the routine's own address in A0
    }
}

// The distance wraps as a long; the free camera replaces the world step,
// but the distance and the frame routine go on.
TEST_F(FlightScene, FreeCameraFramesStillFly)
{
    // A nonzero byte here switches the frames from the world step to the free camera.
    ram.put8(0xFFF4F1, 1);
    ram.put32(k_distance, 0xFFFFFF00);  // the set-up stand-in leaves it
    run(0x033270, {}, stop_at_sync(3));
    for (std::uint32_t a : {k_run_list, k_track_y, k_track_x}) EXPECT_EQ(calls_of(a), 0) << a;
    EXPECT_EQ(calls_of(k_free_cam), 3);
    // The same 384 step wraps as a long: 0xFFFFFF00 + 0x180 gives 0x80, then 0x200, then 0x380.
    EXPECT_EQ(distances(), (std::vector<std::uint32_t>{0x80, 0x200, 0x380}));
}

// A mode installed by a frame routine is called from the next frame on.
TEST_F(FlightScene, ModeChangeTakesEffectNextFrame)
{
    // Clouds mode is installed from the first frame. With X already at 3648, that frame only hands
    // over to the sky, so the clouds routine runs once and the sky, with its fill, runs in the two
    // frames after.
    ram.put32(k_frame_routine, k_frame_clouds);
    ram.put16(k_layer_a, 3648);  // passed at once: the sky from the next frame
    run(0x033270, {}, stop_at_sync(3));
    EXPECT_EQ(calls_of(k_frame_clouds), 1);
    EXPECT_EQ(calls_of(k_draw_sky), 2);
    EXPECT_EQ(calls_of(k_fill_longs), 2);
}

TEST_F(FlightScene, NoModeInstalledEndsTheRun)
{
    // A zero pointer makes the loop call address 0. No native routine exists there, so the run
    // exits with code 5.
    ram.put32(k_frame_routine, 0);
    EXPECT_EXIT(run(0x03324A, {}, stop_at_sync(3)), ::testing::ExitedWithCode(5),
                "no C for code address \\$000000");
}

// Unlike FlightScene, this fixture installs no recorder. The start and frame routines are run
// directly.
class FlightModes : public FlightTest {};

struct StartCase {
    std::uint32_t start;
    std::vector<std::uint32_t> calls;
    std::uint32_t triggers;  // A0 of the trigger load (0: none)
    int mode;                // D0.w of the scroll-mode set (-1: none)
    int stored_mode;         // ScrollMode stored directly (-1: none)
    std::uint32_t frame;
};

TEST_F(FlightModes, StartRoutinesInstallTheirRows)
{
    // The six start routines. Each sets its frame routine, and either sets the scroll mode through
    // the routine or stores ScrollMode itself (the clouds start and the beam start store 0x38).
    const StartCase cases[] = {
        {k_start_corridor, {k_load_x, k_set_mode, k_raster_b}, 0x021D26, 0x34, -1, k_frame_corridor},
        {k_start_no_waves, {k_load_x, k_set_mode, k_raster_b}, 0x012ECE, 0x34, -1, k_frame_corridor},
        {k_start_clouds, {k_load_x}, 0x021D3A, -1, 0x38, k_frame_to_clouds},
        {k_start_sky, {k_set_mode}, 0, 0x0C, -1, k_draw_sky},
        {k_start_airship, {k_start_path, k_set_mode}, 0, 0x0C, -1, k_frame_airship},
        {k_start_beam, {k_ship_spawn, k_raster_a}, 0, -1, 0x38, k_frame_beam},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.start);
        lift_kit::reset();
        // A sentinel, so a start that never writes ScrollMode directly can be told apart from one
        // that writes it.
        ram.put16(k_scroll_mode, 0x7777);
        ram.put8(k_clouds_active, 0);
        Cpu in;
        // D0 and every flag start nonzero or set, so the checks below show that each start clears
        // D0 and returns with only Z and X set.
        in.d[0] = 0x12345678;
        in.d[4] = 0xAAAA0001, in.d[5] = 0xBBBB0002;
        in.cc("XN-VC");
        const RunResult r = run(c.start, in);
        EXPECT_EQ(r.cpu.d[0], 0u);
        EXPECT_EQ(r.cpu.sr & 0x1F, 0x14);  // Z set, N, V, C clear, X kept
        EXPECT_EQ(stand_ins(), c.calls);
        EXPECT_EQ(ram.get32(k_frame_routine), c.frame);
        if (c.triggers != 0) {
            EXPECT_EQ(entry_of(k_load_x).cpu.a[0], c.triggers);
        }
        if (c.mode >= 0) {
            EXPECT_EQ(std::uint16_t(entry_of(k_set_mode).cpu.d[0]), c.mode);
        }
        EXPECT_EQ(ram.get16(k_scroll_mode), c.stored_mode >= 0 ? c.stored_mode : 0x7777);
        // Only the clouds start sets the clouds flag, and it writes 0xFF.
        EXPECT_EQ(ram.get8(k_clouds_active), c.start == k_start_clouds ? 0xFF : 0);
        if (c.start == k_start_beam) {
            const Cpu& spawn = entry_of(k_ship_spawn).cpu;
            // The beam start replaces only the low words of D4 and D5 (370 and 112) before
            // spawning the ship. The high words stay, and both registers keep these values on
            // return.
            EXPECT_EQ(spawn.d[4], 0xAAAA0000u + 370);
            EXPECT_EQ(spawn.d[5], 0xBBBB0000u + 112);
            EXPECT_EQ(r.cpu.d[4], 0xAAAA0000u + 370);
            EXPECT_EQ(r.cpu.d[5], 0xBBBB0000u + 112);
        }
    }
}

// The query answers from the flag alone: before the clouds, through them
// and after the frame that passes X = 3648.
TEST_F(FlightModes, WaitCloudsPassedFollowsTheSequence)
{
    // The query keeps D0's top three bytes and answers in the low byte. Flags 0x04 (Z) go with the
    // answer 0, and 0x08 (N) go with 0xFF.
    auto query = [&](std::uint8_t want, std::uint16_t flags) {
        Cpu in;
        in.d[0] = 0xABCDEF12;
        const RunResult r = run(k_wait_clouds, in);
        EXPECT_EQ(r.cpu.d[0], 0xABCDEF00u | want);
        EXPECT_EQ(r.cpu.sr & 0x0F, flags);
    };
    // The sequence is: 0 before the clouds start, 0xFF after it, still 0xFF at X = 3647, and 0
    // once a clouds frame sees X = 3648.
    query(0, 0x04);
    run(k_start_clouds);
    query(0xFF, 0x08);
    ram.put16(k_layer_a, 3647);
    run(k_frame_clouds);
    query(0xFF, 0x08);
    ram.put16(k_layer_a, 3648);
    run(k_frame_clouds);
    query(0, 0x04);
}

struct CloudFrame {
    std::uint32_t frame;
    std::uint16_t x;
    std::vector<std::uint32_t> calls;
    // The frame-routine pointer expected after the frame returns.
    std::uint32_t next;  // FlightFrameRoutine after it
    std::uint8_t active;
};

TEST_F(FlightModes, CloudsHandOverByPlaneAX)
{
    const std::vector<std::uint32_t> corridor_clouds = {k_run_x,      k_frame_corridor_clouds, k_update_corridor,
                                                        k_cloud_bank, k_scroll_step,           k_bank_lines};
    const std::vector<std::uint32_t> clouds = {k_cloud_bank, k_scroll_step, k_bank_lines, k_draw_sky, k_fill_longs};
    // 0x8000 stays in the corridor and 0x9000 stays in the clouds, so X is compared as a signed
    // word. 1664 hands over to the clouds in the same frame, and 3648 ends them with no calls and
    // the sky installed.
    const CloudFrame cases[] = {
        {k_frame_to_clouds, 1663, corridor_clouds, k_frame_to_clouds, 0xFF},
        {k_frame_to_clouds, 0x8000, corridor_clouds, k_frame_to_clouds, 0xFF},
        {k_frame_to_clouds, 1664,
         {k_run_x, k_set_mode, k_vm6_start, k_frame_clouds, k_cloud_bank, k_scroll_step, k_bank_lines, k_draw_sky,
          k_fill_longs},
         k_frame_clouds, 0xFF},
        {k_frame_clouds, 3647, clouds, k_frame_clouds, 0xFF},
        {k_frame_clouds, 0x9000, clouds, k_frame_clouds, 0xFF},
        {k_frame_clouds, 3648, {}, k_draw_sky, 0},
    };
    for (const CloudFrame& c : cases) {
        SCOPED_TRACE(c.x);
        lift_kit::reset();
        ram.put32(k_frame_routine, c.frame);
        // The flag starts set in every case, so only the frame that ends the clouds is seen to
        // clear it.
        ram.put8(k_clouds_active, 0xFF);
        ram.put16(k_layer_a, c.x);
        const RunResult r = run(c.frame);
        EXPECT_EQ(r.end, End::returned);
        std::vector<std::uint32_t> got;
        // The log also holds the frame routine itself, because the run starts there. It is dropped
        // so only the routines it calls are compared.
        for (std::uint32_t a : calls())
            if (a != c.frame) got.push_back(a);
        EXPECT_EQ(got, c.calls);
        EXPECT_EQ(ram.get32(k_frame_routine), c.next);
        EXPECT_EQ(ram.get8(k_clouds_active), c.active);
        if (c.x == 1664) {
            // At the handover the scroll mode 0x0C is set, and the script start gets a fixed
            // script in A6.
            EXPECT_EQ(std::uint16_t(entry_of(k_set_mode).cpu.d[0]), 0x0C);
            EXPECT_EQ(entry_of(k_vm6_start).cpu.a[6], 0x0330FCu);
        }
    }
}

TEST_F(FlightModes, CorridorFrameScansThenUpdates)
{
    const RunResult r = run(k_frame_corridor);
    EXPECT_EQ(r.end, End::returned);
    EXPECT_EQ(stand_ins(), (std::vector<std::uint32_t>{k_run_x, k_update_corridor}));
}

// Plane A's pending movement brings it to the view plus the airship's
// origin, in word arithmetic (the second row wraps).
TEST_F(FlightModes, AirshipFrameFollowsTheMapOrigin)
{
    struct Case {
        std::uint16_t view_x, view_y, origin_x, origin_y, layer_x, layer_y;
        std::int16_t dx, dy;
    };
    // Traced through the first row: view 100 plus origin 20 is 120, and 120 − 110 = 10. View 40
    // plus origin −16 is 24, and 24 − 30 = −6. In the second row, 0x7FF0 + 0x20 overflows the
    // signed word to 0x8010, and 0x8010 − 0x8000 = 0x10.
    const Case cases[] = {{100, 40, 20, 0xFFF0, 110, 30, 10, -6},
                          {0x7FF0, 0, 0x0020, 0, 0x8000, 0x7FFF, 0x0010, -0x7FFF}};
    for (const Case& c : cases) {
        lift_kit::reset();
        // The view positions are 16.16 longs with fractions 0xFFFF and 0x8000. The expected
        // movements use only the whole parts, so a fraction is neither rounded nor carried.
        ram.put32(0xFFDFF0, std::uint32_t(c.view_x) << 16 | 0xFFFF);
        ram.put32(0xFFDFF4, std::uint32_t(c.view_y) << 16 | 0x8000);
        ram.put16(0xFFF588, c.origin_x);
        ram.put16(0xFFF58A, c.origin_y);
        ram.put16(k_layer_a, c.layer_x);
        ram.put16(k_layer_a + 2, c.layer_y);
        const RunResult r = run(k_frame_airship);
        EXPECT_EQ(r.end, End::returned);
        EXPECT_EQ(stand_ins(), (std::vector<std::uint32_t>{k_scroll_step, k_animate, k_next_cmd}));
        EXPECT_EQ(calls_of(k_fill_longs), 1);  // the sky first
        EXPECT_EQ(std::int16_t(ram.get16(k_layer_a + 4)), c.dx);
        EXPECT_EQ(std::int16_t(ram.get16(k_layer_a + 6)), c.dy);
        EXPECT_EQ(entry_of(k_scroll_step).cpu.a[6], k_layer_a);
        // The command step gets a fixed address in A5 and plane A's block in A6, the same block
        // the scroll step received.
        EXPECT_EQ(entry_of(k_next_cmd).cpu.a[5], 0x0333F2u);
        EXPECT_EQ(entry_of(k_next_cmd).cpu.a[6], k_layer_a);
    }
}

}  // namespace
