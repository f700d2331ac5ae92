// Key and controller bindings, their settings.ini text, loading and saving,
// summaries without a controller, and the controls self-test.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/config/controls.h"
#include "host/config/options.h"
#include "tests/support/rom_builder.h"

namespace {

// Tests for the per-player control records g_controls[0] and g_controls[1]: defaults and keyboard
// layouts, moving a key or controller input between slots with a note, reserved keys, each
// control's text form and its parser, summaries, the self-test, and the [player1] and [player2]
// sections of settings.ini. Bindings resets the module and applies both players' defaults before
// each test. ControlsIni adds a temporary options folder and a load() that writes settings.ini,
// reads it through the options module, resets the controls and calls controls_load. The helpers
// build PadIn values for a button or a signed axis, and same_record compares two records in full.
// Control numbers follow the saved order: 0-3 Up, Down, Left, Right, 4-6 A, B, C, 7 Start, 8
// Rewind.
constexpr PadIn button(int b) { return {k_pad_button, std::uint8_t(b), 0}; }
constexpr PadIn axis(int a, int dir) { return {k_pad_axis, std::uint8_t(a), std::int8_t(dir)}; }

// Compares field by field: keys and pads bytewise, then controller, controller_name and deadzone;
// unlike controls_is_default, it sees the name.
bool same_record(const PlayerControls& a, const PlayerControls& b)
{
    return std::memcmp(a.keys, b.keys, sizeof a.keys) == 0 &&
           std::memcmp(a.pads, b.pads, sizeof a.pads) == 0 && a.controller == b.controller &&
           a.controller_name == b.controller_name && a.deadzone == b.deadzone;
}

class Bindings : public ::testing::Test {
protected:
    // Each test starts from a module reset with both players at their defaults; TearDown resets
    // again so that no test's changes reach the next.
    void SetUp() override
    {
        controls_reset_for_tests();
        controls_defaults(0);
        controls_defaults(1);
    }
    void TearDown() override { controls_reset_for_tests(); }
    PlayerControls& p1 = g_controls[0];
    PlayerControls& p2 = g_controls[1];
};

// After a reset both players read controller auto, deadzone 37 and layout 0; the defaults then
// give player 1 layout 1 and player 2 controller inputs with layout 0.
TEST_F(Bindings, StartUpValuesAndDefaults)
{
    controls_reset_for_tests();
    for (const PlayerControls& pc : g_controls) {
        EXPECT_EQ(pc.controller, "auto");
        EXPECT_EQ(pc.deadzone, 37);
        EXPECT_EQ(controls_keyboard_layout(&pc - g_controls), 0);
    }
    controls_defaults(0);
    controls_defaults(1);
    EXPECT_EQ(controls_keyboard_layout(0), 1);
    EXPECT_EQ(controls_keyboard_layout(1), 0);
    EXPECT_TRUE(controls_is_default(0));
    EXPECT_TRUE(controls_is_default(1));
    EXPECT_EQ(p1.pads[4][0], button(SDL_CONTROLLER_BUTTON_X));
    EXPECT_EQ(p2.pads[8][0], axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1));
    EXPECT_EQ(p2.pads[0][1], axis(SDL_CONTROLLER_AXIS_LEFTY, -1));
    // Control 8, Rewind, maps to no game button bit.
    EXPECT_EQ(ctl_button_bit(4), 0x40);
    EXPECT_EQ(ctl_button_bit(8), 0);
    EXPECT_STREQ(ctl_button_name(8), "Rewind (hold)");
    EXPECT_STREQ(ctl_button_key(7), "start");
}

