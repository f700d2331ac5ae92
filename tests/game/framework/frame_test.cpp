// The frame begins, the stage world step and the frame end, over stand-ins
// of the routines they call and a stand-in V-int handler.
#include <gtest/gtest.h>

#include <vector>

#include "game/framework/framework.h"
#include "game/video/video.h"
#include "qz_routines.h"
#include "tests/game/framework/frame_stand_ins.h"

using namespace vt::test;
using frame_test::stand_ins;

namespace {

constexpr std::uint32_t k_begin = 0x009BAC, k_begin_stage = 0x009B86, k_run_world = 0x009BC0,
                        k_run_world_a = 0x009BD4, k_run_free_cam = 0x009BEA, k_end = 0x009BF0;
constexpr std::uint32_t k_callback = 0x051100;

// What the test callback saw and what it leaves.
std::uint32_t g_cb_d0;
int g_cb_runs;

class Frame : public frame_test::FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        g_cb_d0 = 0;
        g_cb_runs = 0;
        FrameCallbackFn() = k_callback;
        for (int i = 0; i < 8; ++i) in.d[i] = 0x10101010u * std::uint32_t(i + 1);
        for (int i = 0; i < 7; ++i) in.a[i] = 0x00FF1000u + 0x100u * std::uint32_t(i);
    }
    Cpu in;
};

}  // namespace

// Leaves D0, D1 and A4, and scribbles on D2, which the frame end's call
// restores.
QZ_ROUTINE(0x051100, T_FrameCallback, (u32* d0, u32* d1, u32* d2, u32* a4))
{
    g_cb_d0 = *d0;
    ++g_cb_runs;
    *d0 = 0xD0D0D0D0;
    *d1 = 0xD1D1D1D1;
    *d2 = 0xBADBAD00;
    *a4 = 0xA4A4A4A4;
}

// The steps in order; the three flags are still set when the job hook runs
// and all clear when the background task resumes; the callback gets the
// random word in D0 and gives back D0, D1 and A4; the other registers come
// back as the called routines leave them.
TEST_F(Frame, EndRunsItsStepsInOrder)
{
    VIntDone() = 0xFF;
    FrameBusy() = 0xFF;
    VIntLock() = 1;
    stand_ins().rand_words = {0x8123};
    struct Flags {
        std::uint32_t at;
        int done, busy, lock;
    };
    std::vector<Flags> seen;
    const RunResult r = run_frame(k_end, in, stop_when([&](std::uint32_t a) {
        seen.push_back({a, VIntDone(), FrameBusy(), VIntLock()});
        return false;
    }));
    EXPECT_EQ(r.end, End::returned);
    const std::vector<std::uint32_t> order = {k_end,    0x007B72, 0x0079C0, 0x007086, 0x00A20C,
                                              0x007736, 0x009C50, 0x00995A, k_callback};
    EXPECT_EQ(calls(), order);
    ASSERT_EQ(seen.size(), order.size());
    EXPECT_EQ(seen[3].done + seen[3].busy + seen[3].lock, 0xFF + 0xFF + 1);  // at the job hook
    EXPECT_EQ(seen[4].done + seen[4].busy + seen[4].lock, 0);                // at the task's resume
    EXPECT_EQ(sync_points(), 1);
    EXPECT_EQ(vint_waits(), 1);
    EXPECT_EQ(g_cb_d0, 0xFFFF8123u);

    Cpu want = in;
    want.d[0] = 0xD0D0D0D0;
    want.d[1] = 0xD1D1D1D1;
    want.a[4] = 0xA4A4A4A4;
    want.a[1] = frame_test::k_sat_a1;
    want.sr = r.cpu.sr;
    EXPECT_TRUE(same_cpu(want, r.cpu));
}

// The wait tests before it waits and goes on until a full-path V-int has
// marked the frame done.
TEST_F(Frame, EndWaitsUntilAFullPathVIntMarksTheFrameDone)
{
    for (int after : {1, 3}) {
        SCOPED_TRACE(after);
        SetUp();
        VIntDone() = 0xFF;
        VIntCount() = 500;
        stand_ins().vint_done_after = after;
        run_frame(k_end, in);
        EXPECT_EQ(vint_waits(), after);
        EXPECT_EQ(VIntCount(), 500u + unsigned(after));
        EXPECT_EQ(stand_ins().vint_busy, std::vector<std::uint8_t>(std::size_t(after), 0));
        EXPECT_EQ(g_cb_runs, 1);
    }
}

// Frame after frame: FrameCount + 1, FrameToggle inverted, FrameCycle
// + $40 (back where it was every fourth frame), one V-int each.
TEST_F(Frame, EndCountsTheFrame)
{
    FrameCount() = 7;
    FrameToggle() = 0x5A;
    FrameCycle() = 0x17;
    const std::uint8_t toggles[] = {0xA5, 0x5A, 0xA5, 0x5A};
    const std::uint8_t cycles[] = {0x57, 0x97, 0xD7, 0x17};
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        kit_reset();
        run_frame(k_end, in);
        EXPECT_EQ(FrameCount(), 8u + unsigned(n));
        EXPECT_EQ(FrameToggle(), toggles[n]);
        EXPECT_EQ(FrameCycle(), cycles[n]);
        EXPECT_EQ(vint_waits(), 1);
    }
}

