// The played loop: input, one console frame, sound, capture, paced
// presentation, then rewind and the save slots.
#include <cstdio>
#include <cstdlib>

#include "enhance/present.h"
#include "host/config/options.h"
#include "host/input/input_log.h"
#include "host/input/input_script.h"
#include "host/input/input_timeline.h"
#include "host/input/sync_log.h"
#include "host/rewind/rewind.h"
#include "host/run/crash_report.h"
#include "host/run/frame_loops.h"
#include "host/sdl/capture.h"
#include "host/sdl/host_sdl.h"
#include "machine/machine.h"

namespace {

constexpr double k_frame_us = 16688.15450008311;  // 896,040 master clocks

bool s_paced = false;    // the last picture was presented by time
std::uint64_t s_base;    // presented-frame count at the clock's last reset

std::uint32_t* s_between;  // in-between pictures, 512 x 480, made once

// Presents the current picture as frame n: paced by the host's clock, or,
// with a high display rate, by time with frames drawn in between.
void present(std::uint64_t n)
{
    int stride = 0, w = 0, h = 0;
    const std::uint32_t* fb = nm_framebuffer(&stride, &w, &h);
    const int rate = g_opt.high_fps;
    // A rate of 0 or less presents at once, resetting the host's clock first when the last picture
    // was paced.
    if (rate <= 0) {
        if (s_paced) host_present_clock_reset();
        host_present(fb, stride, w, h);
        s_paced = false;
        return;
    }
    if (!s_paced) {
        host_present_clock_reset();
        // On entering paced mode, a base of n - 1 makes d start at 1, so the first target is one
        // frame time.
        s_base = n - 1;
    }
    const std::uint64_t d = n - s_base;
    // Example: d = 3 puts the target at 50064.46 µs and the previous picture at 33376.31 µs.
    const double target = double(d) * k_frame_us;
    if (d > 1) {
        const double prev = double(d - 1) * k_frame_us;
        double instants[64];
        // At most 64 instants come back; each is interpolated at its fraction of a frame past the
        // previous picture and shown only when hf_interpolate produces it.
        const int k = enh_between_times(prev, target, rate, instants, 64);
        for (int i = 0; i < k; ++i)
            if (hf_interpolate(d, s_between, 512, w, h, (instants[i] - prev) / k_frame_us))
                host_present_at(s_between, 512, w, h, instants[i]);
    }
    host_present_at(fb, stride, w, h, target);
    s_paced = true;
}

}  // namespace

// Never returns once the loop starts; the settings are not used.
int play(const RunSettings&)
{
    if (!host_open("Vantorr")) return 1;
    nm_set_play(1);
    nm_set_render(1);
    hf_init();
    timeline_set_played(true);
    rewind_machine_hooks(nm_state_init, nm_frame_no);
    if (rewind_init(true) != 0) return 2;
    std::atexit(report_played);
    // A 512 x 480 array with static storage, so it stays off the stack.
    static std::uint32_t between[512 * 480];
    s_between = between;
    const char* script = std::getenv("VQ_PLAY_SCRIPT");
    if (script) {
        if (!ns_load(script)) return 2;
        ns_tick(0);
    }
    std::uint64_t presented = 0;
    for (;;) {
        std::uint64_t n = presented + 1;
        std::uint16_t pads[2];
        host_input(pads);
        // A play script replaces the live pads, though host_input still runs.
        if (script) {
            pads[0] = ns_player_mask(0);
            pads[1] = ns_player_mask(1);
        }
        std::uint16_t p1 = pads[0] & pad_type_mask(0), p2 = pads[1] & pad_type_mask(1);
        // The timeline may replace both pads before they are logged and applied.
        timeline_take_replay(&p1, &p2);
        if (rewind_on()) timeline_frame_built(p1, p2, script != nullptr);
        crash_test_frame(n);
        crash_log_frame(p1, p2);
        nm_set_pads(p1, p2);
        nm_run_frame();
        // The script ticks with the machine's own frame number, not n.
        if (script) ns_tick(nm_frame_no());
        host_audio(n, rewind_audio());
        int stride = 0, w = 0, h = 0;
        const std::uint32_t* fb = nm_framebuffer(&stride, &w, &h);
        capture_frame(fb, stride, w, h);
        present(n);
        hf_frame_done();
        if (script && ns_should_exit()) {
            std::fprintf(stderr, "[input_script] exiting per script directive (code=%d)\n", ns_exit_code());
            std::exit(ns_exit_code());
        }
        int r = rewind_after_frame(true);
        // While rewind_after_frame returns 2, no frame runs: input is polled, audio stays silent
        // and the current picture is presented under a new frame number, so pacing keeps
        // advancing.
        while (r == 2) {
            host_input(pads);
            host_audio_silence();
            present(++n);
            hf_frame_done();
            r = rewind_after_frame(false);
        }
        // n counts those extra presents too, so the next frame's number follows them.
        presented = n;
    }
}
