// Controllers through SDL's virtual joysticks: hot-plugging, assignment,
// the generic mapping, labels, pad words and rebinding capture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/config/controls.h"
#include "host/config/options.h"
#include "tests/support/rom_builder.h"

namespace {

// Builds a button input: kind k_pad_button, the SDL controller button number as its code, and a
// zero direction.
constexpr PadIn button(int b) { return {k_pad_button, std::uint8_t(b), 0}; }
// Builds an axis input whose direction is -1 for the negative half of the axis and 1 for the
// positive half.
constexpr PadIn axis(int a, int dir) { return {k_pad_axis, std::uint8_t(a), std::int8_t(dir)}; }

// Vendor and product ids that SDL takes for these controller types.
struct Model {
    // Copied into the virtual joystick's description, so SDL sees the device as that vendor's
    // product.
    std::uint16_t vendor, product;
};
// Zero ids: SDL gives such a device no known controller type, and its labels come from the default
// family.
constexpr Model k_plain{0, 0};
constexpr Model k_ps4{0x054c, 0x05c4};
constexpr Model k_ps5{0x054c, 0x0ce6};
constexpr Model k_xbox_one{0x045e, 0x02ea};
constexpr Model k_switch_pro{0x057e, 0x2009};
constexpr Model k_unknown{0x1234, 0x5678};  // no controller SDL knows

// Each test gets a fresh option directory, reset control state and a newly started SDL, and
// TearDown undoes all three.
class Devices : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before SDL_Init so that the tests need no display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        dir_ = vt::test::temp_dir("controls-dev");
        // Options read and written during the test go to the per-test temporary directory.
        options_reset_for_tests(dir_);
        controls_reset_for_tests();
        // The hints are set before SDL_Init so that they are in place when the controller
        // subsystem starts.
        controls_sdl_hints();
        // A failed ASSERT in SetUp ends the test before its body runs.
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    void TearDown() override
    {
        // The controls close their devices before the fixture closes its own joystick handles and
        // before SDL_Quit, so nothing is left open when SDL shuts down.
        controls_devices_close();
        for (SDL_Joystick* j : handles_) SDL_JoystickClose(j);
        SDL_Quit();
        // Drops any keyboard array that a test installed, such as the PadWords member that is
        // destroyed with the fixture.
        controls_keyboard_for_tests(nullptr, 0);
        controls_reset_for_tests();
        options_reset_for_tests("");
        // remove_all with an error_code does not throw if the directory cannot be removed.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Starts the controls on what is plugged in now; its start-up lines.
    std::string start()
    {
        // Anything controls_devices_init writes to stderr is captured and returned, so an empty
        // string means it printed nothing.
        testing::internal::CaptureStderr();
        controls_devices_init();
        return testing::internal::GetCapturedStderr();
    }

    // Plugs in a virtual joystick (a game controller unless told otherwise)
    // with its triggers at rest; gives its instance id.
    std::int32_t plug(const char* name, Model model = k_plain,
                      SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMECONTROLLER, int axes = 6,
                      int buttons = 15, int hats = 0)
    {
        // SDL_zero clears every field the test does not set, and the version field tells SDL which
        // layout the description uses.
        SDL_VirtualJoystickDesc d;
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = std::uint16_t(type);
        d.naxes = std::uint16_t(axes);
        d.nbuttons = std::uint16_t(buttons);
        d.nhats = std::uint16_t(hats);
        d.vendor_id = model.vendor;
        d.product_id = model.product;
        d.name = name;
        // The return value is a device index, which is only valid until devices are added or
        // removed; the instance id returned below stays the same for the device's life.
        int index = SDL_JoystickAttachVirtualEx(&d);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* j = SDL_JoystickOpen(index);
        EXPECT_NE(j, nullptr);
        // Kept so that TearDown can close the handle; the device stays attached until unplug
        // detaches it.
        handles_.push_back(j);
        // On a virtual game controller, axes 4 and 5 are the triggers; they are set to the raw
        // minimum, and the bound on axes skips them on smaller devices.
        if (type == SDL_JOYSTICK_TYPE_GAMECONTROLLER)
            for (int a = 4; a < 6 && a < axes; ++a) SDL_JoystickSetVirtualAxis(j, a, -32768);
        // Makes the set axis values take effect before the instance id is read.
        SDL_JoystickUpdate();
        return SDL_JoystickInstanceID(j);
    }

    void unplug(std::int32_t instance)
    {
        // Detaching takes a device index, so the indices are scanned for the one whose instance id
        // matches.
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == instance) {
                ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0) << SDL_GetError();
                return;
            }
        // Reached only when no attached device has that instance id.
        FAIL() << "no device " << instance;
    }

    SDL_Joystick* joy(std::int32_t instance) { return SDL_JoystickFromInstanceID(instance); }
    void press(std::int32_t instance, int b, bool down = true)
    {
        // The update right after the change lets controls_mask and the other state readers see it
        // without a pump.
        SDL_JoystickSetVirtualButton(joy(instance), b, down ? 1 : 0);
        SDL_JoystickUpdate();
    }
    void move(std::int32_t instance, int a, int value)
    {
        SDL_JoystickSetVirtualAxis(joy(instance), a, std::int16_t(value));
        SDL_JoystickUpdate();
    }

    // Hands every pending event to the controls; the non-empty notes, and
    // the lines they printed in err_.
    std::vector<std::string> pump()
    {
        // Each non-empty note from controls_event is kept in event order, so tests can compare the
        // whole sequence.
        std::vector<std::string> notes;
        testing::internal::CaptureStderr();
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            std::string note = controls_event(e);
            if (!note.empty()) notes.push_back(note);
        }
        // err_ keeps only what the last pump printed; start() returns its own capture instead.
        err_ = testing::internal::GetCapturedStderr();
        return notes;
    }

    std::string guid_of(std::int32_t instance)
    {
        // A GUID string is 32 hex digits plus the terminator, so 64 bytes leaves room.
        char text[64];
        SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joy(instance)), text, sizeof text);
        return text;
    }

    using Notes = std::vector<std::string>;
    // dir_ is the per-test option directory; err_ holds the stderr of the most recent pump.
    std::string dir_, err_;
    // Every handle opened by plug, closed in TearDown.
    std::vector<SDL_Joystick*> handles_;
};

