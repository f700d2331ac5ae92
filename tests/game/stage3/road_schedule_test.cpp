// The road schedule: when a step is taken, the waits, the jumps, calls,
// loops and random branches, the spawns in lanes with the real piece
// stubs, the end, and the forms of schedule data that end the game.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game/objects/objects.h"
#include "runtime/flow.h"
#include "tests/game/sprites/sprite_stand_ins.h"
#include "tests/game/stage3/road_fixture.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_step = 0x03DC94;
constexpr std::uint32_t k_advance = 0xFFFFF5AA, k_phase = 0xFFFFF4F6, k_depth = 0xFFFFF4F8;
constexpr std::uint32_t k_loop = 0xFFFFF4FA, k_stack = 0xFFFFF4FC, k_wait = 0xFFFFF504;
constexpr std::uint32_t k_schedule = 0x062001;  // commands lie at any byte address
constexpr std::uint32_t k_hazard_script = 0x03FB1E, k_split_right_script = 0x03FB34;

// A piece in the object list: its script and its lateral position.
struct Piece {
    std::uint32_t script;
    std::uint16_t x;
    bool operator==(const Piece&) const = default;
};

class RoadScheduleTest : public RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        reset_sprite_log();
    }
    void plant(std::initializer_list<std::uint8_t> bytes, std::uint32_t at = k_schedule)
    {
        rom.bytes(at, bytes);
        ram.put32(actor.block + 64, at);
    }
    std::uint32_t pointer() const { return ram.get32(actor.block + 64); }
    // One call of the step routine with this frame's advance.
    RunResult step(std::uint16_t advance = 128)
    {
        ram.put16(k_advance, advance);
        Cpu in;
        in.a[4] = actor.block;
        in.a[6] = actor.obj;
        return run(k_step, in);
    }
    // The steps until the schedule pointer is 0 (at most `limit`).
    int steps_to_end(int limit)
    {
        for (int n = 1; n <= limit; ++n)
            if (step(), pointer() == 0) return n;
        return -1;
    }
    // The pieces in the object list, in list order.
    std::vector<Piece> pieces() const
    {
        std::vector<Piece> out;
        for (std::uint32_t obj = 0xFFFF0000u | ram.get16(k_obj_list_head + 6); obj != k_obj_list_tail;
             obj = 0xFFFF0000u | ram.get16(obj + 6))
            out.push_back({ram.get32((0xFFFF0000u | ram.get16(obj + 10)) + 42), ram.get16(obj + 62)});
        return out;
    }
};

}  // namespace

// A step is taken when the advance reaches past the phase; the phase is
// kept modulo 128 either way, and a long advance still takes one step.
TEST_F(RoadScheduleTest, StepsFollowTheRoadsAdvance)
{
    const struct {
        std::uint16_t phase, advance;
        bool stepped;
        std::uint16_t phase_after;
    } cases[] = {{5, 0, false, 5}, {0, 0, false, 0},  {0, 1, true, 127},
                 {10, 10, false, 0}, {10, 200, true, 66}, {10, 11, true, 127}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.phase * 1000 + k.advance);
        plant({0x01, 0x00, 0x01, 0x00});
        ram.put16(k_phase, k.phase).put8(k_wait, 0);
        step(k.advance);
        EXPECT_EQ(ram.get16(k_phase), k.phase_after);
        EXPECT_EQ(pointer(), k.stepped ? k_schedule + 2 : k_schedule);
    }
}

// Wait B: the next command runs at the (B + 1)-th step; $80 wraps to +127
// at its first count, $FF runs at the next step.
TEST_F(RoadScheduleTest, WaitCountsSteps)
{
    const struct {
        std::uint8_t b;
        int end_at;
    } cases[] = {{0x00, 2}, {0x03, 5}, {0x80, 130}, {0xFF, 2}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.b);
        plant({0x01, k.b, 0x00, 0x00});
        ram.put8(k_wait, 0);
        EXPECT_EQ(steps_to_end(200), k.end_at);
    }
}