TEST_F(Bindings, IsDefaultSeesEveryFieldButTheName)
{
    // The controller name alone doesn't make a record non-default; the deadzone, a pad slot, the
    // controller and a key each do.
    p1.controller_name = "Some pad";
    EXPECT_TRUE(controls_is_default(0));
    p1.deadzone = 40;
    EXPECT_FALSE(controls_is_default(0));
    controls_defaults(0);
    p1.pads[6][1] = button(SDL_CONTROLLER_BUTTON_Y);
    EXPECT_FALSE(controls_is_default(0));
    controls_defaults(0);
    p1.controller = "none";
    EXPECT_FALSE(controls_is_default(0));
    p2.keys[3][1] = SDL_SCANCODE_Q;
    EXPECT_FALSE(controls_is_default(1));
    // Clearing leaves no keys and no pads, but the start-up deadzone of 37.
    controls_clear(1);
    EXPECT_EQ(controls_keyboard_layout(1), 0);
    EXPECT_EQ(p2.pads[0][0].kind, k_pad_none);
    EXPECT_EQ(p2.deadzone, 37);
}

TEST_F(Bindings, KeyMovesBetweenPlayersWithANote)
{
    // Z, player 1's A key, moves to player 2's Start: player 1's slot empties and the note names
    // where the key came from.
    EXPECT_EQ(controls_bind_key(1, 7, 0, SDL_SCANCODE_Z), "Z was player 1's A: moved here.");
    EXPECT_EQ(p2.keys[7][0], SDL_SCANCODE_Z);
    EXPECT_EQ(p1.keys[4][0], 0);

    // Into the other slot of the same control: no note.
    EXPECT_EQ(controls_bind_key(1, 7, 1, SDL_SCANCODE_Z), "");
    EXPECT_EQ(p2.keys[7][0], 0);
    EXPECT_EQ(p2.keys[7][1], SDL_SCANCODE_Z);

    // Several holders: the note names the last one visited.
    p1.keys[0][1] = SDL_SCANCODE_Q;
    p2.keys[5][0] = SDL_SCANCODE_Q;
    // Q sits on player 1's Up and player 2's B; both lose it, and the note names player 2's B, the
    // last holder visited.
    EXPECT_EQ(controls_bind_key(0, 3, 1, SDL_SCANCODE_Q), "Q was player 2's B: moved here.");
    EXPECT_EQ(p1.keys[0][1], 0);
    EXPECT_EQ(p2.keys[5][0], 0);
    // Re-binding Return where it already is gives no note.
    EXPECT_EQ(controls_bind_key(0, 7, 0, SDL_SCANCODE_RETURN), "");
}

TEST_F(Bindings, ReservedKeysAreRefused)
{
    const PlayerControls before[2] = {p1, p2};
    // Each reserved key is refused with a note built from its label, and neither record changes at
    // all.
    for (int key : {41, 61, 62, 64, 68}) {
        std::string note = controls_bind_key(0, 4, 0, key);
        std::string label = controls_key_label(key);
        EXPECT_EQ(note, label +
                            " is the game's own key (Esc quits, F5-F7 save and load, F4 and F8-F11 "
                            "change the picture).")
            << key;
        EXPECT_TRUE(same_record(p1, before[0]) && same_record(p2, before[1])) << key;
    }
    EXPECT_FALSE(controls_reserved_key(60));  // F3
    EXPECT_FALSE(controls_reserved_key(69));  // F12
    EXPECT_TRUE(controls_reserved_key(65));
}

TEST_F(Bindings, PresetsAndLayouts)
{
    // J first goes on player 1's C, slot 1, so that player 2's preset 2 has a key to take.
    controls_bind_key(0, 6, 1, SDL_SCANCODE_J);
    EXPECT_EQ(controls_keyboard_preset(1, 2), "J was player 1's C: moved here.");
    EXPECT_EQ(controls_keyboard_layout(1), 2);
    EXPECT_EQ(p1.keys[6][1], 0);
    EXPECT_EQ(p1.keys[0][0], SDL_SCANCODE_UP);

    // Player 2 taking the arrows takes all nine keys from player 1.
    std::string notes = controls_keyboard_preset(1, 1);
    // rfind at 0 checks a prefix: the notes for all the taken keys are joined in control order.
    EXPECT_EQ(notes.rfind("Up was player 1's Up: moved here. Down was player 1's Down", 0), 0u)
        << notes;
    EXPECT_EQ(controls_keyboard_layout(1), 1);
    EXPECT_EQ(controls_keyboard_layout(0), 0);

    // Preset 0 clears player 2's keys; it takes nothing, so there is no note.
    EXPECT_EQ(controls_keyboard_preset(1, 0), "");
    EXPECT_EQ(controls_keyboard_layout(1), 0);

    controls_defaults(0);
    p1.keys[2][1] = SDL_SCANCODE_Q;
    // Any key outside a preset, whether in a spare slot or on Rewind, makes the layout 3.
    EXPECT_EQ(controls_keyboard_layout(0), 3);
    controls_defaults(0);
    p1.keys[8][0] = SDL_SCANCODE_P;
    EXPECT_EQ(controls_keyboard_layout(0), 3);
    controls_keyboard_preset(0, 2);
    p1.keys[8][1] = SDL_SCANCODE_P;  // W A S D leaves both Rewind slots empty
    EXPECT_EQ(controls_keyboard_layout(0), 3);
}

