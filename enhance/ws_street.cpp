/*
 * Builds a per-frame replica of plane B's street facade so that the wide view's margins can show
 * the facade's neighbouring periods, then paints it into each line's sprite layer. street_now runs
 * once a frame: it checks game memory and the plane layout, gets the facade's line positions at
 * five positions through facade_lines, derives per-line limits and offsets, and reads the four
 * sign panels' name-table places, art and states, which StreetSaved carries across frames.
 * street_fire derives per-line values for 80 - e lines and, when they are clamped, rewrites plane
 * A's scroll words through pw16. ws_street_line keeps each line's sprite opacity and, when
 * painting is on, renders the margin spans through street_row, which joins plane A with the folded
 * plane B built by fold, bword_at and plane_pixels. street_set_aside and street_put_back save and
 * restore s_st as a whole.
 */
#include "enhance/ws_street.h"

#include <algorithm>
#include <cstring>

#include "enhance/enh_report.h"
#include "machine/machine.h"
#include "runtime/settings.h"

namespace ws {

std::uint8_t s_st_sprite[224][512];
std::uint64_t s_st_painted = 0;
StreetReplica s_st{};
FireLines s_fire{};

namespace {

EnvSwitch s_plant_street("VQ_WS_PLANT_STREET");
EnvSwitch s_plant_fire("VQ_WS_PLANT_FIRE");

constexpr std::uint32_t k_panels = 0x015CF4;
constexpr std::uint32_t k_sine = 0x059B22;
constexpr std::int32_t k_period = 0x1680000;  // 360 pixels of facade position

StreetReplica s_aside{};

// The signed top half of a 16.16 fixed value, that is, its whole part.
std::int16_t high(std::uint32_t v) { return std::int16_t(v >> 16); }

std::uint16_t vram16(const std::uint8_t* vram, std::uint32_t a)
{
    return std::uint16_t(vram[a & 0xFFFF] << 8 | vram[(a + 1) & 0xFFFF]);
}

}  // namespace

// The quotient truncated toward zero when it fits 16 bits, otherwise the dividend's low 16 bits.
// For example divs(0x100000, 14112) is 74, and divs(0x7FFFFFFF, 1) gives 0xFFFF, read as -1. Every
// caller here passes a nonzero constant divisor.
std::int16_t divs(std::int32_t value, std::int32_t divisor)
{
    const std::int32_t q = value / divisor;
    if (q >= -32768 && q <= 32767) return std::int16_t(q);
    return std::int16_t(value & 0xFFFF);
}

bool facade_lines(unsigned position, int e, std::int16_t* out)
{
    // The unsigned cast rejects negative e as well as e above 88; out is left untouched in that
    // case.
    if (unsigned(e) > 88) return false;
    const std::int32_t P = std::int32_t(position);
    const std::uint32_t k1 = std::uint32_t(16 * divs(P, 14112)), k2 = std::uint32_t(16 * divs(P, 5280)),
                        k3 = std::uint32_t(16 * divs(P, 7200)), k4 = std::uint32_t(16 * divs(P, 6480));
    const int n = 88 - e;
    std::uint32_t a = std::uint32_t(P) - 0xAF8000u - std::uint32_t(e) * k1;
    for (int i = 0; i < n; ++i) out[i] = high(a - std::uint32_t(i) * k1);
    a -= std::uint32_t(n) * k1;
    for (int j = 0; j < 16; ++j) out[n + j] = high(a + std::uint32_t(j) * k2);
    for (int j = 0; j < 8; ++j) out[n + 16 + j] = high(a + 15 * k2 - std::uint32_t(j) * k3);
    // -k1 cut to 16 bits and then sign-extended, so t equals -k1 only while k1 fits in 16 bits.
    const std::uint32_t t = std::uint32_t(std::int32_t(std::int16_t(std::uint16_t(0u - k1))));
    const std::uint32_t b0 = a + 24 * t;
    std::uint32_t b = b0;
    for (int i = n + 24; i < n + 88; ++i) {
        if (i < 224) out[i] = high(b);
        b -= k1;
    }
    std::uint32_t c = b0 - 64 * k1;
    for (int i = n + 88; i < 224; ++i) {
        out[i] = high(c);
        c += k4;
    }
    return true;
}

// Leaves s_st inactive and clears saved->valid when the game memory or the plane layout does not
// match. If facade_lines fails, it returns with s_st inactive and saved unchanged.
void street_now(const Planes& planes, int margin, StreetSaved* saved)
{
    s_st.active = 0;
    s_st.paint = 0;
    if (margin == 0 || m16(0xFFF602) != 0x1100 || m16(0xFFE55A) != 12 || planes.cols != 128 || planes.rows != 32 ||
        planes.hmode != 3 || planes.vcol != 0) {
        saved->valid = 0;
        return;
    }
    const std::uint32_t F = m32(0xFFF50A);
    const int e = std::int16_t(m16(0xFFDFF4));
    static std::int16_t L[5][224];
    // The facade's lines at the current position, one period ahead and one period behind. The last
    // two positions are fixed and give the left and right limits.
    const std::uint32_t at[5] = {F, F + std::uint32_t(k_period), F - std::uint32_t(k_period), 0xB40000u, 0xFF4C0001u};
    for (int k = 0; k < 5; ++k)
        if (!facade_lines(at[k], e, L[k])) return;
    for (int y = 0; y < 224; ++y) {
        // The left limit is never below 0 and the right limit never above 672. Each offset moves a
        // plane x folded past a limit onto the same facade point in the neighbouring period.
        s_st.left_limit[y] = std::int16_t(std::max(-L[3][y], 0));
        s_st.right_limit[y] = std::int16_t(std::min(320 - L[4][y], 672));
        s_st.left_offset[y] = std::uint16_t(L[0][y] - L[2][y]);
        s_st.right_offset[y] = std::uint16_t(L[0][y] - L[1][y]);
        s_st.facade[y] = std::uint16_t(L[0][y]);
    }
    const std::uint32_t art_base = m32(0xFFF502) & 0xFFFFFF;
    for (int w = 0; w < 4; ++w) {
        const std::uint32_t rec = k_panels + 16u * unsigned(w);
        const std::uint32_t command = m32(rec);
        // The VDP write command's split address: bits 16 to 29 hold address bits 0 to 13, and bits
        // 0 to 1 hold bits 14 to 15.
        const std::uint32_t address = ((command >> 16) & 0x3FFF) | ((command & 3) << 14);
        // A word index from plane B's base. With 128 columns, base_b + 0x206 gives cell 259, which
        // is column 3, row 2.
        const std::uint32_t cell = ((address - std::uint32_t(planes.base_b)) >> 1) & 0x7FFF;
        s_st.panel_col[w] = std::int32_t(cell % unsigned(planes.cols));
        s_st.panel_row[w] = std::int32_t(cell / unsigned(planes.cols));
        s_st.panel_art[w][0] = art_base + m32(rec + 4);
        s_st.panel_art[w][1] = art_base + m32(rec + 12);
    }
    const std::int16_t counter = std::int16_t(m16(0xFFF50E));
    std::uint8_t cur[4];
    for (int i = 0; i < 4; ++i) cur[i] = m8(0xFFF4FE + unsigned(i));
    // Panel states from the frame before stay in older only when the counter moved on by exactly
    // one. They are kept when the counter has not changed and cleared after any other jump or on
    // the first call.
    if (saved->valid == 0) {
        saved->valid = 1;
        std::memset(saved->older, 0, 4);
    } else if (counter == std::int16_t(saved->counter + 1)) {
        std::memcpy(saved->older, saved->last, 4);
    } else if (counter != saved->counter) {
        std::memset(saved->older, 0, 4);
    }
    saved->counter = counter;
    std::memcpy(saved->last, cur, 4);
    const std::uint8_t left[4] = {saved->older[0], saved->older[1], cur[0], cur[1]};
    const std::uint8_t right[4] = {cur[2], cur[3], 0, 0};
    std::memcpy(s_st.state_left, left, 4);
    std::memcpy(s_st.state_right, right, 4);
    // Register 12's bit 3, the shadow/highlight mode; when set, raised replica pixels are shaded
    // in ws_street_line.
    s_st.shadow = (g_machine.vdp.regs[12] >> 3) & 1;
    s_st.active = 1;
    // A street switch value of 1 turns painting off. Values from 2 up become the nudge in
    // ws_street_line.
    s_st.paint = s_plant_street.decimal() != 1;
}

void street_fire(const Planes& planes, int margin, StreetSaved* saved)
{
    s_fire.active = 0;
    if (!s_st.active || planes.hmode != 3) {
        saved->fire_valid = 0;
        return;
    }
    const std::uint16_t now = m16(0xFFF4F8);
    // The base comes from the previous call's reading, so it lags one frame. The first call uses
    // the current reading.
    const std::uint16_t Y = saved->fire_valid ? saved->fire_base : now;
    saved->fire_base = now;
    saved->fire_valid = 1;
    const std::uint8_t running = m8(0xFFF518);
    const int e = std::int16_t(m16(0xFFDFF4));
    // fire_base is already updated when this returns early, and s_fire stays inactive.
    if ((running != 1 && running != 0xFF) || e >= 80 || e < 0) return;
    const std::int32_t D = std::int32_t(m32(0xFFF512) - m32(0xFFF506));
    const std::uint32_t step =
        std::uint32_t(std::int32_t(std::int16_t(m16(k_sine + (m16(0xFFF510) & 0x3FE)))) - 0x2000);
    std::uint32_t V = std::uint32_t(D) + 0x8000u - std::uint32_t(1280 * divs(D, 14112));
    V += std::uint32_t(Y) << 16;
    const int lines = 80 - e;
    // The last line gets V and the first gets V + (lines - 1) x step, all in 16.16 fixed point.
    for (int i = 0; i < lines; ++i) s_fire.values[i] = high(V + std::uint32_t(lines - 1 - i) * step);
    s_fire.lines = lines;
    s_fire.clamped = D < -0x9FFFFF;
    s_fire.active = 1;
    if (!s_fire.clamped) return;
    const bool write = s_plant_fire.decimal() != 1;
    for (int i = 0; i < lines; ++i) {
        // The difference is taken in 16 bits so that wrapping values compare correctly. With a
        // margin of 32, no value falls more than 144 below Y.
        const int rel = std::max<int>(std::int16_t(s_fire.values[i] - Y), -112 - margin);
        s_fire.values[i] = std::int16_t(Y + rel);
        if (write) {
            const std::uint32_t a = std::uint32_t(planes.hscroll + 4 * i);
            const std::uint16_t old = vram16(g_machine.vdp.vram, a);
            // Plane A's word of line i's scroll entry. Its top six bits are kept. pw16 journals
            // the word, so the game's value comes back after the frame.
            pw16(a, std::uint16_t((old & 0xFC00) | (std::uint16_t(s_fire.values[i]) & 0x3FF)));
        }
    }
}

void street_off()
{
    s_st.active = 0;
    s_st.paint = 0;
    s_fire.active = 0;
}

bool street_active() { return s_st.active != 0; }

namespace {

// The facade fold of game x on a line for plane B's scroll n (the low ten
// bits of -h, past 767 taken as negative): the side of the facade period it
// falls in and its plane x.
int fold(int n, int x, int line, int nudge, int* side)
{
    // Lines outside 0 to 223 are never folded and report side 0.
    const int f = x + n;
    *side = 0;
    if (line < 0 || line >= 224) return f;
    if (f < s_st.left_limit[line]) {
        *side = -1;
        return f + nudge + std::int16_t(s_st.left_offset[line]);
    }
    if (f >= s_st.right_limit[line]) {
        *side = 1;
        return f + std::int16_t(s_st.right_offset[line]) - nudge;
    }
    return f;
}

int fold_scroll(int h)
{
    // For example, h = 16 gives 1008, taken as -16, and h = 300 gives 724, kept as it is.
    const int n = (-h) & 0x3FF;
    return n >= 768 ? n - 1024 : n;
}

// The plane B name-table word the replica shows at cell (row, col) on a side
// of the facade period: a sign panel's picture word, else the plane's own.
std::uint16_t bword_at(const std::uint8_t* vram, std::uint32_t base_b, int side, int row, int col)
{
    // A panel covers 7 rows by 12 columns from its top-left cell. Bit 3 of the side's state picks
    // its second picture. Art rows are 108 words apart, and each even/odd column pair is read as
    // one long.
    if (side != 0) {
        for (int w = 0; w < 4; ++w) {
            const int r = row - s_st.panel_row[w], c = col - s_st.panel_col[w];
            if (r < 0 || r > 6 || c < 0 || c > 11) continue;
            const std::uint8_t state = side < 0 ? s_st.state_left[w] : s_st.state_right[w];
            const std::uint32_t art = s_st.panel_art[w][(state & 8) ? 1 : 0];
            const std::uint32_t pair = m32(art + 2u * unsigned(108 * r + (c & ~1))) + 0x23122312u;
            return (c & 1) ? std::uint16_t(pair) : std::uint16_t(pair >> 16);
        }
    }
    // Rows are 256 bytes apart, 128 columns of two bytes, the layout street_now requires.
    return vram16(vram, base_b + 256u * unsigned(row) + 2u * unsigned(col));
}

// A plane's pixels of game x from x0 up to x1 into out, one byte each:
// priority << 6 | palette << 4 | colour; out has room for 8 bytes past x1.
// Game x shows plane x (x + d) & $3FF on the cell row py of the name-table
// word word(column).
template <class Word>
void plane_pixels(const std::uint8_t* vram, int x0, int x1, int d, int py, Word word, std::uint8_t* out)
{
    for (int x = x0; x < x1;) {
        const int u = (x + d) & 0x3FF, k = u & 7;
        const std::uint16_t w = word(u >> 3);
        // Bit 12 flips the cell vertically, bit 11 horizontally, bit 15 is the priority and bits
        // 13 to 14 the palette.
        const int y = (w & 0x1000) ? 7 - py : py;
        // At most $7FF x 32 + 28 + 3 = $FFFF: inside video memory.
        const std::uint8_t* row = vram + unsigned(w & 0x7FF) * 32 + unsigned(y) * 4;
        const std::uint64_t top = std::uint64_t((w >> 15) << 6 | ((w >> 13) & 3) << 4) * 0x0101010101010101ull;
        // The row's eight colours, the first shown in the low byte.
        std::uint64_t cell = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint64_t b = row[i];
            // Each byte holds two pixels with the high nibble first; this puts the first pixel in
            // the low byte, so a byte swap mirrors the row.
            cell |= ((b >> 4) | (b & 15) << 8) << (16 * i);
        }
        if (w & 0x800) cell = __builtin_bswap64(cell);
        // Shifting by k drops the cell's first k pixels. With d = 5 and x0 = 0, u is 5, three
        // pixels are used, and the next pass starts cell-aligned at x = 3.
        cell = (cell | top) >> (8 * k);
        // Eight bytes stored whatever the run's length: out has room past x1.
        std::memcpy(out + (x - x0), &cell, 8);
        // Steps to the next cell boundary or to x1, whichever comes first.
        x += std::min(8 - k, x1 - x);
    }
}

}  // namespace

