/*
 * Keeps both players' keyboard and controller bindings in g_controls and moves them between
 * defaults, settings.ini text and rebinding requests. controls_load fills each record from
 * defaults, overlays the ini values through controls_parse, then calls rewind_inputs_yield.
 * controls_save writes the records back with controls_ini_value, whose text controls_parse reads
 * back to the same bindings. The binding calls clear any other slot that holds the same key
 * (across both players) or the same controller input (within one player), and return a note when
 * they move one. controls_selftest runs these rules on the live records and copies the saved
 * records back at the end.
 */
#include "host/config/controls.h"

#include <cstdio>
#include <cstdlib>

#include "host/config/options.h"

// One record per player; the index is the player number, 0 or 1.
PlayerControls g_controls[2];

namespace {

// All tables below are indexed by control number in the same order; k_keys gives the ini key
// names.
const char* const k_names[k_control_count] = {"Up", "Down",  "Left",  "Right",        "A",
                                              "B",  "C",     "Start", "Rewind (hold)"};
const char* const k_keys[k_control_count] = {"up", "down", "left",  "right", "a",
                                             "b",  "c",    "start", "rewind"};
// The bit each control sets in a pad word; Rewind has no bit.
const std::uint16_t k_bits[k_control_count] = {0x01, 0x02, 0x04, 0x08, 0x40,
                                               0x10, 0x20, 0x80, 0};
// Keyboard presets in control order: k_arrows is player 1's default and preset 1, k_wasd is preset
// 2. A 0 entry leaves that control without a key.
const std::int32_t k_arrows[k_control_count] = {82, 81, 80, 79, 29, 27, 6, 40, 42};
const std::int32_t k_wasd[k_control_count] = {26, 22, 4, 7, 13, 14, 15, 44, 0};

constexpr PadIn btn(SDL_GameControllerButton b) { return {k_pad_button, std::uint8_t(b), 0}; }
constexpr PadIn axis(SDL_GameControllerAxis a, int dir)
{
    return {k_pad_axis, std::uint8_t(a), std::int8_t(dir)};
}
constexpr PadIn k_none{};

// Two default controller inputs per control, the same for both players. Only the four directions
// fill the second slot.
const PadIn k_pad_defaults[k_control_count][2] = {
    {btn(SDL_CONTROLLER_BUTTON_DPAD_UP), axis(SDL_CONTROLLER_AXIS_LEFTY, -1)},
    {btn(SDL_CONTROLLER_BUTTON_DPAD_DOWN), axis(SDL_CONTROLLER_AXIS_LEFTY, +1)},
    {btn(SDL_CONTROLLER_BUTTON_DPAD_LEFT), axis(SDL_CONTROLLER_AXIS_LEFTX, -1)},
    {btn(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), axis(SDL_CONTROLLER_AXIS_LEFTX, +1)},
    {btn(SDL_CONTROLLER_BUTTON_X), k_none},
    {btn(SDL_CONTROLLER_BUTTON_A), k_none},
    {btn(SDL_CONTROLLER_BUTTON_B), k_none},
    {btn(SDL_CONTROLLER_BUTTON_START), k_none},
    {axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, +1), k_none},
};

// Set on the first controls_load, so later calls return at once; only controls_reset_for_tests
// clears it.
bool s_loaded = false;

bool valid_player(int p) { return p == 0 || p == 1; }
bool valid_control(int c) { return c >= 0 && c < k_control_count; }
bool valid_slot(int s) { return s == 0 || s == 1; }

// Only player 0 gets default keys, so player 2 starts with controller inputs alone. controller and
// deadzone keep the PlayerControls member defaults.
PlayerControls defaults_of(int player)
{
    PlayerControls r;
    for (int c = 0; c < k_control_count; ++c) {
        r.pads[c][0] = k_pad_defaults[c][0];
        r.pads[c][1] = k_pad_defaults[c][1];
        if (player == 0) r.keys[c][0] = k_arrows[c];
    }
    return r;
}

