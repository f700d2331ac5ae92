// The reference scanline renderer: the straightforward per-pixel form of
// the chip's mode-5 line (sprites into line arrays, each plane pixel fetched
// and decoded on its own, a table-driven priority mix per pixel). It reads
// the same module settings and counts the same statistics as
// kvdp_render_scanline, which must match it line for line; tests, the fuzz
// target and the benchmarks link it, the program does not.
#include "tests/support/kvdp_reference.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "machine/kestron_vdp_module.h"

namespace {

// ---- module-level settings -------------------------------------------------

constexpr int k_vcol_first = k_kvdp_vcol_first;
// vcol arrays below are indexed by column + 8, while ws_vcol and ws_vcol_set are indexed by column
// - k_vcol_first.
constexpr int k_vcol_count = k_kvdp_vcol_count;

// Bound once to kvdp_module(): the renderer reads its widescreen and sprite settings and adds to
// its stats, as the real renderer does.
KVDPModule& s_m = kvdp_module();

// ---- line arrays, one entry per output position -----------------------------

std::uint8_t s_spr_op[k_kvdp_max_width];
// s_spr_idx and s_spr_hi are not cleared per line; they are read as a sprite colour only where
// s_spr_op is set, since the winner table picks the sprite only when its present bit is set.
std::uint8_t s_spr_idx[k_kvdp_max_width];
std::uint8_t s_spr_hi[k_kvdp_max_width];
std::uint8_t s_spr_shadow_op[k_kvdp_max_width];
std::uint8_t s_spr_hilite_op[k_kvdp_max_width];
// Set at the first opaque sprite pixel of each position, so a later sprite in walk order never
// overwrites it; shadow and highlight operator pixels leave it clear.
std::uint8_t drawn_buf[k_kvdp_max_width];

// Bit 0 of register 12 selects 40-cell width; interlace below needs bits 1 and 2 both set.
inline bool h40(const KVDP* v) { return v->regs[12] & 1; }
inline bool interlaced(const KVDP* v) { return (v->regs[12] & 6) == 6; }

// ws_extra clamped to 0..96 in 40-cell mode and 0..128 otherwise; a negative setting gives 0.
inline int clamped_extra(const KVDP* v) {
    int lim = h40(v) ? 96 : 128;
    return std::clamp(s_m.ws_extra, 0, lim);
}

// Big-endian word whose two byte addresses each wrap at 64 KB, so a word at $FFFF takes its low
// byte from $0000.
inline std::uint16_t vram_word(const KVDP* v, std::uint32_t a) {
    return static_cast<std::uint16_t>(v->vram[a & 0xFFFF] << 8 | v->vram[(a + 1) & 0xFFFF]);
}

// Line geometry shared by the renderer and the sprite walk.
struct Layout {
    int W;      // screen width
    int E;      // extra columns per side
    int M;      // W + 2E
    int C;      // line width
    int L;      // left bar
    int origin; // output position of screen x 0
};

// With W 320, E 16 and a canvas of 400, M is 352, C 400 (within the maximum), L 24 and origin 40;
// when C - M is odd, the left bar gets the smaller half (5 gives L 2 and a right bar of 3).
Layout layout_of(const KVDP* v) {
    Layout g;
    g.W = kvdp_screen_width(v);
    g.E = clamped_extra(v);
    g.M = g.W + 2 * g.E;
    g.C = std::min(std::max(g.M, s_m.ws_canvas_w), k_kvdp_max_width);
    g.L = (g.C - g.M) / 2;
    g.origin = g.L + g.E;
    return g;
}

// ---- sprites ---------------------------------------------------------------

struct SpriteLine {
    int r;
    int C;
    int origin;
    int limit;
    int budget;
    int count;
    int dots;
    // Once set, no later sprite on the line draws, though each still counts toward the limit and
    // the dot budget.
    bool masked;
    // Starts true when the previous line ran out of dots, so a sprite at x 0 can mask even as the
    // line's first sprite.
    bool seen_nonzero;
    bool limits;
    bool sh;
    int cell_h;
    int row_shift;
    int tile_size;
    int voffset;
    int pmask;
};

enum { k_go_on = 0, k_refused = 1, k_budget = 2 };

// Draws one sprite crossing the line; returns k_go_on, k_refused or k_budget.
// *cut is set when the pixel budget shortened the sprite.
int sprite_draw_one(KVDP* v, SpriteLine& ls, int y, int size, int attr, int x, bool host,
                    bool* cut) {
    *cut = false;
    // The count rises before the check, so in 32-cell mode (limit 16) the 17th crossing sprite
    // gives 17 > 16, is refused and draws nothing.
    ls.count += 1;
    if (ls.limits && ls.count > ls.limit) return k_refused;

    // Size bits 3-2 are the width and bits 1-0 the height, each in cells minus one: $0F is 4 by 4
    // cells.
    const int w = ((size >> 2) & 3) + 1;
    const int h = (size & 3) + 1;
    // Sprite x 128 lands on screen x 0, which is output position origin.
    const int sx = x - 128 + ls.origin;

    // A sprite whose low nine x bits are 0 masks the rest of the line only if an earlier sprite on
    // this line had a nonzero x; masked is set before the draw test, so the masking sprite itself
    // is not drawn.
    if ((x & 0x1FF) == 0) {
        if (ls.seen_nonzero) ls.masked = true;
    } else {
        ls.seen_nonzero = true;
    }

    // Dots grow by 8 per cell of width; past the budget, only what was left is drawn, cut to whole
    // 8-pixel columns. With budget 320, 304 dots used and a 4-cell sprite, 16 pixels are drawn and
    // cut is set.
    int n = 8 * w;
    const int prev = ls.dots;
    ls.dots += 8 * w;
    if (ls.limits && ls.dots > ls.budget) {
        n = std::max(ls.budget - prev, 0) & ~7;
        *cut = n < 8 * w;
    }

    // A sprite wholly left of position 0 or right of C, or on a masked line, draws nothing but has
    // already counted and used its dots.
    if (!(sx + 8 * w < 1 || sx >= ls.C || ls.masked)) {
        int ry = ls.r - y;
        // Vertical flip counts the row up from the sprite's bottom line instead of down from its
        // top.
        if (attr & 0x1000) ry = (y + h * ls.cell_h - 1) - ls.r;
        const int tile_row = ry >> ls.row_shift;
        // With 8-line cells, a sprite row of 13 is tile row 1, pixel row 5.
        const int py = ry & (ls.cell_h - 1);
        const bool hflip = attr & 0x0800;
        const int pal = (attr >> 13) & 3;
        const std::uint8_t hi = static_cast<std::uint8_t>((attr >> 15) & 1);
        const int base_tile = attr & 0x7FF;
        const bool ops = ls.sh && pal == 3;
        for (int i = 0; i < n; ++i) {
            const int p = sx + i;
            if (p < 0 || p >= ls.C || drawn_buf[p]) continue;
            const int j = hflip ? 8 * w - 1 - i : i;
            // Tiles run down the columns, so one cell to the right adds h tiles: with h 3, j 9
            // (second column) uses base + tile_row + 3; horizontal flip mirrors j across the whole
            // sprite, which also swaps the columns.
            const int tile = (base_tile + tile_row + (j >> 3) * h) & 0x7FF;
            const std::uint8_t b =
                v->vram[(tile * ls.tile_size + py * 4 + ((j >> 1) & 3)) & 0xFFFF];
            const int colour = (j & 1) ? (b & 0x0F) : (b >> 4);
            if (colour == 0) continue;
            // With shadow/highlight on, palette 3 colours 14 and 15 only mark the pixel as
            // operators; they set no colour and leave drawn_buf clear, so a later sprite may still
            // draw there.
            if (ops && colour == 14) {
                s_spr_hilite_op[p] = 1;
            } else if (ops && colour == 15) {
                s_spr_shadow_op[p] = 1;
            } else {
                s_spr_op[p] = 1;
                s_spr_idx[p] = static_cast<std::uint8_t>(pal * 16 + colour);
                s_spr_hi[p] = hi;
                drawn_buf[p] = 1;
            }
        }
    }

    // Reaching the budget exactly also ends the walk; only a chip-list sprite sets dot_overflow,
    // which the next line reads.
    if (ls.limits && ls.dots >= ls.budget) {
        if (!host) v->dot_overflow = 1;
        return k_budget;
    }
    return k_go_on;
}

inline bool crosses(const SpriteLine& ls, int y, int size) {
    const int h = (size & 3) + 1;
    return y <= ls.r && ls.r < y + h * ls.cell_h;
}

// Builds the line's sprite layer (chip list, then the host table, then the
// host callback) and counts what the limits cost.
void build_sprite_layer(KVDP* v, int r, const Layout& g) {
    // Only the first C positions are cleared; the mix reads positions L to L + M, which lie within
    // C whenever C is at least M.
    std::memset(s_spr_op, 0, g.C);
    std::memset(s_spr_shadow_op, 0, g.C);
    std::memset(s_spr_hilite_op, 0, g.C);
    std::memset(drawn_buf, 0, g.C);

    const bool il = interlaced(v);
    SpriteLine ls;
    ls.r = r;
    ls.C = g.C;
    ls.origin = g.origin;
    // At most 20 sprites per line in 40-cell mode and 16 otherwise.
    ls.limit = h40(v) ? 20 : 16;
    // The dot budget is the screen width when authentic and the whole line width otherwise.
    ls.budget = s_m.ws_authentic_budget ? g.W : g.C;
    ls.count = 0;
    ls.dots = 0;
    ls.masked = false;
    ls.seen_nonzero = v->dot_overflow != 0;
    // Cleared after being read, so this line's walk sets it only if this line runs out of dots.
    v->dot_overflow = 0;
    ls.limits = !s_m.unlimited_sprites;
    ls.sh = v->regs[12] & 8;
    ls.cell_h = il ? 16 : 8;
    ls.row_shift = il ? 4 : 3;
    ls.tile_size = il ? 64 : 32;
    ls.voffset = il ? 256 : 128;
    ls.pmask = il ? 0x3FF : 0x1FF;

    const int list_size = h40(v) ? 80 : 64;
    // The table's base as the chip takes it: bit 0 of register 5 is ignored
    // in 40-cell mode, where the table is 1 KB aligned (as the cache is).
    const std::uint32_t sat_base =
        (static_cast<std::uint32_t>(v->regs[5] & (h40(v) ? 0x7E : 0x7F)) << 9) & 0xFFFF;
    // Y, size and link come from sat_cache, while the attribute and x at 1043-1044 are read from
    // VRAM at the table base.
    auto chip_entry = [&](int i, int& y, int& size, int& link) {
        const std::uint8_t* e = v->sat_cache + 8 * i;
        y = ((e[0] << 8 | e[1]) & ls.pmask) - ls.voffset;
        size = e[2];
        link = e[3] & 0x7F;
    };

    int result = k_go_on;
    bool cut = false;
    bool stopped_in_chip = false;
    int stop_index = 0; // chip entry or host entry that stopped the walk
    int visited = 0;
    int i = 0;
    int link = 0;
    // Follows the links from entry 0 and ends at link 0, at a link outside the list, or after
    // list_size visits, so a chain that loops ends after 80 (or 64) entries.
    for (;;) {
        int y, size;
        chip_entry(i, y, size, link);
        ++visited;
        if (crosses(ls, y, size)) {
            const std::uint32_t a = sat_base + 8 * i;
            const int attr = vram_word(v, a + 4);
            const int x = vram_word(v, a + 6) & 0x3FF;
            result = sprite_draw_one(v, ls, y, size, attr, x, false, &cut);
            if (result != k_go_on) {
                stopped_in_chip = true;
                stop_index = i;
                break;
            }
        }
        if (link == 0 || link >= list_size || visited >= list_size) break;
        i = link;
    }

    // The host table is walked only when the chip list finished without a stop, and it shares the
    // line's count and dot tallies.
    if (result == k_go_on) {
        for (int k = 0; k < s_m.host_sat_count; ++k) {
            const SprHostPiece& e = s_m.host_sat[k];
            const int y = (e.y & ls.pmask) - ls.voffset;
            if (!crosses(ls, y, e.size)) continue;
            result = sprite_draw_one(v, ls, y, e.size, e.attr, e.x & 0x3FF, true, &cut);
            // A refused host piece does not count as drawn; a piece that hit the budget does,
            // since it drew at least its cut part.
            if (result == k_refused) {
                stop_index = k;
                break;
            }
            s_m.stats.host_drawn += 1;
            if (result == k_budget) {
                stop_index = k;
                break;
            }
        }
    }

    // Counts what the stop cost. Each crossing sprite after the stop is tallied, lost to the count
    // limit once the count passes it and lost to dots before then. With limit 16, a cut sprite
    // stopping as the 14th and four more crossing give over_dots 1 + 2 = 3 and over_count 2.
    if (result != k_go_on) {
        std::uint64_t lost_count = result == k_refused ? 1 : 0;
        std::uint64_t lost_dots = (result == k_budget && cut) ? 1 : 0;
        auto tally = [&] {
            ls.count += 1;
            if (ls.count > ls.limit) lost_count += 1;
            else lost_dots += 1;
        };
        int host_from = stop_index + 1;
        if (stopped_in_chip) {
            host_from = 0;
            // link still holds the stopping entry's link, so the chain resumes right after it; the
            // host table then follows from entry 0.
            while (!(link == 0 || link >= list_size || visited >= list_size)) {
                int y, size;
                chip_entry(link, y, size, link);
                ++visited;
                if (crosses(ls, y, size)) tally();
            }
        }
        for (int k = host_from; k < s_m.host_sat_count; ++k) {
            const SprHostPiece& e = s_m.host_sat[k];
            if (crosses(ls, (e.y & ls.pmask) - ls.voffset, e.size)) tally();
        }
        // A stop that lost nothing (the budget reached exactly, no cut, nothing after it) adds no
        // drop line.
        if (lost_count || lost_dots) {
            s_m.stats.drop_lines += 1;
            s_m.stats.over_count += lost_count;
            s_m.stats.over_dots += lost_dots;
        }
    }

    s_m.stats.lines += 1;
    if (ls.masked) s_m.stats.masked_lines += 1;
    // The callback gets the finished line arrays and may change them before the mix reads them.
    if (s_m.host_sprites) {
        KVDPSpriteLayer layer{r, g.C, g.origin, s_spr_idx, s_spr_op, s_spr_hi};
        s_m.host_sprites(s_m.host_sprites_user, v, &layer);
    }
}

// ---- planes ----------------------------------------------------------------

// Plane pixel codes: bit 7 priority, bits 5-4 palette, bits 3-0 colour
// (0 transparent).
constexpr std::uint8_t k_plane_prio = 0x80;

struct PlaneGeom {
    std::uint32_t base; // name table base
    int width_cells;
    int rows_mask;      // plane height in pixel rows - 1
    int row_shift;
    int cell_h;
    int tile_size;
};

// Renders screen x in [x0, x1) of one plane into dst[x + E]. vcol holds the
// vertical scroll of each 2-cell column (index floor(x / 16) + 8); hscroll is
// the plane's horizontal scroll. Works in runs that share one name entry and
// one vertical scroll value: at most to the end of the tile column or of the
// 2-cell column, whichever comes first.
void render_plane(const KVDP* v, const PlaneGeom& pg, int r, int hscroll,
                  const std::uint16_t* vcol, int x0, int x1, int E, std::uint8_t* dst) {
    // The plane width in pixels minus one, as a wrap mask: with 64 cells and hscroll 8, screen x 0
    // shows plane column 504.
    const int cmask = 8 * pg.width_cells - 1;
    int x = x0;
    while (x < x1) {
        // The plane row is this 2-cell column's vertical scroll plus the line, wrapped to the
        // plane's height.
        const int q = (vcol[(x >> 4) + 8] + r) & pg.rows_mask;
        const int c = (x - hscroll) & cmask;
        const int col_end = ((x >> 4) + 1) * 16;
        // With c 5 and x 14, the tile column leaves 3 pixels and the 2-cell column 2, so the run
        // is 2.
        const int run = std::min({8 - (c & 7), col_end - x, x1 - x});
        // The name entry is 2 bytes at (cell row times width + cell column), wrapped to 64 KB.
        const std::uint32_t ea =
            (pg.base + static_cast<std::uint32_t>(((q >> pg.row_shift) * pg.width_cells + (c >> 3)) * 2)) &
            0xFFFF;
        const int entry = vram_word(v, ea);
        int py = q & (pg.cell_h - 1);
        // Entry bit 12 flips the pixel row; bit 11, at 1151, flips the column through an
        // exclusive-or with 7.
        if (entry & 0x1000) py ^= pg.cell_h - 1;
        // A pattern row is 4 bytes at a multiple of 4, so it never wraps.
        const std::uint8_t* row =
            v->vram + ((static_cast<std::uint32_t>(entry & 0x7FF) * pg.tile_size + py * 4) & 0xFFFF);
        // Entry bit 15 becomes code bit 7 (priority) and palette bits 14-13 become code bits 5-4.
        const std::uint8_t bits =
            static_cast<std::uint8_t>(((entry >> 8) & k_plane_prio) | (((entry >> 13) & 3) << 4));
        const int flip = (entry & 0x0800) ? 7 : 0;
        std::uint8_t* d = dst + x + E;
        int px = c & 7;
        for (int k = 0; k < run; ++k, ++px) {
            const int fx = px ^ flip;
            const std::uint8_t b = row[fx >> 1];
            d[k] = static_cast<std::uint8_t>(bits | ((fx & 1) ? (b & 0x0F) : (b >> 4)));
        }
        x += run;
    }
}

// Size code 1 gives 64 cells, 3 gives 128, and 0 or 2 gives 32.
inline int plane_cells(int bits) { return bits == 1 ? 64 : bits == 3 ? 128 : 32; }

// Mixing tables. winner[key], key = sprite present | sprite high << 1 |
// A opaque << 2 | A high << 3 | B opaque << 4 | B high << 5: bits 1-0 the
// winner (0 sprite, 1 plane A or window, 2 plane B, 3 backdrop), bit 2 set
// when the shadow/highlight base intensity is normal. sh_add[normal |
// shadow operator << 1 | highlight operator << 2]: the code offset.
struct MixTables {
    std::uint8_t winner[64];
    std::uint8_t sh_add[8];
};

// Order of precedence: high sprite, high A, high B, then low sprite, low A, low B, then backdrop;
// a high-priority winner gives normal intensity. Key 21 (low sprite, A and B all opaque) gives
// winner 0 with normal intensity clear.
constexpr MixTables make_mix_tables() {
    MixTables t{};
    for (int key = 0; key < 64; ++key) {
        const bool spr = key & 1, spr_hi = spr && (key & 2);
        const bool a = key & 4, a_hi = a && (key & 8);
        const bool b = key & 16, b_hi = b && (key & 32);
        int w, normal = 0;
        if (spr_hi) w = 0, normal = 1;
        else if (a_hi) w = 1, normal = 1;
        else if (b_hi) w = 2, normal = 1;
        else if (spr) w = 0;
        else if (a) w = 1;
        else if (b) w = 2;
        else w = 3;
        t.winner[key] = static_cast<std::uint8_t>(w | normal << 2);
    }
    for (int k = 0; k < 8; ++k) {
        const bool so = k & 2, ho = k & 4;
        int level = k & 1; // 0 shadowed, 1 normal, 2 highlighted
        // Both operators cancel to the base level, the shadow operator alone shadows, and the
        // highlight operator raises one level (shadowed to normal, normal to highlighted).
        if (so && ho) level = 1;
        else if (so) level = 0;
        else if (ho) level += 1;
        t.sh_add[k] = static_cast<std::uint8_t>(level == 0 ? k_kvdp_shadow : level == 2 ? k_kvdp_highlight : 0);
    }
    return t;
}

constexpr MixTables k_mix = make_mix_tables();

std::uint8_t s_plane_a[k_kvdp_max_width];
std::uint8_t s_plane_b[k_kvdp_max_width];

} // namespace

