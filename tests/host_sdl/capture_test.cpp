/*
 * Checks the frame capture that feeds pictures to an ffmpeg encoder. The width comes from
 * VQ_CAPTURE_W or widescreen, and an empty VQ_CAPTURE starts nothing. A real encoder writes an
 * ffv1 file with the picture centred and cut to 224 lines. An encoder that dies ends only the
 * capture, and the argument vector is fixed. Each test closes any capture still running and
 * restores both variables.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "host/sdl/capture.h"
#include "tests/support/host_sdl_reset.h"
#include "tests/support/saved_env.h"
#include "tests/support/spawn_output.h"

namespace fs = std::filesystem;

namespace {

// The options at their defaults (the capture's width follows widescreen),
// and after each test no capture left running and its variables as they
// were.
class Capture : public vt::test::HostSdlTest {
protected:
    void TearDown() override
    {
        if (capture_running()) capture_close();
        HostSdlTest::TearDown();
    }
    vt::test::SavedEnv env_{"VQ_CAPTURE", "VQ_CAPTURE_W"};
};

TEST_F(Capture, Width)
{
    struct Case {
        const char* value;
        bool wide;
        int width;
    };
    // Unset or empty gives 400 when wide and 320 when not. Values from 256 to 512 are used as
    // given, and anything else gives 320 even when wide.
    const Case cases[] = {{nullptr, false, 320}, {nullptr, true, 400}, {"", true, 400}, {"255", false, 320},
                          {"256", false, 256}, {"512", true, 512},     {"513", false, 320}, {"abc", true, 320}};
    for (const Case& c : cases) EXPECT_EQ(capture_width(c.value, c.wide), c.width) << (c.value ? c.value : "null");
}

TEST_F(Capture, EmptyPathStartsNothing)
{
    // An empty path starts no encoder, and closing then prints nothing.
    setenv("VQ_CAPTURE", "", 1);
    EXPECT_EQ(capture_init(), 0);
    EXPECT_FALSE(capture_running());
    testing::internal::CaptureStderr();
    capture_close();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Capture, RealEncoderCentresAndCrops)
{
    const fs::path dir = fs::temp_directory_path() / ("vt_capture_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Blanks, quotes, $HOME and apostrophes must reach the encoder as one literal path, since
    // probe_video reads the file back from it.
    const std::string path = (dir / "a b \"q\" $HOME 'x'.mkv").string();
    setenv("VQ_CAPTURE", path.c_str(), 1);
    setenv("VQ_CAPTURE_W", "400", 1);
    ASSERT_EQ(capture_init(), 0);
    ASSERT_TRUE(capture_running());

    // A 320 x 240 picture in a 400-wide capture: black bars at both sides,
    // the first 224 lines kept.
    std::vector<std::uint32_t> pic(512 * 240);
    // The rows are 512 pixels apart. A pixel's low byte is its x, and the canvas adds the 0xFF
    // alpha: x = 0 lands in column 40 as 0xFF102030.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) pic[y * 512 + x] = 0x00102030u + static_cast<std::uint32_t>(x);
    for (int i = 0; i < 10; ++i) capture_frame(pic.data(), 512, 320, 240);
    const auto& canvas = capture_canvas();
    ASSERT_EQ(canvas.size(), 400u * 224);
    for (int y : {0, 223})
        for (int x = 0; x < 400; ++x) {
            const std::uint32_t want = x < 40 || x >= 360 ? 0xFF000000u : 0xFF102030u + static_cast<std::uint32_t>(x - 40);
            ASSERT_EQ(canvas[y * 400 + x], want) << x << "," << y;
        }

    // A 400-wide picture in a 320-wide canvas would lose 40 columns a side;
    // checked here at the same width through a narrower picture instead.
    std::vector<std::uint32_t> wide(512 * 224, 0xFF00FF00u);
    wide[0] = 0xFFFF0000u;
    // A 480-wide picture in the 400 canvas loses (480 - 400) / 2 = 40 columns a side, so its red
    // first pixel is cut.
    capture_frame(wide.data(), 512, 480, 224);  // columns 40-439 recorded
    EXPECT_EQ(capture_canvas()[0], 0xFF00FF00u);
    EXPECT_EQ(capture_frames(), 11u);

    testing::internal::CaptureStderr();
    capture_close();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[capture] 11 frames written\n");
    EXPECT_FALSE(capture_running());

    // The probe gives codec, width, height and frame count.
    EXPECT_EQ(vt::test::probe_video(path), "ffv1,400,224,11\n");
    fs::remove_all(dir);
}

TEST_F(Capture, EncoderThatEndsStopsTheCaptureOnly)
{
    // ffmpeg cannot create a file here, so it exits. Init still succeeds, and frames are sent
    // until the pipe fails, at most 200 tries.
    setenv("VQ_CAPTURE", "/nonexistent-capture-dir/x.mkv", 1);
    setenv("VQ_CAPTURE_W", "320", 1);
    ASSERT_EQ(capture_init(), 0);
    std::vector<std::uint32_t> pic(320 * 224, 0xFFFFFFFFu);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 200 && capture_running(); ++i) capture_frame(pic.data(), 320, 320, 224);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(capture_running());
    EXPECT_NE(err.find("[capture] ffmpeg stopped taking frames\n"), std::string::npos) << err;
}

TEST_F(Capture, ArgumentVector)
{
    // Raw BGRA frames of width x 224 go in on standard input, and the output path is the last
    // element, passed with its $ unexpanded.
    const auto args = capture_args(320, "out $x.mkv");
    const std::vector<std::string> want = {"ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra",
                                           "-s", "320x224", "-r", "53693175/896040", "-i", "-", "-c:v", "ffv1",
                                           "-level", "3", "-pix_fmt", "bgr0", "out $x.mkv"};
    EXPECT_EQ(args, want);
}

}  // namespace
