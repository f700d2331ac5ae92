// Video chip model: memories, sprite walk and scanline renderer (mode 5).
//
// The renderer works a tile row at a time: each pattern row is decoded into
// eight one-byte lanes (mirrored for a flip), sprites are drawn a cell at a
// time with lane masks, and the priority mix runs sixteen pixels at a time.
// tests/support/kvdp_reference.cpp keeps the plain per-pixel form that it
// is compared with.
#include "machine/kestron_vdp.h"
#include "machine/kestron_vdp_module.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include <emmintrin.h>

namespace {

// ---- module-level settings -------------------------------------------------

constexpr int k_vcol_first = k_kvdp_vcol_first;
constexpr int k_vcol_count = k_kvdp_vcol_count;

KVDPModule s_m;

// ---- line arrays, one entry per output position -----------------------------

// Each has room for the priority mix's sixteen-byte reads past the line.
// s_spr_op doubles as the "already drawn" mark of the sprite walk: the first
// sprite to put an opaque pixel somewhere keeps it.
std::uint8_t s_spr_op[k_kvdp_max_width + 16];
std::uint8_t s_spr_idx[k_kvdp_max_width + 16];
std::uint8_t s_spr_hi[k_kvdp_max_width + 16];
std::uint8_t s_spr_shadow_op[k_kvdp_max_width + 16];
std::uint8_t s_spr_hilite_op[k_kvdp_max_width + 16];

// The span of positions the last line put sprite marks (s_spr_op and the
// operator arrays) on; the next line clears only that. idx and hi are read
// only where op is set.
int s_marks_lo = 0;
int s_marks_hi = 0;

inline void mark_written(int lo, int hi) {
    s_marks_lo = std::min(s_marks_lo, lo);
    s_marks_hi = std::max(s_marks_hi, hi);
}

inline void clear_sprite_marks() {
    if (s_marks_lo < s_marks_hi) {
        const std::size_t n = static_cast<std::size_t>(s_marks_hi - s_marks_lo);
        std::memset(s_spr_op + s_marks_lo, 0, n);
        std::memset(s_spr_shadow_op + s_marks_lo, 0, n);
        std::memset(s_spr_hilite_op + s_marks_lo, 0, n);
    }
    s_marks_lo = k_kvdp_max_width;
    s_marks_hi = 0;
}

// ---- pattern rows, eight pixels at a time ----------------------------------

using U8x16 = std::uint8_t __attribute__((vector_size(16)));

inline U8x16 load16(const std::uint8_t* p) {
    U8x16 v;
    std::memcpy(&v, p, 16);
    return v;
}


// Eight one-byte lanes hold the eight pixels of a pattern row, the leftmost
// pixel in the lowest byte.
static_assert(std::endian::native == std::endian::little);
constexpr std::uint64_t k_lanes = 0x0101010101010101ull;

inline std::uint64_t load8(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

inline void store8(std::uint8_t* p, std::uint64_t w) { std::memcpy(p, &w, 8); }

// The four bytes of a pattern row (two pixels a byte, high nibble first)
// spread into eight colour lanes; mirrored when flip.
inline std::uint64_t decode_row(const std::uint8_t* row, bool flip) {
    std::uint32_t w;
    std::memcpy(&w, row, 4); // byte k (pixels 2k, 2k + 1) in bits 8k..8k+7
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i v = _mm_cvtsi32_si128(static_cast<int>(w));
    const __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 4), nibble);
    const __m128i lo = _mm_and_si128(v, nibble);
    const std::uint64_t x = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpacklo_epi8(hi, lo)));
    return flip ? __builtin_bswap64(x) : x;
}

// 0xFF in each lane whose value (at most $7F) is not zero, else 0.
inline std::uint64_t nonzero_lanes(std::uint64_t x) {
    const std::uint64_t top = ((x + 0x7F * k_lanes) | x) & (0x80 * k_lanes);
    return (top >> 7) * 0xFF;
}

inline bool h40(const KVDP* v) { return v->regs[12] & 1; }
inline bool interlaced(const KVDP* v) { return (v->regs[12] & 6) == 6; }

