/*
 * Keeps the game options as texts checked against each option's allowed values, fills them from
 * settings.ini and then from --options arguments, and turns the current texts into the fields of
 * g_opt through apply(). The index and name setters and options_set_auto re-run apply() after each
 * change, and options_init runs it once start-up reading is done. settings.ini is also read into a
 * map of sections, and options_ini_write writes a section back by rewriting the whole file through
 * a temporary copy. The JSON functions describe every option and its resolved value for --options
 * --json. options_init sets the folder, the settings path and the starting values that the rest
 * reads.
 */
#include "host/config/options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

// Level-select sections by key; apply looks up start_stage's text here and stores the matching
// entry's prev_section, and every key also appears among start_stage's values.
const StartSection k_start_sections[k_start_section_count] = {
    {"1-street", 0x1100, 0x0001},       {"1-gem-expo", 0x1300, 0x1100},
    {"1-warehouse", 0x1301, 0x1300},    {"1-parade", 0x1400, 0x1301},
    {"2", 0x0002, 0x1400},              {"2-lift", 0x2100, 0x0002},
    {"2-flight", 0x2200, 0x2100},       {"2-clouds", 0x2300, 0x2200},
    {"2-airship", 0x2400, 0x2300},      {"2-beam-ship", 0x2401, 0x2400},
    {"3", 0x0003, 0x2401},              {"3-backlot", 0x3100, 0x0003},
    {"3-cat-head", 0x3101, 0x3100},     {"3-mushrooms", 0x3200, 0x3101},
    {"3-spotted-room", 0x3300, 0x3200}, {"3-card-hall", 0x3400, 0x3300},
    {"3-moltrip", 0x3401, 0x3400},      {"4", 0x0004, 0x3401},
    {"4-hall", 0x4000, 0x0004},         {"4-lab", 0x4300, 0x4000},
    {"4-tube", 0x4400, 0x4300},         {"4-glacen", 0x4401, 0x4400},
};

