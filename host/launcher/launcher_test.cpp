// The launcher's test driver: the script named by VQ_LAUNCHER_TEST, one
// command a frame, pressing buttons, setting options and bindings, driving a
// virtual controller and asking for shots of the window.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "host/config/controls.h"
#include "host/config/options.h"
#include "host/launcher/launcher_internal.h"
#include "host/sdl/host_sdl_internal.h"

namespace launcher {

namespace {

// The format may take only %s conversions, one for a and one for b.
void say(const char* format, const std::string& a, const std::string& b = {})
{
    std::fprintf(stderr, "[launcher] test: ");
    std::fprintf(stderr, format, a.c_str(), b.c_str());
    std::fputc('\n', stderr);
}

// A whole decimal number (sign allowed) within int; false for anything else.
bool whole_number(const std::string& text, int* out)
{
    // strtol's end pointer rejects trailing text, so "12x" is refused; errno is reset first so
    // that ERANGE belongs to this call. The int bounds matter where long is wider than int.
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    *out = int(v);
    return true;
}

// The last virtual joystick in SDL's device list, or -1.
int last_virtual()
{
    // With several virtual joysticks, the one at the highest device index is used.
    int found = -1;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickIsVirtual(i)) found = i;
    return found;
}

// arg names an SDL game-controller button or axis, and value must be a whole number. An axis value
// is clamped to Sint16, so "vaxis leftx 40000" sets 32767; any nonzero button value presses the
// button.
void virtual_input(const Command& c, bool axis)
{
    const int index = last_virtual();
    if (index < 0) {
        say("%s: no virtual controller open", c.command);
        return;
    }
    int code = -1;
    if (axis) {
        const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(c.arg.c_str());
        code = a == SDL_CONTROLLER_AXIS_INVALID ? -1 : int(a);
    } else {
        const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(c.arg.c_str());
        code = b == SDL_CONTROLLER_BUTTON_INVALID ? -1 : int(b);
    }
    int value = 0;
    if (code < 0 || c.arg.empty() || !whole_number(c.value, &value)) {
        say("%s %s refused", c.command, c.rest);
        return;
    }
    // The controls have it open as a game controller; if they do not yet,
    // it is opened for the change alone.
    SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    // The joystick is opened only when nothing holds it yet, and it is closed again right after
    // the change.
    SDL_Joystick* opened = j ? nullptr : SDL_JoystickOpen(index);
    if (!j) j = opened;
    if (j) {
        if (axis)
            SDL_JoystickSetVirtualAxis(j, code, Sint16(value < -32768 ? -32768 : value > 32767 ? 32767 : value));
        else
            SDL_JoystickSetVirtualButton(j, code, Uint8(value != 0));
    }
    if (opened) SDL_JoystickClose(opened);
}

// words[2] names the box: a name starting with "pad" means a controller binding. words[3].at lets
// the binding run to the end of rest, spaces included. "none" clears the slot. Otherwise only the
// first key or pad input that controls_parse yields is bound. player_args has made sure that four
// words are present.
void bind_command(State& st, const Command& c, const std::vector<Word>& words, int player, int button)
{
    const std::string& box = words[2].text;
    const bool pad = box.compare(0, 3, "pad") == 0;
    // A box whose name ends in '2' is the second slot; any other is the first.
    const int slot = box.back() == '2' ? 1 : 0;
    const std::string binding = c.rest.substr(words[3].at);
    if (binding == "none") {
        if (pad)
            g_controls[player].pads[button][slot] = PadIn{k_pad_none, 0, 0};
        else
            g_controls[player].keys[button][slot] = 0;
        return;
    }
    std::int32_t keys[2];
    PadIn pads[2];
    const bool ok = controls_parse(binding, keys, pads);
    if (ok && !pad && keys[0] != 0)
        st.notice = controls_bind_key(player, button, slot, keys[0]);
    else if (ok && pad && pads[0].kind != k_pad_none)
        st.notice = controls_bind_pad(player, button, slot, pads[0]);
    else
        say("bind %s refused", c.rest);
}

void player_command(State& st, const Command& c)
{
    const std::vector<Word> words = split_words(c.rest);
    int player = 0, button = -1;
    const std::string refusal = player_args(c.command, c.rest, words, &player, &button);
    if (!refusal.empty()) {
        // The refusal already carries the "[launcher] test: " prefix, so it is printed as it is.
        std::fprintf(stderr, "%s\n", refusal.c_str());
        return;
    }
    if (c.command == "bind") {
        bind_command(st, c, words, player, button);
    } else if (c.command == "keys") {
        const std::string& w = words[1].text;
        // "arrows" asks for preset 1, "wasd" for 2, and any other word for 0.
        st.notice = controls_keyboard_preset(player, w == "arrows" ? 1 : w == "wasd" ? 2 : 0);
    } else if (c.command == "reset") {
        controls_defaults(player);
        controls_reassign();
    } else if (c.command == "capture") {
        start_capture(st, player, button, words[2].text == "pad", 0);
    } else if (c.command == "deadzone") {
        int dz = 0;
        if (!whole_number(words[1].text, &dz)) {
            say("%s %s refused", c.command, c.rest);
            return;
        }
        // The dead zone is clamped to 5-90, so 100 becomes 90 and 2 becomes 5.
        g_controls[player].deadzone = dz < 5 ? 5 : dz > 90 ? 90 : dz;
    } else {  // controller
        // Any word is stored as the controller setting before the controllers are reassigned.
        g_controls[player].controller = words[1].text;
        controls_reassign();
    }
}

// These commands take a player number first and go through player_args.
bool is_player_command(const std::string& command)
{
    for (const char* name : {"bind", "keys", "reset", "capture", "deadzone", "controller"})
        if (command == name) return true;
    return false;
}

}  // namespace

