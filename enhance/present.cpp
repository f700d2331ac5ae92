// In-between pictures: the latest captured frame rendered again with its
// matched sprites and its scroll moved back toward the frame before, lines
// with nothing moved copied from the finished frame.
#include "enhance/present.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "enhance/enh_check.h"
#include "enhance/enh_report.h"
#include "enhance/hf_capture.h"
#include "enhance/spr_host.h"
#include "enhance/ws_changes.h"
#include "machine/machine.h"

namespace {

// The video state each in-between picture is rendered from, copied from the capture's frame start
// and then changed line by line.
KVDP s_work;
SprHostPiece s_host_work[k_hf_host_max];
// One rendered scanline's colour indices, turned into pixels through the line's palette.
std::uint8_t s_idx[k_kvdp_max_width];
std::vector<std::uint32_t> s_check;
// Lines a moved sprite covered before or after its move; these are always rendered, never copied.
std::uint8_t s_dirty[k_hf_lines];

struct VdKeyed {
    std::int32_t key;
    std::uint32_t index;
};
std::vector<VdKeyed> s_vd_order;

// Gameplay sprites left in place, by class; each draw adds to them.
std::uint64_t s_spr_unowned = 0, s_spr_new = 0, s_spr_snap = 0;
std::uint64_t s_self_frames = 0, s_self_bad = 0, s_skip_frames = 0, s_skip_bad = 0;
// -1 until HF_SELFTEST has been read, then 0 or 1; s_plant_vdp works the same way for
// HF_PLANT_VDP.
int s_selftest = -1;
bool s_self_report_set = false;
int s_plant_vdp = -1;

// HF_DUMP is read once, as "folder,first,last"; dumping is on only when all three parse.
int s_dump_read = 0;
bool s_dump_on = false;
char s_dump_folder[400];
unsigned long long s_dump_first = 0, s_dump_last = 0;

bool switch_is_one(const char* name)
{
    const char* v = std::getenv(name);
    // Only the exact value "1" turns a switch on.
    return v && std::strcmp(v, "1") == 0;
}

// A plane's size in pixels from a register 16 code (2 counts as 32 cells).
int plane_pixels(int code)
{
    // Code 2 counts as 32 cells, like code 0; e.g. code 3 gives 1024 pixels.
    static constexpr int cells[4] = {32, 64, 32, 128};
    return cells[code & 3] * 8;
}

// The change of a 10-bit scroll value on a plane of K pixels, wrapped into
// -K/2..K/2 - 1.
int wrapped_change(std::uint16_t now, std::uint16_t before, int k)
{
    const int h = k / 2;
    const int diff = int(now & 0x3FF) - int(before & 0x3FF);
    // E.g. k 256, now 10, before 250: diff -240, (256 + 128 - 240) % 256 = 144, minus 128 gives
    // +16, the short way round.
    return ((k + h + diff % k) % k) - h;
}

// The part of a motion still ahead at fraction d, rounded half away from 0.
int step_of(int motion, double d) { return int(motion * d + (motion < 0 ? -0.5 : 0.5)); }

// A scroll value moved back by its change since the frame before, when the
// change is small enough to be motion rather than a cut; false when it
// stays.
bool scroll_back(std::uint16_t& value, std::uint16_t before, int k, double d)
{
    const int c = wrapped_change(value, before, k);
    // Changes over 64 pixels either way are taken as cuts and left alone.
    if (c == 0 || c < -64 || c > 64) return false;
    const int s = step_of(c, d);
    if (s == 0) return false;
    // E.g. value 100, before 90, k 256, d 0.5: change 10, step 5, value 95.
    value = std::uint16_t(((int(value & 0x3FF) - s) % k + k) % k);
    return true;
}

bool same_layout(const HfLine& a, const HfLine& b)
{
    for (int r : {2, 4, 11, 12, 13, 16})
        if (a.regs[r] != b.regs[r]) return false;
    return (a.regs[1] & 0x40) == (b.regs[1] & 0x40);
}

void put_work(std::uint32_t at, std::uint8_t value)
{
    at &= 0xFFFF;
    s_work.vram[at] = value;
    // The sprite cache is told of each write, so moved table entries reach the renderer.
    kvdp_sat_byte(&s_work, at, value);
}

std::uint16_t work16(std::uint32_t at)
{
    return std::uint16_t(s_work.vram[at & 0xFFFF] << 8 | s_work.vram[(at + 1) & 0xFFFF]);
}

void mark_dirty(std::uint16_t yword, std::uint8_t size)
{
    const int top = int(yword & 0x1FF) - 128;
    const int bottom = std::min(top + ((size & 3) + 1) * 8, k_hf_lines);
    for (int l = std::max(top, 0); l < bottom; ++l) s_dirty[l] = 1;
}

// Moves a sprite's y and x words back by its motion still ahead; true when
// it moved.
bool move_back(const SprTag& tag, double d, std::uint16_t& y, std::uint16_t& x, std::uint8_t size)
{
    // The capture shows the sprite after its whole motion, so stepping back by the part still
    // ahead places it between; e.g. dx 8 at t 0.25 steps 6 back.
    const int r = step_of(tag.dx, d), u = step_of(tag.dy, d);
    if (r == 0 && u == 0) return false;
    // Both the old and the new rows are marked, so neither may be copied from the finished frame.
    mark_dirty(y, size);
    // Only the low 10 bits move; the upper 6 bits of each word are kept.
    y = std::uint16_t(((y - u) & 0x3FF) | (y & 0xFC00));
    x = std::uint16_t(((x - r) & 0x3FF) | (x & 0xFC00));
    mark_dirty(y, size);
    return true;
}

struct Tally {
    std::uint64_t visited = 0, matched = 0;
};

// One tagged sprite's counts; true when it is to move.
bool count_tag(const Cap& cur, const SprTag& tag, Tally& tally)
{
    tally.visited += 1;
    switch (tag.cls) {
    // Counters grow only on gameplay captures.
    case hf_unowned: s_spr_unowned += std::uint64_t(cur.gameplay); return false;
    case hf_new: s_spr_new += std::uint64_t(cur.gameplay); return false;
    case hf_snapped: s_spr_snap += std::uint64_t(cur.gameplay); return false;
    default: tally.matched += 1; return true;
    }
}

void move_table_sprites(const Cap& cur, double d, Tally& tally)
{
    const std::uint32_t base = hf_sat_base(cur.vdp);
    const bool keep_cache = enh_sat_selftest() == 0;
    int g = 0;
    // Follows the link chain from entry 0; at most 80 steps, stopping at link 0 or a link past the
    // table.
    for (int n = 0; n < k_hf_table_tags; ++n) {
        const SprTag& tag = cur.tags[g];
        if (tag.valid && count_tag(cur, tag, tally)) {
            const std::uint32_t at = base + std::uint32_t(8 * g);
            // Positions come from s_work, which holds the capture's frame-start table.
            std::uint16_t y = work16(at), x = work16(at + 6);
            if (move_back(tag, d, y, x, cur.vdp.sat_cache[8 * g + 2])) {
                put_work(at, std::uint8_t(y >> 8));
                put_work(at + 1, std::uint8_t(y));
                put_work(at + 6, std::uint8_t(x >> 8));
                put_work(at + 7, std::uint8_t(x));
                if (!keep_cache) {
                    // The planted fault: the cache keeps the old y.
                    s_work.sat_cache[8 * g] = cur.vdp.sat_cache[8 * g];
                    s_work.sat_cache[8 * g + 1] = cur.vdp.sat_cache[8 * g + 1];
                }
            }
        }
        const int link = cur.vdp.sat_cache[8 * g + 3] & 0x7F;
        if (link == 0 || link >= k_hf_table_tags) break;
        g = link;
    }
}

bool move_host_sprites(const Cap& cur, double d, Tally& tally)
{
    // All pieces are copied so the caller can use the copy whole if any piece moved.
    std::memcpy(s_host_work, cur.host, sizeof(SprHostPiece) * std::size_t(cur.host_count));
    bool moved = false;
    for (int i = 0; i < cur.host_count; ++i) {
        const SprTag& tag = cur.tags[k_hf_table_tags + i];
        if (!tag.valid || !count_tag(cur, tag, tally)) continue;
        SprHostPiece& p = s_host_work[i];
        moved |= move_back(tag, d, p.y, p.x, p.size);
    }
    return moved;
}

// The replay order of the capture's video-memory changes: by line, a change
// to a plane's name table shifted with that plane's vertical scroll motion,
// changes of one plane kept in their order.
void vd_rekey(const Cap& cur, const Cap* prev, double d)
{
    s_vd_order.clear();
    // Last key per kind: 0 plane A name table, 1 plane B, 2 anything else.
    std::int32_t last[3] = {0, 0, 0};
    std::int32_t running = 0;
    for (std::size_t i = 0; i < cur.changes.size(); ++i) {
        const Cap::VDelta& v = cur.changes[i];
        const int o = v.line;
        std::int32_t key = o;
        if (!prev) {
            // Without a frame before, keys are the running maximum of lines, so replay keeps
            // capture order.
            running = std::max(running, key);
            s_vd_order.push_back({running, std::uint32_t(i)});
            continue;
        }
        int kind = 2;
        if (o < cur.lines && o < prev->lines && o < k_hf_lines) {
            const HfLine &lc = cur.line[o], &lp = prev->line[o];
            const std::uint8_t r16 = lc.regs[16];
            // Bytes of a name table: 2 per cell times width and height in cells; e.g. 64 by 32
            // cells gives 4096.
            const std::uint32_t table = 2u * std::uint32_t(plane_pixels(r16) / 8) * std::uint32_t(plane_pixels(r16 >> 4) / 8);
            const std::uint32_t a_base = (std::uint32_t(lc.regs[2]) << 10) & 0xE000;
            const std::uint32_t b_base = (std::uint32_t(lc.regs[4]) << 13) & 0xFFFF;
            if (v.address >= a_base && v.address < a_base + table)
                kind = 0;
            else if (v.address >= b_base && v.address < b_base + table)
                kind = 1;
            if (kind != 2 && same_layout(lc, lp)) {
                const int c = wrapped_change(lc.vsram[kind], lp.vsram[kind], plane_pixels(r16 >> 4));
                // A name-table write is delayed or advanced with its plane's vertical scroll step,
                // so new tiles meet the moved-back scroll.
                if (c != 0 && c >= -64 && c <= 64) key = o + step_of(c, d);
            }
        }
        // Keys never fall within a kind, so one plane's changes replay in order; a line-0 change
        // takes its kind's last key.
        key = o == 0 ? last[kind] : std::max(key, last[kind]);
        last[kind] = key;
        s_vd_order.push_back({key, std::uint32_t(i)});
    }
    std::stable_sort(s_vd_order.begin(), s_vd_order.end(),
                     [](const VdKeyed& a, const VdKeyed& b) { return a.key < b.key; });
}

struct DrawResult {
    int mode;   // 0 fixed scroll, 1 varying scroll that changed, 2 varying scroll that did not
    int moved;  // some scroll value was moved back
};

DrawResult draw(const Cap& cur, const Cap* prev, double t, std::uint32_t* pixels, int stride, int width, int height,
                bool move, const std::uint32_t* source, int source_stride)
{
    // Starts over from the capture's frame-start state on every call.
    s_work = cur.vdp;
    enh_sat_begin();
    std::memset(s_dirty, 0, sizeof s_dirty);
    // d is the share of the motion still ahead at time t; t 1.0 moves nothing.
    const double d = 1.0 - t;

    Tally tally;
    bool host_moved = false;
    if (move) {
        move_table_sprites(cur, d, tally);
        if (cur.host_count > 0) host_moved = move_host_sprites(cur, d, tally);
        // Slot 8 of g_hf_dbg counts pictures that moved host sprites.
        if (host_moved) g_hf_dbg[8] += 1;
    }
    if (cur.gameplay) {
        g_enh.sprites += tally.visited;
        g_enh.sprites_matched += tally.matched;
    }
    const bool host_on = spr_host_on();
    if (host_on) kvdp_set_host_sat(host_moved ? s_host_work : cur.host, cur.host_count);

    const int dbl = kvdp_interlace_double(&s_work);
    // Interlaced double height draws two rows per line, so nothing is copied from the finished
    // frame.
    if (dbl) source = nullptr;
    vd_rekey(cur, prev, d);

    bool varying = false, scroll_moved = false, scroll_changed = false;
    bool in_sync = true, last_copied = false;
    std::size_t next_change = 0;
    const HfLine& line0 = cur.line[0];
    const int lines = std::min(cur.lines, k_hf_lines);
    for (int k = 0; k < lines; ++k) {
        const HfLine& l = cur.line[k];
        // Replays the changes whose key is at most this line before it is rendered.
        while (next_change < s_vd_order.size() && s_vd_order[next_change].key <= k) {
            const Cap::VDelta& v = cur.changes[s_vd_order[next_change++].index];
            put_work(v.address, v.value);
        }

        std::memcpy(s_work.vsram, l.vsram, sizeof s_work.vsram);
        std::memcpy(s_work.regs, l.regs, sizeof s_work.regs);
        const std::uint32_t entry = hf_hscroll_entry(l.regs, k);
        std::uint16_t sa = l.scroll_a, sb = l.scroll_b;

        const bool columns = (l.regs[11] & 4) != 0;
        const int nv = columns ? 40 : 2;
        if (k == 0) {
            if (columns)
                for (int c = 1; c < 20; ++c)
                    varying |= ((l.vsram[2 * c] ^ l.vsram[0]) & 0x3FF) || ((l.vsram[2 * c + 1] ^ l.vsram[1]) & 0x3FF);
        } else {
            varying |= ((sa ^ line0.scroll_a) & 0x3FF) || ((sb ^ line0.scroll_b) & 0x3FF);
            for (int i = 0; i < nv; ++i) varying |= ((l.vsram[i] ^ line0.vsram[i]) & 0x3FF) != 0;
        }

        bool line_moved = false;
        // Scroll moves back only where the frame before has this line with the same layout.
        const bool follows = prev && k < prev->lines && same_layout(l, prev->line[k]);
        const int plane_w = plane_pixels(l.regs[16]), plane_h = plane_pixels(l.regs[16] >> 4);
        if (follows) {
            const HfLine& p = prev->line[k];
            scroll_changed |= ((sa ^ p.scroll_a) & 0x3FF) || ((sb ^ p.scroll_b) & 0x3FF);
            // Horizontal scroll wraps by plane width, vertical by plane height.
            line_moved |= scroll_back(sa, p.scroll_a, plane_w, d);
            line_moved |= scroll_back(sb, p.scroll_b, plane_w, d);
            for (int i = 0; i < nv; ++i) {
                scroll_changed |= ((l.vsram[i] ^ p.vsram[i]) & 0x3FF) != 0;
                std::uint16_t v = l.vsram[i];
                if (scroll_back(v, p.vsram[i], plane_h, d)) {
                    s_work.vsram[i] = v;
                    line_moved = true;
                }
            }
        }
        // The line's horizontal scroll, moved or not, is written to the work VRAM before
        // rendering.
        put_work(entry, std::uint8_t(sa >> 8));
        put_work(entry + 1, std::uint8_t(sa));
        put_work(entry + 2, std::uint8_t(sb >> 8));
        put_work(entry + 3, std::uint8_t(sb));

        if (cur.margin) {
            for (int m = 0; m < k_hf_columns; ++m) {
                if (!l.column_set[m]) {
                    // Margin columns are numbered -8 to 27, matching k_hf_columns.
                    kvdp_clear_ws_vscroll_column(m - 8);
                    continue;
                }
                std::uint16_t a = l.column[m][0], b = l.column[m][1];
                if (follows && prev->line[k].column_set[m]) {
                    line_moved |= scroll_back(a, prev->line[k].column[m][0], plane_h, d);
                    line_moved |= scroll_back(b, prev->line[k].column[m][1], plane_h, d);
                }
                kvdp_set_ws_vscroll_column(m - 8, a, b);
            }
        }
        scroll_moved |= line_moved;

        // A line is copied only when it is in sync, nothing on it moved, no moved sprite touches
        // it and it lies within the picture.
        if (source && in_sync && !line_moved && !s_dirty[k] && k < height) {
            std::memcpy(pixels + std::ptrdiff_t(k) * stride, source + std::ptrdiff_t(k) * source_stride,
                        sizeof(std::uint32_t) * std::size_t(std::max(width, 0)));
            last_copied = true;
            continue;
        }
        // A copied line yields no carry, so the first rendered line after copies takes the one the
        // capture recorded.
        if (last_copied) s_work.dot_overflow = l.carry;
        last_copied = false;
        enh_sat_line(&s_work);
        const std::uint32_t* palette =
            cur.palettes[std::min<std::size_t>(l.colour, cur.palettes.size() - 1)].data();
        for (int i = 0; i <= dbl; ++i) {
            const int r = (k << dbl) + i;
            const int w = kvdp_render_scanline(&s_work, r, s_idx);
            if (r >= height) continue;
            std::uint32_t* row = pixels + std::ptrdiff_t(r) * stride;
            const int n = std::min(w, width);
            for (int x = 0; x < n; ++x) row[x] = palette[s_idx[x]];
        }
        // Copying resumes only when the rendered line ends with the carry the machine had for the
        // next one; until then every line is rendered.
        if (source) in_sync = k + 1 >= k_hf_lines || s_work.dot_overflow == cur.line[k + 1].carry;
    }

    enh_sat_end();
    if (host_on) spr_host_redraw();
    if (cur.bars.left != 0 || cur.bars.right != 0) ws_bars_paint(&cur.bars, pixels, stride, width, height);
    // Afterwards the margin columns are set back to the last captured line's.
    if (cur.margin && lines > 0) {
        const HfLine& l = cur.line[lines - 1];
        for (int m = 0; m < k_hf_columns; ++m) {
            if (l.column_set[m])
                kvdp_set_ws_vscroll_column(m - 8, l.column[m][0], l.column[m][1]);
            else
                kvdp_clear_ws_vscroll_column(m - 8);
        }
    }
    // Mode 0 when scroll never varied within the frame, 1 when it varied and changed since the
    // frame before, else 2.
    return {varying ? (scroll_changed ? 1 : 2) : 0, scroll_moved ? 1 : 0};
}

// The first differing pixel of two pictures over width x height: its line
// and x, or line -1.
std::pair<int, int> first_difference(const std::uint32_t* a, int a_stride, const std::uint32_t* b, int b_stride,
                                     int width, int height)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (a[std::ptrdiff_t(y) * a_stride + x] != b[std::ptrdiff_t(y) * b_stride + x]) return {y, x};
    return {-1, 0};
}

