// One FM chip with all six channels keyed and the LFO running: samples per
// second, and that rate as a multiple of real time (53,267 samples/s).
#include "sound/fm_chip.h"

#include <benchmark/benchmark.h>

namespace {

void program(FmChip& chip) {
    auto w = [&](unsigned part, unsigned r, unsigned v) {
        chip.write(static_cast<uint8_t>(part * 2), static_cast<uint8_t>(r));
        chip.write(static_cast<uint8_t>(part * 2 + 1), static_cast<uint8_t>(v));
    };
    w(0, 0x22, 0x0B);  // LFO on
    for (unsigned ch = 0; ch < 6; ++ch) {
        unsigned part = ch / 3, c = ch % 3;
        w(part, 0xB0 + c, (3 << 3) | ch);
        w(part, 0xB4 + c, 0xC0 | (2 << 4) | 3);  // AMS 2, PMS 3
        for (unsigned op = 0; op < 4; ++op) {
            unsigned o = op * 4 + c;
            w(part, 0x30 + o, 0x01 + op);
            w(part, 0x40 + o, op == 3 ? 0 : 20);
            w(part, 0x50 + o, 0x1F);
            w(part, 0x60 + o, 0x80 | 4);
            w(part, 0x70 + o, 2);
            w(part, 0x80 + o, 0x2F);
        }
        w(part, 0xA4 + c, (4 << 3) | 2);
        w(part, 0xA0 + c, 0x80 + ch * 16);
        w(0, 0x28, 0xF0 | (part * 4 + c));
    }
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
