// The launcher's Controls page: one player's controller, keyboard preset,
// dead zone and binding boxes with their lights; and the capture of a key or
// controller input for a box across the event loop.
#include <map>

#include "host/config/controls.h"
#include "host/launcher/launcher_internal.h"

namespace launcher {

namespace {

// device_face shows these texts when the stored choice is "auto" or "none".
const char* const k_any = "Any controller (in the order plugged in)";
const char* const k_none = "None (keyboard only)";
// Six headers: the button-name column, the four box columns and a blank one over the lights.
// binding_table uses entries 1-4 to set up the box columns.
const char* const k_heads[6] = {"Kestron pad", "Key", "Key (2nd)", "Controller", "Controller (2nd)", ""};

struct Preset {
    int number;
    const char* text;
};
// The numbers go to controls_keyboard_preset; 0 is the empty keyboard.
const Preset k_presets[3] = {{1, "Arrow keys, Z X C, Enter"}, {2, "W A S D, J K L, Space"}, {0, "No keys"}};

// A layout number matching no preset is shown as the player's own keys.
const char* preset_text(int layout)
{
    for (const Preset& p : k_presets)
        if (p.number == layout) return p.text;
    return "Your own keys";
}

// Matches by GUID, so any plugged-in device of the same model counts.
bool plugged_in(const std::string& guid)
{
    for (const CtlDevice& d : controls_devices())
        if (d.guid == guid) return true;
    return false;
}

// slot is 0 or 1, the first or second box of that kind.
bool has_binding(int player, int button, bool pad, int slot)
{
    const PlayerControls& pc = g_controls[player];
    return pad ? pc.pads[button][slot].kind != k_pad_none : pc.keys[button][slot] != 0;
}

void clear_box(int player, int button, bool pad, int slot)
{
    PlayerControls& pc = g_controls[player];
    if (pad)
        pc.pads[button][slot] = PadIn{k_pad_none, 0, 0};
    else
        pc.keys[button][slot] = 0;
}

// pc.controller holds "auto", "none" or a device GUID. controller_name is stored beside the GUID
// so device_face can still name a device while it is unplugged.
void device_row(State& st)
{
    const float s = g_s;
    PlayerControls& pc = g_controls[st.player];
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Controller");
    ImGui::SameLine(150 * s);
    ImGui::SetNextItemWidth(FIELD_W);
    const std::string face = device_face(st.player);
    bool chose = false;
    if (ImGui::BeginCombo("##dev", face.c_str())) {
        if (ImGui::Selectable(k_any, pc.controller == "auto")) {
            pc.controller = "auto";
            chose = true;
        }
        int n = 0;
        for (const DeviceItem& item : device_items(st.player)) {
            ImGui::PushID(n++);
            // An empty GUID marks the entry for an unplugged chosen device; picking it changes
            // nothing.
            if (ImGui::Selectable(item.label.c_str(), item.selected) && !item.guid.empty()) {
                pc.controller = item.guid;
                for (const CtlDevice& d : controls_devices())
                    if (d.guid == item.guid) {
                        pc.controller_name = d.name;
                        break;
                    }
                chose = true;
            }
            ImGui::PopID();
        }
        if (ImGui::Selectable(k_none, pc.controller == "none")) {
            pc.controller = "none";
            chose = true;
        }
        ImGui::EndCombo();
    }
    // Any change of choice reassigns controllers to players at once.
    if (chose) controls_reassign();
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Any: controllers go to players 1 and 2 in the order they are plugged in.\nA named one: "
                          "this player always gets that controller (another of the\nsame model goes to the other "
                          "player if they asked for it).");
    ImGui::SameLine();
    if (controls_player_pad(st.player))
        ImGui::TextColored(C_OK, "now: %s", controls_device_label(st.player).c_str());
    else if (pc.controller != "none")
        ImGui::TextColored(C_DIM, "none plugged in");
}

void keyboard_row(State& st)
{
    const float s = g_s;
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Keyboard");
    ImGui::SameLine(150 * s);
    ImGui::SetNextItemWidth(FIELD_W);
    const int layout = controls_keyboard_layout(st.player);
    if (ImGui::BeginCombo("##kb", preset_text(layout))) {
        for (const Preset& p : k_presets)
            if (ImGui::Selectable(p.text, p.number == layout))
                st.notice = controls_keyboard_preset(st.player, p.number);
        ImGui::EndCombo();
    }
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("A ready-made set of keys. Two players can share the keyboard: arrows for one, W A S D\nfor "
                          "the other. A key belongs to one button of one player: taking it moves it here.");
    ImGui::SameLine();
    ImGui::TextUnformatted("Stick dead zone");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-FLT_MIN);
    int dz = g_controls[st.player].deadzone;
    // The value is only written back when the slider moves, within 5 to 90 percent.
    if (ImGui::SliderInt("##dz", &dz, 5, 90, "%d%%")) g_controls[st.player].deadzone = dz;
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("How far a stick (or an analog trigger) moves before it counts as pressed.");
}