void self_report()
{
    std::fprintf(stderr, "[hf] selftest: %llu frames redrawn, %llu differ from R_k; sprites unowned %llu, new %llu, snapped %llu\n",
                 static_cast<unsigned long long>(s_self_frames), static_cast<unsigned long long>(s_self_bad),
                 static_cast<unsigned long long>(s_spr_unowned), static_cast<unsigned long long>(s_spr_new),
                 static_cast<unsigned long long>(s_spr_snap));
    std::fprintf(stderr, "[hf] selftest: %llu frames in between drawn line by line, %llu differ from the copied-line draw\n",
                 static_cast<unsigned long long>(s_skip_frames), static_cast<unsigned long long>(s_skip_bad));
    const auto* g = g_hf_dbg;
    std::fprintf(stderr, "[hf] tags: unowned nodes %llu, walks %llu, displays %llu (tagged %llu), gameplay %llu (tagged %llu)\n",
                 static_cast<unsigned long long>(g[0]), static_cast<unsigned long long>(g[1]),
                 static_cast<unsigned long long>(g[2]), static_cast<unsigned long long>(g[3]),
                 static_cast<unsigned long long>(g[4]), static_cast<unsigned long long>(g[5]));
    std::fprintf(stderr, "[hf] host table: displays %llu (tagged %llu), frames in between moving host sprites %llu\n",
                 static_cast<unsigned long long>(g[6]), static_cast<unsigned long long>(g[7]),
                 static_cast<unsigned long long>(g[8]));
}

