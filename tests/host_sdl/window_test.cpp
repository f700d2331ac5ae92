// The window on SDL's dummy video driver: presented pictures read back
// through the back-buffer shots, scaling into other window sizes, the
// message dump, and the quit after the last listed shot.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host/config/options.h"
#include "host/sdl/host_sdl_internal.h"
#include "tests/host_sdl/shot_check.h"
#include "tests/support/host_sdl_reset.h"
#include "tests/support/saved_env.h"

namespace {

using vt::test::Bmp;

// Each test gets a fresh temporary folder as the dump directory and SDL's dummy video and audio
// drivers. It also runs with no window-size or message-dump override, so results do not hang on
// the outer environment; env_ names every variable these tests set or clear, VQ_BACKBUFFER_SHOT
// included, which only the tests themselves set.
class HostWindow : public vt::test::HostSdlTest {
protected:
    void SetUp() override
    {
        HostSdlTest::SetUp();
        dir_ = vt::test::make_temp_dir();
        // An empty path means no folder was made; a fatal failure in SetUp keeps the test body
        // from running against it.
        ASSERT_FALSE(dir_.empty());
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The shots and message dumps land here, which is where bmp() and exists() look for them
        // by bare file name.
        setenv("VQ_DUMP_DIR", dir_.c_str(), 1);
        // Cleared so a value left in the outer environment cannot change the window size or start
        // a message dump.
        unsetenv("VQ_WINDOW_SIZE");
        unsetenv("VQ_OSD_DUMP");
    }
    void TearDown() override
    {
        // The folder name is single-quoted so the shell takes it as one word.
        std::system(("rm -rf '" + dir_ + "'").c_str());
        HostSdlTest::TearDown();
    }

    // In a child process: opens the window, presents `frames` pictures and
    // ends with status 9 unless a shot ended it before.
    void run(int frames, const char* osd = nullptr)
    {
        // Status 3 marks a window that would not open, keeping it apart from 9 and from the 0 the
        // tests expect when the host quits after the last listed shot.
        if (host_open("Vantorr") != 1) std::exit(3);
        if (osd) host_osd(osd);
        const auto pic = vt::test::synthetic_picture();
        // Each picture row is 512 pixels long, of which the first 320 columns and 224 rows are
        // shown.
        for (int i = 0; i < frames; ++i) host_present(pic.data(), 512, 320, 224);
        std::exit(9);
    }
    Bmp bmp(const std::string& name)
    {
        Bmp b;
        // EXPECT rather than ASSERT lets the function still return; a missing file is reported by
        // name and the callers' size checks then stop the test.
        EXPECT_TRUE(vt::test::load_bmp(dir_ + "/" + name, &b)) << name;
        return b;
    }
    bool exists(const std::string& name) { return access((dir_ + "/" + name).c_str(), F_OK) == 0; }