TEST_F(Bindings, KeyLabels)
{
    EXPECT_EQ(controls_key_label(40), "Enter");
    EXPECT_EQ(controls_key_label(88), "Keypad Enter");
    // 0 and negative codes give an empty label; an unnamed code gives Key and its number.
    EXPECT_EQ(controls_key_label(0), "");
    EXPECT_EQ(controls_key_label(-3), "");
    EXPECT_EQ(controls_key_label(225), "Left Shift");
    EXPECT_EQ(controls_key_label(400), "Key 400");
}

TEST_F(Bindings, DefaultsText)
{
    // Keys come first, then pad inputs; axes carry + or - for their direction.
    EXPECT_EQ(controls_ini_value(0, 0), "key:Up, pad:dpup, pad:-lefty");
    EXPECT_EQ(controls_ini_value(0, 3), "key:Right, pad:dpright, pad:+leftx");
    EXPECT_EQ(controls_ini_value(0, 7), "key:Return, pad:start");
    EXPECT_EQ(controls_ini_value(1, 4), "pad:x");
    EXPECT_EQ(controls_ini_value(0, 8), "key:Backspace, pad:lefttrigger");
    EXPECT_EQ(controls_ini_value(1, 8), "pad:lefttrigger");
    p1.pads[4][1] = {k_pad_button, 40, 0};
    p1.pads[5][1] = {k_pad_axis, 9, 1};
    // A button or axis number with no name prints as ?, and an axis keeps its sign.
    EXPECT_EQ(controls_ini_value(0, 4), "key:Z, pad:x, pad:?");
    EXPECT_EQ(controls_ini_value(0, 5), "key:X, pad:a, pad:+?");
    controls_clear(0);
    EXPECT_EQ(controls_ini_value(0, 0), "");
}

TEST_F(Bindings, KeyText)
{
    EXPECT_EQ(key_text(54), "key:#54");
    EXPECT_EQ(key_text(225), "key:Left Shift");
    EXPECT_EQ(key_text(400), "key:#400");
    EXPECT_EQ(key_text(50), "key:#50");    // named "#"
    EXPECT_EQ(key_text(158), "key:#158");  // named "Return" like 40
    // Every key the parser accepts reads back as itself.
    for (int k = 1; k < 512; ++k) {
        // Reserved keys are skipped, as the parser refuses them.
        if (controls_reserved_key(k)) continue;
        std::int32_t keys[2];
        PadIn pads[2];
        ASSERT_TRUE(controls_parse(key_text(k), keys, pads)) << k << " " << key_text(k);
        EXPECT_EQ(keys[0], k) << key_text(k);
    }
}

// One parser case: the text, its result, and the two key slots and two pad slots expected
// afterwards.
struct ParseCase {
    const char* text;
    bool ok;
    std::int32_t keys[2];
    PadIn pads[2];
};