namespace {

// These texts become the "what" field of the JSON listing.
const char k_what_widescreen[] =
    "the 16:9 view (R4, R5, R23): 16:9 = the game plays exactly as in 4:3; 16:9-gameplay = "
    "objects activate across the wide view and the players' area widens (R4's second mode, "
    "R20); 0 = 4:3; auto = 16:9 on a display wider than 3:2 (16:10, 16:9, ultrawide), else "
    "4:3 (R36)";
const char k_what_high_fps[] =
    "the display rate in Hz with frames interpolated toward each logic frame (R3), 0 = off; "
    "any 61-1000; auto = the display's own rate when it is over 60 Hz (and the next "
    "display's when the window moves), else off (R36)";
const char k_what_unlimited_sprites[] =
    "no per-line sprite limits and no 80-entry cap on the game's sprite list (R10)";
const char k_what_music_voices[] =
    "the music on sound chips of its own, so no sound effect takes its notes (R13, R14); 0 "
    "= one set of chips, as the cartridge";
const char k_what_fm_ladder[] =
    "the YM2612's ladder effect (the cartridge's); 0 = the ladder-free chip (R15)";
const char k_what_fm_filter[] =
    "1 = a cleaner output low-pass than the cartridge's (R15)";
const char k_what_weapon_level[] =
    "the weapon level every player starts with, 1-6 (changes the game, R24); 0 = the "
    "cartridge's";
const char k_what_start_stage[] =
    "level select (changes the game): every new game starts at this section, after the "
    "player select as usual, and carries on from there in the game's own order; a number = "
    "that stage's opening (the Skarvel and its title card), N-name = a section of stage N; "
    "0 = stage 1's opening, the cartridge's";
const char k_what_lives[] =
    "the lives every player starts with, as the HUD counts them, 1-99 (changes the game, "
    "R36); inf = never spent (the HUD shows 9); 0 = the cartridge's 2";
const char k_what_scaling[] =
    "how the picture is enlarged to the window, in played runs (F4 switches it): "
    "sharp_bilinear = filling the window with every game pixel the same size, a "
    "one-screen-pixel blend where two meet; integer = the largest whole multiple that fits, "
    "sharp, with a border; nearest = filling the window, sharp, with some pixels a screen "
    "pixel wider or taller than others at most sizes (the only way before R32). At a whole "
    "multiple, such as the 3x window, all three are the same (R32)";
const char k_what_shader_preset[] =
    "a RetroArch shader preset (.slangp) the picture goes through, in played runs "
    "(librashader beside the game; F8 turns it off and on): a path, relative ones from the "
    "game's folder; empty = none, the plain picture (R34)";

// Must equal the number of entries in s_defs; the index functions and JSON loops use it as their
// bound.
constexpr int k_count = 11;

// Each entry holds the name, the allowed values ending at the first null with the default first,
// the cartridge's value, the description and the current text. Unlisted texts can still pass
// valid() for high_fps, lives and shader_preset.
OptDef s_defs[k_count] = {
    {"widescreen", {"auto", "0", "16:9", "16:9-gameplay"}, "0", k_what_widescreen, {}},
    {"high_fps", {"auto", "0", "120", "144", "165", "240"}, "0", k_what_high_fps, {}},
    {"unlimited_sprites", {"0", "1"}, "0", k_what_unlimited_sprites, {}},
    {"music_voices", {"1", "0"}, "0", k_what_music_voices, {}},
    {"fm_ladder", {"1", "0"}, "1", k_what_fm_ladder, {}},
    {"fm_filter", {"0", "1"}, "0", k_what_fm_filter, {}},
    {"weapon_level", {"0", "1", "2", "3", "4", "5", "6"}, "0", k_what_weapon_level, {}},
    {"start_stage",
     {"0", "1-street", "1-gem-expo", "1-warehouse", "1-parade", "2", "2-lift", "2-flight",
      "2-clouds", "2-airship", "2-beam-ship", "3", "3-backlot", "3-cat-head", "3-mushrooms",
      "3-spotted-room", "3-card-hall", "3-moltrip", "4", "4-hall", "4-lab", "4-tube",
      "4-glacen"},
     "0", k_what_start_stage, {}},
    {"lives", {"0", "inf", "1", "3", "5", "9"}, "0", k_what_lives, {}},
    {"scaling", {"sharp_bilinear", "integer", "nearest"}, "integer", k_what_scaling, {}},
    {"shader_preset", {""}, "", k_what_shader_preset, {}},
};

// Every current text at its default.
void reset_values()
{
    // The first listed value is each option's default.
    for (OptDef& d : s_defs) d.value = d.values[0];
}
// Runs reset_values during static initialization, after s_defs in this file, so every text holds
// its default before main.
[[maybe_unused]] const bool s_values_ready = (reset_values(), true);

// Measured values for the "auto" settings, given by options_set_auto; 0 until then.
std::int32_t s_auto_wide = 0;
std::int32_t s_auto_hz = 0;

// settings.ini
std::string s_exe_dir;
std::string s_ini_path;
bool s_ini_found = false;
std::string s_ini_rom;
// Every pair read from settings.ini or written by options_ini_write, by section name without
// brackets.
std::map<std::string, std::map<std::string, std::string>> s_ini;
// When non-empty, options_init uses this folder instead of the executable's.
std::string s_exe_dir_for_tests;

const char k_save_comment[] =
    "changed from the defaults (the launcher writes this section; vantorr_native --options "
    "--json lists every option)";
const char k_rom_comment[] = "the ROM the game plays when started without one (set when you chose it)";

// Measures with a null buffer first, then formats into a string of that length; snprintf's
// terminator lands on the string's own trailing null. Unused arguments default to empty and are
// ignored when fmt has fewer %s.
std::string format(const char* fmt, const std::string& a, const std::string& b = {},
                   const std::string& c = {})
{
    int n = std::snprintf(nullptr, 0, fmt, a.c_str(), b.c_str(), c.c_str());
    std::string out(std::size_t(n > 0 ? n : 0), '\0');
    std::snprintf(out.data(), out.size() + 1, fmt, a.c_str(), b.c_str(), c.c_str());
    return out;
}

OptDef* find_def(const std::string& key)
{
    for (OptDef& d : s_defs)
        if (key == d.name) return &d;
    return nullptr;
}

// A whole decimal number, the way strtol reads it, with nothing after it.
bool read_decimal(const std::string& text, long* out)
{
    // strtol still skips leading blanks and takes a sign; "12x" and numbers out of long's range
    // are refused.
    if (text.empty()) return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(begin, &end, 10);
    if (end == begin || end != begin + text.size()) return false;
    if (errno == ERANGE) return false;
    *out = v;
    return true;
}

std::int32_t decimal_value(const std::string& text)
{
    // Used on texts valid() already accepted; the clamps keep a long within int32, and text with
    // no number reads as 0.
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return std::int32_t(v);
}

// A listed value always passes. Otherwise shader_preset takes any text without comma or line
// break, since a comma would split an --options list and a line break the ini line, while high_fps
// takes whole numbers 61-1000 and lives 1-99. Example: high_fps=200 passes though unlisted,
// high_fps=60 fails.
bool valid(const OptDef& def, const std::string& text)
{
    for (int i = 0; def.values[i]; ++i)
        if (text == def.values[i]) return true;
    if (std::strcmp(def.name, "shader_preset") == 0)
        return text.find_first_of(",\r\n") == std::string::npos;
    long v = 0;
    if (!read_decimal(text, &v)) return false;
    if (std::strcmp(def.name, "high_fps") == 0) return v >= 61 && v <= 1000;
    if (std::strcmp(def.name, "lives") == 0) return v >= 1 && v <= 99;
    return false;
}

// The strict setter of the start-up sources; the message on refusal.
std::string set_checked(const std::string& key, const std::string& text, const std::string& where)
{
    // Returns the message, empty on success; only the text changes, and the caller runs apply().
    OptDef* d = find_def(key);
    if (!d) return format("[native] %s: unknown option %s\n", where, key);
    if (!valid(*d, text)) return format("[native] %s: %s=%s is not one of its values\n", where, key, text);
    d->value = text;
    return {};
}

// Every call here passes a name present in s_defs.
const std::string& text_of(const char* key) { return find_def(key)->value; }

// Recomputes every g_opt field below from the texts: "auto" widescreen never widens gameplay,
// start_stage "0" matches no section and leaves 0, and lives "inf" becomes -1.
void apply()
{
    const std::string& ws = text_of("widescreen");
    if (ws == "auto") {
        g_opt.widescreen = s_auto_wide;
        g_opt.wide_gameplay = 0;
    } else {
        g_opt.widescreen = ws == "16:9" || ws == "16:9-gameplay";
        g_opt.wide_gameplay = ws == "16:9-gameplay";
    }
    const std::string& hz = text_of("high_fps");
    g_opt.high_fps = hz == "auto" ? s_auto_hz : decimal_value(hz);
    g_opt.unlimited_sprites = text_of("unlimited_sprites") == "1";
    g_opt.music_voices = text_of("music_voices") == "1";
    g_opt.fm_ladder = text_of("fm_ladder") == "1";
    g_opt.fm_filter = text_of("fm_filter") == "1";
    g_opt.weapon_level = decimal_value(text_of("weapon_level"));
    g_opt.start_section = 0;
    const std::string& st = text_of("start_stage");
    for (const StartSection& s : k_start_sections)
        if (st == s.key) g_opt.start_section = std::int32_t(s.prev_section);
    const std::string& lv = text_of("lives");
    g_opt.lives = lv == "inf" ? -1 : decimal_value(lv);
}

// The text reported as in effect: "auto" shows what it resolved to, so high_fps "auto" shows the
// number in g_opt.high_fps.
std::string effective(const OptDef& def)
{
    if (def.value == "auto" && std::strcmp(def.name, "high_fps") == 0)
        return std::to_string(g_opt.high_fps);
    if (def.value == "auto" && std::strcmp(def.name, "widescreen") == 0)
        return g_opt.widescreen ? "16:9" : "0";
    return def.value;
}

// Blanks, tabs, CR and LF off both ends.
std::string trim(const std::string& s)
{
    const char* ws = " \t\r\n";
    std::size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// Reads the whole file as lines split at LF, lines of any length. False
// when the file does not open (errno tells why) or a read fails.
bool read_lines(const std::string& path, std::vector<std::string>* lines)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::string cur;
    char buf[65536];
    bool ok = true;
    // Lines may cross 64 KiB chunks, so the unfinished line is carried in cur; a CR before each LF
    // stays in the line for callers to trim.
    for (;;) {
        std::size_t n = std::fread(buf, 1, sizeof buf, f);
        const char* p = buf;
        const char* end = buf + n;
        while (const char* lf = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)))) {
            cur.append(p, lf);
            lines->push_back(std::move(cur));
            cur.clear();
            p = lf + 1;
        }
        cur.append(p, end);
        // A short read ends the loop and ferror tells an error from the end of file; a file whose
        // size is a multiple of the buffer ends on the next read, which returns 0.
        if (n < sizeof buf) {
            ok = !std::ferror(f);
            break;
        }
    }
    // A last line without LF is kept.
    if (!cur.empty()) lines->push_back(std::move(cur));
    std::fclose(f);
    if (!ok) errno = EIO;
    return ok;
}