    vt::test::SavedEnv env_{"SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "VQ_DUMP_DIR", "VQ_WINDOW_SIZE", "VQ_OSD_DUMP",
                            "VQ_BACKBUFFER_SHOT"};
    std::string dir_;
};

// With the list "3,5" only the third and fifth presents are shot, each as a back-buffer and a
// frame file. The host then ends with status 0 after the fifth of eight presents, its last stderr
// line being the picture summary with the default 960 x 672 window.
TEST_F(HostWindow, ShotsThreeAndFiveThenQuitWithThePictureLine)
{
    setenv("VQ_BACKBUFFER_SHOT", "3,5", 1);
    EXPECT_EXIT(run(8), testing::ExitedWithCode(0),
                "\\[native\\] picture \\{\"renderer\": \"software\", \"window\": \\[960, 672\\], "
                "\"fullscreen\": 0, \"scaling\": \"sharp_bilinear\", \"scaling_keys\": 0, "
                "\"shader\": \"[^\"]*\", \"shader_frames\": 0\\}\n$");
    for (const char* f : {"backbuffer_3.bmp", "frame_3.bmp", "backbuffer_5.bmp", "frame_5.bmp"})
        EXPECT_TRUE(exists(f)) << f;
    // Frames 1 and 4 are not in the list, and no sixth present happens because the run ended at
    // the fifth.
    for (const char* f : {"backbuffer_1.bmp", "frame_4.bmp", "backbuffer_6.bmp"}) EXPECT_FALSE(exists(f)) << f;

    const auto pic = vt::test::synthetic_picture();
    const Bmp frame = bmp("frame_5.bmp");
    ASSERT_EQ(frame.w, 320);
    ASSERT_EQ(frame.h, 224);
    // The frame file is the visible 320 x 224 corner of the 512-wide picture, compared with the
    // source's top byte masked off.
    for (int y = 0; y < 224; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(frame.at(x, y), pic[y * 512 + x] & 0xffffffu);
    // 320 x 224 fills 960 x 672 three times over, sharp.
    const Bmp back = bmp("backbuffer_3.bmp");
    ASSERT_EQ(back.w, 960);
    ASSERT_EQ(back.h, 672);
    // Each window pixel maps back to source pixel (x / 3, y / 3): window pixel (959, 671) must
    // equal pic[223 * 512 + 319], the last visible source pixel.
    for (int y = 0; y < 672; ++y)
        for (int x = 0; x < 960; ++x) ASSERT_EQ(back.at(x, y), pic[(y / 3) * 512 + x / 3] & 0xffffffu) << x << "," << y;
}

// The picture keeps its shape: the height sets the scale, 200 / 224, about 0.893, so the width
// becomes about 285 of the 300 columns and a black margin is left on each side.
TEST_F(HostWindow, SmallWindowCentresTheFractionalPictureOnBlack)
{
    setenv("VQ_BACKBUFFER_SHOT", "1", 1);
    setenv("VQ_WINDOW_SIZE", "300,200", 1);
    EXPECT_EXIT(run(3), testing::ExitedWithCode(0), "\"window\": \\[300, 200\\]");
    const Bmp back = bmp("backbuffer_1.bmp");
    ASSERT_EQ(back.w, 300);
    ASSERT_EQ(back.h, 200);
    // Rectangle 7, 0, 285 x 200.
    for (int y = 0; y < 200; ++y) {
        EXPECT_EQ(back.at(6, y), 0u);
        EXPECT_EQ(back.at(292, y), 0u);
        // Columns 7 and 291 are the picture's first and last; either one could be black in the
        // source, so only their OR must be non-zero.
        EXPECT_NE(back.at(7, y) | back.at(291, y), 0u);
    }
}

// The height sets the scale here too, 1080 / 224, so each source pixel covers about 4.82 window
// pixels each way and the sides are left black.
TEST_F(HostWindow, SharpBilinearPrescalesIntoAWideWindow)
{
    setenv("VQ_BACKBUFFER_SHOT", "2", 1);
    setenv("VQ_WINDOW_SIZE", "1920,1080", 1);
    EXPECT_EXIT(run(3), testing::ExitedWithCode(0), "\"window\": \\[1920, 1080\\]");
    const Bmp back = bmp("backbuffer_2.bmp");
    ASSERT_EQ(back.w, 1920);
    ASSERT_EQ(back.h, 1080);
    const auto pic = vt::test::synthetic_picture();
    // 188, 0, 1542 x 1080: black bars either side; inside the picture, a
    // pixel in the middle of a source pixel's 4.82 x 4.82 square keeps its
    // colour (within the blend of the last fraction).
    EXPECT_EQ(back.at(187, 500), 0u);
    EXPECT_EQ(back.at(1730, 500), 0u);
    for (int sy : {10, 100, 200})
        for (int sx : {5, 160, 300}) {
            const double s = 1080.0 / 224;
            // Worked for sx 5, sy 10: X is 188 + int(5.5 x 4.821) = 214 and Y is int(10.5 x 4.821)
            // = 50, the middle of that source pixel's square.
            const int X = 188 + static_cast<int>((sx + 0.5) * s), Y = static_cast<int>((sy + 0.5) * s);
            const std::uint32_t want = pic[sy * 512 + sx], got = back.at(X, Y);
            // Red, green and blue are compared one by one, each within 2, allowing for the
            // filter's blend at that point.
            for (int sh : {16, 8, 0})
                EXPECT_NEAR(static_cast<int>(got >> sh & 0xff), static_cast<int>(want >> sh & 0xff), 2)
                    << sx << "," << sy << " shift " << sh;
        }
}

// With VQ_OSD_DUMP set and no shot list, the run presents all three pictures and ends with status
// 9. The message "HELLO" is saved burnt into the picture as osd_1.bmp only, not once per frame.
TEST_F(HostWindow, MessageDumpSavesTheBurntInPictureOnce)
{
    const std::string osd_dir = dir_ + "/osd";
    // The dump folder must exist before the run, so the test makes it and fails if it cannot.
    ASSERT_EQ(mkdir(osd_dir.c_str(), 0755), 0);
    setenv("VQ_OSD_DUMP", osd_dir.c_str(), 1);
    unsetenv("VQ_BACKBUFFER_SHOT");
    EXPECT_EXIT(run(3, "HELLO"), testing::ExitedWithCode(9), "");
    EXPECT_TRUE(exists("osd/osd_1.bmp"));
    EXPECT_FALSE(exists("osd/osd_2.bmp"));
    const Bmp shot = bmp("osd/osd_1.bmp");
    ASSERT_EQ(shot.w, 320);
    const auto pic = vt::test::synthetic_picture();
    // The top-left pixel lies outside the message and keeps its colour.
    EXPECT_EQ(shot.at(0, 0), pic[0] & 0xffffffu);
    const std::uint32_t p = pic[5 * 512 + 136];
    // Pixel (136, 5) is dimmed to a third per channel with integer division: a channel of 150
    // becomes 50.
    EXPECT_EQ(shot.at(136, 5), ((p >> 16 & 0xff) / 3) << 16 | ((p >> 8 & 0xff) / 3) << 8 | (p & 0xff) / 3);
}

// No display is SDL's fallback driver where the user chose none; a driver
// chosen on purpose (the tests' "dummy") and a real one are displays.
TEST(HostNoDisplay, OnlyTheFallbackDriversOfAnUnchosenRunMeanNoDisplay)
{
    // chosen is the SDL_VIDEODRIVER the user set, or null; driver is the one SDL is using; display
    // and wayland are the two display variables; why is the expected text, empty when a display
    // counts as present.
    struct Case {
        const char *chosen, *driver, *display, *wayland, *why;
    };
    // The second case shows that empty strings count as unset, both for the chosen driver and for
    // the two display variables.
    const Case cases[] = {
        {nullptr, "offscreen", nullptr, nullptr, "no display: DISPLAY and WAYLAND_DISPLAY are not set"},
        {"", "dummy", "", "", "no display: DISPLAY and WAYLAND_DISPLAY are not set"},
        {nullptr, "offscreen", ":99", nullptr, "no display: SDL cannot open DISPLAY=:99 (its video driver is offscreen)"},
        {nullptr, "offscreen", ":1", "wayland-0",
         "no display: SDL cannot open DISPLAY=:1 or WAYLAND_DISPLAY=wayland-0 (its video driver is offscreen)"},
        {"dummy", "dummy", nullptr, nullptr, ""},
        {"offscreen", "offscreen", nullptr, nullptr, ""},
        {nullptr, "x11", ":0", nullptr, ""},
        {nullptr, "KMSDRM", nullptr, nullptr, ""},
        {nullptr, nullptr, nullptr, nullptr, ""},
    };
    // Null fields print as "-" so a failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(no_display_reason(c.chosen, c.driver, c.display, c.wayland), c.why)
            << (c.chosen ? c.chosen : "-") << " " << (c.driver ? c.driver : "-");
}

}  // namespace
