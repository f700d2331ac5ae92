// One FM chip with all six channels keyed and the LFO running: samples per
// second, and that rate as a multiple of real time (53,267 samples/s).
#include "sound/fm_chip.h"

#include <benchmark/benchmark.h>

#include "bench/fm_voices.h"

namespace {

void program(FmChip& chip) {
    fm_key_all_channels([&](unsigned part, unsigned r, unsigned v) {
        chip.write(static_cast<uint8_t>(part * 2), static_cast<uint8_t>(r));
        chip.write(static_cast<uint8_t>(part * 2 + 1), static_cast<uint8_t>(v));
    });
}

void BM_FmChipSample(benchmark::State& state) {
    FmChip chip;
    program(chip);
    int32_t out[2];
    int64_t acc = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i) {
            chip.generate(out, FmChip::Output::ym2612);
            acc += out[0] ^ out[1];
        }
    }
    benchmark::DoNotOptimize(acc);
    const double samples = static_cast<double>(state.iterations()) * 1024;
    state.counters["samples_per_s"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
    state.counters["x_realtime"] =
        benchmark::Counter(samples / 53267.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FmChipSample);

}  // namespace
