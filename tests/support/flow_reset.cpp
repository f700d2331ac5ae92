#include "tests/support/flow_reset.h"

#include <cstring>

#include "runtime/flow.h"

namespace vt::test {

void reset_flow_state()
{
    qz::flow::install(qz::flow::Host{});
    // A zero record clears the registers, the run-loop state and the current
    // C function; the branch copy then takes the same zero record.
    const unsigned char zero[qz::flow::k_state_bytes] = {};
    qz::flow::state_load(zero);
    qz::flow::g_regs = qz::flow::Regs{};
    qz::flow::branch_save();
    qz::g_fatal_hook = nullptr;
    std::memset(qz::g_fatal_msg, 0, sizeof qz::g_fatal_msg);
    qz::flow::unwind_log_reset_for_tests();
}

}  // namespace vt::test
