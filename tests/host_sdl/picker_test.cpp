// The file pickers: test answers, and zenity then kdialog as child programs
// given exact argument vectors.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "host/sdl/host_sdl_internal.h"
#include "tests/support/host_sdl_reset.h"
#include "tests/support/saved_env.h"

namespace {

std::string read_all(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A folder standing in for PATH, holding fake picker programs that log one
// argument a line.
class HostPicker : public vt::test::HostSdlTest {
protected:
    // PATH becomes only the temporary folder, so the only pickers found are the fakes. Both test
    // answers are unset so the real picker path runs.
    void SetUp() override
    {
        HostSdlTest::SetUp();
        char tmpl[] = "/tmp/vt_picker_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        if (const char* p = std::getenv("PATH")) old_path_ = p;
        setenv("PATH", dir_.c_str(), 1);
        unsetenv("VQ_PICK_ROM_TEST");
        unsetenv("VQ_PICK_SHADER_TEST");
    }
    void TearDown() override
    {
        // PATH is restored from the saved copy, which is empty if PATH was unset.
        setenv("PATH", old_path_.c_str(), 1);
        std::system(("rm -rf '" + dir_ + "'").c_str());
        HostSdlTest::TearDown();
    }
    // body: shell lines after the argument log.
    void fake(const std::string& name, const std::string& body)
    {
        const std::string path = dir_ + "/" + name;
        std::ofstream out(path);
        out << "#!/bin/sh\n"
            << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << dir_ << "/" << name << ".args'\n"
            << "echo noise >&2\n"
            << body << "\n";
        out.close();
        chmod(path.c_str(), 0755);
    }
    std::string args(const std::string& name) { return read_all(dir_ + "/" + name + ".args"); }
    // The .args file exists only if the fake was started.
    bool ran(const std::string& name) { return access((dir_ + "/" + name + ".args").c_str(), F_OK) == 0; }

    vt::test::SavedEnv env_{"VQ_PICK_ROM_TEST", "VQ_PICK_SHADER_TEST"};
    std::string dir_;
    std::string old_path_;
};

TEST_F(HostPicker, ZenityGetsItsArgumentsAndGivesTheFirstLine)
{
    // Only the first line counts, and its trailing "\r" is dropped.
    fake("zenity", "printf '/roms/my rom.bin\\r\\nsecond\\n'");
    fake("kdialog", "echo /wrong");
    char buf[64];
    ASSERT_TRUE(pick_file(buf, sizeof buf, "*.vlr *.bin *.kes *.smd", "Vantorr - choose your ROM (USA)"));
    EXPECT_STREQ(buf, "/roms/my rom.bin");
    // The filter goes in as given, followed by a catch-all "*" filter.
    EXPECT_EQ(args("zenity"),
              "--file-selection\n--title=Vantorr - choose your ROM (USA)\n"
              "--file-filter=*.vlr *.bin *.kes *.smd\n--file-filter=*\n");
    EXPECT_FALSE(ran("kdialog"));
}

TEST_F(HostPicker, CancelInZenityDoesNotTryKdialog)
{
    fake("zenity", "exit 1");
    fake("kdialog", "echo /wrong");
    char buf[64] = "old";
    EXPECT_FALSE(pick_file(buf, sizeof buf, "*.slangp", "t"));
    // Exit 1 is taken as cancel: false, an emptied buffer, and no kdialog.
    EXPECT_STREQ(buf, "");
    EXPECT_FALSE(ran("kdialog"));
}

TEST_F(HostPicker, KdialogWhenZenityIsMissingOrFails)
{
    fake("kdialog", "echo /presets/crt.slangp");
    char buf[64];
    ASSERT_TRUE(pick_file(buf, sizeof buf, "*.slangp", "t"));
    EXPECT_STREQ(buf, "/presets/crt.slangp");
    // kdialog gets "--getopenfilename", the start folder "." and the filter as three arguments.
    EXPECT_EQ(args("kdialog"), "--getopenfilename\n.\n*.slangp\n");

    // A zenity exit code other than 1 falls back to kdialog.
    fake("zenity", "exit 5");
    ASSERT_TRUE(pick_file(buf, sizeof buf, "*.slangp", "t"));
    EXPECT_TRUE(ran("zenity"));

    fake("kdialog", "exit 0");  // an empty answer: nothing chosen
    EXPECT_FALSE(pick_file(buf, sizeof buf, "*.slangp", "t"));
}

TEST_F(HostPicker, LongAnswersAreCutToTheBuffer)
{
    fake("zenity", "echo /a/very/long/path/name.bin");
    char buf[8];
    ASSERT_TRUE(pick_file(buf, sizeof buf, "*", "t"));
    // An 8-byte buffer keeps 7 characters and the terminating NUL.
    EXPECT_STREQ(buf, "/a/very");
}

TEST_F(HostPicker, TitlesAndQuotesReachThePickerUnchanged)
{
    fake("zenity", "echo ok");
    char buf[16];
    // Shell characters in the filter and title reach the picker as literal single arguments.
    ASSERT_TRUE(pick_file(buf, sizeof buf, "*.bin; rm -rf /", "it's \"$HOME\" `id`"));
    EXPECT_EQ(args("zenity"),
              "--file-selection\n--title=it's \"$HOME\" `id`\n--file-filter=*.bin; rm -rf /\n--file-filter=*\n");
}

TEST_F(HostPicker, TestAnswersAndPrintedMessages)
{
    fake("zenity", "echo /from/zenity");
    char buf[16] = "x";
    // An empty test answer means nothing was chosen, and the buffer is emptied.
    setenv("VQ_PICK_ROM_TEST", "", 1);
    EXPECT_FALSE(host_pick_rom(buf, sizeof buf));
    EXPECT_STREQ(buf, "");
    setenv("VQ_PICK_ROM_TEST", "/a/rom/that/is/long.bin", 1);
    host_messages_print(true);
    EXPECT_TRUE(host_pick_rom(buf, sizeof buf));
    // The test answer is cut to 15 characters to fit the 16-byte buffer.
    EXPECT_STREQ(buf, "/a/rom/that/is/");
    setenv("VQ_PICK_SHADER_TEST", "/s.slangp", 1);
    EXPECT_TRUE(host_pick_shader(buf, sizeof buf));
    EXPECT_STREQ(buf, "/s.slangp");
    unsetenv("VQ_PICK_ROM_TEST");
    // With messages printed and no test answer, false comes back without starting a picker.
    EXPECT_FALSE(host_pick_rom(buf, sizeof buf));  // messages printed: no picker
    EXPECT_FALSE(ran("zenity"));
    host_messages_print(false);
}

}  // namespace
