// The routine generator: reads the QZ_ROUTINE declarations of a program's
// sources and writes the routines' prototypes and call bridges (a header),
// their slot adapters with the sorted routine table (a source file) and,
// beside the table, the program's bindings (qz_bindings.txt, one routine a
// line: "$ADDRESS hc_Name BINDING file:line").
//
//   qzgen OUT_HEADER OUT_SOURCE [--include HEADER]... [--table BINDINGS] SOURCE...
//
// Declarations, one per routine, at the head of its definition:
//   QZ_ROUTINE(0x01A192, Name, (u32* d0, const Rec* a6))
//   QZ_ROUTINE_NZ(0x..., Name, (u16* d0))                 N and Z from D0
//   QZ_ROUTINE_R(0x..., Name, (params), u16, d1)          result in D1
//   QZ_ROUTINE_R(0x..., Name, (params), bool, cc)         result sets Z
//   QZ_ROUTINE_R_NZ(0x..., Name, (params), u16, d0)
//
// One address, one definition, one name. With --table (the bindings another
// program's run wrote: the game's), a routine named as one of that table
// must have its address and binding there: a test's stand-in for a game
// routine keeps the binding the game's callers were compiled against. A
// test's own routine at a game routine's address, under a name of its own,
// is reached by that address only and may bind as it likes.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Param {
    std::string text;  // as written
    std::string reg;   // d0..a6, cc
};

struct Routine {
    std::string file;
    int line = 0;
    unsigned long address = 0;
    std::string name;
    std::vector<Param> params;
    std::string ret = "void", ret_reg;
    bool nz = false;
    std::string form;  // the macro's suffix: "", "_NZ", "_R", "_R_NZ"

    std::string where() const { return file + ":" + std::to_string(line); }
};

[[noreturn]] void die(const std::string& where, const std::string& msg)
{
    std::fprintf(stderr, "qzgen: %s: %s\n", where.c_str(), msg.c_str());
    std::exit(1);
}

std::string trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Splits at commas outside (), <> and [].
std::vector<std::string> split_top(const std::string& s)
{
    std::vector<std::string> out;
    int depth = 0;
    std::string cur;
    for (char c : s) {
        if (c == '(' || c == '<' || c == '[') ++depth;
        if (c == ')' || c == '>' || c == ']') --depth;
        if (c == ',' && depth == 0) {
            out.push_back(trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!trim(cur).empty() || !out.empty()) out.push_back(trim(cur));
    return out;
}

int reg_index(const std::string& r)
{
    static const char* names[] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7",
                                  "a0", "a1", "a2", "a3", "a4", "a5", "a6", "cc"};
    for (int i = 0; i < 16; ++i)
        if (r == names[i]) return i;
    return -1;
}

const char* reg_enum(const std::string& r)
{
    static const char* names[] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7",
                                  "A0", "A1", "A2", "A3", "A4", "A5", "A6", "CC"};
    int i = reg_index(r);
    return i < 0 ? "NONE" : names[i];
}

// Strips // and /* */ comments, keeping line structure.
std::string strip_comments(const std::string& src)
{
    std::string out;
    for (size_t i = 0; i < src.size(); ++i) {
        if (src[i] == '/' && i + 1 < src.size() && src[i + 1] == '/') {
            while (i < src.size() && src[i] != '\n') ++i;
            if (i < src.size()) out += '\n';
        } else if (src[i] == '/' && i + 1 < src.size() && src[i + 1] == '*') {
            i += 2;
            while (i + 1 < src.size() && !(src[i] == '*' && src[i + 1] == '/')) {
                if (src[i] == '\n') out += '\n';
                ++i;
            }
            ++i;
        } else if (src[i] == '"') {
            out += src[i++];
            while (i < src.size() && src[i] != '"') {
                if (src[i] == '\\' && i + 1 < src.size()) out += src[i++];
                out += src[i++];
            }
            if (i < src.size()) out += src[i];
        } else {
            out += src[i];
        }
    }
    return out;
}