// Compares bindings only; controller, controller_name and deadzone are left to the caller.
bool same_bindings(const PlayerControls& a, const PlayerControls& b)
{
    for (int c = 0; c < k_control_count; ++c)
        for (int s = 0; s < 2; ++s)
            if (a.keys[c][s] != b.keys[c][s] || !(a.pads[c][s] == b.pads[c][s])) return false;
    return true;
}

// ASCII letters only; other bytes pass unchanged.
std::string lower(std::string s)
{
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    return s;
}

// Strips spaces and tabs only; an all-blank string gives an empty one.
std::string trim_blanks(const std::string& s)
{
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// A decimal number with leading blanks and a sign; reading stops at the
// first other character, no digits give 0, and large values saturate.
long decimal(const std::string& s)
{
    return std::strtol(s.c_str(), nullptr, 10);
}

// An axis gets its direction sign, so LEFTY with dir -1 gives "pad:-lefty". Triggers have one
// direction and get no sign, as in "pad:lefttrigger". A code SDL can't name gives "?".
std::string pad_text(PadIn in)
{
    if (in.kind == k_pad_button) {
        const char* n = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(in.code));
        return std::string("pad:") + (n ? n : "?");
    }
    const char* n = SDL_GameControllerGetStringForAxis(SDL_GameControllerAxis(in.code));
    const char* sign = in.dir < 0 ? "-" : "+";
    if (in.code == SDL_CONTROLLER_AXIS_TRIGGERLEFT || in.code == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
        sign = "";
    std::string text = "pad:";
    text += sign;
    text += n ? n : "?";
    return text;
}

// One part of a binding text; false when it is refused.
bool parse_part(const std::string& part, std::int32_t keys[2], PadIn pads[2])
{
    // The prefix is matched case-insensitively. A key name is looked up in its original case, but
    // a pad name is lowercased first.
    std::string low = lower(part);
    if (low.compare(0, 4, "key:") == 0) {
        std::string name = trim_blanks(part.substr(4));
        long key;
        // "#54" reads the scancode as a number; "#" with no digits gives 0, which the range test
        // refuses.
        if (!name.empty() && name[0] == '#')
            key = decimal(name.substr(1));
        else if (lower(name) == "enter")
            key = SDL_SCANCODE_RETURN;
        else
            key = SDL_GetScancodeFromName(name.c_str());
        // An unknown name gives SDL_SCANCODE_UNKNOWN (0), which is refused here along with
        // out-of-range and reserved keys. A valid key fills the first empty slot; when both slots
        // are full it is still accepted but dropped.
        if (key < 1 || key > 511 || controls_reserved_key(int(key))) return false;
        if (keys[0] == 0)
            keys[0] = std::int32_t(key);
        else if (keys[1] == 0)
            keys[1] = std::int32_t(key);
        return true;
    }
    if (low.compare(0, 4, "pad:") == 0) {
        std::string name = trim_blanks(low.substr(4));
        int dir = +1;
        // The sign is optional and defaults to +.
        if (!name.empty() && (name[0] == '-' || name[0] == '+')) {
            if (name[0] == '-') dir = -1;
            name.erase(0, 1);
        }
        PadIn in;
        SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
        // Button names are tried before axis names.
        if (b != SDL_CONTROLLER_BUTTON_INVALID) {
            in = {k_pad_button, std::uint8_t(b), 0};
        } else {
            SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name.c_str());
            if (a == SDL_CONTROLLER_AXIS_INVALID) return false;
            // Triggers are forced to +1, so "pad:-lefttrigger" reads the same as "pad:lefttrigger"
            // and matches what pad_text writes.
            if (a == SDL_CONTROLLER_AXIS_TRIGGERLEFT || a == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
                dir = +1;
            in = {k_pad_axis, std::uint8_t(a), std::int8_t(dir)};
        }
        // Same fill rule as keys: a third input is accepted but dropped.
        if (pads[0].kind == k_pad_none)
            pads[0] = in;
        else if (pads[1].kind == k_pad_none)
            pads[1] = in;
        return true;
    }
    // A part with neither a "key:" nor a "pad:" prefix is refused.
    return false;
}

}  // namespace