inline int clamped_extra(const KVDP* v) {
    int lim = h40(v) ? 96 : 128;
    return std::clamp(s_m.ws_extra, 0, lim);
}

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
    bool masked;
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
    ls.count += 1;
    if (ls.limits && ls.count > ls.limit) return k_refused;

    const int w = ((size >> 2) & 3) + 1;
    const int h = (size & 3) + 1;
    const int sx = x - 128 + ls.origin;

    if ((x & 0x1FF) == 0) {
        if (ls.seen_nonzero) ls.masked = true;
    } else {
        ls.seen_nonzero = true;
    }

    int n = 8 * w;
    const int prev = ls.dots;
    ls.dots += 8 * w;
    if (ls.limits && ls.dots > ls.budget) {
        n = std::max(ls.budget - prev, 0) & ~7;
        *cut = n < 8 * w;
    }

    if (!(sx + 8 * w < 1 || sx >= ls.C || ls.masked)) {
        int ry = ls.r - y;
        if (attr & 0x1000) ry = (y + h * ls.cell_h - 1) - ls.r;
        const int tile_row = ry >> ls.row_shift;
        const int py = ry & (ls.cell_h - 1);
        const bool hflip = attr & 0x0800;
        const int pal = (attr >> 13) & 3;
        const std::uint8_t hi = static_cast<std::uint8_t>((attr >> 15) & 1);
        const int base_tile = attr & 0x7FF;
        const bool ops = ls.sh && pal == 3;
        const std::uint64_t pal_lanes = static_cast<std::uint64_t>(pal * 16) * k_lanes;
        const std::uint64_t hi_lanes = hi * k_lanes;
        const int C = ls.C;
        const std::uint32_t tile_size = static_cast<std::uint32_t>(ls.tile_size);
        const std::uint8_t* vram = v->vram;
        mark_written(std::max(sx, 0), std::min(sx + n, C));
        // n is a whole number of cells; screen cell k shows sprite column
        // k, or w - 1 - k mirrored.
        for (int k = 0; k < n / 8; ++k) {
            const int p0 = sx + 8 * k;
            if (p0 + 8 <= 0) continue;
            if (p0 >= C) break;
            const int col = hflip ? w - 1 - k : k;
            const std::uint32_t tile = static_cast<std::uint32_t>((base_tile + tile_row + col * h) & 0x7FF);
            const std::uint8_t* row = vram + ((tile * tile_size + static_cast<std::uint32_t>(py) * 4) & 0xFFFF);
            const std::uint64_t c = decode_row(row, hflip);
            if (c == 0) continue;
            if (p0 < 0 || p0 + 8 > C) {
                // A cell across an edge of the line: pixel by pixel.
                for (int i = std::max(0, -p0); i < 8 && p0 + i < C; ++i) {
                    const int p = p0 + i;
                    const int colour = static_cast<int>(c >> (8 * i)) & 0x0F;
                    if (colour == 0 || s_spr_op[p]) continue;
                    if (ops && colour == 14) {
                        s_spr_hilite_op[p] = 1;
                    } else if (ops && colour == 15) {
                        s_spr_shadow_op[p] = 1;
                    } else {
                        s_spr_op[p] = 1;
                        s_spr_idx[p] = static_cast<std::uint8_t>(pal * 16 + colour);
                        s_spr_hi[p] = hi;
                    }
                }
                continue;
            }
            const std::uint64_t drawn = load8(s_spr_op + p0);
            std::uint64_t take = nonzero_lanes(c) & ~(drawn * 0xFF);
            if (ops) {
                const std::uint64_t h14 = ~nonzero_lanes(c ^ 14 * k_lanes) & take;
                const std::uint64_t s15 = ~nonzero_lanes(c ^ 15 * k_lanes) & take;
                if (h14) store8(s_spr_hilite_op + p0, load8(s_spr_hilite_op + p0) | (h14 & k_lanes));
                if (s15) store8(s_spr_shadow_op + p0, load8(s_spr_shadow_op + p0) | (s15 & k_lanes));
                take &= ~(h14 | s15);
            }
            if (take == 0) continue;
            store8(s_spr_op + p0, drawn | (take & k_lanes));
            store8(s_spr_idx + p0, (load8(s_spr_idx + p0) & ~take) | ((c | pal_lanes) & take));
            store8(s_spr_hi + p0, (load8(s_spr_hi + p0) & ~take) | (hi_lanes & take));
        }
    }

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

