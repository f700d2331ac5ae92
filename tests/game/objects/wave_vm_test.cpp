// The wave interpreter and its control operations: a wave's turn states (ended, capped, waiting,
// running), waits counted in turns, loops, goto, gosub and return with the
// stack's bounds, native calls and the random switch, run turn by turn on a
// wave planted in the main list with its script in work RAM.
#include <gtest/gtest.h>

#include <vector>

#include "qz_routines.h"
#include "tests/game/objects/objects_fixture.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t W = k_wave;
// k_pop is compared against the caps, k_count goes down when an old wave ends, and a wave whose
// own generation is below k_gen ends.
constexpr std::uint32_t k_pop = 0xFFFFDFAA, k_count = 0xFFFFDFAC, k_gen = 0xFFFFDFAE;
constexpr std::uint16_t Yield = 0x6A68, End = 0x6A72, Wait = 0x6AC4, WaitRandom = 0x6AD0, SetLoopA0 = 0x6C62,
                        SetLoopA3 = 0x6C6A, SetLoopA = 0x6C82, LoopA = 0x6CB0, SetLoopB2 = 0x6CC6, LoopB = 0x6D10,
                        CallNative = 0x6D22, Gosub = 0x6D2A, Return = 0x6D3A, RandomSwitch = 0x6D4A, Goto = 0x6D54;
constexpr std::uint32_t k_mark = 0x050A00, k_skip = 0x050A10;
constexpr std::uint16_t k_hi = 0x0005;  // the native routines' high word

std::vector<std::uint32_t> g_marks;  // A5 at each mark call

}  // namespace

// Counts calls to the GO sign hook, which answers D0 = 0.
int g_go_signs;
QZ_ROUTINE_NZ(0x0093D2, HUD_ShowGoSignCb, (u32* d0))
{
    ++g_go_signs;
    *d0 = 0;
}

// A5 at entry points just past the CallNative's two address words.
QZ_ROUTINE(0x050A00, Test_WaveMark, (u32 a5)) { g_marks.push_back(a5); }
// Advancing A5 by 2 consumes the next script word, so the script resumes one word later.
QZ_ROUTINE(0x050A10, Test_WaveSkip, (u32* a5)) { *a5 += 2; }