// An out-of-range control gives "" or 0 rather than reading past the tables.
const char* ctl_button_name(int control) { return valid_control(control) ? k_names[control] : ""; }
const char* ctl_button_key(int control) { return valid_control(control) ? k_keys[control] : ""; }
std::uint16_t ctl_button_bit(int control) { return valid_control(control) ? k_bits[control] : 0; }

// Resets the whole record, including controller and deadzone; an invalid player is ignored.
void controls_defaults(int player)
{
    if (valid_player(player)) g_controls[player] = defaults_of(player);
}

// Resets only the controller inputs and the deadzone; keys and the controller choice stay.
void controls_pad_defaults(int player)
{
    if (!valid_player(player)) return;
    PlayerControls& pc = g_controls[player];
    for (int c = 0; c < k_control_count; ++c) {
        pc.pads[c][0] = k_pad_defaults[c][0];
        pc.pads[c][1] = k_pad_defaults[c][1];
    }
    pc.deadzone = 37;
}

// Empties every key and pad slot but keeps controller, controller_name and deadzone.
void controls_clear(int player)
{
    if (!valid_player(player)) return;
    PlayerControls& pc = g_controls[player];
    for (int c = 0; c < k_control_count; ++c)
        for (int s = 0; s < 2; ++s) {
            pc.keys[c][s] = 0;
            pc.pads[c][s] = k_none;
        }
}

// Compared against a freshly built default record; controller_name is not compared. An invalid
// player counts as not default.
bool controls_is_default(int player)
{
    if (!valid_player(player)) return false;
    const PlayerControls& pc = g_controls[player];
    PlayerControls d = defaults_of(player);
    return pc.controller == d.controller && pc.deadzone == d.deadzone && same_bindings(pc, d);
}

// Escape and every scancode from F4 through F11 inclusive; the rebind message below says what
// these keys do in the game.
bool controls_reserved_key(int scancode)
{
    return scancode == SDL_SCANCODE_ESCAPE || (scancode >= SDL_SCANCODE_F4 && scancode <= SDL_SCANCODE_F11);
}

// 0 or negative gives an empty label. Both Enter keys get fixed names; a key SDL has no name for
// gives "Key " plus its number.
std::string controls_key_label(int scancode)
{
    if (scancode <= 0) return {};
    if (scancode == SDL_SCANCODE_RETURN) return "Enter";
    if (scancode == SDL_SCANCODE_KP_ENTER) return "Keypad Enter";
    const char* n = SDL_GetScancodeName(SDL_Scancode(scancode));
    if (!n || !*n) return "Key " + std::to_string(scancode);
    return n;
}

// Invalid arguments return empty and change nothing; a reserved key returns the refusal text and
// changes nothing. Otherwise every other slot of both players holding this scancode is cleared.
// Moving it from the other slot of the same control is silent; a move from a different control
// sets the note, and the last one found wins. The self-test expects binding Z to player 2's Start
// to clear player 1's A and say so.
std::string controls_bind_key(int player, int control, int slot, int scancode)
{
    if (!valid_player(player) || !valid_control(control) || !valid_slot(slot) || scancode <= 0)
        return {};
    if (controls_reserved_key(scancode))
        return controls_key_label(scancode) +
               " is the game's own key (Esc quits, F5-F7 save and load, F4 and F8-F11 change the "
               "picture).";
    std::string note;
    for (int p = 0; p < 2; ++p)
        for (int c = 0; c < k_control_count; ++c)
            for (int s = 0; s < 2; ++s) {
                if (p == player && c == control && s == slot) continue;
                std::int32_t& k = g_controls[p].keys[c][s];
                if (k != scancode) continue;
                k = 0;
                if (p == player && c == control) continue;
                note = controls_key_label(scancode) + " was player " + std::to_string(p + 1) +
                       "'s " + k_names[c] + ": moved here.";
            }
    // Set after the loop; the skip at the target slot keeps the loop from clearing it.
    g_controls[player].keys[control][slot] = scancode;
    return note;
}

