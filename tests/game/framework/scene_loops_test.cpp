// The five scene loops with the real frame protocol and scene exits over
// stand-ins, and whole scenes run from a scene list: set-up, loop, and the
// exit that brings the runner back.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/framework/framework.h"
#include "game/video/video.h"
#include "qz_routines.h"
#include "tests/game/framework/frame_stand_ins.h"
#include "tests/support/rom_plants.h"
#include "tests/support/rom_plants_main.h"

using namespace vt::test;
using frame_test::stand_ins;

namespace {

constexpr std::uint32_t k_delayed = 0x047C64, k_skippable = 0x047C6A, k_skippable_keep = 0x047C70,
                        k_unskippable = 0x047CB0, k_unskippable_keep = 0x047CB6;
constexpr std::uint32_t k_fade_black = 0x00AA2A;
constexpr std::uint32_t k_desc = 0x055000, k_regs = 0x055100, k_list = 0x055200;

// The frames the object code has seen in this run.
int g_frame;

class SceneLoops : public frame_test::FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        g_frame = 0;
        stand_ins().on_objects = [] { ++g_frame; };
        FrameCallbackFn() = 0x009CE6;
        FadeShownLevel() = -14;  // a black screen: an exit fade to black ends at once
    }
};

// A scene as the game's are: the plain set-up from its descriptor, an end
// timer of `timer` frames, then the plain loop.
void test_scene(std::uint16_t timer)
{
    u32 d0 = 0, a4 = 0, a6 = k_desc;
    u16 d1 = 0;
    Scene_InitPlain(&d0, &d1, &a4, &a6);
    Scene_StartEndTimer(timer);
    qz::flow::jump(k_unskippable_keep);
}

}  // namespace

QZ_ROUTINE(0x051400, T_SceneA, ()) { test_scene(2); }
QZ_ROUTINE(0x051410, T_SceneB, ()) { test_scene(0); }

// Every loop runs frame begin, objects, view and frame end each frame;
// the plain entries set the whole-plane scroll mode, the delayed one the
// 30-frame skip delay, the skippable ones count it down and hold it at 0
// once it has run out (the run stops at the third frame end).
TEST_F(SceneLoops, EntriesSetTheirModeAndDelayAndRunTheFrameSteps)
{
    struct Case {
        std::uint32_t entry;
        std::uint16_t mode;
        std::int16_t delay;
    } cases[] = {
        {k_delayed, 8, 27},    {k_skippable, 8, 0},           {k_skippable_keep, 0x30, 0},
        {k_unskippable, 8, 1}, {k_unskippable_keep, 0x30, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.entry);
        SetUp();
        ScrollMode() = 0x30;
        SceneSkipDelay() = 1;
        const RunResult r = run_frame(c.entry, Cpu{}, stop_at_sync(3));
        EXPECT_EQ(r.end, End::sync_point);
        EXPECT_EQ(ScrollMode(), c.mode);
        EXPECT_EQ(SceneSkipDelay(), c.delay);  // three frames' skip steps ran
        const std::vector<std::uint32_t> frame = {0x009BAC, 0x007836, 0x007A08, 0x00F808, 0x0087B6, 0x0093DC, k_frame_end};
        const std::vector<std::uint32_t> first(calls().begin() + 1, calls().begin() + 8);
        EXPECT_EQ(first, frame);
        EXPECT_EQ(calls_of(k_frame_end), 3);
        EXPECT_EQ(g_frame, 3);
    }
}

// Start held from the first frame: ignored in frames 1-30 of the delayed
// loop and honoured in 31, which ends the scene in that frame (the screen
// already shows the fade's target) with exit code 1; the counters stay as
// the frame before left them, and the return lands in the loop's caller.
TEST_F(SceneLoops, DelayedLoopHonoursStartInFrame31)
{
    PadCopy()[0].pressed = 0x80;
    const RunResult r = run_frame(k_delayed, Cpu{});
    EXPECT_EQ(r.end, End::returned);
    EXPECT_EQ(r.cpu.a[7], k_test_stack);
    EXPECT_EQ(sync_points(), 31);
    EXPECT_EQ(calls_of(k_frame_end), 31);
    EXPECT_EQ(SceneExit(), 1);
    EXPECT_EQ(FrameCount(), 30u);
    EXPECT_EQ(FrameToggle(), 0);
    EXPECT_EQ(FrameCycle(), std::uint8_t(30 * 0x40));
    EXPECT_EQ(VIntLock(), 1);
}

