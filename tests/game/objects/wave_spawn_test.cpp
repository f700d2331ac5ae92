// Wave spawning: the registers an entry's spawner gets and what comes back,
// positions from the entry, the origin and the camera, the wide view's
// placement, the three spawn operations and their one turn, the quota, and
// members joining the wave's open spawn group.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <vector>

#include "qz_routines.h"
#include "tests/game/objects/objects_fixture.h"
#include "tests/support/hook_fakes.h"

using namespace vt::test;

namespace {

// Entries are 8 bytes each from k_entries: an X word, a Y word, then a long with the action id in
// its top byte and the spawner address below it; actors are 0x60 bytes apart.
constexpr std::uint32_t W = k_wave, k_entries = 0xFFFF0400, k_actors = 0xFFFF2000;
constexpr std::uint32_t k_spawner = 0x050B00, k_yield_sp = 0xFFFFDFA6;
constexpr std::uint32_t k_lock = 0xFFFFDFC0, k_cam_x = 0xFFFFDFC4, k_cam_y = 0xFFFFDFC8;
// Operation words as they appear in a script; SpawnMulti's count operand is one less than its
// entries (2 spawns three), while SpawnRandom's is the number of entries it draws among.
constexpr std::uint16_t Spawn = 0x6FB2, SpawnMulti = 0x6FBC, SpawnRandom = 0x6FD2, Goto = 0x6D54, Yield = 0x6A68,
                        StartGroup = 0x6F0A;

// For example, actor(2) = 0xFFFF2000 + 0xC0 = 0xFFFF20C0.
constexpr std::uint32_t actor(int k) { return k_actors + 0x60 * std::uint32_t(k); }
constexpr std::uint32_t k_no_actor = 0x00C0FFEE;  // the A6 a failing spawner leaves

// These globals carry state from the spawner hook to the tests; SetUp clears them so each case
// starts again at actor(0).
std::vector<Cpu> g_spawns;    // the registers at each spawner entry
std::deque<bool> g_outcomes;  // each spawner call's answer; success once empty
int g_made;

}  // namespace

// Makes the next actor (or fails), and leaves marks in registers the
// caller must keep (D2, D3) or hand back (D7, A2).
QZ_ROUTINE(0x050B00, Test_WaveSpawner, (u32* d2, u32* d3, u32* d7, u32* a2, u32* a5, u32* a6, qz::Flags* cc))
{
    g_spawns.push_back(cpu_now());
    // An empty queue means success, so a case that tests a refusal queues only the answers up to
    // it.
    const bool ok = g_outcomes.empty() || g_outcomes.front();
    if (!g_outcomes.empty()) g_outcomes.pop_front();
    *d2 = 0xD2D2D2D2;
    *d3 = 0xD3D3D3D3;
    *d7 = 0x77777777;
    *a2 = 0x00A2A2A2;
    *a5 = 0x00A5A5A5;
    *a6 = ok ? actor(g_made++) : k_no_actor;
    *cc = qz::Flags{false, false, ok, false, false};
}

namespace {

// Tests call SetUp again inside their case loops, which resets RAM, the hook recorder and the
// spawner globals together.
class WaveSpawn : public WaveTest {
protected:
    HookFakes hooks;

