// Game controllers: opening, assignment to players, hot-plugging, labels,
// pad words and rebinding capture.
#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstdlib>

#include "host/config/controls.h"
#include "host/config/options.h"

namespace {

// One record per controller opened with SDL_GameControllerOpen; the record owns the handle, which
// pad_remove or controls_devices_close closes, and instance is the joystick instance id that
// removal events carry.
struct OpenPad {
    SDL_GameController* gc;
    std::int32_t instance;
    std::string guid;
    std::string name;
};

// Open controllers in the order they were opened; reassignment after an unplug and the label
// fallback both walk this order.
std::vector<OpenPad> s_open;
// The controller each player uses, or null; these borrow handles owned by s_open and are cleared
// before the handle is closed.
SDL_GameController* s_slot[2] = {nullptr, nullptr};
// GUIDs that pad_add mapped itself through controls_generic_mapping; entries are never removed, so
// a generic pad unplugged and plugged in again still counts as generic.
std::vector<std::string> s_generic;

// Resting axis values recorded by controls_capture_begin for at most 16 open controllers; an id of
// -1 marks an unused row, and rows follow s_open's order at that moment.
constexpr int k_rest_max = 16;
std::int32_t s_rest_id[k_rest_max];
std::int16_t s_rest[k_rest_max][SDL_CONTROLLER_AXIS_MAX];

// When set, keyboard() returns this array instead of SDL's keyboard state.
const std::uint8_t* s_test_keys = nullptr;
int s_test_key_count = 0;

std::string guid_text(SDL_JoystickGUID guid)
{
    // SDL writes the GUID as 32 hex digits and a terminator, well within 64 bytes.
    char text[64];
    SDL_JoystickGetGUIDString(guid, text, sizeof text);
    return text;
}

bool is_generic(const std::string& guid)
{
    return std::find(s_generic.begin(), s_generic.end(), guid) != s_generic.end();
}

// A null handle finds nothing, because every stored handle is non-null.
const OpenPad* open_pad(SDL_GameController* gc)
{
    for (const OpenPad& o : s_open)
        if (o.gc == gc) return &o;
    return nullptr;
}

// A null handle gives -1 even while a slot is empty, since the gc test comes first.
int player_of(SDL_GameController* gc)
{
    for (int p = 0; p < 2; ++p)
        if (gc && s_slot[p] == gc) return p;
    return -1;
}

// The player that takes a controller with this GUID, or -1; the player's
// slot receives it.
int assign(const OpenPad& pad)
{
    // Free slots only, in this priority: a player who named this exact GUID, player 0 first, then
    // a player set to "auto". Example: player 0 on "auto" and player 1 on this GUID, both free,
    // gives player 1; a later unknown pad then goes to player 0.
    int p = -1;
    if (!s_slot[0] && g_controls[0].controller == pad.guid)
        p = 0;
    else if (!s_slot[1] && g_controls[1].controller == pad.guid)
        p = 1;
    else if (!s_slot[0] && g_controls[0].controller == "auto")
        p = 0;
    else if (!s_slot[1] && g_controls[1].controller == "auto")
        p = 1;
    if (p >= 0) s_slot[p] = pad.gc;
    return p;
}

std::string pad_add(int index)
{
    // SDL has no mapping for this device, so one is built here from its raw button, axis and hat
    // counts.
    if (!SDL_IsGameController(index)) {
        SDL_JoystickType type = SDL_JoystickGetDeviceType(index);
        if (type == SDL_JOYSTICK_TYPE_WHEEL || type == SDL_JOYSTICK_TYPE_FLIGHT_STICK ||
            type == SDL_JOYSTICK_TYPE_THROTTLE)
            return {};
        SDL_Joystick* joy = SDL_JoystickOpen(index);
        if (!joy) return {};
        int buttons = SDL_JoystickNumButtons(joy);
        int axes = SDL_JoystickNumAxes(joy);
        int hats = SDL_JoystickNumHats(joy);
        std::string guid = guid_text(SDL_JoystickGetGUID(joy));
        std::string name = SDL_JoystickName(joy) ? SDL_JoystickName(joy) : "";
        SDL_JoystickClose(joy);
        // At least four buttons and some way to steer, a hat or two axes, are required before a
        // mapping is built.
        if (buttons < 4 || (hats < 1 && axes < 2)) return {};

        std::string mapping = controls_generic_mapping(guid, name.c_str(), buttons, axes, hats);
        std::size_t a = mapping.find(',');
        // The second comma field of the mapping, the cleaned name, used only in the log lines.
        std::string shown = mapping.substr(a + 1, mapping.find(',', a + 1) - a - 1);
        // The recheck of SDL_IsGameController confirms that SDL now treats this index as a
        // controller under the new mapping.
        if (SDL_GameControllerAddMapping(mapping.c_str()) < 0 || !SDL_IsGameController(index)) {
            std::fprintf(stderr, "[native] controller %s: no mapping (%s)\n", shown.c_str(),
                         SDL_GetError());
            return {};
        }
        if (!is_generic(guid)) s_generic.push_back(guid);
        std::fprintf(stderr,
                     "[native] %s: unknown to SDL, mapped as a generic controller (%d buttons, %d "
                     "axes, %d hats)\n",
                     shown.c_str(), buttons, axes, hats);
    }

    // An instance already open is skipped, since startup enumeration and device-added events can
    // report the same device.
    std::int32_t instance = SDL_JoystickGetDeviceInstanceID(index);
    for (const OpenPad& o : s_open)
        if (o.instance == instance) return {};
    SDL_GameController* gc = SDL_GameControllerOpen(index);
    if (!gc) return {};
    const char* name = SDL_GameControllerName(gc);
    // The pad stays open and listed even when no player takes it, so controls_reassign or a later
    // unplug can still assign it.
    s_open.push_back({gc, instance, guid_text(SDL_JoystickGetGUID(SDL_GameControllerGetJoystick(gc))),
                      name ? name : "Controller"});
    const OpenPad& pad = s_open.back();
    int p = assign(pad);
    if (p < 0) {
        std::fprintf(stderr, "[native] controller %s (instance %d): no player wants it\n",
                     pad.name.c_str(), int(instance));
        return {};
    }
    std::fprintf(stderr, "[native] controller %d: %s (instance %d)\n", p + 1, pad.name.c_str(),
                 int(instance));
    // The notice for the screen; empty whenever the pad was not assigned.
    return "PLAYER " + std::to_string(p + 1) + ": " + pad.name;
}

// Closes the controller with this instance id and, when it belonged to a player, hands a free slot
// to the first unassigned open pad that assign accepts. Returns that assignment's notice, else the
// unplug notice, else empty for an unknown or unassigned instance.
std::string pad_remove(std::int32_t instance)
{
    auto it = std::find_if(s_open.begin(), s_open.end(),
                           [&](const OpenPad& o) { return o.instance == instance; });
    if (it == s_open.end()) return {};
    std::string note;
    int k = player_of(it->gc);
    if (k >= 0) {
        s_slot[k] = nullptr;
        std::fprintf(stderr, "[native] controller %d removed (instance %d)\n", k + 1, int(instance));
        note = "PLAYER " + std::to_string(k + 1) + ": CONTROLLER UNPLUGGED";
    }
    // The slot was cleared above before the handle is closed, so no slot points at a closed
    // controller.
    SDL_GameControllerClose(it->gc);
    s_open.erase(it);
    if (k >= 0) {
        for (const OpenPad& o : s_open) {
            if (player_of(o.gc) >= 0) continue;
            // assign may give this pad whichever free slot wants it, not necessarily the one just
            // emptied.
            int p = assign(o);
            if (p < 0) continue;
            note = "PLAYER " + std::to_string(p + 1) + ": " + o.name;
            break;
        }
    }
    return note;
}

// Key code 0 counts as unbound, and codes outside the state array as not pressed.
bool key_down(std::int32_t key, const std::uint8_t* state, int count)
{
    return key > 0 && key < count && state[key];
}

// The binding's dir (+1 or -1) flips the axis so either half compares with one threshold, which
// must be exceeded strictly. Example: threshold 8191, dir -1 and axis -10000 gives 10000 > 8191,
// active. Any kind other than button or axis is never active.
bool pad_active(PadIn in, SDL_GameController* gc, std::int32_t threshold)
{
    if (in.kind == k_pad_button)
        return SDL_GameControllerGetButton(gc, SDL_GameControllerButton(in.code)) != 0;
    if (in.kind == k_pad_axis)
        return std::int32_t(in.dir) * SDL_GameControllerGetAxis(gc, SDL_GameControllerAxis(in.code)) >
               threshold;
    return false;
}

// A control has two key bindings and two pad bindings; any one of them holds it, and pad bindings
// count only while the player has a controller.
bool held(const PlayerControls& pc, int control, SDL_GameController* gc, const std::uint8_t* state,
          int count)
{
    if (key_down(pc.keys[control][0], state, count) || key_down(pc.keys[control][1], state, count))
        return true;
    if (!gc) return false;
    std::int32_t threshold = controls_axis_threshold(pc.deadzone);
    return pad_active(pc.pads[control][0], gc, threshold) ||
           pad_active(pc.pads[control][1], gc, threshold);
}

const std::uint8_t* keyboard(int* count)
{
    if (s_test_keys) {
        *count = s_test_key_count;
        return s_test_keys;
    }
    return SDL_GetKeyboardState(count);
}

}  // namespace