// The chip's sprite list in walk order: from entry 0 along the links
// until a link of 0 or past the list, or the list's size of entries. Kept
// from line to line and walked again only when a link in the table cache
// changed (the walk is a chain of dependent reads; comparing the links is
// not).
struct ChipOrder {
    std::uint8_t links[640]; // the table cache with all but the link bytes masked off
    int list_size = 0;
    std::uint8_t index[80];
    int count = 0;
};
ChipOrder s_order;

const ChipOrder& chip_order(const KVDP* v, int list_size) {
    const U8x16 link_bytes = {0, 0, 0, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0, 0, 0, 0};
    U8x16 diff = {};
    for (int k = 0; k < list_size * 8; k += 16) diff |= (load16(v->sat_cache + k) & link_bytes) ^ load16(s_order.links + k);
    std::uint64_t any[2];
    std::memcpy(any, &diff, 16);
    if (s_order.list_size == list_size && (any[0] | any[1]) == 0) return s_order;
    s_order.list_size = list_size;
    for (int k = 0; k < list_size * 8; k += 16) {
        const U8x16 m = load16(v->sat_cache + k) & link_bytes;
        std::memcpy(s_order.links + k, &m, 16);
    }
    s_order.count = 0;
    int i = 0;
    for (;;) {
        s_order.index[s_order.count++] = static_cast<std::uint8_t>(i);
        const int link = s_order.links[8 * i + 3];
        if (link == 0 || link >= list_size || s_order.count >= list_size) break;
        i = link;
    }
    return s_order;
}

// Builds the line's sprite layer (chip list, then the host table, then the
// host callback) and counts what the limits cost.
void build_sprite_layer(KVDP* v, int r, const Layout& g) {
    clear_sprite_marks();

    const bool il = interlaced(v);
    SpriteLine ls;
    ls.r = r;
    ls.C = g.C;
    ls.origin = g.origin;
    ls.limit = h40(v) ? 20 : 16;
    ls.budget = s_m.ws_authentic_budget ? g.W : g.C;
    ls.count = 0;
    ls.dots = 0;
    ls.masked = false;
    ls.seen_nonzero = v->dot_overflow != 0;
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
    auto chip_entry = [&](int i, int& y, int& size) {
        const std::uint8_t* e = v->sat_cache + 8 * i;
        y = ((e[0] << 8 | e[1]) & ls.pmask) - ls.voffset;
        size = e[2];
    };
    const ChipOrder& order = chip_order(v, list_size);

    int result = k_go_on;
    bool cut = false;
    bool stopped_in_chip = false;
    int stop_index = 0; // chip entry or host entry that stopped the walk
    int pos = 0;        // position in the walk order
    for (; pos < order.count; ++pos) {
        const int i = order.index[pos];
        int y, size;
        chip_entry(i, y, size);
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
    }

    if (result == k_go_on) {
        for (int k = 0; k < s_m.host_sat_count; ++k) {
            const SprHostPiece& e = s_m.host_sat[k];
            const int y = (e.y & ls.pmask) - ls.voffset;
            if (!crosses(ls, y, e.size)) continue;
            result = sprite_draw_one(v, ls, y, e.size, e.attr, e.x & 0x3FF, true, &cut);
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
            for (int p = pos + 1; p < order.count; ++p) {
                int y, size;
                chip_entry(order.index[p], y, size);
                if (crosses(ls, y, size)) tally();
            }
        }
        for (int k = host_from; k < s_m.host_sat_count; ++k) {
            const SprHostPiece& e = s_m.host_sat[k];
            if (crosses(ls, (e.y & ls.pmask) - ls.voffset, e.size)) tally();
        }
        if (lost_count || lost_dots) {
            s_m.stats.drop_lines += 1;
            s_m.stats.over_count += lost_count;
            s_m.stats.over_dots += lost_dots;
        }
    }

    s_m.stats.lines += 1;
    if (ls.masked) s_m.stats.masked_lines += 1;
    if (s_m.host_sprites) {
        KVDPSpriteLayer layer{r, g.C, g.origin, s_spr_idx, s_spr_op, s_spr_hi};
        mark_written(0, g.C);
        s_m.host_sprites(s_m.host_sprites_user, v, &layer);
    }
}

// ---- planes ----------------------------------------------------------------

