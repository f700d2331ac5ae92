// The launcher's window and run: start-up, the frame loop with its event
// routing, the frame's header, page tabs and bottom bar, the saves after
// PLAY and the shutdown.
#include "host/launcher/launcher.h"

#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/config/controls.h"
#include "host/config/options.h"
#include "host/launcher/launcher_fonts.h"
#include "host/launcher/launcher_internal.h"
#include "host/sdl/options_display.h"

namespace launcher {

// Scale factor for every pixel size in the launcher's drawing code. launcher_run sets it from
// VQ_LAUNCHER_SCALE through parse_scale, so it stays within 1 to 4. LABEL_W and FIELD_W are
// recomputed from it there as 300 and 360 times the scale.
float g_s = 1.0f;
float LABEL_W = 300.0f;
float FIELD_W = 360.0f;
// Set by add_fonts. It is reset to null at shutdown because the font atlas that owns it goes away
// with the ImGui context.
ImFont* g_title_font = nullptr;

namespace {

// The same mask goes to SDL_InitSubSystem and to both SDL_QuitSubSystem calls, so the launcher
// releases exactly the subsystems it took.
constexpr Uint32 k_subsystems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS;

// The index is the page number kept in st.page and st.goto_page: 0 Play, 1 Options, 2 Controls.
// frame_contents gives index 1 its own layout.
const char* const k_tabs[3] = {"Play", "Options", "Controls"};

// Navigation inputs beyond the platform backend's: Enter presses the focused
// widget as Space does, and every open controller drives navigation, not
// only the first. Keys come from what reached the GUI, so a key caught for a
// binding box presses nothing.
void fill_nav_inputs()
{
    ImGuiIO& io = ImGui::GetIO();
    // io.KeysDown only holds keys whose events were forwarded to ImGui_ImplSDL2_ProcessEvent,
    // which is how a captured key stays out of navigation.
    if ((io.ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard) &&
        (io.KeysDown[SDL_SCANCODE_RETURN] || io.KeysDown[SDL_SCANCODE_KP_ENTER]))
        io.NavInputs[ImGuiNavInput_Activate] = 1.0f;
    // launcher_run turns gamepad navigation off while capturing and until a captured pad input is
    // released. Returning here keeps the press that bound a box from also clicking something.
    if (!(io.ConfigFlags & ImGuiConfigFlags_NavEnableGamepad)) return;
    struct ButtonNav {
        ImGuiNavInput nav;
        SDL_GameControllerButton button;
    };
    // Each shoulder appears twice, both switching focus and setting tweak speed, so one press
    // drives both nav inputs.
    static const ButtonNav k_buttons[] = {
        {ImGuiNavInput_Activate, SDL_CONTROLLER_BUTTON_A},
        {ImGuiNavInput_Cancel, SDL_CONTROLLER_BUTTON_B},
        {ImGuiNavInput_Menu, SDL_CONTROLLER_BUTTON_X},
        {ImGuiNavInput_Input, SDL_CONTROLLER_BUTTON_Y},
        {ImGuiNavInput_DpadLeft, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
        {ImGuiNavInput_DpadRight, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
        {ImGuiNavInput_DpadUp, SDL_CONTROLLER_BUTTON_DPAD_UP},
        {ImGuiNavInput_DpadDown, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
        {ImGuiNavInput_FocusPrev, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
        {ImGuiNavInput_FocusNext, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
        {ImGuiNavInput_TweakSlow, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
        {ImGuiNavInput_TweakFast, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    };
    struct StickNav {
        ImGuiNavInput nav;
        SDL_GameControllerAxis axis;
        int sign;
    };
    static const StickNav k_sticks[] = {
        {ImGuiNavInput_LStickLeft, SDL_CONTROLLER_AXIS_LEFTX, -1},
        {ImGuiNavInput_LStickRight, SDL_CONTROLLER_AXIS_LEFTX, +1},
        {ImGuiNavInput_LStickUp, SDL_CONTROLLER_AXIS_LEFTY, -1},
        {ImGuiNavInput_LStickDown, SDL_CONTROLLER_AXIS_LEFTY, +1},
    };
    constexpr float k_dead = 8000.0f;  // SDL's suggested stick dead zone
    bool any = false;
    // Every open controller is read, not just the first, and each nav input keeps the strongest
    // value among them.
    for (const CtlDevice& d : controls_devices()) {
        SDL_GameController* gc = SDL_GameControllerFromInstanceID(d.instance);
        if (!gc) continue;
        any = true;
        for (const ButtonNav& b : k_buttons)
            if (SDL_GameControllerGetButton(gc, b.button)) io.NavInputs[b.nav] = 1.0f;
        for (const StickNav& s : k_sticks) {
            // The sign flips the axis so each entry's own direction reads positive; on the Y axis
            // a negative value is up.
            const float v = float(SDL_GameControllerGetAxis(gc, s.axis)) * float(s.sign);
            // Linear ramp from 0 at the dead zone to 1 at full tilt. For example, raw 20383 gives
            // (20383-8000)/24767, about 0.5. Values inside the dead zone come out negative and
            // never beat the existing value.
            float amount = (v - k_dead) / (32767.0f - k_dead);
            // Full negative tilt (-32768) flipped to 32768 would give slightly over 1, so the
            // result is capped.
            if (amount > 1.0f) amount = 1.0f;
            if (amount > io.NavInputs[s.nav]) io.NavInputs[s.nav] = amount;
        }
    }
    // HasGamepad is only claimed when at least one controller was actually open this frame.
    if (any) io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
}

// Reads back the frame just drawn and writes it as a BMP. launcher_run calls this before
// SDL_RenderPresent, because after presenting, the back buffer's contents are not defined. Every
// failure returns without a message.
void save_shot(SDL_Renderer* renderer, const std::string& path)
{
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) return;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0)
        SDL_SaveBMP(s, path.c_str());
    SDL_FreeSurface(s);
}

// Writes options, controls, the show flag and the remembered ROM. Each write sits before `&& ok`,
// so it still runs after an earlier failure, and one message reports any failure.
void save_settings(const State& st)
{
    bool ok = options_save();
    ok = controls_save() && ok;
    ok = options_ini_write("launcher", {{"show", st.show ? "1" : "0"}},
                           "show = 0: the game starts without the launcher (start it with --launcher to see it again)") &&
         ok;
    ok = options_remember_rom(st.rom) && ok;
    if (!ok) std::fprintf(stderr, "[launcher] could not write settings.ini beside the program\n");
}

// Placed from the window's bottom edge, so it stays put whatever the page drew. A PLAY error is
// raised a further 30 scaled pixels, and it is skipped when it equals rom_status.
void bottom_bar(State& st)
{
    const float s = g_s;
    const float bottom = ImGui::GetWindowHeight();
    ImGui::SetCursorPosY(bottom - 58 * s);
    if (!st.play_error.empty() && st.play_error != st.rom_status) {
        ImGui::SetCursorPosY(bottom - 88 * s);
        ImGui::TextColored(C_BAD, "%s", st.play_error.c_str());
    }
    ImGui::Separator();
    ImGui::Checkbox("Show this launcher when the game starts", &st.show);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Off: the game starts straight away with these settings. Start it with --launcher to "
                          "see this again.");
    // Leaves room for Quit (110) and PLAY (190) plus spacing, so both buttons sit at the right
    // edge.
    ImGui::SameLine(ImGui::GetWindowWidth() - 190 * s - 138 * s);
    // Action 2 is quit and 1 is play; launcher_run acts on them after the frame is drawn.
    if (ImGui::Button("Quit", ImVec2(110 * s, 0))) request_action(st, 2);
    ImGui::SameLine();
    // PLAY is disabled whenever check_rom left a message in rom_status.
    const bool refused = !st.rom_status.empty();
    ImGui::PushStyleColor(ImGuiCol_Button, C_ACCENT);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, rgb(255, 216, 79));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, rgb(255, 216, 79));
    ImGui::PushStyleColor(ImGuiCol_Text, C_ON_ACCENT);
    ImGui::BeginDisabled(refused);
    if (ImGui::Button("PLAY", ImVec2(190 * s, 0))) request_action(st, 1);
    ImGui::EndDisabled();
    // The four colours are pushed before BeginDisabled and popped after EndDisabled. The hover
    // test needs AllowWhenDisabled, since a disabled item otherwise reports no hover.
    ImGui::PopStyleColor(4);
    if (refused && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("Choose your ROM first (Play page).");
}

}  // namespace

// Accepts a number followed only by spaces or tabs. Null, empty text, trailing junk, a non-finite
// value or a value not above zero give 1. The result is clamped to 1..4, e.g. "1.5 " gives 1.5,
// "0.5" gives 1, "6" gives 4 and "2x" gives 1.
float parse_scale(const char* text)
{
    float s = 1.0f;
    if (text && *text) {
        char* end = nullptr;
        const double v = std::strtod(text, &end);
        while (end && (*end == ' ' || *end == '\t')) ++end;
        if (end != text && end && *end == '\0' && std::isfinite(v) && v > 0) s = float(v);
    }
    return s < 1.0f ? 1.0f : s > 4.0f ? 4.0f : s;
}

// Reads "width,height,rate" as three decimal numbers. A missing comma, an unparsed field or a
// value beyond ±1000000 zeroes all three. For example, "1920,1080,60" gives 1920, 1080, 60 and
// "1920x1080" gives 0, 0, 0. All three outputs are always written.
void parse_display(const char* text, int* width, int* height, int* rate)
{
    long v[3] = {0, 0, 0};
    const char* p = text ? text : "";
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i) {
        char* end = nullptr;
        v[i] = std::strtol(p, &end, 10);
        ok = end != p && v[i] >= -1000000 && v[i] <= 1000000 && (i == 2 || *end == ',');
        // Steps over the comma after the first two fields.
        p = end + (i < 2 ? 1 : 0);
    }
    if (!ok) v[0] = v[1] = v[2] = 0;
    *width = int(v[0]);
    *height = int(v[1]);
    *rate = int(v[2]);
}

// Base size is 1100x760 times the scale, shrunk to the usable area minus 20 and 50 scaled pixels.
// For example, s=2 on a 1920x1040 usable area gives 1880x940. Zero usable bounds skip the shrink.
SDL_Point window_size(float s, int usable_w, int usable_h)
{
    SDL_Point size{int(1100 * s), int(760 * s)};
    if (usable_w > 0 && usable_h > 0) {
        const int fit_w = usable_w - int(20 * s), fit_h = usable_h - int(50 * s);
        if (size.x > fit_w) size.x = fit_w;
        if (size.y > fit_h) size.y = fit_h;
    }
    return size;
}

void add_fonts(float s)
{
    ImGuiIO& io = ImGui::GetIO();
    ImFontConfig config;
    // The font data is static, so the atlas must not free it.
    config.FontDataOwnedByAtlas = false;
    // The atlas only reads the data it does not own.
    io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(k_font_karla), int(k_font_karla_size),
                                   19 * s, &config);
    g_title_font = io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(k_font_roboto),
                                                  int(k_font_roboto_size), 30 * s, &config);
}

// Sizes are set in unscaled pixels and ScaleAllSizes multiplies them once at the end. Calling this
// twice on one context would scale them twice.
void apply_style(float s)
{
    ImGui::StyleColorsDark();
    ImGuiStyle& st = ImGui::GetStyle();
    st.WindowPadding = ImVec2(18, 16);
    st.WindowBorderSize = 0;
    st.ChildRounding = 4;
    st.PopupRounding = 3;
    st.FramePadding = ImVec2(10, 6);
    st.FrameRounding = 3;
    st.FrameBorderSize = 1;
    st.ItemSpacing = ImVec2(10, 9);
    st.GrabRounding = 3;
    st.TabRounding = 3;
    ImVec4* c = st.Colors;
    c[ImGuiCol_Text] = rgb(236, 238, 244);
    c[ImGuiCol_TextDisabled] = C_DIM;
    c[ImGuiCol_WindowBg] = rgb(12, 14, 30);
    for (ImGuiCol i : {ImGuiCol_ChildBg, ImGuiCol_PopupBg, ImGuiCol_ScrollbarBg}) c[i] = rgb(5, 6, 14);
    for (ImGuiCol i : {ImGuiCol_Border, ImGuiCol_Separator, ImGuiCol_TableBorderStrong, ImGuiCol_TableBorderLight})
        c[i] = rgb(74, 98, 170);
    for (ImGuiCol i : {ImGuiCol_FrameBg, ImGuiCol_Tab, ImGuiCol_TableHeaderBg}) c[i] = rgb(40, 45, 74);
    for (ImGuiCol i : {ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive}) c[i] = rgb(52, 58, 96);
    for (ImGuiCol i : {ImGuiCol_ScrollbarGrab, ImGuiCol_Button, ImGuiCol_Header, ImGuiCol_TabActive})
        c[i] = rgb(58, 62, 94);
    for (ImGuiCol i : {ImGuiCol_ScrollbarGrabHovered, ImGuiCol_ScrollbarGrabActive, ImGuiCol_ButtonHovered,
                       ImGuiCol_ButtonActive, ImGuiCol_HeaderHovered, ImGuiCol_HeaderActive, ImGuiCol_TabHovered})
        c[i] = rgb(75, 80, 120);
    for (ImGuiCol i : {ImGuiCol_CheckMark, ImGuiCol_SliderGrab, ImGuiCol_SliderGrabActive, ImGuiCol_NavHighlight})
        c[i] = C_ACCENT;
    // Colours are unaffected; only sizes, paddings and roundings are scaled.
    st.ScaleAllSizes(s);
}

// Quit wins: once action is 2, a PLAY request later in the same frame cannot replace it.
// launcher_run resets action to 0 after each frame that ends without leaving.
void request_action(State& st, int action)
{
    if (st.action != 2) st.action = action;
}

void separator_text(const char* text)
{
    ImGui::TextUnformatted(text);
    ImGui::Separator();
}

// A single undecorated window fills the main viewport, and its layout is not saved.
void draw_frame(State& st)
{
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->Pos);
    ImGui::SetNextWindowSize(vp->Size);
    ImGui::Begin("launcher", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    frame_contents(st);
    ImGui::End();
}

void frame_contents(State& st)
{
    const float s = g_s;
    ImGui::PushFont(g_title_font);
    ImGui::TextColored(C_TITLE, "VANTORR");
    ImGui::PopFont();
    ImGui::SameLine();
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 12 * s);
    ImGui::TextColored(C_DIM, "for PC%s%s", "  ", "0.1.0");

