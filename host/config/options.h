// The option table, the applied options, settings.ini and --options.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/settings.h"

// One option: its key, its allowed texts (default first, ended by a null
// entry), the text with which the game plays as the cartridge does, its help
// text and its current text.
struct OptDef {
    const char* name;
    const char* values[32];
    const char* cartridge;
    const char* what;
    std::string value;
};

// A start_stage value: the section it starts at and the section before it in
// the game's play order (the word the new-game code takes as its current one).
struct StartSection {
    const char* key;
    std::uint32_t section;
    std::uint32_t prev_section;
};
inline constexpr int k_start_section_count = 22;
extern const StartSection k_start_sections[k_start_section_count];

// Index-based access, index 0-10 in table order.
int options_count();
const char* options_name(int i);
const char* options_what(int i);
const char* options_cartridge(int i);
std::string options_get(int i);
std::vector<std::string> options_values(int i);
bool options_set(int i, const std::string& text);

// Sets an option by key and applies; false (and no change) for an unknown
// key or an invalid text.
bool options_set_now(const std::string& key, const std::string& text);

int options_scaling();  // 0 sharp_bilinear, 1 integer, 2 nearest
std::string options_shader_preset();
bool options_high_fps_auto();
std::int32_t options_auto_hz();
std::int32_t options_auto_wide();
// Display detection's results for the "auto" texts; applies the options.
void options_set_auto(std::int32_t hz, std::int32_t wide);

// A JSON string literal of the text (quotes and backslashes escaped, bytes
// below 32 as \u00XX, everything else copied).
std::string json_str(const std::string& text);
// The effective value of every option as one JSON object, without newline.
std::string options_effective_json();

// Start-up: locates the program's folder, reads settings.ini, takes the
// --options arguments out of argv and applies the options. Ends the process
// with status 2 on a bad entry or pair, and with status 0 after printing the
// listing for --options --json.
void options_init(int* argc, char** argv);

std::string options_exe_dir();
std::string options_ini_path();
std::string options_ini_rom();

using IniPairs = std::vector<std::pair<std::string, std::string>>;

std::string options_ini_get(const std::string& section, const std::string& key,
                            const std::string& fallback);
// Rewrites settings.ini with that section replaced by the pairs (removed when
// there are none), keeping every other line. The old file stays as it was
// when anything fails; false then.
bool options_ini_write(const std::string& section, const IniPairs& pairs,
                       const std::string& comment);
bool options_save();
bool options_remember_rom(const std::string& path);

// The steps of options_init without their process exits, for tests and
// fuzzing. Each returns the message options_init would print ("" when fine).
std::string options_read_ini();
std::string options_take_args(int* argc, char** argv, bool* listing);
std::string options_listing_json();

// Tests: every option back at its default, settings state empty, g_opt at
// its load-time values, and the program's folder taken to be exe_dir
// (settings.ini in it) instead of the one of /proc/self/exe; the empty text
// undoes that.
void options_reset_for_tests(const std::string& exe_dir);