TEST_F(Devices, ControllersGoToPlayerOneThenTwoThenWait)
{
    // With nothing plugged in, start-up prints nothing and player 1 has no device.
    EXPECT_EQ(start(), "");
    EXPECT_EQ(controls_device_label(0), "none connected");
    // Three controllers but two players: Pad C is opened and left waiting with player -1.
    std::int32_t a = plug("Pad A"), b = plug("Pad B"), c = plug("Pad C");
    EXPECT_EQ(pump(), (Notes{"PLAYER 1: Pad A", "PLAYER 2: Pad B"}));
    EXPECT_NE(err_.find("[native] controller 1: Pad A (instance " + std::to_string(a) + ")\n"),
              std::string::npos);
    EXPECT_NE(err_.find("[native] controller Pad C (instance " + std::to_string(c) +
                        "): no player wants it\n"),
              std::string::npos)
        << err_;
    // controls_devices lists the open devices in the order they were plugged in.
    EXPECT_EQ(controls_device_label(0), "Pad A");
    EXPECT_EQ(controls_device_label(1), "Pad B");
    std::vector<CtlDevice> list = controls_devices();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].player, 0);
    EXPECT_EQ(list[1].player, 1);
    EXPECT_EQ(list[2].player, -1);
    EXPECT_EQ(list[2].instance, c);
    EXPECT_EQ(list[2].name, "Pad C");
    EXPECT_FALSE(list[2].generic);
    EXPECT_EQ(list[0].guid, guid_of(a));

    // Player 1's controller goes: the waiting one takes its place.
    unplug(a);
    // Removing player 1's device hands the waiting Pad C to player 1 in the same pump, with only
    // the removal printed.
    EXPECT_EQ(pump(), Notes{"PLAYER 1: Pad C"});
    EXPECT_EQ(err_, "[native] controller 1 removed (instance " + std::to_string(a) + ")\n");
    EXPECT_EQ(controls_player_pad(0), SDL_GameControllerFromInstanceID(c));

    // Nothing waits now.
    unplug(c);
    // With no spare device, player 1 is told its controller is gone, and only Pad B stays open.
    EXPECT_EQ(pump(), Notes{"PLAYER 1: CONTROLLER UNPLUGGED"});
    EXPECT_EQ(controls_player_pad(0), nullptr);
    EXPECT_EQ(controls_device_label(0), "none connected");
    EXPECT_EQ(controls_devices().size(), 1u);

    // One serving no player goes without a word.
    g_controls[0].controller = "none";
    // Player 1 takes no controller, so Pad D is opened for nobody and neither its arrival nor its
    // removal gives a note or a line.
    std::int32_t d = plug("Pad D");
    EXPECT_EQ(pump(), Notes{});
    unplug(d);
    EXPECT_EQ(pump(), Notes{});
    EXPECT_EQ(err_, "");
    EXPECT_EQ(controls_player_pad(1), SDL_GameControllerFromInstanceID(b));
    // Index 2 is past the two players and gives no pad.
    EXPECT_EQ(controls_player_pad(2), nullptr);
}