// Both key slots are cleared first, so any preset other than 1 or 2 leaves the player with no
// keys. Keys go into slot 0 through controls_bind_key, so a key the other player holds is moved,
// and the notes are joined with spaces.
std::string controls_keyboard_preset(int player, int preset)
{
    if (!valid_player(player)) return {};
    for (auto& k : g_controls[player].keys) k[0] = k[1] = 0;
    if (preset != 1 && preset != 2) return {};
    const std::int32_t* table = preset == 1 ? k_arrows : k_wasd;
    std::string notes;
    for (int c = 0; c < k_control_count; ++c) {
        if (table[c] == 0) continue;
        std::string note = controls_bind_key(player, c, 0, table[c]);
        if (note.empty()) continue;
        if (!notes.empty()) notes += ' ';
        notes += note;
    }
    return notes;
}

// Either preset matches only with every second slot empty. Arrows is checked before W A S D, and
// both before no keys; anything else is 3.
int controls_keyboard_layout(int player)
{
    if (!valid_player(player)) return 0;
    const PlayerControls& pc = g_controls[player];
    bool arrows = true, wasd = true, none = true;
    for (int c = 0; c < k_control_count; ++c) {
        if (pc.keys[c][0] != 0 || pc.keys[c][1] != 0) none = false;
        if (pc.keys[c][0] != k_arrows[c] || pc.keys[c][1] != 0) arrows = false;
        if (pc.keys[c][0] != k_wasd[c] || pc.keys[c][1] != 0) wasd = false;
    }
    if (arrows) return 1;
    if (wasd) return 2;
    if (none) return 0;
    return 3;
}

std::string key_text(int scancode)
{
    const char* n = SDL_GetScancodeName(SDL_Scancode(scancode));
    // A name that would not read back as this key is written by number too:
    // the comma key's, the key named "#", and a name two keys share ("Return").
    if (!n || !*n || *n == '#' || std::string(n).find(',') != std::string::npos ||
        SDL_GetScancodeFromName(n) != scancode)
        return "key:#" + std::to_string(scancode);
    return std::string("key:") + n;
}

// Keys come before controller inputs, joined by ", ". For player 1's Up at defaults this gives
// "key:Up, pad:dpup, pad:-lefty"; with nothing bound it is empty.
std::string controls_ini_value(int player, int control)
{
    if (!valid_player(player) || !valid_control(control)) return {};
    const PlayerControls& pc = g_controls[player];
    std::string text;
    auto add = [&](const std::string& part) {
        if (!text.empty()) text += ", ";
        text += part;
    };
    for (int s = 0; s < 2; ++s)
        if (pc.keys[control][s] != 0) add(key_text(pc.keys[control][s]));
    for (int s = 0; s < 2; ++s)
        if (pc.pads[control][s].kind != k_pad_none) add(pad_text(pc.pads[control][s]));
    return text;
}

// The outputs are cleared first, so a refused part makes the result false while the accepted parts
// stay bound: "key:Nope, pad:a" returns false with button a in pads[0].
bool controls_parse(const std::string& text, std::int32_t keys[2], PadIn pads[2])
{
    keys[0] = keys[1] = 0;
    pads[0] = pads[1] = k_none;
    bool ok = true;
    std::size_t start = 0;
    // The test is <= so the text after the last comma is still read. "x" runs once and ends with
    // start 2; "" runs once on an empty part, which is skipped, and returns true.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        std::string part = trim_blanks(text.substr(start, comma - start));
        if (!part.empty() && !parse_part(part, keys, pads)) ok = false;
        start = comma + 1;
    }
    return ok;
}

// Rewind is the last control, so c < k_control_rewind covers the eight game controls. A Rewind key
// gives way when any game control of either player has it. A Rewind controller input gives way
// only to the same player's game controls, since controller bindings are per player.
void rewind_inputs_yield()
{
    for (int p = 0; p < 2; ++p) {
        PlayerControls& pc = g_controls[p];
        for (int s = 0; s < 2; ++s) {
            std::int32_t& key = pc.keys[k_control_rewind][s];
            if (key != 0) {
                bool taken = false;
                for (const PlayerControls& other : g_controls)
                    for (int c = 0; c < k_control_rewind; ++c)
                        if (other.keys[c][0] == key || other.keys[c][1] == key) taken = true;
                if (taken) key = 0;
            }
            PadIn& in = pc.pads[k_control_rewind][s];
            if (in.kind != k_pad_none) {
                bool taken = false;
                for (int c = 0; c < k_control_rewind; ++c)
                    if (pc.pads[c][0] == in || pc.pads[c][1] == in) taken = true;
                if (taken) in = k_none;
            }
        }
    }
}

