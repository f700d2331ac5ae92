// The Controls page and the capture of a key or controller input, with SDL
// virtual controllers plugged in: what each event does to the waiting box,
// the time-out, the release wait that keeps gamepad navigation off, the
// controller list and the warnings.
#include <string>

#include "host/sdl/host_sdl_internal.h"
#include "tests/host_launcher/launcher_fixture.h"

using namespace launcher;
using vt::test::has;

namespace {

constexpr int k_a = 4, k_b = 5, k_start = 7;

SDL_Event key(SDL_Scancode sc, bool repeat = false)
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = sc;
    e.key.repeat = repeat;
    return e;
}

class LauncherControls : public vt::test::LauncherFixture {
protected:
    void SetUp() override
    {
        LauncherFixture::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        controls_sdl_hints();
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
        testing::internal::CaptureStderr();
        controls_devices_init();
        testing::internal::GetCapturedStderr();
    }
    void TearDown() override
    {
        controls_devices_close();
        SDL_Quit();
        LauncherFixture::TearDown();
    }
    // Plugs in a virtual "Test controller"; the controls open it.
    SDL_Joystick* plug()
    {
        const int index = host_attach_virtual_pad("Test controller", false);
        EXPECT_GE(index, 0) << SDL_GetError();
        pump(nullptr);
        return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    }
    // Hands every pending event to the controls and, while a capture waits,
    // to it; the number of events that went on to the GUI.
    int pump(State* st)
    {
        int to_gui = 0;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            controls_event(e);
            if (st && st->capturing) to_gui += capture_event(*st, e);
        }
        return to_gui;
    }
};

}  // namespace

TEST_F(LauncherControls, KeysDuringACapture)
{
    State st;
    page(st, 2);
    const std::int32_t before = g_controls[0].keys[k_a][0];
    start_capture(st, 0, k_a, false, 0);
    EXPECT_FALSE(capture_event(st, key(SDL_SCANCODE_ESCAPE)));
    EXPECT_FALSE(st.capturing);
    EXPECT_EQ(st.notice, "Cancelled: the box is as it was.");
    EXPECT_EQ(g_controls[0].keys[k_a][0], before);

    // A repeat and typed text do nothing; a key binds the key box.
    start_capture(st, 0, k_a, false, 1);
    EXPECT_TRUE(st.notice.empty());
    EXPECT_FALSE(capture_event(st, key(SDL_SCANCODE_Q, true)));
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    EXPECT_FALSE(capture_event(st, text));
    EXPECT_TRUE(st.capturing);
    EXPECT_FALSE(capture_event(st, key(SDL_SCANCODE_Q)));
    EXPECT_FALSE(st.capturing);
    EXPECT_EQ(g_controls[0].keys[k_a][1], SDL_SCANCODE_Q);
    // A key another button has moves here, and the note says so.
    start_capture(st, 0, k_b, false, 1);
    capture_event(st, key(SDL_SCANCODE_Q));
    EXPECT_EQ(st.notice, "Q was player 1's A: moved here.");
    // The game's own keys are refused, and the capture ends.
    start_capture(st, 0, k_b, false, 0);
    capture_event(st, key(SDL_SCANCODE_F5));
    EXPECT_FALSE(st.capturing);
    EXPECT_TRUE(has(st.notice, "F5 is the game's own key")) << st.notice;
    EXPECT_EQ(g_controls[0].keys[k_b][0], SDL_SCANCODE_X);

    // Backspace clears the waiting box, bound or empty (then Backspace itself
    // cannot be caught: player 1's Rewind comes back only by a reset).
    for (int slot : {0, 1}) {
        start_capture(st, 0, k_control_rewind, false, slot);
        capture_event(st, key(slot ? SDL_SCANCODE_DELETE : SDL_SCANCODE_BACKSPACE));
        EXPECT_FALSE(st.capturing);
        EXPECT_EQ(st.notice, "Cleared.");
        EXPECT_EQ(g_controls[0].keys[k_control_rewind][slot], 0);
    }

    // A key on a controller box keeps it waiting.
    start_capture(st, 0, k_start, true, 0);
    EXPECT_FALSE(capture_event(st, key(SDL_SCANCODE_Z)));
    EXPECT_TRUE(st.capturing);
    EXPECT_EQ(st.notice, "That's a key: this box takes a controller's button or stick (Esc cancels).");
    EXPECT_TRUE(has(frame(st), "Press a button, or move a stick, on a controller for player 1's Start.  Esc "
                               "cancels, Backspace clears."));
    // A mouse click elsewhere ends it without a note and reaches the GUI.
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    EXPECT_TRUE(capture_event(st, click));
    EXPECT_FALSE(st.capturing);
    EXPECT_TRUE(st.notice.empty());
}

