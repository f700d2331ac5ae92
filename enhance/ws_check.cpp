#include "enhance/ws_check.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "enhance/enh_report.h"
#include "enhance/ws_draw.h"
#include "enhance/ws_street.h"
#include "enhance/ws_view.h"

namespace ws {

ErrorText s_first_terrain, s_first_lost, s_first_hud, s_first_host, s_first_street, s_first_fire;

void note_error(ErrorText& text, const char* format, ...)
{
    if (!text.text.empty()) return;
    char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    char head[64];
    std::snprintf(head, sizeof head, "%s frame %llu: ", s_screen_id, static_cast<unsigned long long>(s_frame));
    std::string whole = head;
    whole += message;
    if (whole.size() > 255) whole.resize(255);
    text.text = std::move(whole);
}

void frame_checks() {}

}  // namespace ws

namespace {

using ws::ErrorText;

void member_u(std::string& out, const char* key, std::uint64_t value, bool first = false)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s\"%s\": %llu", first ? "" : ", ", key, static_cast<unsigned long long>(value));
    out += text;
}

void member_text(std::string& out, const char* key, const std::string& value, bool first = false)
{
    if (!first) out += ", ";
    out += '"';
    out += key;
    out += "\": \"";
    out += value;
    out += '"';
}

const char* hud_kind_name(int kind)
{
    switch (kind) {
    case 1: return "panel_p1";
    case 2: return "panel_p2";
    case 4: return "boss_meter";
    case 5: return "go_sign";
    default: return "";
    }
}

}  // namespace

std::string play_json()
{
    const EnhPlayCounters& p = g_enh.play;
    std::string out = "\"play\": {";
    member_u(out, "placed_moved", p.placed_moved, true);
    member_u(out, "placed_kept", p.placed_kept);
    member_u(out, "placed_unmoved", p.placed_unmoved);
    member_u(out, "player_margin_frames", p.player_margin_frames);
    member_u(out, "player_margin_locked", p.player_margin_locked);
    member_u(out, "player_offview_frames", p.player_offview_frames);
    member_u(out, "followed_ended", p.followed_ended);
    member_u(out, "followed_never_in", p.followed_never_in);
    member_u(out, "followed_offview_long", p.followed_offview_long);
    member_u(out, "untracked", p.untracked);
    member_u(out, "locked_frames", p.locked_frames);
    member_u(out, "lock_long", p.lock_long);
    out += '}';
    return out;
}

std::string hud_bars_json()
{
    const EnhHudBarCounters& h = g_enh.hud_bars;
    std::string out = "\"hud_bars\": {";
    member_u(out, "frames", h.frames, true);
    member_u(out, "pixels", h.pixels);
    member_u(out, "hidden_frames", h.hidden_frames);
    member_u(out, "hidden_pixels", h.hidden_pixels);
    member_u(out, "unmatched", h.unmatched);
    out += ", \"by\": [";
    const int n = std::clamp(g_enh.hud_bar_count, 0, k_enh_hud_bar_max);
    for (int i = 0; i < n; ++i) {
        const EnhHudBarRecord& r = g_enh.hud_bar_table[i];
        if (i) out += ", ";
        out += '{';
        member_text(out, "screen", std::string(r.screen, strnlen(r.screen, sizeof r.screen)), true);
        member_text(out, "item", hud_kind_name(r.item));
        member_u(out, "frames", r.frames);
        member_u(out, "pixels", r.pixels);
        member_u(out, "hidden", r.hidden);
        char depth[48];
        std::snprintf(depth, sizeof depth, ", \"px_into_bar\": %d", int(r.depth));
        out += depth;
        out += '}';
    }
    out += "]}";
    return out;
}

std::string ws_json_extra()
{
    const EnhCounters& e = g_enh;
    std::string out;
    member_text(out, "first_terrain_error", ws::s_first_terrain.text, true);
    member_text(out, "first_sprite_lost", ws::s_first_lost.text);
    member_text(out, "first_hud_misplaced", ws::s_first_hud.text);
    member_text(out, "first_host_misplaced", ws::s_first_host.text);
    out += ", \"hud_frames\": {";
    member_u(out, "panel_p1", e.hud_frames[1], true);
    member_u(out, "panel_p2", e.hud_frames[2]);
    member_u(out, "boss_meter", e.hud_frames[4]);
    member_u(out, "go_sign", e.hud_frames[5]);
    out += '}';
    member_u(out, "centre_rects_full", e.centre_rects_full);
    member_u(out, "margin_cells_given_back", ws::s_reclaimed);
    out += ", \"street\": {";
    member_u(out, "frames", e.street.frames, true);
    member_u(out, "pixels", e.street.pixels);
    member_u(out, "folded", e.street.folded);
    member_u(out, "sprite_pixels", e.street.sprite_pixels);
    member_u(out, "painted", ws::s_st_painted);
    member_u(out, "errors", e.street.errors);
    member_text(out, "first_error", ws::s_first_street.text);
    out += ", \"fire\": {";
    member_u(out, "frames", e.fire.frames, true);
    member_u(out, "continued", e.fire.continued);
    member_u(out, "lines", e.fire.lines);
    member_u(out, "errors", e.fire.errors);
    member_text(out, "first_error", ws::s_first_fire.text);
    out += "}}, ";
    out += play_json();
    out += ", ";
    out += hud_bars_json();
    out += ", ";
    out += ws_draw_json();
    return out;
}
