/*
 * Keeps one process-wide state: the converted host thread, one reusable fiber, the function to
 * run, its caught exception and a busy flag. on_fiber and resume switch into the fiber. body runs
 * the function, stores any exception, clears busy and switches back, and its loop picks up the
 * next on_fiber call.
 */
#include "tests/support/game_fiber.h"

#include <exception>

#include "runtime/fiber_compat.h"

namespace vt::test {

namespace {

struct State {
    Fiber* thread = nullptr;
    Fiber* fiber = nullptr;
    std::function<void()> fn;
    std::exception_ptr error;
    bool busy = false;
};

State& st()
{
    static State s;
    return s;
}

void body(void*)
{
    // After switching back, the fiber resumes here for the next on_fiber call instead of
    // returning.
    for (;;) {
        State& s = st();
        try {
            s.fn();
        } catch (...) {
            s.error = std::current_exception();
        }
        s.busy = false;
        fiber_switch(s.thread);
    }
}

void ensure()
{
    State& s = st();
    // Converted lazily, once, so there is a host context to switch back to.
    if (!s.thread) s.thread = fiber_convert_thread();
    if (!s.fiber) s.fiber = fiber_create(0, std::size_t(512) << 20, body, nullptr);
}

}  // namespace

Fiber* test_fiber()
{
    ensure();
    return st().fiber;
}

void on_fiber(const std::function<void()>& fn)
{
    ensure();
    State& s = st();
    s.fn = fn;
    s.error = nullptr;
    s.busy = true;
    fiber_switch(s.fiber);
    if (s.error) std::rethrow_exception(s.error);
}

void yield_to_host() { fiber_switch(st().thread); }

bool resume()
{
    State& s = st();
    // Once fn has finished, there is nothing left to resume.
    if (!s.busy) return false;
    fiber_switch(s.fiber);
    if (s.error) std::rethrow_exception(s.error);
    // Returns true when fn has yielded again rather than finished.
    return s.busy;
}

}  // namespace vt::test
