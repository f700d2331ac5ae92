// The launcher run by its test driver inside the program: scripts in a real
// window on a private Xvfb server, the shots of its frames, and what an
// accepted PLAY leaves in settings.ini and in the plan line.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/host_sdl/shot_check.h"
#include "tests/program/program_fixture.h"
#include "tests/support/rom_builder.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;

using vt::test::Bmp;
using vt::test::Program;
using vt::test::Result;

namespace {

constexpr std::uint32_t k_background = 0x0C0E1E;
constexpr std::uint32_t k_accent = 0xF2C230;
constexpr std::uint32_t k_bad = 0xFF6A5A;
constexpr std::uint32_t k_ok = 0x5AD16A;

// Pixels of one colour in a rectangle, each channel within slack of it.
int count_of(const Bmp& b, std::uint32_t colour, int x0, int y0, int x1, int y1, int slack = 0)
{
    auto near = [&](std::uint32_t p) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = int(p >> shift & 0xFF) - int(colour >> shift & 0xFF);
            if (d > slack || d < -slack) return false;
        }
        return true;
    };
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += near(b.at(x, y));
    return n;
}

// Whether a size x size square of one colour lies anywhere in the picture.
bool has_square(const Bmp& b, std::uint32_t colour, int size)
{
    for (int y = 0; y + size <= b.h; ++y)
        for (int x = 0; x + size <= b.w; ++x)
            if (count_of(b, colour, x, y, x + size, y + size) == size * size) return true;
    return false;
}

std::string section(const std::string& ini, const std::string& name)
{
    const std::size_t at = ini.find("[" + name + "]\n");
    if (at == std::string::npos) return {};
    const std::size_t end = ini.find("\n[", at + 1);
    return ini.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

class LauncherRun : public Program {
protected:
    Result launch(const std::string& script, std::vector<std::string> env)
    {
        std::ofstream(dir_ + "/script.txt") << script;
        env.push_back("VQ_LAUNCHER_TEST=" + dir_ + "/script.txt");
        env.push_back("KESTRON_NO_LAUNCHER=");
        env.push_back("VQ_PLAY_SCRIPT=");
        return run({"--launcher"}, env);
    }
    Bmp shot(const std::string& name)
    {
        Bmp b;
        EXPECT_TRUE(vt::test::load_bmp(dir_ + "/" + name, &b)) << name;
        if (const char* keep = std::getenv("VT_KEEP_SHOTS"))
            fs::copy_file(dir_ + "/" + name, std::string(keep) + "/launcher_" + name,
                          fs::copy_options::overwrite_existing);
        return b;
    }
};

}  // namespace