// With button labels off, SDL reports Nintendo face buttons by position, which is why the Nintendo
// column of the label table names the south button "B".
void controls_sdl_hints() { SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0"); }

// Builds an SDL mapping line "GUID,name,entries," binding raw buttons to SDL buttons in table
// order, hat 0 to the d-pad and raw axes 0-3 to the sticks. Example: 6 buttons, 2 axes, 1 hat
// gives a:b0 through rightshoulder:b5, the four d-pad entries, leftx:a0 and lefty:a1, each
// followed by a comma. Buttons past 19 and axes past 4 stay unmapped.
std::string controls_generic_mapping(const std::string& guid, const char* name, int buttons,
                                     int axes, int hats)
{
    static const char* const k_button_names[19] = {
        "a",          "b",         "x",       "y",       "leftshoulder", "rightshoulder",
        "lefttrigger", "righttrigger", "back", "start",   "leftstick",    "rightstick",
        "guide",      "misc1",     "paddle1", "paddle2", "paddle3",      "paddle4",
        "touchpad"};
    static const char* const k_axis_names[4] = {"leftx", "lefty", "rightx", "righty"};

    std::string shown = name ? name : "";
    for (char& ch : shown) {
        unsigned char u = static_cast<unsigned char>(ch);
        // A comma would split the mapping's fields, so commas, control characters and non-ASCII
        // bytes all become blanks.
        if (ch == ',' || u < 0x20 || u >= 0x80) ch = ' ';
    }
    if (shown.find_first_not_of(" \t") == std::string::npos) shown = "Generic controller";

    std::string m = guid + "," + shown + ",";
    for (int i = 0; i < std::min(buttons, 19); ++i)
        m += std::string(k_button_names[i]) + ":b" + std::to_string(i) + ",";
    // Hat bits 1, 2, 4 and 8 are SDL's up, right, down and left.
    if (hats >= 1) m += "dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,";
    for (int i = 0; i < std::min(axes, 4); ++i)
        m += std::string(k_axis_names[i]) + ":a" + std::to_string(i) + ",";
    return m;
}

void controls_devices_init()
{
    // Controls are loaded first because assign reads each player's chosen controller from
    // g_controls.
    controls_load();
    const std::string path = options_exe_dir() + "/gamecontrollerdb.txt";
    // The file is opened only to test that it exists, so a missing database logs nothing; a failed
    // load logs 0 mappings and SDL's error.
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        int n = SDL_GameControllerAddMappingsFromFile(path.c_str());
        std::fprintf(stderr, "[native] gamecontrollerdb.txt: %d mappings%s%s\n", n < 0 ? 0 : n,
                     n < 0 ? ", " : "", n < 0 ? SDL_GetError() : "");
    }
    for (int i = 0; i < SDL_NumJoysticks(); ++i) pad_add(i);
}

