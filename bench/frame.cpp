// Whole frames of the test game: the Z80 frame, the V-interrupt, 225 line
// steps with H-ints every fourth line, the sync point with the program's sync
// work (the machine image's export and the gameplay test, as the program
// connects them with runner_connect_machine), headless (no picture) and
// rendered. "fps" is frames run per second.
//
// BM_FrameEverythingOn: a console frame with every option on, on the wide
// view's street fixture (the test game cannot put the wide view in play):
// the sound frame of the own chips with the reference path beside them,
// mixed and sent through the resampler (one frame's 801 device frames at
// 48,000 Hz pulled); the game's side, ending at the sync point with the
// program's sync work; the 16:9 wide gameplay frame with 80 chip sprites,
// 256 margin pieces and the street replica, no sprite limits, captured for
// the high frame rate, rendered into the framebuffer and checked; then the
// in-between pictures of one console frame at 144 Hz, with plane A's
// scroll moving on every line from frame to frame. "share" is the frame's
// part of the console's 16.7 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "bench/own_driver.h"
#include "enhance/enh_check.h"
#include "enhance/hf_capture.h"
#include "enhance/hf_display.h"
#include "enhance/present.h"
#include "enhance/widescreen.h"
#include "enhance/ws_draw.h"
#include "host/config/options.h"
#include "host/run/runner.h"
#include "machine/machine.h"
#include "machine/machine_internal.h"
#include "sound/audio.h"
#include "sound/audio_bridge.h"
#include "sound/event_queue.h"
#include "sound/mixer.h"
#include "sound/sound2.h"
#include "tests/support/test_game.h"
#include "tests/support/wide_stage.h"
#include "tests/support/z80_upload.h"

namespace {

void run_frames(benchmark::State& state, int render)
{
    vt::test::TestGameConfig cfg;
    cfg.r10 = 3;
    vt::test::install_test_game(cfg);
    runner_connect_machine();
    nm_power_on();
    nm_set_play(0);
    nm_set_render(render);
    for (auto _ : state) {
        nm_run_frame();
        audio_event_queue_reset();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    nm_set_host({});
}

void BM_FrameHeadless(benchmark::State& state) { run_frames(state, 0); }
void BM_FrameRendered(benchmark::State& state) { run_frames(state, 1); }
BENCHMARK(BM_FrameHeadless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameRendered)->Unit(benchmark::kMicrosecond);

constexpr double k_frame_us = 16688.15450008311;  // 896,040 master clocks

// The wide view's street section: planes of 128 x 32 cells with per-line
// horizontal scroll, plane A's layer on a 63-block map, 80 linked chip
// sprites, the margin drawing installed.
void street_stage()
{
    vt::test::stage_wide_contents(true);
    for (int i = 0; i < 64; ++i)
        kvdp_store_cram(&g_machine.vdp, std::uint32_t(2 * i), std::uint16_t(i * 0x0246 & 0x0EEE));
}

// The game's side of a frame: every line's scroll moved on by one.
void scroll(int shift)
{
    for (int line = 0; line < 224; ++line) {
        kvdp_store_vram_word(&g_machine.vdp, vt::test::k_hscroll + 4 * line, std::uint16_t(line / 2 + shift));
        kvdp_store_vram_word(&g_machine.vdp, vt::test::k_hscroll + 4 * line + 2, std::uint16_t(line / 4 + shift / 2));
    }
}

// The wide frame as the V-int wait runs it with every option on.
void wide_frame()
{
    vt::test::stage_margin_pieces();
    kvdp_reset_stats();
    ws_frame_setup();
    hf_display_begin();
    enh_sat_begin();
    for (int y = 0; y < 224; ++y) {
        ws_line(y);
        hf_display_line(y);
        enh_sat_line(&g_machine.vdp);
        vt::test::render_framebuffer_line(y);
    }
    enh_sat_end();
    hf_display_end();
    ws_frame_check();
}

void BM_FrameEverythingOn(benchmark::State& state)
{
    setenv("KESTRON_AUDIO_SHADOW", "1", 1);
    g_opt.music_voices = 1;
    g_opt.fm_ladder = 1;
    g_opt.fm_filter = 0;
    g_opt.unlimited_sprites = 1;
    g_opt.high_fps = 144;
    runner_connect_machine();
    nm_power_on();
    vt::test::z80_upload(own_driver());
    audio_mixer_init();
    RabState bridge;
    RabConfig cfg;
    if (rab_init(&bridge, &cfg) != 0) {
        state.SkipWithError("rab_init failed");
        return;
    }
    static std::int16_t fm[2 * 8192], psg[16384], mixed[2 * 16384], out[2 * 801];
    for (int i = 0; i < 12; ++i) {  // the bridge primed past its preroll, as in steady play
        audio_mix(nullptr, 0, psg, 3732, mixed);
        rab_push(&bridge, mixed, 3732);
    }
    street_stage();
    kvdp_set_unlimited_sprites(1);
    hf_reset_for_test();
    g_platform.sync_count = 1;
    static std::uint32_t between[512 * 480];

    std::uint64_t frame = 0, pictures = 0, made = 0;
    auto one_frame = [&] {
        ++frame;
        // Sound: the Z80 frame, the reference mixer's drain, the own mix,
        // then the resampler.
        sound_frame();
        int fc = 0, pc = 0;
        audio_mixer_drain(895780, fm, 8192, &fc, psg, 16384, &pc);
        benchmark::DoNotOptimize(snd_mix(fm, 8192));
        audio_mix(fm, std::size_t(fc), psg, std::size_t(pc), mixed);
        rab_push(&bridge, mixed, pc);
        rab_pull(&bridge, out, 801);
        audio_event_queue_reset();
        // The game's side, then its sync point: this frame runs no game
        // fiber, so the sync point's work is called as the model calls it.
        scroll(int(frame));
        g_platform.sync_count += 1;
        g_nm_host.on_sync(g_platform.sync_count, frame);
        // Picture: the wide frame, then its in-between pictures.
        wide_frame();
        int stride = 0, w = 0, h = 0;
        nm_framebuffer(&stride, &w, &h);
        const double prev = double(frame - 1) * k_frame_us, target = double(frame) * k_frame_us;
        double instants[64];
        const int k = enh_between_times(prev, target, 144, instants, 64);
        for (int i = 0; i < k; ++i) {
            pictures += 1;
            if (hf_interpolate(frame, between, 512, w, h, (instants[i] - prev) / k_frame_us)) made += 1;
        }
        hf_frame_done();
    };
    for (int i = 0; i < 3; ++i) one_frame();  // captures of two frames before the first timed one
    pictures = made = 0;
    using clock = std::chrono::steady_clock;
    const auto t0 = clock::now();
    for (auto _ : state) one_frame();
    const double us = std::chrono::duration<double, std::micro>(clock::now() - t0).count() / double(state.iterations());
    state.counters["us_per_frame"] = us;
    state.counters["share"] = us / k_frame_us;
    state.counters["between_pictures"] = double(made) / double(state.iterations());
    state.counters["between_refused"] = double(pictures - made) / double(state.iterations());
    rab_free(&bridge);
    unsetenv("KESTRON_AUDIO_SHADOW");
    g_opt.widescreen = 0;
    g_opt.wide_gameplay = 0;
    g_opt.high_fps = 0;
    g_opt.unlimited_sprites = 0;
    kvdp_set_unlimited_sprites(0);
    nm_set_host({});
}
BENCHMARK(BM_FrameEverythingOn)->Unit(benchmark::kMicrosecond);

}  // namespace