TEST_F(Devices, SettingsChooseTheController)
{
    start();
    std::int32_t a = plug("Pad A");
    std::int32_t b = plug("Pad B");
    // Player 1 asks for Pad B by GUID, so Pad A, arriving first, goes to the auto player 2.
    g_controls[0].controller = guid_of(b);
    // The choice by GUID only tells the pads apart if their GUIDs differ.
    ASSERT_NE(guid_of(a), guid_of(b));
    EXPECT_EQ(pump(), (Notes{"PLAYER 2: Pad A", "PLAYER 1: Pad B"}));

    // Reassignment after a change of choice, without messages.
    g_controls[0].controller = "auto";
    g_controls[1].controller = guid_of(b);
    testing::internal::CaptureStderr();
    // controls_reassign applies the changed choices to the open devices silently, unlike the event
    // path.
    controls_reassign();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(controls_player_pad(0), SDL_GameControllerFromInstanceID(a));
    EXPECT_EQ(controls_player_pad(1), SDL_GameControllerFromInstanceID(b));

    g_controls[0].controller = "none";
    g_controls[1].controller = "auto";
    controls_reassign();
    EXPECT_EQ(controls_player_pad(0), nullptr);
    EXPECT_EQ(controls_player_pad(1), SDL_GameControllerFromInstanceID(a));
    // Pad B, second in plug order, now serves nobody but stays open.
    EXPECT_EQ(controls_devices()[1].player, -1);

    // Closing drops every open device, and with it each player's pad.
    controls_devices_close();
    EXPECT_TRUE(controls_devices().empty());
    EXPECT_EQ(controls_player_pad(1), nullptr);
}

TEST_F(Devices, StartUpOpensWhatIsPresentOnce)
{
    plug("Pad A");
    plug("Pad B");
    std::string err = start();
    EXPECT_NE(err.find("[native] controller 1: Pad A"), std::string::npos) << err;
    EXPECT_NE(err.find("[native] controller 2: Pad B"), std::string::npos) << err;
    // The device events that SDL queued meanwhile find them open.
    EXPECT_EQ(pump(), Notes{});
    EXPECT_EQ(controls_devices().size(), 2u);
}

