// The program end to end: the command line, the ROM in every dump form, the
// switch checks after the ROM is accepted, and benchmark runs of the test
// game. The program runs from a copy in a fresh folder (its settings.ini,
// recordings and ROM search are beside it).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/run/runner.h"
#include "tests/host_run/synthetic_rom.h"
#include "tests/host_sdl/shot_check.h"
#include "tests/program/program_fixture.h"
#include "tests/program/program_rom.h"
#include "tests/support/rom_builder.h"
#include "tests/support/spawn_output.h"
#include "tests/support/xvfb.h"

extern char** environ;

namespace fs = std::filesystem;

using vt::test::Program;
using vt::test::Result;

namespace {

// The exact usage text expected on error output; one test compares the whole error output against
// it, so any change to the program's usage wording must be mirrored here.
const char k_usage[] =
    "usage: vantorr_native ROM [--benchmark N] [--input-script F] [--no-render] [--hash-frames K] "
    "[--branch-plan F] [--options K=V,...] [--record-inputs F] [--present-log F] [--flip N] "
    "[--game-rows] [--hash-centre] [--render-from F] [--audio-hash] [--suppress-sfx] [--launcher | "
    "--no-launcher] [--no-messagebox]\n"
    "       vantorr_native --options --json\n"
    "  (played without ROM: settings.ini's [rom] path, the ROM beside the program, or a file picker)\n";

}  // namespace

