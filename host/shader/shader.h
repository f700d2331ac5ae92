// Shader presets over the picture.
#pragma once
#include <SDL.h>

#include <cstdint>

void shader_open(SDL_Renderer* renderer);
// True when the chain drew the picture (32-bit ARGB, stride in pixels) at the
// rectangle; false when the caller draws it plain.
bool shader_draw(SDL_Renderer* renderer, const std::uint32_t* pixels, int stride, int w, int h,
                 const SDL_Rect& rect);
void shader_close();
void shader_toggle();
// The text for the picture line.
const char* shader_state();
std::uint64_t shader_frames();