TEST_F(Devices, UnknownJoystickGetsTheGenericMapping)
{
    start();
    // An unknown type with 2 axes, 12 buttons and 1 hat is taken as a generic controller.
    std::int32_t id = plug("Virtual Joystick", k_unknown, SDL_JOYSTICK_TYPE_UNKNOWN, 2, 12, 1);
    const std::string guid = guid_of(id);
    EXPECT_EQ(pump(), Notes{"PLAYER 1: Virtual Joystick"});
    EXPECT_NE(err_.find("[native] Virtual Joystick: unknown to SDL, mapped as a generic controller "
                        "(12 buttons, 2 axes, 1 hats)\n"),
              std::string::npos)
        << err_;
    ASSERT_EQ(controls_devices().size(), 1u);
    EXPECT_TRUE(controls_devices()[0].generic);

    // Buttons map to b0, b1 and so on in a fixed order, the first hat's bits 1, 2, 4 and 8 give
    // up, right, down and left, and axes 0 and 1 become the left stick.
    EXPECT_EQ(controls_generic_mapping(guid, "Virtual Joystick", 12, 2, 1),
              guid +
                  ",Virtual Joystick,a:b0,b:b1,x:b2,y:b3,leftshoulder:b4,rightshoulder:b5,"
                  "lefttrigger:b6,righttrigger:b7,back:b8,start:b9,leftstick:b10,rightstick:b11,"
                  "dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,leftx:a0,lefty:a1,");

    // Labels follow the generic mapping: A is b0, shown one-based as Button 1; the left trigger is
    // b6, shown as Button 7; left Y is a1, shown as Axis 2.
    EXPECT_EQ(controls_pad_label(button(SDL_CONTROLLER_BUTTON_A), 0), "Button 1");
    EXPECT_EQ(controls_pad_label(button(SDL_CONTROLLER_BUTTON_DPAD_UP), 0), "D-pad up");
    EXPECT_EQ(controls_pad_label(button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), 0), "D-pad right");
    EXPECT_EQ(controls_pad_label(button(SDL_CONTROLLER_BUTTON_DPAD_DOWN), 0), "D-pad down");
    EXPECT_EQ(controls_pad_label(button(SDL_CONTROLLER_BUTTON_DPAD_LEFT), 0), "D-pad left");
    EXPECT_EQ(controls_pad_label(axis(SDL_CONTROLLER_AXIS_LEFTY, -1), 0), "Axis 2-");
    EXPECT_EQ(controls_pad_label(axis(SDL_CONTROLLER_AXIS_LEFTX, 1), 0), "Axis 1+");
    EXPECT_EQ(controls_pad_label(axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1), 0), "Button 7");
    // Not in its mapping: the default family's name.
    EXPECT_EQ(controls_pad_label(button(SDL_CONTROLLER_BUTTON_GUIDE), 0), "Guide");
    EXPECT_EQ(controls_pad_label(axis(SDL_CONTROLLER_AXIS_RIGHTY, -1), 0), "Right stick up");

    // Its hat drives the D-pad bits.
    SDL_JoystickSetVirtualHat(joy(id), 0, SDL_HAT_UP);
    SDL_JoystickUpdate();
    // The hat's up bit sets the up bit, 0x01, of player 1's pad word.
    EXPECT_EQ(controls_mask(0), 0x01);

    // Plugged again it is opened once, with the mapping already known.
    unplug(id);
    pump();
    plug("Virtual Joystick", k_unknown, SDL_JOYSTICK_TYPE_UNKNOWN, 2, 12, 1);
    EXPECT_EQ(pump(), Notes{"PLAYER 1: Virtual Joystick"});
    // Plugged in again, the mapping SDL already holds means no generic line and a single open
    // device.
    EXPECT_EQ(err_.find("unknown to SDL"), std::string::npos) << err_;
    EXPECT_EQ(controls_devices().size(), 1u);
}

TEST_F(Devices, JoysticksThatAreNoControllersAreLeftAlone)
{
    start();
    // Wheels, throttles and flight sticks are never taken as controllers.
    plug("Wheel", k_plain, SDL_JOYSTICK_TYPE_WHEEL, 2, 12, 1);
    plug("Throttle", k_plain, SDL_JOYSTICK_TYPE_THROTTLE, 2, 12, 1);
    plug("Stick", k_plain, SDL_JOYSTICK_TYPE_FLIGHT_STICK, 2, 12, 1);
    // An unknown joystick with 3 buttons, or with only 1 axis, is also refused, while 12 buttons
    // and 2 axes were accepted above.
    plug("Three buttons", k_plain, SDL_JOYSTICK_TYPE_UNKNOWN, 2, 3, 1);
    plug("One axis", k_plain, SDL_JOYSTICK_TYPE_UNKNOWN, 1, 8, 0);
    EXPECT_EQ(pump(), Notes{});
    EXPECT_EQ(err_, "");
    EXPECT_TRUE(controls_devices().empty());
}