std::uint32_t* check_buffer(int stride, int height)
{
    // Grows to stride times height and is never shrunk; negative sizes count as 0.
    const std::size_t need = std::size_t(std::max(stride, 0)) * std::size_t(std::max(height, 0));
    if (s_check.size() < need) s_check.resize(need);
    return s_check.data();
}

// R_k drawn alone must be the frame the machine rendered.
void self_test_redraw(const Cap& cur, std::uint64_t frame, int stride, int width, int height)
{
    std::uint32_t* check = check_buffer(stride, height);
    // No movement, no frame before and no source, so the result must equal the machine's own
    // frame.
    draw(cur, nullptr, 1.0, check, stride, width, height, false, nullptr, 0);
    int fs = 0, fw = 0, fh = 0;
    const std::uint32_t* fb = nm_framebuffer(&fs, &fw, &fh);
    s_self_frames += 1;
    // A size mismatch counts as a difference, reported at line -1.
    const bool fits = fw == width && fh == height && height > 0;
    const std::pair<int, int> at = fits ? first_difference(check, stride, fb, fs, width, height) : std::pair{-1, 0};
    if (fits && at.first < 0) return;
    s_self_bad += 1;
    // Only the first 20 differences are printed.
    if (s_self_bad <= 20)
        std::fprintf(stderr, "[hf] selftest: frame %llu (section %04X) differs from R_k first at line %d x %d\n",
                     static_cast<unsigned long long>(frame), unsigned(cur.section), at.first, at.second);
}

