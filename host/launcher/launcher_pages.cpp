// The launcher's Play and Options pages: the ROM choice and its check, what
// differs from the cartridge, the presets, player 1's controls, and every
// option with its value widget and help.
#include <cstdio>
#include <cstring>

#include "host/config/controls.h"
#include "host/config/options.h"
#include "host/launcher/launcher_internal.h"
#include "host/run/rom.h"
#include "host/sdl/host_sdl.h"

namespace launcher {

namespace {

// Pairs of a start_stage value and its label, searched front to back by stage_label; a value not
// in the table has no label, and value_label then shows the raw value.
const char* const k_stage_labels[][2] = {
    {"1-street", "Stage 1: the street"},
    {"1-gem-expo", "Stage 1: the Gem Expo"},
    {"1-warehouse", "Stage 1: the warehouse"},
    {"1-parade", "Stage 1: the parade truck"},
    {"2", "Stage 2 (its opening)"},
    {"2-lift", "Stage 2: the zeppelin lift"},
    {"2-flight", "Stage 2: the flight"},
    {"2-clouds", "Stage 2: the cloud bank"},
    {"2-airship", "Stage 2: the airship"},
    {"2-beam-ship", "Stage 2: the beam ship"},
    {"3", "Stage 3 (its opening)"},
    {"3-backlot", "Stage 3: the backlot"},
    {"3-cat-head", "Stage 3: the cat-head boss"},
    {"3-mushrooms", "Stage 3: the mushroom forest"},
    {"3-spotted-room", "Stage 3: the spotted room"},
    {"3-card-hall", "Stage 3: the card hall"},
    {"3-moltrip", "Stage 3: the Mad Moltrip"},
    {"4", "Stage 4 (its opening)"},
    {"4-hall", "Stage 4: the hall"},
    {"4-lab", "Stage 4: the lab"},
    {"4-tube", "Stage 4: the jetpack tube"},
    {"4-glacen", "Stage 4: Mr. Glacen"},
};

// The rows of the Options page, in the order display_order puts first. A row is found only when
// its key equals an options_name. Its group places it under one of k_groups. Its values give
// labels for particular values, and any other value falls to value_label's per-key rules. A toggle
// row is drawn as a checkbox that stores "1" or "0". shown_table builds this once.
std::vector<Shown> build_table()
{
    // Toggle rows list no values: their widget is a checkbox, and changed_lines writes them as on
    // or off.
    return {
        {"widescreen", "Picture", "Aspect ratio",
         "A 16:9 view in the stages. 16:9: the game plays exactly as in 4:3, you see more of each side. 16:9 wide "
         "gameplay: enemies and objects also wake across the wide view (this changes the game). Auto, the default: "
         "16:9 on a display wider than 3:2 (16:10, 16:9, ultrawide), else 4:3. F10 steps through the three while "
         "playing.",
         {{"0", "4:3 (original)"}, {"16:9", "16:9"}, {"16:9-gameplay", "16:9, wide gameplay"}}, false},
        {"high_fps", "Picture", "Frame rate",
         "Frames in between the game's own 60 for a 120/144/165/240 Hz display: smoother motion, the same game. "
         "Auto, the default: the display's own rate when it is over 60 Hz, else 60. F9 turns it off and on while "
         "playing.",
         {{"0", "60 (original)"}}, false},
        {"unlimited_sprites", "Picture", "No sprite limits",
         "Every sprite drawn on every line: no flicker or pieces vanishing when many things are on screen (the "
         "Kestron drops sprites past its per-line limits, and the game past 80).",
         {}, true},
        {"scaling", "Picture", "Scaling",
         "How the picture is enlarged to the window. Even pixels (sharp bilinear): fills the window, every pixel "
         "the same size, with a one-pixel blend where two meet. Whole number: the largest whole multiple that fits, "
         "sharp, with a border. Sharp: fills the window, but at most sizes some pixels come out a little wider or "
         "taller than others. At an exact multiple, such as the 3x window, all three look the same. F4 switches it "
         "while playing.",
         {{"sharp_bilinear", "Even pixels (default)"},
          {"integer", "Whole number (border)"},
          {"nearest", "Sharp (uneven sizes)"}},
         false},
        {"shader_preset", "Picture", "Shader preset",
         "A RetroArch shader preset (.slangp) for the picture. None come with the game: choose a .slangp file "
         "(libretro's slang-shaders has them). Off by default. F8 turns it off and on while playing.",
         {{"", "None (original)"}}, false},
        {"music_voices", "Sound", "Music voices",
         "The music on sound chips of its own, so no sound effect takes its notes. The cartridge has one set of "
         "chips, and an effect silences a part of the music while it plays.",
         {{"1", "Own chips (default)"}, {"0", "One set of chips (original)"}}, false},
        {"fm_ladder", "Sound", "YM2612 ladder effect",
         "The Vollara's FM chip's DAC distortion (the \"ladder effect\", clearest in quiet passages). Off: the same "
         "chip without it.",
         {}, true},
        {"fm_filter", "Sound", "Cleaner output filter", "A cleaner low-pass on the sound output than the console's own.",
         {}, true},
        {"start_stage", "Gameplay", "Start at",
         "A level select: every new game starts here, after the player select as usual, and goes on from there in "
         "the game's own order. A stage starts with its opening (the Skarvel and its title card).",
         {{"0", "Stage 1 (original)"}}, false},
        {"weapon_level", "Gameplay", "Starting weapon level",
         "The weapon level every player starts with (the cartridge starts at the lowest).", {{"0", "As the cartridge"}},
         false},
        {"lives", "Gameplay", "Lives",
         "The lives every player starts with, as the counter beside the health shows them (the cartridge starts at "
         "2). Infinite: a lost life still refills the health and halves the weapon level, but the counter never "
         "goes down. Any number from 1 to 99 can go in settings.ini or on the command line (lives=N).",
         {{"0", "2 (original)"}, {"inf", "Infinite"}}, false},
    };
}

// An option with no row of the table falls under "Other", the last of k_groups, so options_page
// still shows it.
const char* group_of(int option)
{
    const Shown* row = shown_row(option);
    return row ? row->group.c_str() : "Other";
}

// An option with no row is labelled by its own option name.
std::string label_of(int option)
{
    const Shown* row = shown_row(option);
    return row ? row->label : options_name(option);
}

// The Play page lists an option and the Options page stars it when its current value differs from
// the cartridge's.
bool changed(int option) { return options_get(option) != options_cartridge(option); }

// The pointer or the navigation focus on the last widget names the option
// for the help box.
void point(State& st, int option)
{
    // This has to follow the widget directly, because the item queries refer to the last item
    // drawn. The name is stored, not the index, and options_page looks it up again each frame.
    if (ImGui::IsItemHovered() || ImGui::IsItemFocused()) st.pointed = options_name(option);
}

void copy_bounded(char* dst, std::size_t size, const std::string& text)
{
    // snprintf cuts the text to size - 1 bytes and always ends it with a zero when size is above
    // 0.
    std::snprintf(dst, size, "%s", text.c_str());
}

void shader_row(State& st, int option)
{
    // The buffer is static so that a half-typed path outlives the frame. shown_for is the option
    // value the buffer was last filled from; starting at "\n" forces a fill on the first frame.
    // After that the buffer is refilled only when the stored value changes elsewhere (a preset,
    // the test driver), so text that options_set refuses stays in the box.
    static char buf[1024];
    static std::string shown_for = "\n";  // no option value holds a line break
    const float s = g_s;
    // Two buttons of width q and two 10 s gaps share the field with the input. For example, with
    // FIELD_W 420 and s 1: q is 100, the input gets 420 - 200 - 20 = 200, and 200 + 10 + 100 + 10
    // + 100 = 420.
    const float q = (FIELD_W - 20 * s) * 0.25f;
    const std::string value = options_get(option);
    if (value != shown_for) {
        copy_bounded(buf, sizeof buf, value);
        shown_for = value;
    }
    ImGui::SetNextItemWidth(FIELD_W - 2 * q - 20 * s);
    // Every edit is offered to options_set. When it is accepted, shown_for follows, so the next
    // frame does not refill buf over the typing.
    if (ImGui::InputTextWithHint("##v", "None (original)", buf, sizeof buf) && options_set(option, buf))
        shown_for = buf;
    point(st, option);
    ImGui::SameLine(0, 10 * s);
    // The picked path is stored only when the dialog returns one and options_set accepts it; buf
    // and shown_for are then set together, so the next frame does not refill the buffer.
    if (ImGui::Button("Browse...", ImVec2(q, 0))) {
        char path[1024] = {};
        if (host_pick_shader(path, sizeof path) && options_set(option, path)) {
            copy_bounded(buf, sizeof buf, path);
            shown_for = path;
        }
    }
    point(st, option);
    ImGui::SameLine(0, 10 * s);
    // "None" stores the empty value, which the input's hint shows as "None (original)".
    if (ImGui::Button("None", ImVec2(q, 0)) && options_set(option, "")) {
        buf[0] = '\0';
        shown_for.clear();
    }
    point(st, option);
}

// Any group other than Picture and Sound gets the gameplay line, "Other" included.
const char* group_line(const std::string& group)
{
    if (group == "Picture") return "How it looks (16:9 wide gameplay also changes the game).   * = changed from the cartridge.";
    if (group == "Sound") return "Only how it sounds, never the game.   * = changed from the cartridge.";
    return "These change the game.   * = changed from the cartridge.";
}

// One row of the controls table for player 1 (player 0): the keyboard summary of the given
// buttons, then the controller summary.
void summary_row(const char* name, const int* buttons, int count)
{
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextColored(C_DIM, "%s", name);
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(controls_summary(0, buttons, count, true).c_str());
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(controls_summary(0, buttons, count, false).c_str());
}

// The arrays are the button numbers passed to controls_summary for the Move, A B C and Start rows.
void controls_table()
{
    static const int k_move[] = {0, 1, 2, 3};
    static const int k_abc[] = {4, 5, 6};
    static const int k_start[] = {7};
    // When the table is not drawn it returns before EndTable, which ImGui only allows after a
    // successful BeginTable.
    if (!ImGui::BeginTable("ctl", 3, ImGuiTableFlags_SizingStretchProp)) return;
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TableNextColumn();
    ImGui::TextColored(C_DIM, "Keyboard (player 1)");
    ImGui::TableNextColumn();
    // A controller setting of "none" is shown as such instead of asking for a device label.
    const std::string device = g_controls[0].controller == "none" ? "none" : controls_device_label(0);
    ImGui::TextColored(C_DIM, "Controller (player 1: %s)", device.c_str());
    summary_row("Move", k_move, 4);
    summary_row("A  B  C", k_abc, 3);
    summary_row("Start", k_start, 1);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextColored(C_DIM, "While playing");
    ImGui::TableNextColumn();
    ImGui::TextUnformatted("F4 scaling, F8 shader, F9 frame rate, F10 16:9, F11 fullscreen, Esc quit");
    // The third cell stays empty, and so does the next row's first, so the save line sits under
    // the keyboard column.
    ImGui::TableNextColumn();
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TableNextColumn();
    // rewind_part adds the rewind binding, or nothing when rewind has none.
    ImGui::Text("F5 quick save, F7 load, F6 slot%s", rewind_part().c_str());
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Four quick save slots (F6 picks the next), kept while the game runs: they are gone\nwhen "
                          "it quits. Rewind goes back up to a minute, its sound played backwards.");
    ImGui::TableNextColumn();
    ImGui::EndTable();
}

}  // namespace