std::uint16_t street_bword(const std::uint8_t* vram, std::uint32_t base_b, int h, int v, int x, int line,
                           int* side, int* px, int* py, int nudge)
{
    const int plane_x = fold(fold_scroll(h), x, line, nudge, side);
    *px = plane_x & 0x3FF;
    *py = (v + line) & 0xFF;
    return bword_at(vram, base_b, *side, *py >> 3, *px >> 3);
}

void street_row(const std::uint8_t* vram, int hA, int hB, int line, int nudge, int x0, int x1, StreetPixel* out)
{
    if (x1 <= x0) return;
    const Planes& p = s_planes;
    const std::uint16_t* vs = g_machine.vdp.vsram;
    const int vA = vs[0] & 0x7FF, vB = vs[1] & 0x7FF;
    const std::uint32_t base_b = std::uint32_t(p.base_b);
    const int yA = vA + line, yB = vB + line;
    const std::uint32_t row_a = std::uint32_t(p.base_a) + 256u * unsigned((yA >> 3) & 31);
    const std::uint32_t row_o = base_b + 256u * unsigned((yB >> 3) & 31);
    const int row_b = (yB & 0xFF) >> 3;
    std::uint8_t a[512 + 8], b[512 + 8], o[512 + 8];
    // Works in chunks of 512 pixels, which is what the three buffers of 512 + 8 bytes hold.
    for (int s0 = x0; s0 < x1; s0 += 512) {
        const int s1 = std::min(x1, s0 + 512);
        StreetPixel* q = out + (s0 - x0);
        plane_pixels(vram, s0, s1, -hA, yA & 7, [&](int col) { return vram16(vram, row_a + 2u * unsigned(col)); }, a);
        plane_pixels(vram, s0, s1, -hB, yB & 7, [&](int col) { return vram16(vram, row_o + 2u * unsigned(col)); }, o);
        // The replica's plane B: the facade period's left part, its own and
        // its right part, each a run of plane x.
        const int n = fold_scroll(hB);
        int cut_l = s0, cut_r = s0;
        if (line >= 0 && line < 224) {
            // The same limits that fold applies, moved into game x. Using max keeps cut_r from
            // falling before cut_l.
            const int lo = s_st.left_limit[line] - n, hi = std::max<int>(s_st.left_limit[line], s_st.right_limit[line]) - n;
            cut_l = std::clamp(lo, s0, s1);
            cut_r = std::clamp(hi, cut_l, s1);
        } else {
            cut_l = s0;
            cut_r = s1;
        }
        struct Run {
            int from, to, side, d;
        };
        const Run runs[3] = {
            {s0, cut_l, -1, n + nudge + (line >= 0 && line < 224 ? std::int16_t(s_st.left_offset[line]) : 0)},
            {cut_l, cut_r, 0, n},
            {cut_r, s1, 1, n - nudge + (line >= 0 && line < 224 ? std::int16_t(s_st.right_offset[line]) : 0)},
        };
        for (const Run& r : runs) {
            if (r.to <= r.from) continue;
            plane_pixels(vram, r.from, r.to, r.d, yB & 7,
                         [&](int col) { return bword_at(vram, base_b, r.side, row_b, col); }, b + (r.from - s0));
            for (int x = r.from; x < r.to; ++x) q[x - s0].side = r.side;
        }
        const std::uint8_t backdrop = std::uint8_t(g_machine.vdp.regs[7] & 0x3F);
        // Plane A over the replica's plane B unless B alone is high, the
        // backdrop where both are clear.
        for (int i = 0; i < s1 - s0; ++i) {
            const unsigned pa = a[i], pb = b[i], po = o[i];
            const unsigned a_op = (pa & 15) != 0, b_op = (pb & 15) != 0, a_hi = pa >> 6, b_hi = pb >> 6;
            // Plane B wins only when it is opaque, and either A is clear or B is high while A is
            // low. For example, A opaque low with B opaque high shows B, but A opaque high with B
            // opaque high shows A.
            const unsigned take_b = b_op & ((a_op ^ 1) | (b_hi & (a_hi ^ 1)));
            StreetPixel& e = q[i];
            e.colour = std::uint8_t(take_b ? pb & 63 : a_op ? pa & 63 : backdrop);
            e.priority = std::uint8_t(take_b ? b_hi : a_op & a_hi);
            // The unfolded plane B pixel is kept so that ws_street_line can raise a replica pixel
            // over it.
            e.own_colour = std::uint8_t(po & 63);
            e.own_opaque = (po & 15) != 0;
            e.own_priority = std::uint8_t(po >> 6);
        }
    }
}