    void SetUp() override
    {
        WaveTest::SetUp();
        hooks.reset();
        g_spawns.clear();
        g_outcomes.clear();
        g_made = 0;
    }
    // Entry k: its X, Y word and action id, with the test spawner.
    void entry(int k, std::int16_t x, std::uint16_t y, std::uint8_t action = 0)
    {
        const std::uint32_t e = k_entries + 8 * std::uint32_t(k);
        // With action 7 the long reads 0x07050B00, the value the spawner later sees in A0.
        ram.put16(e, std::uint16_t(x)).put16(e + 2, y).put32(e + 4, std::uint32_t(action) << 24 | k_spawner);
    }
    // The script's words, as WaveTest::script; the word at each index of
    // `to_entry` is an entry number, made the offset from that word to it.
    void script(std::vector<std::uint16_t> words, std::vector<int> to_entry = {}, std::vector<int> rel_at = {})
    {
        // The entry's address minus the word's own address, kept as 16 bits; both lie in the same
        // 0xFFFFxxxx area, so the offset fits in a word.
        for (int i : to_entry) words[std::size_t(i)] = std::uint16_t(k_entries + 8 * words[std::size_t(i)] - word(i));
        WaveTest::script(words, rel_at);
    }
    // VM5_SpawnEntry on its own, A5 at a rel16 naming entry 0.
    RunResult spawn_entry(Cpu in)
    {
        // Entry 0 is named by a single rel16 word, so after the call A5 should sit one word
        // further on.
        script({0}, {0});
        in.a[5] = word(0);
        in.a[6] = W;
        return run_routine(0x006FEA, in);
    }
    std::vector<std::uint16_t> spawned_x()
    {
        // The low word of D4 at each spawner call is the X that spawn was given.
        std::vector<std::uint16_t> out;
        for (const Cpu& c : g_spawns) out.push_back(std::uint16_t(c.d[4]));
        return out;
    }
};

TEST_F(WaveSpawn, SpawnerRegistersInAndOut)
{
    Cpu in;
    in.d[0] = 0xAABBCCDD;
    in.d[2] = 0x22;
    in.d[3] = 0x33;
    in.d[4] = 0x44440000;
    in.d[5] = 0x55550000;
    // All flags are set on the way in, which shows that the spawner still sees them all clear.
    in.cc("XNZVC");
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "made" : "refused");
        SetUp();
        entry(0, 10, 0x2010, 7);
        g_outcomes = {ok};
        const RunResult r = spawn_entry(in);
        ASSERT_EQ(r.end, End::returned);
        ASSERT_EQ(g_spawns.size(), 1u);
        const Cpu& s = g_spawns[0];
        // Only D0's low byte takes the action id: 0xAABBCCDD becomes 0xAABBCC07.
        EXPECT_EQ(s.d[0], 0xAABBCC07u);
        // The high words of D4 and D5 survive; X 10 and Y word 0x2010 give 0x000A and 0x0010 with
        // the origin and camera at zero.
        EXPECT_EQ(s.d[4], 0x4444000Au);
        EXPECT_EQ(s.d[5], 0x55550010u);
        EXPECT_EQ(s.a[0], 0x07050B00u);
        EXPECT_EQ(s.a[1], k_entries + 8);
        EXPECT_EQ(s.a[5], word(1));
        EXPECT_EQ(s.a[6], W);
        EXPECT_EQ(s.sr & 0x1F, 0);

        // Afterwards the caller has D2, D3, A5 and A6 as they were at the spawner call, keeps the
        // spawner's D7 and A2, and gets the spawner's A6 in A0; D0 is cleared only on success.
        Cpu want = in;
        want.d[0] = ok ? 0 : 0xAABBCC07u;
        want.d[4] = s.d[4];
        want.d[5] = s.d[5];
        want.d[7] = 0x77777777;
        want.a[0] = ok ? actor(0) : k_no_actor;
        want.a[1] = k_entries + 8;
        want.a[2] = 0x00A2A2A2;
        want.a[5] = word(1);
        want.a[6] = W;
        want.sr = r.cpu.sr;
        EXPECT_TRUE(same_cpu(want, r.cpu));
        // The wave's spawn count at +12 and the actor's action byte at +25 change only when an
        // actor was made.
        EXPECT_EQ(ram.get16(W + 12), ok ? 1 : 0);
        EXPECT_EQ(ram.get8(actor(0) + 25), ok ? 7 : 0);
    }
}

TEST_F(WaveSpawn, PositionFromTheEntryTheOriginAndTheCamera)
{
    struct Case {
        const char* what;
        std::int16_t x;
        std::uint16_t y;
        std::uint32_t cam_x, cam_y;
        std::uint16_t want_x, want_y;
    } cases[] = {
        {"absolute", 50, 0x2064, 0x0123ABCD, 0x00C80000, 60, 0x64 + 20},
        {"absolute, above the world's top", 50, 0x1FFF, 0, 0, 60, 19},
        {"screen-relative", 50, 0xE010, 0x012C0000, 0x00C8FFFF, 300 + 60, 216 + 20},
    };
    // Absolute: X 50 + origin 10 = 60 and the camera is ignored; Y word 0x1FFF gives 20 - 1 = 19.
    // Screen-relative: X 300 + 50 + 10 = 360 and Y 200 + 0x10 + 20 = 236, using only the camera's
    // whole part and dropping its low word.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        entry(0, c.x, c.y);
        // +38 and +40 are the origin X and Y; the camera longs carry whole pixels in their high
        // words.
        ram.put16(W + 38, 10).put16(W + 40, 20).put32(k_cam_x, c.cam_x).put32(k_cam_y, c.cam_y);
        spawn_entry({});
        ASSERT_EQ(g_spawns.size(), 1u);
        EXPECT_EQ(std::uint16_t(g_spawns[0].d[4]), c.want_x);
        EXPECT_EQ(std::uint16_t(g_spawns[0].d[5]), c.want_y);
    }
}