std::string exe_dir(const char* argv0)
{
    std::string text;
    char buf[4096];
    // readlink does not terminate its text, so its length is used; when it fails, argv[0] is taken
    // as given.
    ssize_t n = readlink("/proc/self/exe", buf, 4095);
    if (n > 0) {
        text.assign(buf, std::size_t(n));
    } else if (argv0) {
        text.assign(argv0, strnlen(argv0, 4095));
    }
    // Example: "games/bin/app" gives "games/bin", and a name without any slash gives ".".
    std::size_t cut = text.find_last_of("/\\");
    if (cut == std::string::npos) return ".";
    return text.substr(0, cut);
}

bool has_line_break(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Writes all of text to fd; false on any failure.
bool write_all(int fd, const std::string& text)
{
    const char* p = text.data();
    std::size_t left = text.size();
    while (left) {
        // A partial write continues where it stopped and EINTR retries; a write of 0 bytes counts
        // as failure.
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

// Replaces the file at path with text through a temporary file in the same
// folder, so that the old file stays whole when anything fails. A file that
// cannot be opened for writing is not replaced.
bool replace_file(const std::string& path, const std::string& text)
{
    std::string target = path;
    struct stat st {};
    bool exists = false;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Keep a link in place and replace the file it points to.
        if (char* real = realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    // An existing file that cannot be opened for writing refuses the whole replace; O_NONBLOCK
    // keeps the probe from waiting in open.
    if (stat(target.c_str(), &st) == 0) {
        exists = true;
        int probe = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (probe < 0) return false;
        ::close(probe);
    }

    std::size_t cut = target.find_last_of('/');
    std::string dir = cut == std::string::npos ? std::string() : target.substr(0, cut + 1);
    std::string base = cut == std::string::npos ? target : target.substr(cut + 1);
    static unsigned s_serial = 0;
    std::string temp;
    int fd = -1;
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        // The temporary name starts with a dot in the target's own folder, so rename stays within
        // one filesystem; O_EXCL with a fresh serial retries up to 100 names already taken, and
        // any other error stops.
        temp = dir + "." + base + "." + std::to_string(getpid()) + "." + std::to_string(++s_serial) + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    bool ok = write_all(fd, text);
    if (ok && exists) {
        // The new file takes the old one's owner (where allowed) and mode.
        if (fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Only allowed for some users; the mode carries over regardless.
        }
        // Only the permission bits carry over, and a failure here fails the replace.
        ok = fchmod(fd, st.st_mode & 07777) == 0;
    }
    // The data reaches the disk before rename makes it the file, so a crash leaves either the old
    // file or the new one whole.
    if (ok) ok = fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
    // On any failure the temporary file is removed and the target is left untouched.
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace

// Index-based access.

int options_count() { return k_count; }
// i must lie in 0 to options_count() - 1; none of these accessors checks it.
const char* options_name(int i) { return s_defs[i].name; }
const char* options_what(int i) { return s_defs[i].what; }
const char* options_cartridge(int i) { return s_defs[i].cartridge; }
std::string options_get(int i) { return s_defs[i].value; }

// The allowed values in order, the default first.
std::vector<std::string> options_values(int i)
{
    std::vector<std::string> out;
    for (int k = 0; s_defs[i].values[k]; ++k) out.emplace_back(s_defs[i].values[k]);
    return out;
}

// Takes effect at once through apply() but reaches settings.ini only through options_save; a
// refused text leaves the option unchanged.
bool options_set(int i, const std::string& text)
{
    if (!valid(s_defs[i], text)) return false;
    s_defs[i].value = text;
    apply();
    return true;
}

// The same as options_set by name; an unknown name gives false.
bool options_set_now(const std::string& key, const std::string& text)
{
    OptDef* d = find_def(key);
    if (!d || !valid(*d, text)) return false;
    d->value = text;
    apply();
    return true;
}

// 0 is sharp_bilinear, 1 integer, 2 nearest; the text is always one of the three, so the fallback
// is sharp_bilinear.
int options_scaling()
{
    const std::string& s = text_of("scaling");
    if (s == "integer") return 1;
    if (s == "nearest") return 2;
    return 0;
}

std::string options_shader_preset() { return text_of("shader_preset"); }
bool options_high_fps_auto() { return text_of("high_fps") == "auto"; }
std::int32_t options_auto_hz() { return s_auto_hz; }
std::int32_t options_auto_wide() { return s_auto_wide; }

// Re-runs apply() so options set to "auto" take the new display rate and width at once.
void options_set_auto(std::int32_t hz, std::int32_t wide)
{
    s_auto_hz = hz;
    s_auto_wide = wide;
    apply();
}

std::string json_str(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 32) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += char(c);
        }
    }
    out += '"';
    return out;
}

// One member per option, holding its effective text.
std::string options_effective_json()
{
    std::string out = "{";
    for (int i = 0; i < k_count; ++i) {
        if (i) out += ", ";
        out += json_str(s_defs[i].name) + ": " + json_str(effective(s_defs[i]));
    }
    return out + "}";
}

// settings.ini

std::string options_exe_dir() { return s_exe_dir; }
std::string options_ini_path() { return s_ini_path; }
std::string options_ini_rom() { return s_ini_rom; }

// Reads settings.ini into s_ini and applies its [options] pairs strictly; a missing file is no
// error. The first refused option returns its message and stops the reading, so later lines are
// not read.
std::string options_read_ini()
{
    std::vector<std::string> lines;
    if (!read_lines(s_ini_path, &lines)) return {};
    s_ini_found = true;
    std::string header;
    for (const std::string& raw : lines) {
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            // Only a "[name]" line opens a section, the one line by which a
            // rewrite of that section knows it too; the lines under any other
            // are read into no section.
            header = line.back() == ']' ? line : std::string();
            continue;
        }
        std::size_t eq = line.find('=');
        // Pairs before any header, under "[]" or under a header not ending in "]" are skipped.
        if (eq == std::string::npos || header.size() <= 2) continue;
        std::string key = trim(line.substr(0, eq));
        std::string value = trim(line.substr(eq + 1));
        if (header == "[options]") {
            std::string err = set_checked(key, value, s_ini_path);
            if (!err.empty()) return err;
        }
        if (header == "[rom]" && key == "path") s_ini_rom = value;
        // Every section's pairs, [options] included, also land in s_ini.
        s_ini[header.substr(1, header.size() - 2)][key] = value;
    }
    return {};
}

// Takes the --options arguments out of argv (keeping every other argument in
// its order) and sets their pairs; *listing becomes true for --options --json.
std::string options_take_args(int* argc, char** argv, bool* listing)
{
    // argv is compacted in place, with kept counting the arguments kept including argv[0]; a
    // trailing "--options" with nothing after it stays as an ordinary argument.
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        if (std::strcmp(argv[i], "--options") != 0 || i + 1 >= *argc) {
            argv[kept++] = argv[i];
            continue;
        }
        std::string list = argv[++i];
        if (list == "--json") {
            *listing = true;
            continue;
        }
        std::size_t pos = 0;
        // Empty pieces, as from "a=1,,b=2" or a trailing comma, are skipped, and the loop ends
        // once pos passes the end. Example: "lives=5, scaling=nearest" sets two options.
        while (pos <= list.size()) {
            std::size_t comma = list.find(',', pos);
            if (comma == std::string::npos) comma = list.size();
            std::string piece = trim(list.substr(pos, comma - pos));
            pos = comma + 1;
            if (piece.empty()) continue;
            std::size_t eq = piece.find('=');
            if (eq == std::string::npos) return format("[native] --options: %s is not K=V\n", piece);
            std::string err =
                set_checked(trim(piece.substr(0, eq)), trim(piece.substr(eq + 1)), "--options");
            if (!err.empty()) return err;
        }
    }
    *argc = kept;
    // argv has a slot after its last argument, and kept is at most argc, so the terminating null
    // fits.
    argv[kept] = nullptr;
    return {};
}

