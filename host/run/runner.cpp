/*
 * Takes one run from the command line to a frame loop. runner_main loads settings and options and
 * parses the arguments into RunSettings and g_enh_flags. It then runs ROM-less self-tests and, in
 * played runs, lets the launcher choose the ROM. After that it checks the ROM and copies it into
 * g_rom, sets up crash reporting and input recording, and reads the pad types. It rejects
 * conflicting switches, connects the machine's host callbacks, powers on, starts the capture and
 * enters play or benchmark_run. A run is played exactly when --benchmark gave no frame count or 0.
 */
#include "host/run/runner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/config/options.h"
#include "host/input/input_log.h"
#include "host/input/input_script.h"
#include "host/input/sync_log.h"
#include "host/launcher/launcher.h"
#include "host/rewind/rewind_delta.h"
#include "host/run/crash_report.h"
#include "host/run/frame_loops.h"
#include "host/run/rom.h"
#include "host/sdl/capture.h"
#include "host/sdl/host_sdl.h"
#include "machine/machine.h"
#include "runtime/game_mem.h"

// Zero as a global until scan_pad_types overwrites an entry it finds; pad_type_mask reads it per
// player.
std::int32_t s_types[2];

namespace {

const char k_usage[] =
    "usage: vantorr_native ROM [--benchmark N] [--input-script F] [--no-render] [--hash-frames K] "
    "[--branch-plan F] [--options K=V,...] [--record-inputs F] [--present-log F] [--flip N] "
    "[--game-rows] [--hash-centre] [--render-from F] [--audio-hash] [--suppress-sfx] [--launcher | "
    "--no-launcher] [--no-messagebox]\n"
    "       vantorr_native --options --json\n"
    "  (played without ROM: settings.ini's [rom] path, the ROM beside the program, or a file picker)\n";

// Present, not empty and not exactly "0".
bool env_set(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v && std::strcmp(v, "0") != 0;
}

bool env_nonempty(const char* name)
{
    // Unlike env_set, a value of "0" counts as set here.
    const char* v = std::getenv(name);
    return v && *v;
}

// Base 0 accepts 0x hex and leading-0 octal; text that is not a number gives 0, so "--benchmark x"
// makes a played run.
std::uint64_t unsigned_of(const char* text) { return std::strtoull(text, nullptr, 0); }
std::int64_t signed_of(const char* text) { return std::strtoll(text, nullptr, 0); }

// Returns false after printing the usage text for a second plain argument.
bool parse_args(int argc, char** argv, RunSettings& run)
{
    bool have_rom = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        // Advancing i keeps the value from being parsed as an argument itself. A value switch in
        // last place fails its has_value test and reaches the "--" branch below, which ignores it
        // with a message.
        auto value = [&] { return argv[++i]; };
        if (a == "--benchmark" && has_value) {
            run.frames = std::uint32_t(unsigned_of(value()));
        } else if (a == "--input-script" && has_value) {
            run.input_script = value();
        } else if (a == "--no-render") {
            run.no_render = true;
        } else if (a == "--hash-frames" && has_value) {
            run.hash_frames = std::uint32_t(unsigned_of(value()));
        } else if (a == "--branch-plan" && has_value) {
            run.branch_plan = value();
        } else if (a == "--present-log" && has_value) {
            run.present_log = value();
        } else if (a == "--flip" && has_value) {
            g_enh_flags.flip_frame = signed_of(value());
        } else if (a == "--render-from" && has_value) {
            g_enh_flags.render_from = signed_of(value());
        } else if (a == "--game-rows") {
            g_enh_flags.game_rows = 1;
        } else if (a == "--hash-centre") {
            g_enh_flags.hash_centre = 1;
        } else if (a == "--audio-hash") {
            g_enh_flags.audio_hash = 1;
        } else if (a == "--suppress-sfx") {
            g_enh_flags.suppress_sfx = 1;
        } else if (a == "--record-inputs" && has_value) {
            run.record_inputs = value();
        } else if (a == "--fresh-evidence") {
        } else if (a == "--launcher") {
            run.launcher = 1;
        } else if (a == "--no-launcher") {
            run.launcher = 0;
        } else if (a == "--no-messagebox") {
            host_messages_print(true);
        } else if (a.rfind("--", 0) == 0) {
            std::fprintf(stderr, "[native] ignoring %s\n", a.c_str());
        } else if (!have_rom) {
            run.rom = a;
            have_rom = true;
        } else {
            std::fputs(k_usage, stderr);
            return false;
        }
    }
    return true;
}

