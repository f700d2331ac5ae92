/*
 * Keeps the session log in memory as finished lines plus one open run: crash_log_frame extends the
 * run while both pad words repeat and otherwise closes it into a PADS and a WAIT line, and
 * crash_log_option closes it before an OPTION line. A LogPosition holds the line count and open
 * run, so rewind can cut the log back; a copy also carries the lines, so a slot can replace the
 * log outright. Both then call options_resync so that replay ends with the options in effect.
 * write_log closes the run and writes the header, replay comment and lines, and recording runs it
 * from an exit handler.
 */
#include "host/input/input_log.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/config/options.h"

namespace {

// Finished lines in order; the open run stays out of it until flush_run.
std::vector<std::string> s_lines;
// The open run: both pad words and how many consecutive frames carried them; run_n 0 means no run
// is open, while the pad words keep their last values.
std::uint16_t s_run_p1 = 0;
std::uint16_t s_run_p2 = 0;
std::uint64_t s_run_n = 0;
// Frames logged since power-on; rewind and paste set it back together with the run.
std::uint64_t s_frames = 0;
// Recording path; empty means the exit handler writes nothing.
std::string s_record;
std::string s_rom = "ROM";
std::string s_first_options;
// Guards std::atexit so record_at_exit is registered at most once however often recording starts
// or stops.
bool s_exit_registered = false;
bool s_base_for_tests_set = false;
std::string s_base_for_tests;

const char k_header[] =
    "# The pads of a played session from power-on, one PADS per change (P1 P2, KPAD_* bits),\n"
    "# held for WAIT frames; OPTION lines are the F9/F10 changes where they happened.\n";

// Turns the open run into two lines, e.g. p1 0x41, p2 0 over 5 frames gives PADS 041 000 and WAIT
// 5; three hex digits fit the 12 button bits. Only run_n is reset, so the next frame starts a
// fresh run even with the same pads.
void flush_run()
{
    if (s_run_n == 0) return;
    char line[32];
    std::snprintf(line, sizeof line, "PADS %03X %03X", unsigned(s_run_p1), unsigned(s_run_p2));
    s_lines.emplace_back(line);
    s_lines.emplace_back("WAIT " + std::to_string(s_run_n));
    s_run_n = 0;
}

// The open run is reported beside the line count because it is not among the lines yet.
LogPosition position_now()
{
    LogPosition p{};
    p.lines = s_lines.size();
    p.run_n = s_run_n;
    p.frames = s_frames;
    p.run_p1 = s_run_p1;
    p.run_p2 = s_run_p2;
    p.reserved = 0;
    return p;
}

// s_lines is left to the caller, which has already cut or replaced them.
void restore_run(const LogPosition& p)
{
    s_run_n = p.run_n;
    s_frames = p.frames;
    s_run_p1 = p.run_p1;
    s_run_p2 = p.run_p2;
}

std::string base_dir() { return s_base_for_tests_set ? s_base_for_tests : program_base_path(); }

// Exit handler: writes the recording with its replay command and reports the outcome on standard
// error; an emptied path makes it do nothing.
void record_at_exit()
{
    if (s_record.empty()) return;
    const std::string replay = crash_log_replay_command();
    if (!write_log(s_record, replay).empty())
        std::fprintf(stderr, "[native] %llu frames of inputs in %s\n", static_cast<unsigned long long>(s_frames),
                     s_record.c_str());
    else
        std::fprintf(stderr, "[native] cannot write %s\n", s_record.c_str());
}

// Only the switch from no recording to a path registers the handler; a later empty path leaves it
// registered but idle.
void set_record(const std::string& path)
{
    if (!path.empty() && s_record.empty() && !s_exit_registered) {
        s_exit_registered = true;
        std::atexit(record_at_exit);
    }
    s_record = path;
}

// Reads a JSON string whose opening quote is at text[q]; the text up to the
// closing quote with json_str's escapes undone. npos when it never closes.
std::size_t json_string(const std::string& text, std::size_t q, std::string* out)
{
    out->clear();
    for (std::size_t i = q + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') return i;
        if (c != '\\') {
            *out += c;
            continue;
        }
        if (++i >= text.size()) break;
        const char e = text[i];
        if (e == 'u' && i + 4 < text.size()) {
            char hex[5] = {text[i + 1], text[i + 2], text[i + 3], text[i + 4], 0};
            char* end = nullptr;
            const unsigned long v = std::strtoul(hex, &end, 16);
            if (end == hex + 4 && v < 0x100) {
                *out += char(v);
                i += 4;
                continue;
            }
        }
        *out += e;
    }
    return std::string::npos;
}

}  // namespace

