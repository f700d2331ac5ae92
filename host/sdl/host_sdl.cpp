// The SDL host's window, renderer, scaling and paced presentation, the
// back-buffer shots and the end of a played run.
#include "host/sdl/host_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/config/options.h"
#include "host/sdl/host_sdl_internal.h"
#include "host/sdl/options_display.h"
#include "host/shader/shader.h"
#include "sound/audio.h"

#include "host/config/controls.h"

namespace {

SDL_Window* s_win = nullptr;
SDL_Renderer* s_ren = nullptr;
SDL_Texture* s_tex = nullptr;
SDL_Texture* s_osd_tex = nullptr;
// Render target for the sharp-bilinear prescale, sized s_pre_w x s_pre_h and rebuilt when the
// picture size or factor changes.
SDL_Texture* s_pre = nullptr;
int s_pre_w = 0;
int s_pre_h = 0;
// Counter ticks per console frame, set by period_now.
double s_period = 0.0;
// Counter value at which host_present's next frame is due.
std::uint64_t s_next = 0;
// host_present_at's anchor: s_at_base is the counter value that t_us 0 maps to.
bool s_at_started = false;
double s_at_base = 0.0;
unsigned long long s_scaling_keys = 0;

// Back-buffer shots.
bool s_shot_read = false;
std::string s_shot_list;
std::string s_shot_dir;
bool s_shot_on = false;
long s_draws = 0;

// The pacing clock.
std::uint64_t sdl_now() { return SDL_GetPerformanceCounter(); }
std::uint64_t sdl_frequency() { return SDL_GetPerformanceFrequency(); }
void sdl_delay(std::uint32_t ms) { SDL_Delay(ms); }
// The clock functions that host_clock_for_tests can replace.
HostClock s_clock = {sdl_now, sdl_frequency, sdl_delay};

constexpr double k_master_hz = 53693175.0;
constexpr double k_frame_clocks = 262.0 * 3420.0;

double period_now()
{
    // Ticks per frame = frequency x 896040 / 53693175. Example: a 1 GHz counter gives about 16.69
    // ms worth of ticks, about 59.92 frames a second.
    return static_cast<double>(s_clock.frequency()) * k_frame_clocks / k_master_hz;
}

// Sleeps in whole milliseconds while more than 2 ms remain, then spins.
void wait_until(double target)
{
    const double freq = static_cast<double>(s_clock.frequency());
    for (;;) {
        const double now = static_cast<double>(s_clock.now());
        if (now >= target) return;
        const double ms = (target - now) * 1000.0 / freq;
        // Sleeping 1.5 ms short leaves the rest to the spin. Example: 10 ms left sleeps 8 ms, then
        // about 2 ms remain and are spun.
        if (ms > 2.0) s_clock.delay(static_cast<std::uint32_t>(ms - 1.5));
    }
}

void destroy_texture(SDL_Texture*& t)
{
    if (t) SDL_DestroyTexture(t);
    t = nullptr;
}

bool save_bmp(const std::string& path, const void* pixels, int w, int h, int pitch)
{
    // The surface wraps the caller's pixels rather than owning them, so it is freed before
    // returning.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(pixels), w, h, 32, pitch,
                                                        SDL_PIXELFORMAT_ARGB8888);
    bool ok = s && SDL_SaveBMP(s, path.c_str()) == 0;
    if (!ok) std::fprintf(stderr, "[native] %s: %s\n", path.c_str(), SDL_GetError());
    if (s) SDL_FreeSurface(s);
    return ok;
}

const char* scaling_name(int mode)
{
    // Any mode other than 1 or 2 is reported as sharp_bilinear, just as host_place prescales only
    // for mode 0.
    switch (mode) {
    case 1: return "integer";
    case 2: return "nearest";
    default: return "sharp_bilinear";
    }
}

}  // namespace

SDL_Window* host_window() { return s_win; }
SDL_Renderer* host_renderer() { return s_ren; }
void host_count_scaling_key() { ++s_scaling_keys; }

void host_clock_for_tests(const HostClock* clock)
{
    // Null fields keep the SDL functions; the period and the pacing base are then recomputed from
    // the chosen clock.
    s_clock = {sdl_now, sdl_frequency, sdl_delay};
    if (clock) {
        if (clock->now) s_clock.now = clock->now;
        if (clock->frequency) s_clock.frequency = clock->frequency;
        if (clock->delay) s_clock.delay = clock->delay;
    }
    s_period = period_now();
    s_next = s_clock.now();
    s_at_started = false;
}

