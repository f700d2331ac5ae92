// settings.ini: reading, section rewrites, and the --options arguments.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/config/options.h"
#include "tests/support/rom_builder.h"

namespace {

namespace fs = std::filesystem;

// Writes the text in binary mode so that CRLF endings reach the parser byte for byte. Any existing
// file is truncated.
void spit(const std::string& path, const std::string& text)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// Runs options_init on a copy of the arguments; returns what stays.
std::vector<std::string> init(std::vector<std::string> args)
{
    // The char pointers point into the by-value copy of args. This lets options_init reorder or
    // drop entries without touching the caller's strings.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = int(args.size());
    options_init(&argc, argv.data());
    // Once options_init removes its arguments, the null terminator must still sit right after the
    // last kept one. This checks that argc and the list were shortened together.
    EXPECT_EQ(argv[argc], nullptr);
    return std::vector<std::string>(argv.begin(), argv.begin() + argc);
}

// Each test gets a fresh temporary folder. options_reset_for_tests points the option state at that
// folder, so the settings path becomes dir_/settings.ini.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = vt::test::temp_dir("ini");
        ini_ = dir_ + "/settings.ini";
        options_reset_for_tests(dir_);
    }
    void TearDown() override
    {
        // Restores 0700 on the folder before remove_all, because some tests make it 0555, and
        // entries cannot be deleted from a folder without write permission.
        options_reset_for_tests("");
        chmod(dir_.c_str(), 0700);
        fs::remove_all(dir_);
    }
    // Returns bare file names. Tests compare this to {"settings.ini"} to show that a rewrite
    // leaves no other file behind.
    std::vector<std::string> files() const
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename());
        return out;
    }
    std::string dir_, ini_;
};

// The file below mixes CRLF and LF endings with malformed lines. "stray" comes before any header.
// The lines "[]", "[x" and "[launcher[" are not accepted as headers, so the keys after them cannot
// be reached through an empty section name. The later expectations check each of these cases.
TEST_F(Settings, ReadsSectionsAndAppliesOptions)
{
    spit(ini_,
         "stray = before any header\r\n"
         "[options]\r\n"
         "  lives = 5\r\n"
         "# a comment\r\n"
         "; another\r\n"
         "weapon_level=2\r\n"
         "[rom]\r\n"
         "path = /roms/my dump.bin\r\n"
         "[launcher]\n"
         "show = \"0\"\n"
         "note = yes # not a comment\n"
         "empty =\n"
         "no equals sign here\n"
         "[]\n"
         "short = skipped\n"
         "[x\n"
         "shorter = skipped\n"
         "[launcher[\n"
         "show = under no section\n"
         "[options]\n"
         "lives = inf\n"
         "[player1]\n"
         "Up = key:Up = alt\n");
    EXPECT_EQ(init({"prog"}), std::vector<std::string>{"prog"});
    EXPECT_EQ(options_ini_path(), ini_);
    EXPECT_EQ(options_exe_dir(), dir_);
    // lives is set twice under [options], first to 5 and then to inf. inf applies as -1.
    EXPECT_EQ(g_opt.lives, -1);  // the later [options] entry wins
    EXPECT_EQ(g_opt.weapon_level, 2);
    EXPECT_EQ(options_ini_rom(), "/roms/my dump.bin");
    // Surrounding quotes are kept as part of the value.
    EXPECT_EQ(options_ini_get("launcher", "show", "1"), "\"0\"");
    EXPECT_EQ(options_ini_get("launcher", "note", ""), "yes # not a comment");
    EXPECT_EQ(options_ini_get("launcher", "empty", "fallback"), "");
    EXPECT_EQ(options_ini_get("launcher", "absent", "fallback"), "fallback");
    EXPECT_EQ(options_ini_get("record", "inputs", "0"), "0");
    EXPECT_EQ(options_ini_get("", "short", "none"), "none");
    EXPECT_EQ(options_ini_get("", "shorter", "none"), "none");
    // Only the first '=' separates key from value, so the rest of the line, including its second
    // '=', is the value.
    EXPECT_EQ(options_ini_get("player1", "Up", ""), "key:Up = alt");
    EXPECT_EQ(options_ini_get("", "stray", "none"), "none");
    EXPECT_NE(options_listing_json().find("\"settings_file_found\": true}"), std::string::npos);
}

