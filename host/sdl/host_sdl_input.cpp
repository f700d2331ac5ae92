// The SDL host's input and hotkeys, the on-screen text, message boxes and
// the file pickers.
#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/config/options.h"
#include "host/rewind/rewind.h"
#include "host/sdl/host_sdl.h"
#include "host/sdl/host_sdl_internal.h"
#include "host/sdl/options_display.h"
#include "host/sdl/osd_font.h"
#include "host/shader/shader.h"

#include "host/config/controls.h"

// Passed to posix_spawnp so the picker inherits this process's environment.
extern char** environ;

namespace {

// Holds at most 47 characters of text; pad notes are cut to 46 before they reach it.
char s_osd[48] = {};
// The s_ticks value in milliseconds after which the text stops showing.
std::uint64_t s_osd_until = 0;
// Set by each host_osd and cleared by osd_dump, so each new text is dumped once.
bool s_osd_new = false;
bool s_pads_osd = false;
int s_print_messages = 0;

// VQ_HOTKEY_TEST is read once. s_polls counts the hotkey_test calls made while it is on.
bool s_hotkey_read = false;
std::string s_hotkey_text;
bool s_hotkey_on = false;
std::uint64_t s_polls = 0;

bool s_dump_read = false;
std::string s_dump_dir;
int s_dumps = 0;

// Full-size buffers with row stride k_pic_w. The pointers osd_overlay and osd_layer_pixels return
// stay valid only until their next call.
std::uint32_t s_burnt[k_pic_w * k_pic_h];
std::uint32_t s_layer[k_pic_w * k_pic_h];

std::uint64_t sdl_ticks() { return SDL_GetTicks64(); }
std::uint64_t (*s_ticks)() = sdl_ticks;

void quit_now() { host_quit(); }
const HostKeyCalls k_real_keys = {
    quit_now,       options_toggle_scaling, options_toggle_high_fps, options_toggle_widescreen,
    shader_toggle,  rewind_on,              rewind_key_save,         rewind_key_slot,
    rewind_key_load,
};
HostKeyCalls s_keys = k_real_keys;

constexpr const char* k_rewind_off = "REWIND AND SAVES ARE OFF";

// A variable that switches something on: present, not empty, not "0".
bool env_on(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v && std::strcmp(v, "0") != 0;
}

// The action runs only while rewind is on; otherwise the k_rewind_off text is shown instead.
void rewind_key(void (*action)())
{
    if (s_keys.rewind_on())
        action();
    else
        host_osd(k_rewind_off);
}

void hotkey(const SDL_KeyboardEvent& key)
{
    const int code = key.keysym.scancode;
    // Escape quits even on a key repeat. Every other key ignores repeats, so holding a key toggles
    // it once.
    if (code == SDL_SCANCODE_ESCAPE) {
        s_keys.quit();
        return;
    }
    if (key.repeat) return;
    switch (code) {
    case SDL_SCANCODE_F4:
        host_count_scaling_key();
        s_keys.toggle_scaling();
        break;
    case SDL_SCANCODE_F5: rewind_key(s_keys.rewind_key_save); break;
    case SDL_SCANCODE_F6: rewind_key(s_keys.rewind_key_slot); break;
    case SDL_SCANCODE_F7: rewind_key(s_keys.rewind_key_load); break;
    case SDL_SCANCODE_F8: s_keys.shader_toggle(); break;
    case SDL_SCANCODE_F9: s_keys.toggle_high_fps(); break;
    case SDL_SCANCODE_F10: s_keys.toggle_widescreen(); break;
    // Switches between windowed and desktop fullscreen according to the current flags. With no
    // window, nothing happens.
    case SDL_SCANCODE_F11: {
        SDL_Window* win = host_window();
        if (!win) break;
        if (SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN) {
            SDL_SetWindowFullscreen(win, 0);
            host_osd("WINDOWED");
        } else {
            SDL_SetWindowFullscreen(win, SDL_WINDOW_FULLSCREEN_DESKTOP);
            host_osd("FULLSCREEN");
        }
        break;
    }
    default: break;
    }
}

// The synthesised key press goes through the event queue and reaches hotkey on the next host_input
// poll.
void push_key(SDL_Scancode code)
{
    SDL_Event ev;
    std::memset(&ev, 0, sizeof ev);
    ev.type = SDL_KEYDOWN;
    ev.key.state = SDL_PRESSED;
    ev.key.repeat = 0;
    ev.key.keysym.scancode = code;
    SDL_PushEvent(&ev);
}

// The band and the lit pixels of the message over a w x h picture: band(x, y)
// for every band pixel, then lit(x, y) for every glyph pixel.
template <class Band, class Lit>
void osd_walk(int w, int h, Band band, Lit lit)
{
    const int len = static_cast<int>(std::strlen(s_osd));
    // The text is centred at 8 px per character. Example: w 256 and 8 characters give x0 96, a
    // band over x 92..162 and rows 5..18, and glyphs on rows 8..15. Characters outside the font
    // range leave a gap. Bit b of a glyph row lights column b.
    const int x0 = (w - 8 * len) / 2;
    for (int y = 5; y <= 18 && y < h; ++y)
        for (int x = x0 - 4; x <= x0 + 8 * len + 2; ++x)
            if (x >= 0 && x < w) band(x, y);
    for (int k = 0; k < len; ++k) {
        const int c = static_cast<unsigned char>(s_osd[k]);
        if (c < k_osd_first || c > k_osd_last) continue;
        const std::uint8_t* glyph = k_osd_font[c - k_osd_first];
        for (int r = 0; r < 8; ++r) {
            const int y = 8 + r;
            if (y >= h) break;
            for (int b = 0; b < 8; ++b) {
                const int x = x0 + 8 * k + b;
                if ((glyph[r] >> b & 1) && x >= 0 && x < w) lit(x, y);
            }
        }
    }
}

bool save_silent(const std::string& path, const std::uint32_t* pixels, int stride, int w, int h)
{
    // The surface wraps the caller's pixels with a pitch of stride*4 bytes. A failure prints
    // nothing and only returns false.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels), w, h, 32,
                                                        stride * 4, SDL_PIXELFORMAT_ARGB8888);
    const bool ok = s && SDL_SaveBMP(s, path.c_str()) == 0;
    if (s) SDL_FreeSurface(s);
    return ok;
}