std::string options_listing_json()
{
    std::string out = "{\"options\": {";
    for (int i = 0; i < k_count; ++i) {
        const OptDef& d = s_defs[i];
        if (i) out += ", ";
        // The listed default is always values[0], which may differ from the cartridge's value.
        out += json_str(d.name) + ": {\"default\": " + json_str(d.values[0]) + ", \"values\": [";
        for (int k = 0; d.values[k]; ++k) {
            if (k) out += ", ";
            out += json_str(d.values[k]);
        }
        out += "], \"cartridge\": " + json_str(d.cartridge) + ", \"value\": " + json_str(d.value) +
               ", \"what\": " + json_str(d.what) + "}";
    }
    out += "}, \"effective\": " + options_effective_json() + ", \"settings_file\": " + json_str(s_ini_path) +
           ", \"settings_file_found\": " + (s_ini_found ? "true" : "false") + "}";
    return out;
}

void options_init(int* argc, char** argv)
{
    // Settings come from the file first and the arguments second, so an argument overrides the
    // file.
    s_exe_dir = s_exe_dir_for_tests.empty() ? exe_dir(*argc > 0 ? argv[0] : nullptr) : s_exe_dir_for_tests;
    s_ini_path = s_exe_dir + "/settings.ini";
    std::string err = options_read_ini();
    if (err.empty() && *argc >= 2) {
        bool listing = false;
        err = options_take_args(argc, argv, &listing);
        if (err.empty()) {
            apply();
            // The listing runs after apply(), so its effective values include the arguments, and
            // then the program exits with status 0.
            if (listing) {
                std::printf("%s\n", options_listing_json().c_str());
                std::fflush(stdout);
                std::exit(0);
            }
            return;
        }
    }
    // Any refused option, from the file or the arguments, prints its message and exits with status
    // 2.
    if (!err.empty()) {
        std::fputs(err.c_str(), stderr);
        std::exit(2);
    }
    // No arguments beyond the program's name: argv already ends after it.
    apply();
}