// The order of the Options page's sections; "Other" collects the options without a row of the
// table.
const char* const k_groups[4] = {"Picture", "Sound", "Gameplay", "Other"};

const std::vector<Shown>& shown_table()
{
    // Built on the first call only, so the row pointers that shown_row returns stay valid for the
    // rest of the run.
    static const std::vector<Shown> table = build_table();
    return table;
}

// Null for a value with no label.
const char* stage_label(const std::string& value)
{
    for (const auto& row : k_stage_labels)
        if (value == row[0]) return row[1];
    return nullptr;
}

// The first option whose name equals the key, or -1 for an unknown or empty key.
int option_index(const std::string& key)
{
    for (int i = 0; i < options_count(); ++i)
        if (key == options_name(i)) return i;
    return -1;
}

// The range check comes before options_name is asked, so an index of -1 (as from option_index)
// gives null.
const Shown* shown_row(int option)
{
    if (option < 0 || option >= options_count()) return nullptr;
    for (const Shown& row : shown_table())
        if (row.key == options_name(option)) return &row;
    return nullptr;
}

// An empty rom_status means verified, which the Play page shows in green. rom_check_path returns
// an empty text for a good ROM. A reason starting with "cannot" is reported as a file that can't
// be opened; any other reason is reported as the wrong game or version.
void check_rom(State& st)
{
    // An empty path gets a prompt rather than an error.
    if (st.rom[0] == '\0') {
        st.rom_status = "Choose your ROM of the game (the USA cartridge): Browse...";
        return;
    }
    const std::string why = rom_check_path(st.rom);
    if (why.empty()) {
        st.rom_status.clear();
        // A refusal from an earlier PLAY no longer stands beside a verified ROM.
        st.play_error.clear();
    } else if (why.compare(0, 6, "cannot") == 0) {
        st.rom_status = "That file can't be opened.";
    } else {
        st.rom_status = "That file isn't Vantorr (USA cartridge). A zipped ROM has to be unzipped first; other "
                        "versions of the cartridge aren't supported.";
    }
}

