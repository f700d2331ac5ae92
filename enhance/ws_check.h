// The checks of a finished wide frame, the first error of each kind they
// keep, and the wide view's further report members.
#pragma once
#include <string>

namespace ws {

// Between the given-back words' restore and the undo of the frame: dump,
// bars, screen note, checks and shots.
void frame_checks();

// The first error of each kind seen by the process: "<screen> frame <n>:
// <message>", at most 255 characters, never replaced once taken.
struct ErrorText {
    std::string text;
};
extern ErrorText s_first_terrain;  // margins against the level map, street, fire
extern ErrorText s_first_lost;     // lost sprites, chip and host
extern ErrorText s_first_hud;      // HUD pixels under a bar, misplaced HUD sprites
extern ErrorText s_first_host;     // host sprite table mismatches
extern ErrorText s_first_street;   // street line and pixel errors
extern ErrorText s_first_fire;     // fire line errors

// Takes the message into an empty text (prefixed with the screen and the
// frame number); does nothing when the text holds one already.
[[gnu::format(printf, 2, 3)]] void note_error(ErrorText& text, const char* format, ...);

}  // namespace ws

// The members after "screen_frames" of the report's "ws" object, comma
// separated, without braces.
std::string ws_json_extra();
// The single members "play" and "hud_bars".
std::string play_json();
std::string hud_bars_json();
