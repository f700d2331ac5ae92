// The checks of a finished wide frame, the first error of each kind they
// keep, and the wide view's further report members.
#pragma once
#include <string>

#include "enhance/ws_view.h"

namespace ws {

// Between the given-back words' restore and the undo of the frame: dump,
// bars, screen note, checks and shots.
void frame_checks();
// The picture shots of a widescreen frame (VQ_WS_SHOT).
void shot();
// Tests: the dump closed and the dump and shot switches read again at their
// next use (with forget_switches).
void check_files_forget();

// A sprite the wide view wants at X (the game's X word with the view's move,
// not wrapped) of this width is lost when the X field cannot hold that place
// (outside 0..511) though the sprite would overlap the wide view.
bool sprite_lost(int wanted, int width, int margin);

// The terrain checks of a wide gameplay frame with margins: plane cells of
// planes A and B against the level map, nothing drawn in a margin, the
// street replica and its fire lines, bars not needed.
void terrain_checks();
// The margin cells of one plane (0 A, 1 B) shown in the frame that the level
// layer owns, against the level map.
void check_plane(const Layer& layer, int plane, int margin, int shift, int bar_left, int bar_right);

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
// The counts among them kept outside the counter record (the cells given
// back, the replica pixels painted, the margin draws): set aside around a
// branch run, with zero ones counting for the branch, then put back.
void ws_report_counts_set_aside();
void ws_report_counts_put_back();
// The single members "play" and "hud_bars".
std::string play_json();
std::string hud_bars_json();