TEST_F(Bindings, ParseTable)
{
    // Any refused part makes the result false, yet valid parts such as pad:a and key:Q are still
    // stored. Names ignore case, spaces, tabs and empty parts are skipped, a third key or pad
    // input is dropped, a sign on a button is ignored, a trigger reads as +, and key numbers run
    // from 1 to 511.
    const ParseCase cases[] = {
        {"key:Left Shift, key:#54, pad:+lefttrigger, PAD:-RightX", true, {225, 54},
         {axis(4, 1), axis(2, -1)}},
        {"key:Nope, pad:a", false, {0, 0}, {button(0), {}}},
        {"key:Escape", false, {0, 0}, {}},
        {"key:F6", false, {0, 0}, {}},
        {"key:#0", false, {0, 0}, {}},
        {"key:#512", false, {0, 0}, {}},
        {"key:#511", true, {511, 0}, {}},
        {"key:#  +29xyz", true, {29, 0}, {}},
        {"key:#", false, {0, 0}, {}},
        {"key:#99999999999999999999", false, {0, 0}, {}},
        {"pad:", false, {0, 0}, {}},
        {"key:", false, {0, 0}, {}},
        {"key:ENTER", true, {40, 0}, {}},
        {"pad:-a", true, {0, 0}, {button(0), {}}},
        {"pad:-lefttrigger, pad:righttrigger", true, {0, 0}, {axis(4, 1), axis(5, 1)}},
        {"pad:lefty", true, {0, 0}, {axis(1, 1), {}}},
        {"key:A, key:B, key:C", true, {4, 5}, {}},
        {"pad:a, pad:b, pad:x", true, {0, 0}, {button(0), button(1)}},
        {" \tKEY: \t Left Shift \t ,, ,\tpad:  start ", true, {225, 0}, {button(6), {}}},
        {"", true, {0, 0}, {}},
        {"up", false, {0, 0}, {}},
        {"joy:a, pad:nope, key:Q", false, {20, 0}, {}},
    };
    for (const ParseCase& c : cases) {
        // Slots are pre-filled so each case shows that the parser clears them before storing.
        std::int32_t keys[2] = {7, 7};
        PadIn pads[2] = {button(3), button(3)};
        EXPECT_EQ(controls_parse(c.text, keys, pads), c.ok) << c.text;
        EXPECT_EQ(keys[0], c.keys[0]) << c.text;
        EXPECT_EQ(keys[1], c.keys[1]) << c.text;
        EXPECT_EQ(pads[0], c.pads[0]) << c.text;
        EXPECT_EQ(pads[1], c.pads[1]) << c.text;
    }
}

TEST_F(Bindings, TextReadsBack)
{
    // The defaults, and a record with both slots of everything in use.
    for (int round = 0; round < 2; ++round) {
        // Round 1 fills both slots of every player 2 control with distinct keys, buttons and axes.
        if (round == 1)
            for (int c = 0; c < k_control_count; ++c) {
                p2.keys[c][0] = 100 + c;
                p2.keys[c][1] = 300 + c;
                p2.pads[c][0] = button(c * 2 + 1);
                p2.pads[c][1] = axis(c % 6, c % 2 ? -1 : 1);
                // Axes 4 and 5 are the triggers, which read back only as +, so they keep direction
                // 1.
                if (c % 6 >= 4) p2.pads[c][1].dir = 1;
            }
        for (int p = 0; p < 2; ++p)
            for (int c = 0; c < k_control_count; ++c) {
                std::int32_t keys[2];
                PadIn pads[2];
                std::string text = controls_ini_value(p, c);
                // Each control's text must parse back to exactly the record's slots.
                ASSERT_TRUE(controls_parse(text, keys, pads)) << text;
                EXPECT_EQ(keys[0], g_controls[p].keys[c][0]) << text;
                EXPECT_EQ(keys[1], g_controls[p].keys[c][1]) << text;
                EXPECT_EQ(pads[0], g_controls[p].pads[c][0]) << text;
                EXPECT_EQ(pads[1], g_controls[p].pads[c][1]) << text;
            }
    }
}

