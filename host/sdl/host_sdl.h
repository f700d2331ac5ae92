// The SDL host of a played run: window, renderer and presentation, input and
// hotkeys, on-screen text, message boxes, file pickers and the audio hand-off.
#pragma once
#include <cstddef>
#include <cstdint>

// Window, renderer and presentation. A picture is 32-bit ARGB (0xAARRGGBB),
// stride pixels from one row to the next, w x h pixels, at most 512 x 480.
int host_open(const char* title);  // 1 ok, 0 failure (already printed)
void host_present(const std::uint32_t* pixels, int stride, int w, int h);
void host_present_at(const std::uint32_t* pixels, int stride, int w, int h, double t_us);
void host_present_clock_reset();
[[noreturn]] void host_quit();

// Input: handles every pending event, then both players' pad words.
void host_input(std::uint16_t words[2]);

// A text over the picture for 2,000 ms.
void host_osd(const char* text);

// A message the user must read, informational or an error.
void host_message(const char* text);
void host_message_error(const char* text);
void host_messages_print(bool on);
bool host_messages_printed();

// File pickers: true when a path was chosen and written into buffer (at most
// size - 1 bytes and the end mark).
bool host_pick_rom(char* buffer, std::size_t size);
bool host_pick_shader(char* buffer, std::size_t size);

// Audio hand-off after each logic frame: mode 0 as played, 1 silent,
// 2 reversed.
void host_audio(std::uint64_t frame, int mode);
void host_audio_silence();
void host_audio_discard();

// The controller self-test over SDL virtual joysticks; the process's exit
// status (0 all steps ok, 1 a step failed, 2 it could not run).
int host_pad_selftest();