// One binding box; column 0-3: Key, Key (2nd), Controller, Controller (2nd).
void binding_box(State& st, int button, int column, float w)
{
    const int player = st.player;
    const bool pad = column >= 2;
    // Columns 0 and 2 are the first slot, 1 and 3 the second.
    const int slot = column & 1;
    const PlayerControls& pc = g_controls[player];
    std::string text = pad ? controls_pad_label(pc.pads[button][slot], player) : controls_key_label(pc.keys[button][slot]);
    // Only the exact box being captured shows as waiting.
    const bool waiting = st.capturing && st.capture_player == player && st.capture_button == button &&
                         st.capture_pad == pad && st.capture_slot == slot;
    const bool empty = !has_binding(player, button, pad, slot);
    int colours = 0;
    if (waiting) {
        // The prompt blinks, visible for 400 ms out of every 800.
        text = (SDL_GetTicks() / 400) % 2 ? (pad ? "press a button..." : "press a key...") : "";
        ImGui::PushStyleColor(ImGuiCol_Button, C_ACCENT);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, C_ACCENT);
        ImGui::PushStyleColor(ImGuiCol_Text, C_ON_ACCENT);
        colours = 3;
    } else if (empty) {
        ImGui::PushStyleColor(ImGuiCol_Button, rgb(40, 45, 74));
        ImGui::PushStyleColor(ImGuiCol_Text, C_DIM);
        colours = 2;
    }
    // button*4+column gives each box a unique ID, while "##c" keeps the changing label text out of
    // it.
    ImGui::PushID(button * 4 + column);
    const bool clicked = ImGui::Button((text + "##c").c_str(), ImVec2(w, 0));
    ImGui::PopID();
    ImGui::PopStyleColor(colours);
    // Clicking the waiting box again does nothing; it keeps waiting.
    if (clicked && !waiting) start_capture(st, player, button, pad, slot);
    // Clearing needs a bound box and no capture in progress.
    if (!st.capturing && !empty) {
        const bool right = ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
        const ImGuiIO& io = ImGui::GetIO();
        // A zero down-duration on the Menu nav input means it went down this very frame, so the
        // controller's X on a focused box clears it once.
        const bool keys = ImGui::IsItemFocused() &&
                          (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Delete), true) ||
                           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Backspace), true) ||
                           io.NavInputsDownDuration[ImGuiNavInput_Menu] == 0.0f);
        if (right || keys) {
            clear_box(player, button, pad, slot);
            st.notice = "Cleared.";
        }
    }
    if (ImGui::IsItemHovered() && !st.capturing)
        ImGui::SetTooltip(pad ? "Click, then press a button or move a stick on a controller.\nRight-click or Delete "
                                "clears it."
                              : "Click, then press a key.\nRight-click or Delete clears it.");
}

// Draws a ring, or a filled dot when lit, at the cursor. Dummy then advances the layout by the
// light's width.
void light(bool lit)
{
    const float s = g_s;
    const float fh = ImGui::GetFrameHeight();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const ImVec2 centre(p.x + 8 * s, p.y + fh * 0.5f);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (lit)
        dl->AddCircleFilled(centre, 6 * s, ImGui::GetColorU32(C_OK));
    else
        dl->AddCircle(centre, 6 * s, IM_COL32(74, 98, 170, 255), 0, 1.5f * s);
    ImGui::Dummy(ImVec2(16 * s, fh));
}

