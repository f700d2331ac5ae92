// The checks of a finished wide frame and the wide view's further report
// members. Until they are built no frame is checked and the report has no
// further members.
#pragma once
#include <string>

namespace ws {

// Between the given-back words' restore and the undo of the frame: dump,
// bars, screen note, checks and shots.
void frame_checks();

}  // namespace ws

// The members after "screen_frames" of the report's "ws" object, comma
// separated, without braces (empty: none).
std::string ws_json_extra();
