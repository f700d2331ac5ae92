// Runs test code on a fiber of its own, as the game's routines run on the
// game fiber: the code may switch back to the host (fiber_switch to the
// thread) and be resumed later.
#pragma once
#include <cstddef>
#include <functional>

struct Fiber;

namespace vt::test {

// Runs fn on the test fiber until it returns; an exception it throws is
// thrown again on the host side. The fiber has a large stack (512 MiB,
// mapped on demand) so that deep nesting tests fit.
void on_fiber(const std::function<void()>& fn);

// While on_fiber runs fn: switches to the host; the host side continues
// after its on_fiber or resume call. resume() switches back.
void yield_to_host();
bool resume();  // false when fn has finished

Fiber* test_fiber();

}  // namespace vt::test
