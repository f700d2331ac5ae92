// The launcher's pieces shared between its units (window and run, pages,
// controls page, test driver, draw-data renderer) and the seams its tests use.
#pragma once
#include <SDL.h>
#include <imgui.h>

#include <cstdint>
#include <string>
#include <vector>

namespace launcher {

// The launcher's state for the length of one run.
struct State {
    int page = 0;        // 0 Play, 1 Options, 2 Controls
    int goto_page = -1;  // page tab to select next, -1 none
    char rom[4096] = {};
    std::string rom_status;  // empty: the ROM is verified
    bool show = true;
    std::string pointed;  // key of the option the help box shows
    std::string play_error;
    int action = 0;  // 0 none, 1 play, 2 quit; read at the end of every frame
    int player = 0;
    int goto_player = -1;
    bool capturing = false;
    bool capture_pad = false;
    int capture_player = 0, capture_button = 0, capture_slot = 0;
    std::uint32_t capture_start = 0;
    bool wait_release = false;
    std::string notice;
};

// Scale and layout: a size "n s" is n * g_s.
extern float g_s;
extern float LABEL_W;
extern float FIELD_W;
extern ImFont* g_title_font;

inline ImVec4 rgb(int r, int g, int b) { return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f); }
inline const ImVec4 C_ACCENT = rgb(242, 194, 48);
inline const ImVec4 C_TITLE = rgb(242, 194, 48);
inline const ImVec4 C_DIM = rgb(166, 170, 192);
inline const ImVec4 C_OK = rgb(90, 209, 106);
inline const ImVec4 C_BAD = rgb(255, 106, 90);
inline const ImVec4 C_ON_ACCENT = rgb(12, 14, 30);

// Window and run (launcher.cpp).
// VQ_LAUNCHER_SCALE's text (or null): a number above 0, clamped to 1-4; else 1.
float parse_scale(const char* text);
// VQ_DISPLAY_TEST's text: "width,height,rate"; all 0 unless it gives three numbers.
void parse_display(const char* text, int* width, int* height, int* rate);
// The window's size at scale s, fitted to a usable area when it has one.
SDL_Point window_size(float s, int usable_w, int usable_h);
// Adds the two fonts to the current context's atlas at the scale's sizes.
void add_fonts(float s);
void apply_style(float s);
// A button, the window's close or the driver asks for play (1) or quit (2);
// a quit asked for earlier in the same frame is kept.
void request_action(State& st, int action);
void draw_frame(State& st);
// The frame inside the launcher's window: header, page tabs, bottom bar.
void frame_contents(State& st);
// The text, then a separator line under it.
void separator_text(const char* text);

// Play and Options pages (launcher_pages.cpp).
struct ValLabel {
    std::string value;
    std::string label;
};
struct Shown {
    std::string key;
    std::string group;
    std::string label;
    std::string help;
    std::vector<ValLabel> values;
    bool toggle;
};
const std::vector<Shown>& shown_table();
extern const char* const k_groups[4];
// The label of a start_stage value; null when it has none.
const char* stage_label(const std::string& value);
// The option's row of the shown table, or null.
const Shown* shown_row(int option);
int option_index(const std::string& key);
void check_rom(State& st);
std::vector<int> display_order();
std::string value_label(int option, const std::string& value);
// The drop-down's values: the allowed ones, then the current one when it is
// not among them.
std::vector<std::string> choice_values(int option);
// The Play page's lines of what differs from the cartridge.
std::vector<std::string> changed_lines();
void preset_defaults();
void preset_cartridge();
// "; hold ... to rewind" for the Play page's saves line, or empty.
std::string rewind_part();
void play_page(State& st);
void options_page(State& st, float page_h);
void option_row(State& st, int option);

// Controls page and capture (launcher_controls.cpp).
struct DeviceItem {
    std::string label;
    std::string guid;  // empty for the remembered controller that is not plugged in
    bool selected;
};
// The controller drop-down's face and its items between "Any" and "None".
std::string device_face(int player);
std::vector<DeviceItem> device_items(int player);
std::string controls_warning(int player);
void start_capture(State& st, int player, int button, bool pad, int slot);
void end_capture(State& st);
// One event while a capture waits; true when it goes on to the GUI.
bool capture_event(State& st, const SDL_Event& event);
// Once a frame after the events: the time-out and the release wait.
void capture_frame(State& st, std::uint32_t now);
bool gamepad_nav_on(const State& st);
void reset_player(State& st);
void clear_player(State& st);
void controls_page(State& st);

// Test driver (launcher_test.cpp).
// The script's lines as the launcher takes them; false when it cannot be read.
bool read_script(const char* path, std::vector<std::string>* lines);
struct Command {
    std::string command, rest, arg, value;
};
Command split_command(const std::string& line);
// The words of a text split at spaces, empty ones skipped, with where each
// starts in the text.
struct Word {
    std::string text;
    std::size_t at;
};
std::vector<Word> split_words(const std::string& text);
// The checks of the player commands: an empty text when the command may run
// (player 0-1 and the button, -1 when none is named, filled in), else the
// line to print.
std::string player_args(const std::string& command, const std::string& rest, const std::vector<Word>& words,
                        int* player, int* button);
void test_command(State& st, const std::string& line, std::string* shot_path);

// Draw-data renderer over SDL_RenderGeometry (launcher_render.cpp).
bool render_init(SDL_Renderer* renderer);
void render_draw(SDL_Renderer* renderer, ImDrawData* data);
void render_shutdown();

}  // namespace launcher
