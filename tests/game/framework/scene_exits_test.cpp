// The scene exits: end timers, the fade-out and the wait for it, the
// actor-script end operations, the game-over watch and the wait for the
// players to walk off, each run as the frame end runs it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/framework/framework.h"
#include "game/hud/hud.h"
#include "game/players/players.h"
#include "game/video/video.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"
#include "tests/game/framework/frame_stand_ins.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_end_after_delay = 0x009CE8, k_end_after_delay_white = 0x009D24,
                        k_start_end_timer = 0x009CFA, k_cb_end_timer = 0x009D08, k_cb_end_timer_white = 0x009D38,
                        k_cb_wait_fade = 0x009D54, k_cb_game_over = 0x009D72, k_cb_players_exit = 0x009D96,
                        k_get_p1 = 0x009DC6, k_get_p2 = 0x009DE4;
constexpr std::uint32_t k_fade_black = 0x00AA2A, k_fade_white = 0x00AA4C;
constexpr std::uint32_t k_operands = 0x054000;
constexpr std::uint32_t k_loop_level = 0x051300;

// A scene's loop and its frame end in miniature: the frame end calls the
// frame callback as the real one does, and each level notes when it goes
// on after its call.
std::vector<std::string> g_log;
std::uint32_t g_d0;
std::uint16_t g_sr;

// Player 1's and 2's objects and script blocks.
constexpr std::uint32_t k_objects[2] = {0xFFFF8100, 0xFFFF8140};
constexpr std::uint16_t k_blocks[2] = {0x8200, 0x8280};

class SceneExits : public frame_test::FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        g_log.clear();
        in.cc("X----");
    }
    // A player present or not, with its script variable 1.
    void player(int p, bool present, std::uint16_t var1)
    {
        const std::uint32_t rec = p ? 0xFFF690 : 0xFFF650;
        ram.put8(rec + 37, present ? 0x09 : 0x08).put16(rec + 44, std::uint16_t(k_objects[p]));
        ram.put16(k_objects[p] + 10, k_blocks[p]).put16(0xFF0000u + k_blocks[p] + 36, var1);
    }
    // Runs the frame callback as the frame end does, once per frame, until
    // a routine of `until` is entered: the frames it took (0: not within
    // `most`).
    int frames_until(std::uint32_t until, int most)
    {
        for (int frame = 1; frame <= most; ++frame) {
            last = run(FrameCallbackFn(), in);
            if (calls_of(until)) return frame;
        }
        return 0;
    }
    Cpu in;
    RunResult last;
};

}  // namespace

QZ_ROUTINE(0x051310, T_FrameEndLevel, ())
{
    u32 d0 = 0x12345600, d1 = 0, a4 = 0;
    FrameCallbackFn(FrameCallbackFn().get(), &d0, &d1, &a4);
    g_d0 = d0;
    g_sr = qz::flow::g_regs.sr;
    g_log.push_back("frame end went on");
}
QZ_ROUTINE(0x051300, T_LoopLevel, ())
{
    T_FrameEndLevel();
    g_log.push_back("loop went on");
}

// An end timer of n starts the fade in the (n + 1)-th frame; the fade-out
// notes its target and installs the wait for it (the black one with N, Z,
// V and C cleared, X kept).
TEST_F(SceneExits, EndTimersStartTheFadeInFrameNPlusOne)
{
    struct Case {
        bool white;
        std::int16_t n;
        std::uint8_t target;
    } cases[] = {{false, 0, 0xF2}, {false, 120, 0xF2}, {true, 0, 0x0E}, {true, 3, 0x0E}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.white << " " << c.n);
        SetUp();
        if (c.white) {
            SceneEndTimer() = c.n;
            FrameCallbackFn() = k_cb_end_timer_white;
        } else {
            Cpu t;
            t.d[0] = 0xFFFF0000u | std::uint16_t(c.n);
            run(k_start_end_timer, t);
            EXPECT_EQ(SceneEndTimer(), c.n);
            EXPECT_EQ(FrameCallbackFn(), k_cb_end_timer);
        }
        in.cc("XNZVC");
        EXPECT_EQ(frames_until(c.white ? k_fade_white : k_fade_black, 200), c.n + 1);
        EXPECT_EQ(FrameCallbackFn(), k_cb_wait_fade);
        EXPECT_EQ(ExitFadeTarget(), c.target);
        if (!c.white) {
            EXPECT_EQ(last.cpu.sr & 0x1F, 0x10);
        }
    }
}