TEST_F(Settings, BadEntriesAndPairsEndTheProcessWithTheirMessage)
{
    struct Case {
        std::string ini;
        std::vector<std::string> args;
        std::string message;
    };
    // Every case must end the process with exit code 2. The message names its source: the settings
    // path, or --options.
    const std::vector<Case> cases = {
        {"[options]\nfoo = 1\n", {"p"}, "[native] " + ini_ + ": unknown option foo\n"},
        {"[options]\nlives = 100\n", {"p"}, "[native] " + ini_ + ": lives=100 is not one of its values\n"},
        {"", {"p", "--options", "lives=100"}, "[native] --options: lives=100 is not one of its values\n"},
        {"", {"p", "--options", "foo=1"}, "[native] --options: unknown option foo\n"},
        {"", {"p", "--options", "lives"}, "[native] --options: lives is not K=V\n"},
        {"", {"p", "--options", "lives=3, weapon_level"}, "[native] --options: weapon_level is not K=V\n"},
        // A bad settings.ini entry ends the run before the command line counts.
        {"[options]\nfoo = 1\n", {"p", "--options", "--json"}, "[native] " + ini_ + ": unknown option foo\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The file is rewritten and the state reset on every iteration, because each death test
        // reads the file afresh.
        spit(ini_, c.ini);
        options_reset_for_tests(dir_);
        std::string re;
        // Builds a regex from the message by backslash-escaping each metacharacter. The "&& ch"
        // guard is needed because strchr also matches the terminating NUL when asked for '\0'.
        for (char ch : c.message) re += std::string(std::strchr("\\^$.|?*+()[]{}", ch) && ch ? "\\" : "") + ch;
        // Anchoring with ^ and $ requires the message to be the whole of stderr.
        EXPECT_EXIT(init(c.args), ::testing::ExitedWithCode(2), "^" + re + "$");
    }
}

TEST_F(Settings, OptionsArgumentsLeaveTheArgumentListAndOverrideTheFile)
{
    spit(ini_, "[options]\nlives = 5\nweapon_level = 1\n");
    // Trace: blanks around pairs and around '=' are trimmed, and ",," holds only empty pairs,
    // which are accepted. Each --options is removed together with its value, except the final one,
    // which has no value and stays. lives ends at 9 because the later pair overrides 3, and both
    // override the file's 5.
    auto kept = init({"prog", "rom.bin", "--options", " lives=3 , weapon_level = 4", "--no-render",
                      "--options", ",,", "-x", "--options", "lives=9", "--options"});
    EXPECT_EQ(kept, (std::vector<std::string>{"prog", "rom.bin", "--no-render", "-x", "--options"}));
    EXPECT_EQ(g_opt.lives, 9);
    EXPECT_EQ(g_opt.weapon_level, 4);
    options_reset_for_tests(dir_);
    // With argc 0 the vector holds only the nullptr, and nothing is taken.
    EXPECT_TRUE(init({}).empty());  // an empty argument vector stays empty

    // The listing shows the values after every pair, wherever --json stood.
    options_reset_for_tests(dir_);
    // The two lower-level steps are called directly. By this test's use, each returns "" on
    // success. With these steps, "--options --json" only sets the listing flag instead of exiting.
    std::vector<std::string> args = {"prog", "--options", "--json", "--options", "lives=inf"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = int(args.size());
    ASSERT_EQ(options_read_ini(), "");
    bool listing = false;
    ASSERT_EQ(options_take_args(&argc, argv.data(), &listing), "");
    EXPECT_TRUE(listing);
    // Both --options and their values, four entries in all, are gone, leaving only "prog".
    EXPECT_EQ(argc, 1);
    const std::string json = options_listing_json();
    // lives=inf came after --json, yet the listing shows "value": "inf". The listing therefore
    // reflects every pair.
    EXPECT_NE(json.find("\"lives\": {\"default\": \"0\", \"values\": [\"0\", \"inf\", \"1\", \"3\", \"5\", \"9\"], "
                        "\"cartridge\": \"0\", \"value\": \"inf\", \"what\": "),
              std::string::npos)
        << json;
    EXPECT_NE(json.find(", \"settings_file\": " + json_str(ini_) + ", \"settings_file_found\": true}"),
              std::string::npos);
}

TEST_F(Settings, JsonListingExitsZero)
{
    // options_init is expected to print the listing and exit 0 by itself. std::exit(7) runs only
    // if it returned, which would fail the expected code.
    EXPECT_EXIT(
        {
            init({"prog", "--options", "--json"});
            std::exit(7);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Settings, RewriteKeepsOtherSectionsAndPutsTheSectionLast)
{
    // Trace: both [options] sections are dropped, along with the comment inside them. "# options
    // below" stays because it sits before the header. The trailing blank lines go, and all endings
    // become LF. One [options] section is written last. It holds only the non-default values, in
    // option-table order: high_fps, weapon_level kept from the file, and lives.
    spit(ini_,
         "# my settings\r\n"
         "[player1]\r\n"
         "up = key:W\r\n"
         "\r\n"
         "# options below\r\n"
         "[options]\r\n"
         "# dropped with the section\r\n"
         "lives = 3\r\n"
         "\r\n"
         "  [player2]  \r\n"
         "up = key:Up\r\n"
         "[options]\r\n"
         "weapon_level = 2\r\n"
         "\r\n\r\n");
    ASSERT_EQ(chmod(ini_.c_str(), 0640), 0);
    init({"prog"});
    ASSERT_TRUE(options_set_now("high_fps", "0144"));
    ASSERT_TRUE(options_set_now("lives", "inf"));
    ASSERT_TRUE(options_save());
    EXPECT_EQ(vt::test::read_file(ini_),
              "# my settings\n"
              "[player1]\n"
              "up = key:W\n"
              "\n"
              "# options below\n"
              "  [player2]  \n"
              "up = key:Up\n"
              "\n"
              "[options]\n"
              "# changed from the defaults (the launcher writes this section; vantorr_native --options --json "
              "lists every option)\n"
              "high_fps = 0144\n"
              "weapon_level = 2\n"
              "lives = inf\n");
    // The in-memory copy is updated together with the file.
    EXPECT_EQ(options_ini_get("options", "lives", ""), "inf");
    struct stat st {};
    ASSERT_EQ(stat(ini_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);  // the file keeps its mode

    // Back at the defaults the section goes, in the file and in memory.
    for (int i = 0; i < options_count(); ++i) ASSERT_TRUE(options_set(i, options_values(i)[0]));
    ASSERT_TRUE(options_save());
    // The blank line that separated the removed section goes too, so the file now ends at
    // player2's last line.
    EXPECT_EQ(vt::test::read_file(ini_), "# my settings\n[player1]\nup = key:W\n\n# options below\n  [player2]  \nup = key:Up\n");
    EXPECT_EQ(options_ini_get("options", "lives", "gone"), "gone");
    EXPECT_EQ(options_ini_get("player2", "up", ""), "key:Up");
    EXPECT_EQ(files(), std::vector<std::string>{"settings.ini"});
}

TEST_F(Settings, WritesANewFileAndKeepsLongLinesWhole)
{
    // No settings.ini exists yet, so options_remember_rom has to create it.
    init({"prog"});
    ASSERT_TRUE(options_remember_rom("/r/a.bin"));
    EXPECT_EQ(vt::test::read_file(ini_),
              "[rom]\n# the ROM the game plays when started without one (set when you chose it)\npath = /r/a.bin\n");
    EXPECT_EQ(options_ini_rom(), "/r/a.bin");
    EXPECT_NE(options_listing_json().find("\"settings_file_found\": true}"), std::string::npos);

    const std::string long_path(10000, 'p');
    // A 10000-character line checks that reading and rewriting are not cut at a fixed buffer
    // length. A blank line is added before the rewritten [rom].
    spit(ini_, "[player1]\nlong = " + long_path + "\n[rom]\npath = x\n");
    // Both pairs with the same key are written to the file, in the given order.
    ASSERT_TRUE(options_ini_write("rom", {{"path", "/y"}, {"path", "/z"}}, ""));
    EXPECT_EQ(vt::test::read_file(ini_), "[player1]\nlong = " + long_path + "\n\n[rom]\npath = /y\npath = /z\n");
    EXPECT_EQ(options_ini_get("rom", "path", ""), "/z");  // the later pair wins in memory

    // A line break inside a value would make lines of its own: refused.
    EXPECT_FALSE(options_ini_write("rom", {{"path", "a\n[options]\nlives = 100"}}, ""));
    EXPECT_FALSE(options_remember_rom("b\rc"));
    EXPECT_EQ(options_ini_rom(), "/r/a.bin");
    EXPECT_EQ(options_ini_get("rom", "path", ""), "/z");

    // Re-reading gives the long line back whole.
    options_reset_for_tests(dir_);
    init({"prog"});
    EXPECT_EQ(options_ini_get("player1", "long", ""), long_path);
}

TEST_F(Settings, AFailedWriteLeavesTheOldFileAsItWas)
{
    const std::string old = "[player1]\r\nup = key:W\r\n[rom]\r\npath = /old\r\n";
    spit(ini_, old);
    init({"prog"});
    const std::string big(4096, 'x');

    // The write itself fails part-way (file size limit).
    {
        // SIGXFSZ is ignored, so exceeding RLIMIT_FSIZE makes the write fail instead of killing
        // the test process. The 100-byte limit is well below the 4096-byte value.
        signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 100;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        bool ok = options_ini_write("rom", {{"path", big}}, "c");
        // The limit and signal handling are restored before any expectation, so later code is not
        // left under them.
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, SIG_DFL);
        EXPECT_FALSE(ok);
        // The old CRLF bytes, the in-memory value and the folder listing are all unchanged, so no
        // partial file survives the failure.
        EXPECT_EQ(vt::test::read_file(ini_), old);
        EXPECT_EQ(options_ini_get("rom", "path", ""), "/old");
        EXPECT_EQ(files(), std::vector<std::string>{"settings.ini"});
    }

    // The folder cannot be written to. Root writes anywhere, so the check
    // then runs in a child under another user id.
    ASSERT_EQ(chmod(ini_.c_str(), 0644), 0);
    ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
    // The file is writable but the folder is 0555. Exit 9 means setuid failed, 3 means the write
    // succeeded, 4 means the file changed, and 0 means the write was refused with the file intact.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && setuid(65534) != 0) std::exit(9);
            bool ok = options_ini_write("rom", {{"path", "/new"}}, "c");
            std::exit(ok ? 3 : vt::test::read_file(ini_) == old ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(vt::test::read_file(ini_), old);
    EXPECT_EQ(files(), std::vector<std::string>{"settings.ini"});
}

TEST_F(Settings, AReadOnlyFileIsNotReplaced)
{
    spit(ini_, "[rom]\npath = /old\n");
    ASSERT_EQ(chmod(ini_.c_str(), 0444), 0);
    // Only the file's 0444 mode blocks writing here. The write must be refused even though the
    // folder would allow the file to be replaced.
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);  // only the file's own mode stands in the way
    init({"prog"});
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && setuid(65534) != 0) std::exit(9);
            std::exit(options_remember_rom("/new") ? 3 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(vt::test::read_file(ini_), "[rom]\npath = /old\n");
}

TEST_F(Settings, ALinkedFileStaysLinked)
{
    const std::string real = dir_ + "/real.ini";
    spit(real, "[player1]\nup = key:W\n");
    // settings.ini is a symlink to real.ini. The new section must go into the target while the
    // link itself remains.
    ASSERT_EQ(symlink(real.c_str(), ini_.c_str()), 0);
    init({"prog"});
    ASSERT_TRUE(options_remember_rom("/r.bin"));
    EXPECT_TRUE(fs::is_symlink(ini_));
    EXPECT_EQ(vt::test::read_file(real), "[player1]\nup = key:W\n\n[rom]\n# the ROM the game plays when started without one (set "
                           "when you chose it)\npath = /r.bin\n");
}

}  // namespace
