// The screen shake: the start forms and their idle tests, the wobble kick,
// the random starts and the rumble, and the step with its bounce and the
// wobble's stop.
#include <gtest/gtest.h>

#include <deque>

#include "qz_routines.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_start_if_idle = 0x00959C, k_start = 0x0095A2, k_arm = 0x0095B2, k_done = 0x0095CC,
                        k_start_long_if_idle = 0x0095CE, k_start_big_if_idle = 0x0095E6,
                        k_start_random_if_idle = 0x0095FE, k_start_random = 0x009604, k_rumble = 0x00961E,
                        k_update = 0x009642;

constexpr std::uint32_t k_pos = 0xFFFFE016, k_speed = 0xFFFFE01A, k_pull = 0xFFFFE01E, k_wpos = 0xFFFFE022,
                        k_wspeed = 0xFFFFE026, k_wpull = 0xFFFFE02A, k_frame_count = 0xFFFFE02E;
constexpr std::uint32_t k_camera_y = 0xFFFFDFC8, k_view_y = 0xFFFFDFF4;

constexpr std::int32_t px(int p) { return p * 0x10000; }

// The random words the stand-in draws from, one a call (0 once they run out).
std::deque<std::uint16_t> g_raw;
int g_draws;

class Shake : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        g_raw.clear();
        g_draws = 0;
    }
    std::int32_t get(std::uint32_t a) { return std::int32_t(ram.get32(a)); }
    std::vector<std::uint8_t> state() { return ram.get(k_pos, 24); }
};

}  // namespace

// 0 to n - 1 from the next random word, as the generator's bounded draw.
QZ_ROUTINE(0x00998E, Rand_Below, (u32* d0))
{
    const std::uint16_t raw = g_raw.empty() ? 0 : g_raw.front();
    if (!g_raw.empty()) g_raw.pop_front();
    ++g_draws;
    *d0 = (std::uint32_t(raw) * (*d0 & 0xFFFF)) >> 16;
}

// Speed 6 and pull 2 from rest: the offsets frame by frame, the bounces
// (three quarters of the reflected speed) and their quarters in D2, and the
// view following the offset.
TEST_F(Shake, StartFromRestBouncesAndSettles)
{
    ram.put32(k_camera_y, 0x00200000);
    run(k_start);
    EXPECT_EQ(get(k_speed), px(6));
    EXPECT_EQ(get(k_pull), px(2));
    struct Frame {
        std::int32_t pos, speed;
        std::uint32_t d2;
    } frames[] = {
        {px(4), px(4), 0xD2},          {px(6), px(2), 0xD2},         {px(6), 0, 0xD2},
        {px(4), -px(2), 0xD2},         {0, -px(4), 0xD2},            {0, 0x48000, 0x18000},
        {0x28000, 0x28000, 0x18000},   {px(3), 0x8000, 0x18000},     {0x18000, -0x18000, 0x18000},
        {0, 0x2A000, 0xE000},          {0xA000, 0xA000, 0xE000},     {0, 0x10800, 0x5800},
    };
    Cpu in;
    in.d[2] = 0xD2;
    for (const Frame& f : frames) {
        const RunResult r = run(k_update, in);
        ASSERT_EQ(get(k_pos), f.pos) << &f - frames;
        EXPECT_EQ(get(k_speed), f.speed) << &f - frames;
        EXPECT_EQ(r.cpu.d[2], f.d2) << &f - frames;
        EXPECT_EQ(get(k_view_y), 0x00200000 + f.pos);
        in.d[2] = r.cpu.d[2];
    }
}

// The quarter of a bounce is an arithmetic shift: toward minus infinity
// when the reflected speed is negative (an offset planted below 0).
TEST_F(Shake, BounceQuarterRoundsDown)
{
    ram.put32(k_pos, std::uint32_t(-px(10)));
    ram.put32(k_speed, 0x10001);
    const RunResult r = run(k_update);
    EXPECT_EQ(r.cpu.d[2], 0xFFFFBFFFu);
    EXPECT_EQ(get(k_speed), -0xC000);
    EXPECT_EQ(get(k_pos), 0);
}

