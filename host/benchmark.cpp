// The benchmark loop: N frames headless (or rendered), with input scripts,
// frame hashes, scripted rewind keys and the report lines.
#include <chrono>
#include <cstdio>

#include "host/capture.h"
#include "host/crash_report.h"
#include "host/frame_loops.h"
#include "host/input_log.h"
#include "host/input_script.h"
#include "host/input_timeline.h"
#include "host/rewind.h"
#include "enhance/present.h"
#include "machine/machine.h"
#include "sound/event_queue.h"
#include "sound/sound2.h"

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed time since t0 in seconds, taken on the steady clock so that changes to the wall clock
// don't skew the benchmark.
double seconds_since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// FNV-1a over the picture's rows, each pixel from its lowest byte up.
std::uint64_t frame_hash(int* w_out, int* h_out)
{
    int stride = 0, w = 0, h = 0;
    const std::uint32_t* fb = nm_framebuffer(&stride, &w, &h);
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // stride indexes a uint32 pointer, so it counts pixels, not bytes; any padding past w
            // in a row never enters the hash.
            const std::uint32_t px = fb[std::size_t(y) * std::size_t(stride) + std::size_t(x)];
            for (int b = 0; b < 4; ++b) hash = (hash ^ ((px >> (8 * b)) & 0xFF)) * 0x100000001b3ull;
        }
    }
    *w_out = w;
    *h_out = h;
    return hash;
}

}  // namespace

// Runs frames until the counter reaches run.frames or the input script asks to exit. Returns 2
// when the script load, rewind setup or branch-plan check fails, 0 after the report line, or else
// the script's exit code.
int benchmark_run(const RunSettings& run)
{
    nm_set_render(run.no_render ? 0 : 1);
    hf_init();
    // An empty script path skips the load, but ns_tick(0) still runs so the script sees frame 0
    // before the first frame.
    if (!run.input_script.empty() && !ns_load(run.input_script.c_str())) return 2;
    ns_tick(0);
    rewind_machine_hooks(nm_state_init, nm_frame_no);
    if (rewind_init(false) != 0) return 2;
    if (rewind_refuses_branch_plan(!run.branch_plan.empty())) return 2;
    if (rewind_on()) timeline_script_kept();

    const Clock::time_point t0 = Clock::now();
    std::uint32_t counter = 0;
    for (;;) {
        // The limit is tested at the top of the loop, so a rewind that lowers counter keeps the
        // loop going. With run.frames 0 the report prints at once with fps 0 and ms_per_frame 0.
        if (counter >= run.frames) {
            const double secs = seconds_since(t0);
            crash_log_finish();
            std::fprintf(stderr, "[DONE] %u frames completed\n", counter);
            // Both divisions are guarded: 600 frames in 2.0 s print fps 300.000 and ms_per_frame
            // 3.333333.
            std::printf("TRELLANO_BENCHMARK {\"game\":\"VANTORRID\",\"frames\":%u,\"seconds\":%.9f,"
                        "\"fps\":%.3f,\"ms_per_frame\":%.6f,\"requested_frames\":%u,\"complete\":%s,"
                        "\"runner\":\"native\"}\n",
                        counter, secs, secs > 0 ? counter / secs : 0.0,
                        counter ? 1000.0 * secs / counter : 0.0, run.frames,
                        counter == run.frames ? "true" : "false");
            std::fflush(stdout);
            return 0;
        }
        // f is 1-based: the first pass runs frame 1.
        const std::uint32_t f = ++counter;
        std::uint16_t p1 = ns_player_mask(0) & pad_type_mask(0);
        // Unsigned subtraction makes this one range test. With flip_frame 100, frames 100 to 107
        // give 0 to 7 and pass; frame 99 wraps to a huge value and fails.
        if (g_enh_flags.flip_frame >= 0 && f - std::uint32_t(g_enh_flags.flip_frame) < 8) p1 ^= 0x20;
        bool rendered = !run.no_render;
        // render_from 0 leaves drawing to no_render. Otherwise frames before render_from run
        // without drawing or capture.
        if (!run.no_render && g_enh_flags.render_from != 0) {
            rendered = f >= std::uint32_t(g_enh_flags.render_from);
            nm_set_render(rendered ? 1 : 0);
        }
        nm_set_pads(p1, ns_player_mask(1) & pad_type_mask(1));
        crash_test_frame(f);
        nm_run_frame();
        if (g_enh_audio_frame) g_enh_audio_frame(f);
        audio_event_queue_reset();
        if (rendered) {
            int stride = 0, w = 0, h = 0;
            const std::uint32_t* fb = nm_framebuffer(&stride, &w, &h);
            capture_frame(fb, stride, w, h);
        }
        hf_frame_done();
        // The script is ticked with the frame just run. An exit it asks for ends the run before
        // hashing or rewind, and skips the report.
        ns_tick(f);
        if (ns_should_exit()) {
            std::fprintf(stderr, "[input_script] exiting per script directive (code=%d)\n", ns_exit_code());
            return ns_exit_code();
        }
        // hash_frames 0 turns hashing off and also avoids a modulo by zero. With 60, frames 60,
        // 120 and so on are hashed.
        if (run.hash_frames && counter % run.hash_frames == 0) {
            int w = 0, h = 0;
            const std::uint64_t hash = frame_hash(&w, &h);
            std::fprintf(stderr, "[FBHASH] frame=%u w=%d h=%d hash=0x%016llX\n", counter, w, h,
                         static_cast<unsigned long long>(hash));
        }
        if (rewind_on()) {
            // The first call passes true and any repeat passes false; a result of 2 asks for
            // another call.
            int r = rewind_after_frame(true);
            while (r == 2) r = rewind_after_frame(false);
            // After a loaded state the counter takes the machine's frame number, so both the frame
            // limit and the report follow the restored position.
            if (rewind_loaded()) counter = std::uint32_t(nm_frame_no());
            timeline_script_kept();
        }
    }
}