void parse_file(const std::string& path, std::vector<Routine>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) die(path, "cannot read");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string src = strip_comments(ss.str());
    size_t pos = 0;
    while ((pos = src.find("QZ_", pos)) != std::string::npos) {
        if (src.compare(pos, 10, "QZ_ROUTINE") != 0) {
            pos += 3;
            continue;
        }
        const std::string macro = "QZ_ROUTINE";
        // Only at the start of a line (after blanks): a declaration.
        size_t ls = src.rfind('\n', pos);
        ls = ls == std::string::npos ? 0 : ls + 1;
        bool at_start = trim(src.substr(ls, pos - ls)).empty();
        size_t p = pos + macro.size();
        std::string form;
        while (p < src.size() && (std::isalnum((unsigned char)src[p]) || src[p] == '_')) form += src[p++];
        const int line = int(std::count(src.begin(), src.begin() + long(pos), '\n')) + 1;
        const std::string where = path + ":" + std::to_string(line);
        if (!at_start || p >= src.size() || src[p] != '(' ||
            (form != "" && form != "_NZ" && form != "_R" && form != "_R_NZ")) {
            pos = p;
            continue;
        }
        int depth = 0;
        size_t q = p;
        for (; q < src.size(); ++q) {
            if (src[q] == '(') ++depth;
            if (src[q] == ')' && --depth == 0) break;
        }
        if (q >= src.size()) die(where, "unterminated declaration");
        std::vector<std::string> args = split_top(src.substr(p + 1, q - p - 1));
        const bool has_ret = form == "_R" || form == "_R_NZ";
        if (args.size() != (has_ret ? 5u : 3u)) die(where, macro + form + " takes " + (has_ret ? "5" : "3") + " arguments");
        Routine r;
        r.file = path;
        r.line = line;
        r.form = form;
        char* end = nullptr;
        r.address = std::strtoul(args[0].c_str(), &end, 0);
        if (!end || *end || args[0].empty()) die(where, "bad address '" + args[0] + "'");
        r.name = args[1];
        if (r.name.empty() || !std::all_of(r.name.begin(), r.name.end(), [](char c) { return std::isalnum((unsigned char)c) || c == '_'; }))
            die(where, "bad routine name '" + r.name + "'");
        std::string plist = trim(args[2]);
        if (plist.size() < 2 || plist.front() != '(' || plist.back() != ')') die(where, "the parameters must be in parentheses");
        plist = trim(plist.substr(1, plist.size() - 2));
        std::set<std::string> regs_seen;
        if (!plist.empty() && plist != "void") {
            for (const std::string& ptext : split_top(plist)) {
                size_t e = ptext.size();
                size_t b = e;
                while (b > 0 && (std::isalnum((unsigned char)ptext[b - 1]) || ptext[b - 1] == '_')) --b;
                std::string reg = ptext.substr(b);
                if (reg_index(reg) < 0)
                    die(where, r.name + ": parameter '" + ptext + "' is not named after a register (d0-d7, a0-a6, cc)");
                if (!regs_seen.insert(reg).second) die(where, r.name + ": register " + reg + " bound twice");
                r.params.push_back(Param{ptext, reg});
            }
        }
        r.nz = form == "_NZ" || form == "_R_NZ";
        if (has_ret) {
            r.ret = args[3];
            r.ret_reg = args[4];
            if (reg_index(r.ret_reg) < 0) die(where, r.name + ": bad result register '" + r.ret_reg + "'");
            if ((r.ret == "bool") != (r.ret_reg == "cc")) die(where, r.name + ": a bool result goes to cc, any other to a register");
        }
        out.push_back(r);
        pos = q;
    }
}

std::string hex6(unsigned long a)
{
    char b[16];
    std::snprintf(b, sizeof b, "%06lX", a);
    return b;
}

bool ident_char(char c) { return std::isalnum((unsigned char)c) || c == '_'; }

// A text with its blanks dropped, except one between identifier characters:
// "u32 *d0" and "u32* d0" read the same.
std::string squeeze(const std::string& s)
{
    std::string out;
    bool blank = false;
    for (char c : s) {
        if (std::isspace((unsigned char)c)) {
            blank = true;
            continue;
        }
        if (blank && !out.empty() && ident_char(out.back()) && ident_char(c)) out += ' ';
        out += c;
        blank = false;
    }
    return out;
}

// A parameter's text without attributes ([[maybe_unused]]): they are the
// body's business, not the binding's.
std::string without_attributes(std::string s)
{
    for (size_t a; (a = s.find("[[")) != std::string::npos;) {
        const size_t b = s.find("]]", a);
        if (b == std::string::npos) break;
        s.erase(a, b + 2 - a);
    }
    return s;
}

// A routine's binding as its callers compile against it: the form, the
// parameters and the result.
std::string binding(const Routine& r)
{
    std::string b = r.form + "(";
    for (size_t i = 0; i < r.params.size(); ++i) {
        if (i) b += ',';
        b += squeeze(without_attributes(r.params[i].text));
    }
    return b + ")" + squeeze(r.ret) + (r.ret_reg.empty() ? "" : " " + r.ret_reg);
}

// The binding as written, for messages.
std::string shown(const Routine& r)
{
    std::string s;
    for (const Param& p : r.params) s += (s.empty() ? "" : ", ") + p.text;
    return "QZ_ROUTINE" + r.form + " hc_" + r.name + " (" + s + ")" +
           (r.ret_reg.empty() ? "" : " " + trim(r.ret) + " " + r.ret_reg);
}

// One row of a bindings table: "$ADDRESS hc_Name BINDING file:line", the
// binding without blanks but for one between identifier characters.
struct TableRow {
    unsigned long address = 0;
    std::string binding, where;
};

// By name.
std::map<std::string, TableRow> read_table(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) die(path, "cannot read");
    std::map<std::string, TableRow> rows;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        const std::string where = path + ":" + std::to_string(n);
        const size_t a = line.find(' '), b = line.find(' ', a + 1), c = line.rfind(' ');
        if (line.size() < 2 || line[0] != '$' || a == std::string::npos || b == std::string::npos || c <= b ||
            line.compare(a + 1, 3, "hc_") != 0)
            die(where, "not a bindings row");
        TableRow r;
        r.address = std::strtoul(line.c_str() + 1, nullptr, 16);
        r.binding = line.substr(b + 1, c - b - 1);
        r.where = line.substr(c + 1);
        rows[line.substr(a + 4, b - a - 4)] = r;
    }
    return rows;
}

