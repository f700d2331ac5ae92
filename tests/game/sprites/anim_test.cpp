// Animation scripts on synthetic scripts: the timing of the step against
// the actor's speed, loops, stops, yields, the random delay and count, the
// velocity band hold and switches, the heading switches and the aim.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/sprites/sprites.h"
#include "tests/game/sprites/sprite_stand_ins.h"
#include "tests/support/vm2_fixture.h"

using namespace vt::test;

namespace {

constexpr u32 S = k_script_rom;
constexpr u32 A = k_script_rom + 0x100;  // animation scripts
constexpr u16 k_run_anim = 0x3E58, k_set_anim = 0x0BD0, k_frame = 0x3FE4, k_draw_end = 0x44F2;

class AnimTest : public Vm2Test {
protected:
    void SetUp() override
    {
        Vm2Test::SetUp();
        reset_sprite_log();
    }
    u32 spr(u32 off) const { return actor.sprite + off; }
    s16 timer() const { return s16(ram.get16(spr(30))); }
    u32 shown() const { return ram.get32(spr(42)); }
    void speed(u16 s) { ram.put16(actor.block + 46, s); }
    // Turn 1 starts the animation at A; every later turn is one RunAnim.
    void actor_loop()
    {
        const u32 loop = S + 6;
        script(S, {k_set_anim, rel(S + 2, A), op2::yield, k_run_anim, op2::yield_goto, rel(loop + 4, loop)});
        resume_at(S);
        ASSERT_TRUE(turn().yielded());
    }
    // A frame at `at` whose next operation is `next`: its draw script is
    // at + 4.
    void frame(u32 at, u32 next) { script(at, {k_frame, rel(at + 2, next), k_draw_end}); }
};

}  // namespace

// Speed 256, delay 1,024: the first run shows frame 1 at once (0 - 256,
// then + 1,024), the next two only count, the fourth shows frame 2; the
// leftover is carried.
TEST_F(AnimTest, RunAnimShowsOneFramePerStepAndCarriesTheTimer)
{
    frame(A, A + 6);
    frame(A + 6, A + 12);
    script(A + 12, {0x3E78, rel(A + 14, A)});
    ram.put16(spr(28), 1024).put16(spr(30), 0x5555);
    speed(256);
    actor_loop();
    struct Step {
        s16 timer;
        u32 shown;
    };
    const Step steps[] = {{768, A + 4}, {512, A + 4}, {256, A + 4}, {1024, A + 10}, {768, A + 10},
                          {512, A + 10}, {256, A + 10}, {1024, A + 4}};
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(++n);
        const Vm2Turn t = turn();
        ASSERT_TRUE(t.yielded());
        EXPECT_EQ(timer(), s.timer);
        EXPECT_EQ(shown(), s.shown);
    }
}

// Speed 0: the first step still runs; a frame with a delay then stays, one
// with delay 0 steps on every run.
TEST_F(AnimTest, SpeedZeroRunsTheFirstStep)
{
    for (const u16 delay : {u16(40), u16(0)}) {
        SCOPED_TRACE(delay);
        SetUp();
        frame(A, A + 6);
        frame(A + 6, A);
        ram.put16(spr(28), delay);
        speed(0);
        actor_loop();
        turn();
        EXPECT_EQ(shown(), A + 4);
        turn();
        EXPECT_EQ(shown(), delay ? A + 4 : A + 10);
    }
}