void copy_out(const char* text, char* buffer, std::size_t size)
{
    std::size_t n = std::strlen(text);
    // Cuts the text to size - 1 bytes and adds the end mark. This needs size above zero, which
    // every caller checks first.
    if (n > size - 1) n = size - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

// Runs argv[0] (searched on PATH) with standard output into buffer's first
// line and standard error discarded. 1 a path, 0 cancelled, -1 no answer.
int run_picker(const std::vector<std::string>& args, char* buffer, std::size_t size)
{
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // In the child, stdout becomes the pipe's write end, both original ends are closed, and stderr
    // goes to /dev/null.
    posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addclose(&fa, fds[1]);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent closes its write end so that reading sees end of file once the child exits.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return -1;
    }
    buffer[0] = '\0';
    if (FILE* out = fdopen(fds[0], "r")) {
        if (!std::fgets(buffer, static_cast<int>(size), out)) buffer[0] = '\0';
        std::fclose(out);  // a picker writing more gets a broken pipe, not a hang
    } else {
        close(fds[0]);
    }
    int status = 0;
    // The wait is retried when a signal interrupts it, so the child is always reaped.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::size_t n = std::strlen(buffer);
    while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r')) buffer[--n] = '\0';
    if (n > 0) return 1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 1) return 0;
    return -1;
}

void show_box(Uint32 kind, const char* text)
{
    // When messages are printed, text goes to stderr. Otherwise a box is shown, falling back to
    // stderr if the box cannot be shown.
    if (host_messages_printed()) {
        std::fprintf(stderr, "[native] message: %s\n", text);
        std::fflush(stderr);
        return;
    }
    if (SDL_ShowSimpleMessageBox(kind, "Vantorr", text, nullptr) != 0)
        std::fprintf(stderr, "[native] %s\n", text);
}

bool pick(const char* test_var, char* buffer, std::size_t size, const char* filter, const char* title)
{
    if (!buffer || size == 0) return false;
    buffer[0] = '\0';
    // A set test variable replaces the dialog: its value is copied, cut to size - 1 bytes, and an
    // empty value means nothing was chosen. When messages are printed, no picker is run at all.
    if (const char* answer = std::getenv(test_var)) {
        copy_out(answer, buffer, size);
        return *answer != '\0';
    }
    if (host_messages_printed()) return false;
    return pick_file(buffer, size, filter, title);
}

}  // namespace

void host_keys_for_tests(const HostKeyCalls* calls) { s_keys = calls ? *calls : k_real_keys; }
void host_ticks_for_tests(std::uint64_t (*ticks)()) { s_ticks = ticks ? ticks : sdl_ticks; }