// The launcher decision of a played run: -1 to go on, else an exit status.
int launcher_step(RunSettings& run)
{
    bool show;
    if (run.launcher == 0) {
        show = false;
    } else if (run.launcher == 1) {
        show = true;
    } else {
        // With no explicit choice, the launcher shows only when no ROM or input script was given,
        // VQ_PLAY_SCRIPT is empty, KESTRON_NO_LAUNCHER is unset or "0", and [launcher] show is not
        // "0".
        show = run.rom.empty() && run.input_script.empty() && !env_nonempty("VQ_PLAY_SCRIPT") &&
               !env_set("KESTRON_NO_LAUNCHER") && options_ini_get("launcher", "show", "1") != "0";
    }
    if (!show) return -1;
    // find_rom(false) offers a dump without opening the file picker.
    const std::string offered = run.rom.empty() ? find_rom(false) : run.rom;
    std::string chosen;
    if (!launcher_run(offered, &chosen)) return 0;
    // A dry run prints the chosen ROM and effective options as JSON and exits 0 without playing.
    if (env_set("VQ_LAUNCHER_DRYRUN")) {
        std::printf("[launcher] plan {\"rom\": %s, \"options\": %s}\n", json_str(chosen).c_str(),
                    options_effective_json().c_str());
        std::fflush(stdout);
        return 0;
    }
    run.rom = chosen;
    return -1;
}

// A failed switch check's message, or null.
const char* switch_check(const RunSettings& run, bool played)
{
    // Checks run in order and the first failing one is returned; here flip_frame >= 0 and a
    // nonzero render_from count as given. Example: a played run with --flip 5 gets the first
    // message.
    const EnhFlags& f = g_enh_flags;
    const bool present = !run.present_log.empty();
    if (played && (f.flip_frame >= 0 || present || f.render_from != 0 || f.game_rows || f.hash_centre ||
                   f.audio_hash || f.suppress_sfx))
        return "--present-log, --flip, --game-rows, --hash-centre, --render-from, --audio-hash and "
               "--suppress-sfx are for --benchmark runs\n";
    if (!played && !run.branch_plan.empty() && (present || f.flip_frame >= 0 || f.render_from != 0))
        return "--present-log, --flip and --render-from are for runs without --branch-plan\n";
    if (run.no_render && (run.hash_frames != 0 || f.hash_centre || present))
        return "--no-render with --hash-frames, --hash-centre or --present-log: there is no picture to "
               "hash\n";
    return nullptr;
}

}  // namespace

std::string sync_csv_beside(const std::string& recording)
{
    // Example: "rec.log" gives "rec.sync.csv", while "runs/a.b/rec" has its dot in a folder and
    // gives "runs/a.b/rec.sync.csv".
    const std::size_t dot = recording.rfind('.');
    const std::size_t sep = recording.find_last_of("/\\");
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep))
        return recording.substr(0, dot) + ".sync.csv";
    return recording + ".sync.csv";
}

void scan_pad_types(const char* argv0, std::int32_t types[2])
{
    FILE* f = std::fopen("settings.ini", "r");
    // Falls back to argv0's folder, or "." when argv0 has no separator.
    if (!f && argv0) {
        std::string dir = argv0;
        const std::size_t sep = dir.find_last_of("/\\");
        dir = sep == std::string::npos ? "." : dir.substr(0, sep);
        f = std::fopen((dir + "/settings.ini").c_str(), "r");
    }
    if (!f) return;
    char line[256];
    int player = -1;
    while (std::fgets(line, sizeof line, f)) {
        const char* p = line;
        while (*p == ' ' || *p == '\t') ++p;
        if (std::strncmp(p, "[input.p", 8) == 0 && p[8] >= '0' && p[8] <= '9') {
            // "[input.pN" selects player N-1; only players 0 and 1 are collected, so e.g.
            // [input.p3] lines are skipped.
            player = int(std::strtol(p + 8, nullptr, 10)) - 1;
            continue;
        }
        if (line[0] == '[') {
            player = -1;
            continue;
        }
        if (player != 0 && player != 1) continue;
        if (std::strncmp(p, "pad_type", 8) != 0) continue;
        p += 8;
        while (*p == ' ' || *p == '\t') ++p;
        // The key must be followed, after blanks, by '='; "pad_types=1" fails here.
        if (*p++ != '=') continue;
        while (*p == ' ' || *p == '\t') ++p;
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p) continue;
        while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
        // The value counts only when nothing but whitespace follows it, so "1 x" is skipped; a
        // later valid line overrides an earlier one.
        if (*end == '\0') types[player] = std::int32_t(v);
    }
    std::fclose(f);
}

