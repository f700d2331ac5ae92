/*
 * Parses branch plans. The text is cut into pieces as an 800-byte line buffer would read them, and
 * pieces that start with '#' or hold only blanks are skipped. Each other piece gives a frame, a
 * frame count, a tag of 1 to 127 characters and a script path. Frames may repeat but must not
 * decrease, and the first bad piece stops parsing with its text in the message.
 */
#include "host/run/branch_plan.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr std::size_t k_line_buffer = 800;  // longer lines are read as several pieces

bool blank(char c) { return c == ' ' || c == '\t'; }

bool skipped(const std::string& line)
{
    for (char c : line)
        if (!blank(c) && c != '\r' && c != '\n') return false;
    return true;
}

// Skips leading blanks; fails when there is no digit or the value exceeds 32 bits.
bool read_number(const std::string& s, std::size_t& i, std::uint32_t& out)
{
    while (i < s.size() && blank(s[i])) ++i;
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    std::uint64_t v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + std::uint64_t(s[i++] - '0');
        if (v > 0xFFFFFFFFu) return false;
    }
    out = std::uint32_t(v);
    return true;
}

std::string format(const std::string& path, const char* what, const std::string& line)
{
    return "[branch] " + path + ": " + what + line;
}

}  // namespace

bool branch_plan_parse(const std::string& text, const std::string& path, std::vector<BranchItem>& items,
                       std::string& message)
{
    items.clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
        // One piece, as a line buffer of 800 bytes reads it.
        std::size_t end = pos;
        while (end < text.size() && end - pos < k_line_buffer - 1 && text[end] != '\n') ++end;
        // A piece ends after its newline or at 799 bytes; a 1000-character line gives pieces of
        // 799 characters, then 201 plus the newline.
        if (end < text.size() && text[end] == '\n' && end - pos < k_line_buffer - 1) ++end;
        const std::string line = text.substr(pos, end - pos);
        pos = end;
        // line is never empty since pos < size, so line[0] is valid; '#' counts only in the first
        // column.
        if (line[0] == '#' || skipped(line)) continue;

        BranchItem item;
        std::size_t i = 0;
        // at and frames must each be followed by a blank.
        bool ok = read_number(line, i, item.at) && i < line.size() && blank(line[i]) &&
                  read_number(line, i, item.frames) && i < line.size() && blank(line[i]);
        if (ok) {
            while (i < line.size() && blank(line[i])) ++i;
            const std::size_t t0 = i;
            while (i < line.size() && !blank(line[i]) && line[i] != '\r' && line[i] != '\n') ++i;
            item.tag = line.substr(t0, i - t0);
            ok = !item.tag.empty() && item.tag.size() <= 127;
        }
        if (!ok) {
            message = format(path, "bad line: ", line);
            return false;
        }
        while (i < line.size() && blank(line[i])) ++i;
        std::size_t e = line.size();
        while (e > i && (line[e - 1] == '\r' || line[e - 1] == '\n')) --e;
        item.script = line.substr(i, e - i);
        // Equal frames are allowed; branch_step runs them one after another from one snapshot.
        if (item.script.empty() || (!items.empty() && item.at < items.back().at)) {
            message = format(path, "no script, or a line before the previous one's frame: ", line);
            return false;
        }
        items.push_back(std::move(item));
    }
    return true;
}

bool branch_plan_read(const std::string& path, std::vector<BranchItem>& items, std::string& message)
{
    std::error_code ec;
    std::ifstream in(path, std::ios::binary);
    // A directory is refused explicitly, since opening it may not fail.
    if (!in || std::filesystem::is_directory(path, ec)) {
        message = "[branch] cannot read " + path + "\n";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return branch_plan_parse(text.str(), path, items, message);
}
