// While the controls unit is not part of the build: no hints, no controllers,
// no pad bits. Compiles to nothing once host/controls.h exists.
#if !__has_include("host/controls.h")
#include "host/host_sdl_controls.h"

void controls_sdl_hints() {}
void controls_devices_init() {}
std::string controls_event(const SDL_Event&) { return {}; }
std::uint16_t controls_mask(int) { return 0; }
bool controls_rewind_held() { return false; }
#endif