void binding_table(State& st)
{
    const float s = g_s;
    // The bit word of what this player's controls are pressing right now. Rewind is lit from its
    // own query instead.
    const std::uint16_t word = controls_mask(st.player);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8 * s, 3 * s));
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(4 * s, 2 * s));
    // The four box columns share what is left after 150 scaled pixels, less 8 each. For example,
    // 1000 available at s=1 gives 204.5.
    const float w = (ImGui::GetContentRegionAvail().x - 150 * s) * 0.25f - 8 * s;
    if (ImGui::BeginTable("binds", 6, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableSetupColumn("##name", ImGuiTableColumnFlags_WidthFixed, 110 * s);
        for (int c = 0; c < 4; ++c) ImGui::TableSetupColumn(k_heads[c + 1], ImGuiTableColumnFlags_WidthFixed, w);
        ImGui::TableSetupColumn("##light", ImGuiTableColumnFlags_WidthFixed, 24 * s);
        ImGui::TableNextRow();
        for (const char* head : k_heads) {
            ImGui::TableNextColumn();
            ImGui::TextColored(C_DIM, "%s", head);
        }
        for (int b = 0; b < k_control_count; ++b) {
            const bool lit = b == k_control_rewind ? controls_rewind_held_by(st.player) : (word & ctl_button_bit(b)) != 0;
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            if (lit)
                ImGui::TextColored(C_OK, "%s", ctl_button_name(b));
            else
                ImGui::TextUnformatted(ctl_button_name(b));
            for (int c = 0; c < 4; ++c) {
                ImGui::TableNextColumn();
                binding_box(st, b, c, w);
            }
            ImGui::TableNextColumn();
            light(lit);
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar(2);
}

}  // namespace

// A named device falls back to "A controller" when no name was stored, and is marked when no
// device with its GUID is plugged in.
std::string device_face(int player)
{
    const PlayerControls& pc = g_controls[player];
    if (pc.controller == "auto") return k_any;
    if (pc.controller == "none") return k_none;
    std::string face = pc.controller_name.empty() ? "A controller" : pc.controller_name;
    if (!plugged_in(pc.controller)) face += " (not plugged in)";
    return face;
}

// Lists one entry per distinct GUID, in plug-in order, with the number of identical devices. For
// example, two of one model give "Name (2 plugged in)". A chosen but unplugged device is appended
// with an empty GUID.
std::vector<DeviceItem> device_items(int player)
{
    const PlayerControls& pc = g_controls[player];
    const std::vector<CtlDevice> devices = controls_devices();
    std::map<std::string, int> count;
    for (const CtlDevice& d : devices) ++count[d.guid];
    std::vector<DeviceItem> items;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const CtlDevice& d = devices[i];
        bool first = true;
        // A device is listed only at the first index where its GUID appears.
        for (std::size_t j = 0; j < i; ++j) first = first && devices[j].guid != d.guid;
        if (!first) continue;
        std::string label = d.name;
        if (count[d.guid] >= 2) label += " (" + std::to_string(count[d.guid]) + " plugged in)";
        if (d.generic) label += "  [generic]";
        items.push_back({label, d.guid, d.guid == pc.controller});
    }
    if (pc.controller != "auto" && pc.controller != "none" && !plugged_in(pc.controller))
        items.push_back({device_face(player), {}, true});
    return items;
}

// With controller "none", pad bindings are not counted. The second check uses button index 7,
// which the message calls Start.
std::string controls_warning(int player)
{
    const PlayerControls& pc = g_controls[player];
    const bool pads = pc.controller != "none";
    auto bound = [&](int b) {
        for (int s = 0; s < 2; ++s)
            if (pc.keys[b][s] != 0 || (pads && pc.pads[b][s].kind != k_pad_none)) return true;
        return false;
    };
    bool any = false;
    for (int b = 0; b < k_control_count; ++b) any = any || bound(b);
    if (!any) return "! Player " + std::to_string(player + 1) + " has no controls.";
    if (!bound(7)) return "! Nothing is Start: it starts the game, joins it and pauses it.";
    return {};
}

// Records the box and the start time for the timeout, clears the old notice and tells the controls
// module a capture began.
void start_capture(State& st, int player, int button, bool pad, int slot)
{
    st.capturing = true;
    st.capture_pad = pad;
    st.capture_player = player;
    st.capture_button = button;
    st.capture_slot = slot;
    st.capture_start = SDL_GetTicks();
    st.notice.clear();
    controls_capture_begin();
}

void end_capture(State& st) { st.capturing = false; }