// Plane pixel codes: bit 7 priority, bits 5-4 palette, bits 3-0 colour
// (0 transparent).

struct PlaneGeom {
    std::uint32_t base; // name table base
    int width_cells;
    int rows_mask;      // plane height in pixel rows - 1
    int row_shift;
    int cell_h;
    int tile_size;
};

// Priority and palette of a name entry (its top three bits) on every lane.
// They go on transparent pixels too: the mix ignores them where the colour
// is 0.
constexpr std::uint64_t k_entry_bits[8] = {
    0x00 * k_lanes, 0x10 * k_lanes, 0x20 * k_lanes, 0x30 * k_lanes,
    0x80 * k_lanes, 0x90 * k_lanes, 0xA0 * k_lanes, 0xB0 * k_lanes,
};

// Renders screen x in [x0, x1) of one plane's pattern row q into dst[x]
// (dst already offset by the extra columns), a tile row at a time. Each
// store is eight bytes wide: it may run up to seven bytes past x1, which
// the next span (or the buffer's slack) takes.

inline void plane_span(const std::uint8_t* vram, const PlaneGeom pg, int q, int hscroll, int x0, int x1,
                       std::uint8_t* dst) {
    const int cmask = 8 * pg.width_cells - 1;
    const std::uint32_t row_base =
        pg.base + static_cast<std::uint32_t>((q >> pg.row_shift) * pg.width_cells * 2);
    const int py = q & (pg.cell_h - 1);
    const int flip_y = pg.cell_h - 1;
    const std::uint32_t tile_size = static_cast<std::uint32_t>(pg.tile_size);
    // One tile row: the name entry of cell c >> 3 (an even address, so its
    // two bytes never wrap apart) and its pattern row, a multiple of 4
    // bytes in, so the row never wraps either.
    auto tile_row = [&](int c) {
        const std::uint8_t* e = vram + ((row_base + static_cast<std::uint32_t>(c >> 3) * 2) & 0xFFFF);
        const int entry = e[0] << 8 | e[1];
        const int fy = (entry & 0x1000) ? py ^ flip_y : py;
        const std::uint8_t* row =
            vram + ((static_cast<std::uint32_t>(entry & 0x7FF) * tile_size + static_cast<std::uint32_t>(fy) * 4) & 0xFFFF);
        return decode_row(row, entry & 0x0800) | k_entry_bits[entry >> 13];
    };
    int c = (x0 - hscroll) & cmask;
    int x = x0;
    // The first tile from its scrolled-in pixel, then whole tiles.
    const int skip = c & 7;
    store8(dst + x, tile_row(c) >> (8 * skip));
    x += 8 - skip;
    c = (c + 8 - skip) & cmask;
    for (; x < x1; x += 8, c = (c + 8) & cmask) store8(dst + x, tile_row(c));
}

// Renders screen x in [x0, x1) of one plane into dst[x + E]. vcol holds the
// vertical scroll of each 2-cell column (index floor(x / 16) + 8), all the
// same when uniform; hscroll is the plane's horizontal scroll.
void render_plane(const KVDP* v, const PlaneGeom pg, int r, int hscroll, const std::uint16_t* vcol,
                  bool uniform, int x0, int x1, int E, std::uint8_t* dst) {
    if (x0 >= x1) return;
    const std::uint8_t* vram = v->vram;
    if (uniform) {
        plane_span(vram, pg, (vcol[(x0 >> 4) + 8] + r) & pg.rows_mask, hscroll, x0, x1, dst + E);
        return;
    }
    int x = x0;
    while (x < x1) {
        const int col_end = std::min(((x >> 4) + 1) * 16, x1);
        plane_span(vram, pg, (vcol[(x >> 4) + 8] + r) & pg.rows_mask, hscroll, x, col_end, dst + E);
        x = col_end;
    }
}

inline int plane_cells(int bits) { return bits == 1 ? 64 : bits == 3 ? 128 : 32; }

// The priority mix of one line: the sprite layer over planes A (or the
// window) and B over the backdrop, high-priority pixels first; with
// shadow/highlight, the base intensity (normal where a high-priority pixel
// won) changed by the sprite operators. Sixteen pixels at a time, each lane
// a select on masks (0xFF true, 0 false).
inline U8x16 lanes_if(U8x16 m, U8x16 yes, U8x16 no) { return (m & yes) | (~m & no); }

