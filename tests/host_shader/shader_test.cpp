// Shader presets in a real OpenGL context (Xvfb, Mesa's software renderer):
// no library, a library of the wrong ABI, and the stand-in library of ABI 2
// whose chain paints the output green and logs every call. Each run is a
// child process started afresh, so the dynamic loader sees its own
// LD_LIBRARY_PATH and the library is loaded once per run as in the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/config/options.h"
#include "host/input/input_log.h"
#include "host/sdl/host_sdl_internal.h"
#include "host/shader/shader.h"
#include "tests/support/xvfb.h"

extern char** environ;

namespace {

using vt::test::XvfbServer;

// Each pixel is opaque, with red x*3 mod 256, green y mod 256 and blue 0x40; pixel (160, 112),
// which the centre of a 960 x 672 window shows, is 0xe07040.
std::vector<std::uint32_t> picture()
{
    std::vector<std::uint32_t> p(512 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 512; ++x) p[y * 512 + x] = 0xff000000u | std::uint32_t(x * 3 & 0xff) << 16 | std::uint32_t(y & 0xff) << 8 | 0x40;
    return p;
}

class Shader : public testing::Test {
protected:
    // In the threadsafe style each death test's child runs the test binary again from the start,
    // SetUp included, and the VT_SHADER_DIR check in SetUp relies on that.
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void SetUp() override
    {
        // A death test's child runs this again: it takes the parent's
        // server and folder, and starts nothing that would hold its pipe.
        if (const char* d = std::getenv("VT_SHADER_DIR")) {
            child_ = true;
            dir_ = d;
        } else {
            char tmpl[] = "/tmp/vt_shader_XXXXXX";
            ASSERT_NE(mkdtemp(tmpl), nullptr);
            dir_ = tmpl;
            std::ofstream(dir_ + "/preset.slangp") << "shaders = 0\n";
            // Every test needs a real GL context, so the parent fails here if the X server cannot
            // be started.
            ASSERT_TRUE(x_.start()) << "Xvfb could not be started";
            setenv("DISPLAY", x_.display().c_str(), 1);
            // Exported so each child's SetUp finds the folder; DISPLAY goes with it, so the child
            // draws on the parent's server.
            setenv("VT_SHADER_DIR", dir_.c_str(), 1);
        }
        log_ = dir_ + "/calls.log";
        // The child inherits every variable below, as well as whatever the test body set before
        // EXPECT_EXIT.
        if (child_) return;
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("FAKE_LIBRA_LOG", log_.c_str(), 1);
        setenv("VQ_DUMP_DIR", dir_.c_str(), 1);
        unsetenv("FAKE_LIBRA_FAIL");
        unsetenv("VQ_BACKBUFFER_SHOT");
        unsetenv("VQ_DISPLAY_TEST");
    }
    void TearDown() override
    {
        // Only the parent removes the folder, because it still reads calls.log and the shots after
        // the child has exited.
        if (child_) return;
        unsetenv("VT_SHADER_DIR");
        std::system(("rm -rf '" + dir_ + "'").c_str());
        // Cleared so a library folder chosen by one test is not seen by the next.
        unsetenv("LD_LIBRARY_PATH");
    }
    // In the child: the options with the preset named relative to the
    // program's folder (the temporary one), then the window.
    void open_with_preset(const char* preset = "preset.slangp")
    {
        // Resetting the options with dir_ as the program's folder makes the relative name
        // "preset.slangp" land on the file SetUp wrote. Exit codes 30 and 31 keep these two setup
        // failures apart from the statuses the tests expect.
        options_reset_for_tests(dir_);
        crash_log_reset_for_tests(dir_);
        if (!options_set_now("shader_preset", preset)) std::exit(30);
        if (host_open("Vantorr") != 1) std::exit(31);
    }
    std::string calls()
    {
        std::ifstream f(log_);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // Returns the middle pixel of a BMP without alpha; the value for an unreadable file does not
    // fit in 24 bits, so it can never match an expected colour.
    static std::uint32_t centre(const std::string& bmp_path)
    {
        SDL_Surface* s = SDL_LoadBMP(bmp_path.c_str());
        if (!s) return 0xdeadbeef;
        SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(s);
        // pitch is in bytes, so pitch / 4 gives the row length in pixels.
        const std::uint32_t v = static_cast<const std::uint32_t*>(c->pixels)[(c->h / 2) * (c->pitch / 4) + c->w / 2];
        SDL_FreeSurface(c);
        return v & 0xffffffu;
    }

    XvfbServer x_;
    bool child_ = false;
    std::string dir_;
    std::string log_;
};

// Shot 3 ends the run with status 0; 40 means a wrong message and 41 that no shot quit. The regex
// allows exactly one "not found" line, so the renderer rebuild must not report again, and the back
// buffer must hold the plain picture.
TEST_F(Shader, WithoutTheLibraryThePicturePlain)
{
    setenv("LD_LIBRARY_PATH", dir_.c_str(), 1);  // no librashader.so there
    setenv("VQ_BACKBUFFER_SHOT", "3", 1);
    const auto pic = picture();
    EXPECT_EXIT(
        {
            open_with_preset();
            shader_toggle();
            if (std::string(host_osd_text()) != "SHADER PRESET NOT LOADED") std::exit(40);
            make_renderer();  // a render-device reset: no second "not found" line
            for (int i = 0; i < 5; ++i) host_present(pic.data(), 512, 320, 224);
            std::exit(41);
        },
        testing::ExitedWithCode(0),
        "^[^\n]*display[^\n]*\n"
        "\\[native\\] shader_preset: librashader.so \\(ABI 2\\) not found beside the game: the plain picture\n"
        "([^\n]*audio[^\n]*\n)*"
        "\\[native\\] picture \\{\"renderer\": \"opengl\", \"window\": \\[960, 672\\], \"fullscreen\": 0, "
        "\"scaling\": \"sharp_bilinear\", \"scaling_keys\": 0, \"shader\": \"no library\", \"shader_frames\": 0\\}\n$");
    EXPECT_EQ(centre(dir_ + "/backbuffer_3.bmp"), pic[112 * 512 + 160] & 0xffffffu);
}

// With no preset option set, toggling names that state and host_quit prints the summary with the
// shader still "none".
TEST_F(Shader, NoPresetSetSaysSoAndStaysNone)
{
    EXPECT_EXIT(
        {
            options_reset_for_tests(dir_);
            if (host_open("Vantorr") != 1) std::exit(31);
            shader_toggle();
            if (std::string(host_osd_text()) != "NO SHADER PRESET SET") std::exit(40);
            host_quit();
        },
        testing::ExitedWithCode(0), "\"shader\": \"none\", \"shader_frames\": 0\\}\n$");
}

TEST_F(Shader, WrongAbiIsRefusedBeforeAnythingElseRuns)
{
    setenv("LD_LIBRARY_PATH", VT_FAKE_ABI1_DIR, 1);
    setenv("VQ_BACKBUFFER_SHOT", "2", 1);
    const auto pic = picture();
    EXPECT_EXIT(
        {
            open_with_preset();
            for (int i = 0; i < 3; ++i) host_present(pic.data(), 512, 320, 224);
            std::exit(41);
        },
        testing::ExitedWithCode(0),
        "librashader.so \\(ABI 2\\) not found beside the game: the plain picture\n"
        ".*\"shader\": \"no library\", \"shader_frames\": 0\\}\n$");
    EXPECT_EQ(calls(), "abi_version\n");
    EXPECT_EQ(centre(dir_ + "/backbuffer_2.bmp"), pic[112 * 512 + 160] & 0xffffffu);
}

// Order of events: two chained presents, toggle off, two plain presents, toggle on, then presents
// until shot 6 quits. Presents 1, 2, 5 and 6 therefore go through the chain: the summary counts
// four and the log numbers them frame 0 to 3.
TEST_F(Shader, ChainDrawsEachFrameAndF8TurnsItOffAndOn)
{
    setenv("LD_LIBRARY_PATH", VT_FAKE_ABI2_DIR, 1);
    setenv("VQ_BACKBUFFER_SHOT", "2,4,6", 1);
    const auto pic = picture();
    const std::string joined = dir_ + "/preset.slangp";
    EXPECT_EXIT(
        {
            open_with_preset();
            if (std::string(shader_state()) != "on") std::exit(40);
            host_present(pic.data(), 512, 320, 224);
            host_present(pic.data(), 512, 320, 224);
            shader_toggle();
            if (std::string(host_osd_text()) != "SHADER: OFF") std::exit(42);
            host_present(pic.data(), 512, 320, 224);
            host_present(pic.data(), 512, 320, 224);
            shader_toggle();
            if (std::string(host_osd_text()) != "SHADER: PRESET.SLANGP") std::exit(43);
            for (int i = 0; i < 5; ++i) host_present(pic.data(), 512, 320, 224);
            std::exit(44);
        },
        testing::ExitedWithCode(0),
        "\\[native\\] shader_preset: " + joined + " \\(OpenGL [0-9]\\.[0-9]\\)\n"
        ".*\\[native\\] picture \\{\"renderer\": \"opengl\", \"window\": \\[960, 672\\], \"fullscreen\": 0, "
        "\"scaling\": \"sharp_bilinear\", \"scaling_keys\": 0, \"shader\": \"on\", \"shader_frames\": 4\\}\n"
        "\\[native\\] shader: 4 frames through the chain, GPU time per frame \\(us, [0-4] timed\\): "
        "p50 [0-9]+ p99 [0-9]+ max [0-9]+\n$");
    // Chain drawn (green), then plain while off, then the chain again.
    EXPECT_EQ(centre(dir_ + "/backbuffer_2.bmp"), 0x00ff00u);
    EXPECT_EQ(centre(dir_ + "/backbuffer_4.bmp"), pic[112 * 512 + 160] & 0xffffffu);
    EXPECT_EQ(centre(dir_ + "/backbuffer_6.bmp"), 0x00ff00u);
    const std::string c = calls();
    // rfind from position 0 can only match at the start, so this is a starts-with test; it also
    // shows that the toggles added no calls between frame 1 and frame 2.
    EXPECT_EQ(c.rfind("abi_version\npreset_create " + joined + "\n"
                      "chain_create preset=1 version=5 glsl=330 dsa=0 nomip=0 nocache=0\npreset_free\n"
                      "frame 0 chain=1 in=320x224 out=960x672 version=5 fps=59.92 sub=1/1 dir=1\n"
                      "frame 1 chain=1 in=320x224 out=960x672 version=5 fps=59.92 sub=1/1 dir=1\n"
                      "frame 2 chain=1",
                      0),
              0u)
        << c;
    EXPECT_NE(c.find("frame 3 chain=1"), std::string::npos) << c;
    // No fifth chain frame, because the run quit at shot 6.
    EXPECT_EQ(c.find("frame 4 "), std::string::npos) << c;
    // chain_free is the last call, made as the run quits.
    EXPECT_EQ(c.substr(c.size() - 11), "chain_free\n") << c;
}

TEST_F(Shader, LibraryRefusalsLeaveThePicturePlain)
{
    setenv("LD_LIBRARY_PATH", VT_FAKE_ABI2_DIR, 1);
    const auto pic = picture();
    const std::string joined = dir_ + "/preset.slangp";
    struct Case {
        const char* fail;
        std::string lines;
    } cases[] = {
        {"preset", "\\[native\\] shader_preset: can't load " + joined +
                       ", the plain picture: fake: no preset\n.*\"shader\": \"failed\", \"shader_frames\": 0\\}\n$"},
        {"create", "\\[native\\] shader_preset: can't compile " + joined +
                       ", the plain picture: fake: no chain\n.*\"shader\": \"failed\", \"shader_frames\": 0\\}\n$"},
        {"frame", "(\\[native\\] shader_preset: a frame failed: fake: frame refused\n){3}"
                  "\\[native\\] shader_preset: off for this run\n"
                  "\\[native\\] picture [^\n]*\"shader\": \"failed\", \"shader_frames\": 0\\}\n$"},
    };
    // Every case appends to the same calls.log, but only the "frame" case reaches frame calls,
    // since a refused preset or chain stops before any frame.
    for (const Case& k : cases) {
        setenv("FAKE_LIBRA_FAIL", k.fail, 1);
        EXPECT_EXIT(
            {
                open_with_preset();
                for (int i = 0; i < 5; ++i) host_present(pic.data(), 512, 320, 224);
                host_quit();
            },
            testing::ExitedWithCode(0), k.lines)
            << k.fail;
    }
    // Three frames were offered before the chain closed, no more.
    const std::string c = calls();
    // The chain is offered three frames, 0 to 2, and is then off for the rest of the five
    // presents.
    EXPECT_NE(c.find("frame 2 "), std::string::npos) << c;
    EXPECT_EQ(c.find("frame 3 "), std::string::npos) << c;
}

}  // namespace
