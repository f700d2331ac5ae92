#include "enhance/ws_check.h"

namespace ws {

void frame_checks() {}

}  // namespace ws

std::string ws_json_extra() { return {}; }