    // Leaves 110 scaled pixels under the pages for the bottom bar.
    const float page_h = ImGui::GetWindowHeight() - ImGui::GetCursorPosY() - 110 * s;
    if (ImGui::BeginTabBar("tabs")) {
        for (int i = 0; i < 3; ++i) {
            // goto_page selects a tab for one frame only. It is reset to -1 after the tab bar, so
            // the user can still change tabs.
            const ImGuiTabItemFlags flags = st.goto_page == i ? ImGuiTabItemFlags_SetSelected : 0;
            if (!ImGui::BeginTabItem(k_tabs[i], nullptr, flags)) continue;
            // The open tab's top line.
            const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
            // ceil(s) keeps the accent line at least one pixel tall.
            ImGui::GetWindowDrawList()->AddRectFilled(a, ImVec2(b.x, a.y + std::ceil(s)),
                                                      ImGui::GetColorU32(C_ACCENT), ImGui::GetStyle().TabRounding,
                                                      ImDrawFlags_RoundCornersTop);
            // Leaving a page cancels any binding capture, so a box that is no longer shown stops
            // taking input.
            if (i != st.page) st.capturing = false;
            st.page = i;
            // The Options page gets the height and lays out its own region. Play and Controls
            // share a child region of that height.
            if (i == 1) {
                options_page(st, page_h);
            } else {
                ImGui::BeginChild("body", ImVec2(0, page_h));
                if (i == 0)
                    play_page(st);
                else
                    controls_page(st);
                ImGui::EndChild();
            }
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    st.goto_page = -1;
    bottom_bar(st);
}

}  // namespace launcher

using namespace launcher;

// Returns true to play, with *chosen set. It returns false on quit, and when SDL or the window
// fails with no ROM offered.
bool launcher_run(const std::string& rom, std::string* chosen)
{
    // 1. The test script, before SDL starts.
    std::vector<std::string> script;
    // A non-empty VQ_LAUNCHER_TEST names a script that drives the launcher one command per frame,
    // in a hidden window.
    const char* script_path = std::getenv("VQ_LAUNCHER_TEST");
    const bool test = script_path && *script_path;
    if (test) {
        if (!read_script(script_path, &script)) {
            std::fprintf(stderr, "[launcher] cannot read %s\n", script_path);
            std::fflush(stderr);
            // An unreadable script ends the whole program with status 2 rather than falling back
            // to the game.
            std::exit(2);
        }
        // These hints must be set before SDL initialises to take effect.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    }

    // 2-3. SDL.
    if (chosen) *chosen = rom;
    SDL_SetMainReady();
    controls_sdl_hints();
    // On failure the game still starts if a ROM was offered.
    if (SDL_InitSubSystem(k_subsystems) != 0) {
        std::fprintf(stderr, "[launcher] SDL: %s; starting the game without it\n", SDL_GetError());
        if (rom.empty()) std::fprintf(stderr, "[launcher] no ROM\n");
        return !rom.empty();
    }
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");

    // 4-6. Scale, window size, the display for the automatic options.
    g_s = parse_scale(std::getenv("VQ_LAUNCHER_SCALE"));
    std::fprintf(stderr, "[launcher] scale %.2f\n", double(g_s));
    LABEL_W = 300 * g_s;
    FIELD_W = 360 * g_s;
    SDL_Rect usable{0, 0, 0, 0};
    // In test mode the usable bounds and desktop mode are ignored, so the window size and detected
    // display do not depend on the machine. VQ_DISPLAY_TEST can supply the display instead.
    if (test || SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};
    const SDL_Point size = window_size(g_s, usable.w, usable.h);
    int dw = 0, dh = 0, rate = 0;
    SDL_DisplayMode mode;
    if (!test && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        dw = mode.w;
        dh = mode.h;
        rate = mode.refresh_rate;
    }
    if (const char* d = std::getenv("VQ_DISPLAY_TEST")) parse_display(d, &dw, &dh, &rate);
    options_detect_display(dw, dh, rate, true);

    // 7-8. Window and renderer.
    SDL_Window* window = SDL_CreateWindow("Vantorr", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                                          SDL_WINDOW_RESIZABLE | (test ? SDL_WINDOW_HIDDEN : 0));
    SDL_Renderer* renderer = nullptr;
    if (window) {
        // Accelerated with vsync first, then a software renderer, before giving up.
        renderer = SDL_CreateRenderer(window, -1,
                                      test ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) {
        std::fprintf(stderr, "[launcher] no window: %s; starting the game without it\n", SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(k_subsystems);
        return !rom.empty();
    }
    // The minimum size never exceeds the starting size, so a small screen does not force a window
    // larger than its usable area.
    SDL_SetWindowMinimumSize(window, std::min(size.x, int(900 * g_s)), std::min(size.y, int(620 * g_s)));

    // 9. Dear ImGui: no settings or log file, the fonts, the look, backends.
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    // Null filenames keep ImGui from writing imgui.ini or a log file.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    add_fonts(g_s);
    apply_style(g_s);
    ImGui_ImplSDL2_InitForSDLRenderer(window);
    render_init(renderer);

    // 10-12. Controls, then the state.
    controls_devices_init();
    State st;
    std::snprintf(st.rom, sizeof st.rom, "%s", rom.c_str());
    // check_rom fills rom_status; an empty status is what enables PLAY.
    check_rom(st);
    // A missing setting counts as "1", so the launcher shows by default.
    st.show = options_ini_get("launcher", "show", "1") != "0";

    bool play = false;
    std::size_t next = 0;
    for (;;) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            // controls_event sees every event, captured ones included, so device lists and the
            // lights stay current.
            controls_event(e);
            if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE))
                st.action = 2;
            // While capturing, ImGui only gets events that capture_event returns true for. Key and
            // controller events are kept back; a mouse click passes through and ends the capture.
            if (!st.capturing || capture_event(st, e)) ImGui_ImplSDL2_ProcessEvent(&e);
        }
        // Runs every frame to apply the capture timeout and release wait.
        capture_frame(st, SDL_GetTicks());
        if (gamepad_nav_on(st))
            io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
        else
            io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;

        std::string shot;
        // The script advances one command per frame. A command may name a screenshot path for this
        // frame.
        if (test) {
            if (next < script.size()) {
                test_command(st, script[next++], &shot);
            } else if (st.action == 0) {
                std::fprintf(stderr, "[launcher] test script ended without a press\n");
                st.action = 2;
            }
        }

        ImGui_ImplSDL2_NewFrame();
        fill_nav_inputs();
        ImGui::NewFrame();
        draw_frame(st);
        ImGui::Render();
        SDL_SetRenderDrawColor(renderer, 12, 14, 30, 255);
        SDL_RenderClear(renderer);
        render_draw(renderer, ImGui::GetDrawData());
        // Taken after drawing and before presenting, while the frame is still in the back buffer.
        if (!shot.empty()) save_shot(renderer, shot);
        SDL_RenderPresent(renderer);

        if (st.action == 2) break;
        // PLAY rechecks the ROM at the moment of pressing. Settings are saved and *chosen set only
        // when it passes; otherwise the message goes to play_error for the bottom bar.
        if (st.action == 1) {
            st.play_error.clear();
            check_rom(st);
            if (st.rom_status.empty()) {
                save_settings(st);
                if (chosen) *chosen = st.rom;
                play = true;
                break;
            }
            st.play_error = st.rom_status;
        }
        st.action = 0;
        // A minimised window is throttled to about 20 passes a second instead of spinning.
        if (!test && (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED)) SDL_Delay(50);
    }

    // Teardown runs in reverse order of setup, and the renderer goes before the window it belongs
    // to.
    controls_devices_close();
    render_shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    g_title_font = nullptr;
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(k_subsystems);
    return play;
}