// The table's rows come first in table order, skipping keys the options don't know and repeated
// keys. Every option not yet placed follows in index order, so each index appears exactly once.
// For example, if the table names 11 of 13 options, the 2 others come last.
std::vector<int> display_order()
{
    std::vector<int> order;
    std::vector<bool> placed(std::size_t(options_count()), false);
    for (const Shown& row : shown_table()) {
        const int i = option_index(row.key);
        if (i < 0 || placed[std::size_t(i)]) continue;
        order.push_back(i);
        placed[std::size_t(i)] = true;
    }
    for (int i = 0; i < options_count(); ++i)
        if (!placed[std::size_t(i)]) order.push_back(i);
    return order;
}

// The rules are tried in order. For widescreen and high_fps, "auto" reports what it picks on this
// display, and an auto rate of 0 reads as 60. Next come the table's labels, then the per-key
// fallbacks. For example, high_fps "120" gives "120 Hz", weapon_level "3" gives "Level 3", and a
// shader path "/x/crt.slangp" gives "crt.slangp". An out-of-range option has an empty key and
// shows v as it is.
std::string value_label(int option, const std::string& v)
{
    const std::string key = option >= 0 && option < options_count() ? options_name(option) : "";
    if (key == "widescreen" && v == "auto") return options_auto_wide() ? "Auto (16:9 here)" : "Auto (4:3 here)";
    if (key == "high_fps" && v == "auto") {
        const std::int32_t hz = options_auto_hz();
        return hz != 0 ? "Auto (" + std::to_string(hz) + " Hz here)" : "Auto (60 here)";
    }
    if (const Shown* row = shown_row(option))
        for (const ValLabel& vl : row->values)
            if (vl.value == v) return vl.label;
    if (key == "start_stage") {
        const char* label = stage_label(v);
        return label ? label : v;
    }
    if (key == "shader_preset") {
        const std::size_t sep = v.find_last_of("/\\");
        return sep == std::string::npos ? v : v.substr(sep + 1);
    }
    if (key == "high_fps") return v + " Hz";
    if (key == "weapon_level") return "Level " + v;
    return v;
}

