/*
 * Settles the "auto" values of high_fps and widescreen from the display mode, and carries out the
 * F9, F10 and F4 hotkeys. Detection resolves each option to what it stands for before and after
 * options_set_auto, and logs only those that changed. Each hotkey stores its new text with
 * options_set_now, prints it to stderr and shows a message through host_osd. F9 and F10 also
 * record it with crash_log_option. F9's remembered rate in s_rate is the only state kept between
 * calls.
 */
#include "host/sdl/options_display.h"

#include <cstdio>
#include <string>

#include "host/config/options.h"
#include "host/input/input_log.h"
#include "host/sdl/host_sdl.h"

namespace {

// The rate at which F9 turns interpolated frames back on; 0 until the first press.
std::int32_t s_rate = 0;

// Both tables are indexed by scaling mode 0 to 2, the same numbering host_place uses.
const char* const k_said[3] = {"SCALING: EVEN PIXELS", "SCALING: WHOLE NUMBER", "SCALING: SHARP"};
const char* const k_scaling[3] = {"sharp_bilinear", "integer", "nearest"};

// Compares names one by one; returns -1 when no option has that name.
int index_of(const char* key)
{
    for (int i = 0; i < options_count(); ++i)
        if (std::string(options_name(i)) == key) return i;
    return -1;
}

std::string text(const char* key) { return options_get(index_of(key)); }

// The option's text with "auto" resolved to what it stands for now.
std::string effective_high_fps()
{
    const std::string t = text("high_fps");
    return t == "auto" ? std::to_string(g_opt.high_fps) : t;
}

std::string effective_widescreen()
{
    const std::string t = text("widescreen");
    if (t != "auto") return t;
    return g_opt.widescreen ? "16:9" : "0";
}

// A rate one below a common one is that rate, read a little low.
std::int32_t settle_rate(std::int32_t rate)
{
    // Example: 59 becomes 60 and 143 becomes 144, while 61 is left as 61.
    static const std::int32_t k_common[] = {60, 75, 90, 100, 120, 144, 165, 180, 200, 240, 280, 360, 480};
    for (std::int32_t c : k_common)
        if (rate == c - 1) return c;
    return rate;
}

}  // namespace

void options_detect_display(std::int32_t width, std::int32_t height, std::int32_t rate, bool wide)
{
    rate = settle_rate(rate);
    const std::string hz_before = effective_high_fps();
    const std::string ws_before = effective_widescreen();
    // Rates outside 62 to 1000 give 0 after settling. For example, 59 settles to 60 and then gives
    // 0, while 144 stays 144.
    const std::int32_t hz = rate >= 62 && rate <= 1000 ? rate : 0;
    // Without wide, the widescreen choice detected earlier is kept. With it, wider than 3:2 counts
    // as wide: 1920x1080 gives 3840 > 3240, so 1. The 64-bit products keep large sizes from
    // overflowing.
    std::int32_t auto_wide = options_auto_wide();
    if (wide)
        auto_wide = width > 0 && height > 0 && 2LL * width > 3LL * height ? 1 : 0;
    options_set_auto(hz, auto_wide);
    const std::string hz_now = effective_high_fps();
    const std::string ws_now = effective_widescreen();
    if (hz_now != hz_before) crash_log_option("high_fps", hz_now);
    if (ws_now != ws_before) crash_log_option("widescreen", ws_now);
    std::fprintf(stderr, "[native] display %dx%d at %d Hz: high_fps %s, widescreen %s\n", width, height, rate,
                 hz_now.c_str(), ws_now.c_str());
}

void options_toggle_high_fps()
{
    // The first press picks the detected rate, or 144 when detection found none.
    if (s_rate == 0) s_rate = options_auto_hz() != 0 ? options_auto_hz() : 144;
    std::string now;
    // On, it remembers the current rate and turns off; off, it turns back on at the remembered
    // rate. Example: high_fps 144 gives "0", and the next press gives "144" again.
    if (g_opt.high_fps != 0) {
        s_rate = g_opt.high_fps;
        now = "0";
    } else {
        now = std::to_string(s_rate);
    }
    // The text agrees with the value it now holds (a rate of 62-1000, or
    // "0"), so applying gives g_opt.high_fps the same value.
    options_set_now("high_fps", now);
    crash_log_option("high_fps", now);
    std::fprintf(stderr, "[native] F9: high_fps=%d\n", g_opt.high_fps);
    const std::string said = g_opt.high_fps == 0 ? std::string("HIGH FPS: OFF")
                                                 : "HIGH FPS: " + std::to_string(g_opt.high_fps);
    host_osd(said.c_str());
}

void options_toggle_widescreen()
{
    const std::string from = effective_widescreen();
    // Cycles 0, 16:9, 16:9-gameplay, then back to 0, and any other text goes to 0. Starting from
    // the effective value makes "auto" continue from what it currently resolves to.
    const char* to = from == "0" ? "16:9" : from == "16:9" ? "16:9-gameplay" : "0";
    options_set_now("widescreen", to);
    crash_log_option("widescreen", to);
    std::fprintf(stderr, "[native] F10: widescreen=%s\n", to);
    const char* said = from == "0" ? "WIDESCREEN: 16:9" : from == "16:9" ? "WIDESCREEN: 16:9 GAMEPLAY"
                                                                         : "WIDESCREEN: OFF";
    host_osd(said);
}

void options_toggle_scaling()
{
    // Steps through the three modes and wraps: 2 goes to 0.
    const int next = (options_scaling() + 1) % 3;
    options_set_now("scaling", k_scaling[next]);
    std::fprintf(stderr, "[native] F4: scaling=%s\n", k_scaling[next]);
    host_osd(k_said[next]);
}

void options_display_reset_for_tests() { s_rate = 0; }
