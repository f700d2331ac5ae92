/*
 * Tests the video capture that feeds frames to an ffmpeg process. They cover capture_width's
 * choice of canvas width, the empty VQ_CAPTURE that starts nothing, pictures centred and cut to
 * 224 lines, an encoder that quits stopping only the capture, and the exact ffmpeg argument
 * vector. capture_init reads VQ_CAPTURE and VQ_CAPTURE_W, so each test sets them first and removes
 * them at the end. The end-to-end test needs ffmpeg and ffprobe on PATH and checks the written
 * file with ffprobe.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "host/capture.h"

// Passed to posix_spawnp so the child sees the test's environment.
extern char** environ;
namespace fs = std::filesystem;

namespace {

// Runs a program from an argument vector and returns its standard output.
std::string run(const std::vector<std::string>& args)
{
    int fds[2];
    if (::pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, the pipe's write end becomes standard output and the read end is closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp searches PATH for argv[0]. When it fails, rc is non-zero and nothing is read.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    // Reads until end of file, which comes once the child exits, because the parent's copy of the
    // write end has already been closed.
    for (ssize_t n; rc == 0 && (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    ::close(fds[0]);
    // Reaps the child, but only if it was started.
    if (rc == 0) ::waitpid(pid, nullptr, 0);
    return out;
}

TEST(Capture, Width)
{
    struct Case {
        const char* value;
        bool wide;
        int width;
    };
    // Unset or empty gives 320, or 400 when wide. A number from 256 to 512 is used as given, and
    // anything else falls back to 320 even when wide, as "abc" shows.
    const Case cases[] = {{nullptr, false, 320}, {nullptr, true, 400}, {"", true, 400}, {"255", false, 320},
                          {"256", false, 256}, {"512", true, 512},     {"513", false, 320}, {"abc", true, 320}};
    for (const Case& c : cases) EXPECT_EQ(capture_width(c.value, c.wide), c.width) << (c.value ? c.value : "null");
}

TEST(Capture, EmptyPathStartsNothing)
{
    setenv("VQ_CAPTURE", "", 1);
    EXPECT_EQ(capture_init(), 0);
    EXPECT_FALSE(capture_running());
    testing::internal::CaptureStderr();
    capture_close();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Capture, RealEncoderCentresAndCrops)
{
    // A directory named after the process id, so that runs in parallel use different folders.
    const fs::path dir = fs::temp_directory_path() / ("vt_capture_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Spaces, quotes, $HOME and an apostrophe in the name must reach ffmpeg as one literal path
    // for ffprobe to find the file.
    const std::string path = (dir / "a b \"q\" $HOME 'x'.mkv").string();
    setenv("VQ_CAPTURE", path.c_str(), 1);
    setenv("VQ_CAPTURE_W", "400", 1);
    ASSERT_EQ(capture_init(), 0);
    ASSERT_TRUE(capture_running());

    // A 320 x 240 picture in a 400-wide capture: black bars at both sides,
    // the first 224 lines kept.
    std::vector<std::uint32_t> pic(512 * 240);
    // The pixel at x is 0x00102030 plus x with a zero top byte; the canvas shows it with FF there.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) pic[y * 512 + x] = 0x00102030u + static_cast<std::uint32_t>(x);
    for (int i = 0; i < 10; ++i) capture_frame(pic.data(), 512, 320, 240);
    const auto& canvas = capture_canvas();
    ASSERT_EQ(canvas.size(), 400u * 224);
    for (int y : {0, 223})
        for (int x = 0; x < 400; ++x) {
            // (400 - 320) / 2 = 40 black columns on each side, so canvas column 40 holds picture
            // column 0.
            const std::uint32_t want = x < 40 || x >= 360 ? 0xFF000000u : 0xFF102030u + static_cast<std::uint32_t>(x - 40);
            ASSERT_EQ(canvas[y * 400 + x], want) << x << "," << y;
        }

    // A 400-wide picture in a 320-wide canvas would lose 40 columns a side;
    // checked here at the same width through a narrower picture instead.
    std::vector<std::uint32_t> wide(512 * 224, 0xFF00FF00u);
    // A red first pixel would show up on the canvas if column 0 were kept.
    wide[0] = 0xFFFF0000u;
    capture_frame(wide.data(), 512, 480, 224);  // columns 40-439 recorded
    // A 480-wide picture on the 400 canvas loses (480 - 400) / 2 = 40 columns a side, so canvas
    // pixel 0 comes from green column 40.
    EXPECT_EQ(capture_canvas()[0], 0xFF00FF00u);
    // The ten frames above plus this one.
    EXPECT_EQ(capture_frames(), 11u);

    testing::internal::CaptureStderr();
    capture_close();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[capture] 11 frames written\n");
    EXPECT_FALSE(capture_running());

    const std::string probe = run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                   "stream=width,height,nb_read_frames,codec_name", "-of", "csv=p=0", path});
    EXPECT_EQ(probe, "ffv1,400,224,11\n");
    fs::remove_all(dir);
    unsetenv("VQ_CAPTURE");
    unsetenv("VQ_CAPTURE_W");
}

TEST(Capture, EncoderThatEndsStopsTheCaptureOnly)
{
    // The output directory doesn't exist, so ffmpeg cannot write and quits.
    setenv("VQ_CAPTURE", "/nonexistent-capture-dir/x.mkv", 1);
    setenv("VQ_CAPTURE_W", "320", 1);
    ASSERT_EQ(capture_init(), 0);
    std::vector<std::uint32_t> pic(320 * 224, 0xFFFFFFFFu);
    testing::internal::CaptureStderr();
    // Up to 200 frames give a write the chance to fail after ffmpeg has gone, and the loop stops
    // as soon as the capture does.
    for (int i = 0; i < 200 && capture_running(); ++i) capture_frame(pic.data(), 320, 320, 224);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(capture_running());
    EXPECT_NE(err.find("[capture] ffmpeg stopped taking frames\n"), std::string::npos) << err;
    unsetenv("VQ_CAPTURE");
    unsetenv("VQ_CAPTURE_W");
}

TEST(Capture, ArgumentVector)
{
    // The output path stays one element with its $ kept, and the frame rate is passed as a
    // fraction.
    const auto args = capture_args(320, "out $x.mkv");
    const std::vector<std::string> want = {"ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra",
                                           "-s", "320x224", "-r", "53693175/896040", "-i", "-", "-c:v", "ffv1",
                                           "-level", "3", "-pix_fmt", "bgr0", "out $x.mkv"};
    EXPECT_EQ(args, want);
}

}  // namespace