void host_sdl_reset_for_tests()
{
    s_scaling_keys = 0;
    s_shot_read = false;
    s_shot_on = false;
    s_shot_list.clear();
    s_shot_dir.clear();
    s_draws = 0;
    s_clock = {sdl_now, sdl_frequency, sdl_delay};
    s_period = 0.0;
    s_next = 0;
    s_at_started = false;
    s_at_base = 0.0;
    host_input_reset_for_tests();
    host_audio_for_tests(nullptr, false);
}

double host_frame_period() { return s_period; }

HostPlace host_place(int out_w, int out_h, int w, int h, int scaling)
{
    // s is the largest uniform scale that fits. Integer mode (1) drops to the whole part when that
    // is at least 1, and prescale applies only in mode 0 when s is not whole. Example: a 1920x1080
    // output with 320x224 gives s 4.82, so mode 0 gives rect 1542x1080 at x 188 with prescale 4,
    // and mode 1 gives 1280x896 at (320,92).
    double s = std::min(static_cast<double>(out_w) / w, static_cast<double>(out_h) / h);
    const int n = static_cast<int>(s);
    if (scaling == 1 && n > 0) s = n;
    HostPlace p;
    p.rect.x = static_cast<int>((out_w - w * s) * 0.5);
    p.rect.y = static_cast<int>((out_h - h * s) * 0.5);
    p.rect.w = static_cast<int>(w * s);
    p.rect.h = static_cast<int>(h * s);
    p.prescale = (scaling == 0 && n > 0 && s - n > 0.000001) ? n : 0;
    return p;
}

int make_renderer()
{
    // Everything tied to the old renderer is destroyed first, so the function can also be called
    // to rebuild; with no window it returns 0.
    shader_close();
    destroy_texture(s_osd_tex);
    destroy_texture(s_pre);
    s_pre_w = s_pre_h = 0;
    destroy_texture(s_tex);
    if (s_ren) SDL_DestroyRenderer(s_ren);
    s_ren = nullptr;
    if (!s_win) return 0;

    const bool preset = !options_shader_preset().empty();
    if (preset) {
        // The preset chain needs the OpenGL renderer.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        s_ren = SDL_CreateRenderer(s_win, -1, SDL_RENDERER_ACCELERATED);
        // Clearing the hint lets the fallbacks below, and later renderers, choose any driver.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "");
    }
    if (!s_ren) s_ren = SDL_CreateRenderer(s_win, -1, SDL_RENDERER_ACCELERATED);
    // The last attempt asks for no flags, letting SDL take any renderer including software.
    if (!s_ren) s_ren = SDL_CreateRenderer(s_win, -1, 0);
    if (!s_ren) {
        std::fprintf(stderr, "[native] SDL renderer: %s\n", SDL_GetError());
        return 0;
    }
    // The hint is set before texture creation because SDL applies it when a texture is made.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    s_tex = SDL_CreateTexture(s_ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, k_pic_w,
                              k_pic_h);
    if (!s_tex) {
        std::fprintf(stderr, "[native] SDL texture: %s\n", SDL_GetError());
        return 0;
    }
    SDL_SetTextureScaleMode(s_tex, SDL_ScaleModeNearest);
    shader_open(s_ren);
    if (preset) {
        s_osd_tex = SDL_CreateTexture(s_ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      k_pic_w, k_pic_h);
        if (s_osd_tex) SDL_SetTextureBlendMode(s_osd_tex, SDL_BLENDMODE_BLEND);
    }
    return 1;
}

std::string no_display_reason(const char* chosen, const char* driver, const char* display, const char* wayland)
{
    // A reason is given only when the user chose no video driver and SDL fell back to offscreen or
    // dummy. Example: only DISPLAY=":0" set gives "no display: SDL cannot open DISPLAY=:0 (its
    // video driver is offscreen)".
    if (chosen && *chosen) return {};
    if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)) return {};
    const bool x11 = display && *display, way = wayland && *wayland;
    if (!x11 && !way) return "no display: DISPLAY and WAYLAND_DISPLAY are not set";
    std::string why = "no display: SDL cannot open ";
    if (x11) why += std::string("DISPLAY=") + display;
    if (x11 && way) why += " or ";
    if (way) why += std::string("WAYLAND_DISPLAY=") + wayland;
    return why + " (its video driver is " + driver + ")";
}

std::string host_no_display()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return {};
    return no_display_reason(std::getenv("SDL_VIDEODRIVER"), SDL_GetCurrentVideoDriver(), std::getenv("DISPLAY"),
                             std::getenv("WAYLAND_DISPLAY"));
}