template <bool SH>
inline U8x16 mix16(const std::uint8_t* pa, const std::uint8_t* pb, const std::uint8_t* sop,
                   const std::uint8_t* shi, const std::uint8_t* sidx, const std::uint8_t* shad,
                   const std::uint8_t* hili, U8x16 backdrop) {
    const U8x16 a = load16(pa), b = load16(pb), sc = load16(sidx);
    const U8x16 s_on = reinterpret_cast<U8x16>(load16(sop) != 0);
    const U8x16 a_on = reinterpret_cast<U8x16>((a & 0x0F) != 0);
    const U8x16 b_on = reinterpret_cast<U8x16>((b & 0x0F) != 0);
    const U8x16 s_hi = s_on & reinterpret_cast<U8x16>(load16(shi) != 0);
    const U8x16 a_hi = a_on & reinterpret_cast<U8x16>((a & 0x80) != 0);
    const U8x16 b_hi = b_on & reinterpret_cast<U8x16>((b & 0x80) != 0);
    const U8x16 ac = a & 0x3F, bc = b & 0x3F;
    U8x16 code = backdrop;
    code = lanes_if(b_on, bc, code);
    code = lanes_if(a_on, ac, code);
    code = lanes_if(s_on, sc, code);
    code = lanes_if(b_hi, bc, code);
    code = lanes_if(a_hi, ac, code);
    code = lanes_if(s_hi, sc, code);
    if constexpr (SH) {
        const U8x16 plane_hi = a_hi | b_hi;
        const U8x16 normal = s_hi | plane_hi;
        const U8x16 sprite_won = s_hi | (s_on & ~plane_hi);
        const U8x16 so = reinterpret_cast<U8x16>(load16(shad) != 0);
        const U8x16 ho = reinterpret_cast<U8x16>(load16(hili) != 0);
        // Operators: both keep the base normal, shadow alone shadows,
        // highlight alone lifts the base one step. A sprite code past 63
        // (a host pixel already shaded) stays as it is.
        U8x16 add = ~normal & k_kvdp_shadow;
        add = lanes_if(ho, normal & k_kvdp_highlight, add);
        add = lanes_if(so, ~ho & k_kvdp_shadow, add);
        add &= ~(sprite_won & reinterpret_cast<U8x16>(sc > 63));
        code += add;
    }
    return code;
}

// The line arrays are read sixteen bytes at a time: every one has room past
// its last entry, and the last partial group goes out through a buffer.
template <bool SH>
void mix_line(std::uint8_t* o, const std::uint8_t* pa, const std::uint8_t* pb, const std::uint8_t* sop,
              const std::uint8_t* shi, const std::uint8_t* sidx, const std::uint8_t* shad,
              const std::uint8_t* hili, int n, std::uint8_t backdrop) {
    const U8x16 bd = U8x16{} + backdrop;
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const U8x16 c = mix16<SH>(pa + i, pb + i, sop + i, shi + i, sidx + i, shad + i, hili + i, bd);
        std::memcpy(o + i, &c, 16);
    }
    if (i < n) {
        const U8x16 c = mix16<SH>(pa + i, pb + i, sop + i, shi + i, sidx + i, shad + i, hili + i, bd);
        std::memcpy(o + i, &c, static_cast<std::size_t>(n - i));
    }
}

// Plane lines, with room for the last eight-byte store of a span and for
// the mix's last group.
std::uint8_t s_plane_a[k_kvdp_max_width + 16];
std::uint8_t s_plane_b[k_kvdp_max_width + 16];

} // namespace

KVDPModule& kvdp_module() { return s_m; }

// ---- registers, memories and geometry --------------------------------------

void kvdp_init(KVDP* vdp) {
    std::memset(vdp, 0, sizeof *vdp);
    vdp->regs[15] = 2;
}

void kvdp_store_vram_word(KVDP* vdp, std::uint32_t address, std::uint16_t word) {
    // At an even address the high byte goes to a; at an odd one the bytes
    // are swapped. Either way a gets the high byte and a ^ 1 the low byte.
    const std::uint32_t a = address & 0xFFFF;
    const std::uint8_t hi = static_cast<std::uint8_t>(word >> 8);
    const std::uint8_t lo = static_cast<std::uint8_t>(word);
    vdp->vram[a] = hi;
    vdp->vram[a ^ 1] = lo;
    kvdp_sat_byte(vdp, a, hi);
    kvdp_sat_byte(vdp, a ^ 1, lo);
}

