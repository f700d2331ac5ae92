// Populations, score, spawn actions, sound requests and the waits on the
// population and on the graphics job, with stand-ins for the sound
// requests and the spawn action runner that note what they get.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/actors/actors.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/actors/vm2_test_ops.h"
#include "tests/support/vm2_fixture.h"

using namespace vt::test;
using qz::flow::g_regs;

namespace {

struct ActionCall {
    u8 id;
    u16 param;
    u8 pending;  // the actor's +25 when the action ran
};
std::vector<ActionCall> g_actions;
std::vector<u16> g_sounds, g_songs;

// Each test's script starts at k_script_rom, and the coroutine tests place theirs 0x100 bytes
// further on.
constexpr u32 S = k_script_rom;
// k_p1 and k_p2 are the two players' 32-bit scores. k_box is where the hitter pointer at $FFFFDEC6
// is aimed in the score tests, and its word at +26 is the id that picks the player.
constexpr u32 k_p1 = 0xFFFFF650, k_p2 = 0xFFFFF690, k_box = 0xFFFF8400;
// Only the low word of the population's address is kept; population() ORs in 0xFFFF0000 to form
// the full address $FFFFDFAA.
constexpr u16 k_population = 0xDFAA;

namespace op {
constexpr u16 clear_pop = 0x0A0C, inc_pop = 0x0A26, add_pop = 0x0A32, set_score = 0x0A40, to_hitter = 0x0A48,
              to_players = 0x0A80, set_action = 0x0AA6, run_action = 0x0ACC, sound = 0x433E, music = 0x434A,
              branch_pop = 0x435E, wait_pop = 0x437A, wait_pop0 = 0x438A, wait_pop1 = 0x43A0, start_job = 0x43E2,
              wait_job = 0x43F6, wait_job0 = 0x4404, wait_job1 = 0x4418, kill = 0x095C, probe = 0x8010;
}  // namespace op

}  // namespace

// Keeps only D0's low word, so each entry is the sound id as the operation passed it.
QZ_ROUTINE(0x1E5F88, Snd_PlaySfx, (u32* d0)) { g_sounds.push_back(u16(*d0)); }
// The music request may change D0, D1 and D7; this one clobbers A1-A6 too.
QZ_ROUTINE(0x00A1BE, Sound_PlayMusic, (u32* d0, u32* d1, u32* d7))
{
    // Records the song and then wrecks D0, D1, D7 and A1-A6, so SoundRequests can see which
    // registers the music operation restores itself and which it hands back as the request left
    // them.
    g_songs.push_back(u16(*d0));
    *d0 = *d1 = *d7 = 0x0BADF00D;
    for (int k = 1; k <= 6; ++k) g_regs.a[k] = 0x00FF0000u + u32(k);
}
// Reads the actor's +25 byte through A6 while the action runs. This is how RunSpawnActionRunsOnce
// proves the operation clears the pending id before calling the runner, not after.
QZ_ROUTINE(0x012ED0, SpawnAction_Run,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a1, u32 a2, u32 a3, u32 a4,
            u32 a5, u32 a6))
{
    g_actions.push_back({u8(*d0), u16(*d1), vm2_cell<u8>(a6, 25)});
    (void)a2, (void)a3, (void)a4, (void)a5;
    // Marks D2-D7 and A1 so a probe after the operation shows these come back as the runner left
    // them. D0 and D1 are not written.
    for (u32* r : {d2, d3, d4, d5, d6, d7, a1}) *r = 0x5A5A5A5A;
}

namespace {

class WorldStateTest : public Vm2Test {
protected:
    void SetUp() override
    {
        Vm2Test::SetUp();
        reset_vm2_test_ops();
        g_actions.clear();
        g_sounds.clear();
        g_songs.clear();
        seen.clear();
        // Each time the probe operation at $FF8010 runs, a full CPU snapshot is taken, so
        // seen.at(0) is the state right after the words under test.
        vm2_ram_op(0xFF8010, [this] { seen.push_back(cpu_now()); });
        // An empty pool that takes a destroyed actor's blocks back.
        ram.put16(0xFFAD52, 0).put8(0xFFF4B0, 0);
    }
    void population(u16 v) { ram.put16(0xFFFF0000u | k_population, v); }
    u16 population() const { return ram.get16(0xFFFF0000u | k_population); }
    // The actor's population weight is the byte at obj+24, and the clear and destroy paths take
    // exactly this amount off the population.
    u8 weight() const { return ram.get8(actor.obj + 24); }
    // Runs `words` then a probe (and the Yield the kit adds).
    Vm2Turn go(std::vector<u16> words, const Cpu& in)
    {
        words.push_back(op::probe);
        seen.clear();
        return run_script(words, in);
    }
    Vm2Turn go(std::vector<u16> words) { return go(std::move(words), actor_cpu()); }
    std::vector<Cpu> seen;
};

}  // namespace

