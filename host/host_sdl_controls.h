// The controls the SDL host reaches, declared here while the controls unit is
// not part of the build (host/controls.h takes over once it is).
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>

void controls_sdl_hints();
void controls_devices_init();
std::string controls_event(const SDL_Event& event);
std::uint16_t controls_mask(int player);
bool controls_rewind_held();
