// The terrain checks of a wide gameplay frame with margins: what the margins
// show against the level map, blank margins beside a drawn picture, the
// street replica and its fire lines against their own models, and bars
// shown where the level's content would fill the canvas.
#include <algorithm>
#include <cstring>
#include <vector>

#include "enhance/enh_report.h"
#include "enhance/spr_host.h"
#include "enhance/ws_changes.h"
#include "enhance/ws_check.h"
#include "enhance/ws_street.h"
#include "enhance/ws_view.h"
#include "machine/machine.h"

namespace ws {

namespace {

// Only when this switch reads exactly "1" does check_plane also mark the cells under the game's
// own columns 0..319, instead of jumping from x = 0 to 320.
EnvSwitch s_check_all("VQ_WS_CHECK_ALL");

// Per plane cell (row-major, up to 128 x 128): 1 seen on a line whose scroll
// agrees with the layer, 2 on a line whose scroll is apart from it.
std::uint8_t s_seen[128][128];
// Canvas pixels under palette-3 sprites (the shadow and highlight operators).
std::uint8_t s_st_op[224][512];

// Reads a big-endian word from video memory. Both byte addresses wrap at 64 KiB, so a word at
// $FFFF takes its low byte from address 0.
std::uint16_t vram16(std::uint32_t a)
{
    const std::uint8_t* v = g_machine.vdp.vram;
    return std::uint16_t(v[a & 0xFFFF] << 8 | v[(a + 1) & 0xFFFF]);
}

// The remainder with the divisor's sign (a non-negative result).
int wrap(int value, int modulus) { return ((value % modulus) + modulus) % modulus; }

// The level map's name-table word for a cell at (c, r) relative to the
// layer's own cell.
std::uint16_t map_word(const Layer& L, const Planes& p, int c, int r)
{
    // On planes taller than 32 rows, the bottom 8 rows count as rows above the layer's own row.
    // With 64 rows, for example, r = 60 becomes -4.
    const int r2 = (r >= p.rows - 8 && p.rows > 32) ? r - p.rows : r;
    // Cells are 8 pixels wide, two to each 16-pixel block, so the map's cell column wraps at twice
    // the map width. With map_w 20, col 19 and c 3: wrap(41, 40) = 1.
    const int mc = wrap(c + 2 * L.col, 2 * L.map_w);
    const int mr = wrap(r2 + 2 * L.row, 2 * L.map_h);
    // The block map's byte offset is the block row times the stride, plus 2 per block column. It
    // is cut to a signed word and sign-extended when added.
    const std::int16_t offset = std::int16_t((mr / 2) * L.stride + 2 * (mc / 2));
    // The block-map entry is itself a signed word offset into the blocks table.
    const std::int16_t b = std::int16_t(m16(L.block_map + std::uint32_t(std::int32_t(offset))));
    // Each block holds two longs: the top cell pair at +0 and the bottom pair at +4. The pair's
    // high word is the left cell and its low word the right cell.
    const std::uint32_t pair = m32(L.blocks + 4u * unsigned(mr & 1) + std::uint32_t(std::int32_t(b))) + L.tile_base;
    return (mc & 1) ? std::uint16_t(pair) : std::uint16_t(pair >> 16);
}

// Steps 8 pixels at a time through the margins. A step is an error when planes A and B are both
// blank there while that side's edge column (x 0 or 319) is not blank on both planes. When the
// replica paints, plane B's word comes from the replica.
void nothing_drawn(int xs, int xe)
{
    const Planes& p = s_planes;
    EnhWsCounters& w = g_enh.ws;
    const bool street = s_st.active && s_st.paint;
    // Vertical scroll word 1, low 11 bits, passed to street_bword as v.
    const int vb = g_machine.vdp.vsram[1] & 0x7FF;
    auto blank = [](std::uint16_t cell) { return cell == k_blank_cell; };
    for (int line = 0; line < 224; ++line) {
        const bool left = !(blank(cell_at(p, 0, 0, line)) && blank(cell_at(p, 1, 0, line)));
        const bool right = !(blank(cell_at(p, 0, 319, line)) && blank(cell_at(p, 1, 319, line)));
        const int hb = hscroll_word(p, 1, line);
        // The game's own 320 pixels are jumped over. With xs -40 and xe 360, x runs -40..-8, then
        // 0 jumps to 320, then 328..352; if xe is 320 or less, the loop stops instead.
        for (int x = xs; x < xe; x += 8) {
            if (x >= 0 && x <= 319) {
                if (xe <= 320) break;
                x = 320;
            }
            w.terrain_checks += 1;
            const std::uint16_t a = cell_at(p, 0, x, line);
            std::uint16_t b;
            if (street) {
                int side = 0, px = 0, py = 0;
                b = street_bword(g_machine.vdp.vram, std::uint32_t(p.base_b), hb, vb, x, line, &side, &px, &py, 0);
            } else {
                b = cell_at(p, 1, x, line);
            }
            if (!blank(a) || !blank(b) || !(x < 0 ? left : right)) continue;
            w.terrain_errors += 1;
            // The message shows plane B's name-table word even when the replica supplied b.
            note_error(s_first_terrain, "nothing drawn at x %d line %d (planes A %04X B %04X)", x, line,
                       unsigned(a), unsigned(cell_at(p, 1, x, line)));
        }
    }
}

// Each mismatching fire line counts in both the fire and the terrain counters. The clamp keeps the
// line count inside values[80].
void fire_check()
{
    EnhFireCounters& f = g_enh.fire;
    f.frames += 1;
    if (s_fire.clamped) f.continued += 1;
    const int lines = std::clamp(int(s_fire.lines), 0, 80);
    for (int line = 0; line < lines; ++line) {
        f.lines += 1;
        const int h = hscroll_word(s_planes, 0, line);
        const int m = s_fire.values[line];
        // The comparison is modulo 1024, so a model value out of range still agrees. For example,
        // h 1000 and m -24 give 1024 & 0x3FF = 0.
        if (((h - m) & 0x3FF) == 0) continue;
        f.errors += 1;
        g_enh.ws.terrain_errors += 1;
        note_error(s_first_fire, "frame %llu line %d: plane A scroll %d, the fire's %d (%s)",
                   static_cast<unsigned long long>(s_frame), line, h, m & 0x3FF,
                   s_fire.clamped ? "past the cut" : "the game's");
        note_error(s_first_terrain, "fire line %d: plane A scroll %d, the model %d", line, h, m & 0x3FF);
    }
}

void street_lines()
{
    EnhStreetCounters& st = g_enh.street;
    st.frames += 1;
    for (int line = 0; line < 224; ++line) {
        const int h = hscroll_word(s_planes, 1, line);
        // The facade value is taken as signed before the same modulo-1024 comparison as the fire
        // lines.
        const int r = std::int16_t(s_st.facade[line]);
        if (((h - r) & 0x3FF) == 0) continue;
        st.errors += 1;
        g_enh.ws.terrain_errors += 1;
        note_error(s_first_street, "line %d: plane B scroll %d, the street's replica %d", line, h, r);
        note_error(s_first_terrain, "street line %d: plane B scroll %d, the replica %d", line, h, r);
    }
}

// Marks a sprite's box in the operator map when its palette line is 3.
void mark_operator(std::uint16_t yword, std::uint8_t size, std::uint16_t attributes, std::uint16_t xword)
{
    // The palette line is attribute bits 13-14.
    if (((attributes >> 13) & 3) != 3) return;
    // Sprite coordinates are 9-bit with a 128 offset; x is moved into canvas columns by view.x0.
    const int top = (yword & 0x1FF) - 128, left = g_ws_view.x0 + (xword & 0x1FF) - 128;
    // The low two size bits are the height in cells less one, and the next two the width. Size 6
    // gives h 24, w 16.
    const int h = 8 * ((size & 3) + 1), w = 8 * (((size >> 2) & 3) + 1);
    // Clipping to 224 lines and 512 columns; a box wholly off the canvas leaves an empty range and
    // marks nothing.
    const int y0 = std::max(top, 0), y1 = std::min(top + h, 224);
    const int x0 = std::max(left, 0), x1 = std::min(left + w, 512);
    for (int y = y0; y < y1; ++y)
        if (x1 > x0) std::memset(&s_st_op[y][x0], 1, std::size_t(x1 - x0));
}

void street_pixels()
{
    int stride = 0, width = 0, height = 0;
    const std::uint32_t* fb = nm_framebuffer(&stride, &width, &height);
    const std::uint32_t* palette = nm_palette();
    const bool shadow = s_st.shadow != 0;
    // The operator map is rebuilt each frame from both the sprite table and the host-drawn pieces.
    if (shadow) {
        std::memset(s_st_op, 0, sizeof s_st_op);
        walk_table([](const Entry& e) { mark_operator(e.yword, e.size, e.attributes, e.xword); });
        const SprHostPiece* drawn = nullptr;
        const int n = spr_host_drawn(&drawn);
        for (int i = 0; i < n; ++i) mark_operator(drawn[i].y, drawn[i].size, drawn[i].attr, drawn[i].x);
    }
    EnhStreetCounters& st = g_enh.street;
    const WsView& view = g_ws_view;
    const std::uint8_t* vram = g_machine.vdp.vram;
    // The margins' game x: when the view's span reaches past 0, left of 0 and
    // from 320 on (320 itself always), else the span whole.
    const int xs = view.shift - view.margin, xe = view.shift + view.margin + 320;
    const bool skip = xs <= 0 && xe > 0;
    // With shift 0 and margin 40, the spans are {-40,0} and {320,360}. With shift -40, they are
    // {-80,0} and {320,321}. With xs above 0, the first span is whole and the second empty.
    const int spans[2][2] = {{xs, skip ? 0 : xe}, {skip ? 320 : xe, skip ? std::max(xe, 321) : xe}};
    StreetPixel pixels[512];
    for (int line = 0; line < height && line < 224; ++line) {
        // Lines under the fire count take plane A's scroll from the fire model rather than the
        // scroll table.
        const int hA = s_fire.active && line < s_fire.lines ? s_fire.values[line] & 0x3FF : hscroll_word(s_planes, 0, line);
        const int hB = hscroll_word(s_planes, 1, line);
        const std::uint32_t* row = fb + std::ptrdiff_t(line) * stride;
        for (const auto& span : spans) {
            // Only the canvas columns 0..511 inside the framebuffer's width.
            const int x0 = std::max(span[0], -view.x0), x1 = std::min({span[1], 512 - view.x0, width - view.x0});
            if (x1 <= x0) continue;
            const std::uint8_t* sprite = s_st_sprite[line];
            const std::uint8_t* op = s_st_op[line];
            // A pixel is skipped when the live render had a sprite there or, in shadow mode, a
            // palette-3 operator covers it.
            auto under_sprite = [&](int x) { return sprite[view.x0 + x] || (shadow && op[view.x0 + x]); };
            // Runs of pixels no sprite covers, each checked against the
            // replica's row.
            for (int x = x0; x < x1;) {
                if (under_sprite(x)) {
                    st.sprite_pixels += 1;
                    ++x;
                    continue;
                }
                const int from = x;
                // A run of uncovered pixels goes to street_row in one call; the run never exceeds
                // 512, so it fits pixels.
                int end = x + 1;
                while (end < x1 && !under_sprite(end)) ++end;
                street_row(vram, hA, hB, line, 0, from, end, pixels);
                for (; x < end; ++x) {
                    const int cx = view.x0 + x;
                    const StreetPixel& px = pixels[x - from];
                    // In shadow mode, a low-priority replica pixel is expected in its shadowed
                    // colour, 64 entries on. For example, colour 17 with priority 0 uses index 81.
                    const int index = px.colour + (shadow && px.priority == 0 ? 64 : 0);
                    st.pixels += 1;
                    g_enh.ws.terrain_checks += 1;
                    // "Folded" counts pixels taken from the facade period to the left or right.
                    if (px.side != 0) st.folded += 1;
                    const std::uint32_t expected = palette[index & 0xFF];
                    if (row[cx] == expected) continue;
                    st.errors += 1;
                    g_enh.ws.terrain_errors += 1;
                    note_error(s_first_street, "x %d line %d: %08X, the street's %08X (CRAM %d%s)", x, line,
                               unsigned(row[cx]), unsigned(expected), int(px.colour),
                               px.side < 0 ? ", folded left" : px.side > 0 ? ", folded right" : "");
                    note_error(s_first_terrain, "street x %d line %d: %08X, the model's %08X", x, line,
                               unsigned(row[cx]), unsigned(expected));
                }
            }
        }
    }
}

}  // namespace

// The first pass marks each plane cell seen in the span with 1 or 2. The second pass, run only
// when the layer is valid and on this plane, compares each marked cell's video word with the level
// map's word. Otherwise the function returns after filling s_seen.
void check_plane(const Layer& L, int plane, int margin, int shift, int bar_left, int bar_right)
{
    const Planes& p = s_planes;
    std::memset(s_seen, 0, sizeof s_seen);
    const int cols = std::clamp(int(p.cols), 1, 128), rows = std::clamp(int(p.rows), 1, 128);
    // The masks W-1 and H-1 rely on plane sizes being powers of two.
    const int W = 8 * cols, H = 8 * rows;
    const bool applies = L.valid == 1 && L.plane == plane;
    int o = 0;
    if (applies) {
        const int B = 16 * L.map_w;
        // o is the plane pixel offset the layer's position implies. A line agrees when o + h is a
        // multiple of W. For example, with map_w 64, x 300, col 18 and plane_col 4: 12 + 32 = 44.
        o = (wrap(L.x - 16 * L.col, B) + 8 * int(L.plane_col)) & (W - 1);
    }
    const int xs = shift - margin + bar_left, xe = shift + margin + 320 - bar_right;
    const bool all = s_check_all.is_one();
    // Each column's vertical scroll, the same on every line.
    static std::vector<int> vscroll;
    // The static vector is reused across calls; an empty span leaves it at size 0.
    vscroll.assign(std::size_t(std::max(xe - xs, 0)), 0);
    for (int x = xs; x < xe; ++x) vscroll[std::size_t(x - xs)] = vscroll_at(p, plane, x);
    std::uint64_t agreeing = 0, apart = 0;
    for (int line = 0; line < 224; ++line) {
        const int h = hscroll_word(p, plane, line);
        const std::uint8_t mark = applies && ((o + h) & (W - 1)) != 0 ? 2 : 1;
        (mark == 1 ? agreeing : apart) += 1;
        for (int x = xs; x < xe; ++x) {
            if (x == 0 && !all) x = 320;
            if (x >= xe) break;
            const int v = vscroll[std::size_t(x - xs)];
            // Row is taken from line plus the column's vertical scroll, and column from x minus
            // the horizontal scroll. Both are wrapped to the plane, then divided by 8.
            s_seen[((line + v) & (H - 1)) >> 3][((x - h) & (W - 1)) >> 3] |= mark;
        }
    }
    if (!applies) return;

    EnhWsCounters& w = g_enh.ws;
    w.streamed_frames += 1;
    w.streamed_lines += agreeing;
    w.streamed_lines_apart += apart;
    // Twice a signed word from work RAM at $FFEDDC; it bounds r for cells seen only apart.
    const int D = 2 * std::int16_t(m16(0xFFEDDC));
    const std::uint32_t base = std::uint32_t(plane ? p.base_b : p.base_a);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < cols; ++column) {
            const std::uint8_t seen = s_seen[row][column];
            if (seen == 0) continue;
            // c and r are taken relative to the layer's own plane cell, wrapped to the plane size.
            int c = (column - int(L.plane_col)) & (cols - 1);
            const int r = (row - int(L.plane_row)) & (rows - 1);
            // A cell seen only where the plane scrolls apart from the layer
            // is the layer's only in the streamed columns and drawn rows.
            if (seen == 2 && !(((c >= 44 && c <= 53) || c >= cols - 10) && r < D)) continue;
            w.terrain_checks += 1;
            const std::uint16_t V = vram16(base + 2u * unsigned(row * cols + column));
            if (c >= cols - 10) {
                // The last ten columns become negative for map_word: with 64 columns, c 58 becomes
                // -6.
                c -= cols;
                w.streamed_cells_left += 1;
            } else if (c > 43) {
                w.streamed_cells_right += 1;
            }
            const std::uint16_t expected = map_word(L, p, c, r);
            if (V == expected) continue;
            w.terrain_errors += 1;
            note_error(s_first_terrain, "plane %c cell (%d,%d) vram %04X %s %04X", 'A' + plane, column, row,
                       unsigned(V), "map", unsigned(expected));
        }
    }
}

void terrain_checks()
{
    const WsView& v = g_ws_view;
    // One layer snapshot is shared by both plane checks.
    const Layer L = layer_now(s_planes);
    check_plane(L, 0, v.margin, v.shift, v.bar_left, v.bar_right);
    check_plane(L, 1, v.margin, v.shift, v.bar_left, v.bar_right);
    nothing_drawn(v.shift - v.margin + v.bar_left, v.shift + v.margin + 320 - v.bar_right);
    if (s_st.active == 1) {
        if (s_fire.active == 1) fire_check();
        street_lines();
        street_pixels();
    }
    // A frame counts when it has bars although the level's reach covers the full canvas width, 400
    // pixels with margin 40.
    if ((v.bar_left != 0 || v.bar_right != 0) && s_rx_r - s_rx_l >= 2 * v.margin + 320) g_enh.ws.bars_unneeded += 1;
}

}  // namespace ws
