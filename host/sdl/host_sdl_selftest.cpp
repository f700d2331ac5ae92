// The controller self-test: SDL virtual joysticks driven through the host's
// input handling and the controls, from a button to the pad word, with
// hot-plugging and player assignment.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "host/config/controls.h"
#include "host/sdl/host_sdl.h"
#include "host/sdl/host_sdl_internal.h"

namespace {

// Tallies the checks: counted goes up on every add and ok only on a good one, since a bool adds as
// 0 or 1. host_pad_selftest returns 0 only when the two end up equal.
struct Steps {
    int counted = 0;
    int ok = 0;
    void add(bool good)
    {
        ++counted;
        ok += good;
    }
};

const char* verdict(bool good) { return good ? "ok" : "WRONG"; }

// Hands every pending SDL event to pad_event. This lets plug, unplug and reassignment events reach
// the host's controller handling before the next step reads slots or pad words.
void drain()
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) pad_event(e);
}

// Device indexes shift as joysticks come and go, so the index is looked up from the instance id
// each time. Returns -1 once the id is no longer attached.
int device_index(SDL_JoystickID id)
{
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
    return -1;
}

// Returns the new joystick's instance id, or -1 when SDL would not attach it. The drain lets the
// host see the device-added event before any slot check.
SDL_JoystickID attach(bool generic)
{
    const int index = host_attach_virtual_pad(generic ? "vantorr selftest generic pad" : "vantorr selftest pad",
                                              generic);
    if (index < 0) return -1;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    drain();
    return id;
}

// Does nothing to SDL when the id is already gone, but still drains, so the removal is handled
// before the next step.
void detach(SDL_JoystickID id)
{
    const int index = device_index(id);
    if (index >= 0) SDL_JoystickDetachVirtual(index);
    drain();
}

// The instance id of the controller assigned to the player, or -1 when none is. This matches the
// SDL_JoystickID values attach returns, so slot_step can compare them directly.
int slot(int player)
{
    SDL_GameController* c = controls_player_pad(player);
    return c ? SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) : -1;
}

// Both players' slots are checked in one step: a wrong one on either side fails it.
void slot_step(Steps& s, const char* name, int want0, int want1)
{
    const int a = slot(0), b = slot(1);
    const bool good = a == want0 && b == want1;
    std::fprintf(stderr, "[native] pad selftest: %s: slots %d %d (want %d %d) %s\n", name, a, b, want0, want1,
                 verdict(good));
    s.add(good);
}

// Reads both pad words through host_input, the game's own path, and compares each word whole.
void pad_step(Steps& s, const char* name, std::uint16_t want0, std::uint16_t want1)
{
    std::uint16_t w[2] = {0, 0};
    host_input(w);
    const bool good = w[0] == want0 && w[1] == want1;
    std::fprintf(stderr, "[native] pad selftest: %s: pads %04x %04x (want %04x %04x) %s\n", name, w[0], w[1], want0,
                 want1, verdict(good));
    s.add(good);
}

// Gives an empty string when the id is not attached, because text starts zeroed and is filled only
// for a found device.
std::string guid_text(SDL_JoystickID id)
{
    char text[64] = {};
    const int index = device_index(id);
    if (index >= 0) SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), text, sizeof text);
    return text;
}

}  // namespace

// SDL_zero clears every field the description leaves unset, including its callbacks. The version
// field must be set for SDL to accept the description. Returns SDL's device index, or -1.
int host_attach_virtual_pad(const char* name, bool generic)
{
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.name = name;
    if (generic) {
        d.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        d.naxes = 2;
        d.nbuttons = 10;
        d.nhats = 1;
        d.vendor_id = 0x1234;
        d.product_id = 0x5678;
    } else {
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = 6;
        d.nbuttons = 21;
        d.nhats = 0;
    }
    return SDL_JoystickAttachVirtualEx(&d);
}