void runner_connect_machine()
{
    // Host fields not set below stay zero from value-initialisation.
    NmHost h{};
    h.on_sync = nm_on_sync;
    h.flush_logs = sync_log_flush_now;
    h.stuck = stop_stuck;
    h.vpad_count = ns_vpad_count;
    h.vpad = ns_vpad;
    h.script_active = ns_active;
    h.peek_frames = ns_peek_frames;
    h.peek = ns_peek;
    nm_set_host(h);
}

int runner_main(int argc, char** argv)
{
    // 1-2. settings.ini and --options first (--options --json ends here), then the rest.
    options_init(&argc, argv);
    RunSettings run;
    if (!parse_args(argc, argv, run)) return 2;

    // 3. Self-tests that need no ROM, machine or window.
    if (env_set("VQ_PAD_SELFTEST")) return host_pad_selftest();
    if (env_set("VQ_REWIND_SELFTEST")) return rewind_selftest();

    // 4-5.
    const bool played = run.frames == 0;
    if (played) {
        const int status = launcher_step(run);
        if (status >= 0) return status;
    }

    // 6-8. The ROM: found, identified, copied into the ROM image.
    if (run.rom.empty()) run.rom = find_rom(played);
    if (run.rom.empty()) {
        std::fputs(k_usage, stderr);
        return 2;
    }
    std::vector<std::uint8_t> image;
    std::string form;
    const std::string refusal = rom_check(run.rom, &image, &form);
    if (!refusal.empty()) {
        std::fprintf(stderr, "[native] %s: refusing to run.\n", refusal.c_str());
        std::fflush(stderr);
        if (played) host_message_error(refusal.c_str());
        // Ends the process here with status 2 after the refusal has been printed and, in played
        // runs, shown.
        std::exit(2);
    }
    // Zero-filling first means an image shorter than k_rom_size leaves zeros after it; a longer
    // one is cut to k_rom_size.
    std::memset(g_rom, 0, k_rom_size);
    std::memcpy(g_rom, image.data(), image.size() < k_rom_size ? image.size() : k_rom_size);
    if (form != "plain") std::fprintf(stderr, "[native] %s: the cartridge (%s)\n", run.rom.c_str(), form.c_str());

    // 9-10. Crash reports and input recording.
    crash_report_install(run.rom.c_str(), played);
    // An explicit --record-inputs is refused outside played runs; otherwise [record] inputs=1
    // starts session recording in played runs only.
    if (!run.record_inputs.empty()) {
        if (!played) {
            std::fputs("--record-inputs is for played sessions (a replay has its script)\n", stderr);
            return 2;
        }
        crash_log_record(run.record_inputs.c_str());
    } else if (played && options_ini_get("record", "inputs", "0") == "1") {
        crash_log_record_session();
    }
    const std::string recording = crash_log_record_path();
    // QZORB_SYNC_CSV is set beside the recording only when it is not already set and [record] sync
    // is not turned off.
    if (!recording.empty() && !std::getenv("QZORB_SYNC_CSV") && options_ini_get("record", "sync", "1") == "1")
        setenv("QZORB_SYNC_CSV", sync_csv_beside(recording).c_str(), 1);

    // 11-13. Pad types, then the switch checks.
    scan_pad_types(argc > 0 ? argv[0] : nullptr, s_types);
    // The flag mirrors whether --present-log was given; switch_check reads run.present_log itself.
    g_enh_flags.present_log = run.present_log.empty() ? 0 : 1;
    if (const char* bad = switch_check(run, played)) {
        std::fputs(bad, stderr);
        return 2;
    }

    // 14-16. The sync log, the console, the capture; then the frame loop.
    sync_log_setup();
    runner_connect_machine();
    nm_power_on();
    nm_set_pad_types(s_types[0], s_types[1]);
    if (capture_init() != 0) return 2;
    return played ? play(run) : benchmark_run(run);
}