// Returns all state to its start-up values, including the once-only environment reads, so the
// variables are read again on the next call.
void host_input_reset_for_tests()
{
    std::memset(s_osd, 0, sizeof s_osd);
    s_osd_until = 0;
    s_osd_new = false;
    s_pads_osd = false;
    s_print_messages = 0;
    s_hotkey_read = false;
    s_hotkey_text.clear();
    s_hotkey_on = false;
    s_polls = 0;
    s_dump_read = false;
    s_dump_dir.clear();
    s_dumps = 0;
    s_ticks = sdl_ticks;
    s_keys = k_real_keys;
}

void host_osd(const char* text)
{
    copy_out(text ? text : "", s_osd, sizeof s_osd);
    // A new text replaces any text still showing and restarts the 2,000 ms.
    s_osd_until = s_ticks() + 2000;
    s_osd_new = true;
}

const char* host_osd_text() { return s_osd; }

bool osd_showing(int w, int h)
{
    // Shows only a non-empty text, only before its deadline, and only when the picture fits the
    // fixed buffers.
    return s_osd[0] != '\0' && s_ticks() < s_osd_until && w <= k_pic_w && h <= k_pic_h;
}

const std::uint32_t* osd_overlay(const std::uint32_t* pixels, int stride, int w, int h)
{
    // Rows are copied into s_burnt at stride k_pic_w. Each band channel is then divided by 3 with
    // alpha kept, and glyph pixels are set to opaque white. Example: 0xFF906030 becomes
    // 0xFF302010.
    for (int y = 0; y < h; ++y)
        std::memcpy(&s_burnt[y * k_pic_w], &pixels[static_cast<std::size_t>(y) * stride], w * 4u);
    osd_walk(
        w, h,
        [](int x, int y) {
            std::uint32_t& p = s_burnt[y * k_pic_w + x];
            const std::uint32_t r = (p >> 16 & 0xff) / 3, g = (p >> 8 & 0xff) / 3, b = (p & 0xff) / 3;
            p = (p & 0xff000000u) | r << 16 | g << 8 | b;
        },
        [](int x, int y) { s_burnt[y * k_pic_w + x] = 0xffffffffu; });
    return s_burnt;
}

const std::uint32_t* osd_layer_pixels(int w, int h)
{
    // The layer starts fully transparent, then gets a band of 0xaa000000 (black at alpha 0xaa) and
    // opaque white glyphs.
    std::memset(s_layer, 0, sizeof s_layer);
    osd_walk(
        w, h, [](int x, int y) { s_layer[y * k_pic_w + x] = 0xaa000000u; },
        [](int x, int y) { s_layer[y * k_pic_w + x] = 0xffffffffu; });
    return s_layer;
}

void osd_layer(SDL_Renderer* renderer, SDL_Texture* layer, const SDL_Rect& rect, int w, int h)
{
    if (!renderer || !layer || !osd_showing(w, h)) return;
    osd_layer_pixels(w, h);
    SDL_Rect src = {0, 0, w, h};
    // Uploads only the w x h corner at the buffer's full-row pitch. If the upload fails, nothing
    // is drawn.
    if (SDL_UpdateTexture(layer, &src, s_layer, k_pic_w * 4) != 0) return;
    SDL_RenderCopy(renderer, layer, &src, &rect);
}

void osd_dump(const std::uint32_t* pixels, int stride, int w, int h)
{
    // VQ_OSD_DUMP is read once. Each new text then saves one BMP of the picture passed, numbered
    // from 1; write failures are ignored.
    if (!s_dump_read) {
        s_dump_read = true;
        if (const char* d = std::getenv("VQ_OSD_DUMP")) s_dump_dir = d;
    }
    if (s_dump_dir.empty() || !s_osd_new) return;
    s_osd_new = false;
    char name[32];
    std::snprintf(name, sizeof name, "/osd_%d.bmp", ++s_dumps);
    save_silent(s_dump_dir + name, pixels, stride, w, h);
}

void pad_event(const SDL_Event& event)
{
    // controls_event runs for every event, even when the note will not be shown. The note is
    // uppercased and cut to 46 characters.
    std::string note = controls_event(event);
    if (note.empty() || !s_pads_osd) return;
    for (char& c : note) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (note.size() > 46) note.resize(46);
    host_osd(note.c_str());
}

