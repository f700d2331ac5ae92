/*
 * Builds the checks and logs of the enhanced presentation: a CRC of game state with the display
 * tables blanked, FNV-1a style hashes of the framebuffer and of the game's screen within it,
 * optional PPM shots at chosen syncs, a CSV present log, and a test that the video chip's
 * sprite-table cache matches VRAM. Its state lives in file statics: the log and its buffer, a copy
 * of the last whole frame and environment switches read on first use. enh_present_init must run
 * before enh_present_frame; one sprite check is enh_sat_begin, enh_sat_line per line, then
 * enh_sat_end. enh_check_reset_for_test returns every static to its start.
 */
#include "enhance/enh_check.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "enhance/enh_report.h"
#include "enhance/present.h"
#include "machine/machine.h"
#include "runtime/crc32.h"
#include "runtime/export.h"
#include "runtime/settings.h"

// Negative means the game's screen is centred in the framebuffer; zero or more is its left column.
std::int32_t g_enh_centre_x0 = -1;
// Columns skipped at the screen's left; honoured only from 1 to one less than the screen width.
std::int32_t g_enh_centre_skip = 0;
// Each rectangle is x0, y0, x1, y1 in screen coordinates with exclusive ends; the count is clamped
// to 0..k_enh_centre_rects_max wherever it is used.
std::int32_t g_enh_centre_nrects = 0;
std::int32_t g_enh_centre_rects[k_enh_centre_rects_max][4] = {};

namespace {

// One sync's period in microseconds: sync k's whole frame is logged at k times this.
constexpr double k_period_us = 16688.15450008311;
constexpr std::uint64_t k_fnv_prime = 0x100000001B3ull;
// Framebuffer sizes are clamped to this, and s_tmp and s_prev use 512 as their row stride.
constexpr int k_pic_w = 512, k_pic_h = 480;

// --- game CRC ---

std::uint8_t s_ram[65536];
// Copies of the image, so masking and blanking leave the image itself untouched.
std::uint8_t s_vram[65536];

void zero_vram(std::uint32_t at, std::uint32_t bytes)
{
    // Clears only within the 64 KiB copy: at 0xFE00 with 640 bytes, 512 are cleared and nothing
    // wraps to the start.
    if (at >= sizeof s_vram) return;
    std::memset(s_vram + at, 0, std::min<std::uint32_t>(bytes, std::uint32_t(sizeof s_vram) - at));
}

// --- hashes ---

std::uint64_t fnv_pixel(std::uint64_t h, std::uint32_t p)
{
    // The pixel's four bytes, lowest first, each xor-then-multiply.
    for (int i = 0; i < 4; ++i) {
        h ^= (p >> (8 * i)) & 0xFF;
        h *= k_fnv_prime;
    }
    return h;
}

struct Centre {
    std::uint32_t* fb;
    int stride, width, height, sw, x0, skip;
};

Centre centre_geometry()
{
    Centre c{};
    c.fb = nm_framebuffer(&c.stride, &c.width, &c.height);
    c.sw = kvdp_screen_width(&g_machine.vdp);
    if (g_enh_centre_x0 >= 0)
        c.x0 = g_enh_centre_x0;
    else
        c.x0 = c.width > c.sw ? (c.width - c.sw) / 2 : 0;
    // An out-of-range skip falls back to 0 rather than being clamped.
    c.skip = (g_enh_centre_skip >= 1 && g_enh_centre_skip < c.sw) ? g_enh_centre_skip : 0;
    return c;
}

// --- centre shots ---

struct ShotSwitches {
    bool read = false;
    std::string folder;
    std::vector<std::uint64_t> syncs;
};
ShotSwitches s_shot;

void read_shot_switches()
{
    s_shot.read = true;
    const char* folder = std::getenv("VQ_CENTRE_SHOT");
    const char* list = std::getenv("VQ_CENTRE_SHOT_SYNC");
    // Shots need both switches non-empty; the flag is set first, so a missing switch is not looked
    // up again.
    if (!folder || !*folder || !list || !*list) return;
    s_shot.folder = folder;
    // Decimals, each followed by one separator character.
    const char* p = list;
    // Any non-digit separates numbers and runs of them are skipped: "12,,340" gives 12 and 340.
    while (*p) {
        if (*p < '0' || *p > '9') {
            ++p;
            continue;
        }
        std::uint64_t v = 0;
        while (*p >= '0' && *p <= '9') v = v * 10 + std::uint64_t(*p++ - '0');
        s_shot.syncs.push_back(v);
        if (*p) ++p;
    }
}

// --- present log ---

std::FILE* s_log = nullptr;
std::vector<char> s_log_buffer;
std::vector<std::uint32_t> s_tmp;
std::vector<std::uint32_t> s_prev;
int s_prev_w = 0, s_prev_h = 0, s_prev_ok = 0;
// -2 until HF_PLANT_LATE is read, -1 when it is unset.
long long s_plant_late = -2;

double now_us()
{
    using namespace std::chrono;
    return duration<double, std::micro>(steady_clock::now().time_since_epoch()).count();
}

void hash_row(std::uint64_t k, double t, int whole, int gameplay, std::uint64_t hash)
{
    std::fprintf(s_log, "%llu,%.1f,%d,%d,%016llX\n", static_cast<unsigned long long>(k), t, whole, gameplay,
                 static_cast<unsigned long long>(hash));
}

void blank_row(std::uint64_t k, double t, int whole, int gameplay)
{
    std::fprintf(s_log, "%llu,%.1f,%d,%d,\n", static_cast<unsigned long long>(k), t, whole, gameplay);
}

// --- sprite-table cache check ---

int s_sat_on = 0;
int s_sat_bad = 0;
int s_sat_selftest = -1;

}  // namespace