std::string controls_event(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_JOYDEVICEADDED:
        // A device SDL already knows also produces a controller-added event, which opens it, so
        // only unknown devices are handled here. In added events which is a device index, in
        // removed events an instance id.
        if (SDL_IsGameController(event.jdevice.which)) return {};
        return pad_add(event.jdevice.which);
    case SDL_CONTROLLERDEVICEADDED:
        return pad_add(event.cdevice.which);
    case SDL_JOYDEVICEREMOVED:
        // One removal may arrive as both kinds of event; the second finds no record and returns
        // empty.
        return pad_remove(event.jdevice.which);
    case SDL_CONTROLLERDEVICEREMOVED:
        return pad_remove(event.cdevice.which);
    default:
        return {};
    }
}

// Redoes every assignment in s_open's order, as needed after the players' controller choices
// change.
void controls_reassign()
{
    s_slot[0] = s_slot[1] = nullptr;
    for (const OpenPad& o : s_open) assign(o);
}

void controls_devices_close()
{
    for (const OpenPad& o : s_open) SDL_GameControllerClose(o.gc);
    s_open.clear();
    s_slot[0] = s_slot[1] = nullptr;
}

SDL_GameController* controls_player_pad(int player)
{
    return player == 0 || player == 1 ? s_slot[player] : nullptr;
}