// The picture drawn with every line rendered must equal the copied-line one.
void self_test_lines(const Cap& cur, const Cap* prev, double t, const std::uint32_t* pixels, int stride, int width,
                     int height)
{
    // The second draw would count sprites again, so these counters are saved and restored.
    const std::uint64_t keep[6] = {g_enh.sprites, g_enh.sprites_matched, s_spr_unowned, s_spr_new, s_spr_snap,
                                   g_hf_dbg[8]};
    std::uint32_t* check = check_buffer(stride, height);
    // No source, so every line is rendered and compared with the copied-line picture.
    draw(cur, prev, t, check, stride, width, height, true, nullptr, 0);
    g_enh.sprites = keep[0];
    g_enh.sprites_matched = keep[1];
    s_spr_unowned = keep[2];
    s_spr_new = keep[3];
    s_spr_snap = keep[4];
    g_hf_dbg[8] = keep[5];
    s_skip_frames += 1;
    if (first_difference(check, stride, pixels, stride, width, height).first >= 0) s_skip_bad += 1;
}

void write_ppm(const char* path, const std::uint32_t* pixels, int stride, int width, int height)
{
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    std::vector<std::uint8_t> row(std::size_t(std::max(width, 0)) * 3);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* p = pixels + std::ptrdiff_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            // Each pixel's bits 23 to 16, 15 to 8 and 7 to 0 become the red, green and blue bytes.
            row[3 * x] = std::uint8_t(p[x] >> 16);
            row[3 * x + 1] = std::uint8_t(p[x] >> 8);
            row[3 * x + 2] = std::uint8_t(p[x]);
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fclose(f);
}