int host_open(const char* title)
{
    SDL_SetMainReady();
    controls_sdl_hints();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "[native] SDL: %s\n", SDL_GetError());
        return 0;
    }
    // Without a display the window could not be seen: the run ends here
    // rather than playing where nobody can watch or stop it.
    if (const std::string none = host_no_display(); !none.empty()) {
        std::fprintf(stderr, "[native] SDL window: %s\n", none.c_str());
        SDL_Quit();
        return 0;
    }

    int width = 0, height = 0, rate = 0;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        width = mode.w;
        height = mode.h;
        rate = mode.refresh_rate;
    }
    if (const char* t = std::getenv("VQ_DISPLAY_TEST")) {
        // A malformed test value zeroes all three rather than keeping part of the detected mode.
        if (std::sscanf(t, "%d,%d,%d", &width, &height, &rate) != 3) width = height = rate = 0;
    }
    options_detect_display(width, height, rate, true);

    s_win = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 672,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!s_win) {
        std::fprintf(stderr, "[native] SDL window: %s\n", SDL_GetError());
        return 0;
    }
    if (const char* t = std::getenv("VQ_WINDOW_SIZE")) {
        int ww = 0, wh = 0;
        if (std::sscanf(t, "%d,%d", &ww, &wh) == 2 && ww > 0 && wh > 0) SDL_SetWindowSize(s_win, ww, wh);
    }
    if (!make_renderer()) return 0;
    controls_devices_init();
    host_audio_start();

    // Pacing starts from the moment the window opens.
    s_period = period_now();
    s_next = s_clock.now();
    return 1;
}

void draw(const std::uint32_t* pixels, int stride, int w, int h)
{
    if (!s_ren || !s_tex || w <= 0 || h <= 0 || !pixels) return;
    int out_w = 0, out_h = 0;
    if (SDL_GetRendererOutputSize(s_ren, &out_w, &out_h) != 0 || out_w <= 0 || out_h <= 0) return;
    // The picture is cropped to the streaming texture's size.
    w = std::min(w, k_pic_w);
    h = std::min(h, k_pic_h);

    HostPlace place = host_place(out_w, out_h, w, h, options_scaling());
    int n = place.prescale;
    // Prescale falls back to a direct copy when render targets are unsupported or the target
    // cannot be made; an existing target is reused while its size still matches.
    if (n > 0 && !SDL_RenderTargetSupported(s_ren)) n = 0;
    if (n > 0 && (!s_pre || s_pre_w != w * n || s_pre_h != h * n)) {
        destroy_texture(s_pre);
        s_pre = SDL_CreateTexture(s_ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w * n, h * n);
        if (s_pre) {
            SDL_SetTextureScaleMode(s_pre, SDL_ScaleModeLinear);
            s_pre_w = w * n;
            s_pre_h = h * n;
        } else {
            std::fprintf(stderr, "[native] scaling=sharp_bilinear: no %dx%d target (%s), drawn sharp\n",
                         w * n, h * n, SDL_GetError());
            s_pre_w = s_pre_h = 0;
            n = 0;
        }
    }

    SDL_SetRenderDrawColor(s_ren, 0, 0, 0, 255);
    SDL_RenderClear(s_ren);

    // The shader path draws the picture itself and puts the OSD on its own layer; otherwise the
    // OSD is merged into a buffer whose row stride is k_pic_w.
    if (shader_draw(s_ren, pixels, stride, w, h, place.rect)) {
        osd_layer(s_ren, s_osd_tex, place.rect, w, h);
    } else {
        const std::uint32_t* pic = pixels;
        int pitch = stride * 4;
        if (osd_showing(w, h)) {
            pic = osd_overlay(pixels, stride, w, h);
            pitch = k_pic_w * 4;
        }
        osd_dump(pic, pitch / 4, w, h);
        SDL_Rect src = {0, 0, w, h};
        SDL_UpdateTexture(s_tex, &src, pic, pitch);
        if (n > 0) {
            SDL_Rect big = {0, 0, w * n, h * n};
            SDL_SetRenderTarget(s_ren, s_pre);
            SDL_RenderCopy(s_ren, s_tex, &src, &big);
            SDL_SetRenderTarget(s_ren, nullptr);
            SDL_RenderCopy(s_ren, s_pre, &big, &place.rect);
        } else {
            SDL_RenderCopy(s_ren, s_tex, &src, &place.rect);
        }
    }

    // The back buffer is read before presenting because its contents are undefined after
    // SDL_RenderPresent.
    const bool last = backbuffer_shot(pixels, stride, w, h, out_w, out_h);
    SDL_RenderPresent(s_ren);
    // host_quit ends the process once the last listed shot is taken.
    if (last) host_quit();
}

