// The bank bombing: the director's spawn (its wave script from the
// parameters, the running waves ended), its steps (wave, explosions, fire
// and sign blasts aimed around the view centre) and the firelight flicker.
#include <gtest/gtest.h>

#include <vector>

#include "game/stage1/stage1.h"
#include "game/world/world.h"
#include "qz_routines.h"
#include "tests/game/stage1/stage1_stand_ins.h"

using namespace vt::test;
using stage1_test::block;
using stage1_test::entries_of;
using stage1_test::entry_of;
using stage1_test::stand_ins;

namespace {

constexpr std::uint32_t k_spawn = 0x020CDC, k_wave = 0x020D76, k_row = 0x020D80, k_big = 0x020D8C,
                        k_fire = 0x020D98, k_left = 0x020DA8, k_right = 0x020DB6, k_flicker = 0x020DDA,
                        k_flicker_run = 0x020DF0;
constexpr std::uint32_t k_end_all = 0x00930C, k_wave_start = 0x00932E, k_centre = 0x009220,
                        k_or_quit = 0x008DD0, k_line1 = 0x00ABE6, k_below = 0x00998E;

using BombingTest = stage1_test::Stage1Test;

// The director on its script with the parameter long as its wave script,
// A1 past it, every wave ended and D0 = 0 with Z set; a full pool
// abandons the entry before any of it.
TEST_F(BombingTest, SpawnStoresTheWaveAndEndsTheWaves)
{
    ram.put32(0xFFFF0100, 0x00123456);
    Cpu in;
    in.d[4] = 0x40;
    in.d[5] = 0x50;
    in.a[1] = 0xFFFF0100;
    in.cc("XN-VC");
    RunResult r = run_called(k_spawn, in);
    EXPECT_EQ(entry_of(k_or_quit).a[2], 0x020CF6u);
    EXPECT_EQ(mem_read32(block(0) + 56), 0x00123456u);
    EXPECT_EQ(r.cpu.a[1], 0xFFFF0104u);
    EXPECT_EQ(r.cpu.a[6], block(0));
    EXPECT_EQ(entries_of(k_end_all), 1);
    EXPECT_EQ(r.cpu.d[0], 0u);
    EXPECT_EQ(r.cpu.sr & 0x1F, 0x14);

    SetUp();
    ram.put32(0xFFFF0100, 0x00123456);
    stand_ins().blocks_free = 3;
    r = run_called(k_spawn, in);
    EXPECT_TRUE(stand_ins().caller_resumed);
    EXPECT_EQ(r.cpu.a[1], 0xFFFF0100u);
    EXPECT_EQ(entries_of(k_end_all), 0);
}

TEST_F(BombingTest, StepsHandOnTheirScripts)
{
    mem_write32(block(0) + 56, 0x00ABCDEF);
    Cpu in;
    in.a[6] = block(0);
    in.d[4] = 7;
    in.d[5] = 9;
    run(k_wave, in);
    EXPECT_EQ(entry_of(k_wave_start).a[5], 0x00ABCDEFu);
    EXPECT_EQ(entry_of(k_wave_start).d[4], 7u);
    EXPECT_EQ(entry_of(k_wave_start).d[5], 9u);
    run(k_row);
    EXPECT_EQ(entry_of(k_centre).a[4], 0x020E5Cu);
    stand_ins().log.clear();
    run(k_big);
    EXPECT_EQ(entry_of(k_centre).a[4], 0x020F28u);
}

// With the camera at X 0 the fire is set at 160 and the signs blasted at
// 77 (sign 1) and 244 (sign 2); the aim follows the camera (at 256 px
// both blasts land on sign 3).
TEST_F(BombingTest, FireAndSignsAimAroundTheViewCentre)
{
    struct Case {
        std::int32_t camera;
        std::uint16_t fire_x, left, right;
        std::vector<std::uint8_t> signs;
    } cases[] = {{0, 160, 77, 244, {0, 8, 8, 0}}, {0x01000000, 416, 333, 500, {0, 0, 0, 8}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera);
        SetUp();
        CameraX() = c.camera;
        Cpu in;
        in.d[4] = 0xAAAA0000;
        RunResult r = run(k_fire, in);
        EXPECT_EQ(r.cpu.d[4], 0xAAAA0000u | c.fire_x);
        EXPECT_EQ(StreetFxState(), 2);
        r = run(k_left, in);
        EXPECT_EQ(r.cpu.d[4], 0xAAAA0000u | c.left);
        r = run(k_right, in);
        EXPECT_EQ(r.cpu.d[4], 0xAAAA0000u | c.right);
        EXPECT_EQ(entries_of(0x1E5F88), 2);
        EXPECT_EQ(ram.get(0xFFF4FA, 4), c.signs);
    }
}

// A new flicker's first turn switches to the second palette; a drawn
// countdown of 0 switches again next turn, one of 7 eight turns later; an
// empty pool makes none.
TEST_F(BombingTest, FlickerTogglesLineOne)
{
    Cpu in;
    in.a[6] = 0x00FF7777;
    RunResult r = run(k_flicker, in);
    EXPECT_EQ(r.cpu.d[0], 0u);
    EXPECT_EQ(r.cpu.a[6], 0x00FF7777u);
    const std::uint32_t f = block(0);
    EXPECT_EQ(mem_read32(f), 0x020DF0u);
    EXPECT_EQ(at<FireFlickerObj>(f)->countdown, 0);
    EXPECT_EQ(at<FireFlickerObj>(f)->shown, 0);

    Cpu turn;
    turn.a[6] = f;
    std::vector<std::uint32_t> loaded;
    const auto run_turns = [&](int n) {
        for (int t = 0; t < n; ++t) {
            const int before = entries_of(k_line1);
            run(k_flicker_run, turn);
            loaded.push_back(entries_of(k_line1) != before ? entry_of(k_line1, before).a[0] : 0);
        }
    };
    stand_ins().rand_below = 0;
    run_turns(2);
    EXPECT_EQ(loaded, (std::vector<std::uint32_t>{0x020E3C, 0x020E1C}));
    EXPECT_EQ(entry_of(k_below).d[0] & 0xFFFF, 8u);
    loaded.clear();
    stand_ins().rand_below = 7;
    run_turns(9);
    EXPECT_EQ(loaded, (std::vector<std::uint32_t>{0x020E3C, 0, 0, 0, 0, 0, 0, 0, 0x020E1C}));

    SetUp();
    stand_ins().blocks_free = 0;
    r = run(k_flicker, in);
    EXPECT_EQ(r.cpu.d[0], 0xFFFFFFFFu);
}

}  // namespace