TEST_F(Bindings, PadInputMovesWithinOnePlayer)
{
    // No controller open: labels of the default family.
    EXPECT_EQ(controls_bind_pad(0, 4, 1, button(0)), "A was B: moved here.");
    // Button 0 leaves player 1's B for player 1's A, slot 1, while player 2's B keeps it, as pad
    // moves stay within one player.
    EXPECT_EQ(p1.pads[4][1], button(0));
    EXPECT_EQ(p1.pads[5][0].kind, k_pad_none);
    EXPECT_EQ(p2.pads[5][0], button(0));

    // Left stick up moves from player 2's Up, slot 1, to Down; player 1's Up keeps its own.
    EXPECT_EQ(controls_bind_pad(1, 1, 1, axis(1, -1)), "Left stick up was Up: moved here.");
    EXPECT_EQ(p2.pads[0][1].kind, k_pad_none);
    EXPECT_EQ(p1.pads[0][1], axis(1, -1));

    // Into slot 0 while slot 1 holds it: slot 1 empties without a note.
    EXPECT_EQ(controls_bind_pad(1, 1, 0, axis(1, -1)), "");
    EXPECT_EQ(p2.pads[1][0], axis(1, -1));
    EXPECT_EQ(p2.pads[1][1].kind, k_pad_none);
}

TEST_F(Bindings, SummariesWithoutAController)
{
    const int dirs[4] = {0, 1, 2, 3};
    const int abc[3] = {4, 5, 6};
    const int shifted[4] = {1, 0, 2, 3};
    // Arrow keys collapse to one name and the default D-pad plus stick to another; player 2's
    // keyless controls show - each, and a count of 0 gives an empty text.
    EXPECT_EQ(controls_summary(0, dirs, 4, true), "Arrow keys");
    EXPECT_EQ(controls_summary(0, dirs, 4, false), "D-pad or left stick");
    // A, B and C list one label per control, joined by two spaces: Z X C for the keys and X A B
    // for the default buttons.
    EXPECT_EQ(controls_summary(0, abc, 3, true), "Z  X  C");
    EXPECT_EQ(controls_summary(0, abc, 3, false), "X  A  B");
    EXPECT_EQ(controls_summary(0, shifted, 4, true), "Down  Up  Left  Right");
    EXPECT_EQ(controls_summary(0, dirs, 0, true), "");
    EXPECT_EQ(controls_summary(1, dirs, 4, true), "-  -  -  -");

    // Without Up's stick, the directions read as the D-pad alone.
    p1.pads[0][1] = {};
    EXPECT_EQ(controls_summary(0, dirs, 4, false), "D-pad");
    p1.pads[0][0] = {};
    p1.pads[0][1] = axis(1, -1);
    // Up's stick in slot 1 but Left's in slot 1 too: a stick pair only.
    EXPECT_EQ(controls_summary(0, dirs, 4, false), "Left stick");
    // With Left's stick gone too, no group fits, so each control is named.
    p1.pads[2][1] = {};
    EXPECT_EQ(controls_summary(0, dirs, 4, false), "Left stick up  D-pad down  D-pad left  D-pad right");

    // W on Up breaks the arrow group, giving one label per control.
    controls_bind_key(0, 0, 0, SDL_SCANCODE_W);
    EXPECT_EQ(controls_summary(0, dirs, 4, true), "W  Down  Left  Right");
}

TEST_F(Bindings, SelftestPassesAndLeavesTheRecords)
{
    p1.controller = "03000000abcd";
    p1.controller_name = "Pad";
    p1.deadzone = 50;
    controls_keyboard_preset(0, 2);
    p2.pads[3][1] = button(9);
    const PlayerControls before[2] = {p1, p2};
    // The self-test writes to stderr; its 15 lines must each begin with the native prefix and end
    // in ok.
    testing::internal::CaptureStderr();
    int failed = controls_selftest();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(failed, 0) << err;
    std::istringstream lines(err);
    std::string line;
    int ok = 0;
    while (std::getline(lines, line)) {
        EXPECT_EQ(line.rfind("[native] controls selftest: ", 0), 0u) << line;
        EXPECT_TRUE(line.size() > 3 && line.compare(line.size() - 3, 3, " ok") == 0) << line;
        ++ok;
    }
    EXPECT_EQ(ok, 15);
    EXPECT_NE(err.find("[native] controls selftest: F5-F7 can't be bound ok\n"), std::string::npos);
    // The self-test must put both records back exactly, name included.
    EXPECT_TRUE(same_record(p1, before[0]));
    EXPECT_TRUE(same_record(p2, before[1]));
}

