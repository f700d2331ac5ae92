// Tests of the motion operations: one script actor, its position as 16.16
// longs, and a probe operation that notes the registers where a script
// places it.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "tests/support/vm2_fixture.h"

namespace vt::test {

// The words the game's generator hands out, in order (0 once they run
// out): the kit stands in for Rand_Next, and for Rand_Signed and
// Rand_Below with the scalings they promise, each drawing through
// Rand_Next's bridge.
std::deque<std::uint16_t>& rand_draws();

class MotionTest : public Vm2Test {
protected:
    void SetUp() override;

    static constexpr std::uint16_t probe = 0x8010;  // notes the registers
    static constexpr std::uint16_t load = 0x8020;   // D1, D2 := move_x, move_y

    void set_x(std::uint32_t v) { ram.put32(actor.obj + 62, v); }
    void set_y(std::uint32_t v) { ram.put32(actor.obj + 66, v); }
    std::uint32_t x() const { return ram.get32(actor.obj + 62); }
    std::uint32_t y() const { return ram.get32(actor.obj + 66); }

    // Plants the words followed by a Yield at k_script_rom and runs a turn
    // from there; the probes' registers land in `seen`.
    Vm2Turn go(const std::vector<std::uint16_t>& words);
    // As go, with a probe after the words: the script address just past
    // that probe, where the probe sees A2 when nothing branched.
    std::uint32_t go_probed(std::vector<std::uint16_t> words);

    std::vector<Cpu> seen;
    std::uint32_t move_x = 0, move_y = 0;
};

}  // namespace vt::test
