// The job-script tests' kit: scripts planted as words in the ROM image, a
// job run now or from the frame end's hook, the V-int object list run as
// the V-int handler runs it, and a marker operation that notes each time
// it runs.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/support/game_kit.h"

namespace vm6_test {

inline constexpr std::uint32_t k_script = 0x020000;
inline constexpr std::uint16_t k_op_end = 0x70B8;
inline constexpr std::uint16_t k_op_marker = 0x6000;  // the test's marker operation
inline constexpr std::uint32_t k_hook = 0xFFE03A, k_script_ptr = 0xFFE036, k_busy = 0xFFF4BA;
inline constexpr std::uint32_t k_slots = 0xFFE092;

// The marker's runs: the hook it found each time, and the frame end it ran in.
struct Marks {
    std::vector<std::uint32_t> hooks;
    std::vector<int> frames;
};
Marks& marks();
// Frame ends run so far in the test.
int& frames();

class Vm6Test : public vt::test::GameTest {
protected:
    // The chip in mode 5 with auto-increment 2, the pool with 4 blocks and
    // the V-int list empty; plane A at $C000, B at $E000, 22 drawn columns,
    // 64 x 32 cells, 128 bytes a row.
    void SetUp() override;
    void script(std::uint32_t address, const std::vector<std::uint16_t>& words);
    vt::test::RunResult job(std::uint32_t address, vt::test::Cpu in = {});
    // The frame end's share: the job hook, then the background task.
    vt::test::RunResult frame_end(vt::test::Cpu in = {});
    // One V-int's pass over the V-int object list.
    vt::test::RunResult vint();
    void pool(int blocks);
    std::uint32_t hook() const { return ram.get32(k_hook); }
};

}  // namespace vm6_test
