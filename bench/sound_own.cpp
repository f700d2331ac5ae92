// Sound frames of the own path on a synthetic driver: both Z80s (machine1
// and machine2) run it a frame, its frame interrupt keys all six FM
// channels again and writes the PSG, and its main loop polls the YM2612's
// status. "realtime" is frames per second as a multiple of the console's
// 59.92.
// - BM_OwnPathHeadless: the benchmark loop's frame with --audio-hash: both
//   own chips drained, mixed and hashed.
// - BM_OwnPathEveryChip: a played frame's sound with every chip running:
//   the reference mixer's drain (its YM2612, the PSG and the FM shadow),
//   then the own mix of both own chips.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/own_driver.h"
#include "host/config/options.h"
#include "machine/machine_internal.h"
#include "sound/mixer.h"
#include "sound/sound2.h"
#include "sound/sound2_internal.h"
#include "tests/support/z80_upload.h"

namespace {

void start_driver()
{
    g_opt.music_voices = 1;
    g_opt.fm_ladder = 1;
    g_opt.fm_filter = 0;
    nm_power_on();
    vt::test::z80_upload(own_driver());
}

void report(benchmark::State& state)
{
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) / 59.92, benchmark::Counter::kIsRate);
    state.counters["keyons"] = double(s_counters.m2.keyons[0] + s_counters.m1.keyons[0]);
}

void BM_OwnPathHeadless(benchmark::State& state)
{
    start_driver();
    s_env.render = true;  // --audio-hash
    for (auto _ : state) {
        sound_frame();
        audio_hook(0);
        audio_event_queue_reset();
    }
    report(state);
}
BENCHMARK(BM_OwnPathHeadless)->Unit(benchmark::kMicrosecond);

void BM_OwnPathEveryChip(benchmark::State& state)
{
    setenv("KESTRON_AUDIO_SHADOW", "1", 1);
    start_driver();
    audio_mixer_init();
    static std::int16_t fm[2 * 8192], psg[16384];
    for (auto _ : state) {
        sound_frame();
        int fc = 0, pc = 0;
        audio_mixer_drain(895780, fm, 8192, &fc, psg, 16384, &pc);
        benchmark::DoNotOptimize(snd_mix(fm, 8192));
    }
    report(state);
    unsetenv("KESTRON_AUDIO_SHADOW");
}
BENCHMARK(BM_OwnPathEveryChip)->Unit(benchmark::kMicrosecond);

}  // namespace