void kvdp_sat_byte(KVDP* vdp, std::uint32_t address, std::uint8_t byte) {
    const std::uint32_t a = address & 0xFFFF;
    const std::uint32_t sel = (vdp->regs[5] ^ (a >> 9));
    if (h40(vdp)) {
        if ((sel & 0x7E) == 0) vdp->sat_cache[a & 0x3FF] = byte;
    } else {
        if ((sel & 0x7F) == 0) vdp->sat_cache[a & 0x1FF] = byte;
    }
}

void kvdp_store_cram(KVDP* vdp, std::uint32_t address, std::uint16_t word) {
    const int index = static_cast<int>((address >> 1) & 63);
    const std::uint16_t value = word & 0x0EEE;
    vdp->cram[index] = value;
    if (vdp->cram_hook) vdp->cram_hook(vdp->cram_hook_user, index, value);
}

void kvdp_store_vsram(KVDP* vdp, std::uint32_t address, std::uint16_t word) {
    const std::uint32_t a = address & 0xFFFF;
    if (a >= 80) return;
    vdp->vsram[a >> 1] = word & 0x07FF;
}

int kvdp_screen_width(const KVDP* vdp) { return h40(vdp) ? 320 : 256; }

int kvdp_interlace_double(const KVDP* vdp) { return interlaced(vdp) ? 1 : 0; }

int kvdp_output_height(const KVDP* vdp) {
    const int h = (vdp->regs[1] & 8) ? 240 : 224;
    return interlaced(vdp) ? 2 * h : h;
}

int kvdp_active_width(const KVDP* vdp) { return layout_of(vdp).C; }

// ---- wide-view settings ----------------------------------------------------

void kvdp_set_ws_extra(int columns) { s_m.ws_extra = columns; }

void kvdp_set_ws_canvas(int width) { s_m.ws_canvas_w = std::clamp(width, 0, k_kvdp_max_width); }

void kvdp_set_ws_bar_black(int on) { s_m.ws_bar_black = on ? 1 : 0; }

int kvdp_set_ws_vscroll_column(int column, std::uint16_t a, std::uint16_t b) {
    const int k = column - k_vcol_first;
    if (k < 0 || k >= k_vcol_count) return 0;
    s_m.ws_vcol[k][0] = a & 0x07FF;
    s_m.ws_vcol[k][1] = b & 0x07FF;
    s_m.ws_vcol_set[k] = 1;
    return 1;
}

void kvdp_clear_ws_vscroll_column(int column) {
    const int k = column - k_vcol_first;
    if (k >= 0 && k < k_vcol_count) s_m.ws_vcol_set[k] = 0;
}

void kvdp_clear_ws_vscroll_columns() { std::memset(s_m.ws_vcol_set, 0, sizeof s_m.ws_vcol_set); }

// ---- sprite settings and statistics ----------------------------------------

void kvdp_set_unlimited_sprites(int on) { s_m.unlimited_sprites = on ? 1 : 0; }

void kvdp_set_ws_authentic_sprite_budget(int on) { s_m.ws_authentic_budget = on ? 1 : 0; }

int kvdp_set_host_sat(const SprHostPiece* entries, int n) {
    if (n > 256) return 0;
    if (n < 0 || (n > 0 && !entries)) n = 0;
    if (n > 0) std::memcpy(s_m.host_sat, entries, sizeof(SprHostPiece) * n);
    s_m.host_sat_count = n;
    return 1;
}

int kvdp_host_sat_count() { return s_m.host_sat_count; }

void kvdp_set_host_sprites(KVDPHostSpritesFn callback, void* user) {
    s_m.host_sprites = callback;
    s_m.host_sprites_user = callback ? user : nullptr;
}

void kvdp_get_stats(KVDPStats* out) { *out = s_m.stats; }

void kvdp_reset_stats() { s_m.stats = KVDPStats{}; }

// ---- scanline renderer -----------------------------------------------------