std::string program_base_path()
{
    std::string dir = "./";
    // SDL returns an allocated string that goes back through SDL_free; a null or empty answer
    // leaves "./".
    if (char* b = SDL_GetBasePath()) {
        if (*b) dir = b;
        SDL_free(b);
    }
    return dir;
}

std::string path_file_name(const std::string& path)
{
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Example: frames (1,0), (1,0), (2,0) leave PADS 001 000 and WAIT 2 as lines and an open run of
// (2,0) for one frame.
void crash_log_frame(std::uint16_t p1, std::uint16_t p2)
{
    ++s_frames;
    if (s_run_n != 0 && p1 == s_run_p1 && p2 == s_run_p2) {
        ++s_run_n;
        return;
    }
    flush_run();
    s_run_p1 = p1;
    s_run_p2 = p2;
    s_run_n = 1;
}

void crash_log_option(const std::string& key, const std::string& value)
{
    // Closing the run first puts the OPTION line exactly between the frames before and after the
    // change.
    flush_run();
    s_lines.push_back("OPTION " + key + " " + value);
}

void crash_log_position(std::vector<std::uint8_t>& out)
{
    const LogPosition p = position_now();
    out.resize(sizeof p);
    std::memcpy(out.data(), &p, sizeof p);
}

void crash_log_back_to(const std::uint8_t* bytes, std::size_t length)
{
    if (!bytes || length != sizeof(LogPosition)) return;
    LogPosition p;
    std::memcpy(&p, bytes, sizeof p);
    // A position with more lines than the log holds lies ahead of it and is refused, so this only
    // moves the log back.
    if (p.lines > s_lines.size()) return;
    s_lines.resize(std::size_t(p.lines));
    restore_run(p);
    // Options changed after that point stay in effect, so resync appends OPTION lines for them;
    // otherwise replaying the cut log would end with the earlier options.
    options_resync();
}

void crash_log_copy(std::vector<std::uint8_t>& out)
{
    const LogPosition p = position_now();
    std::size_t size = sizeof p;
    for (const std::string& l : s_lines) size += l.size() + 1;
    out.clear();
    out.reserve(size);
    out.resize(sizeof p);
    std::memcpy(out.data(), &p, sizeof p);
    for (const std::string& l : s_lines) {
        out.insert(out.end(), l.begin(), l.end());
        out.push_back(0x0A);
    }
}

void crash_log_paste(const std::vector<std::uint8_t>& copy)
{
    if (copy.size() < sizeof(LogPosition)) return;
    LogPosition p;
    std::memcpy(&p, copy.data(), sizeof p);
    s_lines.clear();
    std::size_t start = sizeof p;
    // Only bytes ended by 0x0A become lines; trailing bytes without one are dropped.
    for (std::size_t i = start; i < copy.size(); ++i)
        if (copy[i] == 0x0A) {
            s_lines.emplace_back(reinterpret_cast<const char*>(copy.data()) + start, i - start);
            start = i + 1;
        }
    restore_run(p);
    options_resync();
}

std::string write_log(const std::string& path, const std::string& replay)
{
    // Closing the run writes its frames too; logging then continues with a new PADS line even for
    // unchanged pads.
    flush_run();
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return {};
    std::fputs(k_header, f);
    if (!replay.empty()) {
        // A line break inside the command (a file name may hold one) goes on
        // as a comment, so that the file stays a script.
        std::string text;
        for (char c : replay) {
            text += c;
            if (c == '\n' || c == '\r') text += "# ";
        }
        std::fprintf(f, "# replay: %s\n", text.c_str());
    }
    for (const std::string& l : s_lines) {
        std::fputs(l.c_str(), f);
        std::fputc('\n', f);
    }
    // Write errors may only show at flush or close, so both are checked before the path is
    // returned.
    const bool ok = std::fflush(f) == 0 && !std::ferror(f);
    if (std::fclose(f) != 0 || !ok) return {};
    return path;
}

void crash_log_finish()
{
    const char* path = std::getenv("VQ_INPUT_LOG");
    // Written without a replay command; an unset or empty variable writes nothing.
    if (path && *path) write_log(path, "");
}

void crash_log_record(const char* path) { set_record(path ? path : ""); }

void crash_log_record_session()
{
    const std::string dir = base_dir() + "recordings";
    // The result is ignored: an existing folder is fine, and a failure shows when the file cannot
    // be opened at exit.
    mkdir(dir.c_str(), 0755);
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // Local time as YYYYMMDD-HHMMSS, so names sort by start time and differ per second.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    set_record(dir + "/" + stamp + ".input");
}

std::string crash_log_record_path() { return s_record; }

void crash_log_set_start(const std::string& rom_name, const std::string& first_options)
{
    s_rom = rom_name;
    s_first_options = first_options;
}

std::string crash_log_rom() { return s_rom; }
std::string crash_log_first_options() { return s_first_options; }
std::uint64_t crash_log_frames() { return s_frames; }

std::string shell_word(const std::string& text)
{
    bool plain = !text.empty();
    for (unsigned char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              (c && std::strchr("._-+/=,:", c))))
            plain = false;
    if (plain) return text;
    // Example: it's becomes 'it'\''s', closing the quote, adding an escaped quote and reopening;
    // the empty text becomes ''.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string crash_log_replay_command()
{
    // Only the recording's file name goes in, so the input script is looked up relative to the
    // folder the command runs in.
    return "vantorr_native " + shell_word(s_rom) + " --benchmark " + std::to_string(s_frames) +
           " --input-script " + shell_word(path_file_name(s_record)) + " --options " + shell_word(s_first_options);
}

std::string options_cli()
{
    const std::string json = options_effective_json();
    std::string out, key, value;
    std::size_t i = 0;
    // Pairs each quoted key with the next quoted string after it, escapes undone, e.g.
    // {"a":"1","b":"x"} gives a=1,b=x; an unclosed string ends the walk.
    for (;;) {
        const std::size_t kq = json.find('"', i);
        if (kq == std::string::npos) break;
        const std::size_t ke = json_string(json, kq, &key);
        if (ke == std::string::npos) break;
        const std::size_t vq = json.find('"', ke + 1);
        if (vq == std::string::npos) break;
        const std::size_t ve = json_string(json, vq, &value);
        if (ve == std::string::npos) break;
        if (!out.empty()) out += ',';
        out += key + "=" + value;
        i = ve + 1;
    }
    return out;
}

std::map<std::string, std::string> parse_kv(const std::string& text)
{
    std::map<std::string, std::string> kv;
    std::size_t start = 0;
    // The <= bound also visits the empty piece after a trailing comma; pieces without '=' are
    // skipped, and a comma always ends an item.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string piece = text.substr(start, end - start);
        const std::size_t eq = piece.find('=');
        if (eq != std::string::npos) kv[piece.substr(0, eq)] = piece.substr(eq + 1);
        start = end + 1;
    }
    return kv;
}

void options_resync()
{
    // The options replay would reach: the starting ones, then every OPTION line in log order, a
    // later line for a key overriding an earlier one.
    std::map<std::string, std::string> expected = parse_kv(s_first_options);
    const std::string tag = "OPTION ";
    for (const std::string& l : s_lines) {
        if (l.compare(0, tag.size(), tag) != 0) continue;
        const std::size_t blank = l.find(' ', tag.size());
        if (blank == std::string::npos) continue;
        expected[l.substr(tag.size(), blank - tag.size())] = l.substr(blank + 1);
    }
    if (expected.empty()) return;
    // Only keys replay knows are compared; each differing one gets an OPTION line, which also
    // closes the restored open run.
    for (const auto& [key, value] : parse_kv(options_cli())) {
        auto it = expected.find(key);
        if (it != expected.end() && it->second != value) crash_log_option(key, value);
    }
}

void crash_log_reset_for_tests(const std::string& base_dir)
{
    s_lines.clear();
    s_run_p1 = s_run_p2 = 0;
    s_run_n = 0;
    s_frames = 0;
    s_record.clear();
    s_rom = "ROM";
    s_first_options.clear();
    s_base_for_tests_set = !base_dir.empty();
    s_base_for_tests = base_dir;
}