// Two plain arguments are refused with status 2 and nothing but the usage, even with
// VQ_REWIND_SELFTEST set, so argument checking runs before that self-test.
TEST_F(Program, TwoPlainArgumentsGiveTheUsageBeforeAnySelfTest)
{
    Result r = run({"a.bin", "b.bin"}, {"VQ_REWIND_SELFTEST=1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, k_usage);
}

TEST_F(Program, BenchmarkRunsTheTestGame)
{
    // The frame count is given in hex: 0x10 is read as 16, as the [DONE] line and the report's
    // frames field confirm.
    Result r = run({rom_, "--benchmark", "0x10", "--no-render"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("[DONE] 16 frames completed\n"), std::string::npos) << r.err;
    // The benchmark report must begin the output, as one line starting with this JSON prefix;
    // seconds varies, so only the fixed fields around it are matched.
    EXPECT_EQ(r.out.rfind("TRELLANO_BENCHMARK {\"game\":\"VANTORRID\",\"frames\":16,\"seconds\":", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\"requested_frames\":16,\"complete\":true,\"runner\":\"native\"}\n"),
              std::string::npos);

    // A script's EXIT in frame 5 of 100 ends the run with its code, without
    // the report lines.
    std::ofstream(dir_ + "/exit.txt") << "WAIT 4\nEXIT 7\n";
    r = run({rom_, "--benchmark", "100", "--input-script", dir_ + "/exit.txt"});
    EXPECT_EQ(r.status, 7) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("[DONE]"), std::string::npos);
    // The exit announces its code on error output, the only trace of the script ending besides the
    // status.
    EXPECT_NE(r.err.find("[input_script] exiting per script directive (code=7)"), std::string::npos) << r.err;
}

// Counts occurrences of what in text; each search restarts one character after the last hit, so
// overlapping matches count too, e.g. "aa" in "aaa" gives 2.
std::size_t count_of(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

TEST_F(Program, BenchmarkReportsItsCountersAtExit)
{
    // An entry ending in '=' removes the variable, so an inherited QZORB_STACK_LOW does not reach
    // the program and the counters line can be compared against fixed values.
    Result r = run({rom_, "--benchmark", "3", "--no-render"}, {"QZORB_STACK_LOW="});
    EXPECT_EQ(r.status, 0) << r.err;
    // With three frames sync_points is 3, one per frame, while the other counters shown stay at
    // zero for the test game.
    EXPECT_NE(r.err.find("[qzorb] counters {\"dispatch_misses\": 0, \"interp_instructions\": 0, \"stub_hits\": 0, "
                         "\"sync_points\": 3, \"a7_min\": null, \"stack_low\": 16777036, \"exported\": {"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("\n[qzorb] options {"), std::string::npos);
    EXPECT_NE(r.err.find("\n[qzorb] enhance {\"gameplay_frames\": 0"), std::string::npos) << r.err;
    // The counters come after the [DONE] line (they are an exit handler).
    EXPECT_LT(r.err.find("[DONE]"), r.err.find("[qzorb] counters"));

    // A sync log that cannot be opened stops the run before power-on.
    r = run({rom_, "--benchmark", "3"}, {"QZORB_SYNC_CSV=" + dir_ + "/no/such/dir/s.csv"});
    // Status 2, the same as for bad arguments, marks the refusal.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("[qzorb] cannot open QZORB_SYNC_CSV " + dir_ + "/no/such/dir/s.csv\n"), std::string::npos);
}

TEST_F(Program, ExtraColumnsBelongToTheFrameOfTheirSyncPoint)
{
    const std::string csv = dir_ + "/sync.csv", present = dir_ + "/present.csv";
    // Rendering starts at frame 3, so of the four sync rows only rows 3 and 4 carry a framebuffer
    // hash.
    Result r = run({rom_, "--benchmark", "4", "--game-rows", "--hash-centre", "--render-from", "3", "--present-log",
                    present},
                   {"QZORB_SYNC_CSV=" + csv});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = vt::test::lines_of(vt::test::read_file(csv));
    // One header line plus one row per benchmark frame: 1 + 4 = 5.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], "sync,frame,ram_crc32,vram_crc32,cram_crc32,vsram_crc32,z80_crc32,scene,game_crc32,gameplay,"
                       "fb_centre");
    for (std::size_t i = 1; i <= 4; ++i) {
        // The last column is fb_centre, taken after the final comma.
        const std::string last = rows[i].substr(rows[i].rfind(',') + 1);
        EXPECT_EQ(last.size(), i < 3 ? 0u : 16u) << rows[i];  // frames 1-2 were not rendered
        // Ten commas means every row keeps all 11 header columns, even when fb_centre is empty.
        EXPECT_EQ(std::count(rows[i].begin(), rows[i].end(), ','), 10) << rows[i];
    }
    // The present log: one whole row a frame, hashed once rendered.
    const std::vector<std::string> pres = vt::test::lines_of(vt::test::read_file(present));
    ASSERT_EQ(pres.size(), 5u);
    EXPECT_EQ(pres[0], "sync,t_us,whole,gameplay,fb_fnv1a64");
    // Frame 1 is logged at an exact t_us of 16688.2 and, being unrendered, ends with an empty hash
    // column.
    EXPECT_EQ(pres[1], "1,16688.2,1,0,");
    EXPECT_EQ(pres[3].rfind("3,50064.5,1,0,", 0), 0u) << pres[3];
    // Frame 3 is rendered, so the prefix is followed by a 16-character hash.
    EXPECT_EQ(pres[3].size(), std::string("3,50064.5,1,0,").size() + 16);
}

TEST_F(Program, HighRateSelfTestsFindNoFrameDiffering)
{
    Result r = run({rom_, "--benchmark", "8", "--options", "high_fps=120"}, {"HF_SELFTEST=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string first = "[hf] selftest: ";
    const std::size_t at = r.err.find(first);
    ASSERT_NE(at, std::string::npos) << r.err;
    // The block is read from its first line on: redraw count, in-between check, tags and host
    // table lines, in that order.
    const std::vector<std::string> lines = vt::test::lines_of(r.err.substr(at));
    ASSERT_GE(lines.size(), 4u);
    // The count leads the first line right after the prefix; stoull stops at the following space.
    const unsigned long long redrawn = std::stoull(lines[0].substr(first.size()));
    EXPECT_GT(redrawn, 0u) << lines[0];
    EXPECT_NE(lines[0].find(" frames redrawn, 0 differ from R_k; sprites unowned "), std::string::npos) << lines[0];
    // The in-between check must cover exactly as many frames as were redrawn.
    EXPECT_EQ(lines[1], first + std::to_string(redrawn) +
                            " frames in between drawn line by line, 0 differ from the copied-line draw");
    EXPECT_EQ(lines[2].rfind("[hf] tags: unowned nodes ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("[hf] host table: displays ", 0), 0u) << lines[3];
}

TEST_F(Program, CrashReportOfAPlayedRunReplaysTheSameFrames)
{
    // Gives the played session real button input to record before the crash at frame 120.
    std::ofstream(dir_ + "/play.txt") << "WAIT 10\nHOLD RIGHT\nWAIT 30\nPRESS B 20\nWAIT 40\nRELEASE\n";
    Result r = run({rom_}, {"VQ_PLAY_SCRIPT=" + dir_ + "/play.txt", "VQ_CRASH_TEST=120",
                            "QZORB_SYNC_CSV=" + dir_ + "/played.csv"});
    // Status 5 ends the run forced to crash by VQ_CRASH_TEST at frame 120.
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_NE(r.err.find("[native] crash test at frame 120 (VQ_CRASH_TEST)"), std::string::npos) << r.err;
    std::vector<fs::path> folders;
    for (const auto& e : fs::directory_iterator(dir_ + "/crash-reports")) folders.push_back(e.path());
    // Exactly one report folder is expected for the single crash.
    ASSERT_EQ(folders.size(), 1u) << r.err;
    const std::string report = vt::test::read_file((folders[0] / "report.txt").string());
    // The report must name the reason, a count of 119 frames, the options, a start time, and a
    // replay command that benchmarks 719 frames from inputs.input.
    for (const char* part : {"Why:      crash test at frame 120", "Frame:    119 frames since power-on", "Options:  ",
                             "Started:  ", "Inputs:   inputs.input", "from the folder holding the runner:\n",
                             " --benchmark 719 --input-script inputs.input --options "})
        EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;

    // The replay, as the report gives it, plays the same frames.
    r = run({rom_, "--benchmark", "719", "--no-render", "--input-script", (folders[0] / "inputs.input").string()},
            {"QZORB_SYNC_CSV=" + dir_ + "/replay.csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> played = vt::test::lines_of(vt::test::read_file(dir_ + "/played.csv"));
    const std::vector<std::string> replay = vt::test::lines_of(vt::test::read_file(dir_ + "/replay.csv"));
    ASSERT_EQ(played.size(), 120u);  // the header and 119 frames
    // The replay logs a header and 719 frames, 720 lines.
    ASSERT_EQ(replay.size(), 720u);
    // The played log's 120 lines must equal the replay's first 120: the header and frames 1-119
    // match exactly.
    EXPECT_EQ(played, std::vector<std::string>(replay.begin(), replay.begin() + 120));
}

TEST_F(Program, BenchmarkCapturesItsRenderedFrames)
{
    const std::string video = dir_ + "/run.mkv";
    // VQ_CAPTURE_W asks for a capture 400 wide; the probe below expects width 400 and height 224.
    Result r = run({rom_, "--benchmark", "7", "--render-from", "3"}, {"VQ_CAPTURE=" + video, "VQ_CAPTURE_W=400"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Frames 3 through 7 are rendered, 7 - 3 + 1 = 5, so five frames are captured.
    EXPECT_NE(r.err.find("[capture] 5 frames written\n"), std::string::npos) << r.err;
    EXPECT_EQ(vt::test::probe_video(video), "ffv1,400,224,5\n");
}

TEST_F(Program, BranchPlanRunsBranchesFromOneSaveAndPutsTheRunBack)
{
    std::ofstream(dir_ + "/main.txt") << "PADS 80\nWAIT 3\nPADS 0\n";
    std::ofstream(dir_ + "/right jump.txt") << "HOLD RIGHT\n";
    // Plan lines are frame, frame count, tag and script path; the comment line, blank line and
    // CRLF ending must be tolerated, and the path holds a space.
    std::ofstream(dir_ + "/plan.txt") << "# two branches from frame 4, one of none, one too late\n"
                                      << "4 3 right " << dir_ << "/right jump.txt\n"
                                      << "\n4 0 none " << dir_ << "/main.txt\r\n"
                                      << "50 5 late " << dir_ << "/main.txt\n";
    const std::string csv = dir_ + "/sync.csv";
    Result r = run({rom_, "--benchmark", "10", "--no-render", "--input-script", dir_ + "/main.txt",
                    "--branch-plan", dir_ + "/plan.txt"},
                   {"QZORB_SYNC_CSV=" + csv});
    ASSERT_EQ(r.status, 0) << r.err;
    // All three plan lines are counted, the late one at frame 50 included.
    EXPECT_NE(r.err.find("[branch] 3 branches from " + dir_ + "/plan.txt\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[branch] right from frame 4, 3 frames\n"), std::string::npos);
    EXPECT_NE(r.err.find("[branch] none from frame 4, 0 frames\n"), std::string::npos);
    // Frame 50 lies beyond the 10-frame run, so the late branch never runs or announces itself.
    EXPECT_EQ(r.err.find("[branch] late"), std::string::npos);
    EXPECT_NE(r.out.find("TRELLANO_BRANCH {\"tag\": \"right\", \"at\": 4, \"frames\": 3, \"complete\": true, "
                         "\"seconds\": "),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("TRELLANO_BRANCH {\"tag\": \"none\", \"at\": 4, \"frames\": 0, \"complete\": true, "),
              std::string::npos);
    EXPECT_NE(r.out.find(", \"enhance\": {"), std::string::npos);
    EXPECT_NE(r.out.find("\"requested_frames\":10,\"complete\":true"), std::string::npos) << r.out;

    const std::string log = vt::test::read_file(csv);
    // One save at frame 4 serves both branches: each ends and restores once, giving one #save and
    // two #restore lines.
    EXPECT_EQ(count_of(log, "#save 4 0 0\n"), 1u) << log;
    EXPECT_EQ(count_of(log, "#end right 0 0\n"), 1u);
    EXPECT_EQ(count_of(log, "#end none 0 0\n"), 1u);
    EXPECT_EQ(count_of(log, "#restore 4 0 0\n"), 2u);
    // The branch ran frames 5-7; the main run then went on from frame 4 as
    // if nothing had happened: its rows are those of a run without a plan.
    Result plain = run({rom_, "--benchmark", "10", "--no-render", "--input-script", dir_ + "/main.txt"},
                       {"QZORB_SYNC_CSV=" + dir_ + "/plain.csv"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::vector<std::string> main_rows = vt::test::lines_of(log);
    const std::vector<std::string> plain_rows = vt::test::lines_of(vt::test::read_file(dir_ + "/plain.csv"));
    // Header, rows 1-4, the save comment, the branch's rows 5-7, its end and
    // restore, the empty branch's end and restore, then rows 5-10 again: the
    // machine put back, they are those of the run without a plan.
    ASSERT_EQ(main_rows.size(), 19u) << log;
    ASSERT_EQ(plain_rows.size(), 11u);
    // The header and rows for frames 1-4 come before any branch and match the plain run.
    EXPECT_EQ(std::vector<std::string>(main_rows.begin(), main_rows.begin() + 5),
              std::vector<std::string>(plain_rows.begin(), plain_rows.begin() + 5));
    // main_rows[6] is the branch's first row, frame 5, set against the plain run's frame-5 row.
    EXPECT_NE(main_rows[6], plain_rows[5]);  // the branch held RIGHT
    // From index 13 on, the six rows for frames 5-10 must equal the plain run's rows 5-10.
    EXPECT_EQ(std::vector<std::string>(main_rows.begin() + 13, main_rows.end()),
              std::vector<std::string>(plain_rows.begin() + 5, plain_rows.end()));
}

TEST_F(Program, BranchPlanRefusals)
{
    std::ofstream(dir_ + "/main.txt") << "WAIT 1\n";
    std::ofstream(dir_ + "/writes.txt") << "WRITE_RAM8 FF1000 01\n";
    // Each case writes a plan and expects status 2, the given message and no benchmark report.
    struct Case {
        std::string plan;
        std::string message;
        // The last case leaves out --input-script to reach the check that a plan needs both
        // --benchmark and --input-script.
        bool with_script = true;
    } cases[] = {
        {"2 3 w " + dir_ + "/writes.txt\n", "[branch] " + dir_ + "/writes.txt: not an input-only script\n"},
        {"2 x t a.txt\n", "[branch] " + dir_ + "/plan.txt: bad line: 2 x t a.txt\n"},
        {"5 1 a a.txt\n3 1 b b.txt\n",
         "[branch] " + dir_ + "/plan.txt: no script, or a line before the previous one's frame: 3 1 b b.txt\n"},
        {"5 1 t\n", "[branch] " + dir_ + "/plan.txt: no script, or a line before the previous one's frame: 5 1 t\n"},
        {"", "--branch-plan needs --benchmark N and --input-script\n", false},
    };
    for (const Case& c : cases) {
        std::ofstream(dir_ + "/plan.txt") << c.plan;
        std::vector<std::string> args{rom_, "--benchmark", "6", "--no-render", "--branch-plan", dir_ + "/plan.txt"};
        if (c.with_script) args.insert(args.end(), {"--input-script", dir_ + "/main.txt"});
        Result r = run(args);
        EXPECT_EQ(r.status, 2) << c.plan;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("TRELLANO_BENCHMARK"), std::string::npos);
    }
    // A plan file that cannot be read is refused the same way, naming the path.
    Result r = run({rom_, "--benchmark", "6", "--input-script", dir_ + "/main.txt", "--branch-plan",
                    dir_ + "/missing.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("[branch] cannot read " + dir_ + "/missing.txt\n"), std::string::npos) << r.err;
    // Scripted rewind keys and a branch plan are one or the other.
    std::ofstream(dir_ + "/plan.txt") << "2 1 t " << dir_ << "/main.txt\n";
    // VQ_REWIND_KEYS together with a valid plan must still be refused with status 2.
    r = run({rom_, "--benchmark", "6", "--input-script", dir_ + "/main.txt", "--branch-plan", dir_ + "/plan.txt"},
            {"VQ_REWIND_KEYS=3:save"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("VQ_REWIND_KEYS and --branch-plan: one or the other\n"), std::string::npos) << r.err;
}

TEST_F(Program, WatchdogEndsAHungRunWithItsRowsKept)
{
    const std::string csv = dir_ + "/sync.csv";
    // With a hang planted after sync point 5, as the messages checked below show, the watchdog
    // must end the run with status 3 instead of letting it reach 100 frames.
    Result r = run({rom_, "--benchmark", "100", "--no-render"},
                   {"QZORB_STEPPED_HANG_S=2", "VQ_PLANT_HANG=5", "QZORB_SYNC_CSV=" + csv});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("[qzorb] exported {"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[stepped] no sync point or V-int for "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" after sync 5: stuck; last game function entered $"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("[DONE]"), std::string::npos);
    EXPECT_EQ(r.err.find("[qzorb] counters"), std::string::npos);  // no exit handlers
    // A watchdog stop writes no crash report folder, unlike the crash test.
    EXPECT_FALSE(fs::exists(dir_ + "/crash-reports"));
    const std::string log = vt::test::read_file(csv);
    EXPECT_EQ(count_of(log, "\n"), 6u) << log;  // the header and the rows of sync points 1-5
    // Row 5 must be present, so the last sync point before the hang reaches the log.
    EXPECT_NE(log.find("\n5,"), std::string::npos);
}

TEST_F(Program, ScriptedRewindKeysInABenchmarkRun)
{
    // Each key is frame:action; two actions share frame 5, selecting slot 3 then saving, before
    // rewinding 4 steps at frame 9 and loading at frame 20.
    Result r = run({rom_, "--benchmark", "30", "--no-render"}, {"VQ_REWIND_KEYS=5:slot3,5:save,9:rewind4,20:load"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("[rewind] SAVED TO SLOT 3\n[rewind] LOADED SLOT 3\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\"steps\": 4,"), std::string::npos);  // the enhance line's rewind counters
    EXPECT_NE(r.err.find("[DONE] 30 frames completed"), std::string::npos);
    // An unknown action such as jump is refused with status 2.
    r = run({rom_, "--benchmark", "30", "--no-render"}, {"VQ_REWIND_KEYS=7:jump"});
    EXPECT_EQ(r.status, 2) << r.err;
}

TEST_F(Program, EveryDumpFormIsAcceptedAndARefusedOneEndsTheRun)
{
    using namespace vt::test;
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* form;  // null: plain, no line
    } cases[] = {
        {cart_, nullptr},
        {with_header(cart_), "copier header"},
        {interleave_smd(cart_), "SMD interleaved"},
        {with_header(interleave_smd(cart_)), "SMD interleaved"},
        {interleave_mgd(cart_), "MGD interleaved"},
    };
    // Each form is written to the same path and run for one frame; every one must finish with
    // status 0.
    for (const Case& c : cases) {
        const std::string path = write_file(dir_ + "/form.rom", c.bytes);
        Result r = run({path, "--benchmark", "1", "--no-render"});
        EXPECT_EQ(r.status, 0) << r.err;
        // Converted forms announce the cartridge on error output; the plain image prints no such
        // line.
        if (c.form)
            EXPECT_NE(r.err.find("[native] " + path + ": the cartridge ("), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err.find("the cartridge ("), std::string::npos) << r.err;
    }
    std::vector<std::uint8_t> changed = cart_;
    // Flipping one bit at offset 0x1234 changes the SHA-1, so the image must be refused with
    // status 2.
    changed[0x1234] ^= 1;
    Result r = run({write_file(dir_ + "/changed.bin", changed), "--benchmark", "1"});
    EXPECT_EQ(r.status, 2);
    // The refusal must be the first thing on error output, starting with the path and the expected
    // game.
    EXPECT_EQ(r.err.rfind("[native] " + dir_ + "/changed.bin is not Vantorr (USA): its SHA-1 is ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(": refusing to run.\n"), std::string::npos);
}

TEST_F(Program, SwitchChecksComeAfterTheRomIsAccepted)
{
    // Each case passes the accepted ROM first, so the run reaches the switch checks and is refused
    // with status 2 and its message.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--hash-centre"},
         "--present-log, --flip, --game-rows, --hash-centre, --render-from, --audio-hash and --suppress-sfx are "
         "for --benchmark runs\n"},
        {{"--benchmark", "5", "--branch-plan", "plan.txt", "--flip", "3"},
         "--present-log, --flip and --render-from are for runs without --branch-plan\n"},
        {{"--benchmark", "5", "--no-render", "--present-log", "p.csv"},
         "--no-render with --hash-frames, --hash-centre or --present-log: there is no picture to hash\n"},
        {{"--benchmark", "5", "--record-inputs", "x.input"},
         "--record-inputs is for played sessions (a replay has its script)\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{rom_};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = run(args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // With a refused ROM the switch checks are never reached.
    Result r = run({dir_ + "/missing.bin", "--hash-centre"});
    // A missing ROM file fails first, so the benchmark-only message must not appear.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.find("are for --benchmark runs"), std::string::npos) << r.err;
}

TEST_F(Program, IgnoredOptionsAndPlayedRunsEndedByScript)
{
    std::ofstream(dir_ + "/play.txt") << "WAIT 2\nEXIT 3\n";
    // Unknown switches, and --benchmark without its count, are reported and ignored; the played
    // run then ends with the script's EXIT code, 3.
    Result r = run({rom_, "--frobnicate", "--benchmark"}, {"VQ_PLAY_SCRIPT=" + dir_ + "/play.txt"});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("[native] ignoring --frobnicate\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[native] ignoring --benchmark\n"), std::string::npos) << r.err;
}

TEST_F(Program, LauncherDryRunPlanIsValidJson)
{
    // Removing game.bin leaves only the oddly named copy beside the program for the launcher to
    // find.
    fs::remove(rom_);
    // A quote and a backslash in the name test the JSON escaping of the plan's rom field.
    const std::string odd = dir_ + "/we\"ird\\name.bin";
    vt::test::write_file(odd, cart_);
    std::ofstream(dir_ + "/press.txt") << "press play\n";
    // Empty values remove KESTRON_NO_LAUNCHER and VQ_PLAY_SCRIPT, so inherited values of them
    // cannot affect the run.
    Result r = run({}, {"VQ_LAUNCHER_DRYRUN=1", "KESTRON_NO_LAUNCHER=", "VQ_PLAY_SCRIPT=",
                        "VQ_LAUNCHER_TEST=" + dir_ + "/press.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Expected escaping: the quote becomes \" and the backslash becomes \\, as JSON requires.
    const std::string want_rom = "\"rom\": \"" + dir_ + "/we\\\"ird\\\\name.bin\"";
    EXPECT_EQ(r.out.rfind("[launcher] plan {" + want_rom + ", \"options\": {", 0), 0u) << r.out;
}

TEST_F(Program, TheTestGameInARealWindow)
{
    vt::test::XvfbServer x;
    // The test is skipped, not failed, when no Xvfb server can be started.
    if (!x.start()) GTEST_SKIP() << "Xvfb could not be started";
    // The x11 driver replaces the fixture's dummy video default, since the fixture adds dummy only
    // when SDL_VIDEODRIVER is not given.
    Result r = run({rom_}, {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "VQ_BACKBUFFER_SHOT=3",
                            "VQ_DUMP_DIR=" + dir_, "VQ_WINDOW_SIZE=960x672"});
    EXPECT_EQ(r.status, 0) << r.err;
    vt::test::Bmp shot;
    // VQ_BACKBUFFER_SHOT=3 with VQ_DUMP_DIR is expected to leave backbuffer_3.bmp in the run's
    // folder.
    ASSERT_TRUE(vt::test::load_bmp(dir_ + "/backbuffer_3.bmp", &shot)) << r.err;
    // The test game's backdrop is CRAM colour $000E: full red, over the whole picture.
    const std::uint32_t centre = shot.at(shot.w / 2, shot.h / 2);
    // Pixels are read as 0xRRGGBB: red in bits 16-23 must exceed 0xC0 while green and blue stay
    // under 0x20.
    EXPECT_GT(centre >> 16 & 0xFF, 0xC0u) << std::hex << centre;
    EXPECT_LT(centre >> 8 & 0xFF, 0x20u);
    EXPECT_LT(centre & 0xFF, 0x20u);
    // Setting VT_KEEP_SHOTS to a folder keeps a copy of the shot there as test_game.bmp.
    if (const char* keep = std::getenv("VT_KEEP_SHOTS"))
        fs::copy_file(dir_ + "/backbuffer_3.bmp", std::string(keep) + "/test_game.bmp",
                      fs::copy_options::overwrite_existing);
}

TEST(ProgramParts, PadTypeScanAndSyncLogName)
{
    const std::string dir = vt::test::temp_dir("padscan");
    // Only [input.p2] has pad_type, padded with spaces; [player1] and [input.p1] give none, so
    // player 1 stays 0 and player 2 reads 1.
    std::ofstream(dir + "/settings.ini") << "[player1]\nup = key:Up\n[input.p2]\n pad_type = 1 \n[input.p1]\nother = 1\n";
    std::int32_t types[2] = {0, 0};
    // The path names the program, and the settings.ini written beside it in the same folder is
    // what is scanned.
    scan_pad_types((dir + "/vantorr_native").c_str(), types);
    EXPECT_EQ(types[0], 0);
    EXPECT_EQ(types[1], 1);
    EXPECT_EQ(pad_type_mask(0), 0x00FF);
    // A dot in a directory name is no extension: take gets .sync.csv appended, while b.log has its
    // .log replaced.
    EXPECT_EQ(sync_csv_beside("logs/run.d/take"), "logs/run.d/take.sync.csv");
    EXPECT_EQ(sync_csv_beside("a/b.log"), "a/b.sync.csv");
    fs::remove_all(dir);
}