void hotkey_test()
{
    if (!s_hotkey_read) {
        s_hotkey_read = true;
        if (const char* t = std::getenv("VQ_HOTKEY_TEST")) {
            s_hotkey_text = t;
            s_hotkey_on = true;
        }
    }
    if (!s_hotkey_on) return;
    ++s_polls;
    const char* p = s_hotkey_text.c_str();
    // Entries are comma-separated "N:KEY" pairs. Example: "3:F9,10:F4" toggles high fps on the
    // third poll and pushes F4 on the tenth. F9 and F10 call the toggles directly, while F4 and F8
    // go through the event queue. The loop stops when there is no comma or only a trailing one.
    while (*p) {
        char* end = nullptr;
        const unsigned long long n = std::strtoull(p, &end, 10);
        if (end != p && *end == ':' && n == s_polls) {
            const char* key = end + 1;
            if (std::strncmp(key, "F10", 3) == 0)
                s_keys.toggle_widescreen();
            else if (std::strncmp(key, "F9", 2) == 0)
                s_keys.toggle_high_fps();
            else if (std::strncmp(key, "F4", 2) == 0)
                push_key(SDL_SCANCODE_F4);
            else if (std::strncmp(key, "F8", 2) == 0)
                push_key(SDL_SCANCODE_F8);
        }
        const char* comma = std::strchr(p, ',');
        if (!comma || comma[1] == '\0') break;
        p = comma + 1;
    }
}

void host_input(std::uint16_t words[2])
{
    if (std::getenv("VQ_HOTKEY_TEST")) hotkey_test();
    // Pad notes appear on screen only while a window exists.
    s_pads_osd = host_window() != nullptr;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: s_keys.quit(); break;
        case SDL_KEYDOWN: hotkey(e.key); break;
        case SDL_WINDOWEVENT:
            // On a display change with automatic high fps, the display is detected again. If the
            // mode query fails, zeros are passed.
            if (e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED && options_high_fps_auto()) {
                SDL_DisplayMode mode;
                int w = 0, h = 0, rate = 0;
                if (SDL_GetDesktopDisplayMode(static_cast<int>(e.window.data1), &mode) == 0) {
                    w = mode.w;
                    h = mode.h;
                    rate = mode.refresh_rate;
                }
                options_detect_display(w, h, rate, false);
            }
            break;
        case SDL_RENDER_DEVICE_RESET: make_renderer(); break;
        default: break;
        }
        // Every event, including keys and quit, also goes to the controller handling.
        pad_event(e);
    }
    // The pad words are read only after every pending event is handled. Rewind hold is passed on
    // only while rewind is on.
    words[0] = controls_mask(0);
    words[1] = controls_mask(1);
    if (s_keys.rewind_on()) rewind_key_held(controls_rewind_held());
}

void host_messages_print(bool on) { s_print_messages = on ? 1 : 0; }

bool host_messages_printed()
{
    if (s_print_messages) return true;
    // Messages are printed when this is forced, when either variable is switched on, or when the
    // video driver is dummy or offscreen.
    if (env_on("VQ_NO_MESSAGEBOX") || env_on("KESTRON_NO_LAUNCHER")) return true;
    const char* v = std::getenv("SDL_VIDEODRIVER");
    if (v && (std::strcmp(v, "dummy") == 0 || std::strcmp(v, "offscreen") == 0)) return true;
    // No display and no driver chosen: there is nothing to show a box on.
    auto unset = [](const char* name) {
        const char* e = std::getenv(name);
        return !e || !*e;
    };
    return unset("SDL_VIDEODRIVER") && unset("DISPLAY") && unset("WAYLAND_DISPLAY");
}

void host_message(const char* text) { show_box(SDL_MESSAGEBOX_INFORMATION, text ? text : ""); }
void host_message_error(const char* text) { show_box(SDL_MESSAGEBOX_ERROR, text ? text : ""); }

bool pick_file(char* buffer, std::size_t size, const char* filter, const char* title)
{
    if (!buffer || size == 0) return false;
    buffer[0] = '\0';
    // The pickers are tried in order. A cancel stops the search, while -1 (missing or failed)
    // moves on to the next picker with the buffer cleared.
    const std::vector<std::vector<std::string>> pickers = {
        {"zenity", "--file-selection", std::string("--title=") + title,
         std::string("--file-filter=") + filter, "--file-filter=*"},
        {"kdialog", "--getopenfilename", ".", filter},
    };
    for (const auto& args : pickers) {
        const int r = run_picker(args, buffer, size);
        if (r == 1) return true;
        buffer[0] = '\0';
        if (r == 0) return false;
    }
    return false;
}

bool host_pick_rom(char* buffer, std::size_t size)
{
    return pick("VQ_PICK_ROM_TEST", buffer, size, "*.vlr *.bin *.kes *.smd",
                "Vantorr - choose your ROM (USA)");
}

bool host_pick_shader(char* buffer, std::size_t size)
{
    return pick("VQ_PICK_SHADER_TEST", buffer, size, "*.slangp",
                "Vantorr - choose a shader preset (.slangp)");
}
