/*
 * Makes the VRAM side of a wide frame. bars_reset and hud_keep_mask build the bars record that
 * ws_bars_paint later applies to the finished picture. sprite_moves rewrites sprite-table x words
 * and installs host_view as the host sprite view, shift_vram lowers the horizontal scroll words,
 * and stream_margins fills name-table cells outside the plane's filled part. Every sprite walk
 * goes through walk_table and sorts entries with kind_of, so the HUD kinds and their moves agree
 * between routines. The lists sprite_moves fills stay until moved_clear, so the frame's checks can
 * read them.
 */
#include "enhance/ws_changes.h"

#include <algorithm>
#include <cstring>

#include "enhance/enh_check.h"
#include "enhance/enh_report.h"
#include "enhance/spr_host.h"
#include "enhance/ws_draw.h"
#include "machine/machine.h"

WsBars g_ws_bars{};

namespace ws {

// Filled by sprite_moves with one slot per moved or shown HUD entry; k_moved_max is also
// walk_table's entry limit, so one walk cannot overrun them.
std::uint16_t s_spr_at[k_moved_max], s_spr_x[k_moved_max], s_spr_want[k_moved_max];
std::int32_t s_spr_side[k_moved_max];
int s_nspr = 0;
// Copies of unmoved ordinary entries offered to the host sprite table; s_nmirror ends as the count
// spr_host_set_extra accepted.
SprHostPiece s_mirror[k_moved_max];
std::uint16_t s_mirror_twin[k_moved_max];
int s_nmirror = 0;

namespace {

// When set, stream_margins flips the low bit of both cells in block row 2 of the margin column
// whose offset equals this decimal.
EnvSwitch s_plant_column("VQ_WS_PLANT_COLUMN");
// This decimal is added to the move of every entry whose kind equals VQ_WS_PLANT_HUD_KIND, or kind
// 1 when that switch is absent.
EnvSwitch s_plant_hud("VQ_WS_PLANT_HUD");
EnvSwitch s_plant_hud_kind("VQ_WS_PLANT_HUD_KIND");
EnvSwitch s_mirror_switch("VQ_WS_HOST_MIRROR");
EnvSwitch s_plant_host("VQ_WS_PLANT_HOST");
// At 1, ws_bars_paint ignores the keep mask and paints the bars whole.
EnvSwitch s_plant_hud_bars("VQ_WS_PLANT_HUD_BARS");

// Mirror entries offered this frame, which can be more than the accepted s_nmirror.
int s_mirror_given = 0;

// Big-endian word read; both byte addresses wrap at 64 KB, so a word at $FFFF takes its low byte
// from $0000.
std::uint16_t vram16(std::uint32_t a)
{
    const std::uint8_t* v = g_machine.vdp.vram;
    return std::uint16_t(v[a & 0xFFFF] << 8 | v[(a + 1) & 0xFFFF]);
}

bool shown_hud(int kind) { return kind == 1 || kind == 2 || kind == 4 || kind == 5; }

// Pixels an entry's x moves by kind: the mask tile and player 1's panel go left by k_margin,
// player 2's panel and kind 5 go right, kind 4 stays, and any other entry moves left by the view
// shift unless its x word is 0.
int kind_move(int kind, std::uint16_t xword, int shift)
{
    switch (kind) {
    case 1:
    case 3: return -k_margin;
    case 2:
    case 5: return k_margin;
    case 4: return 0;
    default: return xword == 0 ? 0 : -shift;
    }
}

// Adds d to the 10-bit x field modulo 1024 and keeps the word's top six bits; e.g. $0010 with d
// -32 gives $03F0.
std::uint16_t moved_x(std::uint16_t old, int d) { return std::uint16_t((old & 0xFC00) | ((old + d) & 0x3FF)); }

// The wide view's host sprite view: HUD entries to the canvas edges, the
// others with the view shift.
void host_view(const SprHostPiece* source, SprHostPiece* destination, int n)
{
    // Applies the rules of kind_of and kind_move to attribute words only, with s_host_m and
    // s_host_shift; an x of 0 in the low nine bits stays.
    const bool plain = s_plant_host.is_one();
    for (int i = 0; i < n; ++i) {
        SprHostPiece e = source[i];
        if (!plain) {
            int d = 0;
            if ((e.attr & 0x7FF) == k_mask_tile || panel_word(0, e.attr))
                d = -s_host_m;
            else if (panel_word(1, e.attr))
                d = s_host_m;
            else if ((e.x & 0x1FF) != 0)
                d = -s_host_shift;
            e.x = moved_x(e.x, d);
        }
        destination[i] = e;
    }
}

}  // namespace

bool panel_word(int panel, std::uint16_t attributes)
{
    const std::uint16_t* words = s_hud_attr[panel];
    return std::find(words, words + s_nhud_attr[panel], attributes) != words + s_nhud_attr[panel];
}

int kind_of(const Entry& e)
{
    // A nonzero tag from ws_hud_shown_kind wins; the attribute tests follow, mask tile first, then
    // player 1's words, then player 2's.
    const int tagged = ws_hud_shown_kind(e.index);
    if (tagged != 0) return tagged;
    if ((e.attributes & 0x7FF) == k_mask_tile) return 3;
    if (panel_word(0, e.attributes)) return 1;
    if (panel_word(1, e.attributes)) return 2;
    return 0;
}

void bars_reset(int left, int right)
{
    // count tracks the set mask bytes, so the 38400-byte clear is skipped when the mask is already
    // empty.
    if (g_ws_bars.count != 0) std::memset(g_ws_bars.keep, 0, sizeof g_ws_bars.keep);
    g_ws_bars.left = left;
    g_ws_bars.right = right;
    g_ws_bars.width = 400;
    g_ws_bars.count = 0;
}

void centre_rects(int shift)
{
    // Cleared before the gameplay test, so no rectangle outlives a gameplay frame.
    g_enh_centre_nrects = 0;
    g_enh_centre_skip = 0;
    if (!g_ws_view.gameplay) return;
    g_enh_centre_skip = m8(0xFFF4E8) ? 16 : 0;
    bool full = false;
    walk_table([&](const Entry& e) {
        const int kind = kind_of(e);
        if (!shown_hud(kind)) return;
        // Stops one short of the table's end so both of an entry's rectangles always fit; the
        // overflow counts once per frame.
        if (g_enh_centre_nrects >= k_enh_centre_rects_max - 1) {
            full = true;
            return;
        }
        const int x = e.x(), y = e.y(), w = 8 * e.width(), h = 8 * e.height();
        auto add = [](int x0, int y0, int x1, int y1) {
            std::int32_t* r = g_enh_centre_rects[g_enh_centre_nrects++];
            r[0] = x0, r[1] = y0, r[2] = x1, r[3] = y1;
        };
        add(x, y, x + w, y + h);
        // The copy is the entry displaced by its kind's move plus the shift: kind 4 with shift 8
        // gets a copy 8 pixels right, while an ordinary entry's -shift cancels to none.
        const int d = kind_move(kind, e.xword, shift) + shift;
        if (d != 0) add(x + d, y, x + d + w, y + h);
    });
    if (full) g_enh.centre_rects_full += 1;
}

void stream_margins(const Layer& layer)
{
    // Five block columns before the filled part and five after it, relative to layer.col; each
    // block is two cells wide and two cell rows high.
    static constexpr int k_offsets[10] = {-5, -4, -3, -2, -1, 22, 23, 24, 25, 26};
    const Planes& p = s_planes;
    const std::uint32_t table = std::uint32_t(layer.plane ? p.base_b : p.base_a);
    const int rows_drawn = std::int16_t(m16(0xFFEDDC));
    const std::uint16_t wrap_back = m16(0xFFEDC8);
    const long planted = s_plant_column.decimal();
    s_jnext_kind = 1;
    for (int c : k_offsets) {
        // Map column wrapped into 0..map_w-1 from either side; e.g. col 2 with offset -5 on a
        // 64-wide map gives 61.
        int mc = layer.col + c;
        while (mc < 0) mc += layer.map_w;
        while (mc >= layer.map_w) mc -= layer.map_w;
        // The mask wraps around the name table only while p.cols is a power of two.
        const int pc = (2 * c + int(layer.plane_col)) & (p.cols - 1);
        std::uint32_t ptr = (layer.block_map + std::uint32_t(std::int16_t(layer.row * layer.stride + 2 * mc))) & 0xFFFFFF;
        int prow = int(layer.plane_row);
        // Rows left before the map's bottom; at 0 the pointer steps back by wrap_back and counting
        // restarts at map_h.
        int until_wrap = layer.map_h - layer.row;
        for (int r = 0; r < rows_drawn; ++r) {
            // The map word is a signed offset into the block data; each half is a 32-bit pair of
            // cells, left cell in the high word.
            const std::uint32_t data = (layer.blocks + std::uint32_t(std::int16_t(m16(ptr)))) & 0xFFFFFF;
            for (int half = 0; half < 2; ++half) {
                std::uint32_t pair = m32(data + 4u * unsigned(half)) + layer.tile_base;
                if (planted != 0 && planted == c && r == 2) pair ^= 0x00010001;
                const int row = prow & (p.rows - 1);
                pw16(table + 2u * unsigned(row * p.cols + pc), std::uint16_t(pair >> 16));
                pw16(table + 2u * unsigned(row * p.cols + ((pc + 1) & (p.cols - 1))), std::uint16_t(pair));
                ++prow;
            }
            ptr = (ptr + layer.stride) & 0xFFFFFF;
            if (--until_wrap == 0) {
                ptr = (ptr - wrap_back) & 0xFFFFFF;
                until_wrap = layer.map_h;
            }
        }
    }
    s_jnext_kind = 0;
    s_streamed = 1;
    s_stream_plane = layer.plane;
}

void sprite_moves()
{
    const int shift = g_ws_view.shift;
    const long plant = s_plant_hud.decimal();
    const long plant_kind = s_plant_hud_kind.present() ? s_plant_hud_kind.decimal() : 1;
    const bool mirror = s_mirror_switch.is_one();
    s_nspr = 0;
    s_nmirror = 0;
    walk_table([&](const Entry& e) {
        const int kind = kind_of(e);
        int d = kind_move(kind, e.xword, shift);
        if (kind == plant_kind) d += int(plant);
        if (d != 0) pw16(e.at + 6, moved_x(e.xword, d));
        // Shown HUD entries are listed even with no move, so hud_placement sees each of them.
        if ((d != 0 || shown_hud(kind)) && s_nspr < k_moved_max) {
            s_spr_at[s_nspr] = std::uint16_t(e.at);
            s_spr_x[s_nspr] = e.xword;
            s_spr_side[s_nspr] = kind;
            s_spr_want[s_nspr] = std::uint16_t((e.xword + d) & 0x3FF);
            ++s_nspr;
        }
        // Mirrors take the game's x word from before the move, and only ordinary entries with a
        // nonzero x get one.
        if (mirror && kind == 0 && e.xword != 0 && s_nmirror < k_moved_max) {
            s_mirror[s_nmirror] = SprHostPiece{e.yword, e.size, 0, e.attributes, e.xword};
            s_mirror_twin[s_nmirror] = std::uint16_t(e.at);
            ++s_nmirror;
        }
    });
    if (mirror) {
        s_mirror_given = s_nmirror;
        s_nmirror = spr_host_set_extra(s_mirror, s_nmirror);
    }
    spr_host_set_view(host_view);
}

void shift_vram(int shift)
{
    const Planes& p = s_planes;
    const int lines = (g_machine.vdp.regs[1] & 0x08) ? 240 : 224;
    int last = -1;
    for (int line = 0; line < lines; ++line) {
        const int entry = p.hmode == 0 ? 0 : p.hmode == 2 ? (line & ~7) : line;
        if (entry == last) continue;
        last = entry;
        for (int plane = 0; plane < 2; ++plane) {
            const std::uint32_t a = std::uint32_t(p.hscroll + 4 * entry + 2 * plane);
            pw16(a, moved_x(vram16(a), -shift));
        }
    }
    s_shifted = 1;
}

void hud_keep_mask()
{
    // Reset every frame even without bars, so no earlier mask reaches ws_bars_paint.
    bars_reset(g_ws_view.bar_left, g_ws_view.bar_right);
    const int left = g_ws_view.bar_left, right = g_ws_view.bar_right;
    if (left == 0 && right == 0) return;
    const std::uint8_t* vram = g_machine.vdp.vram;
    walk_table([&](const Entry& e) {
        if (!shown_hud(kind_of(e))) return;
        const int w = e.width(), h = e.height();
        const bool hflip = e.attributes & 0x800, vflip = e.attributes & 0x1000;
        // Offset 88 is 128 - 40: sprite x 128 is screen x 0, which sits at canvas x 40.
        const int x0 = (e.xword & 0x1FF) - 88, y0 = e.y();
        for (int row = 0; row < 8 * h; ++row) {
            const int line = y0 + row;
            if (line < 0 || line >= 240) continue;
            const int sr = vflip ? 8 * h - 1 - row : row;
            for (int col = 0; col < 8 * w; ++col) {
                const int x = x0 + col;
                int byte;
                // Left-bar pixels use byte x, right-bar pixels byte 80 + (399 - x), at most 80 per
                // bar; x 399 is byte 80.
                if (x >= 0 && x < 80 && x < left)
                    byte = x;
                else if (x >= 400 - right && x < 400 && 399 - x <= 79)
                    byte = 80 + 399 - x;
                else
                    continue;
                const int sc = hflip ? 8 * w - 1 - col : col;
                // Sprite tiles run down each column first, 32 bytes per tile, four per row, the
                // left pixel of each byte in its high nibble.
                const unsigned tile = unsigned((e.attributes & 0x7FF) + (sc >> 3) * h + (sr >> 3));
                const std::uint8_t b = vram[(tile * 32 + unsigned(sr & 7) * 4 + unsigned(sc & 7) / 2) & 0xFFFF];
                const int colour = (sc & 1) ? b & 15 : b >> 4;
                // Colour 0 is transparent; count grows only for newly set bytes, so it equals the
                // bytes set.
                if (colour == 0 || g_ws_bars.keep[line][byte]) continue;
                g_ws_bars.keep[line][byte] = 1;
                g_ws_bars.count += 1;
            }
        }
    });
}

int mirror_count() { return s_mirror_given; }

void moved_clear()
{
    s_nspr = 0;
    s_nmirror = 0;
    s_mirror_given = 0;
}

}  // namespace ws

void ws_bars_paint(const WsBars* bars, std::uint32_t* pixels, int stride, int width, int height)
{
    if (bars->left == 0 && bars->right == 0) return;
    // The mask is used only when it has bytes set, the switch is off and the picture has the width
    // the mask was built for.
    const bool use_mask = bars->count != 0 && !ws::s_plant_hud_bars.is_one() && width == bars->width;
    const int left = std::clamp(bars->left, 0, width);
    const int right = std::clamp(bars->right, 0, width);
    for (int i = 0; i < height; ++i) {
        // Pictures taller than 256 rows use each mask line for two rows.
        const int mline = height > 256 ? i / 2 : i;
        const std::uint8_t* keep = use_mask && mline < 240 ? bars->keep[mline] : nullptr;
        std::uint32_t* row = pixels + std::ptrdiff_t(i) * stride;
        for (int x = 0; x < left; ++x)
            if (!(keep && x < 80 && keep[x])) row[x] = 0xFF000000u;
        for (int x = width - right; x < width; ++x) {
            const int k = width - 1 - x;
            if (!(keep && k < 80 && keep[80 + k])) row[x] = 0xFF000000u;
        }
    }
}