// End clears the pointer, the depth and the wait word; later steps do
// nothing but keep the phase, and set Z.
TEST_F(RoadScheduleTest, EndStopsTheSchedule)
{
    plant({0x00, 0x00});
    ram.put16(k_depth, 4).put16(k_wait, 0xFF33);
    const RunResult r = step();
    EXPECT_EQ(pointer(), 0u);
    EXPECT_EQ(ram.get16(k_depth), 0);
    EXPECT_EQ(ram.get16(k_wait), 0);
    EXPECT_EQ(r.cpu.sr & 0x0F, 0x04);
    ram.put16(k_phase, 20);
    step(30);
    EXPECT_EQ(ram.get16(k_phase), (20 - 30) & 0x7F);
    EXPECT_EQ(pointer(), 0u);
}

// Goto A = $F, B = $FE goes back to the command before it.
TEST_F(RoadScheduleTest, GotoTargetsFromItsOwnAddress)
{
    plant({0x01, 0x00, 0xF2, 0xFE});
    ram.put32(actor.block + 64, k_schedule + 2);
    step();
    EXPECT_EQ(pointer(), k_schedule + 2) << "back at the Wait, which leaves the pointer after it";
    // A forward jump over a command (+4 from its own address).
    plant({0x02, 0x04, 0x00, 0x00, 0x01, 0x07});
    step();
    EXPECT_EQ(pointer(), k_schedule + 6);
    EXPECT_EQ(ram.get8(k_wait), 7);
}

// SetLoop 3, a body that waits, Loop back: the body runs three times, the
// counter is left at 0.
TEST_F(RoadScheduleTest, LoopRunsItsBodyTheCountedTimes)
{
    plant({0x05, 0x03, 0x01, 0x00, 0xF6, 0xFE, 0x00, 0x00});
    EXPECT_EQ(steps_to_end(10), 4);
    EXPECT_EQ(ram.get8(k_loop), 0);
}

// Gosub saves the address after it; Return goes back there. Two levels
// nest.
TEST_F(RoadScheduleTest, GosubAndReturnNestTwoLevels)
{
    // 0: Gosub +6 -> 6; 2: Wait 4; 4: End; 6: Gosub +4 -> 10; 8: Return;
    // 10: Wait 0 (pauses two levels down); 12: Return.
    plant({0x03, 0x06, 0x01, 0x04, 0x00, 0x00, 0x03, 0x04, 0x04, 0x00, 0x01, 0x00, 0x04, 0x00});
    step();
    EXPECT_EQ(pointer(), k_schedule + 12);
    EXPECT_EQ(ram.get16(k_depth), 8);
    EXPECT_EQ(ram.get32(k_stack), k_schedule + 2);
    EXPECT_EQ(ram.get32(k_stack + 4), k_schedule + 8);
    step();
    EXPECT_EQ(pointer(), k_schedule + 4);
    EXPECT_EQ(ram.get16(k_depth), 0);
    EXPECT_EQ(ram.get8(k_wait), 4);
}

// Random B = 3 takes entry (r x 3) >> 16, each entry an offset from its
// own address.
TEST_F(RoadScheduleTest, RandomPicksAnEntryByTheRandomWord)
{
    const struct {
        std::uint16_t r;
        std::uint8_t wait;
    } cases[] = {{0x0000, 10}, {0x5555, 10}, {0x5556, 11}, {0xAAAA, 11}, {0xAAAB, 12}, {0xFFFF, 12}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.r);
        // 0: Random 3; 2, 4, 6: offsets to 8, 10, 12; 8-12: Wait 10, 11, 12.
        plant({0x07, 0x03, 0x00, 0x06, 0x00, 0x06, 0x00, 0x06, 0x01, 10, 0x01, 11, 0x01, 12});
        sprite_log().rand_words = {k.r};
        ram.put8(k_wait, 0);
        step();
        EXPECT_EQ(ram.get8(k_wait), k.wait);
    }
}