TEST_F(WorldStateTest, PopulationWeightsWrapAndRemovalFloorsAtZero)
{
    struct Case {
        const char* what;
        u8 weight;
        u16 pop;
        std::vector<u16> words;
        u8 weight_after;
        u16 pop_after;
        u32 d0;
    };
    // "add 300": 300 is $012C, so the weight keeps the low byte $2C = 44 while the population
    // gains the full 300, and D0.w takes the operand with D0's high word kept. "clear" takes the
    // weight off the population, stops at 0 and leaves the old weight zero-extended in D0.
    const Case cases[] = {
        {"add 300: the weight takes the low byte", 0, 0, {op::add_pop, 300}, 44, 300, 0x1234012C},
        {"inc wraps both", 255, 0xFFFF, {op::inc_pop}, 0, 0, 0x12345678},
        {"add wraps the population", 10, 0xFFF0, {op::add_pop, 0x20}, 0x2A, 0x10, 0x12340020},
        {"clear floors at 0", 5, 3, {op::clear_pop}, 0, 0, 5},
        {"clear takes the weight", 200, 1000, {op::clear_pop}, 0, 800, 200},
        {"clear twice takes nothing more", 7, 10, {op::clear_pop, op::clear_pop}, 0, 3, 0},
    };
    // SetUp does not run between cases, so each case sets the weight and the population itself
    // before running its words.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ram.put8(actor.obj + 24, c.weight);
        population(c.pop);
        Cpu in = actor_cpu();
        in.d[0] = 0x12345678;
        ASSERT_TRUE(go(c.words, in).yielded());
        EXPECT_EQ(weight(), c.weight_after);
        EXPECT_EQ(population(), c.pop_after);
        EXPECT_EQ(seen.at(0).d[0], c.d0);
    }
}

// The destroy takes back only the weight, not what the population counted.
TEST_F(WorldStateTest, DestroyRemovesTheWrappedWeightOnly)
{
    population(0);
    EXPECT_TRUE(run_script({op::add_pop, 300, op::kill}).killed());
    EXPECT_EQ(population(), 300 - 44);
}

// Every wait: going on runs what follows; waiting at turn level ends the
// turn with the resume address on the operation; a coroutine wait parks
// the coroutine's counter there and the stepping script goes on.
TEST_F(WorldStateTest, WaitsGoOnOrWaitAtTheirOwnWord)
{
    // form picks the coroutine counter slot at block+56 + 4 * form; -1 runs the wait directly in
    // the turn instead.
    struct Case {
        const char* what;
        u16 op;
        std::vector<u16> operands;
        u16 pop;
        u8 busy;
        int form;  // -1 turn, 0 or 1 the coroutine
        bool waits;
    };
    // The population compare is signed: $8000 reads as -32768, which is below 3, so that case goes
    // on. The job waits hold for any nonzero busy byte ($FF, $01 and $80 alike).
    const Case cases[] = {
        {"pop 2 below 3", op::wait_pop, {3}, 2, 0, -1, false},
        {"pop 3 not below 3", op::wait_pop, {3}, 3, 0, -1, true},
        {"pop $8000 is negative", op::wait_pop, {3}, 0x8000, 0, -1, false},
        {"Yield0 waits", op::wait_pop0, {3}, 5, 0, 0, true},
        {"Yield0 goes on", op::wait_pop0, {3}, 1, 0, 0, false},
        {"Yield1 waits", op::wait_pop1, {0xFFFF}, 0, 0, 1, true},
        {"job busy", op::wait_job, {}, 0, 0xFF, -1, true},
        {"job idle", op::wait_job, {}, 0, 0, -1, false},
        {"job busy, Yield0", op::wait_job0, {}, 0, 0x01, 0, true},
        {"job idle, Yield1", op::wait_job1, {}, 0, 0, 1, false},
        {"job busy, Yield1", op::wait_job1, {}, 0, 0x80, 1, true},
    };
    constexpr u32 C = S + 0x100;  // the coroutine's script
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_vm2_test_ops();
        population(c.pop);
        ram.put8(0xFFF4BA, c.busy);
        std::vector<u16> waiting = {c.op};
        waiting.insert(waiting.end(), c.operands.begin(), c.operands.end());
        // Note 1 after the wait shows that execution went on past it. In the coroutine forms, note
        // 2 after the step shows that the stepping script goes on either way.
        waiting.insert(waiting.end(), {k_note, 1});
        Vm2Turn t;
        u32 wait_at;
        if (c.form < 0) {
            wait_at = S;
            t = run_script(waiting);
        } else {
            wait_at = C;
            waiting.push_back(op2::ret);
            script(C, waiting);
            ram.put32(actor.block + 56 + 4 * u32(c.form), C);
            t = run_script({c.form == 0 ? op2::step_coroutine0 : op2::step_coroutine1, k_note, 2});
        }
        ASSERT_TRUE(t.yielded());
        std::vector<u16> notes;
        if (!c.waits) notes.push_back(1);
        if (c.form >= 0) notes.push_back(2);
        EXPECT_EQ(vm2_notes(), notes);
        if (c.form < 0) {
            // A wait_pop that goes on: op, 3, note, 1 is four words ending at S + 8, and the Yield
            // there resumes at S + 10.
            EXPECT_EQ(t.resume, c.waits ? wait_at : S + 2 * u32(waiting.size()) + 2);  // past the Yield
        } else {
            EXPECT_EQ(ram.get32(actor.block + 56 + 4 * u32(c.form)), wait_at);
        }
        if (c.op == op::wait_pop || c.op == op::wait_pop0 || c.op == op::wait_pop1) {
            // Only a turn-level wait that actually waited is checked, and it must leave the
            // population's word in D0.w when it yields.
            if (!c.waits || c.form >= 0) continue;
            EXPECT_EQ(t.yields.at(0).d[0] & 0xFFFF, c.pop);
        }
    }
}