// Returns true when ImGui should still receive the event. Key presses, text input and controller
// input are consumed, and key repeats are dropped.
bool capture_event(State& st, const SDL_Event& e)
{
    if (e.type == SDL_KEYDOWN) {
        if (e.key.repeat) return false;
        const SDL_Scancode sc = e.key.keysym.scancode;
        if (sc == SDL_SCANCODE_ESCAPE) {
            st.notice = "Cancelled: the box is as it was.";
            end_capture(st);
        } else if (sc == SDL_SCANCODE_BACKSPACE || sc == SDL_SCANCODE_DELETE) {
            clear_box(st.capture_player, st.capture_button, st.capture_pad, st.capture_slot);
            st.notice = "Cleared.";
            end_capture(st);
        } else if (st.capture_pad) {
            st.notice = "That's a key: this box takes a controller's button or stick (Esc cancels).";
        } else {
            st.notice = controls_bind_key(st.capture_player, st.capture_button, st.capture_slot, sc);
            end_capture(st);
        }
        return false;
    }
    if (e.type == SDL_TEXTINPUT) return false;
    PadIn input{k_pad_none, 0, 0};
    if (controls_capture_pad(e, &input)) {
        // The pad input is still held, so gamepad navigation stays off until it is released.
        st.wait_release = true;
        if (st.capture_pad) {
            st.notice = controls_bind_pad(st.capture_player, st.capture_button, st.capture_slot, input);
            end_capture(st);
        } else {
            st.notice = "That's a controller: this box takes a key. Use a Controller box (Esc cancels).";
        }
        return false;
    }
    // Other controller motion that controls_capture_pad did not accept is still kept from ImGui.
    if (e.type == SDL_CONTROLLERAXISMOTION || e.type == SDL_CONTROLLERBUTTONDOWN) return false;
    // A mouse click ends the capture without changing the box and is passed on to ImGui.
    if (e.type == SDL_MOUSEBUTTONDOWN) {
        end_capture(st);
        st.notice.clear();
    }
    return true;
}

void capture_frame(State& st, std::uint32_t now)
{
    // The unsigned subtraction stays correct when the tick counter wraps.
    if (st.capturing && now - st.capture_start > 10000) {
        end_capture(st);
        st.notice = "Nothing pressed in 10 s: the box is as it was.";
    }
    // Cleared once no controller input is held; gamepad_nav_on then allows navigation again.
    if (st.wait_release && !controls_any_pad_held()) st.wait_release = false;
}

bool gamepad_nav_on(const State& st) { return !st.capturing && !st.wait_release; }

void reset_player(State& st)
{
    // The defaults may name a controller, so players are reassigned afterwards.
    controls_defaults(st.player);
    controls_reassign();
    end_capture(st);
    st.notice = "Player " + std::to_string(st.player + 1) + "'s defaults.";
}

void clear_player(State& st)
{
    controls_clear(st.player);
    end_capture(st);
    st.notice = "Every box cleared: set the ones you want.";
}

void controls_page(State& st)
{
    if (ImGui::BeginTabBar("players")) {
        for (int p = 0; p < 2; ++p) {
            // goto_player selects a player tab for one frame and is reset after the bar.
            const ImGuiTabItemFlags flags = st.goto_player == p ? ImGuiTabItemFlags_SetSelected : 0;
            const std::string name = "Player " + std::to_string(p + 1);
            if (!ImGui::BeginTabItem(name.c_str(), nullptr, flags)) continue;
            // Switching player cancels a capture and clears the other player's notice.
            if (p != st.player) {
                end_capture(st);
                st.notice.clear();
            }
            st.player = p;
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    st.goto_player = -1;

    device_row(st);
    keyboard_row(st);
    binding_table(st);

    const std::string number = std::to_string(st.player + 1);
    if (ImGui::Button(("Reset player " + number).c_str())) reset_player(st);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip(st.player == 0 ? "The original controls: the arrow keys layout and any controller."
                                         : "The original controls: any controller, no keys.");
    ImGui::SameLine();
    if (ImGui::Button("Clear all boxes")) clear_player(st);
    const std::string warning = controls_warning(st.player);
    ImGui::SameLine();
    if (!warning.empty()) ImGui::TextColored(C_TITLE, "%s", warning.c_str());
    // A wrap position of 0 wraps the status text at the window's right edge.
    ImGui::PushTextWrapPos(0.0f);
    if (st.capturing) {
        ImGui::TextColored(C_TITLE, "%s for player %d's %s.  Esc cancels, Backspace clears.",
                           st.capture_pad ? "Press a button, or move a stick, on a controller" : "Press a key",
                           st.capture_player + 1, ctl_button_name(st.capture_button));
    } else if (!st.notice.empty()) {
        ImGui::TextColored(C_TITLE, "%s", st.notice.c_str());
    } else {
        ImGui::TextColored(C_DIM, "Click a box (or choose it with Enter or A) and press the key or button for it. "
                                  "Press anything to try it: the light shows what the game will get.");
    }
    ImGui::PopTextWrapPos();
}

}  // namespace launcher