bool backbuffer_shot(const std::uint32_t* pixels, int stride, int w, int h, int out_w, int out_h)
{
    if (!s_shot_read) {
        s_shot_read = true;
        const char* list = std::getenv("VQ_BACKBUFFER_SHOT");
        const char* dir = std::getenv("VQ_DUMP_DIR");
        // Shots need both VQ_BACKBUFFER_SHOT and a non-empty VQ_DUMP_DIR.
        s_shot_on = list && dir && *dir;
        if (s_shot_on) {
            s_shot_list = list;
            s_shot_dir = dir;
        }
    }
    if (!s_shot_on) return false;
    const long draw_no = ++s_draws;
    // An empty list still counts draws but never takes a shot.
    if (s_shot_list.empty()) return false;

    bool listed = false, any = false;
    long largest = 0;
    const char* p = s_shot_list.c_str();
    // Example: "3,10" saves backbuffer_3.bmp and frame_3.bmp at draw 3 and again at draw 10, then
    // returns true at draw 10. Parsing stops at the first text that is not a number.
    for (;;) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p) break;
        if (!any || v > largest) largest = v;
        any = true;
        listed = listed || v == draw_no;
        p = end;
        if (*p == ',') ++p;
    }
    // A list without a number asks for no shot.
    if (!any) return false;

    if (listed) {
        char name[64];
        std::snprintf(name, sizeof name, "/backbuffer_%ld.bmp", draw_no);
        const std::string back = s_shot_dir + name;
        std::vector<std::uint32_t> out(static_cast<std::size_t>(out_w) * out_h);
        if (SDL_RenderReadPixels(s_ren, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), out_w * 4) != 0)
            std::fprintf(stderr, "[native] VQ_BACKBUFFER_SHOT %s: %s\n", back.c_str(), SDL_GetError());
        else
            save_bmp(back, out.data(), out_w, out_h, out_w * 4);
        std::snprintf(name, sizeof name, "/frame_%ld.bmp", draw_no);
        save_bmp(s_shot_dir + name, pixels, w, h, stride * 4);
    }
    return draw_no >= largest;
}

void host_present(const std::uint32_t* pixels, int stride, int w, int h)
{
    draw(pixels, stride, w, h);
    // The period is cut to whole ticks. The frame is drawn first and then held until its due time,
    // so the first present after opening waits one period.
    const auto period = static_cast<std::uint64_t>(s_period);
    s_next += period;
    const std::uint64_t now = s_clock.now();
    // After a stall, start again from now rather than rushing to catch up.
    if (s_next + static_cast<std::uint64_t>(4 * s_period) < now) s_next = now;
    wait_until(static_cast<double>(s_next));
}

void host_present_at(const std::uint32_t* pixels, int stride, int w, int h, double t_us)
{
    const double off = t_us * static_cast<double>(s_clock.frequency()) / 1000000.0;
    const double now = static_cast<double>(s_clock.now());
    // The first call anchors t_us to the present counter; later calls wait until the base plus
    // t_us and draw after the wait, unlike host_present.
    if (!s_at_started) {
        s_at_base = now - off;
        s_at_started = true;
    }
    double target = s_at_base + off;
    // More than four periods late re-anchors so this frame is drawn now.
    if (now > target + 4 * s_period) {
        s_at_base = now - off;
        target = now;
    }
    wait_until(target);
    draw(pixels, stride, w, h);
}

void host_present_clock_reset()
{
    s_at_started = false;
    // The next call of either present function starts timing afresh from now.
    s_next = s_clock.now();
}

std::string picture_line()
{
    const char* name = "?";
    int out_w = 0, out_h = 0;
    SDL_RendererInfo info;
    if (s_ren) {
        // Without a renderer, the JSON reports "?" and a 0x0 window.
        if (SDL_GetRendererInfo(s_ren, &info) == 0 && info.name) name = info.name;
        if (SDL_GetRendererOutputSize(s_ren, &out_w, &out_h) != 0) out_w = out_h = 0;
    }
    const int fullscreen = s_win && (SDL_GetWindowFlags(s_win) & SDL_WINDOW_FULLSCREEN) ? 1 : 0;
    char line[512];
    std::snprintf(line, sizeof line,
                  "[native] picture {\"renderer\": \"%s\", \"window\": [%d, %d], \"fullscreen\": %d, "
                  "\"scaling\": \"%s\", \"scaling_keys\": %llu, \"shader\": \"%s\", \"shader_frames\": %llu}\n",
                  name, out_w, out_h, fullscreen, scaling_name(options_scaling()), s_scaling_keys,
                  shader_state(), static_cast<unsigned long long>(shader_frames()));
    return line;
}

void host_quit()
{
    // Prints the picture summary, closes the shader and any open audio, shuts SDL down and exits
    // 0, so the call does not return.
    const std::string line = picture_line();
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    shader_close();
    if (host_audio_open()) audio_close();
    SDL_Quit();
    std::exit(0);
}