void controls_load()
{
    if (s_loaded) return;
    s_loaded = true;
    // A value read from settings.ini never holds a line break.
    const std::string absent = "\n";
    for (int p = 0; p < 2; ++p) {
        controls_defaults(p);
        PlayerControls& pc = g_controls[p];
        const std::string section = "player" + std::to_string(p + 1);

        std::string controller = options_ini_get(section, "controller", "auto");
        std::string low = lower(controller);
        // "none" and "auto" are matched in any case and stored in lowercase; empty means auto. Any
        // other text is kept as written.
        if (low == "none")
            pc.controller = "none";
        else if (low == "auto" || controller.empty())
            pc.controller = "auto";
        else
            pc.controller = controller;
        pc.controller_name = options_ini_get(section, "controller_name", "");

        // Clamped to 5..90: "120" gives 90, and "abc" reads as 0 and gives 5.
        long dz = decimal(options_ini_get(section, "deadzone", "37"));
        pc.deadzone = std::int32_t(dz < 5 ? 5 : dz > 90 ? 90 : dz);

        for (int c = 0; c < k_control_count; ++c) {
            std::string value = options_ini_get(section, k_keys[c], absent);
            if (value == absent) continue;
            if (!controls_parse(value, pc.keys[c], pc.pads[c]))
                std::fprintf(stderr,
                             "[native] settings.ini [%s] %s = %s: some of it isn't a key or "
                             "controller input\n",
                             section.c_str(), k_keys[c], value.c_str());
        }
    }
    // Runs after both players are read, so a Rewind binding from the file gives way to a game
    // control that shares it.
    rewind_inputs_yield();
}

// A player still at defaults gets an empty list of pairs. A failed write doesn't stop the other
// player's write; the result is false if either fails.
bool controls_save()
{
    bool ok = true;
    for (int p = 0; p < 2; ++p) {
        const PlayerControls& pc = g_controls[p];
        IniPairs pairs;
        if (!controls_is_default(p)) {
            pairs.emplace_back("controller", pc.controller);
            if (pc.controller != "auto" && pc.controller != "none")
                pairs.emplace_back("controller_name", pc.controller_name);
            pairs.emplace_back("deadzone", std::to_string(pc.deadzone));
            for (int c = 0; c < k_control_count; ++c)
                pairs.emplace_back(k_keys[c], controls_ini_value(p, c));
        }
        const std::string n = std::to_string(p + 1);
        if (!options_ini_write("player" + n, pairs,
                               "player " + n + "'s controls (the launcher's Controls page writes this)"))
            ok = false;
    }
    return ok;
}

// Works within one player only: the other player's same input stays bound, as the self-test
// checks. A move between this control's own slots is silent; the note names the last other control
// the input came from.
std::string controls_bind_pad(int player, int control, int slot, PadIn input)
{
    if (!valid_player(player) || !valid_control(control) || !valid_slot(slot) ||
        input.kind == k_pad_none)
        return {};
    PlayerControls& pc = g_controls[player];
    std::string note;
    for (int c = 0; c < k_control_count; ++c)
        for (int s = 0; s < 2; ++s) {
            if (c == control && s == slot) continue;
            if (!(pc.pads[c][s] == input)) continue;
            pc.pads[c][s] = k_none;
            if (c == control) continue;
            note = controls_pad_label(input, player) + " was " + k_names[c] + ": moved here.";
        }
    pc.pads[control][slot] = input;
    return note;
}

