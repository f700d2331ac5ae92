// Whole frames of the test game: the Z80 frame, the V-interrupt, 225 line
// steps with H-ints every fourth line, the sync point and the image export,
// headless (no picture) and rendered. "fps" is frames run per second.
#include <benchmark/benchmark.h>

#include "machine/machine.h"
#include "sound/event_queue.h"
#include "tests/support/test_game.h"

namespace {

void run_frames(benchmark::State& state, int render)
{
    vt::test::TestGameConfig cfg;
    cfg.r10 = 3;
    vt::test::install_test_game(cfg);
    nm_power_on();
    nm_set_play(0);
    nm_set_render(render);
    for (auto _ : state) {
        nm_run_frame();
        audio_event_queue_reset();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FrameHeadless(benchmark::State& state) { run_frames(state, 0); }
void BM_FrameRendered(benchmark::State& state) { run_frames(state, 1); }
BENCHMARK(BM_FrameHeadless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameRendered)->Unit(benchmark::kMicrosecond);

}  // namespace