// Slow motion: two more V-ints after the callback, both with FrameBusy set
// (the handler's short path), then FrameBusy clear again; D0 is the count
// the extra wait ran to.
TEST_F(Frame, SlowMotionAddsTwoBusyVInts)
{
    struct Case {
        std::uint8_t slow;
        std::uint32_t count_after, d0;
        std::vector<std::uint8_t> busy;
    } cases[] = {
        {0, 101, 0xD0D0D0D0, {0}},
        {1, 103, 103, {0, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.slow));
        SetUp();
        VIntCount() = 100;
        SlowMotion() = c.slow;
        const RunResult r = run_frame(k_end, in);
        EXPECT_EQ(VIntCount(), c.count_after);
        EXPECT_EQ(stand_ins().vint_busy, c.busy);
        EXPECT_EQ(FrameBusy(), 0);
        EXPECT_EQ(r.cpu.d[0], c.d0);
        EXPECT_EQ(sync_points(), 1);
    }
}

// The frame begin: FrameBusy set first, then the DMA queue and the sprite
// list emptied and the mask put at the table's head, with the registers
// the list reset and the mask leave. Twice in a row leaves the same as
// once.
TEST_F(Frame, BeginEmptiesTheQueueAndTheListBeforeTheMask)
{
    for (std::uint8_t mask : {0, 1}) {
        SCOPED_TRACE(int(mask));
        SetUp();
        LeftColumnMask() = mask;
        int busy_at_reset = 0;
        for (int n = 0; n < 2; ++n) {
            const RunResult r = run(k_begin, in, stop_when([&](std::uint32_t a) {
                if (a == 0x007836) busy_at_reset = FrameBusy();
                return false;
            }));
            EXPECT_EQ(calls(), (std::vector<std::uint32_t>{k_begin, 0x007836, 0x007A08, 0x00F808}));
            EXPECT_EQ(busy_at_reset, 0xFF);
            Cpu want = in;
            want.a[0] = 0xFFFF9DE0;
            want.a[1] = 0xFFFF9DF2;
            if (mask) {
                want.d[0] = 0x01400707 + 0;
                want.d[1] = 0x85D80080;
                want.d[7] = 0x0000FFFF;
            }
            want.sr = r.cpu.sr;
            EXPECT_TRUE(same_cpu(want, r.cpu));
        }
        EXPECT_EQ(*at<const qz::mem<u16>>(0xFF9DD6), mask ? 7 : 0);
        EXPECT_EQ(*at<const qz::mem<u16>>(0xFF9B54), mask ? 0x9B8E : 0x9B56);
        EXPECT_EQ(*at<const qz::mem<s16>>(0xFF9918), 40);
    }
}

// The stage frame begin: the plain begin, then the HUD and the shot art,
// whose registers come back.
TEST_F(Frame, BeginStageAddsTheHudAndTheShotArt)
{
    const RunResult r = run(k_begin_stage, in);
    EXPECT_EQ(calls(), (std::vector<std::uint32_t>{k_begin_stage, 0x007836, 0x007A08, 0x00F808, 0x0112C8, 0x01098A}));
    EXPECT_EQ(FrameBusy(), 0xFF);
    Cpu want = in;
    want.a[0] = 0xFFFF9DE0;
    want.a[1] = 0xFFFF9DF2;
    want.a[5] = 0x00FFEA14;
    want.a[6] = 0x00FFF690;
    want.sr = r.cpu.sr;
    EXPECT_TRUE(same_cpu(want, r.cpu));
}

// The world step: triggers, objects and the camera (which returns to the
// step's caller) with their registers; with the free camera on, only the
// free camera's step, the registers untouched.
TEST_F(Frame, WorldStepRunsTriggersObjectsAndCameraOrTheFreeCamera)
{
    struct Case {
        std::uint32_t routine;
        std::uint8_t free_cam;
        std::vector<std::uint32_t> calls;
    } cases[] = {
        {k_run_world, 0, {k_run_world, 0x012E02, 0x0087B6, 0x00943E}},
        {k_run_world_a, 0, {k_run_world_a, 0x012E02, 0x0087B6, 0x012790}},
        {k_run_world, 1, {k_run_world, 0x015730}},
        {k_run_world_a, 1, {k_run_world_a, 0x015730}},
        {k_run_free_cam, 0, {k_run_free_cam, 0x015730}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.routine << " " << int(c.free_cam));
        SetUp();
        FreeCamera() = c.free_cam;
        const RunResult r = run(c.routine, in);
        EXPECT_EQ(r.end, End::returned);
        EXPECT_EQ(calls(), c.calls);
        Cpu want = in;
        want.sr = r.cpu.sr;
        if (c.calls.size() == 4) {
            want.d[6] = (in.d[6] & 0xFFFF0000) | 0x0010;
            want.d[7] = (in.d[7] & 0xFFFF0000) | 0x0150;
            want.a[2] = in.a[2] + 6;
            want.a[3] = 0x00FFE900;
            want.a[5] = 0x000088BE;
            want.a[6] = c.routine == k_run_world ? 0xFFFFDE94 : 0x00FFED9C;
            want.d[2] = frame_test::k_view_d2;
        }
        EXPECT_TRUE(same_cpu(want, r.cpu));
    }
}
