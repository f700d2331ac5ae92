/*
 * Checks each wide frame after it is drawn and reports the results. frame_checks writes the
 * optional CSV dump line, paints the bars (first checking HUD pixels under them in gameplay with a
 * margin), runs the moved-sprite, HUD-placement and host-sprite checks and takes screenshots. The
 * checks read the lists sprite_moves filled and the sprite table as it now stands in VRAM.
 * Failures raise counters in g_enh and keep the first message of each kind in an ErrorText, and
 * ws_json_extra turns both into report members.
 */
#include "enhance/ws_check.h"

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "enhance/enh_report.h"
#include "enhance/spr_host.h"
#include "enhance/ws_changes.h"
#include "enhance/ws_draw.h"
#include "enhance/ws_street.h"
#include "enhance/ws_view.h"
#include "machine/machine.h"
#include "runtime/settings.h"

namespace ws {

ErrorText s_first_terrain, s_first_lost, s_first_hud, s_first_host, s_first_street, s_first_fire;

void note_error(ErrorText& text, const char* format, ...)
{
    // Only the first failure of each kind is kept; later ones are dropped before any formatting.
    if (!text.text.empty()) return;
    char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    char head[64];
    // Each message carries the screen id and frame number and is cut to 255 characters.
    std::snprintf(head, sizeof head, "%s frame %llu: ", s_screen_id, static_cast<unsigned long long>(s_frame));
    std::string whole = head;
    whole += message;
    if (whole.size() > 255) whole.resize(255);
    text.text = std::move(whole);
}

bool sprite_lost(int wanted, int width, int margin)
{
    // A wanted x that the 9-bit X field cannot hold but that still overlaps sprite x 128 - margin
    // to 448 + margin; e.g. margin 80, width 8, x 520 is lost since 528 > 48 and 520 < 528.
    return (wanted < 0 || wanted > 511) && wanted + width > 128 - margin && wanted < 448 + margin;
}

namespace {

// One HUD pixel inside a bar, recorded before the bars are painted.
struct HudBarPx {
    std::int16_t x, line;
    std::uint8_t item, colour;
    std::uint32_t before;
};
// Reused each frame and emptied both before and after a check.
std::vector<HudBarPx> s_hbp;

EnvSwitch s_dump_stem("VQ_WS_DUMP");
EnvSwitch s_dump_every("VQ_WS_DUMP_EVERY");
EnvSwitch s_shot_dir("VQ_WS_SHOT");
EnvSwitch s_shot_at("VQ_WS_SHOT_AT");
EnvSwitch s_shot_every("VQ_WS_SHOT_EVERY");
EnvSwitch s_shot_screen("VQ_WS_SHOT_SCREEN");
EnvSwitch s_shot_vram("VQ_WS_SHOT_VRAM");

std::FILE* s_dump = nullptr;
// Set after the first attempt, so an empty stem or a failed open is not retried every frame.
bool s_dump_tried = false;
long s_dump_period = 0;  // 0 until the first dumped frame

// at is the per-screen frame count of the first shot and every the period after it (0: one shot);
// last is the screen the count belongs to.
struct ShotState {
    bool read = false;
    long at = 120, every = 0;
    char last[24] = "";
    long count = 0;
};
ShotState s_shot;

KVDP& vdp() { return g_machine.vdp; }

std::uint16_t vram16(std::uint32_t a)
{
    const std::uint8_t* v = vdp().vram;
    return std::uint16_t(v[a & 0xFFFF] << 8 | v[(a + 1) & 0xFFFF]);
}

std::int16_t s16(std::uint32_t address) { return std::int16_t(m16(address)); }

bool shown_hud(int kind) { return kind == 1 || kind == 2 || kind == 4 || kind == 5; }

// A decimal switch, or its default when absent or empty.
long decimal_or(EnvSwitch& sw, long fallback) { return sw.text().empty() ? fallback : sw.decimal(); }

// --- dump ---

void dump_line()
{
    // Opened once, as stem.pid.0 with the CSV header; the dump stays off when the stem is empty or
    // the open fails.
    if (!s_dump_tried) {
        s_dump_tried = true;
        const std::string& stem = s_dump_stem.text();
        if (stem.empty()) return;
        char name[4096];
        std::snprintf(name, sizeof name, "%s.%d.%d", stem.c_str(), int(getpid()), 0);
        s_dump = std::fopen(name, "w");
        if (!s_dump) return;
        std::fputs("frame,section,scene,gameplay,cam_x,lock_x,view_x,lx,ly,bcol,brow,col,row,width,height,plane,"
                   "cells_x,cells_y,blocks_x,r11,r16,r2,r4,r13,hsA,hsB,vsA,vsB,mode,sat\n",
                   s_dump);
    }
    if (!s_dump) return;
    // The period is read on the first written frame; 0 or negative means every frame.
    if (s_dump_period == 0) {
        s_dump_period = s_dump_every.decimal();
        if (s_dump_period <= 0) s_dump_period = 1;
    }
    if (s_frame % std::uint64_t(s_dump_period) != 0) return;
    const KVDP& v = vdp();
    std::FILE* f = s_dump;
    std::fprintf(f, "%llu,%04X,%06X,%d", static_cast<unsigned long long>(s_frame), unsigned(m16(0xFFF602)),
                 unsigned(s_saved.scene & 0xFFFFFF), int(g_ws_view.gameplay));
    // Eleven signed game words, cam_x through height in header order.
    for (std::uint32_t a : {0xFFDFC4u, 0xFFDFC0u, 0xFFDFF0u, 0xFFED9Cu, 0xFFED9Eu, 0xFFEDC2u, 0xFFEDC4u, 0xFFEDCEu,
                            0xFFEDD0u, 0xFFEDCAu, 0xFFEDCCu})
        std::fprintf(f, ",%d", int(s16(a)));
    std::fprintf(f, ",%04X", unsigned(m16(0xFFEDC0)));
    for (std::uint32_t a : {0xFFEDD6u, 0xFFEDD8u, 0xFFEDDAu}) std::fprintf(f, ",%d", int(s16(a)));
    for (int r : {11, 16, 2, 4, 13}) std::fprintf(f, ",%02X", unsigned(v.regs[r]));
    // The scroll table's address as the chip takes it (register 13's low six bits).
    const std::uint32_t hs = (v.regs[13] & 0x3Fu) * 0x400u;
    // Each plane's first scroll word as a signed 10-bit value; e.g. $03FF gives -1.
    for (std::uint32_t k : {0u, 2u}) std::fprintf(f, ",%d", ((vram16(hs + k) & 0x3FF) ^ 0x200) - 0x200);
    // VSRAM words for planes A and B, then the game's mode word.
    std::fprintf(f, ",%d,%d,%d,", v.vsram[0] & 0x7FF, v.vsram[1] & 0x7FF, int(s16(0xFFE55A)));
    bool first = true;
    // The sat column lists the walked entries as index:x:y:size:attributes, separated by spaces.
    walk_table([&](const Entry& e) {
        std::fprintf(f, "%s%d:%d:%d:%X:%04X", first ? "" : " ", e.index, e.x(), e.y(), unsigned(e.size & 15),
                     unsigned(e.attributes));
        first = false;
    });
    std::fputc('\n', f);
}

// --- HUD pixels under the bars ---

// Records the HUD pixels inside the bars, paints the bars and compares;
// true when a HUD pixel was hidden.
bool hud_bar_check(std::uint32_t* fb, int stride, int width, int height)
{
    const int margin = g_ws_view.margin, bl = g_ws_view.bar_left, br = g_ws_view.bar_right;
    // With no bars nothing can be hidden, and rows of a picture taller than 256 are not the lines
    // used here, so those frames only get the paint.
    if ((bl == 0 && br == 0) || height > 256) {
        ws_bars_paint(&g_ws_bars, fb, stride, width, height);
        return false;
    }
    s_hbp.clear();
    const std::uint8_t* vram = vdp().vram;
    walk_table([&](const Entry& e) {
        const int kind = kind_of(e);
        if (!shown_hud(kind)) return;
        const int w = e.width(), h = e.height();
        const bool hflip = e.attributes & 0x800, vflip = e.attributes & 0x1000;
        const int palette = (e.attributes >> 13) & 3;
        // Picture x is screen x plus the margin.
        const int y0 = e.y(), x0 = margin + e.x();
        for (int row = 0; row < 8 * h; ++row) {
            const int line = y0 + row;
            if (line < 0 || line >= 240 || line >= height) continue;
            const int sr = vflip ? 8 * h - 1 - row : row;
            for (int col = 0; col < 8 * w; ++col) {
                const int x = x0 + col;
                // Only pixels inside a bar are recorded; the centre and anything off the picture
                // are skipped.
                if (x < 0 || x >= width || (x >= bl && x < width - br)) continue;
                const int sc = hflip ? 8 * w - 1 - col : col;
                const unsigned tile = unsigned((e.attributes & 0x7FF) + (sc >> 3) * h + (sr >> 3));
                // Addresses wrap at 64 KB as the chip's do.
                const std::uint8_t b = vram[(tile * 32 + unsigned(sr & 7) * 4 + unsigned(sc & 7) / 2) & 0xFFFF];
                const int colour = (sc & 1) ? b & 15 : b >> 4;
                if (colour == 0) continue;
                // Stores the pixel's index into the 64-entry palette and the picture's pixel from
                // before the bars.
                s_hbp.push_back(HudBarPx{std::int16_t(x), std::int16_t(line), std::uint8_t(kind),
                                         std::uint8_t(palette * 16 + colour),
                                         fb[std::ptrdiff_t(line) * stride + x]});
            }
        }
    });
    ws_bars_paint(&g_ws_bars, fb, stride, width, height);
    if (s_hbp.empty()) return false;

    std::uint64_t pixels[6] = {}, hidden[6] = {};
    int depth[6] = {};
    const std::uint32_t* palette = nm_palette();
    EnhHudBarCounters& c = g_enh.hud_bars;
    for (const HudBarPx& p : s_hbp) {
        pixels[p.item] += 1;
        // Depth into the bar, 1 next to the centre: bl 40 and x 0 give 40; width 400, br 40 and x
        // 360 give 1.
        const int d = p.x < bl ? bl - p.x : p.x - (width - br) + 1;
        depth[p.item] = std::max(depth[p.item], d);
        // The expected colour is the sprite's entry in nm_palette.
        std::uint32_t expected = palette[p.colour];
        if (p.before != expected) {
            // Something drawn over the HUD pixel: the bar must keep that.
            c.unmatched += 1;
            expected = p.before;
        }
        if (fb[std::ptrdiff_t(p.line) * stride + p.x] != expected) {
            hidden[p.item] += 1;
            const char* side = p.x < bl ? "left" : "right";
            note_error(s_first_hud, "HUD item %d: x %d line %d painted over by the %s bar (%d | %d)", int(p.item),
                       int(p.x), int(p.line), side, bl, br);
        }
    }
    c.frames += 1;
    c.pixels += s_hbp.size();
    bool error = false;
    // Kinds 1..5 with pixels this frame; kind 3 never has any, since shown_hud leaves it out.
    for (int k = 1; k <= 5; ++k) {
        if (pixels[k] == 0) continue;
        c.hidden_pixels += hidden[k];
        EnhHudBarRecord* r = nullptr;
        const int n = std::clamp(g_enh.hud_bar_count, 0, k_enh_hud_bar_max);
        // Records are keyed by screen and kind; a new pair is appended while the table has room,
        // and once it is full its pixels still reach the totals but get no record.
        for (int i = 0; i < n && !r; ++i) {
            EnhHudBarRecord& t = g_enh.hud_bar_table[i];
            if (t.item == k && std::strncmp(t.screen, s_screen_id, sizeof t.screen - 1) == 0) r = &t;
        }
        if (!r && n < k_enh_hud_bar_max) {
            r = &g_enh.hud_bar_table[n];
            *r = EnhHudBarRecord{};
            std::snprintf(r->screen, sizeof r->screen, "%s", s_screen_id);
            r->item = k;
            g_enh.hud_bar_count = n + 1;
        }
        if (r) {
            r->frames += 1;
            r->pixels += pixels[k];
            r->hidden += hidden[k];
            r->depth = std::max(r->depth, depth[k]);
        }
        if (hidden[k] != 0) error = true;
    }
    // hidden_frames counts frames with any hidden pixel.
    if (error) c.hidden_frames += 1;
    s_hbp.clear();
    return error;
}

// --- moved sprites ---

// The moved sprites whose wanted place the X field cannot hold though it
// lies in the wide view.
void lost_sprites()
{
    const int margin = g_ws_view.margin;
    for (int i = 0; i < s_nspr; ++i) {
        // Width comes from the entry's size byte as it now stands in VRAM.
        const int w = (((vdp().vram[(s_spr_at[i] + 2u) & 0xFFFF] >> 2) & 3) + 1) * 8;
        // The wanted place unwrapped: the game's X and the move, signed.
        int d = (s_spr_want[i] - s_spr_x[i]) & 0x3FF;
        if (d >= 512) d -= 1024;
        // E.g. game x $090 and wanted $3F0: d is $360 = 864, unwrapped to -160, so wanted is -16.
        const int wanted = (s_spr_x[i] & 0x3FF) + d;
        if (!sprite_lost(wanted, w, margin)) continue;
        g_enh.ws.sprites_lost += 1;
        note_error(s_first_lost, "sprite at %04X x %d", unsigned(s_spr_at[i]), wanted - 128);
    }
}

// HUD sprites at the canvas edges; marks the kinds present; true when one
// is misplaced.
bool hud_placement(bool* present)
{
    const int margin = g_ws_view.margin;
    bool error = false;
    for (int i = 0; i < s_nspr; ++i) {
        const int kind = s_spr_side[i];
        if (!shown_hud(kind)) continue;
        present[kind] = true;
        // X is the x word in VRAM now and G the game's; they are compared modulo 1024, so a move
        // that wraps still matches.
        const int X = vram16(s_spr_at[i] + 6u) & 0x3FF, G = s_spr_x[i] & 0x3FF;
        // Expected move: player 1's panel left by the margin, kind 4 none, player 2's panel and
        // kind 5 right.
        const int d = kind == 1 ? -margin : kind == 4 ? 0 : margin;
        if (((X - G - d) & 0x3FF) == 0) continue;
        error = true;
        note_error(s_first_hud, "HUD sprite (item %d) at %04X x %d, the game's %d", kind, unsigned(s_spr_at[i]),
                   X - 128, G - 128);
    }
    return error;
}

// --- host sprites ---

void host_check()
{
    const int margin = g_ws_view.margin;
    // With no margin the host view is expected to be unshifted.
    const int S = margin ? g_ws_view.shift : 0;
    const SprHostPiece *shown = nullptr, *drawn = nullptr;
    const int ns = spr_host_shown(&shown), nd = spr_host_drawn(&drawn);
    if (!spr_host_on() || (ns == 0 && nd == 0)) return;
    if (S != 0) g_enh.host_shift_frames += 1;
    // Slots the drawn list should hold: the game's shown pieces, then the accepted mirrors.
    const int M = ns + s_nmirror;
    const int model = kvdp_host_sat_count();
    // When the video model's count differs from the drawn list, pieces cannot be paired, so every
    // slot counts as misplaced, one message is kept and checking stops.
    if (nd != model) {
        g_enh.host_sprites_misplaced += std::uint64_t(std::max(nd, M));
        note_error(s_first_host, "the engine draws %u host sprites, %u sent", unsigned(model), unsigned(nd));
        return;
    }
    const int n = std::max(nd, M);
    for (int j = 0; j < n; ++j) {
        g_enh.host_sprites_checked += 1;
        if (j < ns && j < nd) {
            const SprHostPiece& G = shown[j];
            const SprHostPiece& D = drawn[j];
            const int gx = G.x & 0x3FF;
            int move = 0;
            // The rules host_view applies, with the view's margin and shift; an x of 0 in the low
            // nine bits stays.
            if ((G.attr & 0x7FF) == k_mask_tile || panel_word(0, G.attr))
                move = -margin;
            else if (panel_word(1, G.attr))
                move = margin;
            else if ((G.x & 0x1FF) != 0)
                move = -S;
            const int expected = gx + move;
            if (((D.x - expected) & 0x3FF) != 0 || D.y != G.y || D.size != G.size || D.attr != G.attr) {
                g_enh.host_sprites_misplaced += 1;
                note_error(s_first_host, "host sprite %u x %d, the game's %d moved %d (shift %d)", unsigned(j),
                           (D.x & 0x3FF) - 128, gx - 128, move, S);
            }
            if (g_ws_view.gameplay == 1 && sprite_lost(expected, (((G.size >> 2) & 3) + 1) * 8, margin)) {
                g_enh.ws.sprites_lost += 1;
                note_error(s_first_lost, "host sprite %u x %d", unsigned(j), expected - 128);
            }
        } else if (j >= ns && j < std::min(nd, M)) {
            const int m = j - ns;
            const std::uint32_t twin = s_mirror_twin[m];
            const SprHostPiece& D = drawn[j];
            const std::uint16_t tx = vram16(twin + 6);
            if (((D.x ^ tx) & 0x3FF) != 0 || D.y != vram16(twin) || D.attr != vram16(twin + 4)) {
                g_enh.host_sprites_misplaced += 1;
                note_error(s_first_host, "mirror %u x %d, its table twin at %04X x %d (shift %d)", unsigned(m),
                           (D.x & 0x3FF) - 128, unsigned(twin), (tx & 0x3FF) - 128, S);
            }
        } else {
            g_enh.host_sprites_misplaced += 1;
            note_error(s_first_host, "host sprite %u: %u drawn, %u in the game's table", unsigned(j), unsigned(nd),
                       unsigned(ns));
        }
    }
}

// --- shots ---

void shot_files(const std::string& dir, const std::uint32_t* fb, int stride, int width, int height)
{
    char name[4096];
    const int pid = int(getpid());
    const unsigned long long frame = s_frame;
    std::snprintf(name, sizeof name, "%s/ws_%s_%d_%llu.ppm", dir.c_str(), s_screen_id, pid, frame);
    std::FILE* f = std::fopen(name, "wb");
    if (!f) return;
    // Binary PPM with 8-bit RGB taken from bits 23..0 of each pixel.
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    std::vector<std::uint8_t> row(std::size_t(std::max(width, 0)) * 3);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* p = fb + std::ptrdiff_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            row[3 * std::size_t(x)] = std::uint8_t(p[x] >> 16);
            row[3 * std::size_t(x) + 1] = std::uint8_t(p[x] >> 8);
            row[3 * std::size_t(x) + 2] = std::uint8_t(p[x]);
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fclose(f);
    // At 1 a .vram file follows: the whole VRAM, 40 VSRAM words, 24 register bytes and 64 CRAM
    // words, with words little-endian.
    if (!s_shot_vram.is_one()) return;
    std::snprintf(name, sizeof name, "%s/ws_%s_%d_%llu.vram", dir.c_str(), s_screen_id, pid, frame);
    f = std::fopen(name, "wb");
    if (!f) return;
    const KVDP& v = vdp();
    std::fwrite(v.vram, 1, sizeof v.vram, f);
    auto words = [f](const std::uint16_t* w, int n) {
        for (int i = 0; i < n; ++i) {
            const std::uint8_t b[2] = {std::uint8_t(w[i]), std::uint8_t(w[i] >> 8)};
            std::fwrite(b, 1, 2, f);
        }
    };
    words(v.vsram, 40);
    std::fwrite(v.regs, 1, 24, f);
    words(v.cram, 64);
    std::fclose(f);
}

}  // namespace

void shot()
{
    const std::string& dir = s_shot_dir.text();
    if (dir.empty()) return;
    ShotState& s = s_shot;
    if (!s.read) {
        s.read = true;
        s.at = decimal_or(s_shot_at, 120);
        s.every = decimal_or(s_shot_every, 0);
    }
    // The per-screen count restarts whenever the screen id changes, even for a screen the filter
    // then skips.
    if (std::strncmp(s.last, s_screen_id, sizeof s.last - 1) != 0) {
        std::snprintf(s.last, sizeof s.last, "%s", s_screen_id);
        s.count = 0;
    }
    const std::string& only = s_shot_screen.text();
    if (!only.empty() && only != s_screen_id) return;
    s.count += 1;
    // With every 0 or less only frame at is shot; else at, at+every and so on, e.g. at 120 and
    // every 60 give 120, 180, 240.
    const bool take = s.every <= 0 ? s.count == s.at : s.count >= s.at && (s.count - s.at) % s.every == 0;
    if (!take) return;
    int stride = 0, width = 0, height = 0;
    const std::uint32_t* fb = nm_framebuffer(&stride, &width, &height);
    shot_files(dir, fb, stride, width, height);
}

void check_files_forget()
{
    // Returns the dump and shot state to unread, so the next frame opens the dump and reads the
    // switches again.
    if (s_dump) std::fclose(s_dump);
    s_dump = nullptr;
    s_dump_tried = false;
    s_dump_period = 0;
    s_shot = ShotState{};
}

void frame_checks()
{
    // The dump runs even with the widescreen option off.
    dump_line();
    if (!g_opt.widescreen) return;
    int stride = 0, width = 0, height = 0;
    std::uint32_t* fb = nm_framebuffer(&stride, &width, &height);
    const WsView& view = g_ws_view;
    bool hud_error = false;
    // Bars are painted in every widescreen frame; the under-bar check runs only in gameplay with a
    // margin.
    if (view.gameplay && view.margin)
        hud_error = hud_bar_check(fb, stride, width, height);
    else
        ws_bars_paint(&g_ws_bars, fb, stride, width, height);
    enh_ws_screen(s_screen_id, s_screen_wide ? "wide" : "4:3");
    // Terrain, lost-sprite and HUD checks need gameplay 1; host sprites and shots are checked in
    // any widescreen frame.
    if (view.gameplay == 1) {
        g_enh.ws.gameplay_frames += 1;
        if (view.margin) terrain_checks();
        lost_sprites();
        bool present[6] = {};
        if (hud_placement(present)) hud_error = true;
        for (int k : {1, 2, 4, 5})
            if (present[k]) g_enh.hud_frames[k] += 1;
        // Counts frames with a hidden HUD pixel or a misplaced HUD sprite.
        if (hud_error) g_enh.ws.hud_misplaced += 1;
    }
    host_check();
    shot();
}

}  // namespace ws

namespace {

using ws::ErrorText;

// JSON member builders; first leaves out the leading comma.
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

// Report names for the shown HUD kinds; any other kind gets an empty name.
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
        // The screen field may fill its array with no terminator, so its length is bounded by the
        // array.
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

// Members without enclosing braces, starting with no comma, for a caller's object.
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
    // Closes the fire object and the street object that holds it.
    out += "}}, ";
    out += play_json();
    out += ", ";
    out += hud_bars_json();
    out += ", ";
    out += ws_draw_json();
    return out;
}

namespace {
std::uint64_t s_carrier_reclaimed = 0, s_carrier_painted = 0;
}

// Moves counters kept outside g_enh into carriers and zeroes them, until ws_report_counts_put_back
// restores them; a second set-aside before a put-back overwrites the carriers.
void ws_report_counts_set_aside()
{
    s_carrier_reclaimed = std::exchange(ws::s_reclaimed, 0);
    s_carrier_painted = std::exchange(ws::s_st_painted, 0);
    ws_draw_counters_set_aside();
}

void ws_report_counts_put_back()
{
    ws::s_reclaimed = s_carrier_reclaimed;
    ws::s_st_painted = s_carrier_painted;
    ws_draw_counters_put_back();
}