// The actor-script operations, operands exit code 3 and delay 45: the
// black one does nothing but skip its operands once an exit code is set,
// with the flags of comparing that code with 1; the white one always takes
// its code.
TEST_F(SceneExits, EndAfterDelayTakesItsOperandsUnlessAnExitIsSet)
{
    struct Case {
        std::uint32_t routine;
        std::uint16_t exit_before, exit_after;
        bool timer;
        const char* cc;
    } cases[] = {
        {k_end_after_delay, 0, 3, true, "X----"},      {k_end_after_delay, 1, 1, false, "X-Z--"},
        {k_end_after_delay, 2, 2, false, "X----"},     {k_end_after_delay, 0x8000, 0x8000, false, "X--V-"},
        {k_end_after_delay, 0x8001, 0x8001, false, "XN---"},
        {k_end_after_delay_white, 0, 3, true, "X----"}, {k_end_after_delay_white, 1, 3, true, "X----"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.routine << " " << c.exit_before);
        SetUp();
        rom.put16(k_operands, 3).put16(k_operands + 2, 45);
        SceneExit() = c.exit_before;
        SceneEndTimer() = 7;
        FrameCallbackFn() = 0x009CE6;
        in.d[0] = 0xAAAA5555;
        in.a[2] = k_operands;
        in.cc("XNZVC");
        const RunResult r = run(c.routine, in);
        EXPECT_EQ(SceneExit(), c.exit_after);
        EXPECT_EQ(SceneEndTimer(), c.timer ? 45 : 7);
        const std::uint32_t cb = c.routine == k_end_after_delay ? k_cb_end_timer : k_cb_end_timer_white;
        EXPECT_EQ(FrameCallbackFn(), c.timer ? cb : 0x009CE6u);
        Cpu want = in;
        want.a[2] = k_operands + 4;
        if (c.timer) want.d[0] = 0xAAAA002D;
        want.cc(c.cc);
        EXPECT_TRUE(same_cpu(want, r.cpu));
    }
}

