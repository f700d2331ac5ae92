// The test driver: the script reader, the splitting of a line, the checks of
// the player commands, and what each command does to the state, the options
// and the bindings (or the line it prints).
#include <fstream>
#include <string>
#include <vector>

#include "tests/host_launcher/launcher_fixture.h"

using namespace launcher;

namespace {

// One State and one shot path are kept across run calls, so later command lines see what earlier
// ones set.
class LauncherDriver : public vt::test::LauncherFixture {
protected:
    // Runs the lines; what they printed.
    std::string run(const std::vector<std::string>& lines)
    {
        testing::internal::CaptureStderr();
        // The driver writes the path from a shot command through the pointer into shot_.
        for (const std::string& line : lines) test_command(st_, line, &shot_);
        return testing::internal::GetCapturedStderr();
    }
    State st_;
    std::string shot_;
};

}  // namespace

TEST_F(LauncherDriver, ScriptReaderTakesPiecesWithoutLineEndsCommentsOrEmptyLines)
{
    const std::string path = dir_ + "/script.txt";
    const std::string long_line(2500, 'x');
    // Binary mode keeps every \r, so the reader has to strip "\r\n" and "\r\r\n" itself. A #
    // counts as a comment only in the first column. The last line has no line end.
    std::ofstream(path, std::ios::binary) << "# comment\r\n\r\n\ntab controls\r\r\n #not a comment\n" << long_line
                                          << "\npress play";
    std::vector<std::string> lines;
    ASSERT_TRUE(read_script(path.c_str(), &lines));
    // The 2500-character line comes back as pieces of at most 1023: 1023 + 1023 + 454 = 2500.
    const std::vector<std::string> want{"tab controls", " #not a comment", std::string(1023, 'x'),
                                        std::string(1023, 'x'), std::string(454, 'x'), "press play"};
    EXPECT_EQ(lines, want);
    EXPECT_FALSE(read_script((dir_ + "/missing.txt").c_str(), &lines));
}

TEST_F(LauncherDriver, LineSplitting)
{
    // command is the text before the first space, and rest is what follows that space. arg is
    // rest's text before its own first space, and value is what follows. Spaces inside value are
    // kept.
    struct Case {
        const char* line;
        const char* command;
        const char* rest;
        const char* arg;
        const char* value;
    } cases[] = {
        {"press", "press", "", "", ""},
        {"set lives inf", "set", "lives inf", "lives", "inf"},
        {"rom /a b/c.bin", "rom", "/a b/c.bin", "/a", "b/c.bin"},
        {"set  x", "set", " x", "", "x"},
        {" tab", "", "tab", "tab", ""},
        {"shot ", "shot", "", "", ""},
    };
    for (const Case& c : cases) {
        const Command got = split_command(c.line);
        EXPECT_EQ(got.command, c.command) << c.line;
        EXPECT_EQ(got.rest, c.rest) << c.line;
        EXPECT_EQ(got.arg, c.arg) << c.line;
        EXPECT_EQ(got.value, c.value) << c.line;
    }
    const std::vector<Word> words = split_words("  1 a  pad key:Left Shift ");
    ASSERT_EQ(words.size(), 5u);
    EXPECT_EQ(words[3].text, "key:Left");
    // Offsets count from the line's start. In "  1 a  pad key:Left Shift " the word "key:Left"
    // begins at 11, after the two leading spaces and the double space.
    EXPECT_EQ(words[3].at, 11u);
    EXPECT_TRUE(split_words("   ").empty());
}