TEST_F(LauncherRun, ScriptsThatEndWithoutPlayWriteNothing)
{
    const std::string ini = "# mine\n[options]\nlives = 7\n\n[launcher]\nshow = 1\n";
    std::ofstream(dir_ + "/settings.ini") << ini;
    // Comments and empty lines only, with CR LF ends: no command, a quit.
    Result r = launch("# nothing to do\r\n\r\n#set lives inf\n\n", {});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("[launcher] scale 1.00\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[launcher] test script ended without a press\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // Changes and then Quit, at the largest scale: nothing is written either.
    r = launch("set lives inf\nshow 0\ndeadzone 1 50\nshot big.bmp\npress quit\n", {"VQ_LAUNCHER_SCALE=7"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("[launcher] scale 4.00\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("without a press"), std::string::npos) << r.err;
    // The page's empty area below its last button is one colour: the large
    // triangles of the backgrounds are drawn exactly.
    const Bmp big = shot("big.bmp");
    ASSERT_EQ(big.w, 4400);
    ASSERT_EQ(big.h, 3040);
    int wrong = 0;
    for (int y = 2680; y < 2740; y += 4)
        for (int x = 800; x < 4000; x += 4) wrong += big.at(x, y) != 0x05060E;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(vt::test::read_file(dir_ + "/settings.ini"), ini);
    EXPECT_FALSE(fs::exists(dir_ + "/imgui.ini"));
    EXPECT_FALSE(fs::exists(dir_ + "/imgui_log.txt"));

    std::vector<std::string> env{"VQ_LAUNCHER_TEST=" + dir_ + "/no such script", "KESTRON_NO_LAUNCHER="};
    r = run({}, env);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "[launcher] cannot read " + dir_ + "/no such script\n");
}

TEST_F(LauncherRun, TheFirstFrameShownIsLaidOut)
{
    // Tables and tabs size themselves from the frame before: the first frame
    // shown is the same as the second, its Controls table in full width.
    const Result r = launch("shot first.bmp\nshot second.bmp\npress quit\n", {});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bmp first = shot("first.bmp"), second = shot("second.bmp");
    ASSERT_EQ(first.w, 1100);
    ASSERT_EQ(first.h, 760);
    EXPECT_TRUE(first.px == second.px);
    // The keyboard column's "Arrow keys" and "Z  X  C" rows, in the text colour.
    EXPECT_GT(count_of(first, 0xECEEF4, 140, 480, 400, 525, 60), 100);
}

TEST_F(LauncherRun, RefusedPlayThenChangesThenPlayInARealWindow)
{
    vt::test::XvfbServer x;
    if (!x.start()) GTEST_SKIP() << "Xvfb could not be started";
    std::ofstream(dir_ + "/settings.ini") << "# mine\n[options]\nmusic_voices = 0\n";
    const std::string script =
        "rom " + dir_ + "/missing.bin\n"
        "press play\n"
        "rom\n"
        "shot refused.bmp\n"
        "rom " + rom_ + "\n"
        "shot verified.bmp\n"
        "set lives inf\n"
        "set lives 100\n"
        "set frames 60\n"
        "deadzone 2 50\n"
        "bind 3 a key key:Q\n"
        "bind 1 jump key key:Q\n"
        "vpress a 1\n"
        "capture 1 a pad\n"
        "vpad\n"
        "vpress a 1\n"
        "vpress a 0\n"
        "tab controls\n"
        "vpress start 1\n"
        "shot controls.bmp\n"
        "frobnicate now\n"
        "show 0\n"
        "press play\n";
    Result r = launch(script, {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "VQ_LAUNCHER_DRYRUN=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line : {"[launcher] test: lives=100 refused\n", "[launcher] test: no option frames\n",
                             "[launcher] test: bind 3 a key key:Q: no such player\n",
                             "[launcher] test: bind 1 jump key key:Q?\n",
                             "[launcher] test: vpress: no virtual controller open\n",
                             "[launcher] test: unknown command frobnicate now\n"})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << r.err;
    EXPECT_EQ(r.err.find("without a press"), std::string::npos);
    EXPECT_EQ(r.out.rfind("[launcher] plan {\"rom\": \"" + rom_ + "\", \"options\": {", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\"lives\": \"inf\""), std::string::npos) << r.out;

    const std::string ini = vt::test::read_file(dir_ + "/settings.ini");
    EXPECT_EQ(ini.rfind("# mine\n", 0), 0u) << ini;
    EXPECT_NE(section(ini, "options").find("\nlives = inf\n"), std::string::npos) << ini;
    EXPECT_NE(section(ini, "options").find("\nmusic_voices = 0\n"), std::string::npos) << ini;
    EXPECT_NE(section(ini, "player2").find("\ndeadzone = 50\n"), std::string::npos) << ini;
    // The virtual controller's A, caught for player 1's A.
    EXPECT_NE(section(ini, "player1").find("\na = key:Z, pad:a\n"), std::string::npos) << ini;
    EXPECT_EQ(section(ini, "launcher").rfind(
                  "[launcher]\n# show = 0: the game starts without the launcher (start it with --launcher to see it "
                  "again)\nshow = 0\n",
                  0),
              0u)
        << ini;
    EXPECT_NE(section(ini, "rom").find("\npath = " + rom_ + "\n"), std::string::npos) << ini;

    // A refused PLAY, then the field emptied: the refusal stays in the bottom
    // bar and PLAY is greyed out.
    const Bmp refused = shot("refused.bmp");
    ASSERT_EQ(refused.w, 1100);
    ASSERT_EQ(refused.h, 760);
    EXPECT_EQ(refused.at(2, 2), k_background);
    EXPECT_EQ(refused.at(1097, 380), k_background);
    const int bar_top = 760 - 90, bar_bottom = 760 - 58;
    EXPECT_GT(count_of(refused, k_bad, 0, bar_top, 1100, bar_bottom, 40), 100);
    EXPECT_EQ(count_of(refused, k_accent, 860, 700, 1100, 760), 0);
    // Verified: PLAY's face in the accent colour, the old refusal gone.
    const Bmp verified = shot("verified.bmp");
    EXPECT_EQ(count_of(verified, k_bad, 0, bar_top, 1100, bar_bottom, 40), 0);
    EXPECT_GT(count_of(verified, k_accent, 860, 700, 1100, 760), 3000);
    // The Controls page with the virtual Start held: its light is a filled
    // circle in the lit colour (no text has a solid 7 x 7 block of it).
    const Bmp controls = shot("controls.bmp");
    EXPECT_TRUE(has_square(controls, k_ok, 7));
    EXPECT_FALSE(has_square(verified, k_ok, 7));
}

TEST_F(LauncherRun, WithoutSdlVideoTheGameGoesOnWithoutTheLauncher)
{
    const std::vector<std::string> env{"SDL_VIDEODRIVER=nonesuch", "VQ_LAUNCHER_TEST="};
    // The ROM beside the program is offered: the played run starts, and its
    // own window fails.
    Result r = run({"--launcher", "--no-messagebox"}, env);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err.rfind("[launcher] SDL: nonesuch not available; starting the game without it\n[native] ", 0), 0u)
        << r.err;
    fs::remove(rom_);
    r = run({"--launcher", "--no-messagebox"}, env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "[launcher] SDL: nonesuch not available; starting the game without it\n[launcher] no ROM\n");
}

TEST_F(LauncherRun, WithoutADisplayTheProgramEndsAtOnce)
{
    // No display and no driver chosen: SDL would start on its offscreen
    // driver and the launcher, then the game, would run unseen for ever.
    const std::vector<std::string> env{"SDL_VIDEODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY=", "VQ_LAUNCHER_TEST=",
                                       "KESTRON_NO_LAUNCHER=", "VQ_PLAY_SCRIPT="};
    const std::string window = "[native] SDL window: no display: DISPLAY and WAYLAND_DISPLAY are not set\n";
    const std::string launcher =
        "[launcher] SDL: no display: DISPLAY and WAYLAND_DISPLAY are not set; starting the game without it\n";
    deadline_s_ = 20;
    Result r = run({rom_}, env);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(window), std::string::npos) << r.err;
    // The launcher offers the ROM beside the program, and the played run
    // ends at its window.
    r = run({}, env);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(launcher), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(window), std::string::npos) << r.err;
    fs::remove(rom_);
    r = run({}, env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(launcher + "[launcher] no ROM\n"), std::string::npos) << r.err;
    // Without the launcher no file picker is offered and the message that
    // asks for the ROM goes to standard error.
    r = run({"--no-launcher"}, env);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("[native] message: Vantorr needs your ROM"), std::string::npos) << r.err;
}

TEST_F(LauncherRun, PlayHandsTheRomToThePlayedRun)
{
    std::ofstream(dir_ + "/play.txt") << "WAIT 2\nEXIT 3\n";
    std::ofstream(dir_ + "/script.txt") << "rom " << rom_ << "\npress play\n";
    Result r = run({"--launcher"}, {"VQ_LAUNCHER_TEST=" + dir_ + "/script.txt", "VQ_PLAY_SCRIPT=" + dir_ + "/play.txt",
                                    "KESTRON_NO_LAUNCHER=", "VQ_LAUNCHER_DRYRUN="});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("[input_script] exiting per script directive (code=3)"), std::string::npos) << r.err;
    EXPECT_NE(vt::test::read_file(dir_ + "/settings.ini").find("path = " + rom_ + "\n"), std::string::npos);
}
