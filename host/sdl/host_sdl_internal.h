// The SDL host's pieces shared between its units, and the seams its tests use.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>

#include "host/sdl/host_sdl.h"

inline constexpr int k_pic_w = 512;  // largest picture, and the textures' size
inline constexpr int k_pic_h = 480;

// Window and renderer (host_sdl.cpp).
SDL_Window* host_window();
SDL_Renderer* host_renderer();
int make_renderer();
void draw(const std::uint32_t* pixels, int stride, int w, int h);
bool backbuffer_shot(const std::uint32_t* pixels, int stride, int w, int h, int out_w, int out_h);
std::string picture_line();
// host_no_display from its inputs: SDL_VIDEODRIVER's value, SDL's current
// video driver, DISPLAY's and WAYLAND_DISPLAY's values (null when unset).
std::string no_display_reason(const char* chosen, const char* driver, const char* display, const char* wayland);
void host_count_scaling_key();

// Where a w x h picture goes in a W x H output for a scaling mode (0
// sharp_bilinear, 1 integer, 2 nearest); prescale is the whole factor of the
// sharp_bilinear enlargement, 0 when the picture goes straight.
struct HostPlace {
    SDL_Rect rect;
    int prescale;
};
HostPlace host_place(int out_w, int out_h, int w, int h, int scaling);

// The pacing clock; tests replace it. A null function restores SDL's.
struct HostClock {
    std::uint64_t (*now)();
    std::uint64_t (*frequency)();
    void (*delay)(std::uint32_t ms);
};
void host_clock_for_tests(const HostClock* clock);
// Performance-counter ticks per console frame.
double host_frame_period();

// Audio start, step 7 of host_open (host_sdl_audio.cpp).
void host_audio_start();
bool host_audio_open();
void rev_send(bool fade_out);

// The sound side as the hand-off reaches it; tests replace it.
struct HostAudioCalls {
    void (*drain)(std::uint32_t clocks, std::int16_t* fm, int fm_capacity, int* fm_count,
                  std::int16_t* psg, int psg_capacity, int* psg_count);
    int (*own_path)();
    int (*mix)(std::int16_t* dst, int capacity);
    void (*flush)(std::uint32_t frame, int realtime, const std::int16_t* fm, int fm_count,
                  const std::int16_t* psg, int psg_count);
    void (*discard)();
};
// Null: the sound side's own. device_open: whether the hand-off has a device.
void host_audio_for_tests(const HostAudioCalls* calls, bool device_open);

// Input, on-screen text, messages (host_sdl_input.cpp).
void pad_event(const SDL_Event& event);
void hotkey_test();
bool osd_showing(int w, int h);
// The message drawn over the picture into a 512-wide buffer (burnt-in form)
// or onto a clear layer (layer form); both return that buffer.
const std::uint32_t* osd_overlay(const std::uint32_t* pixels, int stride, int w, int h);
const std::uint32_t* osd_layer_pixels(int w, int h);
void osd_layer(SDL_Renderer* renderer, SDL_Texture* layer, const SDL_Rect& rect, int w, int h);
void osd_dump(const std::uint32_t* pixels, int stride, int w, int h);
bool pick_file(char* buffer, std::size_t size, const char* filter, const char* title);
const char* host_osd_text();

// Calls the hotkeys make; tests replace them. Null: the real ones.
struct HostKeyCalls {
    void (*quit)();
    void (*toggle_scaling)();
    void (*toggle_high_fps)();
    void (*toggle_widescreen)();
    void (*shader_toggle)();
    bool (*rewind_on)();
    void (*rewind_key_save)();
    void (*rewind_key_slot)();
    void (*rewind_key_load)();
};
void host_keys_for_tests(const HostKeyCalls* calls);
// Attaches an SDL virtual joystick: a game controller with 6 axes and 21
// buttons, or a generic joystick with 2 axes, 10 buttons and a hat. Its
// device index, or -1 (SDL's error says why).
int host_attach_virtual_pad(const char* name, bool generic);

// Tests: the tick the on-screen text is timed by (null: SDL's).
void host_ticks_for_tests(std::uint64_t (*ticks)());

// Tests: the host's own records as at program start: no F4 presses
// counted, no on-screen text, no draws or message dumps made, the
// back-buffer shot, message dump and scripted hotkey switches to be read
// again at their next use, and SDL's clock and ticks, the real hotkeys and
// the sound side's hand-off without a device. The window, its renderer and
// textures are left to host_open and host_quit.
void host_sdl_reset_for_tests();
// Its input and on-screen text part (host_sdl_input.cpp).
void host_input_reset_for_tests();
