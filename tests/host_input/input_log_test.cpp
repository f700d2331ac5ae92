/*
 * These tests cover the session input log. crash_log_frame groups repeated pad pairs into runs. A
 * run is closed into "PADS p1 p2" and "WAIT n" lines only when the pads change, an option line
 * arrives, or the log is written. The copy and position buffers begin with a LogPosition record,
 * and crash_log_back_to and crash_log_paste use it to move the log back or restore it. Writing the
 * log, recording to a file at exit and crash_log_finish all emit the same header, and the replay
 * command they add is quoted for sh. Each test resets the options and points the log at its own
 * folder.
 */
#include "host/input/input_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/config/options.h"

namespace {

// The two header lines that every written log begins with, checked byte for byte.
const char k_header[] =
    "# The pads of a played session from power-on, one PADS per change (P1 P2, KPAD_* bits),\n"
    "# held for WAIT frames; OPTION lines are the F9/F10 changes where they happened.\n";

// Skips the LogPosition record at the front of the copy, then splits the rest on 0x0A. Text after
// the last newline is dropped, so only completed lines come back.
std::vector<std::string> log_lines()
{
    std::vector<std::uint8_t> copy;
    crash_log_copy(copy);
    std::vector<std::string> out;
    std::string cur;
    for (std::size_t i = sizeof(LogPosition); i < copy.size(); ++i) {
        if (copy[i] == 0x0A) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += char(copy[i]);
        }
    }
    return out;
}

// The position buffer is expected to be exactly 32 bytes. memcpy copies it into the struct without
// relying on the vector's alignment.
LogPosition position()
{
    std::vector<std::uint8_t> bytes;
    crash_log_position(bytes);
    EXPECT_EQ(bytes.size(), 32u);
    LogPosition p{};
    std::memcpy(&p, bytes.data(), sizeof p);
    return p;
}

std::string read_file(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

class InputLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Threadsafe death tests re-run the test binary for each EXPECT_EXIT. The folder is named
        // after the current test so that tests do not share files.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        dir = ::testing::TempDir() + "input_log_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        options_reset_for_tests("");
        crash_log_reset_for_tests(dir);
    }
    std::string dir;
};

TEST_F(InputLog, FramesAreLoggedAsRuns)
{
    // 100 identical frames form one open run, so no line exists yet.
    for (int i = 0; i < 100; ++i) crash_log_frame(0x080, 0);
    EXPECT_TRUE(log_lines().empty());  // still an open run
    LogPosition p = position();
    EXPECT_EQ(p.lines, 0u);
    EXPECT_EQ(p.run_n, 100u);
    EXPECT_EQ(p.frames, 100u);
    EXPECT_EQ(p.run_p1, 0x080);

    // A change of pads closes the run. Pads are written as three hex digits and the wait as a
    // decimal count.
    crash_log_frame(0x0FF, 0xFFF);
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"PADS 080 000", "WAIT 100"}));
    for (int i = 0; i < 4; ++i) crash_log_frame(0x0FF, 0xFFF);
    // The run of 1 + 4 frames is closed with WAIT 5 before the OPTION line. The identical frame
    // after it starts a new run.
    crash_log_option("widescreen", "16:9");  // splits the run
    crash_log_frame(0x0FF, 0xFFF);
    crash_log_frame(0x001, 0x1);

    const std::string path = dir + "session.input";
    EXPECT_EQ(write_log(path, ""), path);
    const std::vector<std::string> want = {"PADS 080 000", "WAIT 100",     "PADS 0FF FFF",
                                           "WAIT 5",       "OPTION widescreen 16:9", "PADS 0FF FFF",
                                           "WAIT 1",       "PADS 001 001", "WAIT 1"};
    EXPECT_EQ(log_lines(), want);
    std::string text = k_header;
    for (const std::string& l : want) text += l + "\n";
    EXPECT_EQ(read_file(path), text);
    // 100 + 1 + 4 + 1 + 1 = 107 frames in all.
    EXPECT_EQ(crash_log_frames(), 107u);

    EXPECT_EQ(write_log(dir + "no/such/folder/x.input", "cmd"), "");
}

