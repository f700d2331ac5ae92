// The lift section's runner: its set-up in order with what each step is
// handed, the frame loop of the ride and with the free camera; and the
// lamp's spawn stub and Y native.
#include <gtest/gtest.h>

#include "tests/game/stage2/lift_kit.h"

using namespace vt::test;
using namespace lift_kit;

namespace {

constexpr std::uint32_t k_play_music = 0x00A1BE, k_init_stage = 0x0099D4, k_pal0 = 0x00ABCA, k_pal3 = 0x00AC1E,
                        k_vm6_run = 0x0070A4, k_move_y = 0x0128F0, k_move_x = 0x01289C, k_draw = 0x012942,
                        k_vint_new = 0x008B7E, k_load_y = 0x012E5C, k_lock = 0x0093AE, k_begin = 0x009B86,
                        k_free_cam = 0x015730, k_run_y = 0x012E9C, k_run_list = 0x0087B6, k_track_x = 0x00943E,
                        k_frame_end = 0x009BF0;

class LiftSection : public LiftTest {
protected:
    void SetUp() override
    {
        LiftTest::SetUp();
        plant_groups(rom, {{20, 256}});
    }
    std::vector<std::uint32_t> stand_ins()
    {
        std::vector<std::uint32_t> got;
        for (const Entry& e : entries()) got.push_back(e.address);
        return got;
    }
};

TEST_F(LiftSection, SetUpInOrderThenTheRide)
{
    ram.put16(k_pos + 2, 0x4321);  // the fraction the runner keeps
    ram.put16(0xFFEA22, 0x7777);   // cleared by the scene set-up
    const RunResult r = run(k_run_lift, {}, stop_at_sync(2));
    ASSERT_EQ(r.end, End::sync_point);
    const std::vector<std::uint32_t> set_up = {k_play_music, k_init_stage, k_pal0,     k_pal3,     k_vm6_run,
                                               k_move_y,     k_move_x,     k_draw,     k_vint_new, k_load_y,
                                               k_vint_new,   k_lock};
    const std::vector<std::uint32_t> frame = {k_begin, k_run_y, k_run_list, k_track_x, k_scroll_step, k_frame_end};
    std::vector<std::uint32_t> want = set_up;
    want.insert(want.end(), frame.begin(), frame.end());
    want.insert(want.end(), frame.begin(), frame.end() - 1);
    EXPECT_EQ(stand_ins(), want);

    EXPECT_EQ(std::uint16_t(entry_of(k_play_music).cpu.d[0]), 12);
    EXPECT_EQ(entry_of(k_init_stage).cpu.a[6], 0x032E0Eu);
    EXPECT_EQ(entry_of(k_pal0).cpu.a[0], 0x015634u);
    EXPECT_EQ(entry_of(k_pal3).cpu.a[0], 0x032DAEu);
    EXPECT_EQ(entry_of(k_vm6_run).cpu.a[6], 0x032E4Au);
    const Cpu& move_y = entry_of(k_move_y).cpu;
    EXPECT_EQ(std::uint16_t(move_y.d[0]), 6416);
    EXPECT_EQ(move_y.a[6], 0xFFFFED9Cu);
    const Cpu& move_x = entry_of(k_move_x).cpu;
    EXPECT_EQ(std::uint16_t(move_x.d[0]), 0xFFF0);
    EXPECT_EQ(move_x.a[6], 0xFFFFED9Cu);
    EXPECT_EQ(entry_of(k_draw).cpu.a[6], 0xFFFFED9Cu);
    EXPECT_EQ(entry_of(k_vint_new).cpu.a[0], 0x012CBEu);
    EXPECT_EQ(entries()[10].cpu.a[0], 0x0244A8u);  // the lift's own object
    EXPECT_EQ(entry_of(k_load_y).cpu.a[0], 0x02105Au);

    EXPECT_EQ(ram.get16(0xFFEA22), 196);
    EXPECT_EQ(ram.get16(0xFFF654), 256);
    EXPECT_EQ(ram.get16(0xFFF694), 256);
    EXPECT_EQ(ram.get16(k_vint_obj_cell), 0xB100);
    // Started, then two frames up: 6416 less 0.0117 and 0.0234 px.
    EXPECT_EQ(ram.get32(k_target_speed), 0xFFFF0000u);
    EXPECT_EQ(std::int32_t(ram.get32(k_speed)), -0x2600);
    EXPECT_EQ(ram.get32(k_pos), (6416u << 16 | 0x4321) - 0x2300 - 0x2600);
}

// With the free camera on only the camera step, the scroll and the frame
// run: the lift stays, no trigger fires and no object runs.
TEST_F(LiftSection, FreeCameraFrames)
{
    ram.put8(0xFFF4F1, 1);
    run(k_run_lift, {}, stop_at_sync(3));
    EXPECT_EQ(calls_of(k_free_cam), 3);
    EXPECT_EQ(calls_of(k_update_scroll), 3);
    const std::vector<std::uint32_t> frame = {k_begin, k_free_cam, k_scroll_step, k_frame_end};
    std::vector<std::uint32_t> want;
    for (int n = 0; n < 3; ++n) want.insert(want.end(), frame.begin(), frame.end() - (n == 2));
    const std::vector<std::uint32_t> got = stand_ins();
    EXPECT_EQ(std::vector<std::uint32_t>(got.end() - long(want.size()), got.end()), want);
    for (std::uint32_t a : {k_lift_update, k_run_y, k_run_list, k_track_x}) EXPECT_EQ(calls_of(a), 0) << a;
    EXPECT_EQ(ram.get16(k_pos), 6416);
    EXPECT_EQ(std::int32_t(ram.get32(k_speed)), -0x2000);
}

TEST_F(LiftSection, LampSpawnStubHandsItsScriptToTheSpawner)
{
    Cpu in;
    in.d[4] = 0x00000050;
    in.d[5] = 0x00000060;
    in.a[2] = 0x12345678;
    run(k_spawn_lamp, in);
    const Cpu& spawn = entry_of(0x008DB6).cpu;
    EXPECT_EQ(spawn.a[2], 0x033BB8u);
    EXPECT_EQ(spawn.d[4], 0x50u);
    EXPECT_EQ(spawn.d[5], 0x60u);
}

// Y + 14 px - LiftPos + the lift's speed this frame, from the whole pixels
// of Y; the script goes on behind the native.
TEST_F(LiftSection, LampYFollowsTheMovingLift)
{
    const std::uint32_t lamp = 0xFFB000;
    ram.put32(lamp + 66, 100u << 16 | 0x9999);
    ram.put32(k_pos, 6000u << 16 | 0x4000);
    ram.put32(k_speed, 0xFFFF0000u);  // -1.0 px a frame
    Cpu in;
    in.a[6] = lamp;
    run(k_lamp_init_y, in);
    EXPECT_EQ(ram.get32(lamp + 66), std::uint32_t((100 + 14 - 6000 - 1) << 16) - 0x4000);
    EXPECT_EQ(entry_of(0x0007FE).cpu.a[2], 0x033BF4u);
}

}  // namespace
