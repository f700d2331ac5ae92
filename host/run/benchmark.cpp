// The benchmark loop: N frames headless (or rendered), with input scripts,
// branch plans, frame hashes, scripted rewind keys and the report lines.
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "enhance/enh_check.h"
#include "enhance/enh_report.h"
#include "enhance/present.h"
#include "host/input/input_log.h"
#include "host/input/input_script.h"
#include "host/input/input_timeline.h"
#include "host/input/sync_log.h"
#include "host/rewind/rewind.h"
#include "host/run/branch_plan.h"
#include "host/run/crash_report.h"
#include "host/run/frame_loops.h"
#include "host/sdl/capture.h"
#include "machine/machine.h"
#include "sound/event_queue.h"
#include "sound/sound2.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// FNV-1a over the picture's rows, each pixel from its lowest byte up.
std::uint64_t frame_hash(int* w_out, int* h_out)
{
    int stride = 0, w = 0, h = 0;
    // The width and height go out with the hash for the [FBHASH] line.
    const std::uint32_t* fb = nm_framebuffer(&stride, &w, &h);
    *w_out = w;
    *h_out = h;
    return enh_fb_hash(fb, stride, w, h);
}

// The branch plan and the running branch.
struct Branches {
    std::vector<BranchItem> items;
    // True from branch_start until branch_step restores the snapshot.
    bool active = false;
    // Index of the running or next plan item; it only grows.
    std::size_t i = 0;
    // The counter value at which the running branch ends: for a branch at frame 100 of 30 frames,
    // 130.
    std::uint32_t end = 0;
    Clock::time_point t0;
    // The snapshot from nm_snapshot_save, with its length; it is freed with std::free before the
    // next save.
    std::uint8_t* blob = nullptr;
    std::size_t len = 0;
    std::uint32_t saved_at = 0xFFFFFFFFu;  // the frame of the snapshot; none yet
    // The run's own input script, played forward again after each restore.
    std::string carrier;
};
Branches s_br;

// Reports a plan error and ends the process with status 2, after flushing stderr.
[[noreturn]] __attribute__((format(printf, 1, 2))) void branch_fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fflush(stderr);
    std::exit(2);
}

// Loads an input-only script and plays its ticks 0..c, so that it stands
// where it would had it driven the run from the start.
void script_to(const std::string& path, std::uint32_t c)
{
    // No frames run while the ticks replay, so only a script that just supplies inputs is
    // accepted.
    if (!ns_load(path.c_str()) || ns_mutates_state())
        branch_fail("[branch] %s: not an input-only script\n", path.c_str());
    // Ticks 0 through c, as the run made them: tick 0 before the first frame and tick f after
    // frame f.
    for (std::uint32_t t = 0; t <= c; ++t) ns_tick(t);
}

void branch_start(std::uint32_t c)
{
    const BranchItem& it = s_br.items[s_br.i];
    std::fprintf(stderr, "[branch] %s from frame %u, %u frames\n", it.tag.c_str(), it.at, it.frames);
    script_to(it.script, c);
    s_br.active = true;
    s_br.end = c + it.frames;
    enh_branch_begin();
    s_br.t0 = Clock::now();
}

// After each frame: ends a branch that is over, saves and starts the next.
void branch_step(std::uint32_t& counter)
{
    // The loop lets a second branch at the same frame start at once from the restored state, with
    // no frame run in between.
    for (;;) {
        const std::uint32_t c = counter;
        if (s_br.active) {
            if (c < s_br.end) return;
            const BranchItem& it = s_br.items[s_br.i];
            sync_log_comment("end", it.tag.c_str());
            const std::string enhance = enh_branch_end();
            std::printf("TRELLANO_BRANCH {\"tag\": \"%s\", \"at\": %u, \"frames\": %u, \"complete\": true, "
                        "\"seconds\": %.3f, \"enhance\": %s}\n",
                        it.tag.c_str(), it.at, it.frames, seconds_since(s_br.t0), enhance.c_str());
            std::fflush(stdout);
            // The counter goes back to the saved frame, so the main run resumes where the branch
            // left it and branch frames do not count toward run.frames.
            if (!nm_snapshot_load(s_br.blob, s_br.len))
                branch_fail("[branch] restoring the snapshot of frame %u failed\n", s_br.saved_at);
            counter = s_br.saved_at;
            sync_log_comment("restore", std::to_string(counter).c_str());
            s_br.active = false;
            ++s_br.i;
            if (s_br.i < s_br.items.size() && s_br.items[s_br.i].at == s_br.saved_at) {
                branch_start(counter);
                continue;
            }
            // script_to loaded the branch's script, so the carrier is loaded again and played up
            // to the counter.
            script_to(s_br.carrier, counter);
            return;
        }
        // Items come in nondecreasing frame order (the parser requires it), so only the current
        // one is compared.
        if (s_br.i >= s_br.items.size() || s_br.items[s_br.i].at != c) return;
        // One save per frame, so consecutive branches at the same frame share it.
        if (s_br.saved_at != c) {
            std::free(s_br.blob);
            s_br.blob = nullptr;
            s_br.len = nm_snapshot_save(&s_br.blob);
            s_br.saved_at = c;
            sync_log_comment("save", std::to_string(c).c_str());
        }
        branch_start(c);
    }
}

}  // namespace