TEST_F(LauncherControls, ControllerInputsReleaseWaitAndTimeOut)
{
    SDL_Joystick* pad = plug();
    ASSERT_NE(pad, nullptr);
    State st;
    EXPECT_TRUE(gamepad_nav_on(st));

    // A button on a key box: a note, the box keeps waiting, navigation off.
    start_capture(st, 0, k_a, false, 0);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_Y, 1);
    pump(&st);
    EXPECT_TRUE(st.capturing);
    EXPECT_TRUE(st.wait_release);
    EXPECT_EQ(st.notice, "That's a controller: this box takes a key. Use a Controller box (Esc cancels).");
    capture_frame(st, st.capture_start + 100);
    EXPECT_TRUE(st.wait_release);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_Y, 0);
    pump(&st);
    capture_frame(st, st.capture_start + 200);
    EXPECT_FALSE(st.wait_release);
    EXPECT_FALSE(gamepad_nav_on(st));  // still waiting for a key
    capture_event(st, key(SDL_SCANCODE_ESCAPE));
    EXPECT_TRUE(gamepad_nav_on(st));

    // A button on a controller box binds it, and moves it from B.
    start_capture(st, 0, k_a, true, 0);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    pump(&st);
    EXPECT_FALSE(st.capturing);
    EXPECT_EQ(g_controls[0].pads[k_a][0], (PadIn{k_pad_button, SDL_CONTROLLER_BUTTON_A, 0}));
    EXPECT_EQ(g_controls[0].pads[k_b][0].kind, k_pad_none);
    capture_frame(st, SDL_GetTicks());
    EXPECT_FALSE(gamepad_nav_on(st));  // until the button is let go
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
    pump(&st);
    capture_frame(st, SDL_GetTicks());
    EXPECT_TRUE(gamepad_nav_on(st));

    // Ten seconds of nothing.
    start_capture(st, 0, k_b, true, 1);
    capture_frame(st, st.capture_start + 10000);
    EXPECT_TRUE(st.capturing);
    capture_frame(st, st.capture_start + 10001);
    EXPECT_FALSE(st.capturing);
    EXPECT_EQ(st.notice, "Nothing pressed in 10 s: the box is as it was.");
}

TEST_F(LauncherControls, ControllerListAndWarnings)
{
    ASSERT_NE(plug(), nullptr);
    ASSERT_NE(plug(), nullptr);
    std::vector<DeviceItem> items = device_items(0);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].label, "Test controller (2 plugged in)");
    EXPECT_FALSE(items[0].selected);
    EXPECT_EQ(device_face(0), "Any controller (in the order plugged in)");

    State st;
    st.goto_page = 2;
    frame(st);
    std::string text = frame(st);
    EXPECT_TRUE(has(text, "now: Test controller")) << text;
    EXPECT_TRUE(has(text, "Arrow keys, Z X C, Enter"));
    EXPECT_TRUE(has(text, "37%"));
    EXPECT_FALSE(has(text, "! "));

    // A chosen controller that is not plugged in.
    g_controls[0].controller = "03000000deadbeef0000000000000000";
    g_controls[0].controller_name = "Old pad";
    EXPECT_EQ(device_face(0), "Old pad (not plugged in)");
    items = device_items(0);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].label, "Old pad (not plugged in)");
    EXPECT_TRUE(items[1].selected);
    g_controls[0].controller = "none";
    EXPECT_EQ(device_face(0), "None (keyboard only)");

    // Warnings: Start only on a controller the player does not use, then no
    // boxes at all.
    g_controls[0].keys[k_start][0] = 0;
    EXPECT_EQ(controls_warning(0), "! Nothing is Start: it starts the game, joins it and pauses it.");
    g_controls[0].controller = "auto";
    EXPECT_EQ(controls_warning(0), "");
    st.goto_player = 1;
    frame(st);
    frame(st);
    EXPECT_EQ(st.player, 1);
    clear_player(st);
    EXPECT_EQ(st.notice, "Every box cleared: set the ones you want.");
    text = frame(st);
    EXPECT_TRUE(has(text, "! Player 2 has no controls.")) << text;
    EXPECT_TRUE(has(text, "Every box cleared: set the ones you want."));
    // Another player tab cancels a capture and its note.
    start_capture(st, 1, k_a, false, 0);
    st.goto_player = 0;
    frame(st);
    frame(st);
    EXPECT_EQ(st.player, 0);
    EXPECT_FALSE(st.capturing);
    reset_player(st);
    EXPECT_EQ(st.notice, "Player 1's defaults.");
    EXPECT_TRUE(controls_is_default(0));
}
