// Where the picture goes in the window, and the two pacing clocks on a fake
// performance counter.
#include <gtest/gtest.h>

#include <vector>

#include "host/sdl/host_sdl_internal.h"
#include "tests/support/host_sdl_reset.h"

namespace {

struct PlaceCase {
    int out_w, out_h, w, h, mode;
    SDL_Rect want;
    int prescale;
};

TEST(HostPlace, RectanglesForEachMode)
{
    const PlaceCase cases[] = {
        {960, 672, 320, 224, 0, {0, 0, 960, 672}, 0},
        {960, 672, 320, 224, 1, {0, 0, 960, 672}, 0},
        {960, 672, 320, 224, 2, {0, 0, 960, 672}, 0},
        {1920, 1080, 320, 224, 0, {188, 0, 1542, 1080}, 4},
        {1920, 1080, 320, 224, 1, {320, 92, 1280, 896}, 0},
        {1920, 1080, 320, 224, 2, {188, 0, 1542, 1080}, 0},
        {1920, 1080, 400, 224, 0, {0, 2, 1920, 1075}, 4},
        {1920, 1080, 400, 224, 1, {160, 92, 1600, 896}, 0},
        {1920, 1080, 400, 224, 2, {0, 2, 1920, 1075}, 0},
        {300, 200, 320, 224, 0, {7, 0, 285, 200}, 0},
        {300, 200, 320, 224, 1, {7, 0, 285, 200}, 0},
        {300, 200, 320, 224, 2, {7, 0, 285, 200}, 0},
        {960, 672, 256, 224, 0, {96, 0, 768, 672}, 0},
        {960, 672, 256, 224, 1, {96, 0, 768, 672}, 0},
        {960, 672, 256, 224, 2, {96, 0, 768, 672}, 0},
        {1920, 1080, 512, 448, 0, {342, 0, 1234, 1080}, 2},
        {1920, 1080, 512, 448, 1, {448, 92, 1024, 896}, 0},
        {1920, 1080, 512, 448, 2, {342, 0, 1234, 1080}, 0},
    };
    for (const PlaceCase& c : cases) {
        const HostPlace p = host_place(c.out_w, c.out_h, c.w, c.h, c.mode);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " in " << c.out_w << "x" << c.out_h
                                        << " mode " << c.mode);
        EXPECT_EQ(p.rect.x, c.want.x);
        EXPECT_EQ(p.rect.y, c.want.y);
        EXPECT_EQ(p.rect.w, c.want.w);
        EXPECT_EQ(p.rect.h, c.want.h);
        EXPECT_EQ(p.prescale, c.prescale);
    }
}

// A nanosecond counter that moves 1 us at every reading (so that spinning
// ends) and by the whole sleep at every delay.
std::uint64_t g_t = 0;
std::vector<std::uint32_t> g_delays;
std::uint64_t fake_now() { return g_t += 1000; }
std::uint64_t fake_freq() { return 1000000000ull; }
void fake_delay(std::uint32_t ms)
{
    g_delays.push_back(ms);
    g_t += ms * 1000000ull;
}

class HostPacing : public vt::test::HostSdlTest {
protected:
    void SetUp() override
    {
        HostSdlTest::SetUp();
        g_t = 5000000000ull;
        g_delays.clear();
        const HostClock c = {fake_now, fake_freq, fake_delay};
        host_clock_for_tests(&c);
    }
};

constexpr double k_period_ns = 16688154.5;

TEST_F(HostPacing, PresentKeepsOneFrameSpacingAndSkipsAfterAStall)
{
    EXPECT_NEAR(host_frame_period(), k_period_ns, 0.01);
    const std::uint64_t start = g_t;
    for (int k = 1; k <= 3; ++k) {
        host_present(nullptr, 512, 320, 224);
        const double due = start + k * 16688154.0;  // whole ticks per frame
        EXPECT_GE(static_cast<double>(g_t), due);
        EXPECT_LT(static_cast<double>(g_t), due + 5000.0);
    }
    // Sleeps stop 1.5 ms short, in whole milliseconds, and the rest is spun.
    ASSERT_FALSE(g_delays.empty());
    EXPECT_EQ(g_delays[0], 15u);
    for (std::uint32_t d : g_delays) EXPECT_GE(d, 1u);

    g_t += 1000000000ull;  // stopped for a second
    const std::uint64_t resumed = g_t;
    host_present(nullptr, 512, 320, 224);
    EXPECT_LT(g_t - resumed, 100000u);  // due at once, no burst to catch up
    host_present(nullptr, 512, 320, 224);
    EXPECT_GE(static_cast<double>(g_t - resumed), 16688154.0);
    EXPECT_LT(static_cast<double>(g_t - resumed), 16688154.0 + 100000.0);
}

TEST_F(HostPacing, PresentAtFollowsTheTimelineFromItsReset)
{
    host_present_clock_reset();
    const std::uint64_t start = g_t;
    host_present_at(nullptr, 512, 320, 224, 16688.1545 * 7);  // first: at once
    EXPECT_LT(g_t - start, 100000u);
    const std::uint64_t first = g_t;
    for (int k = 1; k <= 3; ++k) {
        host_present_at(nullptr, 512, 320, 224, 16688.1545 * (7 + k));
        const double due = first + k * k_period_ns;
        EXPECT_GE(static_cast<double>(g_t) + 2000.0, due);
        EXPECT_LT(static_cast<double>(g_t), due + 5000.0);
    }
    // More than four frames late: drawn at once, later pictures timed from now.
    g_t += 200000000ull;
    const std::uint64_t late = g_t;
    host_present_at(nullptr, 512, 320, 224, 16688.1545 * 11);
    EXPECT_LT(g_t - late, 100000u);
    host_present_at(nullptr, 512, 320, 224, 16688.1545 * 12);
    EXPECT_NEAR(static_cast<double>(g_t - late), k_period_ns, 5000.0);
}

TEST_F(HostPacing, ClockResetRestartsBothClocks)
{
    host_present_at(nullptr, 512, 320, 224, 0.0);
    g_t += 50000000ull;  // three frames pass
    host_present_clock_reset();
    const std::uint64_t now = g_t;
    host_present_at(nullptr, 512, 320, 224, 1000000.0);  // a new timeline: at once
    EXPECT_LT(g_t - now, 100000u);
    host_present_clock_reset();
    const std::uint64_t r = g_t;
    host_present(nullptr, 512, 320, 224);
    EXPECT_NEAR(static_cast<double>(g_t - r), 16688154.0, 5000.0);
}

}  // namespace
