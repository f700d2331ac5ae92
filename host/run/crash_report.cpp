// The one crash report of a process.
#include "host/run/crash_report.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "host/input/input_log.h"
#include "host/sdl/host_sdl.h"
#include "host/sdl/host_sdl_internal.h"
#include "runtime/flow.h"
#include "sound/audio.h"

namespace {

// Whether the run is played; only then may a message box show.
bool s_played = false;
// Frame of the planted stop; 0 means none.
std::uint64_t s_test_frame = 0;
bool s_test_stop = false;  // the stop under way is the planted one
// Set by the first crash_report_write, which makes every later call return empty.
bool s_written = false;
bool s_audio_closed = false;
// A base folder set for tests in place of the program's.
bool s_base_set = false;
std::string s_base;

// The test folder when one is set, else the program's.
std::string base_dir() { return s_base_set ? s_base : program_base_path(); }

// The audio device's callback thread must not outlive the statics it reads
// once the process exits after the report.
void close_audio()
{
    if (s_audio_closed) return;
    s_audio_closed = true;
    if (host_audio_open()) {
        audio_set_playback_enabled(0);
        audio_close();
    }
}

}  // namespace

void crash_report_install(const char* rom_path, bool played)
{
    // A null or empty path gives the name "ROM".
    const std::string rom = rom_path && *rom_path ? path_file_name(rom_path) : std::string("ROM");
    crash_log_set_start(rom, options_cli());
    s_played = played;
    qz::g_fatal_hook = on_fatal;
    // VQ_CRASH_TEST is read with base 0, so "0x" numbers work; text that is no number gives 0,
    // which turns the stop off.
    if (const char* v = std::getenv("VQ_CRASH_TEST"); v && *v)
        s_test_frame = std::strtoull(v, nullptr, 0);
}

std::string crash_report_replay_command()
{
    // The ROM's name and the options are quoted for a POSIX shell, as in the
    // recording's replay command, so that the line can be pasted as it is.
    return "vantorr_native " + shell_word(crash_log_rom()) + " --benchmark " +
           std::to_string(crash_log_frames() + 600) + " --input-script inputs.input --options " +
           shell_word(crash_log_first_options());
}

std::string crash_report_write(const std::string& why)
{
    if (s_written) return {};
    s_written = true;

    // If localtime_r fails, the stamp stays empty and the report goes straight into
    // crash-reports/.
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string parent = base_dir() + "crash-reports";
    const std::string folder = parent + "/" + stamp;
    ::mkdir(parent.c_str(), 0755);
    ::mkdir(folder.c_str(), 0755);

    const std::string replay = crash_report_replay_command();
    // inputs is true when write_log returns a nonempty result.
    const bool inputs = !write_log(folder + "/inputs.input", replay).empty();
    bool report = false;
    if (std::FILE* f = std::fopen((folder + "/report.txt").c_str(), "w")) {
        std::fprintf(f, "Vantorr (native port, %s) stopped.\n\n", "0.1.0");
        std::fprintf(f, "Why:      %s\n", why.c_str());
        std::fprintf(f, "Frame:    %llu frames since power-on\n",
                     static_cast<unsigned long long>(crash_log_frames()));
        std::fprintf(f, "Options:  %s (at the stop)\n", options_cli().c_str());
        std::fprintf(f, "Started:  %s\n", crash_log_first_options().c_str());
        std::fprintf(f, "Inputs:   %s\n\n", inputs ? "inputs.input" : "(could not be written)");
        std::fprintf(f,
                     "\"no C for code address\" means the game reached code the port has not translated yet:\n"
                     "please send this folder with the issue. The replay plays the same session on the\n"
                     "same build, from the folder holding the runner:\n  %s\n",
                     replay.c_str());
        // The report counts as written only if fclose succeeds, so a failed flush of buffered
        // writes is caught.
        report = std::fclose(f) == 0;
    }

    std::fprintf(stderr, "[native] stopped: %s; report in %s\n", why.c_str(), folder.c_str());
    std::fflush(nullptr);

    // The planted stop of VQ_CRASH_TEST never opens a message box.
    if (s_played && !s_test_stop) {
        std::string box = "The game stopped:\n" + why;
        if (inputs || report)
            box += "\n\nA report and the session's inputs were saved in\n" + folder;
        else
            box += "\n\nThe report could not be written to\n" + folder;
        host_message_error(box.c_str());
    }
    return folder;
}

void on_fatal()
{
    close_audio();
    char why[640];
    // The cause is cut to 639 characters, and the running routine's address is masked to 24 bits
    // for six hex digits.
    std::snprintf(why, sizeof why, "%s (C function $%06X)", qz::g_fatal_msg,
                  static_cast<unsigned>(qz::g_fn_current & 0xFFFFFF));
    crash_report_write(why);
}

void crash_test_frame(std::uint64_t frame)
{
    if (s_test_frame == 0 || frame != s_test_frame) return;
    std::snprintf(qz::g_fatal_msg, sizeof qz::g_fatal_msg, "crash test at frame %llu (VQ_CRASH_TEST)",
                  static_cast<unsigned long long>(frame));
    std::fprintf(stderr, "[native] %s\n", qz::g_fatal_msg);
    // Set before on_fatal so the report is written without a message box.
    s_test_stop = true;
    on_fatal();
    std::exit(5);
}

void crash_report_reset_for_tests(const std::string& base_dir)
{
    s_played = false;
    s_test_frame = 0;
    s_test_stop = false;
    s_written = false;
    // Reset so that each test can write its own report and close audio again.
    s_audio_closed = false;
    s_base_set = !base_dir.empty();
    s_base = base_dir;
}
