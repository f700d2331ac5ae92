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

#include "bench/fm_voices.h"
#include "host/config/options.h"
#include "machine/machine_internal.h"
#include "sound/mixer.h"
#include "sound/sound2.h"
#include "sound/sound2_internal.h"
#include "tests/support/z80_upload.h"

namespace {

void ym(std::vector<std::uint8_t>& c, unsigned part, unsigned r, unsigned v)
{
    const std::uint8_t a = std::uint8_t(part * 2);
    for (unsigned b : {0x3Eu, r, 0x32u, unsigned(a), 0x40u, 0x3Eu, v, 0x32u, a + 1u, 0x40u}) c.push_back(std::uint8_t(b));
}

// The driver: voices set up once, then a status-polling loop; the frame
// interrupt keys every channel off and on with IY at its channel record,
// as the cartridge's driver does for music, and writes the PSG.
std::vector<std::uint8_t> driver()
{
    std::vector<std::uint8_t> c = {0xF3, 0x31, 0x00, 0x20, 0xED, 0x56, 0xC3, 0x00, 0x01};  // DI; LD SP; IM 1; JP $0100
    c.resize(0x38);
    for (std::uint8_t b : {0xC3, 0x00, 0x10}) c.push_back(b);  // JP $1000
    c.resize(0x100);
    fm_key_all_channels([&](unsigned part, unsigned r, unsigned v) { ym(c, part, r, v); });
    const std::size_t loop = c.size() + 1;
    for (unsigned b : {0xFBu, 0x3Au, 0x00u, 0x40u, 0xC3u, unsigned(loop & 0xFF), unsigned(loop >> 8)})
        c.push_back(std::uint8_t(b));  // EI; loop: LD A,($4000); JP loop
    c.resize(0x1000);
    for (unsigned ch = 0; ch < 6; ++ch) {
        const unsigned iy = 0x1480 + 0x67 * ch, key = (ch / 3) * 4 + ch % 3;
        for (unsigned b : {0xFDu, 0x21u, iy & 0xFF, iy >> 8}) c.push_back(std::uint8_t(b));  // LD IY,record
        ym(c, 0, 0x28, key);
        ym(c, 0, 0x28, 0xF0 | key);
    }
    for (unsigned b : {0x3Eu, 0x9Fu, 0x32u, 0x11u, 0x7Fu, 0xFBu, 0xEDu, 0x4Du}) c.push_back(std::uint8_t(b));
    return c;  // LD A,$9F; LD ($7F11),A; EI; RETI
}

void start_driver()
{
    g_opt.music_voices = 1;
    g_opt.fm_ladder = 1;
    g_opt.fm_filter = 0;
    nm_power_on();
    vt::test::z80_upload(driver());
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