TEST(GenericMapping, NamesAndCounts)
{
    // The comma and each of the three control or non-ASCII bytes in the name become a space; with
    // 5 axes only the first four, for both sticks, are mapped.
    EXPECT_EQ(controls_generic_mapping("g", "Pad,\x01\xc3\xa9x", 4, 5, 0),
              "g,Pad    x,a:b0,b:b1,x:b2,y:b3,leftx:a0,lefty:a1,rightx:a2,righty:a3,");
    // A name that is all blank, or null below, becomes Generic controller; with no buttons or axes
    // only the hat's D-pad entries follow.
    EXPECT_EQ(controls_generic_mapping("g", " \t ", 0, 0, 2),
              "g,Generic controller,dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,");
    EXPECT_EQ(controls_generic_mapping("g", nullptr, 0, 0, 0), "g,Generic controller,");
    // A name that is not all blank, such as " x ", is kept with its spaces.
    std::string all = controls_generic_mapping("g", " x ", 40, 0, 0);
    EXPECT_EQ(all.rfind("g, x ,a:b0,", 0), 0u);
    // Buttons run out of names after b18, touchpad, so buttons 19 to 39 are left unmapped.
    EXPECT_NE(all.find("paddle4:b17,touchpad:b18,"), std::string::npos);
    EXPECT_EQ(all.find("b19"), std::string::npos);
}

TEST_F(Devices, GameControllerDbBesideTheProgram)
{
    // Plugged in before start, so start-up opens it using whatever mapping the file gives.
    std::int32_t id = plug("Db pad", k_unknown, SDL_JOYSTICK_TYPE_UNKNOWN, 2, 6, 0);
    const std::string guid = guid_of(id);
    // The file holds a comment, a line without a platform, one valid mapping for this GUID, a line
    // with a bad GUID and a cut-off GUID; only the valid line should apply.
    std::ofstream(dir_ + "/gamecontrollerdb.txt")
        << "# a comment\n"
        << "garbage without a platform\n"
        << guid << ",Db pad mapped,a:b1,b:b0,platform:Linux,\n"
        << "not-a-guid,broken,zz:b99,platform:Linux,\n"
        << guid.substr(0, 5) << "\n";
    std::string err = start();
    // Start-up reports the file, uses the mapped name, and never falls back to the generic
    // mapping.
    EXPECT_NE(err.find("[native] gamecontrollerdb.txt: "), std::string::npos) << err;
    EXPECT_NE(err.find("[native] controller 1: Db pad mapped"), std::string::npos) << err;
    EXPECT_EQ(err.find("generic"), std::string::npos) << err;
    ASSERT_EQ(controls_devices().size(), 1u);
    EXPECT_FALSE(controls_devices()[0].generic);
}

TEST(PadLabels, FamilyTable)
{
    struct Case {
        PadIn in;
        SDL_GameControllerType type;
        const char* label;
    };
    // Each case gives an input, an SDL controller type and the label expected for that family,
    // including buttons and axes with no name, which give the bare words Button and Axis.
    const Case cases[] = {
        {button(0), SDL_CONTROLLER_TYPE_UNKNOWN, "A"},
        {button(0), SDL_CONTROLLER_TYPE_PS4, "Cross"},
        {button(0), SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO, "B"},
        {button(3), SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR, "X"},
        {button(4), SDL_CONTROLLER_TYPE_XBOX360, "Back"},
        {button(4), SDL_CONTROLLER_TYPE_XBOXONE, "View"},
        {button(4), SDL_CONTROLLER_TYPE_PS3, "Select"},
        {button(4), SDL_CONTROLLER_TYPE_PS4, "Share"},
        {button(4), SDL_CONTROLLER_TYPE_PS5, "Create"},
        {button(4), SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT, "Minus"},
        {button(5), SDL_CONTROLLER_TYPE_PS5, "PS"},
        {button(6), SDL_CONTROLLER_TYPE_XBOXONE, "Menu"},
        {button(6), SDL_CONTROLLER_TYPE_UNKNOWN, "Start"},
        {button(6), SDL_CONTROLLER_TYPE_PS3, "Start"},
        {button(6), SDL_CONTROLLER_TYPE_PS5, "Options"},
        {button(6), SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT, "Plus"},
        {button(7), SDL_CONTROLLER_TYPE_PS4, "L3"},
        {button(8), SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO, "Right stick press"},
        {button(9), SDL_CONTROLLER_TYPE_UNKNOWN, "LB"},
        {button(10), SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO, "R"},
        {button(14), SDL_CONTROLLER_TYPE_PS4, "D-pad right"},
        {button(15), SDL_CONTROLLER_TYPE_UNKNOWN, "Share"},
        {button(15), SDL_CONTROLLER_TYPE_PS5, "Mute"},
        {button(15), SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO, "Capture"},
        {button(19), SDL_CONTROLLER_TYPE_UNKNOWN, "Paddle 4"},
        {button(20), SDL_CONTROLLER_TYPE_PS5, "Touchpad"},
        {button(21), SDL_CONTROLLER_TYPE_UNKNOWN, "Button"},
        {button(255), SDL_CONTROLLER_TYPE_PS4, "Button"},
        {axis(0, -1), SDL_CONTROLLER_TYPE_UNKNOWN, "Left stick left"},
        {axis(1, -1), SDL_CONTROLLER_TYPE_UNKNOWN, "Left stick up"},
        {axis(3, 1), SDL_CONTROLLER_TYPE_PS4, "Right stick down"},
        {axis(4, 1), SDL_CONTROLLER_TYPE_XBOXONE, "LT"},
        {axis(4, 1), SDL_CONTROLLER_TYPE_PS3, "L2"},
        {axis(5, 1), SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO, "ZR"},
        {axis(6, 1), SDL_CONTROLLER_TYPE_UNKNOWN, "Axis"},
        {PadIn{}, SDL_CONTROLLER_TYPE_PS4, ""},
    };
    // The streamed kind, code and type name the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(controls_pad_family_label(c.in, c.type), c.label)
            << int(c.in.kind) << " " << int(c.in.code) << " type " << int(c.type);
}

