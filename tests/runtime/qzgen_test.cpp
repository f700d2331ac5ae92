// The routine generator: the table and bridges it writes, the declarations
// it refuses, and placeholders (their bodies, their list, their
// replacement by a definition), run as the built qzgen on temporary files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "qz_routines.h"
#include "tests/support/flow_host.h"
#include "tests/support/game_fiber.h"
#include "tests/support/ram_fixture.h"
#include "tests/support/rom_builder.h"
#include "tests/support/spawn_output.h"

// This program's own placeholders: one left, one a stand-in replaces.
QZ_PLACEHOLDER(0x001000, QzTest_NotYet, (u32* d0))
QZ_PLACEHOLDER_R(0x001100, QzTest_StoodIn, (u16 d1), u16, d0)

QZ_ROUTINE_R(0x001100, QzTest_StoodIn, (u16 d1), u16, d0) { return u16(d1 + 1); }

namespace {

struct Generated {
    int status;
    std::string err, header, table, list;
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
        args.push_back(name);
    }
    // The generator names sources as given: it runs in the folder.
    const vt::test::Spawned s = vt::test::spawn_run(args, dir);
    Generated r{s.status, s.err, vt::test::read_file(dir + "/out/h.h"), vt::test::read_file(dir + "/out/t.cpp"),
                vt::test::read_file(dir + "/out/qz_placeholders.txt")};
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
        {"QZ_PLACEHOLDER(0x1000, A, ())\nQZ_PLACEHOLDER(0x1000, B, ())\n",
         "unit.cpp:2: B: address $001000 already belongs to A"},
        {"QZ_PLACEHOLDER(0x1000, A, ())\nQZ_ROUTINE(0x2000, A, ())\n", "the name A is already declared"},
        {"QZ_PLACEHOLDER_R(0x1000, A, ())\n", "QZ_PLACEHOLDER_R takes 5 arguments"},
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
    EXPECT_EQ(r.list, "");
}

// A placeholder gets the bridge and table entry of a routine, a body that
// ends the run naming it, and a line in the list; a definition at its
// address with the same binding (blanks aside) takes its place.
TEST(Qzgen, PlaceholdersLeftAndReplaced)
{
    Generated r = generate({{"game/sound/placeholders.cpp",
                             "QZ_PLACEHOLDER(0x1E5FFA, Snd_Init, ())\n"
                             "QZ_PLACEHOLDER_R_NZ(0x00A1BE, Sound_PlayMusic, (u16 d0, const Rec* a6), u32, d1)\n"
                             "QZ_PLACEHOLDER_NZ(0x00A000, Replaced, (u32 *d0))\n"},
                            {"tests/standin.cpp", "QZ_ROUTINE_NZ(0x00A000, Replaced, (u32* d0)) {}\n"}},
                           {"--game", "game"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.list,
              "$00A1BE hc_Sound_PlayMusic game/sound/placeholders.cpp:2\n"
              "$1E5FFA hc_Snd_Init game/sound/placeholders.cpp:1\n");
    EXPECT_NE(r.table.find("u32 hc_Sound_PlayMusic(u16, const Rec*)\n{\n    qz::fatal(\"placeholder "
                           "hc_Sound_PlayMusic ($00A1BE): routine not built yet\");\n}\n"),
              std::string::npos)
        << r.table;
    EXPECT_NE(r.table.find("void hc_Snd_Init()\n{\n    qz::fatal(\"placeholder hc_Snd_Init ($1E5FFA): routine "
                           "not built yet\");\n}\n"),
              std::string::npos);
    EXPECT_EQ(r.table.find("placeholder hc_Replaced"), std::string::npos);
    EXPECT_NE(r.header.find("using qzr_00A1BE = qz::bridge::Routine<&hc_Sound_PlayMusic, 0x00A1BE, "
                            "qz::bridge::D1, qz::bridge::CC_NZ_D0, qz::bridge::D0, qz::bridge::A6>;"),
              std::string::npos)
        << r.header;
    EXPECT_NE(r.table.find("{0x00A000, 0, &qzslot_00A000}"), std::string::npos);
    EXPECT_NE(r.table.find("qz_code_count = 3;"), std::string::npos);
}

// A definition whose binding is not its placeholder's is refused, naming
// both lines; in game/ a placeholder that a game/ definition replaces is
// stale. Outside --game's folder a definition replaces it.
TEST(Qzgen, RefusesDefinitionsThatDisagreeAndStalePlaceholders)
{
    const std::string ph = "QZ_PLACEHOLDER_R(0x00A1BE, Sound_PlayMusic, (u16 d0), u32, d1)\n";
    struct Case {
        const char* def_file;
        const char* def;
        const char* message;  // empty: accepted
    } cases[] = {
        {"tests/a.cpp", "QZ_ROUTINE_R(0x00A1BE, Sound_Play, (u16 d0), u32, d1) {}\n",
         "tests/a.cpp:1: QZ_ROUTINE_R hc_Sound_Play (u16 d0) u32 d1 at $00A1BE differs from the placeholder at "
         "game/sound/placeholders.cpp:1, QZ_PLACEHOLDER_R hc_Sound_PlayMusic (u16 d0) u32 d1"},
        {"tests/a.cpp", "QZ_ROUTINE_R(0x00A1BE, Sound_PlayMusic, (u32* d0), u32, d1) {}\n",
         "tests/a.cpp:1: QZ_ROUTINE_R hc_Sound_PlayMusic (u32* d0) u32 d1 at $00A1BE differs from the placeholder at "
         "game/sound/placeholders.cpp:1"},
        {"tests/a.cpp", "QZ_ROUTINE_R(0x00A1BE, Sound_PlayMusic, (u16 d0), u16, d1) {}\n", "differs from"},
        {"tests/a.cpp", "QZ_ROUTINE_R_NZ(0x00A1BE, Sound_PlayMusic, (u16 d0), u32, d1) {}\n", "differs from"},
        {"game/sound/00A1BE_music.cpp", "QZ_ROUTINE_R(0x00A1BE, Sound_PlayMusic, (u16 d0), u32, d1) {}\n",
         "game/sound/placeholders.cpp:1: the placeholder of hc_Sound_PlayMusic $00A1BE is stale: the routine is "
         "defined at game/sound/00A1BE_music.cpp:1; delete the placeholder"},
        {"tests/a.cpp", "QZ_ROUTINE_R(0x00A1BE, Sound_PlayMusic, (u16  d0 ), u32, d1) {}\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.def);
        Generated r = generate({{"game/sound/placeholders.cpp", ph}, {c.def_file, c.def}}, {"--game", "game"});
        if (*c.message) {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.list, "");
        }
    }
}

// In a built program: a stand-in's body runs in its placeholder's place,
// and a placeholder reached ends the run naming it.
TEST(Qzgen, PlaceholderBodyEndsTheRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    vt::test::FlowHost::install();
    u16 d0 = 0;
    vt::test::on_fiber([&] { d0 = QzTest_StoodIn(41); });
    EXPECT_EQ(d0, 42);
    EXPECT_EXIT(vt::test::on_fiber([] {
                    u32 d0 = 0;
                    QzTest_NotYet(&d0);
                }),
                ::testing::ExitedWithCode(5),
                "^\\[rirur\\] placeholder hc_QzTest_NotYet \\(\\$001000\\): routine not built yet \\(C function "
                "\\$001000\\)\n$");
}