TEST_F(WorldStateTest, BranchPopulationNz)
{
    for (const u16 pop : {u16(0), u16(1), u16(0x8000)}) {
        reset_vm2_test_ops();
        population(pop);
        // +0 branch, +2 offset to +8, +4 note 1, +8 note 2
        ASSERT_TRUE(run_script({op::branch_pop, 6, k_note, 1, k_note, 2}).yielded());
        EXPECT_EQ(vm2_notes(), pop ? (std::vector<u16>{2}) : (std::vector<u16>{1, 2})) << pop;
    }
}

// Ids 1 and 3 pay player 1, 2 and 4 player 2; any other pays nobody and
// leaves the action pending. The score value is signed.
TEST_F(WorldStateTest, AwardScoreToHitterPaysTheAttackersPlayer)
{
    struct Case {
        u16 id;
        u16 value;
        u32 p1, p2;
        bool action;
    };
    // The value is added as a signed word: $FFF6 is -10, so player 1 goes from 5 to -5
    // ($FFFFFFFB). Ids 0 and 10 pay no one.
    const Case cases[] = {
        {1, 100, 105, 1000, true}, {3, 100, 105, 1000, true}, {2, 100, 5, 1100, true},
        {4, 100, 5, 1100, true},   {10, 100, 5, 1000, false}, {0, 100, 5, 1000, false},
        {3, 0xFFF6, 0xFFFFFFFB, 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        g_actions.clear();
        ram.put32(k_p1, 5).put32(k_p2, 1000);
        ram.put32(0xFFFFDEC6, k_box).put16(k_box + 26, c.id);
        // A pending action 2 is planted. A paid award runs it once and leaves +25 at 0, while an
        // unpaid one leaves it at 2.
        ram.put8(actor.obj + 25, 2).put16(actor.obj + 26, 0x4321);
        ASSERT_TRUE(go({op::set_score, c.value, op::to_hitter}).yielded());
        EXPECT_EQ(ram.get16(actor.block + 54), c.value);  // paying keeps the value
        EXPECT_EQ(ram.get32(k_p1), c.p1);
        EXPECT_EQ(ram.get32(k_p2), c.p2);
        EXPECT_EQ(g_actions.size(), c.action ? 1u : 0u);
        EXPECT_EQ(ram.get8(actor.obj + 25), c.action ? 0 : 2);
    }
}

TEST_F(WorldStateTest, AwardScoreToPlayersPaysThePresentOnes)
{
    // Presence is bit 0 of the byte at +$25 in each player record, so $03 and $01 count as present
    // while $02 and $FE do not. The action runs even when no one is present.
    for (const u8 present : {0, 1, 2, 3}) {
        SCOPED_TRACE(int(present));
        g_actions.clear();
        ram.put32(k_p1, 5).put32(k_p2, 1000);
        ram.put8(0xFFF675, present & 1 ? 0x03 : 0x02).put8(0xFFF6B5, present & 2 ? 0x01 : 0xFE);
        ram.put16(actor.block + 54, 0xFFF6).put8(actor.obj + 25, 3);
        ASSERT_TRUE(go({op::to_players}).yielded());
        EXPECT_EQ(ram.get32(k_p1), present & 1 ? 0xFFFFFFFBu : 5u);
        EXPECT_EQ(ram.get32(k_p2), present & 2 ? 990u : 1000u);
        EXPECT_EQ(g_actions.size(), 1u);
    }
}

TEST_F(WorldStateTest, AwardScoreToHitterWithNoBoxIsANullRead)
{
    ram.put32(0xFFFFDEC6, 0);
    // The +$1A read is the hitter id at +26 of the box that $FFFFDEC6 should point to.
    EXPECT_EXIT(go({op::to_hitter}), ::testing::ExitedWithCode(5),
                fatal_exactly("a read through a null reference (+$001A)", op::to_hitter));
}

// The action is cleared before it runs, gets its parameter in D1.w, and
// runs once; D2-D7 and A1 come back from it.
TEST_F(WorldStateTest, RunSpawnActionRunsOnce)
{
    ram.put8(actor.obj + 25, 2).put16(actor.obj + 26, 0x0102);
    // The second run_action finds +25 already cleared by the first, so the runner is entered only
    // once.
    ASSERT_TRUE(go({op::run_action, op::run_action}).yielded());
    ASSERT_EQ(g_actions.size(), 1u);
    EXPECT_EQ(g_actions[0].id, 2);
    EXPECT_EQ(g_actions[0].param, 0x0102);
    EXPECT_EQ(g_actions[0].pending, 0);
    EXPECT_EQ(seen.at(0).d[0] & 0xFF, 0u);
    EXPECT_EQ(seen.at(0).d[5], 0x5A5A5A5Au);
    EXPECT_EQ(seen.at(0).a[1], 0x5A5A5A5Au);
}

TEST_F(WorldStateTest, SetSpawnActionSparesAGroupMember)
{
    struct Case {
        u8 id_before;
        u16 operand;
        u8 id_after;
        u16 param_after;
    };
    // The operand's low byte becomes the id and the parameter is zeroed ($0102 gives id 2). An
    // actor whose id is already 1 keeps both its id and its $7777 parameter.
    for (const Case& c : {Case{0, 0x0102, 2, 0}, Case{3, 0x0005, 5, 0}, Case{1, 0x0007, 1, 0x7777}}) {
        reset_vm2_test_ops();
        ram.put8(actor.obj + 25, c.id_before).put16(actor.obj + 26, 0x7777);
        ASSERT_TRUE(run_script({op::set_action, c.operand, k_note, 9}).yielded());
        EXPECT_EQ(ram.get8(actor.obj + 25), c.id_after);
        EXPECT_EQ(ram.get16(actor.obj + 26), c.param_after);
        EXPECT_EQ(vm2_notes(), std::vector<u16>{9});
    }
}

TEST_F(WorldStateTest, SoundRequests)
{
    Cpu in = actor_cpu();
    in.a[1] = 0x11111111;
    // The words are sound, 7, music, $21, with the probe at S + 8. The probe sees A2 = S + 10, the
    // word just after it.
    ASSERT_TRUE(go({op::sound, 7, op::music, 0x21}, in).yielded());
    EXPECT_EQ(g_sounds, std::vector<u16>{7});
    EXPECT_EQ(g_songs, std::vector<u16>{0x21});
    const Cpu& r = seen.at(0);
    EXPECT_EQ(r.a[1], 0x11111111u);
    EXPECT_EQ(r.a[3], actor.motion);
    EXPECT_EQ(r.a[5], actor.sprite);
    EXPECT_EQ(r.a[4], actor.block);
    EXPECT_EQ(r.a[6], actor.obj);
    EXPECT_EQ(r.a[2], S + 10);
    EXPECT_EQ(r.d[7], 0x0BADF00Du);
}

// A job started in a turn is still running for a wait in the same turn.
TEST_F(WorldStateTest, StartA6ScriptArmsTheJob)
{
    // The job's long address is built from the two operand words ($0012, $3456). The busy byte
    // becomes $FF, so the wait_job at S + 6 waits, and S + 6 is stored at block+42.
    ASSERT_TRUE(run_script({op::start_job, 0x0012, 0x3456, op::wait_job}).yielded());
    EXPECT_EQ(ram.get32(0xFFFFE036), 0x00123456u);
    EXPECT_EQ(ram.get32(0xFFFFE03A), 0x000070A8u);
    EXPECT_EQ(ram.get8(0xFFF4BA), 0xFF);
    EXPECT_EQ(ram.get32(actor.block + 42), S + 6);
}