void street_set_aside() { s_aside = s_st; }

void street_put_back() { s_st = s_aside; }

}  // namespace ws

using namespace ws;

void ws_street_line(const std::uint8_t* vram, KVDPSpriteLayer* layer)
{
    const int line = layer->line;
    if (!g_opt.widescreen || g_ws_view.margin == 0 || !s_st.active || line < 0 || line >= 224) return;
    const int width = std::clamp(layer->width, 0, 512);
    // Copied before painting, so s_st_sprite holds only the game's own sprite opacity.
    if (vram == g_machine.vdp.vram) std::memcpy(s_st_sprite[line], layer->op, std::size_t(width));
    if (!s_st.paint) return;
    const std::uint32_t entry = std::uint32_t(s_planes.hscroll + 4 * line);
    const int hA = vram16(vram, entry) & 0x3FF, hB = vram16(vram, entry + 2) & 0x3FF;
    const long plant = s_plant_street.decimal();
    // Switch values from 2 to 4096 become the nudge; anything else gives 0.
    const int nudge = plant >= 2 ? int(std::min(plant, 4096L)) : 0;
    // The margins (the canvas outside the game's own 320 pixels) where they
    // fold into the facade's neighbouring periods: canvas x below the left
    // limit's and from the right limit's on.
    const int x0 = layer->origin - g_ws_view.shift;
    // Subtracting the origin puts the limits in canvas x, since game x is canvas x minus origin.
    const int n = fold_scroll(hB) - layer->origin;
    const int left = s_st.left_limit[line] - n, right = std::max(s_st.left_limit[line], s_st.right_limit[line]) - n;
    // Four spans: each margin's part below the left limit and its part from the right limit on.
    // The game's own 320 pixels and the unfolded middle are never painted.
    const int spans[4][2] = {{0, std::min({x0, width, left})},
                             {std::max(0, right), std::min(x0, width)},
                             {std::max(x0 + 320, 0), std::min(width, left)},
                             {std::max({x0 + 320, 0, right}), width}};
    StreetPixel row[512];
    for (const auto& span : spans) {
        if (span[1] <= span[0]) continue;
        street_row(vram, hA, hB, line, nudge, span[0] - layer->origin, span[1] - layer->origin, row);
        for (int i = span[0]; i < span[1]; ++i) {
            // A pixel the sprite layer already shows is kept, and so is a replica pixel of the
            // middle run.
            if (layer->op[i]) continue;
            const StreetPixel& px = row[i - span[0]];
            if (px.side == 0) continue;
            // A low replica pixel over the game's own high plane B pixel
            // takes its priority (and the shadow, in that mode).
            const int raised = (px.priority == 0) & (px.own_opaque != 0) & (px.own_priority != 0);
            // In shadow mode, a raised pixel's index goes up by 64.
            layer->idx[i] = std::uint8_t(px.colour + (s_st.shadow ? 64 * raised : 0));
            layer->op[i] = 1;
            layer->hi[i] = std::uint8_t(px.priority | raised);
            s_st_painted += 1;
        }
    }
}