TEST_F(LauncherDriver, RefusalsPrintTheirLineAndChangeNothing)
{
    // Players are numbered from 1, so 0 and 3 are refused. A bind with no words at all fails the
    // same player check. Each line prints exactly one message, in line order.
    const std::vector<std::string> lines = {
        "set lives 100", "set nosuch 1",        "bind 3 a key key:Q", "bind", "keys 0 arrows", "bind 1 jump key key:Q",
        "bind 1 a key",  "keys 1",              "capture 1 a",        "capture 1 up",   "deadzone 2",
        "deadzone 2 lots", "bind 1 a pad key:Q", "bind 1 a key pad:a", "bind 1 a key key:Escape",
        "bind 1 a key key:Nonsense", "vpress a 1", "vaxis leftx 9", "wobble 1 2",
    };
    // Copies of both players' controls, to check afterwards that no refused line changed a box or
    // a deadzone.
    const PlayerControls before0 = g_controls[0], before1 = g_controls[1];
    const std::string lives = options_get(option_index("lives"));
    const std::string err = run(lines);
    EXPECT_EQ(err,
              "[launcher] test: lives=100 refused\n"
              "[launcher] test: no option nosuch\n"
              "[launcher] test: bind 3 a key key:Q: no such player\n"
              "[launcher] test: bind : no such player\n"
              "[launcher] test: keys 0 arrows: no such player\n"
              "[launcher] test: bind 1 jump key key:Q?\n"
              "[launcher] test: bind 1 a key?\n"
              "[launcher] test: keys 1?\n"
              "[launcher] test: capture 1 a?\n"
              "[launcher] test: capture 1 up?\n"
              "[launcher] test: deadzone 2?\n"
              "[launcher] test: deadzone 2 lots refused\n"
              "[launcher] test: bind 1 a pad key:Q refused\n"
              "[launcher] test: bind 1 a key pad:a refused\n"
              "[launcher] test: bind 1 a key key:Escape refused\n"
              "[launcher] test: bind 1 a key key:Nonsense refused\n"
              "[launcher] test: vpress: no virtual controller open\n"
              "[launcher] test: vaxis: no virtual controller open\n"
              "[launcher] test: unknown command wobble 1 2\n");
    EXPECT_EQ(options_get(option_index("lives")), lives);
    for (int p = 0; p < 2; ++p) {
        const PlayerControls& was = p ? before1 : before0;
        for (int b = 0; b < k_control_count; ++b)
            for (int s = 0; s < 2; ++s) {
                EXPECT_EQ(g_controls[p].keys[b][s], was.keys[b][s]);
                EXPECT_EQ(g_controls[p].pads[b][s], was.pads[b][s]);
            }
        EXPECT_EQ(g_controls[p].deadzone, was.deadzone);
    }
    // Both capture lines were refused, so no capture is waiting and no action was asked for.
    EXPECT_FALSE(st_.capturing);
    EXPECT_EQ(st_.action, 0);
}

TEST_F(LauncherDriver, CommandsChangeTheStateOptionsAndBindings)
{
    // Every line here is accepted, so nothing is printed.
    EXPECT_EQ(run({"tab controls", "player 2", "focus lives", "shot /tmp/x y.bmp", "show 0", "set lives inf",
                   "deadzone 2 50", "controller 1 none", "keys 2 wasd", "bind 1 b key2 key:Z",
                   "bind 1 up pad2 none", "bind 2 start pad pad:b", "bind 1 rewind key key:#225", "capture 2 c pad"}),
              "");
    EXPECT_EQ(st_.goto_page, 2);
    // "player 2" is stored zero-based, as 1.
    EXPECT_EQ(st_.goto_player, 1);
    EXPECT_EQ(st_.pointed, "lives");
    EXPECT_EQ(shot_, "/tmp/x y.bmp");
    EXPECT_FALSE(st_.show);
    EXPECT_EQ(options_get(option_index("lives")), "inf");
    EXPECT_EQ(g_controls[1].deadzone, 50);
    EXPECT_EQ(g_controls[0].controller, "none");
    EXPECT_EQ(controls_keyboard_layout(1), 2);
    // Buttons index as up 0, A 4, B 5, C 6, Start 7. key2 and pad2 are slot 1. Z was player 1's
    // first A key and is moved to B.
    EXPECT_EQ(g_controls[0].keys[5][1], SDL_SCANCODE_Z);  // moved from A
    EXPECT_EQ(g_controls[0].keys[4][0], 0);
    EXPECT_EQ(st_.notice, "");  // the capture's start clears the last note
    EXPECT_EQ(g_controls[0].pads[0][1].kind, k_pad_none);
    EXPECT_EQ(g_controls[1].pads[7][0], (PadIn{k_pad_button, SDL_CONTROLLER_BUTTON_B, 0}));
    // "#225" names a scancode by number, checked here to equal SDL_SCANCODE_LSHIFT.
    EXPECT_EQ(g_controls[0].keys[k_control_rewind][0], SDL_SCANCODE_LSHIFT);
    EXPECT_TRUE(st_.capturing);
    EXPECT_TRUE(st_.capture_pad);
    // Player 2 (index 1) and C (index 6), packed as 1 * 10 + 6 to compare both in one check.
    EXPECT_EQ(st_.capture_player * 10 + st_.capture_button, 1 * 10 + 6);

    // An unknown tab name goes to page 0. reset restores player 1's defaults, and play sets action
    // 1.
    run({"tab anything", "reset 1", "press play"});
    EXPECT_EQ(st_.goto_page, 0);
    EXPECT_TRUE(controls_is_default(0));
    EXPECT_EQ(st_.action, 1);
    // A quit asked for in the same frame (the window closed) wins over a
    // later PLAY; a later Quit wins over PLAY too.
    st_.action = 2;
    run({"press play"});
    EXPECT_EQ(st_.action, 2);
    st_.action = 1;
    // "press other" sets action 2 even though action 1 is already set.
    run({"press other"});
    EXPECT_EQ(st_.action, 2);
}
