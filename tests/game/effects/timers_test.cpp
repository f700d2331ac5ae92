// Effect timers, counters and tickers over frames and within one turn, and
// the screen-band and off-screen tests.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game/effects/vm4_fixture.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t S = 0x060000;
constexpr std::uint16_t set_timer = 0x5450, set_timer_random = 0x5458, child_set_timer = 0x5468,
                        child_set_timer_random = 0x5470, timer_branch_out = 0x5480, timer_loop = 0x548C,
                        set_counter_ticker = 0x549A, set_ticker = 0x54A8, counter_kill_out = 0x54B0,
                        counter_branch_out = 0x54BC, wait_ticker = 0x54CA, ticker_loop = 0x54DE,
                        branch_screen_y_outside = 0x5520, kill_off_screen = 0x555A;
constexpr std::uint32_t k_camera_y = 0xFFDFC8, k_cull_x = 0xFFDFD4, k_cull_y = 0xFFDFD6;
constexpr std::uint32_t timer = 22, counter = 25, ticker_phase = 26, ticker_step = 27;

class Vm4TimerTest : public Vm4Test {
protected:
    // The opcode with its operand words, then note 1; a rel16 operand
    // (given as 0xFFFF) leads to note 2.
    RunResult op(std::uint16_t code, std::vector<std::uint16_t> operands, Cpu in = {})
    {
        Script s(S);
        for (std::uint16_t w : operands) {
            if (w == 0xFFFF) s.rel("B");
            else s.word(w);
        }
        s.ops({op4::note, 1, op4::ret}).label("B").ops({op4::note, 2, op4::ret});
        s.plant(rom);
        in.a[4] = S;
        in.a[6] = self;
        if (in.a[5] == 0) in.a[5] = self;
        return run(code, in);
    }
    bool alive()
    {
        const std::vector<std::uint32_t> l = list();
        return std::count(l.begin(), l.end(), self) == 1;
    }
    void SetUp() override
    {
        Vm4Test::SetUp();
        self = effect(S);
    }
    std::uint32_t self = 0;
};

}  // namespace

// A signed timer runs out at old values of 1 and below (wrapping at
// -32768); a byte counter at 1 and 0 (wrapping to 255). Branch forms take
// the branch when they run out; the loop form while they have not.
TEST_F(Vm4TimerTest, CountDownsRunOutAtOneAndBelow)
{
    struct Case {
        std::uint16_t code;
        std::uint32_t field;
        bool byte;
        std::uint16_t old, now;
        std::uint16_t tag;  // 2: the branch was taken
    };
    const Case cases[] = {
        {timer_branch_out, timer, false, 3, 2, 1},      {timer_branch_out, timer, false, 2, 1, 1},
        {timer_branch_out, timer, false, 1, 0, 2},      {timer_branch_out, timer, false, 0, 0xFFFF, 2},
        {timer_branch_out, timer, false, 0x8000, 0x7FFF, 2},
        {timer_branch_out, timer, false, 0x7FFF, 0x7FFE, 1},
        {timer_loop, timer, false, 2, 1, 2},            {timer_loop, timer, false, 1, 0, 1},
        {timer_loop, timer, false, 0xFFFF, 0xFFFE, 1},
        {counter_branch_out, counter, true, 0, 255, 2}, {counter_branch_out, counter, true, 1, 0, 2},
        {counter_branch_out, counter, true, 2, 1, 1},   {counter_branch_out, counter, true, 255, 254, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " old " << c.old);
        notes().clear();
        if (c.byte) ram.put8(self + c.field, std::uint8_t(c.old));
        else ram.put16(self + c.field, c.old);
        op(c.code, {0xFFFF});
        EXPECT_EQ(c.byte ? ram.get8(self + c.field) : ram.get16(self + c.field), c.now);
        EXPECT_EQ(tags(), std::vector<std::uint16_t>{c.tag});
    }
}