// ---- scanline renderer -----------------------------------------------------

int kvdp_reference_render_scanline(KVDP* vdp, int r, std::uint8_t* out) {
    const Layout g = layout_of(vdp);
    // The backdrop is register 7's palette and colour as one code, palette times 16 plus colour.
    const std::uint8_t backdrop = vdp->regs[7] & 0x3F;
    const std::uint8_t bar = s_m.ws_bar_black ? k_kvdp_black_bar : backdrop;
    const int right_bar = g.C - g.M - g.L;

    auto fill_bars = [&] {
        if (g.L >= 1) std::memset(out, bar, g.L);
        if (right_bar > 0) std::memset(out + g.L + g.M, bar, right_bar);
    };

    // With the display off, the middle is all backdrop and no sprite walk runs, so neither the
    // stats nor dot_overflow change.
    if (!(vdp->regs[1] & 0x40)) {
        fill_bars();
        std::memset(out + g.L, backdrop, g.M);
        return g.C;
    }

    // Geometry.
    const bool il = interlaced(vdp);
    const int row_shift = il ? 4 : 3;
    const int cell_h = il ? 16 : 8;
    const int tile_size = il ? 64 : 32;
    // The window and the horizontal scroll go by s, half of r in interlace, while the planes use r
    // with 16-line cells.
    const int s = il ? r >> 1 : r;
    const int wc = plane_cells(vdp->regs[16] & 3);
    const int hc = plane_cells((vdp->regs[16] >> 4) & 3);
    const int rows_mask = hc * cell_h - 1;
    const std::uint32_t base_a = (static_cast<std::uint32_t>(vdp->regs[2] & 0x38) << 10) & 0xFFFF;
    const std::uint32_t base_b = (static_cast<std::uint32_t>(vdp->regs[4]) << 13) & 0xFFFF;
    std::uint32_t base_w = (static_cast<std::uint32_t>(vdp->regs[3]) << 10) & 0xFFFF;
    // In 40-cell mode, bit 10 of the window base is dropped.
    if (h40(vdp)) base_w &= ~0x400u;
    const int win_cells = h40(vdp) ? 64 : 32;

    // Horizontal scroll; the table address wraps within VRAM.
    const std::uint32_t hs_base = static_cast<std::uint32_t>(vdp->regs[13]) * 1024;
    std::uint32_t hs_off = 0;
    switch (vdp->regs[11] & 3) {
    case 0: hs_off = 0; break;
    // Each scroll entry is 4 bytes, A then B; mode 2 takes one entry per 8 rows, modes 1 and 3 one
    // per row, mode 0 one for the screen.
    case 2: hs_off = static_cast<std::uint32_t>(s & ~7) * 4; break;
    default: hs_off = static_cast<std::uint32_t>(s) * 4; break;
    }
    const int h_a = vram_word(vdp, hs_base + hs_off) & 0x3FF;
    const int h_b = vram_word(vdp, hs_base + hs_off + 2) & 0x3FF;

    // Vertical scroll per 2-cell column, index floor(x / 16) + 8.
    const std::uint16_t vmask = il ? 0x7FF : 0x3FF;
    std::uint16_t vcol_a[k_vcol_count];
    std::uint16_t vcol_b[k_vcol_count];
    // With E 20 this is -2, and with E 0 it is 0; the columns from k_lo to k_hi cover every output
    // position.
    const int k_lo = (-g.E) >> 4;              // floor division
    const int k_hi = (g.W + g.E - 1) >> 4;
    if (!(vdp->regs[11] & 4)) {
        for (int k = k_lo; k <= k_hi; ++k) {
            vcol_a[k + 8] = vdp->vsram[0] & vmask;
            vcol_b[k + 8] = vdp->vsram[1] & vmask;
        }
    } else {
        // Columns outside the screen (W 320 gives last 19) take ws_vcol when set, and otherwise
        // the nearest edge column; each such column counts a lookup, and an unset one also counts
        // a fallback.
        const int last = g.W / 16 - 1;
        for (int k = k_lo; k <= k_hi; ++k) {
            int src = k;
            if (k < 0 || k > last) {
                s_m.stats.column_lookups += 1;
                if (s_m.ws_vcol_set[k - k_vcol_first]) {
                    vcol_a[k + 8] = s_m.ws_vcol[k - k_vcol_first][0] & vmask;
                    vcol_b[k + 8] = s_m.ws_vcol[k - k_vcol_first][1] & vmask;
                    continue;
                }
                s_m.stats.column_fallbacks += 1;
                src = k < 0 ? 0 : last;
            }
            vcol_a[k + 8] = vdp->vsram[2 * src] & vmask;
            vcol_b[k + 8] = vdp->vsram[2 * src + 1] & vmask;
        }
    }

    // Window: a range of screen x, or the whole screen on window rows.
    const int hw = (vdp->regs[17] & 31) * 16;
    const int vw = (vdp->regs[18] & 31) * 8;
    const bool win_line = (vdp->regs[18] & 0x80) ? s >= vw : s < vw;
    int wx0, wx1;
    if (win_line) {
        wx0 = 0;
        wx1 = g.W;
    } else if (vdp->regs[17] & 0x80) {
        wx0 = std::min(hw, g.W);
        wx1 = g.W;
    } else {
        wx0 = 0;
        wx1 = std::min(hw, g.W);
    }

    // Sprites first, then the planes.
    build_sprite_layer(vdp, r, g);

    const PlaneGeom pa{base_a, wc, rows_mask, row_shift, cell_h, tile_size};
    const PlaneGeom pb{base_b, wc, rows_mask, row_shift, cell_h, tile_size};
    const int xl = -g.E;
    const int xr = g.W + g.E;
    // Plane B covers screen x from -E to W + E, which is output index 0 to M in s_plane_b.
    render_plane(vdp, pb, r, h_b, vcol_b, xl, xr, g.E, s_plane_b);
    if (wx0 < wx1) {
        // The window has no scroll; plane A fills the parts of the line outside the window range,
        // including the extra columns.
        static const std::uint16_t zero_v[k_vcol_count] = {};
        const PlaneGeom pw{base_w, win_cells, rows_mask, row_shift, cell_h, tile_size};
        render_plane(vdp, pa, r, h_a, vcol_a, xl, wx0, g.E, s_plane_a);
        render_plane(vdp, pw, r, 0, zero_v, wx0, wx1, g.E, s_plane_a);
        render_plane(vdp, pa, r, h_a, vcol_a, wx1, xr, g.E, s_plane_a);
    } else {
        render_plane(vdp, pa, r, h_a, vcol_a, xl, xr, g.E, s_plane_a);
    }

    // Mixing.
    const bool sh = vdp->regs[12] & 8;
    std::uint8_t* o = out + g.L;
    const std::uint8_t* sop = s_spr_op + g.L;
    const std::uint8_t* shi = s_spr_hi + g.L;
    const std::uint8_t* sidx = s_spr_idx + g.L;
    const std::uint8_t* shad = s_spr_shadow_op + g.L;
    const std::uint8_t* hili = s_spr_hilite_op + g.L;
    for (int i = 0; i < g.M; ++i) {
        const std::uint8_t a = s_plane_a[i];
        const std::uint8_t b = s_plane_b[i];
        const int key = sop[i] | (shi[i] << 1) | (((a & 0x0F) != 0) << 2) | ((a >> 7) << 3) |
                        (((b & 0x0F) != 0) << 4) | ((b >> 7) << 5);
        const std::uint8_t w = k_mix.winner[key];
        const std::uint8_t cand[4] = {sidx[i], static_cast<std::uint8_t>(a & 0x3F),
                                      static_cast<std::uint8_t>(b & 0x3F), backdrop};
        std::uint8_t code = cand[w & 3];
        // With shadow/highlight on, every winner gets the offset except a winning sprite code
        // above 63, which is left as it is.
        if (sh && !((w & 3) == 0 && code > 63))
            code = static_cast<std::uint8_t>(code + k_mix.sh_add[(w >> 2) | (shad[i] << 1) | (hili[i] << 2)]);
        o[i] = code;
    }

    // The bars are filled after the mix, at the positions before L and from L + M on.
    fill_bars();
    return g.C;
}