// The current value stays selectable even when options_values does not list it, for example a
// number of lives set in settings.ini; it is then the last item.
std::vector<std::string> choice_values(int option)
{
    std::vector<std::string> values = options_values(option);
    const std::string current = options_get(option);
    bool listed = false;
    for (const std::string& v : values) listed = listed || v == current;
    if (!listed) values.push_back(current);
    return values;
}

// The lines come in display order. An option without a row is named by its option name. A toggle
// reads "on" only for "1".
std::vector<std::string> changed_lines()
{
    std::vector<std::string> lines;
    for (int i : display_order()) {
        if (!changed(i)) continue;
        const std::string v = options_get(i);
        const Shown* row = shown_row(i);
        if (!row)
            lines.push_back(std::string(options_name(i)) + ": " + value_label(i, v));
        else if (row->toggle)
            lines.push_back(row->label + ": " + (v == "1" ? "on" : "off"));
        else
            lines.push_back(row->label + ": " + value_label(i, v));
    }
    return lines;
}

// The first allowed value counts as the default, so every option's value list must hold at least
// one value.
void preset_defaults()
{
    for (int i = 0; i < options_count(); ++i) options_set(i, options_values(i)[0]);
}

void preset_cartridge()
{
    // Each option takes its cartridge value, through options_set like any other change.
    for (int i = 0; i < options_count(); ++i) options_set(i, options_cartridge(i));
}