void dump(std::uint64_t frame, const std::uint32_t* pixels, int stride, int width, int height, double t)
{
    if (!s_dump_read) {
        s_dump_read = 1;
        const char* v = std::getenv("HF_DUMP");
        s_dump_on = v && std::sscanf(v, "%399[^,],%llu,%llu", s_dump_folder, &s_dump_first, &s_dump_last) == 3;
    }
    const unsigned long long n = static_cast<unsigned long long>(frame);
    if (!s_dump_on || n < s_dump_first || n > s_dump_last) return;
    char path[460];
    // Named by frame and t in thousandths; the machine's finished frame is written beside it as
    // "whole".
    std::snprintf(path, sizeof path, "%s/f%06llu_%03d.ppm", s_dump_folder, n, int(t * 1000));
    write_ppm(path, pixels, stride, width, height);
    int fs = 0, fw = 0, fh = 0;
    const std::uint32_t* fb = nm_framebuffer(&fs, &fw, &fh);
    std::snprintf(path, sizeof path, "%s/f%06llu_whole.ppm", s_dump_folder, n);
    write_ppm(path, fb, fs, fw, fh);
}

}  // namespace

int enh_between_times(double prev, double target, double rate, double* out, int max)
{
    if (rate <= 0 || prev >= target || max <= 0) return 0;
    // Rounds the count of pictures in the interval; e.g. rate 240 over 16667 gives 4.0, so times
    // at 1/4, 2/4 and 3/4.
    const long n = long(rate * (target - prev) / 1000000.0 + 0.5);
    // One or no picture in the interval gives no in-between times.
    if (n <= 1) return 0;
    int k = 0;
    for (long i = 1; i < n && k < max; ++i) out[k++] = prev + double(i) * (target - prev) / double(n);
    return k;
}