// Returns fallback for a missing section or key; section names carry no brackets.
std::string options_ini_get(const std::string& section, const std::string& key, const std::string& fallback)
{
    auto s = s_ini.find(section);
    if (s == s_ini.end()) return fallback;
    auto k = s->second.find(key);
    return k == s->second.end() ? fallback : k->second;
}

bool options_ini_write(const std::string& section, const IniPairs& pairs, const std::string& comment)
{
    // A line break in any part would split it into lines of their own.
    if (has_line_break(section) || has_line_break(comment)) return false;
    for (const auto& [k, v] : pairs)
        if (has_line_break(k) || has_line_break(v)) return false;

    const std::string header = "[" + section + "]";
    std::vector<std::string> lines;
    // A missing file counts as empty and the section is written into a new one.
    if (!read_lines(s_ini_path, &lines) && errno != ENOENT) return false;  // never lose a file we cannot read

    std::vector<std::string> kept;
    bool skipping = false;
    // The section's header line and every line after it up to the next "[" line are dropped, its
    // comments and blank lines included; a repeated header's lines go too.
    for (std::string& line : lines) {
        std::string t = trim(line);
        if (t == header) {
            skipping = true;
            continue;
        }
        if (skipping) {
            if (t.empty() || t[0] != '[') continue;
            skipping = false;
        }
        // read_lines already removed each LF; this strips a CR left at the end.
        std::size_t end = line.find_last_not_of("\r\n");
        line.resize(end == std::string::npos ? 0 : end + 1);
        kept.push_back(std::move(line));
    }
    while (!kept.empty() && trim(kept.back()).empty()) kept.pop_back();

    std::string text;
    for (const std::string& line : kept) text += line + "\n";
    // Empty pairs leave the section out entirely; otherwise it is appended at the end after one
    // blank line.
    if (!pairs.empty()) {
        if (!kept.empty()) text += "\n";
        text += header + "\n";
        if (!comment.empty()) text += "# " + comment + "\n";
        for (const auto& [k, v] : pairs) text += k + " = " + v + "\n";
    }
    if (!replace_file(s_ini_path, text)) return false;

    // s_ini mirrors the file only once the file was replaced, so a failed write leaves both as
    // they were.
    s_ini_found = true;
    auto& map = s_ini[section];
    map.clear();
    for (const auto& [k, v] : pairs) map[k] = v;
    return true;
}

// Only options away from their defaults are written; with all at their defaults the [options]
// section is removed.
bool options_save()
{
    IniPairs pairs;
    for (const OptDef& d : s_defs)
        if (d.value != d.values[0]) pairs.emplace_back(d.name, d.value);
    return options_ini_write("options", pairs, k_save_comment);
}

bool options_remember_rom(const std::string& path)
{
    // s_ini_rom changes only once the file holds the new path.
    if (!options_ini_write("rom", {{"path", path}}, k_rom_comment)) return false;
    s_ini_rom = path;
    return true;
}

// An empty exe_dir leaves no settings path, and s_exe_dir_for_tests makes a later options_init
// keep this folder.
void options_reset_for_tests(const std::string& exe_dir)
{
    reset_values();
    g_opt = k_opt_load_time;
    s_auto_wide = 0;
    s_auto_hz = 0;
    s_exe_dir = exe_dir;
    s_ini_path = exe_dir.empty() ? std::string() : exe_dir + "/settings.ini";
    s_ini_found = false;
    s_ini_rom.clear();
    s_ini.clear();
    s_exe_dir_for_tests = exe_dir;
}