// A line longer than 1023 bytes reaches fgets in pieces, and each piece becomes a line of its own.
// Trailing CR and LF are dropped, and empty lines and lines starting with '#' are skipped. False
// only when the file cannot be opened.
bool read_script(const char* path, std::vector<std::string>* lines)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    lines->clear();
    char piece[1024];
    while (std::fgets(piece, sizeof piece, f)) {
        std::string line(piece);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        lines->push_back(line);
    }
    std::fclose(f);
    return true;
}

// For example, "set lives 5" gives command "set", rest "lives 5", arg "lives" and value "5". Text
// with no space is all command, and a doubled space leaves arg empty.
Command split_command(const std::string& line)
{
    Command c;
    const std::size_t sp = line.find(' ');
    c.command = line.substr(0, sp);
    if (sp == std::string::npos) return c;
    c.rest = line.substr(sp + 1);
    const std::size_t sp2 = c.rest.find(' ');
    c.arg = c.rest.substr(0, sp2);
    if (sp2 != std::string::npos) c.value = c.rest.substr(sp2 + 1);
    return c;
}

// Each word keeps its offset in the text: "1  up pad1" gives "1" at 0, "up" at 3 and "pad1" at 6.
std::vector<Word> split_words(const std::string& text)
{
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        const std::size_t end = text.find(' ', i);
        const std::size_t n = end == std::string::npos ? text.size() - i : end - i;
        words.push_back({text.substr(i, n), i});
        i += n;
    }
    return words;
}

// The button is the one whose ctl_button_key equals the second word. bind needs a button and four
// words, capture a button and three, keys, deadzone and controller two words, and reset only the
// player.
std::string player_args(const std::string& command, const std::string& rest, const std::vector<Word>& words,
                        int* player, int* button)
{
    if (words.empty() || (words[0].text != "1" && words[0].text != "2"))
        return "[launcher] test: " + command + " " + rest + ": no such player";
    *player = words[0].text == "1" ? 0 : 1;
    *button = -1;
    if (words.size() > 1)
        for (int b = 0; b < k_control_count; ++b)
            if (words[1].text == ctl_button_key(b)) *button = b;
    bool enough = true;
    if (command == "bind")
        enough = *button >= 0 && words.size() >= 4;
    else if (command == "keys" || command == "deadzone" || command == "controller")
        enough = words.size() >= 2;
    else if (command == "capture")
        enough = *button >= 0 && words.size() >= 3;
    if (!enough) return "[launcher] test: " + command + " " + rest + "?";
    return {};
}

void test_command(State& st, const std::string& line, std::string* shot_path)
{
    const Command c = split_command(line);
    if (c.command == "tab") {
        st.goto_page = c.arg == "options" ? 1 : c.arg == "controls" ? 2 : 0;
    } else if (c.command == "player") {
        int n = 0;
        // n > INT_MIN keeps n - 1 from overflowing; "player 2" asks for index 1.
        if (whole_number(c.arg, &n) && n > INT_MIN) st.goto_player = n - 1;
    } else if (c.command == "set") {
        const int i = option_index(c.arg);
        if (i < 0)
            say("no option %s", c.arg);
        else if (!options_set(i, c.value))
            say("%s=%s refused", c.arg, c.value);
    } else if (c.command == "rom") {
        // The whole rest, spaces included, becomes the path, cut to fit st.rom.
        std::snprintf(st.rom, sizeof st.rom, "%s", c.rest.c_str());
        check_rom(st);
    } else if (c.command == "show") {
        // Any argument but "0", an empty one included, turns showing on.
        st.show = c.arg != "0";
    } else if (c.command == "focus") {
        st.pointed = c.arg;
    } else if (c.command == "shot") {
        if (shot_path) *shot_path = c.rest;
    } else if (c.command == "press") {
        // Any argument other than "play" asks for quit.
        request_action(st, c.arg == "play" ? 1 : 2);
    } else if (c.command == "vpad") {
        // The second argument, false, is passed to host_attach_virtual_pad as it stands; only a
        // negative result is reported.
        if (host_attach_virtual_pad("Test controller", false) < 0)
            say("no virtual controller: %s", SDL_GetError());
    } else if (c.command == "vpress" || c.command == "vaxis") {
        virtual_input(c, c.command == "vaxis");
    } else if (is_player_command(c.command)) {
        player_command(st, c);
    } else {
        say("unknown command %s", line);
    }
}

}  // namespace launcher
