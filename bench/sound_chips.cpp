// One frame of each chip model with every channel sounding: the PSG's 3,732
// samples and the YM2612 glue's 889 pairs, generated and taken out as the
// mixer does. The time per iteration is the time per frame.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/fm_voices.h"
#include "sound/sn76489.h"
#include "sound/ym2612.h"

namespace {

void BM_PsgFrame(benchmark::State& state)
{
    psg_init();
    // Three tones at different periods, white noise, all at audible levels.
    for (std::uint8_t b : {0x8A, 0x05, 0x92, 0xA3, 0x0C, 0xB4, 0xC7, 0x02, 0xD6, 0xE4, 0xF3}) psg_write(b);
    static std::int16_t out[k_psg_buffer_samples];
    for (auto _ : state) {
        psg_advance(240 * 3732);
        benchmark::DoNotOptimize(psg_render(out, 3732));
    }
}
BENCHMARK(BM_PsgFrame)->Unit(benchmark::kMicrosecond);

void BM_Ym2612Frame(benchmark::State& state)
{
    ym2612_init();
    fm_key_all_channels([](unsigned part, unsigned r, unsigned v) {
        ym2612_write(std::uint8_t(part * 2), std::uint8_t(r));
        ym2612_write(std::uint8_t(part * 2 + 1), std::uint8_t(v));
    });
    static std::int16_t out[2 * k_ym_buffer_pairs];
    for (auto _ : state) {
        ym2612_advance(1008 * 889);
        benchmark::DoNotOptimize(ym2612_render(out, 889));
    }
}
BENCHMARK(BM_Ym2612Frame)->Unit(benchmark::kMicrosecond);

}  // namespace
