// Rewriting one section of settings.ini. The input is the old file, then,
// each after a zero byte, the section name and key/value texts in turn.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_scratch.h"
#include "host/config/options.h"

namespace {

std::string trimmed(const std::string& s)
{
    std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// A key that reads back as the key of its line.
bool plain_key(const std::string& k)
{
    return !k.empty() && trimmed(k) == k && k.find('=') == std::string::npos && k[0] != '[' && k[0] != '#' &&
           k[0] != ';';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            if (parts.size() == 16) break;
            parts.emplace_back();
        } else {
            parts.back().push_back(char(data[i]));
        }
    }
    const std::string& dir = vt::fuzz::scratch_dir();
    const std::string ini = dir + "/settings.ini";
    vt::fuzz::write_bytes(ini, parts[0].data(), parts[0].size());
    options_reset_for_tests(dir);
    // The program rewrites settings.ini only after it has taken the file.
    if (!options_read_ini().empty()) return 0;

    std::string section = parts.size() > 1 ? parts[1] : "options";
    IniPairs pairs;
    bool plain = trimmed("[" + section + "]") == "[" + section + "]";
    for (std::size_t i = 2; i + 1 < parts.size(); i += 2) {
        pairs.emplace_back(parts[i], parts[i + 1]);
        plain = plain && plain_key(parts[i]);
    }
    if (!options_ini_write(section, pairs, "fuzz")) return 0;
    const std::string once = vt::fuzz::read_text(ini);

    // The section stands once at the end (or not at all), and writing it
    // again changes nothing.
    if (plain) {
        const std::string header = "[" + section + "]";
        std::size_t count = 0, start = 0;
        while (start < once.size()) {
            std::size_t end = once.find('\n', start);
            if (end == std::string::npos) end = once.size();
            if (trimmed(once.substr(start, end - start)) == header) ++count;
            start = end + 1;
        }
        if (count != (pairs.empty() ? 0u : 1u)) __builtin_trap();
        if (!options_ini_write(section, pairs, "fuzz")) __builtin_trap();
        if (vt::fuzz::read_text(ini) != once) __builtin_trap();
        if (!pairs.empty() && options_ini_get(section, pairs.back().first, "\x01") != pairs.back().second)
            __builtin_trap();
    }
    return 0;
}
