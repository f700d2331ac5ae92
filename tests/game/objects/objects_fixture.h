// The fixture of the object pool and list tests: free lists and object
// lists planted straight into work RAM, read back by following their links,
// and stand-in handlers that log what they were entered with and run what a
// test gives the object they run for.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "tests/support/game_kit.h"

namespace vt::test {

// Block k of the pool, as the pool routines hand it out.
constexpr std::uint32_t blk(int k) { return 0xFFFFAD54u + 90u * std::uint32_t(k); }

inline constexpr std::uint32_t k_head = 0xFFFFDE8C, k_tail = 0xFFFFDE94, k_list_end = 0x0088BE;
inline constexpr std::uint32_t k_vhead = 0xFFFFDE9C, k_vtail = 0xFFFFDEA4, k_vlist_end = 0x008B22;
inline constexpr std::uint32_t k_free_head = 0xFFFFAD52, k_free_count = 0xFFFFF4B0;
inline constexpr std::uint32_t k_vint_lock = 0xFFFFF6FC;

// Two stand-in handlers (T_Job, T_JobOther): each logs the registers it
// was entered with, then runs the action given to its object, if any.
inline constexpr std::uint32_t k_job = 0x050000, k_job_other = 0x050100;

// The random draw's stand-in: each call counts a draw and answers
// g_rand_pick modulo its bound (0 for a bound of 0). Reset by ObjTest.
extern int g_rand_draws;
extern std::uint32_t g_rand_pick;

struct JobEntry {
    std::uint32_t d[8];
    std::uint32_t a[7];
};

class ObjTest : public GameTest {
protected:
    void SetUp() override;

    // The free list: these blocks in order, the last linked to `after`; the
    // count is their number unless given.
    void free_list(const std::vector<std::uint32_t>& blocks, int count = -1, std::uint16_t after = 0xDE8C);
    // A list between its sentinels holding these records, each run by `handler`.
    void plant_list(std::uint32_t head, std::uint32_t tail, std::uint32_t end,
                    const std::vector<std::uint32_t>& records, std::uint32_t handler = k_job);
    void main_list(const std::vector<std::uint32_t>& records) { plant_list(k_head, k_tail, k_list_end, records); }
    void vint_list(const std::vector<std::uint32_t>& records) { plant_list(k_vhead, k_vtail, k_vlist_end, records); }
    // The records from head to tail, checking every prev link on the way.
    std::vector<std::uint32_t> list_of(std::uint32_t head, std::uint32_t tail);
    // The first n blocks of the free list.
    std::vector<std::uint32_t> free_blocks(int n);
    std::uint8_t free_count() { return ram.get8(k_free_count); }
    // Runs a creation that must be refused: D0 = -1 with N set (V, C
    // clear, X kept), every other register, the pool and the lists as they
    // were.
    void expect_refused(std::uint32_t routine, const Cpu& in);

    // The action run when a stand-in handler is entered for this object.
    void on_run(std::uint32_t object, std::function<void()> action);
    // The registers each handler call was entered with, in order.
    const std::vector<JobEntry>& jobs();
    // The A6 of each handler call, in order.
    std::vector<std::uint32_t> objects_run();
};

// A wave run turn by turn: block 0 in the main list (blocks 1 and 2 free),
// its script at k_wave_script in work RAM, generation 1 of 1, no caps or
// quotas, its quota script at k_wave_quota_script, no wait, an empty gosub
// stack; one wave counted, no population and GlobalSpeed 256.
inline constexpr std::uint32_t k_wave = blk(0), k_wave_script = 0xFFFF0100, k_wave_quota_script = 0xFFFF0180;

class WaveTest : public ObjTest {
protected:
    void SetUp() override;

    // The script's words from k_wave_script; a rel16 is written as the
    // target's index among them, turned into an offset from its own word.
    void script(std::vector<std::uint16_t> words, std::vector<int> rel_at = {});
    std::uint32_t word(int i) { return k_wave_script + 2 * std::uint32_t(i); }
    // One turn of the wave, which must return with A7 back.
    void turn();
    bool alive() { return list_of(k_head, k_tail) == std::vector<std::uint32_t>{k_wave}; }
    // Turns until the wave ends (at most `limit`; -1 if it does not).
    int turns_to_end(int limit = 200);
};

}  // namespace vt::test