TEST_F(InputLog, BackToAndPasteMoveTheLog)
{
    crash_log_frame(1, 2);
    crash_log_frame(1, 2);
    std::vector<std::uint8_t> early;
    crash_log_position(early);  // before any line: an open run of 2
    crash_log_frame(3, 4);
    ASSERT_TRUE(options_set_now("lives", "5"));
    crash_log_option("lives", "5");
    crash_log_frame(3, 4);
    std::vector<std::uint8_t> copy;
    crash_log_copy(copy);
    const std::vector<std::string> full = log_lines();
    // The five lines are: PADS 001 002, WAIT 2, PADS 003 004, WAIT 1 (closed by the option), and
    // OPTION lives 5. The last single frame is still an open run.
    ASSERT_EQ(full.size(), 5u);

    // Malformed positions change nothing.
    crash_log_back_to(early.data(), 31);
    LogPosition ahead{};
    ahead.lines = 99;
    crash_log_back_to(reinterpret_cast<const std::uint8_t*>(&ahead), sizeof ahead);
    EXPECT_EQ(log_lines(), full);

    // Going back cuts the log to the saved line count and restores the open run of two (1, 2)
    // frames.
    crash_log_back_to(early.data(), early.size());
    EXPECT_TRUE(log_lines().empty());
    LogPosition p = position();
    EXPECT_EQ(p.run_n, 2u);
    EXPECT_EQ(p.frames, 2u);
    EXPECT_EQ(p.run_p1, 1);
    EXPECT_EQ(p.run_p2, 2);

    // A copy of 20 bytes is ignored; the full copy restores lines and run.
    crash_log_paste(std::vector<std::uint8_t>(copy.begin(), copy.begin() + 20));
    EXPECT_TRUE(log_lines().empty());
    crash_log_paste(copy);
    EXPECT_EQ(log_lines(), full);
    std::vector<std::uint8_t> again;
    crash_log_copy(again);
    // Copy, paste and copy again give identical bytes.
    EXPECT_EQ(again, copy);
}

TEST_F(InputLog, MovingBackAcrossAnOptionChangeResyncsIt)
{
    crash_log_set_start("rom.bin", options_cli());
    crash_log_frame(0, 0);
    std::vector<std::uint8_t> before;
    crash_log_position(before);
    ASSERT_TRUE(options_set_now("widescreen", "16:9"));
    crash_log_option("widescreen", "16:9");
    crash_log_frame(0, 0);
    crash_log_back_to(before.data(), before.size());
    // The toggle's line went; the option is still 16:9, so a line says so.
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"PADS 000 000", "WAIT 1", "OPTION widescreen 16:9"}));
    // Nothing more to say once the log agrees.
    options_resync();
    EXPECT_EQ(log_lines().size(), 3u);
    // Without start options nothing is expected, so nothing is logged.
    crash_log_reset_for_tests(dir);
    options_resync();
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(InputLog, OptionsCliFollowsTheJsonAndUndoesItsEscapes)
{
    const std::string cli = options_cli();
    // The pairs come in option-table order, joined by commas.
    EXPECT_EQ(cli.rfind("widescreen=0,high_fps=0,", 0), 0u) << cli;
    EXPECT_NE(cli.find(",shader_preset="), std::string::npos);
    ASSERT_TRUE(options_set_now("shader_preset", "a \"b\\c\tq.slangp"));
    EXPECT_EQ(parse_kv(options_cli())["shader_preset"], "a \"b\\c\tq.slangp");
    EXPECT_EQ(parse_kv(options_cli()).size(), 11u);

    // Trace: pieces without '=' ("junk", and the empty one) are skipped. The first '=' splits, so
    // b gets "2=3". The later a=4 replaces a=1, and "=x" gives an empty key.
    const auto kv = parse_kv("a=1,b=2=3,junk,,a=4,=x");
    EXPECT_EQ(kv, (std::map<std::string, std::string>{{"", "x"}, {"a", "4"}, {"b", "2=3"}}));
    EXPECT_TRUE(parse_kv("").empty());
}

