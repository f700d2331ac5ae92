// The two players' controls: keyboard and controller bindings, their text in
// settings.ini, game controllers with hot-plugging, pad words and rebinding.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int k_control_count = 9;  // Up, Down, Left, Right, A, B, C, Start, Rewind (hold)
inline constexpr int k_control_rewind = 8;

// One controller input: a game-controller button or an axis deflected one way.
#pragma pack(push, 1)
struct PadIn {
    std::uint8_t kind;  // 0 none, 1 button, 2 axis
    std::uint8_t code;  // SDL game-controller button or axis number
    std::int8_t dir;    // 0 for a button, +1 or -1 for an axis (triggers always +1)
};
#pragma pack(pop)
static_assert(sizeof(PadIn) == 3);

inline constexpr std::uint8_t k_pad_none = 0;
inline constexpr std::uint8_t k_pad_button = 1;
inline constexpr std::uint8_t k_pad_axis = 2;

// Equal kinds and, unless both are empty, equal codes and directions.
inline bool operator==(const PadIn& a, const PadIn& b)
{
    if (a.kind != b.kind) return false;
    return a.kind == k_pad_none || (a.code == b.code && a.dir == b.dir);
}

struct PlayerControls {
    std::int32_t keys[k_control_count][2] = {};  // SDL scancodes, 0 = empty
    PadIn pads[k_control_count][2] = {};
    std::string controller = "auto";  // "auto", "none" or a joystick GUID text
    std::string controller_name;      // remembered display name of that controller
    std::int32_t deadzone = 37;       // percent of full deflection
};
extern PlayerControls g_controls[2];

// The table of the nine controls.
const char* ctl_button_name(int control);
const char* ctl_button_key(int control);
std::uint16_t ctl_button_bit(int control);

void controls_defaults(int player);
void controls_pad_defaults(int player);
void controls_clear(int player);
bool controls_is_default(int player);
bool controls_reserved_key(int scancode);
std::string controls_key_label(int scancode);
// Binds a key (scancode > 0) to one slot; the note says where it was taken
// from, or why it was refused. Empty when there is nothing to say.
std::string controls_bind_key(int player, int control, int slot, int scancode);
// preset 1 arrows, 2 W A S D, anything else no keys.
std::string controls_keyboard_preset(int player, int preset);
// 0 no keys, 1 the arrows preset, 2 the W A S D preset, 3 anything else.
int controls_keyboard_layout(int player);

// Bindings text.
std::string key_text(int scancode);
std::string controls_ini_value(int player, int control);
bool controls_parse(const std::string& text, std::int32_t keys[2], PadIn pads[2]);
// A Rewind (hold) binding that a game control also has gives way to it.
void rewind_inputs_yield();
void controls_load();  // once per process
bool controls_save();

// Controllers.
struct CtlDevice {
    std::string guid;
    std::string name;
    std::int32_t instance;
    int player;  // 0, 1 or -1
    bool generic;
};

void controls_sdl_hints();
void controls_devices_init();
std::string controls_event(const SDL_Event& event);
void controls_reassign();
void controls_devices_close();
SDL_GameController* controls_player_pad(int player);
std::vector<CtlDevice> controls_devices();
std::string controls_device_label(int player);
std::string controls_pad_label(PadIn input, int player);

// The mapping given to a joystick SDL does not know.
std::string controls_generic_mapping(const std::string& guid, const char* name, int buttons,
                                     int axes, int hats);
// The label of an input in the naming family of an SDL controller type
// (SDL_CONTROLLER_TYPE_UNKNOWN: the default family).
std::string controls_pad_family_label(PadIn input, SDL_GameControllerType type);

// Pad words, rewind hold and rebinding capture.
std::int32_t controls_axis_threshold(std::int32_t deadzone);
std::uint16_t controls_mask(int player);
bool controls_rewind_held_by(int player);
bool controls_rewind_held();
bool controls_any_pad_held();
void controls_capture_begin();
bool controls_capture_pad(const SDL_Event& event, PadIn* out);

// Controller bindings, summaries and the self-test.
std::string controls_bind_pad(int player, int control, int slot, PadIn input);
std::string controls_summary(int player, const int* controls, int count, bool keyboard);
int controls_selftest();

// Tests: both records at their start-up values and the next controls_load
// reading again; a keyboard state array in place of SDL's (null: SDL's).
void controls_reset_for_tests();
void controls_keyboard_for_tests(const std::uint8_t* state, int count);