// The wait for the exit fade writes the target and the step delay again
// each frame; while the shown level differs it returns with the flags of
// target minus shown; once they meet it locks the V-int and its return
// lands in the scene loop's caller.
TEST_F(SceneExits, WaitFadeExitLeavesTwoLevelsOnceTheFadeHasArrived)
{
    struct Case {
        std::uint8_t target, shown;
        bool exits;
        const char* cc;
    } cases[] = {
        {0xF2, 0xF2, true, "X----"}, {0x0E, 0x0E, true, "X----"}, {0xF2, 0xF4, false, "XN--C"},
        {0x0E, 0xF2, false, "X---C"}, {0x80, 0x01, false, "X--V-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.target) << " " << int(c.shown));
        SetUp();
        ExitFadeTarget() = c.target;
        FadeShownLevel() = s8(c.shown);
        FadeTarget() = 0;
        FrameCallbackFn() = k_cb_wait_fade;
        const RunResult r = run(k_loop_level, in);
        EXPECT_EQ(r.end, End::returned);
        EXPECT_EQ(r.cpu.a[7], k_test_stack);
        EXPECT_EQ(FadeDelayReload(), 2);
        EXPECT_EQ(std::uint8_t(FadeTarget()), c.target);
        EXPECT_EQ(VIntLock(), c.exits ? 1 : 0);
        if (c.exits) {
            EXPECT_TRUE(g_log.empty());
            EXPECT_EQ(r.cpu.sr & 0x1F, 0x10);
        } else {
            EXPECT_EQ(g_log, (std::vector<std::string>{"frame end went on", "loop went on"}));
            EXPECT_EQ(g_d0, 0x12345600u | c.target);
            EXPECT_EQ(g_sr & 0x1F, Cpu().cc(c.cc).sr & 0x1F);
        }
    }
}

// With both players absent the stage section ends: JoinLock, exit code 2
// and a 120-frame timer in the same frame; a present player keeps it going.
TEST_F(SceneExits, GameOverWatchEndsTheSectionWhenNoPlayerIsLeft)
{
    for (int present = 0; present < 4; ++present) {
        SCOPED_TRACE(present);
        SetUp();
        player(0, present & 1, 0);
        player(1, present & 2, 0);
        FrameCallbackFn() = k_cb_game_over;
        SceneEndTimer() = 7;
        in.d[0] = 0xAAAA5555;
        const RunResult r = run(k_cb_game_over, in);
        const bool over = present == 0;
        EXPECT_EQ(JoinLock(), over ? 0xFF : 0);
        EXPECT_EQ(SceneExit(), over ? 2 : 0);
        EXPECT_EQ(SceneEndTimer(), over ? 120 : 7);
        EXPECT_EQ(FrameCallbackFn(), over ? k_cb_end_timer : k_cb_game_over);
        EXPECT_EQ(r.cpu.d[0], over ? 0xAAAA0078u : 0xAAAA5555u);
    }
}

// The countdown of a cleared section runs only in frames in which every
// present player has bit 12 of variable 1; it does nothing at 0 or with
// nobody present; the fade-out starts when it is no longer above 0. D0.w,
// D1 and A4 as the last player read leaves them.
TEST_F(SceneExits, WaitPlayersExitCountsOnlyWhenEveryPresentPlayerIsDone)
{
    struct Case {
        std::uint16_t countdown;
        bool p1;
        std::uint16_t v1;
        bool p2;
        std::uint16_t v2;
        std::uint16_t after;
        bool fade;
        int last_read;  // the player whose variable D0.w and A4 hold: -1 none
    } cases[] = {
        {0, true, 0x1000, true, 0x1000, 0, false, -1},
        {3, true, 0x1000, true, 0x0FFF, 3, false, 1},
        {3, true, 0x0000, true, 0x1000, 3, false, 0},
        {3, true, 0x1000, true, 0x1000, 2, false, 1},
        {1, true, 0x1000, true, 0xF000, 0, true, 1},
        {3, false, 0x0000, true, 0x1000, 2, false, 1},
        {3, false, 0x1000, true, 0x0000, 3, false, 1},
        {3, true, 0x1000, false, 0x0000, 2, false, 0},
        {3, false, 0x1000, false, 0x1000, 3, false, -1},
        {0xFFFF, true, 0x1000, false, 0x0000, 0xFFFE, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.countdown << " " << c.p1 << c.p2 << " " << c.v1 << " " << c.v2);
        SetUp();
        player(0, c.p1, c.v1);
        player(1, c.p2, c.v2);
        ExitCountdown() = c.countdown;
        FrameCallbackFn() = k_cb_players_exit;
        in.d[0] = 0xAAAA5555;
        in.d[1] = 0x11111111;
        in.a[4] = 0x00FF4444;
        const RunResult r = run(k_cb_players_exit, in);
        EXPECT_EQ(ExitCountdown(), c.after);
        EXPECT_EQ(calls_of(k_fade_black), c.fade ? 1 : 0);
        EXPECT_EQ(FrameCallbackFn(), c.fade ? k_cb_wait_fade : k_cb_players_exit);
        Cpu want = in;
        if (c.last_read >= 0) {
            want.d[0] = 0xAAAA0000u | (c.last_read ? c.v2 : c.v1);
            want.d[1] = 1;
            want.a[4] = 0xFFFF0000u | k_blocks[c.last_read];
        }
        want.sr = r.cpu.sr;
        EXPECT_TRUE(same_cpu(want, r.cpu));
    }
}

// A player's script variable 1: D0.w, D1 = 1 and A4 = its script block with
// N, Z, V and C clear; an absent player changes nothing but sets Z.
TEST_F(SceneExits, GetVar1ReadsAPresentPlayersVariable)
{
    for (int p = 0; p < 2; ++p) {
        for (bool present : {true, false}) {
            SCOPED_TRACE(testing::Message() << p << " " << present);
            SetUp();
            player(p, present, 0x9ABC);
            player(1 - p, true, 0x1111);
            in.d[0] = 0xAAAA5555;
            in.d[1] = 0x11111111;
            in.a[4] = 0x00FF4444;
            in.cc("XN-VC");
            const RunResult r = run(p ? k_get_p2 : k_get_p1, in);
            Cpu want = in;
            if (present) {
                want.d[0] = 0xAAAA9ABC;
                want.d[1] = 1;
                want.a[4] = 0xFFFF0000u | k_blocks[p];
                want.cc("X----");
            } else {
                want.cc("X-Z--");
            }
            EXPECT_TRUE(same_cpu(want, r.cpu));
        }
    }
}