// Bytes with a non-zero mask entry are zeroed in the RAM copy; then both planes, the window and
// the sprite table are zeroed in the VRAM copy, so the CRC skips what they hold.
std::uint32_t enh_game_crc(const QzImage* image, const std::uint8_t* mask)
{
    std::memcpy(s_ram, image->ram, sizeof s_ram);
    if (mask)
        for (std::size_t i = 0; i < sizeof s_ram; ++i)
            if (mask[i]) s_ram[i] = 0;

    std::memcpy(s_vram, image->vram, sizeof s_vram);
    const std::uint8_t* r = g_machine.vdp.regs;
    static constexpr std::uint32_t dim[4] = {32, 64, 32, 128};
    // Register 16's two size fields pick cells per side; 0x11 gives 64 by 64, so 2 * 64 * 64 =
    // 8192 bytes per plane.
    const std::uint32_t plane = 2 * dim[(r[16] >> 4) & 3] * dim[r[16] & 3];
    zero_vram((std::uint32_t(r[2]) << 10) & 0xE000, plane);
    zero_vram((std::uint32_t(r[4]) << 13) & 0xFFFF, plane);
    // Either bit of 0x81 in register 12 selects the 40-cell mode, with its larger window and
    // 80-entry sprite table.
    const bool h40 = (r[12] & 0x81) != 0;
    if (h40)
        zero_vram((std::uint32_t(r[3]) << 10) & 0xF000, 4096);
    else
        zero_vram((std::uint32_t(r[3]) << 10) & 0xF800, 2048);
    if (h40)
        zero_vram(std::uint32_t(r[5] & 0x7E) << 9, 640);
    else
        zero_vram(std::uint32_t(r[5] & 0x7F) << 9, 512);

    std::memset(s_ram + 0x9B56, 0, 640);  // the game's RAM sprite table

    std::uint32_t crc = crc32_begin();
    crc = crc32_update(crc, s_ram, sizeof s_ram);
    crc = crc32_update(crc, s_vram, sizeof s_vram);
    crc = crc32_update(crc, image->cram, sizeof image->cram);
    crc = crc32_update(crc, image->vsram, sizeof image->vsram);
    return crc32_end(crc);
}

std::uint64_t enh_fb_hash(const std::uint32_t* pixels, int stride, int width, int height)
{
    std::uint64_t h = k_enh_fnv_basis;
    for (int y = 0; y < height; ++y) {
        // Stride is in pixels, not bytes.
        const std::uint32_t* row = pixels + std::ptrdiff_t(y) * stride;
        for (int x = 0; x < width; ++x) h = fnv_pixel(h, row[x]);
    }
    return h;
}

std::uint64_t enh_centre_hash()
{
    const Centre c = centre_geometry();
    // 0 when the screen does not fit inside the framebuffer at x0.
    if (c.width < c.x0 + c.sw) return 0;
    const int nrects = std::clamp(g_enh_centre_nrects, 0, k_enh_centre_rects_max);
    if (nrects == 0)
        return enh_fb_hash(c.fb + c.x0 + c.skip, c.stride, c.sw - c.skip, c.height);

    // Pixels under any rectangle hash as 0, so their contents never change the hash; rectangles
    // that cover nothing give the same hash as the fast path above.
    std::uint64_t h = k_enh_fnv_basis;
    std::uint8_t cover[1024];
    for (int y = 0; y < c.height; ++y) {
        std::memset(cover, 0, sizeof cover);
        for (int i = 0; i < nrects; ++i) {
            const std::int32_t* rc = g_enh_centre_rects[i];
            if (y < rc[1] || y >= rc[3]) continue;
            // Rectangles are clipped to the hashed columns, skip up to the screen width.
            const int from = std::max(rc[0], c.skip), to = std::min(rc[2], c.sw);
            for (int x = from; x < to; ++x) cover[x] = 1;
        }
        const std::uint32_t* row = c.fb + std::ptrdiff_t(y) * c.stride + c.x0;
        for (int x = c.skip; x < c.sw; ++x) h = fnv_pixel(h, cover[x] ? 0u : row[x]);
    }
    return h;
}