TEST_F(Devices, LabelsFollowTheController)
{
    start();
    // With no devices open, the default family gives the labels.
    EXPECT_EQ(controls_pad_label(button(0), 0), "A");
    EXPECT_EQ(controls_pad_label(axis(1, -1), 1), "Left stick up");
    EXPECT_EQ(controls_pad_label(PadIn{}, 0), "");

    // With both players refusing a controller, the PS5 pad is open but serves nobody.
    g_controls[0].controller = "none";
    g_controls[1].controller = "none";
    plug("Waiting PS5", k_ps5);
    pump();
    // No player's controller: the first open one names it.
    EXPECT_EQ(controls_pad_label(button(4), 0), "Create");

    // Set back to auto with no reassign, so only the two newly plugged pads are handed out, to
    // players 1 and 2.
    g_controls[0].controller = "auto";
    g_controls[1].controller = "auto";
    plug("Xbox", k_xbox_one);
    plug("PlayStation", k_ps4);
    pump();
    EXPECT_EQ(controls_device_label(0), "Xbox");
    EXPECT_EQ(controls_pad_label(button(4), 0), "View");
    EXPECT_EQ(controls_pad_label(button(4), 1), "Share");
    // The message names the moved input with the family of that player's own controller.
    EXPECT_EQ(controls_bind_pad(0, 4, 1, button(0)), "A was B: moved here.");
    EXPECT_EQ(controls_bind_pad(1, 4, 1, button(0)), "Cross was B: moved here.");
    // After restoring player 2's defaults, the summary of those three entries uses PS4 names.
    controls_defaults(1);
    const int abc[3] = {4, 5, 6};
    EXPECT_EQ(controls_summary(1, abc, 3, false), "Square  Cross  Circle");

    // After closing all, a Switch Pro pad goes to player 1 and a pad SDL gives no known type goes
    // to player 2.
    controls_devices_close();
    plug("Pro", k_switch_pro);
    plug("Plain", k_plain);
    pump();
    EXPECT_EQ(controls_pad_label(button(4), 0), "Minus");
    EXPECT_EQ(controls_pad_label(button(4), 1), "Back");
}

// Adds one plugged-in pad held by player 1 and a zeroed keyboard array that the controls read as
// the key state.
class PadWords : public Devices {
protected:
    void SetUp() override
    {
        Devices::SetUp();
        start();
        pad_ = plug("Pad");
        pump();
        ASSERT_NE(controls_player_pad(0), nullptr);
        // The length given bounds which scancodes the controls may read from keys_.
        controls_keyboard_for_tests(keys_, sizeof keys_);
    }
    std::int32_t pad_ = -1;
    std::uint8_t keys_[SDL_NUM_SCANCODES] = {};
};

