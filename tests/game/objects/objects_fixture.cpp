#include "tests/game/objects/objects_fixture.h"

#include <map>

#include "qz_routines.h"
#include "runtime/flow.h"

namespace vt::test {

namespace {

// Filled by job_entered and on_run, read by jobs() and objects_run(), cleared only by
// ObjTest::SetUp.
std::vector<JobEntry> g_jobs;
std::map<std::uint32_t, std::function<void()>> g_actions;

void job_entered()
{
    const qz::flow::Regs& r = qz::flow::g_regs;
    JobEntry e;
    for (int i = 0; i < 8; ++i) e.d[i] = r.d[i];
    for (int i = 0; i < 7; ++i) e.a[i] = r.a[i];
    g_jobs.push_back(e);
    // The action runs after the log entry, so jobs() shows the registers as they were on entry,
    // before the action changes anything.
    const auto it = g_actions.find(r.a[6]);
    if (it != g_actions.end()) it->second();
}

}  // namespace

int g_rand_draws;
std::uint32_t g_rand_pick;

void ObjTest::SetUp()
{
    GameTest::SetUp();
    g_rand_draws = 0;
    g_rand_pick = 0;
    g_jobs.clear();
    g_actions.clear();
}

void ObjTest::free_list(const std::vector<std::uint32_t>& blocks, int count, std::uint16_t after)
{
    // With no blocks the head word itself holds `after`.
    ram.put16(k_free_head, blocks.empty() ? after : std::uint16_t(blocks[0]));
    for (std::size_t i = 0; i < blocks.size(); ++i)
        ram.put16(blocks[i], i + 1 < blocks.size() ? std::uint16_t(blocks[i + 1]) : after);
    ram.put8(k_free_count, std::uint8_t(count < 0 ? int(blocks.size()) : count));
}

void ObjTest::plant_list(std::uint32_t head, std::uint32_t tail, std::uint32_t end,
                         const std::vector<std::uint32_t>& records, std::uint32_t handler)
{
    // The tail's first long is the end handler. Only the head's +6 word and the tail's +4 word are
    // written on the sentinels.
    ram.put32(tail, end);
    std::uint32_t prev = head;
    for (std::uint32_t r : records) {
        ram.put32(r, handler);
        ram.put16(r + 4, std::uint16_t(prev));
        // Links are low words: for {A}, head+6 = A, A+4 = head, A+6 = tail and tail+4 = A.
        ram.put16(prev + 6, std::uint16_t(r));
        prev = r;
    }
    ram.put16(prev + 6, std::uint16_t(tail));
    ram.put16(tail + 4, std::uint16_t(prev));
}

std::vector<std::uint32_t> ObjTest::list_of(std::uint32_t head, std::uint32_t tail)
{
    std::vector<std::uint32_t> out;
    std::uint32_t prev = head;
    // At most 141 steps, so a list that never reaches its tail fails instead of looping.
    for (int i = 0; i <= 140; ++i) {
        const std::uint32_t r = 0xFFFF0000u | ram.get16(prev + 6);
        EXPECT_EQ(ram.get16(r + 4), std::uint16_t(prev)) << "prev link of " << std::hex << r;
        if (r == tail) return out;
        out.push_back(r);
        prev = r;
    }
    ADD_FAILURE() << "the list does not reach its tail";
    return out;
}

std::vector<std::uint32_t> ObjTest::free_blocks(int n)
{
    std::vector<std::uint32_t> out;
    std::uint32_t b = 0xFFFF0000u | ram.get16(k_free_head);
    // Follows exactly n links without looking for an end, so n must not exceed the blocks the test
    // planted.
    for (int i = 0; i < n; ++i) {
        out.push_back(b);
        b = 0xFFFF0000u | ram.get16(b);
    }
    return out;
}

void ObjTest::expect_refused(std::uint32_t routine, const Cpu& in)
{
    // The snapshot covers the pool blocks from the free head up to 0xFFFFDEAC, which takes in both
    // lists' sentinels.
    const std::vector<std::uint8_t> before = ram.get(k_free_head, 0xDEAC - 0xAD52);
    const std::uint8_t count = free_count();
    const RunResult r = run(routine, in);
    Cpu want = in;
    want.d[0] = 0xFFFFFFFF;
    // Keeps X and the upper SR bits, sets N, and clears Z, V and C.
    want.sr = std::uint16_t((in.sr & ~0x0F) | 0x08);
    EXPECT_TRUE(same_cpu(want, r.cpu));
    EXPECT_EQ(ram.get(k_free_head, 0xDEAC - 0xAD52), before);
    EXPECT_EQ(free_count(), count);
}

void ObjTest::on_run(std::uint32_t object, std::function<void()> action) { g_actions[object] = std::move(action); }

const std::vector<JobEntry>& ObjTest::jobs() { return g_jobs; }

std::vector<std::uint32_t> ObjTest::objects_run()
{
    std::vector<std::uint32_t> out;
    for (const JobEntry& e : g_jobs) out.push_back(e.a[6]);
    return out;
}

void WaveTest::SetUp()
{
    ObjTest::SetUp();
    free_list({blk(1), blk(2)});
    main_list({k_wave});
    const std::uint32_t w = k_wave;
    // The record's first long is 0x006A14, the routine turn() enters.
    ram.put32(w, 0x006A14).put16(w + 10, 1);
    ram.put16(w + 14, 0x7FFF).put16(w + 16, 0x7FFF).put16(w + 18, 0x7FFF).put16(w + 20, 0x7FFF);
    ram.put32(w + 22, k_wave_quota_script).put32(w + 30, k_wave_script).put32(w + 46, 0);
    // The +52 word names +54, which leaves the gosub stack empty.
    ram.put16(w + 50, 0).put16(w + 52, std::uint16_t(w + 54));
    ram.put16(0xFFFFDFAE, 1).put16(0xFFFFDFAC, 1).put16(0xFFFFDFAA, 0).put32(0xFFFFDEBC, 256);
}

void WaveTest::script(std::vector<std::uint16_t> words, std::vector<int> rel_at)
{
    // A word at index 3 naming index 7 becomes 2 × (7 − 3) = 8, the byte offset from its own word.
    for (int i : rel_at) words[std::size_t(i)] = std::uint16_t(2 * (words[std::size_t(i)] - i));
    for (std::size_t i = 0; i < words.size(); ++i) ram.put16(word(int(i)), words[i]);
}

void WaveTest::turn()
{
    Cpu in;
    in.a[6] = k_wave;
    const RunResult r = run_routine(0x006A14, in);
    ASSERT_EQ(r.end, End::returned);
    ASSERT_EQ(r.cpu.a[7], k_test_stack);
}

int WaveTest::turns_to_end(int limit)
{
    // The count includes the turn that ended the wave.
    for (int n = 1; n <= limit; ++n) {
        turn();
        if (!alive()) return n;
    }
    return -1;
}

}  // namespace vt::test

// Placed at k_job and k_job_other, so planted records that name those addresses reach job_entered.
QZ_ROUTINE(0x050000, T_Job, ()) { vt::test::job_entered(); }
QZ_ROUTINE(0x050100, T_JobOther, ()) { vt::test::job_entered(); }

QZ_ROUTINE(0x00998E, Rand_Below, (u32* d0))
{
    ++vt::test::g_rand_draws;
    // With pick 7 and a bound of 5 in D0's low word, D0 becomes 2; a bound of 0 gives 0.
    const std::uint32_t n = *d0 & 0xFFFF;
    *d0 = n == 0 ? 0 : vt::test::g_rand_pick % n;
}