void enh_centre_shot(std::uint64_t sync)
{
    if (!s_shot.read) read_shot_switches();
    // Only syncs listed in VQ_CENTRE_SHOT_SYNC are shot: sync 42 writes c000042.ppm and
    // c000042.txt in the folder.
    if (s_shot.folder.empty() || std::find(s_shot.syncs.begin(), s_shot.syncs.end(), sync) == s_shot.syncs.end())
        return;
    const Centre c = centre_geometry();
    const unsigned long long n = static_cast<unsigned long long>(sync);

    std::string path = s_shot.folder + "/c";
    char name[32];
    std::snprintf(name, sizeof name, "%06llu.ppm", n);
    std::FILE* f = std::fopen((path + name).c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", c.width, c.height);
    std::vector<std::uint8_t> line(std::size_t(std::max(c.width, 0)) * 3);
    for (int y = 0; y < c.height; ++y) {
        const std::uint32_t* row = c.fb + std::ptrdiff_t(y) * c.stride;
        for (int x = 0; x < c.width; ++x) {
            // Red, green and blue come from bits 23..16, 15..8 and 7..0 of each pixel.
            line[3 * x] = std::uint8_t(row[x] >> 16);
            line[3 * x + 1] = std::uint8_t(row[x] >> 8);
            line[3 * x + 2] = std::uint8_t(row[x]);
        }
        std::fwrite(line.data(), 1, line.size(), f);
    }
    std::fclose(f);

    std::snprintf(name, sizeof name, "%06llu.txt", n);
    f = std::fopen((path + name).c_str(), "w");
    if (!f) return;
    const int nrects = std::clamp(g_enh_centre_nrects, 0, k_enh_centre_rects_max);
    // The raw count is printed, but only the clamped number of rectangles is listed.
    std::fprintf(f, "w %d h %d sw %d x0 %d skip %d nrects %d\n", c.width, c.height, c.sw, c.x0, g_enh_centre_skip,
                 g_enh_centre_nrects);
    for (int i = 0; i < nrects; ++i) {
        const std::int32_t* rc = g_enh_centre_rects[i];
        std::fprintf(f, "rect %d %d %d %d\n", rc[0], rc[1], rc[2], rc[3]);
    }
    std::fclose(f);
}

void enh_present_init(const char* path)
{
    // Reopening closes any earlier log first; a log that cannot be opened stops the program with
    // status 2.
    enh_present_close();
    if (path && *path) {
        s_log = std::fopen(path, "w");
        if (!s_log) {
            std::fprintf(stderr, "[native] cannot write the present log %s\n", path);
            std::exit(2);
        }
        s_log_buffer.resize(1u << 20);
        std::setvbuf(s_log, s_log_buffer.data(), _IOFBF, s_log_buffer.size());
        std::fputs("sync,t_us,whole,gameplay,fb_fnv1a64\n", s_log);
    }
    // Presentation runs when logging or when a high frame rate is set, even with no log.
    if (s_log || g_opt.high_fps != 0) {
        g_enh.present = 1;
        g_enh.hz = g_opt.high_fps;
    }
}

void enh_present_frame(std::uint64_t sync, int gameplay, int rendered, double logic_us)
{
    if (!g_enh.present) return;
    const std::uint64_t k = sync;
    const int hz = g_opt.high_fps;
    gameplay = gameplay ? 1 : 0;
    int stride = 0, width = 0, height = 0;
    std::uint32_t* fb = nm_framebuffer(&stride, &width, &height);
    width = std::clamp(width, 0, k_pic_w);
    height = std::clamp(height, 0, k_pic_h);
    const bool prev_fits = s_prev_ok && s_prev_w == width && s_prev_h == height;

    // Between syncs k-1 and k, up to 64 instants at the set rate each count as a frame; a rendered
    // one is interpolated into s_tmp at its fraction of the period, so an instant halfway gives
    // 0.5.
    if (k > 1 && hz > 0) {
        const double t0 = double(k - 1) * k_period_us, t1 = double(k) * k_period_us;
        double instants[64];
        const int n = enh_between_times(t0, t1, hz, instants, 64);
        for (int i = 0; i < n; ++i) {
            const double t = instants[i];
            g_enh.frames += 1;
            if (!rendered) {
                if (s_log) blank_row(k, t, 0, gameplay);
                continue;
            }
            s_tmp.resize(std::size_t(k_pic_w) * k_pic_h);
            const EnhInterpolator interp = enh_interpolator();
            const double start = now_us();
            const bool drew = interp && interp(k, s_tmp.data(), k_pic_w, width, height, (t - t0) / k_period_us);
            enh_render_sample(now_us() - start);
            if (!s_log) continue;
            std::uint64_t hash;
            // The hash is of the drawn picture, else of the last whole frame if its size still
            // matches, else of the current framebuffer.
            if (drew)
                hash = enh_fb_hash(s_tmp.data(), k_pic_w, width, height);
            else if (prev_fits)
                hash = enh_fb_hash(s_prev.data(), k_pic_w, width, height);
            else
                hash = enh_fb_hash(fb, stride, width, height);
            hash_row(k, t, 0, gameplay, hash);
        }
    }

    enh_render_sample(logic_us);
    // Read once: the named sync's whole row logs the previous frame's hash instead of its own.
    if (s_plant_late == -2) {
        const char* v = std::getenv("HF_PLANT_LATE");
        s_plant_late = (v && *v) ? std::strtoll(v, nullptr, 10) : -1;
    }
    g_enh.frames += 1;
    g_enh.whole += 1;

    const double t = double(k) * k_period_us;
    if (s_log) {
        if (!rendered) {
            blank_row(k, t, 1, gameplay);
        } else if (hz > 0 && s_plant_late >= 0 && k == std::uint64_t(s_plant_late) && prev_fits) {
            hash_row(k, t, 1, gameplay, enh_fb_hash(s_prev.data(), k_pic_w, width, height));
            std::fprintf(stderr, "[hf] HF_PLANT_LATE: frame %lld's whole row shows R_(k-1)\n", s_plant_late);
        } else {
            hash_row(k, t, 1, gameplay, enh_fb_hash(fb, stride, width, height));
        }
    }

    // The whole frame is kept only when logging at a high rate, the only case that reads it back.
    if (rendered && hz > 0 && s_log) {
        s_prev.resize(std::size_t(k_pic_w) * k_pic_h);
        for (int y = 0; y < height; ++y)
            std::memcpy(s_prev.data() + std::size_t(y) * k_pic_w, fb + std::ptrdiff_t(y) * stride,
                        std::size_t(width) * sizeof(std::uint32_t));
        s_prev_w = width;
        s_prev_h = height;
        s_prev_ok = 1;
    }
}

void enh_present_close()
{
    if (!s_log) return;
    std::fclose(s_log);
    s_log = nullptr;
}

void enh_sat_begin()
{
    s_sat_on = 1;
    s_sat_bad = 0;
}

// Stops at the first mismatch; each of the 80 or 64 entries compares its first four bytes with the
// cache, with addresses wrapping at 64 KiB.
void enh_sat_line(const KVDP* vdp)
{
    if (!s_sat_on || s_sat_bad) return;
    const bool wide = kvdp_screen_width(vdp) == 320;
    const int entries = wide ? 80 : 64;
    // The table base is aligned to 0x400 at 320 pixels wide and to 0x200 otherwise.
    const std::uint32_t base = (std::uint32_t(vdp->regs[5]) << 9) & (wide ? 0xFC00u : 0xFE00u);
    for (int i = 0; i < entries; ++i) {
        for (int j = 0; j < 4; ++j) {
            const std::uint32_t at = std::uint32_t(8 * i + j);
            if (vdp->vram[(base + at) & 0xFFFF] != vdp->sat_cache[at]) {
                s_sat_bad = 1;
                return;
            }
        }
    }
}

// One check per begin; a frame with any mismatch counts once.
void enh_sat_end()
{
    if (!s_sat_on) return;
    g_enh.sat_checks += 1;
    s_sat_on = 0;
    if (s_sat_bad) g_enh.sat_cache_mismatch += 1;
}

int enh_sat_selftest()
{
    // Read once; only the exact value "1" turns the self-test on.
    if (s_sat_selftest < 0) {
        const char* v = std::getenv("VQ_SAT_SELFTEST");
        s_sat_selftest = (v && std::strcmp(v, "1") == 0) ? 1 : 0;
    }
    return s_sat_selftest;
}

void enh_check_reset_for_test()
{
    enh_present_close();
    s_prev.clear();
    s_prev_w = s_prev_h = s_prev_ok = 0;
    s_plant_late = -2;
    s_shot = ShotSwitches{};
    s_sat_on = s_sat_bad = 0;
    s_sat_selftest = -1;
    g_enh_centre_x0 = -1;
    g_enh_centre_skip = 0;
    g_enh_centre_nrects = 0;
    std::memset(g_enh_centre_rects, 0, sizeof g_enh_centre_rects);
}