TEST_F(PadWords, ThresholdAndDeadZone)
{
    // The threshold is that percent of 32767, rounded down: 37% of 32767 is 12123.79, giving
    // 12123.
    EXPECT_EQ(controls_axis_threshold(5), 1638);
    EXPECT_EQ(controls_axis_threshold(37), 12123);
    EXPECT_EQ(controls_axis_threshold(50), 16383);
    EXPECT_EQ(controls_axis_threshold(90), 29490);
    EXPECT_EQ(controls_axis_threshold(95), 31128);

    // An axis at exactly the threshold does not count; one more, 12124, sets the right bit, 0x08,
    // and -12124 sets left, 0x04.
    move(pad_, SDL_CONTROLLER_AXIS_LEFTX, 12123);
    EXPECT_EQ(controls_mask(0), 0);
    move(pad_, SDL_CONTROLLER_AXIS_LEFTX, 12124);
    EXPECT_EQ(controls_mask(0), 0x08);
    move(pad_, SDL_CONTROLLER_AXIS_LEFTX, -12124);
    EXPECT_EQ(controls_mask(0), 0x04);
    move(pad_, SDL_CONTROLLER_AXIS_LEFTX, 0);
    move(pad_, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    EXPECT_EQ(controls_mask(0), 0x01);
    move(pad_, SDL_CONTROLLER_AXIS_LEFTY, 0);

    move(pad_, SDL_CONTROLLER_AXIS_LEFTX, 30000);
    EXPECT_EQ(controls_mask(0), 0x08);
    // The dead zone is read on each call: 30000 is below 95%'s 31128, so the push no longer
    // counts.
    g_controls[0].deadzone = 95;
    EXPECT_EQ(controls_mask(0), 0);
}

TEST_F(PadWords, DefaultBitsAndRewind)
{
    EXPECT_EQ(controls_mask(0), 0);
    press(pad_, SDL_CONTROLLER_BUTTON_A);
    // By default A gives 0x10; X, B and Start together give 0xE0, and D-pad down adds 0x02.
    EXPECT_EQ(controls_mask(0), 0x10);
    press(pad_, SDL_CONTROLLER_BUTTON_A, false);
    press(pad_, SDL_CONTROLLER_BUTTON_X);
    press(pad_, SDL_CONTROLLER_BUTTON_B);
    press(pad_, SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(controls_mask(0), 0xE0);
    press(pad_, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(controls_mask(0), 0xE2);
    // Player 2 has no controller: the buttons held on player 1's do nothing.
    EXPECT_EQ(controls_mask(1), 0);
    EXPECT_FALSE(controls_rewind_held_by(0));

    // A full left trigger changes no pad bit but makes player 1 hold rewind.
    move(pad_, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    EXPECT_EQ(controls_mask(0), 0xE2);
    EXPECT_TRUE(controls_rewind_held_by(0));
    EXPECT_TRUE(controls_rewind_held());
    EXPECT_FALSE(controls_rewind_held_by(1));
    EXPECT_FALSE(controls_rewind_held_by(2));
    // Player indices out of range give an empty word and no rewind.
    EXPECT_EQ(controls_mask(2), 0);
    EXPECT_EQ(controls_mask(-1), 0);
}

TEST_F(PadWords, Keys)
{
    keys_[SDL_SCANCODE_Z] = 1;
    keys_[SDL_SCANCODE_RETURN] = 1;
    // By default Z and Return give 0xC0 for player 1; player 2 has no keys bound.
    EXPECT_EQ(controls_mask(0), 0xC0);
    EXPECT_EQ(controls_mask(1), 0);
    // Bound for player 2 and held, Q gives 0x08 even though player 2 has no controller.
    controls_bind_key(1, 3, 1, SDL_SCANCODE_Q);
    keys_[SDL_SCANCODE_Q] = 1;
    EXPECT_EQ(controls_mask(1), 0x08);  // keys count without a controller

    keys_[SDL_SCANCODE_BACKSPACE] = 1;
    EXPECT_TRUE(controls_rewind_held_by(0));
    EXPECT_FALSE(controls_rewind_held_by(1));

    // A key past the end of the keyboard state never counts.
    g_controls[1].keys[5][0] = 300;
    keys_[300] = 1;
    controls_keyboard_for_tests(keys_, 290);
    EXPECT_EQ(controls_mask(1), 0x08);
    controls_keyboard_for_tests(keys_, 301);
    EXPECT_EQ(controls_mask(1), 0x18);
}

TEST_F(PadWords, AnyPadHeld)
{
    // Player 1 gives up the pad, but any_pad_held still watches it as an open device.
    g_controls[0].controller = "none";
    controls_reassign();
    ASSERT_EQ(controls_player_pad(0), nullptr);
    EXPECT_FALSE(controls_any_pad_held());
    // Here 12000 does not count but -12001 does, so this check does not use player 1's dead zone.
    move(pad_, SDL_CONTROLLER_AXIS_RIGHTY, 12000);
    EXPECT_FALSE(controls_any_pad_held());
    move(pad_, SDL_CONTROLLER_AXIS_RIGHTY, -12001);
    EXPECT_TRUE(controls_any_pad_held());
    move(pad_, SDL_CONTROLLER_AXIS_RIGHTY, 0);
    // Buttons count too, Guide included, and with no devices open nothing is held.
    press(pad_, SDL_CONTROLLER_BUTTON_GUIDE);
    EXPECT_TRUE(controls_any_pad_held());
    press(pad_, SDL_CONTROLLER_BUTTON_GUIDE, false);
    EXPECT_FALSE(controls_any_pad_held());
    controls_devices_close();
    EXPECT_FALSE(controls_any_pad_held());
}

TEST_F(PadWords, Capture)
{
    // Builds an axis event by hand, so capture can be fed values without moving the virtual pad.
    auto motion = [&](std::int32_t which, int a, int value) {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = which;
        e.caxis.axis = std::uint8_t(a);
        e.caxis.value = std::int16_t(value);
        return e;
    };
    // Right X is at -32768 when capture starts, which is recorded as its rest.
    move(pad_, SDL_CONTROLLER_AXIS_RIGHTX, -32768);
    controls_capture_begin();
    PadIn out{};
    // Measured against that rest, -20000 and 0 do not count, and a call that returns false leaves
    // out untouched.
    EXPECT_FALSE(controls_capture_pad(motion(pad_, 2, -20000), &out));
    EXPECT_FALSE(controls_capture_pad(motion(pad_, 2, 0), &out));
    EXPECT_EQ(out, PadIn{});
    // 16000 is taken as the positive half of axis 2; on left Y, resting at 0, -16000 counts and
    // -15999 does not.
    EXPECT_TRUE(controls_capture_pad(motion(pad_, 2, 16000), &out));
    EXPECT_EQ(out, axis(2, 1));
    EXPECT_TRUE(controls_capture_pad(motion(pad_, 1, -16000), &out));
    EXPECT_EQ(out, axis(1, -1));
    EXPECT_FALSE(controls_capture_pad(motion(pad_, 1, -15999), &out));
    // A controller without a recorded rest is measured from centre.
    EXPECT_TRUE(controls_capture_pad(motion(pad_ + 50, 2, -20000), &out));
    EXPECT_EQ(out, axis(2, -1));

    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.which = pad_;
    e.cbutton.button = SDL_CONTROLLER_BUTTON_GUIDE;
    // Guide is never captured; Y is captured as button 3, and a button release is never captured
    // and leaves out alone.
    EXPECT_FALSE(controls_capture_pad(e, &out));
    e.cbutton.button = SDL_CONTROLLER_BUTTON_Y;
    EXPECT_TRUE(controls_capture_pad(e, &out));
    EXPECT_EQ(out, button(3));
    e.type = SDL_CONTROLLERBUTTONUP;
    out = PadIn{};
    EXPECT_FALSE(controls_capture_pad(e, &out));
    EXPECT_EQ(out, PadIn{});

    // Real events from the controller.
    controls_capture_begin();
    move(pad_, SDL_CONTROLLER_AXIS_RIGHTX, 0);
    move(pad_, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    SDL_PumpEvents();
    bool taken = false;
    while (SDL_PollEvent(&e))
        if (controls_capture_pad(e, &out)) taken = true;
    EXPECT_TRUE(taken);
    EXPECT_EQ(out, axis(2, 1));
}

}  // namespace