// While SceneSkipLock holds nothing skips and the delay stands still; once
// it is cleared the delay goes on where it stood.
TEST_F(SceneLoops, SkipLockFreezesTheDelay)
{
    SceneSkipLock() = 0xFF;
    PadCopy()[0].pressed = 0x80;
    std::int16_t delay_at_10 = -1;
    stand_ins().on_objects = [&] {
        if (++g_frame == 10) {
            delay_at_10 = SceneSkipDelay();
            SceneSkipLock() = 0;
        }
    };
    const RunResult r = run_frame(k_delayed, Cpu{});
    EXPECT_EQ(r.end, End::returned);
    EXPECT_EQ(delay_at_10, 30);
    EXPECT_EQ(sync_points(), 40);  // frames 10 to 39 count 30 down, 40 skips
    EXPECT_EQ(SceneExit(), 1);
}

// Only player 1's Start skips, and only in the skippable loops; a skip
// whose fade has not arrived starts the fade again at each Start.
TEST_F(SceneLoops, OnlyPlayerOnesStartSkipsASkippableLoop)
{
    struct Case {
        std::uint32_t entry;
        std::uint8_t p1, p2;
        std::int8_t shown;
        int fades;
    } cases[] = {
        {k_skippable, 0x00, 0x80, -14, 0},
        {k_unskippable, 0x80, 0x00, -14, 0},
        {k_skippable_keep, 0x7F, 0xFF, -14, 0},
        {k_skippable, 0x80, 0x00, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.entry << " " << int(c.p1) << " " << int(c.p2));
        SetUp();
        PadCopy()[0].pressed = c.p1;
        PadCopy()[1].pressed = c.p2;
        FadeShownLevel() = c.shown;
        const RunResult r = run_frame(c.entry, Cpu{}, stop_at_sync(6));
        EXPECT_EQ(r.end, End::sync_point);
        EXPECT_EQ(calls_of(k_fade_black), c.fades);
        EXPECT_EQ(SceneExit(), c.fades ? 1 : 0);
    }
}

// Two scenes of a list, each ended by its end timer's fade: the first
// takes four frames (the last one not counted), the second two; from an
// exit to the next scene's first frame end VIntLock stays 1; the list's
// runner goes on after each scene and returns at the list's end.
TEST_F(SceneLoops, ScenesEndThroughTheirCallbackBackIntoTheRunner)
{
    std::array<std::uint8_t, 19> regs{};
    regs[1] = 0x64;  // display and V-int on
    regs[15] = 0x02;
    plant_vdp_regs(rom, k_regs, regs);
    SceneDescPlant d;
    d.regs = k_regs;
    d.setup = 0x009CE6;  // a set-up routine that does nothing
    plant_scene_desc(rom, k_desc, d);
    plant_scene_list(rom, k_list, {0x051400, 0x051410});
    struct AtFrameEnd {
        std::uint8_t lock;
        std::uint32_t count;
    };
    std::vector<AtFrameEnd> ends;
    int lock_at_b = -1;
    Cpu in;
    in.a[0] = k_list;
    const RunResult r = run_frame(0x009FE6, in, stop_when([&](std::uint32_t a) {
        if (a == k_frame_end) ends.push_back({VIntLock(), FrameCount()});
        if (a == 0x051410) lock_at_b = VIntLock();
        return false;
    }));
    EXPECT_EQ(r.end, End::returned);
    EXPECT_EQ(r.cpu.a[7], k_test_stack);
    ASSERT_EQ(ends.size(), 6u);
    const std::uint32_t counts[] = {0, 1, 2, 3, 0, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ends[i].count, counts[i]) << i;
    EXPECT_EQ(ends[0].lock, 1);
    EXPECT_EQ(ends[4].lock, 1);
    EXPECT_EQ(lock_at_b, 1);  // the first scene's exit locked it
    EXPECT_EQ(VIntLock(), 1);
    EXPECT_EQ(FrameCount(), 1u);  // the second scene's exit frame is not counted
    EXPECT_EQ(FrameCycle(), 0x40);
    EXPECT_EQ(FrameToggle(), 0xFF);
    EXPECT_EQ(SceneExit(), 0);
    EXPECT_EQ(sync_points(), 6);
}