void write_if_changed(const std::string& path, const std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::stringstream ss;
        ss << in.rdbuf();
        if (ss.str() == text) return;
    }
    std::ofstream o(path, std::ios::binary | std::ios::trunc);
    o << text;
    if (!o) die(path, "cannot write");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: qzgen OUT_HEADER OUT_SOURCE [--include HEADER]... [--table BINDINGS] SOURCE...\n");
        return 2;
    }
    const std::string out_h = argv[1], out_cpp = argv[2];
    std::vector<std::string> includes, sources;
    std::string table_path;
    for (int i = 3; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--include" && i + 1 < argc)
            includes.push_back(argv[++i]);
        else if (a == "--table" && i + 1 < argc)
            table_path = argv[++i];
        else
            sources.push_back(a);
    }
    std::vector<Routine> rs;
    for (const std::string& s : sources) parse_file(s, rs);
    std::stable_sort(rs.begin(), rs.end(), [](const Routine& a, const Routine& b) { return a.address < b.address; });
    const std::map<std::string, TableRow> table =
        table_path.empty() ? std::map<std::string, TableRow>() : read_table(table_path);
    for (size_t i = 0; i < rs.size(); ++i) {
        const Routine& r = rs[i];
        const std::string where = r.where();
        if (r.address & 1) die(where, r.name + ": odd address $" + hex6(r.address));
        if (r.address >= 0x400000) die(where, r.name + ": address $" + hex6(r.address) + " is not below $400000");
        if (i > 0 && rs[i - 1].address == r.address)
            die(where, r.name + ": address $" + hex6(r.address) + " already belongs to " + rs[i - 1].name + " (" +
                           rs[i - 1].where() + ")");
        const auto t = table.find(r.name);
        if (t != table.end() && t->second.where != where &&
            (t->second.address != r.address || t->second.binding != binding(r)))
            die(where, shown(r) + " at $" + hex6(r.address) + " differs from the game's, " + t->second.binding +
                           " at $" + hex6(t->second.address) + " (" + t->second.where + ")");
    }
    std::map<std::string, const Routine*> names;
    for (const Routine& r : rs) {
        auto [it, fresh] = names.emplace(r.name, &r);
        if (!fresh) die(r.where(), "the name " + r.name + " is already declared at " + it->second->where());
    }

    std::ostringstream h;
    h << "// Generated by qzgen from the QZ_ROUTINE declarations; do not edit.\n#pragma once\n"
         "#include \"runtime/bridge.h\"\n#include \"runtime/routine_decl.h\"\n";
    for (const std::string& inc : includes) h << "#include \"" << inc << "\"\n";
    h << "\n";
    for (const Routine& r : rs) {
        std::string plist;
        std::string args;
        std::string regs;
        for (const Param& p : r.params) {
            plist += (plist.empty() ? "" : ", ") + p.text;
            args += (args.empty() ? "" : ", ") + p.reg;
            regs += std::string(", qz::bridge::") + reg_enum(p.reg);
        }
        const std::string a = hex6(r.address);
        h << r.ret << " hc_" << r.name << "(" << plist << ");\n";
        h << "using qzr_" << a << " = qz::bridge::Routine<&hc_" << r.name << ", 0x" << a << ", qz::bridge::"
          << (r.ret_reg.empty() ? "NONE" : reg_enum(r.ret_reg)) << ", " << (r.nz ? "qz::bridge::CC_NZ_D0" : "qz::bridge::CC_PLAIN")
          << regs << ">;\n";
        h << "inline " << r.ret << " " << r.name << "(" << plist << ") { return qzr_" << a << "::bridge(" << args << "); }\n";
        h << "void qzslot_" << a << "();\n\n";
    }

    std::ostringstream c;
    c << "// Generated by qzgen from the QZ_ROUTINE declarations; do not edit.\n#include \"qz_routines.h\"\n\n";
    std::ostringstream bindings;
    for (const Routine& r : rs) bindings << "$" << hex6(r.address) << " hc_" << r.name << " " << binding(r) << " " << r.where() << "\n";
    for (const Routine& r : rs) c << "void qzslot_" << hex6(r.address) << "() { qzr_" << hex6(r.address) << "::slot(); }\n";
    c << "\nextern \"C\" const QzCodeEntry qz_code_table[] = {\n";
    for (const Routine& r : rs) c << "    {0x" << hex6(r.address) << ", 0, &qzslot_" << hex6(r.address) << "},\n";
    c << "    {0, 0, nullptr},\n};\n";
    c << "extern \"C\" const std::uint32_t qz_code_count = " << rs.size() << ";\n";

    write_if_changed(out_h, h.str());
    write_if_changed(out_cpp, c.str());
    const size_t slash = out_cpp.rfind('/');
    write_if_changed((slash == std::string::npos ? std::string() : out_cpp.substr(0, slash + 1)) + "qz_bindings.txt",
                     bindings.str());
    return 0;
}
