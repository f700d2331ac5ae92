// Puts the control-flow runtime back as a fresh process has it, for tests
// that share one process: no host hooks, a zero register file and run-loop
// record (no active run loop, depth 0, no pending return or RTE, current C
// function $000000), a zero branch copy, no fatal hook or message, and the
// unwind-log switch to be read again from QZ_UNWIND_LOG.
#pragma once

namespace vt::test {

void reset_flow_state();

}  // namespace vt::test