// A snapshot of every open controller with its player, -1 when unassigned, and whether this code
// mapped it as generic.
std::vector<CtlDevice> controls_devices()
{
    std::vector<CtlDevice> list;
    for (const OpenPad& o : s_open)
        list.push_back({o.guid, o.name, o.instance, player_of(o.gc), is_generic(o.guid)});
    return list;
}

std::string controls_device_label(int player)
{
    const OpenPad* pad = open_pad(controls_player_pad(player));
    return pad ? pad->name : "none connected";
}

std::string controls_pad_family_label(PadIn input, SDL_GameControllerType type)
{
    // The family's value doubles as the column index into k_buttons.
    enum { k_default, k_play, k_nintendo } family = k_default;
    switch (type) {
    case SDL_CONTROLLER_TYPE_PS3:
    case SDL_CONTROLLER_TYPE_PS4:
    case SDL_CONTROLLER_TYPE_PS5:
        family = k_play;
        break;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR:
        family = k_nintendo;
        break;
    default:
        break;
    }
    const bool xbox_one = type == SDL_CONTROLLER_TYPE_XBOXONE;

    if (input.kind == k_pad_none) return {};
    if (input.kind == k_pad_axis) {
        const bool neg = input.dir < 0;
        switch (input.code) {
        case SDL_CONTROLLER_AXIS_LEFTX: return neg ? "Left stick left" : "Left stick right";
        case SDL_CONTROLLER_AXIS_LEFTY: return neg ? "Left stick up" : "Left stick down";
        case SDL_CONTROLLER_AXIS_RIGHTX: return neg ? "Right stick left" : "Right stick right";
        case SDL_CONTROLLER_AXIS_RIGHTY: return neg ? "Right stick up" : "Right stick down";
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            return family == k_play ? "L2" : family == k_nintendo ? "ZL" : "LT";
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return family == k_play ? "R2" : family == k_nintendo ? "ZR" : "RT";
        default: return "Axis";
        }
    }

    // Rows of the button table: default, PlayStation, Nintendo family.
    static const char* const k_buttons[][3] = {
        {"A", "Cross", "B"},
        {"B", "Circle", "A"},
        {"X", "Square", "Y"},
        {"Y", "Triangle", "X"},
        {nullptr, nullptr, "Minus"},
        {"Guide", "PS", "Home"},
        {nullptr, nullptr, "Plus"},
        {"Left stick press", "L3", "Left stick press"},
        {"Right stick press", "R3", "Right stick press"},
        {"LB", "L1", "L"},
        {"RB", "R1", "R"},
        {"D-pad up", "D-pad up", "D-pad up"},
        {"D-pad down", "D-pad down", "D-pad down"},
        {"D-pad left", "D-pad left", "D-pad left"},
        {"D-pad right", "D-pad right", "D-pad right"},
        {"Share", "Mute", "Capture"},
        {"Paddle 1", "Paddle 1", "Paddle 1"},
        {"Paddle 2", "Paddle 2", "Paddle 2"},
        {"Paddle 3", "Paddle 3", "Paddle 3"},
        {"Paddle 4", "Paddle 4", "Paddle 4"},
        {"Touchpad", "Touchpad", "Touchpad"},
    };
    // Back and Start differ within a family, so they are named before the table; only the Nintendo
    // family reaches their table rows, the only rows with nulls, so a null is never returned.
    if (input.code == SDL_CONTROLLER_BUTTON_BACK) {
        if (family == k_play)
            return type == SDL_CONTROLLER_TYPE_PS5   ? "Create"
                   : type == SDL_CONTROLLER_TYPE_PS4 ? "Share"
                                                     : "Select";
        if (family == k_default) return xbox_one ? "View" : "Back";
    }
    if (input.code == SDL_CONTROLLER_BUTTON_START) {
        if (family == k_play) return type == SDL_CONTROLLER_TYPE_PS3 ? "Start" : "Options";
        if (family == k_default) return xbox_one ? "Menu" : "Start";
    }
    // Rows follow SDL's button numbering from A; a code past the last row has no name of its own.
    if (input.code >= std::size(k_buttons)) return "Button";
    return k_buttons[input.code][family];
}