TEST_F(WaveSpawn, WideViewMovesOffScreenEntriesOut)
{
    constexpr std::int64_t S = k_spawner;
    const std::int64_t A = std::int32_t(actor(0));  // the hook takes the address as an int
    struct Case {
        const char* what;
        std::int16_t x;
        bool relative;
        std::uint16_t origin_x, cam_x;
        bool locked, made;
        std::uint16_t want_x;
        std::vector<HookCall> hooks;
    } cases[] = {
        {"relative at 320", 320, true, 0, 1000, false, true, 1360,
         {{"ws_place_right", {}}, {"ws_note_place", {1, 320, 40, A, S}}}},
        {"relative at -16", -16, true, 0, 1000, false, true, 944,
         {{"ws_place_left", {}}, {"ws_note_place", {1, -16, -40, A, S}}}},
        {"relative at 0", 0, true, 0, 1000, false, true, 1000, {{"ws_note_place", {1, 0, 0, A, S}}}},
        {"relative at 319", 319, true, 0, 1000, false, true, 1319, {{"ws_note_place", {1, 319, 0, A, S}}}},
        {"the origin counts", 300, true, 30, 1000, false, true, 1370,
         {{"ws_place_right", {}}, {"ws_note_place", {1, 330, 40, A, S}}}},
        {"absolute, camera locked at 0", 330, false, 0, 0, true, true, 370,
         {{"ws_place_right", {}}, {"ws_note_place", {6, 330, 40, A, S}}}},
        {"absolute, camera at 0 unlocked", 330, false, 0, 0, false, true, 330, {{"ws_note_place", {5, 330, 0, A, S}}}},
        {"absolute, camera locked elsewhere", 1400, false, 0, 1000, true, true, 1400,
         {{"ws_note_place", {5, 400, 0, A, S}}}},
        {"nothing made, nothing noted", 320, true, 0, 1000, false, false, 1360, {{"ws_place_right", {}}}},
    };
    // Relative X 320 is past the right edge, so with the camera at 1000 it lands at 1000 + 320 +
    // 40 = 1360; -16 lands at 1000 - 16 - 40 = 944; 0 and 319 stay where they are.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        hooks.place_left = 40;
        hooks.place_right = 40;
        entry(0, c.x, c.relative ? 0xE000 : 0x2000);
        // The camera's whole X goes in the high word of its long; the lock long is 0x01000000 when
        // locked.
        ram.put16(W + 38, c.origin_x).put32(k_cam_x, std::uint32_t(c.cam_x) << 16).put32(k_lock, c.locked ? 0x01000000 : 0);
        g_outcomes = {c.made};
        spawn_entry({});
        ASSERT_EQ(g_spawns.size(), 1u);
        EXPECT_EQ(std::uint16_t(g_spawns[0].d[4]), c.want_x);
        // A refused spawn still has its X moved but gets no note; the note's first argument is 1
        // for these relative entries and 5 or 6 for absolute ones, 6 only in the case that was
        // moved.
        EXPECT_EQ(hooks.calls, c.hooks);
    }
}