// Returns 2 when SDL or the first virtual controller cannot be set up, 1 when any step was wrong,
// and 0 when all were ok. The hints go in before SDL_Init. Both players are then reset to
// defaults, so the wanted words do not depend on saved settings.
int host_pad_selftest()
{
    SDL_SetMainReady();
    controls_sdl_hints();
    if (SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "[native] pad selftest: SDL: %s\n", SDL_GetError());
        return 2;
    }
    controls_load();
    controls_defaults(0);
    controls_defaults(1);

    // Attached before controls_devices_init, so it stands for a controller already plugged in at
    // launch.
    const SDL_JoystickID a = attach(false);
    if (a < 0) {
        std::fprintf(stderr, "[native] pad selftest: no virtual controller: %s\n", SDL_GetError());
        SDL_Quit();
        return 2;
    }
    controls_devices_init();
    drain();

    Steps s;
    slot_step(s, "one controller before launch", a, -1);

    // The button numbers are SDL's game controller buttons: 0 is A, 1 is B, 2 is X and 6 is Start.
    // Axis 0 is the left stick's X and axis 4 the left trigger.
    if (SDL_Joystick* j = SDL_JoystickFromInstanceID(a)) {
        SDL_JoystickSetVirtualButton(j, 0, 1);
        pad_step(s, "its south button (A): B, as before remapping", 0x0010, 0);
        SDL_JoystickSetVirtualButton(j, 0, 0);
        SDL_JoystickSetVirtualButton(j, 2, 1);
        SDL_JoystickSetVirtualButton(j, 1, 1);
        SDL_JoystickSetVirtualButton(j, 6, 1);
        pad_step(s, "X, B and Start: A, C and Start, as before remapping", 0x00e0, 0);

        SDL_JoystickSetVirtualButton(j, 2, 0);
        SDL_JoystickSetVirtualButton(j, 1, 0);
        SDL_JoystickSetVirtualButton(j, 6, 0);
        SDL_JoystickSetVirtualButton(j, 0, 1);
        // Two edits to player 1's bindings, checked together by the next step: control 6's first
        // slot now reads button 0, and the second slot of control 3 is cleared.
        controls_bind_pad(0, 6, 0, PadIn{k_pad_button, 0, 0});
        g_controls[0].pads[3][1] = PadIn{k_pad_none, 0, 0};
        SDL_JoystickSetVirtualAxis(j, 0, 30000);
        pad_step(s, "remapped: A = C, no stick", 0x0020, 0);

        controls_defaults(0);
        pad_step(s, "the defaults again: A = B, stick right", 0x0018, 0);
        // The stick still sits at 30000 here; only the stick's part should drop out of the word,
        // leaving the held south button's.
        g_controls[0].deadzone = 95;
        pad_step(s, "a dead zone past the stick", 0x0010, 0);

        controls_defaults(0);
        // The wanted word equals the previous step's (button plus stick), so the trigger must add
        // nothing to it.
        SDL_JoystickSetVirtualAxis(j, 4, 30000);
        pad_step(s, "the left trigger: no game button", 0x0018, 0);

        // The trigger must count as Rewind for player 1 alone. Clearing Rewind's first pad slot
        // must then leave no one holding it.
        const bool held = controls_rewind_held() && controls_rewind_held_by(0) && !controls_rewind_held_by(1);
        g_controls[0].pads[k_control_rewind][0] = PadIn{k_pad_none, 0, 0};
        const bool gone = !controls_rewind_held();
        std::fprintf(stderr, "[native] pad selftest: the left trigger is player 1's Rewind, unbound it is nothing: %s\n",
                     verdict(held && gone));
        s.add(held && gone);

        // Every input is released and drained so the reassignment below starts from an idle
        // controller.
        controls_defaults(0);
        SDL_JoystickSetVirtualAxis(j, 4, 0);
        SDL_JoystickSetVirtualButton(j, 0, 0);
        SDL_JoystickSetVirtualAxis(j, 0, 0);
        drain();
        // With player 1 set to "none" and the only controller present, the wanted slots move it to
        // player 2. "auto" then puts things back.
        g_controls[0].controller = "none";
        controls_reassign();
        slot_step(s, "player 1 set to none", -1, a);
        g_controls[0].controller = "auto";
        controls_reassign();
    }

    // Each reattach gets a fresh SDL instance id, so a1 and a2 are new ids. The wanted pairs show
    // that unplugging frees a slot without moving the other player.
    detach(a);
    slot_step(s, "unplugged", -1, -1);
    const SDL_JoystickID a1 = attach(false);
    slot_step(s, "plugged in again", a1, -1);
    const SDL_JoystickID b = attach(false);
    slot_step(s, "a second controller", a1, b);
    detach(a1);
    slot_step(s, "the first unplugged", -1, b);
    const SDL_JoystickID a2 = attach(false);
    slot_step(s, "the first plugged in again", a2, b);
    // Every controller here comes from the same description, and the wanted slots stay as they
    // were when player 2 is pinned. The step after it wants them swapped once player 2 is back on
    // auto.
    g_controls[1].controller = guid_text(a2);
    controls_reassign();
    slot_step(s, "player 2 pinned to the model: the first plugged in (b)", a2, b);
    g_controls[1].controller = "auto";
    controls_reassign();
    slot_step(s, "player 2 auto again", b, a2);

    // Removing a2 frees player 2, which is where the generic joystick is expected to go.
    detach(a2);
    const SDL_JoystickID g = attach(true);
    const bool generic = g >= 0 && slot(1) == g;
    std::fprintf(stderr, "[native] pad selftest: a generic joystick is player 2: %s\n", verdict(generic));
    s.add(generic);
    if (generic) {
        if (SDL_Joystick* j = SDL_JoystickFromInstanceID(g)) {
            // Button 0, button 9 and the hat's up position are held together, and the player 2
            // word is compared whole. The two labels are printed for reading only and are not
            // checked.
            SDL_JoystickSetVirtualButton(j, 0, 1);
            SDL_JoystickSetVirtualButton(j, 9, 1);
            SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_UP);
        }
        std::uint16_t w[2] = {0, 0};
        host_input(w);
        const bool good = w[1] == 0x0091 && w[0] == 0;
        const std::string lb = controls_pad_label(g_controls[1].pads[5][0], 1);
        const std::string ls = controls_pad_label(g_controls[1].pads[7][0], 1);
        std::fprintf(stderr,
                     "[native] pad selftest: its button 1, button 10 and hat up: player 2 %04x (want %04x) %s; "
                     "labels %s, %s\n",
                     w[1], 0x0091, verdict(good), lb.c_str(), ls.c_str());
        s.add(good);
    }

    // The controls' own self-test counts as one more step, good when it returns 0.
    s.add(controls_selftest() == 0);
    std::fprintf(stderr, "[native] pad selftest: %d of %d steps ok\n", s.ok, s.counted);
    SDL_Quit();
    return s.ok == s.counted ? 0 : 1;
}
