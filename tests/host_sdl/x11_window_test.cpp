// A real window on a private Xvfb server: pictures presented through the X11
// video driver and read back from the back buffer.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/sdl/host_sdl_internal.h"
#include "tests/host_sdl/shot_check.h"
#include "tests/support/xvfb.h"

using vt::test::XvfbServer;

TEST(HostX11Window, PresentsAndShootsTheBackBuffer)
{
    XvfbServer x;
    if (!x.start()) GTEST_SKIP() << "Xvfb could not be started";
    const std::string dir = vt::test::make_temp_dir();
    ASSERT_FALSE(dir.empty());
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("VQ_BACKBUFFER_SHOT", "2,4", 1);
    setenv("VQ_DUMP_DIR", dir.c_str(), 1);
    const auto pic = vt::test::synthetic_picture();
    EXPECT_EXIT(
        {
            if (host_open("Vantorr") != 1) std::exit(3);
            host_osd("HELLO");
            for (int i = 0; i < 10; ++i) host_present(pic.data(), 512, 320, 224);
            std::exit(9);
        },
        testing::ExitedWithCode(0), "\\[native\\] picture \\{\"renderer\": \"[^\"]+\", \"window\": \\[960, 672\\]");

    vt::test::Bmp back;
    ASSERT_TRUE(vt::test::load_bmp(dir + "/backbuffer_4.bmp", &back));
    ASSERT_EQ(back.w, 960);
    ASSERT_EQ(back.h, 672);
    int wrong = 0;
    for (int y = 1; y < 672; y += 3)
        for (int x = 1; x < 960; x += 3) {
            if (y / 3 >= 5 && y / 3 <= 18 && x / 3 >= 136 && x / 3 <= 182) continue;  // the message band
            wrong += back.at(x, y) != (pic[(y / 3) * 512 + x / 3] & 0xffffffu);
        }
    EXPECT_EQ(wrong, 0);
    // The message burnt in: 'H' row 0 is 0x33, so picture pixel (140, 8) is
    // lit and (142, 8) dimmed.
    EXPECT_EQ(back.at(140 * 3 + 1, 8 * 3 + 1), 0xffffffu);
    const std::uint32_t p = pic[8 * 512 + 142];
    EXPECT_EQ(back.at(142 * 3 + 1, 8 * 3 + 1), ((p >> 16 & 0xff) / 3) << 16 | ((p >> 8 & 0xff) / 3) << 8 | (p & 0xff) / 3);
    vt::test::Bmp frame;
    ASSERT_TRUE(vt::test::load_bmp(dir + "/frame_2.bmp", &frame));
    EXPECT_EQ(frame.w, 320);
    // Kept for a look: VT_KEEP_SHOTS=1 leaves the folder in place.
    if (!std::getenv("VT_KEEP_SHOTS")) std::system(("rm -rf '" + dir + "'").c_str());
    else std::fprintf(stderr, "shots in %s\n", dir.c_str());
}