// SetTimer 3, then the branch test once a frame: no branch for old values
// 3 and 2, the branch at 1 and again next frame (timer -1).
TEST_F(Vm4TimerTest, TimerBranchOutOverFrames)
{
    Script s(S);
    s.ops({set_timer, 3, op4::set_resume_here}).op(timer_branch_out).rel("out").ops({op4::note, 1, op4::ret});
    s.label("out").ops({op4::note, 2, op4::ret});
    s.plant(rom);
    std::vector<std::int16_t> timers;
    for (int i = 0; i < 4; ++i) {
        frame();
        timers.push_back(std::int16_t(ram.get16(self + timer)));
    }
    EXPECT_EQ(tags(), (std::vector<std::uint16_t>{1, 1, 2, 2}));
    EXPECT_EQ(timers, (std::vector<std::int16_t>{2, 1, 0, -1}));
}

// A loop closed by TimerLoop runs its body t times in one turn (once for
// t <= 0), leaving the timer at 0.
TEST_F(Vm4TimerTest, TimerLoopRunsItsBodyInOneTurn)
{
    for (std::uint16_t t : {std::uint16_t(3), std::uint16_t(0)}) {
        SCOPED_TRACE(t);
        notes().clear();
        Script s(S);
        s.ops({set_timer, t}).label("body").ops({op4::note, 1, timer_loop}).rel("body").ops({op4::note, 2, op4::ret});
        s.plant(rom);
        ram.put32(self + 8, S);
        frame();
        EXPECT_EQ(tags().size(), t == 3 ? 4u : 2u);
        EXPECT_EQ(tags().back(), 2);
        EXPECT_EQ(std::int16_t(ram.get16(self + timer)), t == 3 ? 0 : -1);
    }
}

// The counter kill goes on while the counter lasts and frees the object
// (with its frame) when it runs out.
TEST_F(Vm4TimerTest, CounterKillOut)
{
    ram.put8(self + counter, 2).put16(self + 32, 0x0042);
    op(counter_kill_out, {});
    EXPECT_EQ(tags(), std::vector<std::uint16_t>{1});
    EXPECT_EQ(ram.get8(self + counter), 1);
    EXPECT_TRUE(alive());
    const std::uint8_t before = free_count();
    op(counter_kill_out, {});
    EXPECT_EQ(tags(), std::vector<std::uint16_t>{1});
    EXPECT_FALSE(alive());
    EXPECT_EQ(free_count(), before + 1);
    EXPECT_EQ(released(), std::vector<std::uint16_t>{0x0042});
}

TEST_F(Vm4TimerTest, SettersWriteTheirFields)
{
    const std::uint32_t child = effect(0);
    Cpu in;
    in.a[5] = child;
    op(set_counter_ticker, {0x1234, 0xABCD});
    EXPECT_EQ(ram.get8(self + counter), 0x34);
    EXPECT_EQ(ram.get8(self + ticker_phase), 0xAB);
    EXPECT_EQ(ram.get8(self + ticker_step), 0xCD);
    op(set_ticker, {0x5678});
    EXPECT_EQ(ram.get16(self + ticker_phase), 0x5678);
    ram.put16(self + timer, 0x7777);
    op(child_set_timer, {0x0123}, in);
    EXPECT_EQ(ram.get16(child + timer), 0x0123);
    EXPECT_EQ(ram.get16(self + timer), 0x7777);
    // Random timers: base + a draw below range; range 0 gives the base.
    struct Case {
        std::uint16_t range, base, draw, want;
    };
    for (const Case& c : {Case{0, 10, 0xFFFF, 10}, Case{4, 10, 0xC000, 13}, Case{4, 10, 0x3FFF, 10},
                          Case{2, 0xFFFE, 0x0000, 0xFFFE}}) {
        SCOPED_TRACE(c.range);
        draws() = {c.draw};
        op(set_timer_random, {c.range, c.base});
        EXPECT_EQ(ram.get16(self + timer), c.want);
        draws() = {c.draw};
        in.cc("X----");
        const RunResult r = op(child_set_timer_random, {c.range, c.base}, in);
        EXPECT_EQ(ram.get16(child + timer), c.want);
        EXPECT_EQ(r.cpu.sr & 0x1F, 0x10 | (c.want & 0x8000 ? 0x08 : 0) | (c.want == 0 ? 0x04 : 0));
    }
}

