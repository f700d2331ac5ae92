/*
 * Checks the crash report from start to finish. crash_report_install hooks qz::fatal through
 * g_fatal_hook, and crash_log_frame records each frame's pad values. crash_report_write turns that
 * log into one folder under the base's crash-reports, holding report.txt and a replayable
 * inputs.input. Only the first write of a run makes a folder. Each test gets its own temporary
 * base; the option, crash-log and crash-report state are reset to it before the test runs, and the
 * stop line and box text are read from captured standard error.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "host/config/options.h"
#include "host/input/input_log.h"
#include "host/input/input_script.h"
#include "host/run/crash_report.h"
#include "host/sdl/host_sdl.h"
#include "runtime/flow.h"
#include "tests/support/rom_builder.h"

namespace fs = std::filesystem;

namespace {

class CrashReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep separate tests and processes from sharing a base. The
        // folder is removed first, so reports() sees only this test's reports.
        dir = fs::temp_directory_path() / ("vt_crash_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        base = dir.string() + "/";
        // A leftover VQ_CRASH_TEST would plant a stop in tests that do not expect one.
        unsetenv("VQ_CRASH_TEST");
        options_reset_for_tests(base);
        crash_log_reset_for_tests(base);
        crash_report_reset_for_tests(base);
        host_messages_print(true);
    }
    void TearDown() override
    {
        // Clearing the hook keeps a later qz::fatal from running on_fatal against this test's
        // removed folder.
        qz::g_fatal_hook = nullptr;
        host_messages_print(false);
        fs::remove_all(dir);
    }
    std::vector<fs::path> reports()
    {
        std::vector<fs::path> out;
        if (fs::exists(dir / "crash-reports"))
            for (const auto& e : fs::directory_iterator(dir / "crash-reports")) out.push_back(e.path());
        return out;
    }
    fs::path dir;
    std::string base;
};

TEST_F(CrashReport, WritesOneReportWithItsPartsAndReplayableInputs)
{
    crash_report_install("/some/folder/game.bin", false);
    EXPECT_EQ(qz::g_fatal_hook, &on_fatal);
    // Five frames of 0x010 and then three of 0x080 with 0x001 make eight frames. The inputs log
    // shows them as two PADS lines, each followed by a WAIT with its run length.
    for (int i = 0; i < 5; ++i) crash_log_frame(0x010, 0);
    for (int i = 0; i < 3; ++i) crash_log_frame(0x080, 0x001);

    testing::internal::CaptureStderr();
    const std::string folder = crash_report_write("first stop");
    // A second stop in the same run writes nothing and returns an empty string, so the captured
    // output holds only the first stop's line.
    EXPECT_EQ(crash_report_write("second stop"), "");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[native] stopped: first stop; report in " + folder + "\n");
    ASSERT_EQ(reports().size(), 1u);

    const std::string first = crash_log_first_options();
    // The replay benchmark is the logged frame count plus 600, so 8 frames give 608. The options
    // are the ones logged first, quoted as one shell word.
    const std::string replay = "vantorr_native game.bin --benchmark 608 --input-script inputs.input --options " +
                               shell_word(first);
    const std::string report = vt::test::read_file(fs::path(folder) / "report.txt");
    const std::string want = "Vantorr (native port, 0.1.0) stopped.\n\nWhy:      first stop\n"
                             "Frame:    8 frames since power-on\nOptions:  " +
                             options_cli() + " (at the stop)\nStarted:  " + first +
                             "\nInputs:   inputs.input\n\n\"no C for code address\" means the game reached code the "
                             "port has not translated yet:\nplease send this folder with the issue. The replay plays "
                             "the same session on the\nsame build, from the folder holding the runner:\n  " +
                             replay + "\n";
    EXPECT_EQ(report, want);

    const fs::path inputs = fs::path(folder) / "inputs.input";
    const std::string log = vt::test::read_file(inputs);
    EXPECT_NE(log.find("# replay: " + replay + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("PADS 010 000\nWAIT 5\nPADS 080 001\nWAIT 3\n"), std::string::npos) << log;
    // The log, # replay line included, must load back as an input script.
    EXPECT_TRUE(ns_load(inputs.c_str()));
}

TEST_F(CrashReport, UnwritableFolderStillReportsAndSaysSoInTheBox)
{
    // Both bases point where nothing can be written, yet the write still returns the folder it
    // meant to use.
    crash_log_reset_for_tests("/nonexistent-crash-dir/");
    crash_report_reset_for_tests("/nonexistent-crash-dir/");
    crash_report_install(nullptr, true);
    testing::internal::CaptureStderr();
    const std::string folder = crash_report_write("boom");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(folder.rfind("/nonexistent-crash-dir/crash-reports/", 0), 0u);
    EXPECT_NE(err.find("[native] stopped: boom; report in " + folder + "\n"), std::string::npos) << err;
    EXPECT_NE(err.find("The game stopped:\nboom\n\nThe report could not be written to\n" + folder), std::string::npos)
        << err;
    EXPECT_EQ(err.find("were saved"), std::string::npos);
    // With no ROM path the command names ROM, and with no frames logged the benchmark is 600.
    EXPECT_EQ(crash_report_replay_command(),
              "vantorr_native ROM --benchmark 600 --input-script inputs.input --options " +
                  shell_word(crash_log_first_options()));
}

TEST_F(CrashReport, PlayedRunShowsTheSavedBox)
{
    crash_report_install("g.bin", true);
    testing::internal::CaptureStderr();
    const std::string folder = crash_report_write("why");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("The game stopped:\nwhy\n\nA report and the session's inputs were saved in\n" + folder),
              std::string::npos)
        << err;
}

TEST_F(CrashReport, PlantedStopAtFrame120)
{
    setenv("VQ_CRASH_TEST", "120", 1);
    crash_report_install("game.bin", true);
    crash_test_frame(119);  // not yet
    // Inside the child, 119 logged frames and a current C function of 0x1234 become the frame
    // count, the $001234 in Why, and benchmark 719 (119 + 600); the child exits with code 5.
    EXPECT_EXIT(
        {
            for (int i = 0; i < 119; ++i) crash_log_frame(0x001, 0);
            qz::g_fn_current = 0x1234;
            crash_test_frame(120);
        },
        ::testing::ExitedWithCode(5), "\\[native\\] crash test at frame 120 \\(VQ_CRASH_TEST\\)\n");
    const auto found = reports();
    ASSERT_EQ(found.size(), 1u);
    const std::string report = vt::test::read_file(found[0] / "report.txt");
    EXPECT_NE(report.find("Why:      crash test at frame 120 (VQ_CRASH_TEST) (C function $001234)\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Frame:    119 frames since power-on\n"), std::string::npos);
    EXPECT_NE(report.find("--benchmark 719 --input-script inputs.input"), std::string::npos);
    EXPECT_TRUE(ns_load((found[0] / "inputs.input").c_str()));
}

TEST_F(CrashReport, FatalRunsTheHookOnce)
{
    crash_report_install("game.bin", false);
    // The hook writes the report and exits with code 5, and exactly one report results.
    EXPECT_EXIT(qz::fatal("first"), ::testing::ExitedWithCode(5), "\\[native\\] stopped: first \\(C function");
    EXPECT_EQ(reports().size(), 1u);
}

}  // namespace