// Names a binding as it appears on this player's controller, else on the first open controller,
// else with default labels when none is open.
std::string controls_pad_label(PadIn input, int player)
{
    if (input.kind == k_pad_none) return {};
    const OpenPad* pad = open_pad(controls_player_pad(player));
    if (!pad && !s_open.empty()) pad = &s_open.front();
    if (!pad) return controls_pad_family_label(input, SDL_CONTROLLER_TYPE_UNKNOWN);

    SDL_GameControllerType type = SDL_GameControllerGetType(pad->gc);
    // For generic pads the raw input behind the binding is named, such as "Button 3" for raw
    // button 2 or "Axis 2+", since branded names would not match the device.
    if (is_generic(pad->guid)) {
        SDL_GameControllerButtonBind bind =
            input.kind == k_pad_button
                ? SDL_GameControllerGetBindForButton(pad->gc, SDL_GameControllerButton(input.code))
                : SDL_GameControllerGetBindForAxis(pad->gc, SDL_GameControllerAxis(input.code));
        switch (bind.bindType) {
        case SDL_CONTROLLER_BINDTYPE_BUTTON:
            return "Button " + std::to_string(bind.value.button + 1);
        case SDL_CONTROLLER_BINDTYPE_HAT:
            switch (bind.value.hat.hat_mask) {
            case SDL_HAT_UP: return "D-pad up";
            case SDL_HAT_RIGHT: return "D-pad right";
            case SDL_HAT_DOWN: return "D-pad down";
            // Any hat mask other than up, right or down is named left.
            default: return "D-pad left";
            }
        case SDL_CONTROLLER_BINDTYPE_AXIS:
            return "Axis " + std::to_string(bind.value.axis + 1) + (input.dir < 0 ? "-" : "+");
        // An unbound input falls through to the family labels below.
        default:
            break;
        }
        // A generic controller never names its inputs as a branded one would.
        switch (type) {
        case SDL_CONTROLLER_TYPE_PS3:
        case SDL_CONTROLLER_TYPE_PS4:
        case SDL_CONTROLLER_TYPE_PS5:
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR:
            type = SDL_CONTROLLER_TYPE_UNKNOWN;
            break;
        default:
            break;
        }
    }
    return controls_pad_family_label(input, type);
}

