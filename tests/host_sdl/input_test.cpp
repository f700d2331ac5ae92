// Hotkeys and their repeat rules, the scripted hotkey test, and messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/sdl/host_sdl_internal.h"
#include "tests/support/host_sdl_reset.h"
#include "tests/support/saved_env.h"

namespace {

// Counts each fake hotkey action; rewind is what the fake rewind query answers.
struct Calls {
    int quit = 0, scaling = 0, high_fps = 0, widescreen = 0, shader = 0;
    int save = 0, slot = 0, load = 0;
    bool rewind = false;
};
// The lambdas in k_fake capture nothing, so they reach the counters only through this global.
Calls g;

// Brace order fills HostKeyCalls in member order: quit, scaling, high_fps, widescreen, shader, the
// rewind query, save, slot, load.
const HostKeyCalls k_fake = {
    [] { ++g.quit; },        [] { ++g.scaling; }, [] { ++g.high_fps; },
    [] { ++g.widescreen; },  [] { ++g.shader; },  [] { return g.rewind; },
    [] { ++g.save; },        [] { ++g.slot; },    [] { ++g.load; },
};

// Queues a key-down on SDL's event queue; it is acted on only at the next poll. repeat marks an
// auto-repeat event.
void press(SDL_Scancode code, bool repeat = false, Uint16 mod = KMOD_NONE)
{
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.state = SDL_PRESSED;
    ev.key.repeat = repeat ? 1 : 0;
    ev.key.keysym.scancode = code;
    ev.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
}

// One host_input call drains the queued events and runs any hotkey actions.
void poll()
{
    std::uint16_t words[2] = {0xffff, 0xffff};
    host_input(words);
}

class HostKeys : public vt::test::HostSdlTest {
protected:
    void SetUp() override
    {
        HostSdlTest::SetUp();
        // The dummy driver and the events subsystem let SDL_PushEvent work with no display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        g = Calls{};
        // Routes hotkeys to k_fake, so presses only bump counters in g.
        host_keys_for_tests(&k_fake);
    }
    void TearDown() override
    {
        HostSdlTest::TearDown();
        // SDL_Quit comes after the base TearDown, reversing the order of SetUp.
        SDL_Quit();
    }
    vt::test::SavedEnv env_{"SDL_VIDEODRIVER"};
};

TEST_F(HostKeys, AutoRepeatsDoNothingExceptEsc)
{
    press(SDL_SCANCODE_F9);
    // The two F9 repeats are ignored, as are the repeats of F4, F8 and F10 below, so high_fps
    // counts 1 and the others 0.
    press(SDL_SCANCODE_F9, true);
    press(SDL_SCANCODE_F9, true);
    press(SDL_SCANCODE_F4, true);
    press(SDL_SCANCODE_F8, true);
    press(SDL_SCANCODE_F10, true);
    poll();
    EXPECT_EQ(g.high_fps, 1);
    EXPECT_EQ(g.scaling + g.shader + g.widescreen, 0);
    // Esc quits even when it arrives as a repeat.
    press(SDL_SCANCODE_ESCAPE, true);
    poll();
    EXPECT_EQ(g.quit, 1);
}

// With rewind on: F4 scaling, F5 save, F6 slot twice, F7 load, F8 shader, F10 widescreen, and A
// nothing. No OSD text is set.
TEST_F(HostKeys, EachKeyItsAction)
{
    g.rewind = true;
    press(SDL_SCANCODE_F4);
    press(SDL_SCANCODE_F5, false, KMOD_LSHIFT);  // modifiers are not looked at
    press(SDL_SCANCODE_F6);
    press(SDL_SCANCODE_F6);
    press(SDL_SCANCODE_F7);
    press(SDL_SCANCODE_F8);
    press(SDL_SCANCODE_F10);
    press(SDL_SCANCODE_A);
    poll();
    EXPECT_EQ(g.scaling, 1);
    EXPECT_EQ(g.save, 1);
    EXPECT_EQ(g.slot, 2);
    EXPECT_EQ(g.load, 1);
    EXPECT_EQ(g.shader, 1);
    EXPECT_EQ(g.widescreen, 1);
    EXPECT_EQ(g.quit, 0);
    EXPECT_STREQ(host_osd_text(), "");
}

TEST_F(HostKeys, RewindKeysWithRewindOffShowTheOffMessage)
{
    for (SDL_Scancode k : {SDL_SCANCODE_F5, SDL_SCANCODE_F6, SDL_SCANCODE_F7}) {
        // The text is cleared before each key, so each message comes from that key alone.
        host_osd("");
        press(k);
        poll();
        EXPECT_STREQ(host_osd_text(), "REWIND AND SAVES ARE OFF") << k;
    }
    // With rewind off, none of the save, slot or load actions run.
    EXPECT_EQ(g.save + g.slot + g.load, 0);
}

TEST_F(HostKeys, ClosingTheWindowQuits)
{
    SDL_Event ev{};
    ev.type = SDL_QUIT;
    SDL_PushEvent(&ev);
    poll();
    // The window-close event takes the same quit path as Esc.
    EXPECT_EQ(g.quit, 1);
}

using HostKeysReal = vt::test::HostSdlTest;

// Without the fake keys, Esc ends the process with code 0 after printing the picture line. The
// regex holds the dummy driver's values. std::exit(7) runs only if Esc did not exit, which fails
// the check.
TEST_F(HostKeysReal, EscQuitsWithThePictureLine)
{
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            SDL_Init(SDL_INIT_EVENTS);
            press(SDL_SCANCODE_ESCAPE, true);
            poll();
            std::exit(7);
        },
        testing::ExitedWithCode(0),
        "\\[native\\] picture \\{\"renderer\": \"\\?\", \"window\": \\[0, 0\\], \"fullscreen\": 0, "
        "\"scaling\": \"sharp_bilinear\", \"scaling_keys\": 0, \"shader\": \"[^\"]*\", "
        "\"shader_frames\": 0\\}");
}