TEST_F(Shake, StartFormsAndTheirIdleTests)
{
    struct Case {
        std::uint32_t routine;
        std::int32_t pos;
        std::uint16_t raw;
        std::int32_t speed, pull;  // 0: nothing changes
        std::uint32_t d0;
        const char* cc;
    } cases[] = {
        {k_start_if_idle, 0, 0, px(6), px(2), 0xD0D0D0D0, "X----"},
        {k_start_if_idle, px(3), 0, 0, 0, 0xD0D0D0D0, "X----"},
        {k_start_if_idle, -1, 0, 0, 0, 0xD0D0D0D0, "XN---"},
        {k_start_long_if_idle, 0, 0, px(6), 0x18000, 0xD0D0D0D0, "X----"},
        {k_start_long_if_idle, 1, 0, 0, 0, 0xD0D0D0D0, "X----"},
        {k_start_big_if_idle, 0, 0, px(12), px(3), 0xD0D0D0D0, "X----"},
        {k_start_big_if_idle, px(1), 0, 0, 0, 0xD0D0D0D0, "X----"},
        {k_start_random_if_idle, 0, 0xFFFF, px(5), px(2), 0x00050000, "X----"},
        {k_start_random_if_idle, px(2), 0xFFFF, 0, 0, 0xD0D0D0D0, "X----"},
        {k_start_random, px(2), 0, px(3), px(2), 0x00030000, "X----"},
        {k_start_random, 0, 0x8000, px(4), px(2), 0x00040000, "X----"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        SCOPED_TRACE(c.pos);
        SetUp();
        g_raw = {c.raw};
        ram.put32(k_pos, std::uint32_t(c.pos));
        ram.put32(k_speed, 0x11111);
        ram.put32(k_pull, 0x22222);
        ram.put32(k_wpos, std::uint32_t(px(20)));  // above 12 px: the wobble is left alone
        const std::vector<std::uint8_t> before = state();
        Cpu in;
        in.d[0] = 0xD0D0D0D0;
        in.cc("X-ZVC");
        const RunResult r = run(c.routine, in);
        Cpu want = in;
        want.d[0] = c.d0;
        want.cc(c.cc);
        EXPECT_TRUE(same_cpu(want, r.cpu));
        if (c.speed == 0) {
            EXPECT_EQ(state(), before);
            EXPECT_EQ(g_draws, 0);
            continue;
        }
        EXPECT_EQ(get(k_pos), 0);
        EXPECT_EQ(get(k_speed), c.speed);
        EXPECT_EQ(get(k_pull), c.pull);
        EXPECT_EQ(get(k_wpull), 0x2000);
        EXPECT_EQ(get(k_wpos), px(20));
        EXPECT_EQ(g_draws, c.routine == k_start_random || c.routine == k_start_random_if_idle ? 1 : 0);
    }
    // The busy exit of two of the forms goes through the shared return.
    for (std::uint32_t routine : {k_start_if_idle, k_start_random_if_idle}) {
        ram.put32(k_pos, 1);
        run(routine);
        EXPECT_EQ(calls(), (std::vector<std::uint32_t>{routine, k_done}));
    }
}

// Every start sets the wobble's pull and, at 12 px or less, its speed's
// whole pixels to 4 with the fraction kept; the flags end clear.
TEST_F(Shake, ArmKicksTheWobbleUpTo12Px)
{
    struct Case {
        std::int32_t wpos;
        std::uint32_t want_speed;
    } cases[] = {{px(12) + 0xFFFF, 0x0004ABCD}, {px(13), 0xFFF1ABCD}, {-px(300), 0x0004ABCD}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wpos);
        SetUp();
        ram.put32(k_pos, 0x1234);
        ram.put32(k_wpos, std::uint32_t(c.wpos));
        ram.put32(k_wspeed, 0xFFF1ABCD);
        Cpu in;
        in.cc("XNZVC");
        Cpu want = in;
        want.cc("X----");
        EXPECT_TRUE(same_cpu(want, run(k_arm, in).cpu));
        EXPECT_EQ(ram.get32(k_wspeed), c.want_speed);
        EXPECT_EQ(get(k_wpull), 0x2000);
        EXPECT_EQ(get(k_pos), 0);
        EXPECT_EQ(get(k_wpos), c.wpos);
    }
}

