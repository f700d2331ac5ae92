// Stand-ins and test operations shared by the actor tests of this program.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

namespace vt::test {

// Operation: notes its operand word in vm2_notes(), then goes on.
inline constexpr std::uint16_t k_note = 0x0110;
std::vector<std::uint16_t>& vm2_notes();

// The words the stand-in of Rand_Below draws, in order (0 once they run
// out), and the number of draws made.
std::deque<std::uint16_t>& below_draws();
int& below_draw_count();

// Forgets the notes and the draws.
void reset_vm2_test_ops();

// Operation words of the actor operations under test.
namespace op2 {
inline constexpr std::uint16_t set_speed_rand = 0x0AE6, set_speed = 0x0AF2, wait_timer0 = 0x0E56,
                               set_timer0_yield0 = 0x0BF6, set_timer0_yield1 = 0x0C8E,
                               set_timer0_yield2 = 0x0D26, set_timer0 = 0x0EA6,
                               step_coroutine0 = 0x235A, step_coroutine1 = 0x23A2,
                               step_coroutine2 = 0x23EA, step_coroutine3 = 0x2432,
                               enter_coroutine1 = 0x23A4, enter_coroutine2 = 0x23EC,
                               start_coroutine0_abs = 0x2348, call_slot2_native = 0x23E0;
}  // namespace op2

}  // namespace vt::test
