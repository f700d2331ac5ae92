// Helpers of the window tests: a synthetic picture and BMP files read back.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vt::test {

// A 320 x 224 picture (stride 512) with a colour of its own per pixel column
// and row.
inline std::vector<std::uint32_t> synthetic_picture()
{
    std::vector<std::uint32_t> p(512 * 224, 0xff00ff00u);
    for (int y = 0; y < 224; ++y)
        for (int x = 0; x < 320; ++x)
            p[y * 512 + x] = 0xff000000u | ((x * 3u) & 0xffu) << 16 | ((y * 5u) & 0xffu) << 8 |
                             ((x + y) & 1 ? 0xe0u : 0x20u);
    return p;
}

struct Bmp {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;  // 0x00RRGGBB
    std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

inline bool load_bmp(const std::string& path, Bmp* out)
{
    SDL_Surface* s = SDL_LoadBMP(path.c_str());
    if (!s) return false;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!c) return false;
    out->w = c->w;
    out->h = c->h;
    out->px.resize(static_cast<std::size_t>(c->w) * c->h);
    for (int y = 0; y < c->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(c->pixels) + y * c->pitch);
        for (int x = 0; x < c->w; ++x) out->px[static_cast<std::size_t>(y) * c->w + x] = row[x] & 0xffffffu;
    }
    SDL_FreeSurface(c);
    return true;
}

inline std::string make_temp_dir()
{
    char tmpl[] = "/tmp/vt_host_sdl_XXXXXX";
    return mkdtemp(tmpl) ? tmpl : "";
}

}  // namespace vt::test
