// The wide view's frame set-up and the geometry it shares with the rest of
// the view: game memory readers, the plane layout from the chip's
// registers, the usable scrolling layer, the cell under a screen position,
// the bars found from blank cells, and the view shift.
#include <algorithm>
#include <cstring>

#include "enhance/enh_check.h"
#include "enhance/enh_report.h"
#include "enhance/widescreen.h"
#include "enhance/ws_changes.h"
#include "enhance/ws_street.h"
#include "enhance/ws_view.h"
#include "machine/machine.h"
#include "runtime/arena.h"
#include "runtime/game_mem.h"
#include "runtime/settings.h"

namespace ws {

// The plane layout read at the latest frame set-up.
Planes s_planes{};
// The game-X range the view can show: the whole level when the layer is valid, the margins inside
// the bars otherwise, 0..320 on a screen that is not wide.
int s_rx_l = 0, s_rx_r = 320;
// The horizontal scroll table as taken at frame set-up; s_hs_saved says whether a copy exists.
std::uint8_t s_hs_orig[1024];
int s_hs_saved = 0;
// Set while the renderer is in wide mode, so that switching the option off restores the plain
// picture only once.
int s_renderer_wide = 0;
int s_host_shift = 0, s_host_m = 0;

namespace {

constexpr std::uint32_t k_layer = 0xFFED9C;

std::uint16_t vram16(std::uint32_t a)
{
    const std::uint8_t* v = g_machine.vdp.vram;
    return std::uint16_t(v[a & 0xFFFF] << 8 | v[(a + 1) & 0xFFFF]);
}

// The line's entry of the horizontal scroll table (plane A's word first).
std::uint32_t hscroll_offset(const Planes& p, int plane, int line)
{
    const int entry = p.hmode == 0 ? 0 : p.hmode == 2 ? (line & ~7) : line;
    return std::uint32_t(4 * entry + 2 * plane);
}

}  // namespace

int vscroll_at(const Planes& p, int plane, int x, bool use_columns)
{
    const std::uint16_t* vs = g_machine.vdp.vsram;
    // Without column scrolling the plane's single word applies everywhere.
    if (!p.vcol) return vs[plane] & 0x7FF;
    if (x >= 0 && x <= 319) return vs[2 * (x >> 4) + plane] & 0x7FF;
    // The shift floors for negative x: x = -20 gives column -2, stored at index 6 of the saved
    // columns.
    const int column = x >> 4;  // floor
    if (use_columns && column >= -8 && column <= 27 && s_col_set[column + 8]) return s_col_val[column + 8][plane] & 0x7FF;
    // Columns without a saved value use the leftmost column's word (index 0) or the rightmost's
    // (index 38 = 2 × 19).
    return vs[(x < 0 ? 0 : 38) + plane] & 0x7FF;
}

int hscroll_word(const Planes& p, int plane, int line)
{
    const std::uint32_t off = hscroll_offset(p, plane, line);
    // Reads the copy taken at set-up when one exists, so later reads see the table as it stood
    // then.
    const std::uint16_t hw = s_hs_saved ? std::uint16_t(s_hs_orig[off] << 8 | s_hs_orig[off + 1])
                                        : vram16(std::uint32_t(p.hscroll) + off);
    return hw & 0x3FF;
}

namespace {

bool blank(std::uint16_t cell) { return cell == k_blank_cell; }

}  // namespace

std::uint8_t m8(std::uint32_t address)
{
    address &= 0xFFFFFF;
    // Below 0x400000 reads the cartridge and from 0xFF0000 work RAM; anything else reads 0.
    if (address < 0x400000) return g_rom[address];
    if (address >= 0xFF0000) return nm_ram_read8(address);
    return 0;
}

std::uint16_t m16(std::uint32_t address) { return std::uint16_t(m8(address) << 8 | m8(address + 1)); }

std::uint32_t m32(std::uint32_t address) { return std::uint32_t(m16(address)) << 16 | m16(address + 2); }

Planes planes_now()
{
    // Size code 2 is mapped to 32 here.
    static constexpr std::int32_t k_size[4] = {32, 64, 32, 128};
    const std::uint8_t* r = g_machine.vdp.regs;
    Planes p;
    p.cols = k_size[r[16] & 3];
    p.rows = k_size[(r[16] >> 4) & 3];
    // Example: r[2] = 0x30 puts plane A's table at 0xC000.
    p.base_a = (r[2] << 10) & 0xE000;
    p.base_b = (r[4] & 7) * 0x2000;
    p.hscroll = (r[13] & 0x3F) * 0x400;
    p.hmode = r[11] & 3;
    p.vcol = (r[11] >> 2) & 1;
    return p;
}

Layer layer_now(const Planes& planes)
{
    Layer l{};
    l.map_w = std::int16_t(m16(k_layer + 46));
    l.map_h = std::int16_t(m16(k_layer + 48));
    l.block_map = m32(k_layer + 12) & 0xFFFFFF;
    l.blocks = m32(k_layer + 16) & 0xFFFFFF;
    // On any failed test the default layer is returned, with valid false.
    if (l.map_w <= 0 || l.map_h <= 0 || l.block_map == 0 || l.blocks == 0) return l;
    const std::int32_t table = m16(k_layer + 36);
    // The layer is tied to a plane only when its name-table word matches plane A's or B's base.
    if (table == planes.base_a)
        l.plane = 0;
    else if (table == planes.base_b)
        l.plane = 1;
    else
        return l;
    l.x = std::int16_t(m16(k_layer + 0));
    l.y = std::int16_t(m16(k_layer + 2));
    l.tile_base = m32(k_layer + 8);
    l.col = std::int16_t(m16(k_layer + 38));
    l.row = std::int16_t(m16(k_layer + 40));
    l.stride = m16(k_layer + 42);
    l.plane_col = m16(k_layer + 50);
    l.plane_row = m16(k_layer + 52);
    // The layer's own plane width, and no whole-screen redraw by the
    // scene-setup job under way.
    l.valid = m16(k_layer + 58) == planes.cols && (m32(0xFFE03A) & 0xFFFFFF) != 0x00743A;
    return l;
}

std::uint16_t cell_at(const Planes& planes, int plane, int x, int line, bool use_columns)
{
    const int h = hscroll_word(planes, plane, line);
    const int v = vscroll_at(planes, plane, x, use_columns);
    // The masks wrap within the plane's width and height. Example: 64 columns make 512 pixels, so
    // x = -5 with scroll 0 reads column 63.
    const int column = ((x - h) & (8 * planes.cols - 1)) >> 3;
    const int row = ((line + v) & (8 * planes.rows - 1)) >> 3;
    const std::int32_t base = plane ? planes.base_b : planes.base_a;
    return vram16(std::uint32_t(base + 2 * (row * planes.cols + column)));
}

void content_bars(const Planes& planes, int* left, int* right, bool use_columns)
{
    int l = 0, r = 0;
    const bool street = street_active();
    // Plane B outside the game's 320 pixels is the street replica's while it
    // applies.
    auto cell_b = [&](int x, int line) -> std::uint16_t {
        if (!street || (x >= 0 && x <= 319)) return cell_at(planes, 1, x, line, use_columns);
        int side = 0, px = 0, py = 0;
        return street_bword(g_machine.vdp.vram, std::uint32_t(planes.base_b), hscroll_word(planes, 1, line),
                            g_machine.vdp.vsram[1] & 0x7FF, x, line, &side, &px, &py, 0);
    };
    auto both_blank = [&](int x, int line) { return blank(cell_at(planes, 0, x, line, use_columns)) && blank(cell_b(x, line)); };
    // On each line whose edge column (0 or 319) shows something on either plane, the search goes
    // outward for the first column blank on both planes. That column and everything beyond it
    // count as bar. Bars only shrink, since each search stops at the current bar. Example: a blank
    // found at x = 330 leaves r = k_margin - 10.
    for (int line = 0; line < 224; ++line) {
        if (l < k_margin && !both_blank(0, line)) {
            for (int x = -1; x >= l - k_margin; --x) {
                if (both_blank(x, line)) {
                    l = x + k_margin + 1;
                    break;
                }
            }
        }
        if (!both_blank(319, line)) {
            for (int x = 320; x < 320 + k_margin - r; ++x) {
                if (both_blank(x, line)) {
                    r = 320 + k_margin - x;
                    break;
                }
            }
        }
    }
    *left = l;
    *right = r;
}

void view_shift(const Layer& layer, bool vcol, int* shift, int* bar_left, int* bar_right)
{
    // W is the map width in pixels (16 per block).
    const int X = layer.x, W = 16 * layer.map_w;
    int S;
    // Column scrolling gets no shift. A map narrower than 400 pixels is centred: W = 352 with X =
    // 16 gives (320 / 2) - 160 = 0. Near the left end the view moves right by 40 - X. Near the
    // right end it moves left by what the map lacks. Example: W - X = 340 gives S = -20.
    if (vcol)
        S = 0;
    else if (W < 400)
        S = std::clamp((W - 2 * X) / 2 - 160, -k_margin, k_margin);
    else if (X < 40)
        S = std::clamp(40 - X, -k_margin, k_margin);
    else
        S = W - X > 360 ? 0 : std::max(W - X - 360, -k_margin);
    // x0 is where the game's picture starts in the wide view.
    const int x0 = k_margin - S;
    // The scene may mask the leftmost 16 pixels of its own picture.
    const int left_cap = m8(0xFFF4E8) ? x0 + 16 : x0;
    // Bars cover the wide view beyond the map's ends. lb is the part left of the map's start,
    // capped at the picture's left edge. rb is the overflow past its end. In the right-end
    // example, X = 660 and W = 1000 with S = -20 give an overflow of 0, so no bar.
    const int lb = x0 - X > 0 ? std::min(x0 - X, left_cap) : 0;
    const int overflow = X + 360 - W + S;
    const int rb = overflow > 0 ? std::min(overflow, S + k_margin) : 0;
    *shift = S;
    *bar_left = lb;
    *bar_right = rb;
}

}  // namespace ws

