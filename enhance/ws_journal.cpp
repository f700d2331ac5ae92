// The wide view's video-memory journal and per-line work. Every VRAM word
// the wide view changes is journaled at its first write of a frame (one
// stamp per VRAM word, so a new frame costs one increment) and gets the
// game's value back after the frame's last line, the game's own writes
// during the frame winning byte by byte; the game reads VRAM as if nothing
// had changed. Before each line, scroll words the game rewrote are shifted
// again, streamed margin cells are handed back to the game where they lie
// inside its own 320 pixels, and the per-column vertical scroll is carried
// into the margins.
#include <algorithm>
#include <cstring>

#include "enhance/hf_display.h"
#include "enhance/spr_host.h"
#include "enhance/widescreen.h"
#include "enhance/ws_changes.h"
#include "enhance/ws_check.h"
#include "enhance/ws_view.h"
#include "machine/machine.h"
#include "runtime/settings.h"

std::int32_t g_ws_window = 0;

namespace ws {

std::uint32_t s_stamp = 1;  // never 0, so that an unstamped word never matches
int s_jnext_kind = 0;
int s_shifted = 0;
int s_streamed = 0, s_stream_plane = 0;
std::uint64_t s_reclaimed = 0;
std::uint64_t s_frame = 0;
std::int32_t s_col_set[36];
std::uint16_t s_col_val[36][2];

}  // namespace ws