// SetTicker $0040, then WaitTicker each frame: three frames wait on the
// opcode itself (phases 64, 128, 192), the fourth goes on with phase 0.
TEST_F(Vm4TimerTest, WaitTickerWaitsUntilATickPasses)
{
    Script s(S);
    s.ops({set_ticker, 0x0040}).label("wait").ops({wait_ticker, op4::note, 1, op4::ret});
    s.plant(rom);
    std::vector<std::uint8_t> phases;
    for (int i = 0; i < 4; ++i) {
        frame();
        phases.push_back(ram.get8(self + ticker_phase));
        if (i < 3) {
            EXPECT_EQ(ram.get32(self + 8), s.at("wait"));
        }
    }
    EXPECT_EQ(phases, (std::vector<std::uint8_t>{64, 128, 192, 0}));
    EXPECT_EQ(tags(), std::vector<std::uint16_t>{1});
}

// One tick: phase + step, passing on the carry; WaitTicker goes on in the
// same turn when it passes, TickerLoop branches while it does not.
TEST_F(Vm4TimerTest, TicksPassOnTheCarry)
{
    struct Case {
        std::uint16_t code;
        std::uint8_t phase, step;
        std::uint8_t now;
        std::vector<std::uint16_t> tags;
    };
    const Case cases[] = {
        {wait_ticker, 200, 100, 44, {1}},   {wait_ticker, 0, 0xFF, 0xFF, {}},  {wait_ticker, 1, 0xFF, 0, {1}},
        {wait_ticker, 0xFF, 0, 0xFF, {}},   {ticker_loop, 0, 0x40, 0x40, {2}}, {ticker_loop, 0xC0, 0x40, 0, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " " << int(c.phase) << "+" << int(c.step));
        notes().clear();
        ram.put8(self + ticker_phase, c.phase).put8(self + ticker_step, c.step);
        const RunResult r = op(c.code, c.code == ticker_loop ? std::vector<std::uint16_t>{0xFFFF}
                                                               : std::vector<std::uint16_t>{});
        EXPECT_EQ(ram.get8(self + ticker_phase), c.now);
        EXPECT_EQ(tags(), c.tags);
        EXPECT_EQ(r.cpu.d[0] & 0xFF, c.step);
    }
}

// D5's screen line outside min..max branches; both ends are inside.
TEST_F(Vm4TimerTest, ScreenBandIsInclusive)
{
    ram.put32(k_camera_y, 0x03E8'8000);  // camera Y 1000.5
    for (const auto& [d5, tag] : {std::pair{1000, 1}, {1223, 1}, {999, 2}, {1224, 2}, {0, 2}}) {
        SCOPED_TRACE(d5);
        notes().clear();
        Cpu in;
        in.d[5] = 0xABCD0000u | std::uint32_t(d5);
        const RunResult r = op(branch_screen_y_outside, {0, 223, 0xFFFF}, in);
        EXPECT_EQ(tags(), std::vector<std::uint16_t>{std::uint16_t(tag)});
        EXPECT_EQ(std::uint16_t(r.cpu.d[0]), std::uint16_t(d5 - 1000));
    }
}

// The view and its 24-pixel margin from the culling origin, widened left
// and right: X keeps origin - L .. origin + 367 + R, Y origin .. origin + 271.
TEST_F(Vm4TimerTest, KillOffScreenKeepsTheMarginedView)
{
    ram.put16(k_cull_x, 1000).put16(k_cull_y, 500);
    struct Case {
        int l, r;
        std::int16_t x, y;
        bool kept;
    };
    const Case cases[] = {
        {0, 0, 1000, 500, true},  {0, 0, 1367, 771, true},  {0, 0, 999, 600, false}, {0, 0, 1368, 600, false},
        {0, 0, 1100, 499, false}, {0, 0, 1100, 772, false}, {40, 40, 960, 600, true}, {40, 40, 1407, 600, true},
        {40, 40, 959, 600, false}, {40, 40, 1408, 600, false}, {40, 0, 1367, 600, true}, {40, 0, 1368, 600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.l << "/" << c.r << " at " << c.x << "," << c.y);
        SetUp();
        hooks.win_left = c.l;
        hooks.win_right = c.r;
        ram.put16(k_cull_x, 1000).put16(k_cull_y, 500);
        Cpu in;
        in.d[4] = std::uint16_t(c.x);
        in.d[5] = std::uint16_t(c.y);
        op(kill_off_screen, {}, in);
        EXPECT_EQ(alive(), c.kept);
        EXPECT_EQ(tags(), c.kept ? std::vector<std::uint16_t>{1} : std::vector<std::uint16_t>{});
    }
}