int kvdp_render_scanline(KVDP* vdp, int r, std::uint8_t* out) {
    const Layout g = layout_of(vdp);
    const std::uint8_t backdrop = vdp->regs[7] & 0x3F;
    const std::uint8_t bar = s_m.ws_bar_black ? k_kvdp_black_bar : backdrop;
    const int right_bar = g.C - g.M - g.L;

    auto fill_bars = [&] {
        if (g.L >= 1) std::memset(out, bar, g.L);
        if (right_bar > 0) std::memset(out + g.L + g.M, bar, right_bar);
    };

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
    const int s = il ? r >> 1 : r;
    const int wc = plane_cells(vdp->regs[16] & 3);
    const int hc = plane_cells((vdp->regs[16] >> 4) & 3);
    const int rows_mask = hc * cell_h - 1;
    const std::uint32_t base_a = (static_cast<std::uint32_t>(vdp->regs[2] & 0x38) << 10) & 0xFFFF;
    const std::uint32_t base_b = (static_cast<std::uint32_t>(vdp->regs[4]) << 13) & 0xFFFF;
    std::uint32_t base_w = (static_cast<std::uint32_t>(vdp->regs[3]) << 10) & 0xFFFF;
    if (h40(vdp)) base_w &= ~0x400u;
    const int win_cells = h40(vdp) ? 64 : 32;

    // Horizontal scroll; the table address wraps within VRAM.
    const std::uint32_t hs_base = static_cast<std::uint32_t>(vdp->regs[13]) * 1024;
    std::uint32_t hs_off = 0;
    switch (vdp->regs[11] & 3) {
    case 0: hs_off = 0; break;
    case 2: hs_off = static_cast<std::uint32_t>(s & ~7) * 4; break;
    default: hs_off = static_cast<std::uint32_t>(s) * 4; break;
    }
    const int h_a = vram_word(vdp, hs_base + hs_off) & 0x3FF;
    const int h_b = vram_word(vdp, hs_base + hs_off + 2) & 0x3FF;

    // Vertical scroll per 2-cell column, index floor(x / 16) + 8.
    const std::uint16_t vmask = il ? 0x7FF : 0x3FF;
    std::uint16_t vcol_a[k_vcol_count];
    std::uint16_t vcol_b[k_vcol_count];
    const int k_lo = (-g.E) >> 4;              // floor division
    const int k_hi = (g.W + g.E - 1) >> 4;
    if (!(vdp->regs[11] & 4)) {
        for (int k = k_lo; k <= k_hi; ++k) {
            vcol_a[k + 8] = vdp->vsram[0] & vmask;
            vcol_b[k + 8] = vdp->vsram[1] & vmask;
        }
    } else {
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

    const bool uniform = !(vdp->regs[11] & 4);
    const PlaneGeom pa{base_a, wc, rows_mask, row_shift, cell_h, tile_size};
    const PlaneGeom pb{base_b, wc, rows_mask, row_shift, cell_h, tile_size};
    const int xl = -g.E;
    const int xr = g.W + g.E;
    render_plane(vdp, pb, r, h_b, vcol_b, uniform, xl, xr, g.E, s_plane_b);
    if (wx0 < wx1) {
        static const std::uint16_t zero_v[k_vcol_count] = {};
        const PlaneGeom pw{base_w, win_cells, rows_mask, row_shift, cell_h, tile_size};
        render_plane(vdp, pa, r, h_a, vcol_a, uniform, xl, wx0, g.E, s_plane_a);
        render_plane(vdp, pw, r, 0, zero_v, true, wx0, wx1, g.E, s_plane_a);
        render_plane(vdp, pa, r, h_a, vcol_a, uniform, wx1, xr, g.E, s_plane_a);
    } else {
        render_plane(vdp, pa, r, h_a, vcol_a, uniform, xl, xr, g.E, s_plane_a);
    }

    // Mixing.
    const int L = g.L;
    if (vdp->regs[12] & 8)
        mix_line<true>(out + L, s_plane_a, s_plane_b, s_spr_op + L, s_spr_hi + L, s_spr_idx + L,
                       s_spr_shadow_op + L, s_spr_hilite_op + L, g.M, backdrop);
    else
        mix_line<false>(out + L, s_plane_a, s_plane_b, s_spr_op + L, s_spr_hi + L, s_spr_idx + L,
                        s_spr_shadow_op + L, s_spr_hilite_op + L, g.M, backdrop);

    fill_bars();
    return g.C;
}