// controls_summary returns "-" for no binding. The controller part counts only when player 1's
// controller setting is not "none". For example, keys "R" and pad "X" give "; hold R or X to
// rewind".
std::string rewind_part()
{
    const int rewind[] = {k_control_rewind};
    const std::string keys = controls_summary(0, rewind, 1, true);
    const std::string pad = controls_summary(0, rewind, 1, false);
    std::string taken;
    if (keys != "-") taken = keys;
    if (pad != "-" && g_controls[0].controller != "none") taken += (taken.empty() ? "" : " or ") + pad;
    return taken.empty() ? std::string() : "; hold " + taken + " to rewind";
}

// Draws the ROM field and its status, the list of changes from the cartridge with the two presets,
// and player 1's controls. The two "Change ..." buttons only set goto_page; the tab itself is
// selected on a later frame.
void play_page(State& st)
{
    const float s = g_s;
    separator_text("Your game");
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 150 * s);
    // Every edit of the path checks the ROM again at once.
    if (ImGui::InputText("##rom", st.rom, sizeof st.rom)) check_rom(st);
    ImGui::SameLine();
    // A width of -FLT_MIN stretches the button to the end of the line, after the input has left it
    // 150 s.
    if (ImGui::Button("Browse...", ImVec2(-FLT_MIN, 0))) {
        char path[4096] = {};
        // A picked path longer than st.rom is cut to fit, with its zero kept.
        if (host_pick_rom(path, sizeof path)) {
            copy_bounded(st.rom, sizeof st.rom, path);
            check_rom(st);
        }
    }
    if (!st.rom_status.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, C_BAD);
        ImGui::TextWrapped("%s", st.rom_status.c_str());
        ImGui::PopStyleColor();
    } else {
        ImGui::TextColored(C_OK, "Verified: Vantorr, USA cartridge");
    }

    ImGui::Spacing();
    separator_text("Changed from the cartridge");
    const std::vector<std::string> lines = changed_lines();
    for (const std::string& line : lines) ImGui::BulletText("%s", line.c_str());
    if (lines.empty()) ImGui::TextColored(C_DIM, "Nothing: it looks, sounds and plays exactly like the cartridge.");
    if (ImGui::Button("Change options...")) st.goto_page = 1;
    ImGui::SameLine();
    if (ImGui::Button("Reset to the defaults")) preset_defaults();
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("The game as the cartridge plays it, with the music on chips of its own, the picture "
                          "filling the window (Even pixels), and the aspect ratio and frame rate following your "
                          "display (Auto).");
    ImGui::SameLine();
    if (ImGui::Button("Everything as the cartridge")) preset_cartridge();
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("The cartridge's sound too: one set of sound chips, and the picture at a whole multiple "
                          "(Whole number).");

    ImGui::Spacing();
    separator_text("Controls");
    controls_table();
    if (ImGui::Button("Change controls...")) st.goto_page = 2;
}