namespace {

using namespace ws;

void take_hs_orig()
{
    // The table's highest base, 0xFC00, plus 1024 bytes ends exactly at 64 KiB.
    std::memcpy(s_hs_orig, g_machine.vdp.vram + s_planes.hscroll, sizeof s_hs_orig);
    s_hs_saved = 1;
}

}  // namespace

void ws_frame_setup()
{
    // screen_now runs first; s_screen_wide, read below, is taken after it.
    screen_now();
    const std::int32_t gameplay = gameplay_now();
    g_ws_view.gameplay = gameplay;
    s_planes = planes_now();
    const Layer layer = layer_now(s_planes);
    const bool wide = s_screen_wide != 0;

    int shift = 0, lb = 0, rb = 0;
    // When the layer is valid the reachable range is the whole level map, and the shift follows
    // the camera.
    if (wide) {
        s_rx_l = -k_margin;
        s_rx_r = 320 + k_margin;
        if (layer.valid) {
            s_rx_l = -layer.x;
            s_rx_r = 16 * layer.map_w - layer.x;
            view_shift(layer, s_planes.vcol != 0, &shift, &lb, &rb);
        }
    } else {
        s_rx_l = 0;
        s_rx_r = 320;
    }
    centre_rects(shift);

    if (!g_opt.widescreen) {
        // Back to the plain picture, once.
        if (s_renderer_wide) {
            // These renderer calls run once, when the option goes off, then the view is zeroed and
            // every frame after that returns here.
            kvdp_set_ws_canvas(0);
            kvdp_set_ws_extra(0);
            kvdp_clear_ws_vscroll_columns();
            s_renderer_wide = 0;
        }
        street_off();
        g_ws_view = WsView{0, 0, 0, 0, 0, 0, gameplay};
        g_enh_centre_x0 = -1;
        return;
    }
    g_enh.wide = 1;
    if (gameplay && wide_play()) play_frame();
    journal_open();

    s_renderer_wide = 1;
    const int extra = wide ? k_margin : 0;
    kvdp_set_ws_canvas(400);
    kvdp_set_ws_bar_black(1);
    kvdp_set_ws_extra(extra);
    street_now(s_planes, extra, &s_saved.street);
    street_fire(s_planes, extra, &s_saved.street);

    // A screen that is not wide keeps the 400-pixel canvas but shows no margins.
    if (!wide) {
        g_ws_view = WsView{0, 0, 0, 0, 0, k_margin, gameplay};
        g_enh_centre_x0 = k_margin;
        take_hs_orig();
        bars_reset(0, 0);
        return;
    }
    // Scenes outside gameplay, or with a valid layer, use the computed shift. Gameplay without a
    // usable layer has no shift, and its bars come from blank cells.
    if (layer.valid || !gameplay) {
        g_ws_view = WsView{1, k_margin, shift, lb, rb, k_margin - shift, gameplay};
        g_enh_centre_x0 = k_margin - shift;
        if (layer.valid) stream_margins(layer);
    } else {
        content_bars(s_planes, &lb, &rb);
        s_rx_l = lb - k_margin;
        s_rx_r = 320 + k_margin - rb;
        g_ws_view = WsView{1, k_margin, 0, lb, rb, k_margin, gameplay};
        g_enh_centre_x0 = k_margin;
    }
    s_host_shift = g_ws_view.shift;
    s_host_m = k_margin;
    // Taken before sprite_moves and shift_vram run, so hscroll_word reads the table as it stood
    // before them.
    take_hs_orig();
    sprite_moves();
    if (g_ws_view.shift != 0) shift_vram(g_ws_view.shift);
    hud_keep_mask();
}