using HostHotkeyTest = vt::test::HostSdlTest;

// Each script entry is poll:key. Counting the digits shader, high_fps, widescreen, scaling: poll 2
// runs F8 (1000), poll 3 runs F9 and F10 (1110), and poll 4 runs F4 (1111). The x:F4 entry adds no
// scaling count, and F7 at poll 5 changes no shown counter.
TEST_F(HostHotkeyTest, ScriptedKeysAtTheirPolls)
{
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("VQ_HOTKEY_TEST", "2:F8,3:F9,3:F10,x:F4,4:F4,5:F7,", 1);
            SDL_Init(SDL_INIT_EVENTS);
            g = Calls{};
            host_keys_for_tests(&k_fake);
            std::string seen;
            for (int i = 1; i <= 6; ++i) {
                poll();
                seen += std::to_string(g.shader) + std::to_string(g.high_fps) +
                        std::to_string(g.widescreen) + std::to_string(g.scaling) + " ";
            }
            std::fprintf(stderr, "seen %s\n", seen.c_str());
            std::exit(seen == "0000 1000 1110 1111 1111 1111 " ? 0 : 1);
        },
        testing::ExitedWithCode(0), "seen");
}

class HostMessages : public vt::test::HostSdlTest {
protected:
    vt::test::SavedEnv env_{"SDL_VIDEODRIVER", "VQ_NO_MESSAGEBOX", "KESTRON_NO_LAUNCHER", "DISPLAY",
                            "WAYLAND_DISPLAY"};
};

// With the dummy driver both plain messages and errors go to stderr with the same prefix.
TEST_F(HostMessages, PrintedUnderTheDummyDriverOrWhenAsked)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_TRUE(host_messages_printed());
    testing::internal::CaptureStderr();
    host_message("hello");
    host_message_error("no ROM");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[native] message: hello\n[native] message: no ROM\n");

    setenv("SDL_VIDEODRIVER", "x11", 1);
    unsetenv("VQ_NO_MESSAGEBOX");
    unsetenv("KESTRON_NO_LAUNCHER");
    EXPECT_FALSE(host_messages_printed());
    setenv("VQ_NO_MESSAGEBOX", "0", 1);
    // VQ_NO_MESSAGEBOX set to "0" does not turn printing on under x11.
    EXPECT_FALSE(host_messages_printed());
    setenv("KESTRON_NO_LAUNCHER", "1", 1);
    EXPECT_TRUE(host_messages_printed());
    unsetenv("KESTRON_NO_LAUNCHER");
    host_messages_print(true);
    EXPECT_TRUE(host_messages_printed());
    host_messages_print(false);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The offscreen driver prints even with VQ_NO_MESSAGEBOX still "0".
    EXPECT_TRUE(host_messages_printed());
    unsetenv("VQ_NO_MESSAGEBOX");
    unsetenv("SDL_VIDEODRIVER");
    // No driver chosen: printed exactly when there is no display to show a box on.
    const char* display = std::getenv("DISPLAY");
    // The value is copied before setenv, because setenv may invalidate the pointer getenv
    // returned.
    const std::string kept = display ? display : "";
    unsetenv("WAYLAND_DISPLAY");
    setenv("DISPLAY", "", 1);
    EXPECT_TRUE(host_messages_printed());
    setenv("DISPLAY", ":0", 1);
    EXPECT_FALSE(host_messages_printed());
    if (display)
        setenv("DISPLAY", kept.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

}  // namespace