// settings.ini [player1] and [player2].
class ControlsIni : public Bindings {
protected:
    void SetUp() override
    {
        Bindings::SetUp();
        // Each test gets its own temporary directory as the options folder, removed in TearDown.
        dir_ = vt::test::temp_dir("controls");
        ini_ = dir_ + "/settings.ini";
        options_reset_for_tests(dir_);
    }
    void TearDown() override
    {
        options_reset_for_tests("");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        Bindings::TearDown();
    }
    // Writes the text as settings.ini, reads it through the options module, then resets the
    // controls so that controls_load applies it again, and keeps what it prints.
    void load(const std::string& text)
    {
        std::ofstream(ini_, std::ios::binary) << text;
        options_reset_for_tests(dir_);
        ASSERT_EQ(options_read_ini(), "");
        controls_reset_for_tests();
        testing::internal::CaptureStderr();
        controls_load();
        err_ = testing::internal::GetCapturedStderr();
    }
    std::string file()
    {
        std::ifstream f(ini_, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    std::string dir_, ini_, err_;
};

TEST_F(ControlsIni, LoadsBothSections)
{
    // Controller values are lowercased, the deadzone is held to 5-90, an empty value unbinds, and
    // an absent one keeps the default.
    load("[player1]\ncontroller = NONE\ncontroller_name = Old pad\ndeadzone = 3\nup =\n"
         "a = key:Q, pad:y\n"
         "[player2]\ncontroller = 030000005e0400008e02000014010000\ndeadzone = 95\n"
         "start = key:Space, pad:start\n");
    EXPECT_EQ(err_, "");
    EXPECT_EQ(p1.controller, "none");
    EXPECT_EQ(p1.controller_name, "Old pad");
    EXPECT_EQ(p1.deadzone, 5);
    EXPECT_EQ(p1.keys[0][0], 0);                 // empty value: unbound
    EXPECT_EQ(p1.pads[0][0].kind, k_pad_none);
    EXPECT_EQ(p1.keys[1][0], SDL_SCANCODE_DOWN);  // absent: the default
    EXPECT_EQ(p1.keys[4][0], SDL_SCANCODE_Q);
    EXPECT_EQ(p1.pads[4][0], button(SDL_CONTROLLER_BUTTON_Y));
    EXPECT_EQ(p2.controller, "030000005e0400008e02000014010000");
    EXPECT_EQ(p2.deadzone, 90);
    EXPECT_EQ(p2.keys[7][0], SDL_SCANCODE_SPACE);

    // Text that isn't a number, a negative and an empty value all give 5, 50% reads as 50, and an
    // overflowing value gives 90.
    for (const auto& [text, want] : {std::pair<const char*, int>{"abc", 5}, {"50%", 50},
                                     {"-20", 5}, {"", 5}, {"99999999999999999999", 90}}) {
        load(std::string("[player1]\ndeadzone = ") + text + "\n[player2]\ncontroller = Auto\n");
        EXPECT_EQ(p1.deadzone, want) << text;
        EXPECT_EQ(p2.controller, "auto");
        EXPECT_EQ(p2.deadzone, 37);
    }
    // An empty controller value falls back to auto.
    load("[player2]\ncontroller =\n");
    EXPECT_EQ(p2.controller, "auto");
}

TEST_F(ControlsIni, LoadsOnlyOnce)
{
    // A second controls_load leaves the changed deadzone in place: after a reset, the file is
    // applied once.
    load("[player1]\ndeadzone = 60\n");
    EXPECT_EQ(p1.deadzone, 60);
    p1.deadzone = 20;
    controls_load();
    EXPECT_EQ(p1.deadzone, 20);
}

TEST_F(ControlsIni, RefusedPartsPrintTheirLineAndKeepTheRest)
{
    // Each line with a refused part is reported once with its whole text. Its valid parts still
    // apply, so B gets pad:a, while C, whose only part is refused, ends up unbound.
    load("[player2]\nb = key:Nope, pad:a, key:Escape\nc = key:F6\n");
    EXPECT_EQ(err_,
              "[native] settings.ini [player2] b = key:Nope, pad:a, key:Escape: some of it isn't a "
              "key or controller input\n"
              "[native] settings.ini [player2] c = key:F6: some of it isn't a key or controller "
              "input\n");
    EXPECT_EQ(p2.keys[5][0], 0);
    EXPECT_EQ(p2.pads[5][0], button(0));
    EXPECT_EQ(p2.pads[6][0].kind, k_pad_none);
}

TEST_F(ControlsIni, RewindGivesWayToGameControls)
{
    // Backspace on Start and the left trigger on C are taken from each player's Rewind, which
    // holds them by default.
    load("[player1]\nstart = key:Return, key:Backspace\n"
         "[player2]\nc = pad:b, pad:lefttrigger\n");
    EXPECT_EQ(p1.keys[7][1], SDL_SCANCODE_BACKSPACE);
    EXPECT_EQ(p1.keys[8][0], 0);
    EXPECT_EQ(p1.pads[8][0], axis(4, 1));
    EXPECT_EQ(p2.pads[6][1], axis(4, 1));
    EXPECT_EQ(p2.pads[8][0].kind, k_pad_none);

    // A key on player 2's controls takes player 1's Rewind key too.
    load("[player2]\nup = key:Backspace\n");
    // Player 1's Rewind key was Backspace by default; a load naming only player 2 still empties
    // it.
    EXPECT_EQ(p1.keys[8][0], 0);
    EXPECT_EQ(p2.keys[0][0], SDL_SCANCODE_BACKSPACE);
}

TEST_F(ControlsIni, SavesAndReadsBack)
{
    // The [other] section belongs to another reader and must survive, while the old player lines
    // are rewritten.
    std::ofstream(ini_) << "[other]\nkey = 1\n\n[player1]\nup = key:W\nunknown = 1\n"
                           "[player2]\ndeadzone = 50\n";
    ASSERT_EQ(options_read_ini(), "");
    ASSERT_TRUE(controls_save());  // both at the defaults: both sections go
    EXPECT_EQ(file(), "[other]\nkey = 1\n");

    // Only the changed player gets a section: a header comment, the controller, the deadzone and
    // each control's text, with no controller_name line while the name is empty.
    p2.deadzone = 45;
    ASSERT_TRUE(controls_save());
    EXPECT_EQ(file(),
              "[other]\nkey = 1\n\n[player2]\n"
              "# player 2's controls (the launcher's Controls page writes this)\n"
              "controller = auto\ndeadzone = 45\nup = pad:dpup, pad:-lefty\n"
              "down = pad:dpdown, pad:+lefty\nleft = pad:dpleft, pad:-leftx\n"
              "right = pad:dpright, pad:+leftx\na = pad:x\nb = pad:a\nc = pad:b\n"
              "start = pad:start\nrewind = pad:lefttrigger\n");

    controls_keyboard_preset(0, 2);
    p1.controller = "0300aa";
    p1.controller_name = "My pad";
    p1.pads[6][1] = axis(3, -1);
    ASSERT_TRUE(controls_save());
    // Saving, resetting and reloading must give back the same records, name included.
    const PlayerControls saved[2] = {p1, p2};
    EXPECT_NE(file().find("[player1]\n# player 1's controls (the launcher's Controls page writes "
                          "this)\ncontroller = 0300aa\ncontroller_name = My pad\ndeadzone = 37\n"
                          "up = key:W, pad:dpup, pad:-lefty\n"),
              std::string::npos)
        << file();
    EXPECT_NE(file().find("rewind = pad:lefttrigger\n"), std::string::npos);

    controls_reset_for_tests();
    options_reset_for_tests(dir_);
    ASSERT_EQ(options_read_ini(), "");
    controls_load();
    EXPECT_TRUE(same_record(p1, saved[0]));
    EXPECT_TRUE(same_record(p2, saved[1]));
}

TEST_F(ControlsIni, UnwritableFileFailsAndKeepsTheRecords)
{
    // Pointing the options at a missing folder makes the save fail, with the records kept.
    options_reset_for_tests(dir_ + "/missing-folder");
    p2.deadzone = 45;
    EXPECT_FALSE(controls_save());
    EXPECT_EQ(p2.deadzone, 45);
}

}  // namespace