// What sh makes of the word, as one argument.
std::string through_shell(const std::string& word)
{
    int fds[2];
    if (pipe(fds) != 0) return "<pipe>";
    const pid_t pid = fork();
    if (pid == 0) {
        // printf %s prints its arguments with nothing between them. If the shell splits the word,
        // blanks disappear and the comparison fails.
        dup2(fds[1], 1);
        close(fds[0]);
        const std::string cmd = "printf %s " + word;
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. 127 is the usual exit code for a command that cannot run.
        _exit(127);
    }
    // The parent closes its write end so that read sees end of file once the child exits.
    close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, std::size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

TEST_F(InputLog, ReplayCommandQuotesWhatTheShellWouldRead)
{
    EXPECT_EQ(shell_word("vantorr-usa_1.0+fix/a=b,c:d.bin"), "vantorr-usa_1.0+fix/a=b,c:d.bin");
    // Quoted text goes inside single quotes, and a single quote becomes '\''.
    EXPECT_EQ(shell_word("it's here.bin"), "'it'\\''s here.bin'");
    EXPECT_EQ(shell_word(""), "''");

    const std::string canary = dir + "pwned";
    const std::string hostile = "x$(touch " + canary + ")`touch " + canary + "`\"'; touch " + canary + " #.bin";
    for (const std::string& text : {hostile, std::string("two  blanks\tand\nline.bin"), std::string("plain.bin")}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(through_shell(shell_word(text)), text);
    }
    EXPECT_FALSE(std::filesystem::exists(canary));

    crash_log_set_start(hostile, "lives=3,widescreen=0");
    crash_log_record((dir + "my take.input").c_str());
    for (int i = 0; i < 7; ++i) crash_log_frame(0, 0);
    // The record path is shown by its file name only, quoted because of the blank. 7 is the number
    // of frames so far.
    EXPECT_EQ(crash_log_replay_command(), "vantorr_native " + shell_word(hostile) +
                                              " --benchmark 7 --input-script 'my take.input' --options "
                                              "lives=3,widescreen=0");
    crash_log_set_start("vantorr.bin", "lives=3");
    // Changing the start keeps the frame count and record path. Only the ROM word and the options
    // change.
    EXPECT_EQ(crash_log_replay_command(),
              "vantorr_native vantorr.bin --benchmark 7 --input-script 'my take.input' --options lives=3");
    crash_log_reset_for_tests(dir);
}

TEST_F(InputLog, ReplayLineWithALineBreakStaysAComment)
{
    crash_log_frame(0x80, 0);
    const std::string path = dir + "x.input";
    ASSERT_EQ(write_log(path, "vantorr_native 'a\nb.bin'"), path);
    // Each line of a multi-line replay command gets its own "# " prefix, so the second part stays
    // a comment.
    EXPECT_EQ(read_file(path), std::string(k_header) + "# replay: vantorr_native 'a\n# b.bin'\nPADS 080 000\nWAIT 1\n");
}

TEST_F(InputLog, RecordingIsWrittenAtExit)
{
    const std::string path = dir + "take.input";
    // The file is written and the message printed only when the process exits. The three frames
    // form runs of 2 and 1.
    EXPECT_EXIT(
        {
            crash_log_set_start("vantorr.bin", "lives=3");
            crash_log_record(path.c_str());
            crash_log_frame(0x80, 0);
            crash_log_frame(0x80, 0);
            crash_log_frame(0, 0x10);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "\\[native\\] 3 frames of inputs in .*take\\.input");
    EXPECT_EQ(read_file(path), std::string(k_header) +
                                   "# replay: vantorr_native vantorr.bin --benchmark 3 --input-script "
                                   "take.input --options lives=3\n"
                                   "PADS 080 000\nWAIT 2\nPADS 000 010\nWAIT 1\n");
}

TEST_F(InputLog, SessionRecordingGoesToRecordingsBesideTheProgram)
{
    // Picks recordings/<timestamp>.input under the log folder and creates that folder.
    crash_log_record_session();
    const std::string rec = crash_log_record_path();
    ASSERT_EQ(rec.rfind(dir + "recordings/", 0), 0u) << rec;
    // Adding 11 skips "recordings/".
    const std::string name = rec.substr(dir.size() + 11);
    EXPECT_EQ(name.size(), 15u + 6u) << name;  // YYYYmmdd-HHMMSS.input
    EXPECT_EQ(name[8], '-');
    EXPECT_EQ(name.substr(15), ".input");
    EXPECT_TRUE(std::filesystem::is_directory(dir + "recordings"));
    crash_log_reset_for_tests(dir);

    // A folder that cannot be made: the exit says so and the program goes on.
    EXPECT_EXIT(
        {
            crash_log_reset_for_tests("/nonexistent/vt-input/");
            crash_log_record_session();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "\\[native\\] cannot write /nonexistent/vt-input/recordings/");
    // A null path clears the recording target.
    crash_log_record(nullptr);
    EXPECT_EQ(crash_log_record_path(), "");
}

TEST_F(InputLog, FinishWritesToVqInputLog)
{
    const std::string path = dir + "bench.input";
    crash_log_option("lives", "5");
    // crash_log_finish writes to the path in VQ_INPUT_LOG. A path that cannot be written produces
    // no stderr output, as the empty capture shows.
    setenv("VQ_INPUT_LOG", path.c_str(), 1);
    ::testing::internal::CaptureStderr();
    crash_log_finish();
    setenv("VQ_INPUT_LOG", (dir + "no/such/dir/x").c_str(), 1);
    crash_log_finish();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    unsetenv("VQ_INPUT_LOG");
    EXPECT_EQ(read_file(path), std::string(k_header) + "OPTION lives 5\n");
}

}  // namespace