// A zero crossing takes a quarter off the wobble's speed; a speed left
// within half a pixel either way (ends included) stops the wobble.
TEST_F(Shake, WobbleStopsAtASlowCrossing)
{
    struct Case {
        std::int32_t pos, speed;  // before the step (pull $2000)
        std::int32_t want_pos, want_speed;
        std::uint32_t d2;
    } cases[] = {
        {0x100, -0x8AAB, 0, 0, 0xFFFFD555},                    // leaves -$8000
        {0x100, -0x8AAF, 0x100 - 0xAAAF, -0x8003, 0xFFFFD554},  // leaves -$8003
        {-0x100, 0x8AAA, 0, 0, 0x2AAA},                        // leaves $8000
        {-0x100, 0x8AAB, -0x100 + 0xAAAB, 0x8001, 0x2AAA},     // leaves $8001
        {px(3), -px(1), px(3) - 0x12000, -0x12000, 0xD2},      // no crossing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        SetUp();
        ram.put32(k_wpos, std::uint32_t(c.pos));
        ram.put32(k_wspeed, std::uint32_t(c.speed));
        ram.put32(k_wpull, 0x2000);
        Cpu in;
        in.d[1] = 0xD1D1D1D1;
        in.d[2] = 0xD2;
        const RunResult r = run(k_update, in);
        EXPECT_EQ(get(k_wpos), c.want_pos);
        EXPECT_EQ(get(k_wspeed), c.want_speed);
        EXPECT_EQ(r.cpu.d[1], std::uint32_t(c.want_pos));
        EXPECT_EQ(r.cpu.d[2], c.d2);
    }
}

// On a frame count that is a multiple of 4: a new throw of 3 to 7 px from
// where the offset is, then the step; D0 kept. Otherwise nothing.
TEST_F(Shake, RumbleEveryFourthFrame)
{
    struct Case {
        std::uint32_t frame;
        std::uint16_t raw;
        std::int32_t speed;  // 0: nothing happens
    } cases[] = {{5, 0, 0}, {7, 0xFFFF, 0}, {8, 0, px(3)}, {8, 0xFFFF, px(7)}, {0, 0x8000, px(5)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        SCOPED_TRACE(c.raw);
        SetUp();
        g_raw = {c.raw};
        ram.put32(k_frame_count, c.frame);
        ram.put32(k_pos, std::uint32_t(px(1)));
        ram.put32(k_speed, 0x11111);
        ram.put32(k_pull, 0x22222);
        const std::vector<std::uint8_t> before = state();
        Cpu in;
        in.d[0] = 0xD0D0D0D0;
        in.d[1] = 0xD1D1D1D1;
        in.d[2] = 0xD2D2D2D2;
        in.cc("XN-V-");
        const RunResult r = run(k_rumble, in);
        if (c.speed == 0) {
            EXPECT_TRUE(same_cpu(in, r.cpu));
            EXPECT_EQ(state(), before);
            EXPECT_EQ(g_draws, 0);
            continue;
        }
        EXPECT_EQ(g_draws, 1);
        EXPECT_EQ(r.cpu.d[0], in.d[0]);
        EXPECT_EQ(r.cpu.d[1], 0u);  // the step ran: D1 = the wobble position
        EXPECT_EQ(get(k_pull), px(2));
        EXPECT_EQ(get(k_speed), c.speed - px(2));
        EXPECT_EQ(get(k_pos), px(1) + c.speed - px(2));
        EXPECT_EQ(get(k_view_y), get(k_pos));
    }
}