TEST_F(WaveSpawn, EachOperationSpawnsItsEntriesInOneTurn)
{
    struct Case {
        const char* what;
        std::vector<std::uint16_t> op;  // then a Spawn of entry 0 and a Yield
        std::vector<int> to_entry;
        std::uint32_t pick;
        std::deque<bool> outcomes;
        std::vector<std::uint16_t> want_x;
        std::int16_t count;
    } cases[] = {
        {"Spawn", {Spawn, 2}, {1}, 0, {}, {102}, 1},
        {"SpawnMulti 2", {SpawnMulti, 2, 0, 1, 2}, {2, 3, 4}, 0, {}, {100, 101, 102}, 3},
        {"SpawnMulti goes on past a refusal", {SpawnMulti, 2, 0, 1, 2}, {2, 3, 4}, 0, {true, false}, {100, 101, 102}, 2},
        {"SpawnRandom draws 0 of 3", {SpawnRandom, 3, 0, 1, 2}, {2, 3, 4}, 0, {}, {100}, 1},
        {"SpawnRandom draws 2 of 3", {SpawnRandom, 3, 0, 1, 2}, {2, 3, 4}, 5, {}, {102}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        for (int k = 0; k < 3; ++k) entry(k, std::int16_t(100 + k), 0x2000);
        // +42 is the wait each spawn operation leaves in +46; 0x500 = 1280 is five turns at 256 a
        // turn.
        ram.put32(W + 42, 0x500);
        g_rand_pick = c.pick;
        g_outcomes = c.outcomes;
        std::vector<std::uint16_t> s = c.op;
        std::vector<int> to_entry = c.to_entry;
        // The appended Spawn must not run this turn: each spawn operation ends the turn with the
        // script pointer at the next operation.
        const int after = int(s.size());
        s.insert(s.end(), {Spawn, 0, Yield});
        to_entry.push_back(after + 1);
        script(s, to_entry);
        turn();
        EXPECT_EQ(spawned_x(), c.want_x);
        EXPECT_EQ(std::int16_t(ram.get16(W + 12)), c.count);
        EXPECT_EQ(ram.get32(W + 30), word(after));
        EXPECT_EQ(ram.get32(W + 46), 0x500u);
        // Only SpawnRandom draws a random number, and it draws once whatever it picks.
        EXPECT_EQ(g_rand_draws, c.op[0] == SpawnRandom ? 1 : 0);
        // The next turn, once the wait has run out, starts at the next spawn.
        for (int i = 0; i < 5; ++i) turn();
        // Five turns use up the 0x500 wait, so exactly one more spawn happens, entry 0 at X 100.
        EXPECT_EQ(g_spawns.size(), c.want_x.size() + 1);
        EXPECT_EQ(std::uint16_t(g_spawns.back().d[4]), 100);
    }
}

TEST_F(WaveSpawn, QuotaSendsTheScriptToTheQuotaScript)
{
    // Spawn, Goto the Spawn: one spawn a turn.
    struct Case {
        const char* what;
        bool both;
        std::deque<bool> outcomes;
        int turns;  // to the quota
    } cases[] = {
        {"one player: quota 3", false, {}, 3},
        {"refusals do not count", false, {true, false, true, false, true}, 5},
        {"both players: quota 5", true, {}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        entry(0, 0, 0x2000);
        script({Spawn, 0, Goto, 0}, {1}, {3});
        // +14 is the quota with one player and +16 with both; the bytes at 0xFFFFF675 and
        // 0xFFFFF6B5 say which players are present.
        ram.put16(W + 14, 3).put16(W + 16, 5).put32(W + 42, 0x00012345);
        ram.put8(0xFFFFF675, 1).put8(0xFFFFF6B5, c.both ? 1 : 0);
        g_outcomes = c.outcomes;
        for (int n = 1; n <= c.turns; ++n) {
            SCOPED_TRACE(n);
            // Clearing the wait each turn lets the Goto and the next Spawn run on the following
            // turn.
            ram.put32(W + 46, 0);
            turn();
            const bool at_quota = n == c.turns;
            // Below the quota the turn ends at the Goto; reaching the quota sends the script to
            // the quota script and leaves only the low word of +42, 0x2345, as the wait.
            EXPECT_EQ(ram.get32(W + 30), at_quota ? k_wave_quota_script : word(2));
            EXPECT_EQ(ram.get32(W + 46), at_quota ? 0x2345u : 0x12345u);
        }
    }
}

TEST_F(WaveSpawn, AfterSpawnAnswersTheQuotaAndItsComparison)
{
    struct Case {
        std::int16_t quota, count;
        const char* cc;
        bool at_quota;
    } cases[] = {
        {3, 2, "X----", false},
        {3, 3, "X-Z--", true},
        {3, 4, "X-Z--", true},
        {0x7FFF, -0x8000, "XN-VC", false},
    };
    // Below the quota the flags are those of quota minus count, with X kept: 3 - 2 gives none, and
    // 0x7FFF against -0x8000 gives N, V and C because -0x8000 compares as below; at or past the
    // quota only Z is set.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.quota << " " << c.count);
        SetUp();
        ram.put16(W + 14, std::uint16_t(c.quota)).put16(W + 12, std::uint16_t(c.count));
        ram.put32(W + 42, 0x00012345).put32(W + 30, word(7)).put32(k_yield_sp, k_test_stack - 4);
        Cpu in;
        in.d[0] = 0xABCD0000;
        in.a[6] = W;
        in.cc("XNZVC");
        const RunResult r = run_routine(0x007052, in);
        ASSERT_EQ(r.end, End::returned);
        Cpu want = in;
        // Only D0's low word changes, and it becomes the quota.
        want.d[0] = 0xABCD0000 | std::uint16_t(c.quota);
        want.cc(c.cc);
        EXPECT_TRUE(same_cpu(want, r.cpu));
        EXPECT_EQ(ram.get32(W + 30), c.at_quota ? k_wave_quota_script : word(7));
        EXPECT_EQ(ram.get32(W + 46), c.at_quota ? 0x2345u : 0x12345u);
    }
}

TEST_F(WaveSpawn, MembersJoinTheOpenGroupUntilItIsFull)
{
    entry(0, 0, 0x2000, 1);
    entry(1, 0, 0x2000, 9);
    // StartGroup 3 (action 5, no deadline), then one turn of five members,
    // the second refused, and an entry with another action.
    script({StartGroup, 3, 5, 0, SpawnMulti, 4, 0, 0, 0, 0, 0, Spawn, 1, Yield}, {6, 7, 8, 9, 10, 12});
    // The second answer refuses, so five spawner calls make actors 0 to 3.
    g_outcomes = {true, false, true, true, true};
    turn();
    const std::uint32_t g = blk(1);
    // The group is blk(1); its +6 counts members and reaches its size of 3, after which +50 no
    // longer names an open group.
    EXPECT_EQ(ram.get16(g + 6), 3);
    EXPECT_EQ(ram.get16(W + 50), 0);
    const struct {
        std::uint8_t action;
        std::uint16_t group;
    } want[] = {{1, std::uint16_t(g)}, {1, std::uint16_t(g)}, {1, std::uint16_t(g)}, {0, 0}};
    // Actors 0 to 2 join with entry 0's action 1 and the group's low word; actor 3, made after the
    // group filled, gets action 0 and no group.
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(ram.get8(actor(k) + 25), want[k].action);
        EXPECT_EQ(ram.get16(actor(k) + 26), want[k].group);
    }
    EXPECT_EQ(ram.get16(W + 12), 4);
    // Another action id is given as it is, joining nothing.
    turn();
    EXPECT_EQ(ram.get8(actor(4) + 25), 9);
    EXPECT_EQ(ram.get16(actor(4) + 26), 0);

    // A member recorded hands back the group in A1 and its size in D1.w.
    SetUp();
    entry(0, 0, 0x2000, 1);
    // A group of size 2 (word +0) with no members yet (+6) is made the open one.
    ram.put16(W + 50, std::uint16_t(blk(2))).put16(blk(2), 2).put16(blk(2) + 6, 0);
    Cpu in;
    in.d[1] = 0x11110000;
    RunResult r = spawn_entry(in);
    EXPECT_EQ(r.cpu.a[1], blk(2));
    // D1's high word survives, and its low word is the group's size, 2.
    EXPECT_EQ(r.cpu.d[1], 0x11110002u);
    EXPECT_EQ(ram.get16(W + 50), std::uint16_t(blk(2)));
    r = spawn_entry(in);
    // The second member fills the size-2 group, so +50 is cleared.
    EXPECT_EQ(ram.get16(W + 50), 0);
}

using WaveSpawnDeath = WaveSpawn;

TEST_F(WaveSpawnDeath, RandomSpawnAmongNoEntriesIsFatal)
{
    // The threadsafe style reruns the test in a fresh child process, where turn() must exit with
    // code 5.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    entry(0, 0, 0x2000);
    // SpawnRandom with 0 entries has nothing to draw among.
    script({SpawnRandom, 0, Spawn, 0}, {3});
    char msg[128];
    std::snprintf(msg, sizeof msg, "Op5_SpawnRandom: wave $%06X: a random spawn among no entries (script $%06X)",
                  unsigned(W & 0xFFFFFF), unsigned(word(0) & 0xFFFFFF));
    EXPECT_EXIT(turn(), ::testing::ExitedWithCode(5), fatal_exactly(msg, 0x006FD2));
}

}  // namespace