std::string controls_summary(int player, const int* controls, int count, bool keyboard)
{
    if (!valid_player(player) || count < 1 || !controls) return {};
    const PlayerControls& pc = g_controls[player];
    // Four controls starting with Up (0) are read as the direction group, looking directly at
    // indexes 0 to 3. Keyboard needs all four keys in slot 0. A controller needs only up and left
    // in the same slot.
    if (count == 4 && controls[0] == 0) {
        if (keyboard) {
            if (pc.keys[0][0] == SDL_SCANCODE_UP && pc.keys[1][0] == SDL_SCANCODE_DOWN &&
                pc.keys[2][0] == SDL_SCANCODE_LEFT && pc.keys[3][0] == SDL_SCANCODE_RIGHT)
                return "Arrow keys";
        } else {
            const PadIn dpad_up = btn(SDL_CONTROLLER_BUTTON_DPAD_UP);
            const PadIn dpad_left = btn(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
            const PadIn stick_up = axis(SDL_CONTROLLER_AXIS_LEFTY, -1);
            const PadIn stick_left = axis(SDL_CONTROLLER_AXIS_LEFTX, -1);
            bool dpad = false, stick = false;
            for (int s = 0; s < 2; ++s) {
                if (pc.pads[0][s] == dpad_up && pc.pads[2][s] == dpad_left) dpad = true;
                if (pc.pads[0][s] == stick_up && pc.pads[2][s] == stick_left) stick = true;
            }
            if (dpad && stick) return "D-pad or left stick";
            if (dpad) return "D-pad";
            if (stick) return "Left stick";
        }
    }
    // Otherwise each control shows the label of its first filled slot, joined by two spaces, with
    // "-" for none or for an invalid control.
    std::string text;
    for (int i = 0; i < count; ++i) {
        int c = controls[i];
        std::string label;
        if (valid_control(c)) {
            if (keyboard)
                label = controls_key_label(pc.keys[c][0] != 0 ? pc.keys[c][0] : pc.keys[c][1]);
            else
                label = controls_pad_label(pc.pads[c][0].kind != k_pad_none ? pc.pads[c][0]
                                                                             : pc.pads[c][1],
                                           player);
        }
        if (i > 0) text += "  ";
        text += label.empty() ? "-" : label;
    }
    return text;
}

// Copies both records, resets them to defaults, runs the checks and copies the records back.
// Returns the number of failed checks. Later checks depend on bindings made by earlier ones, so
// their order matters.
int controls_selftest()
{
    const PlayerControls saved[2] = {g_controls[0], g_controls[1]};
    controls_defaults(0);
    controls_defaults(1);
    PlayerControls& p1 = g_controls[0];
    PlayerControls& p2 = g_controls[1];
    int failed = 0;
    auto check = [&](const char* name, bool ok) {
        std::fprintf(stderr, "[native] controls selftest: %s %s\n", name, ok ? "ok" : "WRONG");
        if (!ok) ++failed;
    };
    const PadIn button_a = btn(SDL_CONTROLLER_BUTTON_A);
    const PadIn trigger = axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, +1);

    bool ok = controls_is_default(0);
    for (int c = 0; c < k_control_count; ++c)
        if (p1.keys[c][0] != k_arrows[c] || p1.keys[c][1] != 0) ok = false;
    check("player 1's defaults are the arrows layout", ok);

    check("player 2 has no keys by default", controls_keyboard_layout(1) == 0);

    check("defaults' text", controls_ini_value(0, 0) == "key:Up, pad:dpup, pad:-lefty" &&
                                controls_ini_value(0, 7) == "key:Return, pad:start" &&
                                controls_ini_value(1, 4) == "pad:x");

    ok = true;
    for (int p = 0; p < 2; ++p)
        for (int c = 0; c < k_control_count; ++c) {
            std::int32_t keys[2];
            PadIn pads[2];
            const PlayerControls& pc = g_controls[p];
            if (!controls_parse(controls_ini_value(p, c), keys, pads) ||
                keys[0] != pc.keys[c][0] || keys[1] != pc.keys[c][1] ||
                !(pads[0] == pc.pads[c][0]) || !(pads[1] == pc.pads[c][1]))
                ok = false;
        }
    check("the text reads back", ok);

    {
        std::int32_t keys[2];
        PadIn pads[2];
        ok = controls_parse("key:Left Shift, key:#54, pad:+lefttrigger, PAD:-RightX", keys, pads) &&
             keys[0] == 225 && keys[1] == 54 && pads[0] == trigger &&
             pads[1] == axis(SDL_CONTROLLER_AXIS_RIGHTX, -1);
        check("odd names parse", ok);
    }

    check("the comma key is written by number", key_text(54) == "key:#54");

    {
        std::int32_t keys[2];
        PadIn pads[2];
        ok = !controls_parse("key:Nope, pad:a", keys, pads) && pads[0] == button_a &&
             pads[0].dir == 0;
        ok = ok && !controls_parse("key:Escape", keys, pads) && keys[0] == 0;
        check("bad parts are refused", ok);
    }

    // Relies on player 1's default A key being Z, as the expected note shows.
    std::string note = controls_bind_key(1, 7, 0, SDL_SCANCODE_Z);
    check("a key bound twice moves", p2.keys[7][0] == SDL_SCANCODE_Z && p1.keys[4][0] == 0 &&
                                         note == "Z was player 1's A: moved here.");

    note = controls_bind_key(0, 4, 0, SDL_SCANCODE_ESCAPE);
    check("Esc can't be bound", !note.empty() && p1.keys[4][0] == 0);

    controls_bind_pad(0, 4, 1, button_a);
    check("a controller input moves within a player",
          p1.pads[4][1] == button_a && p1.pads[5][0].kind == k_pad_none && p2.pads[5][0] == button_a);

    controls_bind_key(0, 6, 1, SDL_SCANCODE_J);
    // Expects the W A S D preset to use J, so binding it for player 2 clears player 1's C second
    // slot while player 1's arrows stay.
    controls_keyboard_preset(1, 2);
    check("WASD for player 2 takes J from player 1", controls_keyboard_layout(1) == 2 &&
                                                         p1.keys[6][1] == 0 &&
                                                         p1.keys[0][0] == SDL_SCANCODE_UP);

    controls_defaults(1);
    check("not default after a change", !controls_is_default(0) && controls_is_default(1));

    // Both players are reset so the moves above don't leak into the Rewind and function-key
    // checks.
    controls_defaults(0);
    controls_defaults(1);
    check("Rewind's defaults", controls_ini_value(0, 8) == "key:Backspace, pad:lefttrigger" &&
                                   controls_ini_value(1, 8) == "pad:lefttrigger");

    {
        std::int32_t keys[2];
        PadIn pads[2];
        ok = !controls_bind_key(0, 4, 0, SDL_SCANCODE_F5).empty();
        ok = !controls_bind_key(0, 4, 0, SDL_SCANCODE_F7).empty() && ok;
        // Refused binds leave the slot alone, so player 1's A still holds Z from the fresh
        // defaults.
        ok = ok && p1.keys[4][0] == SDL_SCANCODE_Z && !controls_parse("key:F6", keys, pads);
        check("F5-F7 can't be bound", ok);
    }

    // Puts Backspace on player 1's Start and the left trigger on player 2's C. Rewind should then
    // give up player 1's Backspace and player 2's trigger, while player 1's trigger stays, since
    // pad checks stay within one player.
    p1.keys[7][1] = SDL_SCANCODE_BACKSPACE;
    p2.pads[6][1] = trigger;
    rewind_inputs_yield();
    check("an old Backspace or left trigger on a button keeps it",
          p1.keys[7][1] == SDL_SCANCODE_BACKSPACE && p1.keys[8][0] == 0 && p1.pads[8][0] == trigger &&
              p2.pads[8][0].kind == k_pad_none);

    g_controls[0] = saved[0];
    g_controls[1] = saved[1];
    return failed;
}

// Sets both records to the bare PlayerControls values, with no keys or pads at all rather than the
// defaults. The next controls_load reads settings again.
void controls_reset_for_tests()
{
    g_controls[0] = PlayerControls{};
    g_controls[1] = PlayerControls{};
    s_loaded = false;
}