namespace {

using namespace ws;

constexpr int k_words = 32768;
constexpr int k_columns = 36;

// Per VRAM word: the stamp of the frame that journaled it and its entry.
std::uint32_t s_jstamp[k_words];
std::uint16_t s_jidx[k_words];
// Per entry: the word's address, the game's value, the wide view's last
// value, the bytes the game wrote (bit 0 even, bit 1 odd), the kind (1 a
// streamed margin cell) and, for a streamed cell, line + 1 of the last line
// it was handed back for.
int s_nj = 0;
std::uint16_t s_jaddr[k_words];
std::uint16_t s_jorig[k_words];
std::uint16_t s_jnew[k_words];
std::uint8_t s_jtouch[k_words];
std::uint8_t s_jkind[k_words];
std::uint16_t s_jline[k_words];
// Streamed-cell entries holding the game's value now.
std::uint16_t s_given[k_words];
int s_ngiven = 0;
// The game wrote a journaled byte since the last line; the entries of the
// scroll table among them (each once).
int s_hs_touched = 0;
std::uint16_t s_hs_list[512];
int s_nhs_list = 0;
// The VSRAM the margin columns were made from.
std::uint16_t s_vs_last[40];
int s_vs_filled = 0;
bool s_columns_in_force = false;

EnvSwitch s_plant_vcol("VQ_WS_PLANT_VCOL");

KVDP& vdp() { return g_machine.vdp; }

std::uint16_t vram16(unsigned a)
{
    const std::uint8_t* v = vdp().vram;
    return std::uint16_t(v[a & 0xFFFF] << 8 | v[(a + 1) & 0xFFFF]);
}

// One VRAM byte written by the wide view, also into the sprite-table cache
// and the capture's change list.
void put8(unsigned a, std::uint8_t b)
{
    KVDP& v = vdp();
    a &= 0xFFFF;
    v.vram[a] = b;
    kvdp_sat_byte(&v, a, b);
    hf_display_vram(a);
}

// A value into an entry's word, but for the bytes the game wrote.
void put_untouched(int n, std::uint16_t value)
{
    const unsigned a = s_jaddr[n];
    if (!(s_jtouch[n] & 1)) put8(a, std::uint8_t(value >> 8));
    if (!(s_jtouch[n] & 2)) put8(a + 1, std::uint8_t(value));
}

int entry_of(unsigned address)
{
    const unsigned w = (address & 0xFFFF) >> 1;
    return s_jstamp[w] == s_stamp ? s_jidx[w] : -1;
}

void next_stamp()
{
    if (s_stamp == 0xFFFFFFFFu) {
        std::memset(s_jstamp, 0, sizeof s_jstamp);
        s_stamp = 1;
    } else {
        s_stamp += 1;
    }
}

void clear_columns()
{
    if (!s_columns_in_force) return;
    kvdp_clear_ws_vscroll_columns();
    s_vs_filled = 0;
    std::memset(s_col_set, 0, sizeof s_col_set);
    s_columns_in_force = false;
}

std::uint32_t hscroll_offset(int plane, int line)
{
    const int entry = s_planes.hmode == 0 ? 0 : s_planes.hmode == 2 ? (line & ~7) : line;
    return std::uint32_t(4 * entry + 2 * plane);
}

// Scroll words the game rewrote since the last line (an H-interrupt
// handler's): its value becomes the word's saved value and is shifted again.
void reshift_scroll()
{
    s_hs_touched = 0;
    const unsigned base = unsigned(s_planes.hscroll);
    for (int i = 0; i < s_nhs_list; ++i) {
        const int n = s_hs_list[i];
        const std::uint8_t t = s_jtouch[n];
        s_jtouch[n] = 0;
        const unsigned a = s_jaddr[n];
        const std::uint16_t now = vram16(a);
        const std::uint16_t hi = (t & 1) ? now : s_jorig[n];
        const std::uint16_t lo = (t & 2) ? now : s_jorig[n];
        const std::uint16_t value = std::uint16_t((hi & 0xFF00) | (lo & 0x00FF));
        s_jorig[n] = value;
        s_hs_orig[a - base] = std::uint8_t(value >> 8);
        s_hs_orig[a - base + 1] = std::uint8_t(value);
        pw16(a, std::uint16_t((value & 0xFC00) | ((value - g_ws_view.shift) & 0x3FF)));
    }
    s_nhs_list = 0;
}

int vscroll_at(int plane, int x)
{
    const std::uint16_t* vs = vdp().vsram;
    if (!s_planes.vcol) return vs[plane] & 0x7FF;
    return vs[2 * (x >> 4) + plane] & 0x7FF;  // x is within 0..319 here
}

// One streamed cell seen on this line inside the game's 320 pixels: handed
// back to the game, or kept with it when it was handed back for the line
// before.
void seen(int n, int line)
{
    const std::uint16_t mark = std::uint16_t(line + 1);
    if (n < 0 || s_jkind[n] != 1 || s_jline[n] == mark) return;
    if (line == 0 || s_jline[n] != line) {
        put_untouched(n, s_jorig[n]);
        s_reclaimed += 1;
        s_given[s_ngiven++] = std::uint16_t(n);
    }
    s_jline[n] = mark;
}

// Streamed cells under the game's own 320 pixels of this line show the
// game's value on it.
void hand_back(int line)
{
    const Planes& p = s_planes;
    const int plane = s_stream_plane;
    const std::uint32_t off = hscroll_offset(plane, line);
    const std::uint16_t hw = s_shifted ? std::uint16_t(s_hs_orig[off] << 8 | s_hs_orig[off + 1])
                                       : vram16(unsigned(p.hscroll) + off);
    const int h = hw & 0x3FF;
    const int base = plane ? p.base_b : p.base_a;
    const int wmask = 8 * p.cols - 1, hmask = 8 * p.rows - 1;
    if (!p.vcol) {
        // One row: the cells from the one under x 0 on, 40 of them, or 41
        // when the scroll is not a whole number of cells.
        const int row_base = base + 2 * p.cols * (((line + vscroll_at(plane, 0)) & hmask) >> 3);
        const int first = ((0 - h) & wmask) >> 3;
        const int cells = (h & 7) ? 41 : 40;
        for (int k = 0; k < cells; ++k) seen(entry_of(unsigned(row_base + 2 * ((first + k) & (p.cols - 1)))), line);
        return;
    }
    for (int x = 0; x <= 319;) {
        const int column = ((x - h) & wmask) >> 3;
        const int row = ((line + vscroll_at(plane, x)) & hmask) >> 3;
        seen(entry_of(unsigned(base + 2 * (row * p.cols + column))), line);
        // To the next cell, and with the column scroll to the next column.
        x = std::min(x + 8 - ((x - h) & 7), (x / 16 + 1) * 16);
    }
}

// Cells handed back for the line before and not seen on this one get the
// wide view's value again.
void take_back(int line)
{
    const std::uint16_t mark = std::uint16_t(line + 1);
    int kept = 0;
    for (int i = 0; i < s_ngiven; ++i) {
        const int n = s_given[i];
        if (s_jline[n] == mark)
            s_given[kept++] = std::uint16_t(n);
        else
            put_untouched(n, s_jnew[n]);
    }
    s_ngiven = kept;
}

// The margin columns continue the slope of the per-column vertical scroll
// from column 0 to column 19 (values wrap at 2,048).
void margin_columns()
{
    const KVDP& v = vdp();
    if (!(v.regs[11] & 4)) return;
    if (s_vs_filled && std::memcmp(v.vsram, s_vs_last, sizeof s_vs_last) == 0) return;
    static_assert(sizeof s_vs_last == sizeof v.vsram);
    std::memcpy(s_vs_last, v.vsram, sizeof s_vs_last);
    s_vs_filled = 1;
    s_columns_in_force = true;
    for (int n = 1; n <= 3; ++n) {
        std::uint16_t left[2], right[2];
        for (int plane = 0; plane < 2; ++plane) {
            const int c0 = v.vsram[plane] & 0x7FF, c19 = v.vsram[38 + plane] & 0x7FF;
            int d = c19 - c0, term;
            if (d > 1024) {
                d -= 2048;
                term = -9;
            } else if (d < -1024) {
                d += 2048;
                term = 9;
            } else {
                term = d < 0 ? -9 : 9;
            }
            const int step = (d * n + term) / 19;  // d x n / 19, rounded
            left[plane] = std::uint16_t((c0 - step) & 0x7FF);
            right[plane] = std::uint16_t((c19 + step) & 0x7FF);
        }
        // The planted fault leaves column -3 as it was.
        const bool plant = n == 3 && s_plant_vcol.present();
        if (!plant) {
            kvdp_set_ws_vscroll_column(-n, left[0], left[1]);
            s_col_set[8 - n] = 1;
            s_col_val[8 - n][0] = left[0];
            s_col_val[8 - n][1] = left[1];
        }
        kvdp_set_ws_vscroll_column(19 + n, right[0], right[1]);
        s_col_set[27 + n] = 1;
        s_col_val[27 + n][0] = right[0];
        s_col_val[27 + n][1] = right[1];
    }
}

}  // namespace

