// The routine generator: the table, bridges and bindings list it writes, the
// declarations it refuses, and the check of stand-ins against another
// program's bindings, run as the built qzgen on temporary files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ram_fixture.h"
#include "tests/support/rom_builder.h"
#include "tests/support/spawn_output.h"

namespace {

struct Generated {
    int status;
    std::string err, header, table, bindings;
};

// Runs qzgen in a fresh folder on the given files (name, text), with the
// extra arguments before them; file names are relative to that folder.
Generated generate(const std::vector<std::pair<std::string, std::string>>& files,
                   const std::vector<std::string>& extra = {})
{
    namespace fs = std::filesystem;
    const std::string dir = vt::test::temp_dir("qzgen");
    std::vector<std::string> args{QZGEN_PATH, dir + "/out/h.h", dir + "/out/t.cpp"};
    args.insert(args.end(), extra.begin(), extra.end());
    fs::create_directories(dir + "/out");
    for (const auto& [name, text] : files) {
        const fs::path p = fs::path(dir) / name;
        fs::create_directories(p.parent_path());
        vt::test::write_file(p.string(), std::vector<std::uint8_t>(text.begin(), text.end()));
        if (!p.has_extension() || p.extension() != ".txt") args.push_back(name);  // a bindings table is no source
    }
    // The generator names sources as given: it runs in the folder.
    const vt::test::Spawned s = vt::test::spawn_run(args, dir);
    Generated r{s.status, s.err, vt::test::read_file(dir + "/out/h.h"), vt::test::read_file(dir + "/out/t.cpp"),
                vt::test::read_file(dir + "/out/qz_bindings.txt")};
    fs::remove_all(dir);
    return r;
}

Generated generate(const std::string& source) { return generate({{"unit.cpp", source}}); }

}  // namespace

TEST(Qzgen, RefusesBadDeclarations)
{
    struct Case {
        const char* source;
        const char* message;
    } cases[] = {
        {"QZ_ROUTINE(0x001001, A, ())\n", "odd address $001001"},
        {"QZ_ROUTINE(0x400000, A, ())\n", "address $400000 is not below $400000"},
        {"QZ_ROUTINE(0x1000, A, ())\n{}\nQZ_ROUTINE(0x1000, B, ())\n",
         "unit.cpp:3: B: address $001000 already belongs to A"},
        {"QZ_ROUTINE(0x1000, A, ())\nQZ_ROUTINE(0x2000, A, ())\n", "the name A is already declared"},
        {"QZ_ROUTINE(0x1000, A, (u32* x))\n", "parameter 'u32* x' is not named after a register"},
        {"QZ_ROUTINE(0x1000, A, (u32* d0, u16 d0))\n", "register d0 bound twice"},
        {"QZ_ROUTINE_R(0x1000, A, (), bool, d0)\n", "a bool result goes to cc"},
        {"QZ_ROUTINE_R(0x1000, A, ())\n", "QZ_ROUTINE_R takes 5 arguments"},
    };
    for (const Case& c : cases) {
        Generated r = generate(c.source);
        EXPECT_NE(r.status, 0) << c.source;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(Qzgen, WritesSortedTableAndBridges)
{
    Generated r = generate(
        "// QZ_ROUTINE(0x9000, Commented, ())\n"
        "QZ_ROUTINE_R(0x002000, Second, (u16* d1, const Rec* a6), u32, d0) { return 0; }\n"
        "QZ_ROUTINE(0x1000, First, ()) {}\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.header.find("u32 hc_Second(u16* d1, const Rec* a6);"), std::string::npos) << r.header;
    EXPECT_NE(r.header.find("inline u32 Second(u16* d1, const Rec* a6) { return qzr_002000::bridge(d1, a6); }"),
              std::string::npos);
    EXPECT_EQ(r.header.find("Commented"), std::string::npos);
    const auto first = r.table.find("{0x001000, 0, &qzslot_001000}");
    const auto second = r.table.find("{0x002000, 0, &qzslot_002000}");
    EXPECT_NE(first, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_NE(r.table.find("qz_code_count = 2;"), std::string::npos);
    EXPECT_EQ(r.bindings,
              "$001000 hc_First ()void unit.cpp:3\n"
              "$002000 hc_Second _R(u16*d1,const Rec*a6)u32 d0 unit.cpp:2\n");
}

// With --table, a routine named as one of the table keeps its address and
// binding (blanks and attributes aside), naming both places when it does
// not; the table's own routine, and a routine of another name (even at a
// table routine's address), pass.
TEST(Qzgen, StandInsKeepTheTablesBinding)
{
    const std::string game = "QZ_ROUTINE_R(0x00A1BE, Sound_PlayMusic, (u16 d0, const Rec* a6), u32, d1) {}\n";
    Generated t = generate({{"game/sound/00A1BE_music.cpp", game}});
    ASSERT_EQ(t.status, 0) << t.err;
    struct Case {
        const char* def_file;
        const char* def;
        const char* message;  // empty: accepted
    } cases[] = {
        {"tests/a.cpp", "QZ_ROUTINE_R(0x00A1BE, Sound_PlayMusic, (u32* d0, const Rec* a6), u32, d1) {}\n",
         "tests/a.cpp:1: QZ_ROUTINE_R hc_Sound_PlayMusic (u32* d0, const Rec* a6) u32 d1 at $00A1BE differs from "
         "the game's, _R(u16 d0,const Rec*a6)u32 d1 at $00A1BE (game/sound/00A1BE_music.cpp:1)"},
        {"tests/a.cpp", "QZ_ROUTINE_R(0x00A1C0, Sound_PlayMusic, (u16 d0, const Rec* a6), u32, d1) {}\n",
         "differs from"},
        {"tests/a.cpp", "QZ_ROUTINE_R(0x00A1BE, Sound_PlayMusic, (u16 d0, const Rec* a6), u16, d1) {}\n",
         "differs from"},
        {"tests/a.cpp", "QZ_ROUTINE_R_NZ(0x00A1BE, Sound_PlayMusic, (u16 d0, const Rec* a6), u32, d1) {}\n",
         "differs from"},
        {"tests/a.cpp",
         "QZ_ROUTINE_R(0x00A1BE, Sound_PlayMusic, ([[maybe_unused]] u16  d0 , const Rec *a6), u32, d1) {}\n", ""},
        {"game/sound/00A1BE_music.cpp", game.c_str(), ""},
        {"tests/a.cpp", "QZ_ROUTINE(0x00A1BE, Test_Own, (u32* d0)) {}\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.def);
        Generated r = generate({{"table.txt", t.bindings}, {c.def_file, c.def}}, {"--table", "table.txt"});
        if (*c.message) {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
        }
    }
}