namespace {

class WaveVm : public WaveTest {
protected:
    void SetUp() override
    {
        WaveTest::SetUp();
        g_marks.clear();
        g_go_signs = 0;
    }
};

TEST_F(WaveVm, OldGenerationEndsFirstEvenCappedOrWaiting)
{
    struct Case {
        const char* name;
        std::uint16_t generation, wave_generation, population;
        std::uint32_t wait;
        std::int16_t count_before, count_after;
        bool ends;
    } cases[] = {
        {"equal runs", 5, 5, 0, 0, 1, 1, false},
        {"older while capped", 4, 5, 0x7FFF, 0, 2, 1, true},
        {"older while waiting", 4, 5, 0, 5000, 1, 0, true},
        {"$8000 is negative", 0x8000, 1, 0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        script({Yield});
        // W+10 is the wave's own generation: a wave below k_gen ends on its turn before the cap or
        // the wait is looked at; $8000 is -32768 as a signed word, so it is below 1.
        ram.put16(W + 10, c.generation).put16(k_gen, c.wave_generation).put16(k_pop, c.population);
        ram.put32(W + 46, c.wait).put16(k_count, std::uint16_t(c.count_before));
        turn();
        EXPECT_EQ(!alive(), c.ends);
        EXPECT_EQ(std::int16_t(ram.get16(k_count)), c.count_after);
        if (c.ends) {
            // An ended wave goes back to the free pool, and in these cases k_count falls from 2 to
            // 1 and from 1 to 0.
            EXPECT_EQ(free_blocks(1), std::vector<std::uint32_t>{W});
        }
    }
}

TEST_F(WaveVm, CapIdlesWithTheWaitStandingStill)
{
    script({Yield});
    // Cap 3 at +18 with a population of 3 holds the wait at 1000; at population 2 a turn takes 256
    // off, giving 744.
    ram.put16(W + 18, 3).put16(k_pop, 3).put32(W + 46, 1000);
    turn();
    EXPECT_EQ(ram.get32(W + 46), 1000u);
    ram.put16(k_pop, 2);
    turn();
    EXPECT_EQ(ram.get32(W + 46), 744u);
    // Both players present: the second cap counts.
    ram.put8(0xFFFFF675, 1).put8(0xFFFFF6B5, 1).put16(W + 20, 2);
    turn();
    EXPECT_EQ(ram.get32(W + 46), 744u);
}

TEST_F(WaveVm, WaitsCountInTurns)
{
    struct Case {
        std::uint16_t n;
        int turns;  // to the End after the Wait, the Wait's own turn first
    } cases[] = {{0, 2}, {16, 2}, {17, 3}, {0x03C0, 61}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        SetUp();
        script({Wait, c.n, End});
        // A Wait stores its operand times 16 and each turn takes 256 off: 17 gives 272, which
        // needs two turns after the Wait's own, and 0x03C0 gives 15360, sixty turns; even 0 ends
        // the turn.
        EXPECT_EQ(turns_to_end(), c.turns);
    }
    SetUp();
    script({Wait, 0x03C0, End});
    turn();
    EXPECT_EQ(ram.get32(W + 46), 15360u);
    EXPECT_EQ(ram.get32(W + 30), word(2));
}

TEST_F(WaveVm, WaitRandomDrawsOnceAlsoFromNothing)
{
    for (std::uint16_t r : {0, 5}) {
        SCOPED_TRACE(r);
        SetUp();
        g_rand_pick = 3;
        script({WaitRandom, r, 2, Yield});
        turn();
        EXPECT_EQ(g_rand_draws, 1);
        // The wait is 16 times the pick plus 16 times the base: range 5 with pick 3 gives 48 + 32
        // = 80, and range 0 still draws once but gives only 32.
        EXPECT_EQ(ram.get32(W + 46), r == 0 ? 32u : 16u * 3 + 32);
    }
}

TEST_F(WaveVm, LoopsRunTheirBodyByCount)
{
    struct Case {
        const char* name;
        std::vector<std::uint16_t> head;  // sets the counter
        std::uint16_t loop;
        std::uint32_t counter;
        std::size_t runs;
    } cases[] = {
        {"A0", {SetLoopA0}, LoopA, W + 26, 1},
        {"A3", {SetLoopA3}, LoopA, W + 26, 3},
        {"A 5", {SetLoopA, 5}, LoopA, W + 26, 5},
        {"A $8000", {SetLoopA, 0x8000}, LoopA, W + 26, 1},
        {"B2", {SetLoopB2}, LoopB, W + 28, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::vector<std::uint16_t> s = c.head;
        const int body = int(s.size());
        // The body is a native mark call, then the loop word with a rel16 back to the body, so
        // each run adds one mark.
        for (std::uint16_t w : {CallNative, std::uint16_t(k_mark >> 16), std::uint16_t(k_mark), c.loop, std::uint16_t(body), Yield})
            s.push_back(w);
        script(s, {body + 4});
        turn();
        // A counter of 0 and a counter of $8000 each give one run, and every counter ends at 0.
        EXPECT_EQ(g_marks.size(), c.runs);
        EXPECT_EQ(ram.get16(c.counter), 0);
    }
}

TEST_F(WaveVm, GotoGosubReturnAndNativeCallTargets)
{
    // Goto 2 goes on right after its operand; Gosub's Return comes back
    // after the Gosub's operand; a native call that reads a word skips it.
    script({Goto, 2, Gosub, 12, CallNative, std::uint16_t(k_hi), std::uint16_t(k_skip), End, CallNative, std::uint16_t(k_hi), std::uint16_t(k_mark),
            Yield, Return},
           {3});
    turn();
    ASSERT_EQ(g_marks.size(), 1u);
    // The skip call consumed the End at word 7, so the mark at word 8 runs with A5 = word(11).
    EXPECT_EQ(g_marks[0], word(11));
    // The Return emptied the gosub stack, and the turn stopped at the Yield with the pointer just
    // after it.
    EXPECT_EQ(ram.get16(W + 52), std::uint16_t(W + 54));
    EXPECT_EQ(ram.get32(W + 30), word(12));
}

TEST_F(WaveVm, RandomSwitchDrawsOnceAndTakesItsEntry)
{
    g_rand_pick = 1;
    // The table has two rel16 entries; pick 1 takes the second, to the Yield at word 8, passing
    // over the mark.
    script({RandomSwitch, 2, 4, 8, CallNative, std::uint16_t(k_hi), std::uint16_t(k_mark), Yield, Yield}, {2, 3});
    turn();
    EXPECT_EQ(g_rand_draws, 1);
    EXPECT_EQ(ram.get32(W + 30), word(9));
    EXPECT_TRUE(g_marks.empty());
}

TEST_F(WaveVm, NineNestedGosubsComeBack)
{
    // Gosub S1, End; S1..S8: Gosub to the next, Return; S9: mark, Return.
    std::vector<std::uint16_t> s = {Gosub, 3, End};
    std::vector<int> rel = {1};
    for (int k = 1; k <= 8; ++k) {
        rel.push_back(int(s.size()) + 1);
        // Each Gosub's operand is made a rel16 to the word just after its own Return, where the
        // next subroutine begins.
        s.insert(s.end(), {Gosub, std::uint16_t(s.size() + 3), Return});
    }
    s.insert(s.end(), {CallNative, std::uint16_t(k_hi), std::uint16_t(k_mark), Return});
    script(s, rel);
    turn();
    EXPECT_EQ(g_marks.size(), 1u);
    // The ninth return lands on the End, so the wave ends; nine slots are the whole stack.
    EXPECT_FALSE(alive());
    EXPECT_EQ(ram.get16(W + 52), std::uint16_t(W + 54));
}

TEST_F(WaveVm, CapsThenALongWaitEndOnTheSixtiethTurnAfter)
{
    // 0x6DD4 sets the caps at +18 and +20 in the same turn as the Wait, so sixty more turns reach
    // the End.
    script({0x6DD4, 3, 4, Wait, 0x03C0, End});
    turn();
    EXPECT_EQ(ram.get16(W + 18), 3);
    EXPECT_EQ(ram.get16(W + 20), 4);
    EXPECT_EQ(ram.get32(W + 46), 15360u);
    EXPECT_EQ(turns_to_end(), 60);
}

TEST_F(WaveVm, WaitPopulationGoesOnOrRunsAgain)
{
    struct Case {
        std::vector<std::uint16_t> op;
        std::uint16_t population;
        bool goes_on;
    } cases[] = {
        {{0x6EA4, 5}, 5, true}, {{0x6EA4, 5}, 6, false}, {{0x6ED2}, 0, true},
        {{0x6ED2}, 1, false},   {{0x6EBA}, 6, true},     {{0x6EBE}, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.op[0] << " with " << c.population);
        SetUp();
        std::vector<std::uint16_t> s = c.op;
        s.push_back(Yield);
        script(s);
        // A non-zero wait shows that an operation that does not go on clears +46 and leaves the
        // pointer on itself, so it runs again next turn; 0x6EA4 5 goes on at population 5 but not
        // at 6, and 0x6ED2 only at 0.
        ram.put16(k_pop, c.population).put32(W + 46, 0xFFFFFF00);
        turn();
        EXPECT_EQ(ram.get32(W + 30), c.goes_on ? word(int(s.size())) : word(0));
        if (!c.goes_on) {
            EXPECT_EQ(ram.get32(W + 46), 0u);
        }
    }
}

TEST_F(WaveVm, SteeringOperations)
{
    constexpr std::uint32_t k_seq = 0xFFFFDFB0, k_lock = 0xFFFFDFC0, k_cam_x = 0xFFFFDFC4, k_cam_y = 0xFFFFDFC8;
    // k_seq is 7 and the spawn count 9 before the script runs.
    ram.put16(k_seq, 7).put16(W + 12, 9).put16(W + 38, 100);
    ram.put32(k_cam_x, 0x0123ABCD).put32(k_cam_y, 0x00400000);
    // SetQuota 2, 3 to index 0; AddOriginX -16; EndOtherWaves twice; lock;
    // GO sign; then the origin at the screen centre is read back by a
    // second turn.
    script({0x6DBC, 2, 3, 0, 0x6E18, 0xFFF0, 0x6EEC, 0x6EEC, 0x6E74, 0x6E9A, Yield, 0x6E22, Yield}, {3});
    turn();
    EXPECT_EQ(ram.get16(W + 14), 2);
    EXPECT_EQ(ram.get16(W + 16), 3);
    EXPECT_EQ(ram.get32(W + 22), word(0));
    // The spawn count at +12 goes from 9 to 0 during the turn.
    EXPECT_EQ(ram.get16(W + 12), 0);
    // -16 from origin 100 gives 84.
    EXPECT_EQ(ram.get16(W + 38), 84);
    // Each EndOtherWaves raises k_seq by one, 7 to 9, and sets k_gen and this wave's own
    // generation to it, so this wave keeps running.
    EXPECT_EQ(ram.get16(k_seq), 9);
    EXPECT_EQ(ram.get16(k_gen), 9);
    EXPECT_EQ(ram.get16(W + 10), 9);
    EXPECT_EQ(ram.get32(k_lock), 0x01C30000u);
    EXPECT_EQ(g_go_signs, 1);
    turn();
    EXPECT_TRUE(alive());
    // The second turn puts the origin at the camera's whole position plus 160 and 112.
    EXPECT_EQ(ram.get16(W + 38), 0x0123 + 160);
    EXPECT_EQ(ram.get16(W + 40), 0x40 + 112);
}

using WaveVmDeath = WaveVm;

TEST_F(WaveVmDeath, TenthGosubAndStrayReturnAreFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<std::uint16_t> s;
    // Ten Gosubs, each to the next, so the tenth needs a slot past the nine.
    for (int k = 0; k < 10; ++k) s.insert(s.end(), {Gosub, 2});
    s.push_back(Yield);
    script(s);
    char msg[128];
    // Nine four-byte slots from +54 end at +90, the slot the tenth Gosub would use.
    std::snprintf(msg, sizeof msg, "Op5_Gosub: wave $%06X: gosub slot $%06X outside the nine-entry stack",
                  unsigned(W & 0xFFFFFF), unsigned((W & 0xFFFFFF) + 90));
    // fatal_exactly checks both the message and the address of the failing operation.
    EXPECT_EXIT(turn(), ::testing::ExitedWithCode(5), fatal_exactly(msg, 0x006D2A));

    SetUp();
    script({Return});
    // A Return on an empty stack reads the slot at +54 - 4 = +50.
    std::snprintf(msg, sizeof msg, "Op5_Return: wave $%06X: return without a gosub (slot $%06X)",
                  unsigned(W & 0xFFFFFF), unsigned((W & 0xFFFFFF) + 50));
    EXPECT_EXIT(turn(), ::testing::ExitedWithCode(5), fatal_exactly(msg, 0x006D3A));
}

}  // namespace