// The loop of spawns: a hazard in a random lane and a right split in lane
// 1 (X 84) together in each of three steps, then the end at the fourth.
// The schedule's actor stays in A6.
TEST_F(RoadScheduleTest, SpawnLoopPlacesPairsInConsecutiveSteps)
{
    plant({0x05, 0x03, 0x08, 0x00, 0x29, 0x01, 0xF6, 0xFC, 0x00, 0x00});
    // Rand_Below draws: r = (w x 7) >> 16 gives lanes 0, 3 and 6.
    sprite_log().below_words = {0x0000, 0x7000, 0xFFFF};
    std::vector<Piece> want;
    for (std::uint16_t lane_x : {28, 196, 364}) {
        const RunResult r = step();
        EXPECT_EQ(r.cpu.a[6], actor.obj);
        want.push_back({k_hazard_script, lane_x});
        want.push_back({k_split_right_script, 84});
        EXPECT_EQ(pieces(), want);
        EXPECT_NE(pointer(), 0u);
    }
    step();
    EXPECT_EQ(pointer(), 0u);
    EXPECT_EQ(pieces().size(), 6u);
}

// Lane A = N places at 56 N - 28, past the seven lanes for N above 7.
TEST_F(RoadScheduleTest, LaneNibbleGivesTheX)
{
    for (std::uint8_t a : {1, 7, 8, 15}) {
        SCOPED_TRACE(int(a));
        SetUp();
        plant({std::uint8_t(a << 4 | 0x08), 0x05});
        step();
        ASSERT_EQ(pieces().size(), 1u);
        EXPECT_EQ(pieces()[0].x, 56 * a - 28);
        EXPECT_EQ(ram.get8(k_wait), 4) << "the wait is counted at once";
        EXPECT_EQ(pointer(), k_schedule + 2);
    }
}

using RoadScheduleDeathTest = RoadScheduleTest;

// Schedule data that would run off the state cells or never yield ends
// the game with its cause.
TEST_F(RoadScheduleDeathTest, BadSchedulesEndTheGame)
{
    const struct {
        std::vector<std::uint8_t> bytes;
        const char* cause;
    } cases[] = {
        {{0x03, 0x02, 0x03, 0x02, 0x03, 0x02, 0x01, 0x00}, "a Gosub nested deeper than two levels \\(at \\$062005\\)"},
        {{0x04, 0x00}, "a Return without a Gosub \\(at \\$062001\\)"},
        {{0x07, 0x80}, "a Random of 128 entries \\(at most 127; at \\$062001\\)"},
        {{0x02, 0x00}, "65536 commands in one step without a wait"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.cause);
        rom.bytes(k_schedule, k.bytes);
        ram.put32(actor.block + 64, k_schedule);
        EXPECT_EXIT(step(), ::testing::ExitedWithCode(5), std::string("\\[rirur\\] road schedule: ") + k.cause);
    }
}

// Lane 0 picks one of seven lanes: D0 = 8 r and X = 56 r + 28 reach the
// spawn routine with the schedule's actor in A6; whatever the routine
// leaves in A6, the actor is in A6 afterwards.
TEST_F(RoadScheduleTest, RandomLaneReachesTheSpawnRoutine)
{
    std::vector<std::uint32_t> got;
    ram_stub(0xFF8100, [&] {
        const Cpu now = cpu_now();
        got = {now.d[0], now.d[4] & 0xFFFF, now.d[5] & 0xFFFF, now.a[6]};
        qz::flow::g_regs.a[6] = 0xFFFF1234;
    });
    rom.bytes(k_schedule, {0x00, 0x00});
    sprite_log().below_words = {0x9250};  // (0x9250 x 7) >> 16 = 4
    Cpu in;
    in.d[1] = 0;  // no wait: the End after the spawn runs in this step
    in.d[4] = 0xAAAA0008;
    in.d[5] = 0x5555;
    in.a[0] = k_schedule;
    in.a[1] = 0xFFFF8100;
    in.a[4] = actor.block;
    in.a[6] = actor.obj;
    const RunResult r = run(0x03DD90, in);
    EXPECT_EQ(got, (std::vector<std::uint32_t>{32, 4 * 56 + 28, 0x5555, actor.obj}));
    EXPECT_EQ(r.cpu.a[6], actor.obj);
    EXPECT_EQ(r.cpu.d[4] >> 16, 0xAAAAu);
    EXPECT_EQ(pointer(), 0u) << "the End after the spawn ran";
}