// Converts a percentage of full deflection to axis units in 64 bits, so large deadzones cannot
// overflow. Example: 25 gives 25 * 32767 / 100 = 8191.
std::int32_t controls_axis_threshold(std::int32_t deadzone)
{
    return std::int32_t(std::int64_t(deadzone) * 32767 / 100);
}

// The pad word for a player: each held control that has a button bit sets that bit; 0 for a player
// other than 0 or 1.
std::uint16_t controls_mask(int player)
{
    if (player != 0 && player != 1) return 0;
    int count = 0;
    const std::uint8_t* state = keyboard(&count);
    const PlayerControls& pc = g_controls[player];
    std::uint16_t mask = 0;
    for (int c = 0; c < k_control_count; ++c)
        if (ctl_button_bit(c) && held(pc, c, s_slot[player], state, count)) mask |= ctl_button_bit(c);
    return mask;
}

// Looks at the player's own keys and controller only; false for any player other than 0 or 1.
bool controls_rewind_held_by(int player)
{
    if (player != 0 && player != 1) return false;
    int count = 0;
    const std::uint8_t* state = keyboard(&count);
    return held(g_controls[player], k_control_rewind, s_slot[player], state, count);
}

bool controls_rewind_held() { return controls_rewind_held_by(0) || controls_rewind_held_by(1); }

// True when any open controller, assigned or not, has a button down or an axis beyond ±12000.
bool controls_any_pad_held()
{
    for (const OpenPad& o : s_open) {
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
            if (SDL_GameControllerGetButton(o.gc, SDL_GameControllerButton(b))) return true;
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
            int v = SDL_GameControllerGetAxis(o.gc, SDL_GameControllerAxis(a));
            if (v > 12000 || v < -12000) return true;
        }
    }
    return false;
}

// Records each axis's resting value per open controller before a rebind, so controls_capture_pad
// can ignore an axis that rests away from the centre.
void controls_capture_begin()
{
    // Every row is reset first, so a controller absent now leaves no stale rest values.
    for (int i = 0; i < k_rest_max; ++i) {
        s_rest_id[i] = -1;
        for (auto& v : s_rest[i]) v = 0;
    }
    for (int i = 0; i < k_rest_max && i < int(s_open.size()); ++i) {
        s_rest_id[i] = s_open[i].instance;
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
            s_rest[i][a] = SDL_GameControllerGetAxis(s_open[i].gc, SDL_GameControllerAxis(a));
    }
}

// Turns one event into a pad binding: any button but Guide, or an axis pushed past ±15999 that
// also lies that far from its recorded rest. Returns false for everything else and leaves out
// untouched.
bool controls_capture_pad(const SDL_Event& event, PadIn* out)
{
    if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        if (event.cbutton.button == SDL_CONTROLLER_BUTTON_GUIDE) return false;
        *out = {k_pad_button, event.cbutton.button, 0};
        return true;
    }
    if (event.type != SDL_CONTROLLERAXISMOTION) return false;
    const int v = event.caxis.value;
    const int a = event.caxis.axis;
    int rest = 0;
    const int n = std::min<int>(int(s_open.size()), k_rest_max);
    // A controller without a recorded row keeps rest 0.
    for (int i = 0; i < n; ++i)
        if (s_rest_id[i] == event.caxis.which) {
            if (a >= 0 && a < SDL_CONTROLLER_AXIS_MAX) rest = s_rest[i][a];
            break;
        }
    auto outside = [](int x) { return x < -15999 || x > 15999; };
    // Example: an axis resting at 20000 moving to 25000 passes the first test, but its change of
    // 5000 fails the second and is not captured; from rest 0 to -20000 captures dir -1.
    if (!outside(v) || !outside(v - rest)) return false;
    *out = {k_pad_axis, std::uint8_t(a), std::int8_t(v < 0 ? -1 : +1)};
    return true;
}

// A null state ends the override and returns keyboard() to SDL's state.
void controls_keyboard_for_tests(const std::uint8_t* state, int count)
{
    s_test_keys = state;
    s_test_key_count = state ? count : 0;
}