// ---- comparison ------------------------------------------------------------

namespace {

struct FrameOut {
    std::vector<std::uint8_t> pixels; // rows x 512
    std::vector<int> widths;
    std::vector<std::uint8_t> overflow;
    KVDPStats stats;
};

// Renders on a heap copy, so the caller's KVDP is untouched and both renderers start from the same
// state, including dot_overflow, which carries from line to line; the stats are reset before and
// after, so each renderer's counts stand alone.
FrameOut render_frame(const KVDP& v, int first, int rows, int (*render)(KVDP*, int, std::uint8_t*)) {
    auto copy = std::make_unique<KVDP>(v);
    FrameOut f;
    f.pixels.assign(static_cast<std::size_t>(rows) * k_kvdp_max_width, 0);
    kvdp_reset_stats();
    for (int r = 0; r < rows; ++r) {
        // Rows are stored k_kvdp_max_width apart, whatever width the renderer returns.
        f.widths.push_back(render(copy.get(), first + r, f.pixels.data() + static_cast<std::size_t>(r) * k_kvdp_max_width));
        f.overflow.push_back(copy->dot_overflow);
    }
    kvdp_get_stats(&f.stats);
    kvdp_reset_stats();
    return f;
}

} // namespace

// Returns the first difference in row order (width, then pixels up to the reference's width, then
// the overflow flag), then the first differing statistic, or an empty string when all of them
// match.
std::string kvdp_compare_renderers(const KVDP& v, int first, int rows) {
    const FrameOut want = render_frame(v, first, rows, kvdp_reference_render_scanline);
    const FrameOut got = render_frame(v, first, rows, kvdp_render_scanline);
    char text[200];
    for (int r = 0; r < rows; ++r) {
        if (got.widths[r] != want.widths[r]) {
            std::snprintf(text, sizeof text, "row %d: width %d, reference %d", first + r, got.widths[r], want.widths[r]);
            return text;
        }
        const std::uint8_t* g = got.pixels.data() + static_cast<std::size_t>(r) * k_kvdp_max_width;
        const std::uint8_t* w = want.pixels.data() + static_cast<std::size_t>(r) * k_kvdp_max_width;
        for (int x = 0; x < want.widths[r]; ++x)
            if (g[x] != w[x]) {
                std::snprintf(text, sizeof text, "row %d x %d: code %d, reference %d", first + r, x, g[x], w[x]);
                return text;
            }
        if (got.overflow[r] != want.overflow[r]) {
            std::snprintf(text, sizeof text, "row %d: sprite overflow %d, reference %d", first + r, got.overflow[r],
                          want.overflow[r]);
            return text;
        }
    }
    const KVDPStats& a = got.stats;
    const KVDPStats& b = want.stats;
    const std::uint64_t ga[] = {a.lines, a.drop_lines, a.over_count, a.over_dots, a.masked_lines, a.host_drawn, a.column_lookups, a.column_fallbacks};
    const std::uint64_t gb[] = {b.lines, b.drop_lines, b.over_count, b.over_dots, b.masked_lines, b.host_drawn, b.column_lookups, b.column_fallbacks};
    static const char* const names[] = {"lines", "drop_lines", "over_count", "over_dots", "masked_lines", "host_drawn", "column_lookups", "column_fallbacks"};
    for (int k = 0; k < 8; ++k)
        if (ga[k] != gb[k]) {
            std::snprintf(text, sizeof text, "statistics %s: %llu, reference %llu", names[k],
                          static_cast<unsigned long long>(ga[k]), static_cast<unsigned long long>(gb[k]));
            return text;
        }
    return "";
}