int benchmark_run(const RunSettings& run)
{
    nm_set_render(run.no_render ? 0 : 1);
    enh_present_init(run.present_log.empty() ? nullptr : run.present_log.c_str());
    hf_init();
    std::atexit(report_counters);
    watchdog_start(watchdog_limit());
    // A plan needs the run's input script, which also serves as its carrier.
    if (!run.input_script.empty()) {
        if (!ns_load(run.input_script.c_str())) return 2;
    } else if (!run.branch_plan.empty()) {
        std::fputs("--branch-plan needs --benchmark N and --input-script\n", stderr);
        return 2;
    }
    if (!run.branch_plan.empty()) {
        std::string message;
        if (!branch_plan_read(run.branch_plan, s_br.items, message)) {
            std::fputs(message.c_str(), stderr);
            return 2;
        }
        std::fprintf(stderr, "[branch] %zu branches from %s\n", s_br.items.size(), run.branch_plan.c_str());
        s_br.carrier = run.input_script;
    }
    // Tick 0 before the first frame, matching script_to.
    ns_tick(0);
    rewind_machine_hooks(nm_state_init, nm_frame_no);
    if (rewind_init(false) != 0) return 2;
    if (rewind_refuses_branch_plan(!run.branch_plan.empty())) return 2;
    if (rewind_on()) timeline_script_kept();

    const bool bookkeeping = g_enh.present != 0;
    const Clock::time_point t0 = Clock::now();
    std::uint32_t counter = 0;
    for (;;) {
        // The run ends only after run.frames frames and outside a branch; the rates are guarded
        // against zero seconds and zero frames.
        if (counter >= run.frames && !s_br.active) {
            const double secs = seconds_since(t0);
            crash_log_finish();
            std::fprintf(stderr, "[DONE] %u frames completed\n", counter);
            std::printf("TRELLANO_BENCHMARK {\"game\":\"VANTORRID\",\"frames\":%u,\"seconds\":%.9f,"
                        "\"fps\":%.3f,\"ms_per_frame\":%.6f,\"requested_frames\":%u,\"complete\":%s,"
                        "\"runner\":\"native\"}\n",
                        counter, secs, secs > 0 ? counter / secs : 0.0,
                        counter ? 1000.0 * secs / counter : 0.0, run.frames,
                        counter == run.frames ? "true" : "false");
            std::fflush(stdout);
            return 0;
        }
        // f is the 1-based number of the frame about to run.
        const std::uint32_t f = ++counter;
        std::uint16_t p1 = ns_player_mask(0) & pad_type_mask(0);
        // Unsigned subtraction makes earlier frames wrap high, so the bit flips on exactly the 8
        // frames from flip_frame on; for 50, that is frames 50 to 57.
        if (g_enh_flags.flip_frame >= 0 && f - std::uint32_t(g_enh_flags.flip_frame) < 8) p1 ^= 0x20;
        bool rendered = !run.no_render;
        // Frames before render_from run with rendering off.
        if (!run.no_render && g_enh_flags.render_from != 0) {
            rendered = f >= std::uint32_t(g_enh_flags.render_from);
            nm_set_render(rendered ? 1 : 0);
        }
        nm_set_pads(p1, ns_player_mask(1) & pad_type_mask(1));
        crash_test_frame(f);
        // The frame is timed only when presentation bookkeeping is on.
        const Clock::time_point frame_t0 = bookkeeping ? Clock::now() : Clock::time_point{};
        nm_run_frame();
        if (g_enh_audio_frame) g_enh_audio_frame(f);
        audio_event_queue_reset();
        if (sync_extra_cols()) row_flush(rendered ? 1 : 0);
        if (bookkeeping)
            enh_present_frame(f, sync_last_gameplay(), rendered ? 1 : 0,
                              std::chrono::duration<double, std::micro>(Clock::now() - frame_t0).count());
        if (rendered) {
            int stride = 0, w = 0, h = 0;
            const std::uint32_t* fb = nm_framebuffer(&stride, &w, &h);
            capture_frame(fb, stride, w, h);
        }
        hf_frame_done();
        ns_tick(f);
        if (ns_should_exit()) {
            std::fprintf(stderr, "[input_script] exiting per script directive (code=%d)\n", ns_exit_code());
            return ns_exit_code();
        }
        // branch_step may move counter back, so the hash below and the end test use the restored
        // value.
        if (!s_br.items.empty()) branch_step(counter);
        // A hash_frames of 0 turns hashing off; 60 hashes frames 60, 120 and so on.
        if (run.hash_frames && counter % run.hash_frames == 0) {
            int w = 0, h = 0;
            const std::uint64_t hash = frame_hash(&w, &h);
            std::fprintf(stderr, "[FBHASH] frame=%u w=%d h=%d hash=0x%016llX\n", counter, w, h,
                         static_cast<unsigned long long>(hash));
        }
        if (rewind_on()) {
            // After the first call, rewind_after_frame is called again with false for as long as
            // it returns 2; a loaded state sets the counter to the machine's frame number.
            int r = rewind_after_frame(true);
            while (r == 2) r = rewind_after_frame(false);
            if (rewind_loaded()) counter = std::uint32_t(nm_frame_no());
            timeline_script_kept();
        }
    }
}
