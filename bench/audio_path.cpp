// One frame of the audio path with the FM shadow on: the drain of a frame's
// chip writes (every FM channel keyed with its voice, PSG tones and noise),
// the flush's mix of the PSG samples with the FM pairs, and the device
// side's pull of 801 frames (one frame at 48,000 Hz) through the bridge.
// The time per iteration is the time per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstdio>
#include <vector>

#include "bench/fm_voices.h"
#include "sound/audio.h"
#include "sound/audio_bridge.h"
#include "sound/event_queue.h"

namespace {

constexpr std::uint32_t k_span = 895780;

// A frame's writes, stamped over the frame as a driver spreads them.
std::vector<AudioEvent> frame_writes()
{
    std::vector<AudioEvent> w;
    fm_key_all_channels([&](unsigned part, unsigned r, unsigned v) {
        w.push_back({0, std::uint8_t(part * 2), std::uint8_t(r), {}});
        w.push_back({0, std::uint8_t(part * 2 + 1), std::uint8_t(v), {}});
    });
    for (std::uint8_t b : {0x8A, 0x05, 0x92, 0xA3, 0x0C, 0xB4, 0xC7, 0x02, 0xD6, 0xE4, 0xF3})
        w.push_back({0, 4, b, {}});
    for (std::size_t i = 0; i < w.size(); ++i) w[i].stamp = std::uint32_t(i * (k_span - 4000) / w.size());
    return w;
}

void BM_AudioPathFrame(benchmark::State& state)
{
    setenv("KESTRON_AUDIO_SHADOW", "1", 1);
    audio_event_queue_reset();
    audio_mixer_init();
    RabState bridge;
    RabConfig cfg;
    if (rab_init(&bridge, &cfg) != 0) {
        state.SkipWithError("rab_init failed");
        return;
    }
    const std::vector<AudioEvent> writes = frame_writes();
    static std::int16_t fm[2 * 8192], psg[16384], mixed[2 * 16384], out[2 * 801];
    // The bridge primed past its preroll, as in steady play.
    for (int i = 0; i < 12; ++i) {
        audio_mix(nullptr, 0, psg, 3732, mixed);
        rab_push(&bridge, mixed, 3732);
    }
    for (auto _ : state) {
        for (const AudioEvent& e : writes) audio_event_push(e.stamp, e.kind, e.value);
        int fc = 0, pc = 0;
        audio_mixer_drain(k_span, fm, 8192, &fc, psg, 16384, &pc);
        audio_mix(fm, std::size_t(fc), psg, std::size_t(pc), mixed);
        rab_push(&bridge, mixed, pc);
        rab_pull(&bridge, out, 801);
        benchmark::DoNotOptimize(out);
    }
    state.counters["events"] = double(writes.size());
    rab_free(&bridge);
    unsetenv("KESTRON_AUDIO_SHADOW");
}
BENCHMARK(BM_AudioPathFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