// A count of 3: the loop goes back twice and falls through the third time
// onto the stop; from then on the position stays on the stop and
// BranchAnimFlag branches until a new animation starts.
TEST_F(AnimTest, LoopCountThenStopThenTheFlag)
{
    // A: SetAnimLoop 3; L: frame -> N; N: AnimLoop -> L; AnimStop.
    const u32 L = A + 4, N = L + 6;
    script(A, {0x3E88, 3});
    frame(L, N);
    script(N, {0x3EA2, rel(N + 2, L), 0x3E7E});
    speed(256);
    const u32 loop = S + 6, stopped = S + 0x40;
    script(stopped, {op2::yield, op2::go_to, rel(stopped + 4, loop)});
    script(S, {k_set_anim, rel(S + 2, A), op2::yield, k_run_anim, 0x0BE6, rel(loop + 4, stopped), op2::yield_goto,
               rel(loop + 8, loop)});
    resume_at(S);
    turn();
    const s16 counts[] = {3, 2, 1, 0};
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        const Vm2Turn t = turn();
        EXPECT_EQ(s16(ram.get16(spr(32))), counts[run]);
        EXPECT_EQ(t.resume, run < 3 ? loop : stopped + 2);
    }
    EXPECT_EQ(ram.get32(spr(46)), N + 4);
    EXPECT_EQ(ram.get8(spr(24)) & 1, 1);
    EXPECT_EQ(turn().resume, stopped + 2);
    EXPECT_EQ(ram.get32(spr(46)), N + 4);
    // SetAnim clears the flag.
    script(S + 0x50, {k_set_anim, rel(S + 0x52, A), 0x0BE6, rel(S + 0x56, stopped), op2::yield});
    resume_at(S + 0x50);
    EXPECT_EQ(turn().resume, S + 0x5A);
}

// The yields end the step with the timer at 0, so the next run steps again.
TEST_F(AnimTest, YieldsZeroTheTimer)
{
    script(A, {0x3EB0, rel(A + 2, A + 8)});
    script(A + 8, {0x3EB2});
    ram.put16(spr(28), 500);
    speed(256);
    actor_loop();
    turn();
    EXPECT_EQ(ram.get32(spr(46)), A + 8);
    EXPECT_EQ(timer(), 0);
    turn();
    EXPECT_EQ(ram.get32(spr(46)), A + 10);
    EXPECT_EQ(timer(), 0);
}

// Random loop count base + below(range), random delay base + signed(spread),
// and the added delay.
TEST_F(AnimTest, RandomCountAndDelayAndAddedDelay)
{
    sprite_log().below_words = {0x8000, 0x4000};
    ram.put16(spr(30), 77);
    const Vm2Turn t = run_script({0x3E90, 3, 10, 0x3EC4, 100, 50, 0x3ED8, 0xFFFE});
    ASSERT_TRUE(t.yielded());
    EXPECT_EQ(ram.get16(spr(32)), 8);    // 3 + 5
    EXPECT_EQ(ram.get16(spr(28)), 73);   // 50 + 25 - 2
    EXPECT_EQ(timer(), 0);
    EXPECT_EQ(u16(t.yields.at(0).d[1]), 3);
}

