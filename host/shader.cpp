// Until the preset chain stands the picture is always drawn plain.
#include "host/shader.h"

void shader_open(SDL_Renderer*) {}
bool shader_draw(SDL_Renderer*, const std::uint32_t*, int, int, int, const SDL_Rect&) { return false; }
void shader_close() {}
void shader_toggle() {}
const char* shader_state() { return "off"; }
std::uint64_t shader_frames() { return 0; }
