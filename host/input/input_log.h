// The session input log: every played frame's pad words, run-length coded
// as an input script (PADS and WAIT lines), with the option changes made
// while playing (OPTION lines). Rewind and the save slots move it back with
// the machine, so it always describes the frames that led to the state on
// screen. It is written as a recording at exit, into crash reports, and at
// the end of a benchmark run to VQ_INPUT_LOG.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A place in the log, host byte order, as rewind and slot records keep it.
struct LogPosition {
    std::uint64_t lines;   // completed lines
    std::uint64_t run_n;   // frames in the open run
    std::uint64_t frames;  // frames logged since power-on
    std::uint16_t run_p1;  // pad words of the open run
    std::uint16_t run_p2;
    std::uint32_t reserved;  // 0
};
static_assert(sizeof(LogPosition) == 32);

// One played frame with the two pad words handed to the machine.
void crash_log_frame(std::uint16_t p1, std::uint16_t p2);
// A run-time option change, placed between the runs where it happened.
void crash_log_option(const std::string& key, const std::string& value);

// out becomes the current LogPosition (32 bytes).
void crash_log_position(std::vector<std::uint8_t>& out);
// Moves the log back to a LogPosition; ignored unless it is 32 bytes and not
// ahead of the log.
void crash_log_back_to(const std::uint8_t* bytes, std::size_t length);
// out becomes the log copy: a LogPosition, then every line with a 0x0A.
void crash_log_copy(std::vector<std::uint8_t>& out);
// Replaces the log by a copy; one shorter than 32 bytes is ignored.
void crash_log_paste(const std::vector<std::uint8_t>& copy);

// Writes the log file (header, the replay command as a comment when given,
// the lines); returns path, or "" when it cannot be opened for writing.
std::string write_log(const std::string& path, const std::string& replay);
// End of a completed benchmark run: the log to VQ_INPUT_LOG when set.
void crash_log_finish();

// Recording: the log goes to the path when the process exits normally.
void crash_log_record(const char* path);
// Records to a new time-stamped file in recordings/ beside the program.
void crash_log_record_session();
std::string crash_log_record_path();

// What the crash reporter's installation sets: the ROM's file name and the
// options in effect at start (options_cli). Until then "ROM" and "".
void crash_log_set_start(const std::string& rom_name, const std::string& first_options);
std::string crash_log_rom();
std::string crash_log_first_options();
std::uint64_t crash_log_frames();

// A value as one word for a POSIX shell: unchanged when it holds only
// letters, digits and ._-+/=,: (and is not empty), else in single quotes.
std::string shell_word(const std::string& text);

// The program's folder as the platform gives it, ending in a separator
// ("./" when it gives none), and the file name of a path (after its last
// slash or backslash).
std::string program_base_path();
std::string path_file_name(const std::string& path);
// The replay command of the recording: a benchmark run of the logged frames
// with the recording as its input script and the starting options.
std::string crash_log_replay_command();

// The effective options as key=value items joined by ",", in the order of
// options_effective_json.
std::string options_cli();
// key=value items joined by "," into a map; a later key wins.
std::map<std::string, std::string> parse_kv(const std::string& text);
// Appends OPTION lines so that replaying the log ends with the options now
// in effect.
void options_resync();

// Tests: an empty log, nothing recorded, the start values back at "ROM" and
// "", and base_dir ("" for the platform's) as the program's folder.
void crash_log_reset_for_tests(const std::string& base_dir);