// The hold: n = 2 entries {0 -> F0, 10 -> F1}, then F2 after the table.
// The velocity sum (Y velocity + gravity + origin) is divided by the width;
// negative takes the first entry unread.
TEST_F(AnimTest, HoldByVelocityBands)
{
    const u32 F0 = A + 0x20, F1 = A + 0x30, F2 = A + 12;
    struct Case {
        const char* what;
        s32 vel, gravity, origin;
        u16 width;
        u32 shown, position;
    };
    const Case cases[] = {
        {"negative", -0x10000, 0, 0, 0x1000, F0 + 4, A},
        {"in band 0", 0, 0, 0, 0x1000, F0 + 4, A},
        {"in band 1", 0x8000, 0x1000, 0x0000, 0x1000, F1 + 4, A},  // 9
        {"past the table", 0xB000, 0, 0, 0x1000, F2 + 4, F2 + 6},  // 11
        {"origin pulls it back", 0xB000, 0, -0x2000, 0x1000, F1 + 4, A},
        {"width 0: the low word", 0x00050000, 0, 0, 0, F0 + 4, A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        script(A, {0x3EE2, 2, 0, rel(A + 6, F0), 10, rel(A + 10, F1)});
        frame(F2, F2 + 6);
        script(F2 + 6, {0x3EB2});
        frame(F0, F0 + 0x60);
        frame(F1, F1 + 0x60);
        ram.put32(actor.motion + 28, u32(c.vel)).put32(actor.motion + 40, u32(c.gravity));
        ram.put32(spr(50), u32(c.origin)).put16(spr(54), c.width).put16(spr(28), 5);
        speed(256);
        actor_loop();
        const Vm2Turn t = turn();
        ASSERT_TRUE(t.yielded());
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(ram.get32(spr(46)), c.position);
        EXPECT_EQ(timer(), c.position == A ? 0 : 5 - 256);
    }
}

// Band switches: n - 1 thresholds compared, the last entry takes the rest;
// n = 1 takes its only entry; a quotient past 16 bits leaves the sum.
TEST_F(AnimTest, VelocityBandSwitches)
{
    const u32 E[3] = {S + 0x40, S + 0x44, S + 0x48};
    struct Case {
        u16 op;
        u32 motion_offset;
        u16 n;
        s32 vel, origin;
        u16 width;
        int entry;
    };
    const Case cases[] = {
        {0x3F1C, 24, 3, -10, 0, 1, 0}, {0x3F1C, 24, 3, 3, 0, 1, 1},      {0x3F1C, 24, 3, 100, 0, 1, 2},
        {0x3F22, 28, 3, 100, -98, 1, 1}, {0x3F22, 28, 1, 100, 0, 1, 0}, {0x3F22, 28, 3, 0x00100000, 0, 1, 1},
        {0x3F22, 28, 3, 0x00640000, 0, 0, 1},  // width 0: the fraction word
        {0x3F1C, 24, 3, -100, 0, 0xFFFF, 2},  // -100 / -1 = 100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.op) + " " + std::to_string(c.vel));
        SetUp();
        for (const u32 e : E) script(e, {op2::yield});
        script(S, {c.op, c.n, u16(-5), rel(S + 6, E[0]), 5, rel(S + 10, E[1]), 0x7777, rel(S + 14, E[2])});
        resume_at(S);
        ram.put32(actor.motion + c.motion_offset, u32(c.vel));
        ram.put32(spr(50), u32(c.origin)).put16(spr(54), c.width);
        const Vm2Turn t = turn();
        ASSERT_TRUE(t.yielded());
        EXPECT_EQ(t.resume, E[c.entry] + 2);
    }
}

// n = 4: quarters of the turn; the heading's whole word wraps. The clamp
// with base 2 and max 3 over eight sectors: 0-2, 3, 4, 5+ give 0, 1, 2, 3.
TEST_F(AnimTest, HeadingSwitches)
{
    const u32 E[4] = {S + 0x40, S + 0x44, S + 0x48, S + 0x4C};
    struct Case {
        u16 heading;
        int plain, clamped;  // n = 4; n = 8 clamped
    };
    const Case cases[] = {{0, 0, 0},     {255, 0, 0},   {256, 1, 0},  {511, 1, 1},  {512, 2, 2},
                          {767, 2, 3},   {768, 3, 3},   {1023, 3, 3}, {1024, 0, 0}, {1300, 1, 0},
                          {384, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        SetUp();
        for (const u32 e : E) script(e, {op2::yield});
        ram.put32(actor.motion + 12, u32(c.heading) << 16 | 0xFFFF);
        script(S, {0x3F6C, 0, 4, rel(S + 6, E[0]), rel(S + 8, E[1]), rel(S + 10, E[2]), rel(S + 12, E[3])});
        resume_at(S);
        Vm2Turn t = turn();
        EXPECT_EQ(t.resume, E[c.plain] + 2);
        EXPECT_EQ(u16(t.yields.at(0).d[0]), c.plain * 2);

        script(S, {0x3F86, 0, 8, 2, 3, rel(S + 10, E[0]), rel(S + 12, E[1]), rel(S + 14, E[2]),
                   rel(S + 16, E[3])});
        resume_at(S);
        t = turn();
        EXPECT_EQ(t.resume, E[c.clamped] + 2);
    }
}

// With a player target: +26 := 4 x the direction to the player's point 16
// pixels below its position, D2 with it; the switch then takes entry
// +26 / 4. Without one: the operand is skipped and nothing changes but D0's
// low word.
TEST_F(AnimTest, AimAtThePlayerAndSwitchOnTheAim)
{
    const u32 E[5] = {S + 0x40, S + 0x44, S + 0x48, S + 0x4C, S + 0x50};
    constexpr u32 k_player = 0xFFFFC000;
    struct Case {
        s16 px, py;
        int direction;  // of 8
    };
    const Case cases[] = {{200, 84, 0}, {100, 184, 2}, {0, 84, 4}, {100, -16, 6}, {200, -16, 7}, {200, 60, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.px) + ", " + std::to_string(c.py));
        SetUp();
        for (const u32 e : E) script(e, {op2::yield});
        ram.put16(actor.obj + 62, 100).put16(actor.obj + 66, 100);
        ram.put16(k_player + 46, u16(c.px)).put16(k_player + 50, u16(c.py));
        ram.put16(actor.block + 16, u16(k_player)).put16(spr(26), 0x1234);
        script(S, {0x3C66, 8, op2::yield});
        resume_at(S);
        Cpu in = actor_cpu();
        in.d[2] = 0x22220000;
        const Vm2Turn t = turn(in);
        EXPECT_EQ(ram.get16(spr(26)), 4 * c.direction);
        EXPECT_EQ(t.yields.at(0).d[2], 0x22220000u | u32(4 * c.direction));
        EXPECT_EQ(t.yields.at(0).a[0], 0x000822u);
    }

    for (int entry = 0; entry < 5; ++entry) {
        SCOPED_TRACE(entry);
        ram.put16(spr(26), u16(4 * entry));
        script(S, {0x3CCA, rel(S + 2, E[0]), rel(S + 4, E[1]), rel(S + 6, E[2]), rel(S + 8, E[3]),
                   rel(S + 10, E[4])});
        resume_at(S);
        EXPECT_EQ(turn().resume, E[entry] + 2);
    }

    ram.put16(actor.block + 16, 0).put16(spr(26), 0x1234);
    script(S, {0x3C66, 8, op2::yield});
    resume_at(S);
    Cpu in = actor_cpu();
    in.d[0] = 0x0000FFFF;
    in.d[1] = 0x11111111;
    in.d[2] = 0x22222222;
    in.d[3] = 0x33333333;
    in.d[4] = 0x44444444;
    const Vm2Turn t = turn(in);
    EXPECT_EQ(t.resume, S + 6);
    EXPECT_EQ(ram.get16(spr(26)), 0x1234);
    const Cpu& y = t.yields.at(0);
    EXPECT_EQ(y.d[0], 0u);
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(y.d[r], in.d[r]) << r;
}

// The condition codes a step ends with: a frame's from the timer add, a
// stop's Z from whether it stopped the animation, a yield's as a cleared
// word (X kept).
TEST_F(AnimTest, StepEndsSetTheConditionCodes)
{
    struct Case {
        const char* what;
        u16 op;
        u16 timer, delay;
        u8 flags;
        const char* sr_in;
        const char* sr_out;
    };
    const Case cases[] = {
        {"frame, overflow", k_frame, 0x7F00, 0x0200, 0, "-----", "-N-V-"},
        {"frame, carry to 0", k_frame, 0xFFFF, 0x0001, 0, "-----", "X-Z-C"},
        {"frame, plain", k_frame, 0x0010, 0x0010, 0, "XNZVC", "-----"},
        {"stop, running", 0x3E7E, 0, 0, 0, "XN-VC", "XNZVC"},
        {"stop, stopped", 0x3E7E, 0, 0, 1, "--Z--", "-----"},
        {"yield", 0x3EB2, 0x1234, 0, 0, "XN-VC", "X-Z--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        script(A, {c.op, 0x0010, k_draw_end});
        ram.put16(spr(30), c.timer).put16(spr(28), c.delay).put8(spr(24), c.flags);
        Cpu in;
        in.a[2] = A + 2;
        in.a[5] = actor.sprite;
        in.cc(c.sr_in);
        Cpu want;
        want.cc(c.sr_out);
        const RunResult r = run(c.op, in);
        EXPECT_EQ(r.cpu.sr & 0x1F, want.sr & 0x1F);
    }
}