// The option list gets page_h - 96 s and the help box 84 s, leaving the rest for spacing. Sections
// follow k_groups, each keeping display order, and a group with no rows is skipped.
void options_page(State& st, float page_h)
{
    const float s = g_s;
    const std::vector<int> order = display_order();
    ImGui::BeginChild("opts", ImVec2(0, page_h - 96 * s), false);
    for (const char* group : k_groups) {
        std::vector<int> rows;
        for (int i : order)
            if (std::strcmp(group_of(i), group) == 0) rows.push_back(i);
        if (rows.empty()) continue;
        ImGui::Spacing();
        ImGui::PushStyleColor(ImGuiCol_Text, C_ACCENT);
        separator_text(group);
        ImGui::PopStyleColor();
        ImGui::TextColored(C_DIM, "%s", group_line(group));
        for (int i : rows) option_row(st, i);
    }
    ImGui::EndChild();

    ImGui::BeginChild("help", ImVec2(0, 84 * s), true, ImGuiWindowFlags_NoScrollbar);
    // The pointed name is looked up again each frame; a name no option has, as the test driver's
    // focus can set, shows the prompt.
    const int pointed = st.pointed.empty() ? -1 : option_index(st.pointed);
    if (pointed < 0) {
        ImGui::TextColored(C_DIM, "Point at an option (or move to it with the arrow keys or a controller) to see "
                                  "what it does.");
    } else {
        const Shown* row = shown_row(pointed);
        ImGui::TextColored(C_ACCENT, "%s", label_of(pointed).c_str());
        // The help comes from the table, or from options_what when the option has no row.
        ImGui::TextWrapped("%s", row ? row->help.c_str() : options_what(pointed));
    }
    ImGui::EndChild();
}

// PushID with the option's name makes each "##v" widget unique. The label sits before the LABEL_W
// column and the widget after it. The widget is chosen by the row: a checkbox for toggles, the
// shader row, and otherwise a drop-down.
void option_row(State& st, int option)
{
    const Shown* row = shown_row(option);
    ImGui::PushID(options_name(option));
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label_of(option).c_str());
    if (changed(option)) {
        ImGui::SameLine();
        ImGui::TextColored(C_TITLE, "*");
    }
    ImGui::SameLine(LABEL_W);
    ImGui::SetNextItemWidth(FIELD_W);
    const std::string value = options_get(option);
    if (row && row->toggle) {
        bool on = value == "1";
        // The shown text changes between On and Off, but "##v" keeps the widget's ID the same, so
        // a click is not lost when the text flips.
        if (ImGui::Checkbox(on ? "On##v" : "Off##v", &on)) options_set(option, on ? "1" : "0");
        point(st, option);
    } else if (row && row->key == "shader_preset") {
        shader_row(st, option);
    } else {
        const bool open = ImGui::BeginCombo("##v", value_label(option, value).c_str());
        // point runs right after BeginCombo so that it tests the combo itself, not an item inside
        // its popup.
        point(st, option);
        if (open) {
            const std::vector<std::string> values = choice_values(option);
            for (std::size_t n = 0; n < values.size(); ++n) {
                const bool selected = values[n] == value;
                // Items are told apart by position, so two values with the same label still get
                // their own IDs.
                ImGui::PushID(int(n));
                if (ImGui::Selectable(value_label(option, values[n]).c_str(), selected)) options_set(option, values[n]);
                // Keyboard or controller navigation opens the list on the current value.
                if (selected) ImGui::SetItemDefaultFocus();
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
    }
    ImGui::PopID();
}

}  // namespace launcher