void hf_init() { enh_set_interpolator(hf_interpolate); }

bool hf_interpolate(std::uint64_t frame, std::uint32_t* pixels, int stride, int width, int height, double t)
{
    const Cap* cur = hf_cap_latest();
    // No picture when there is no capture, no new capture since the last logic frame, or the
    // latest is still being written.
    if (!cur || hf_cap_latest_is_prev() || !cur->valid) return false;
    const Cap* prev = hf_cap_prev();
    // The frame before is used only when it is exactly one frame older.
    if (prev && !(prev->valid && prev->frame + 1 == cur->frame)) prev = nullptr;
    width = std::clamp(width, 0, k_kvdp_max_width);
    height = std::max(height, 0);

    if (s_selftest < 0) {
        s_selftest = switch_is_one("HF_SELFTEST") ? 1 : 0;
        // The report is registered with atexit only once.
        if (s_selftest && !s_self_report_set) {
            s_self_report_set = true;
            std::atexit(self_report);
        }
    }
    if (s_selftest) self_test_redraw(*cur, frame, stride, width, height);

    int fs = 0, fw = 0, fh = 0;
    const std::uint32_t* fb = nm_framebuffer(&fs, &fw, &fh);
    // Lines are copied only when the machine's framebuffer has the picture's size.
    const std::uint32_t* source = (fw == width && fh == height) ? fb : nullptr;
    const DrawResult r = draw(*cur, prev, t, pixels, stride, width, height, true, source, fs);
    if (s_selftest && source) self_test_lines(*cur, prev, t, pixels, stride, width, height);

    if (r.mode == 1)
        enh_scroll_frame(cur->section, r.moved);
    else if (r.mode == 2)
        enh_scroll_static(cur->section);
    dump(frame, pixels, stride, width, height, t);

    if (s_plant_vdp < 0) s_plant_vdp = switch_is_one("HF_PLANT_VDP") ? 1 : 0;
    // With HF_PLANT_VDP set to 1, the live machine's last VRAM byte is raised by one after each
    // picture.
    if (s_plant_vdp) g_machine.vdp.vram[0xFFFF] += 1;
    return true;
}

// Clears this file's counters and switches so each is read afresh.
void hf_present_reset_for_test()
{
    s_spr_unowned = s_spr_new = s_spr_snap = 0;
    s_self_frames = s_self_bad = s_skip_frames = s_skip_bad = 0;
    s_selftest = -1;
    s_plant_vdp = -1;
    s_dump_read = 0;
    s_dump_on = false;
    s_dump_folder[0] = '\0';
    s_dump_first = s_dump_last = 0;
}