namespace ws {

void pw16(unsigned address, std::uint16_t value)
{
    const unsigned a = address & 0xFFFE;
    const unsigned w = a >> 1;
    int n;
    if (s_jstamp[w] == s_stamp) {
        n = s_jidx[w];
    } else {
        n = s_nj++;
        s_jstamp[w] = s_stamp;
        s_jidx[w] = std::uint16_t(n);
        s_jaddr[n] = std::uint16_t(a);
        s_jorig[n] = vram16(a);
        s_jtouch[n] = 0;
        s_jkind[n] = std::uint8_t(s_jnext_kind);
        s_jline[n] = 0;
    }
    s_jnew[n] = value;
    put8(a, std::uint8_t(value >> 8));
    put8(a + 1, std::uint8_t(value));
}

void journal_open()
{
    next_stamp();
    s_nj = 0;
    s_hs_touched = 0;
    s_nhs_list = 0;
    s_streamed = 0;
    s_ngiven = 0;
    s_jnext_kind = 0;
    g_ws_window = 1;
}

void journal_power_on()
{
    journal_open();
    g_ws_window = 0;
    s_shifted = 0;
    s_hs_saved = 0;
    s_columns_in_force = true;
    clear_columns();
}

}  // namespace ws

void ws_vram_touch(std::uint32_t address)
{
    const int n = entry_of(address);
    if (n < 0) return;
    s_hs_touched = 1;
    if (!s_jtouch[n] && s_jaddr[n] - unsigned(s_planes.hscroll) < sizeof s_hs_orig)
        s_hs_list[s_nhs_list++] = std::uint16_t(n);
    s_jtouch[n] |= (address & 1) ? 2 : 1;
}

std::uint8_t ws_vram_game8(std::uint32_t address)
{
    address &= 0xFFFF;
    const int n = entry_of(address);
    const std::uint8_t bit = (address & 1) ? 2 : 1;
    if (n >= 0 && !(s_jtouch[n] & bit)) return std::uint8_t((address & 1) ? s_jorig[n] : s_jorig[n] >> 8);
    return vdp().vram[address];
}

void ws_line(int line)
{
    if (!g_opt.widescreen || g_ws_view.margin == 0) {
        clear_columns();
        return;
    }
    if (s_shifted && s_hs_touched) reshift_scroll();
    if (s_streamed) hand_back(line);
    take_back(line);
    margin_columns();
}

int ws_margin_columns(std::int32_t** set, std::uint16_t** values)
{
    *set = s_col_set;
    *values = &s_col_val[0][0];
    return g_opt.widescreen && g_ws_view.margin != 0 ? k_columns : 0;
}

void ws_frame_check()
{
    // The cells handed back to the game get the wide view's value again: the
    // checks see what the wide picture was drawn from.
    for (int i = 0; i < s_ngiven; ++i) put_untouched(s_given[i], s_jnew[s_given[i]]);
    s_ngiven = 0;

    frame_checks();

    g_ws_window = 0;
    if (mirror_count() != 0) spr_host_set_extra(nullptr, 0);
    spr_host_set_view(nullptr);
    for (int n = 0; n < s_nj; ++n) put_untouched(n, s_jorig[n]);
    next_stamp();
    s_nj = 0;
    s_frame += 1;
    moved_clear();
    s_shifted = 0;
    s_hs_saved = 0;
}
