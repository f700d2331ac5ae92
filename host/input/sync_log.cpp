/*
 * At each sync point, exports the machine image, dumps masked RAM and VRAM for chosen syncs,
 * counts gameplay frames, and writes a CSV row of checksums. With extra columns, the row waits in
 * s_row until row_flush appends the game CRC, the gameplay flag and the centre hash; a row still
 * pending is completed by the next sync or by sync_log_flush_now. A lazily built mask of
 * don't-care work-RAM bytes is shared by the RAM CRC, the dumps and the game CRC. A watchdog
 * thread and stop_stuck end hung runs with status 3.
 */
#include "host/input/sync_log.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "enhance/enh_check.h"
#include "enhance/enh_report.h"
#include "host/config/options.h"
#include "host/rewind/rewind.h"
#include "host/run/runner.h"
#include "machine/machine.h"
#include "machine/state.h"
#include "runtime/crc32.h"
#include "runtime/export.h"

namespace {

struct Range {
    std::uint32_t from, to;  // to exclusive
};

// Work-RAM bytes whose contents differ between runs that play alike.
constexpr Range qz_dont_care[4] = {{0xE066, 0xE068}, {0xE069, 0xE06A}, {0xE06E, 0xE07A}, {0xE082, 0xE086}};

// One run of equal mask values; a mark of 1 means the run is hashed as zeros.
struct Seg {
    std::uint32_t from, to;
    std::uint8_t mark;
};

QzImage s_image;
std::FILE* s_sync = nullptr;
std::vector<char> s_sync_buf;
bool s_extra_cols = false;
// Holds the formatted row between nm_on_sync and row_flush.
char s_row[200];
bool s_row_pending = false;
std::uint32_t s_row_game = 0;
int s_last_gameplay = 0;
std::uint64_t s_sync_rows = 0;
// When the top byte is 0xFF, every byte from its low 16 bits to the end of work RAM is masked. The
// default masks 0xFF4C..0xFFFF, which is 180 bytes.
std::uint32_t s_stack_low = 0xFFFF4C;
std::uint8_t s_crc_mask[65536];
Seg s_segs[12];
// -1 means the mask is not built yet; sync_log_setup resets it so that a new stack low takes
// effect.
int s_nsegs = -1;
std::vector<std::uint64_t> s_dumps;
std::string s_dump_dir;

clockid_t s_game_clock;
bool s_game_clock_ok = false;
std::atomic_flag s_stopping = ATOMIC_FLAG_INIT;

std::uint32_t read_be32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void build_mask()
{
    if (s_nsegs >= 0) return;
    std::memset(s_crc_mask, 0, sizeof s_crc_mask);
    if ((s_stack_low & 0xFF0000) == 0xFF0000) std::memset(s_crc_mask + (s_stack_low & 0xFFFF), 1, 0x10000 - (s_stack_low & 0xFFFF));
    for (const Range& r : qz_dont_care) std::memset(s_crc_mask + r.from, 1, r.to - r.from);
    int n = 0;
    std::uint32_t start = 0;
    // i runs up to 0x10000 so that the last run closes there; the i < 0x10000 test comes first, so
    // index 0x10000 is never read.
    for (std::uint32_t i = 1; i <= 0x10000; ++i) {
        if (i < 0x10000 && s_crc_mask[i] == s_crc_mask[start]) continue;
        s_segs[n++] = Seg{start, i, s_crc_mask[start]};
        start = i;
    }
    s_nsegs = n;
}

// "3,10," and "3,10" are one list: decimals, each followed by one separator.
std::vector<std::uint64_t> parse_dump_list(const char* text)
{
    std::vector<std::uint64_t> out;
    const char* p = text;
    // Parsing stops at the first non-digit after a separator, so "3,,10" gives only {3}, and text
    // starting with a non-digit gives an empty list.
    while (*p >= '0' && *p <= '9') {
        std::uint64_t v = 0;
        while (*p >= '0' && *p <= '9') v = v * 10 + std::uint64_t(*p++ - '0');
        out.push_back(v);
        if (!*p) break;
        ++p;
    }
    return out;
}

void write_file(const std::string& path, const std::uint8_t* data, std::size_t n)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // An open failure skips the dump silently.
    if (!f) return;
    std::fwrite(data, 1, n, f);
    std::fclose(f);
}

void dumps(std::uint64_t sync)
{
    // A number listed twice rewrites the same files.
    for (std::uint64_t want : s_dumps) {
        if (want != sync) continue;
        build_mask();
        static std::uint8_t ram[65536];
        // Masked bytes are written as zero so that dumps compare the same way the RAM CRC does.
        for (std::size_t i = 0; i < sizeof ram; ++i) ram[i] = s_crc_mask[i] ? 0 : s_image.ram[i];
        char name[32];
        std::snprintf(name, sizeof name, "/s%06llu.ram", static_cast<unsigned long long>(sync));
        write_file(s_dump_dir + name, ram, sizeof ram);
        std::snprintf(name, sizeof name, "/s%06llu.vram", static_cast<unsigned long long>(sync));
        write_file(s_dump_dir + name, s_image.vram, sizeof s_image.vram);
    }
}

double cpu_seconds()
{
    // -1 tells the watchdog to fall back to counting wall-clock polls.
    if (!s_game_clock_ok) return -1;
    timespec ts{};
    if (clock_gettime(s_game_clock, &ts) != 0) return -1;
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void sleep_one_second()
{
    timespec rest{1, 0};
    // Resumes the remaining time after a signal interrupts the sleep.
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

void watchdog(unsigned limit)
{
    std::uint64_t last = nm_progress();
    double mark = cpu_seconds();
    unsigned polls = 0;
    for (;;) {
        sleep_one_second();
        const std::uint64_t now = nm_progress();
        const double cpu = cpu_seconds();
        // Any progress of the machine resets both the CPU mark and the poll count.
        if (now != last) {
            last = now;
            mark = cpu;
            polls = 0;
            continue;
        }
        ++polls;
        // The game thread's CPU seconds since the last progress, or the poll count when the CPU
        // clock is unavailable.
        const double c = cpu >= 0 && mark >= 0 ? cpu - mark : double(polls);
        char text[256];
        if (c >= double(limit)) {
            std::snprintf(text, sizeof text,
                          "no sync point or V-int for %.0f s of the game thread's CPU (%u s) after sync %llu", c,
                          polls, static_cast<unsigned long long>(nm_sync_count()));
            stop_stuck(text);
        }
        // Catches a thread that is blocked rather than spinning: with a limit of 30, this fires
        // after 600 idle polls even if little CPU was used.
        if (std::uint64_t(polls) >= 20ull * limit) {
            std::snprintf(text, sizeof text,
                          "no sync point or V-int for %u s after sync %llu, the game thread blocked (%.1f s of CPU "
                          "in them)",
                          polls, static_cast<unsigned long long>(nm_sync_count()), c);
            stop_stuck(text);
        }
    }
}

}  // namespace

void sync_log_setup()
{
    // Resets all state so that a second set-up behaves like the first.
    crc32(nullptr, 0);  // builds the tables
    if (s_sync) {       // a second set-up (tests) starts from a closed log
        std::fclose(s_sync);
        s_sync = nullptr;
    }
    s_row_pending = false;
    s_extra_cols = false;
    s_sync_rows = 0;
    s_nsegs = -1;
    if (const char* v = std::getenv("QZORB_STACK_LOW"); v && *v)
        s_stack_low = std::uint32_t(std::strtoull(v, nullptr, 0));
    else
        s_stack_low = 0xFFFF4C;
    const char* dump = std::getenv("QZORB_SYNC_DUMP");
    const char* dir = std::getenv("QZORB_DUMP_DIR");
    s_dumps.clear();
    // Dumps are taken only when both the list and the directory are given.
    if (dump && dir) {
        s_dumps = parse_dump_list(dump);
        s_dump_dir = dir;
    }
    const char* path = std::getenv("QZORB_SYNC_CSV");
    if (!path || !*path) return;
    s_sync = std::fopen(path, "w");
    if (!s_sync) {
        std::fprintf(stderr, "[qzorb] cannot open QZORB_SYNC_CSV %s\n", path);
        std::exit(2);
    }
    s_sync_buf.resize(1 << 20);
    // A 1 MiB full buffer. The header's column order must match what nm_on_sync and row_flush
    // write.
    std::setvbuf(s_sync, s_sync_buf.data(), _IOFBF, s_sync_buf.size());
    s_extra_cols = g_enh_flags.game_rows || g_enh_flags.hash_centre;
    std::fprintf(s_sync, "sync,frame,ram_crc32,vram_crc32,cram_crc32,vsram_crc32,z80_crc32,scene%s%s\n",
                 g_enh_flags.game_rows ? ",game_crc32,gameplay" : "", g_enh_flags.hash_centre ? ",fb_centre" : "");
}

const std::uint8_t* sync_crc_mask()
{
    build_mask();
    return s_crc_mask;
}

// Marked segments are fed as zeros in chunks of up to 256 bytes, which gives the CRC of RAM with
// those bytes zeroed without copying it. For example, the 180-byte stack run goes in as a single
// chunk.
std::uint32_t sync_ram_crc(const std::uint8_t* ram)
{
    static const std::uint8_t zeros[256] = {};
    build_mask();
    std::uint32_t crc = crc32_begin();
    for (int i = 0; i < s_nsegs; ++i) {
        const Seg& s = s_segs[i];
        if (!s.mark) {
            crc = crc32_update(crc, ram + s.from, s.to - s.from);
            continue;
        }
        for (std::uint32_t a = s.from; a < s.to; a += sizeof zeros)
            crc = crc32_update(crc, zeros, std::min<std::uint32_t>(sizeof zeros, s.to - a));
    }
    return crc32_end(crc);
}

void nm_on_sync(std::uint64_t sync, std::uint64_t frame)
{
    // Kept for the counters report and the centre shot's name.
    s_sync_rows = sync;
    qz_export(&s_image);
    // Dumps and gameplay counting happen even when no CSV is open.
    if (!s_dumps.empty()) dumps(sync);
    s_last_gameplay = enh_gameplay(&s_image);
    if (s_last_gameplay) g_enh.gameplay_frames += 1;
    if (!s_sync) return;
    // The last column is the big-endian word at work-RAM offset 0xF604.
    std::snprintf(s_row, sizeof s_row, "%llu,%llu,%08x,%08x,%08x,%08x,%08x,%08x",
                  static_cast<unsigned long long>(sync), static_cast<unsigned long long>(frame),
                  sync_ram_crc(s_image.ram), crc32(s_image.vram, sizeof s_image.vram),
                  crc32(s_image.cram, sizeof s_image.cram), crc32(s_image.vsram, sizeof s_image.vsram),
                  crc32(s_image.zram, sizeof s_image.zram), read_be32(s_image.ram + 0xF604));
    if (!s_extra_cols) {
        std::fputs(s_row, s_sync);
        std::fputc('\n', s_sync);
        return;
    }
    // A row never completed by row_flush is written with an empty centre column before s_row is
    // overwritten.
    if (s_row_pending) row_flush(0);
    if (g_enh_flags.game_rows) s_row_game = enh_game_crc(&s_image, sync_crc_mask());
    s_row_pending = true;
}

const QzImage& sync_image() { return s_image; }
int sync_last_gameplay() { return s_last_gameplay; }
bool sync_extra_cols() { return s_extra_cols; }

void row_flush(int rendered)
{
    if (!s_row_pending || !s_sync) return;
    s_row_pending = false;
    std::fputs(s_row, s_sync);
    if (g_enh_flags.game_rows) std::fprintf(s_sync, ",%08x,%d", s_row_game, s_last_gameplay);
    if (g_enh_flags.hash_centre) {
        if (rendered) {
            std::fprintf(s_sync, ",%016llX", static_cast<unsigned long long>(enh_centre_hash()));
            enh_centre_shot(s_sync_rows);
        } else {
            std::fputc(',', s_sync);
        }
    }
    std::fputc('\n', s_sync);
}

void sync_log_comment(const char* word, const char* what)
{
    if (s_sync) std::fprintf(s_sync, "#%s %s 0 0\n", word, what);
}

void sync_log_flush_now()
{
    std::fflush(stderr);
    row_flush(0);
    if (s_sync) std::fflush(s_sync);
}

void stop_stuck(const char* message)
{
    // The machine's stuck check and the watchdog may both get here: the
    // first one ends the process, the other waits for that.
    if (s_stopping.test_and_set())
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    char stats[640];
    qz_export_stats(stats, sizeof stats);
    std::fprintf(stderr, "[qzorb] exported %s\n", stats);
    std::fprintf(stderr, "[stepped] %s: stuck; last game function entered $%06X\n", message,
                 unsigned(nm_last_entry()) & 0xFFFFFF);
    sync_log_flush_now();
    std::_Exit(3);
}

unsigned watchdog_limit()
{
    const char* v = std::getenv("QZORB_STEPPED_HANG_S");
    // Base 0 also accepts hex; a value of 0 makes watchdog_start do nothing.
    if (v && *v) return unsigned(std::strtoul(v, nullptr, 0));
    return 30;
}

void watchdog_start(unsigned limit_s)
{
    if (limit_s == 0) return;
    // The CPU clock taken is that of the calling thread, so this is called on the thread the
    // watchdog is meant to measure.
    s_game_clock_ok = pthread_getcpuclockid(pthread_self(), &s_game_clock) == 0;
    std::thread(watchdog, limit_s).detach();
}

std::string enhance_line()
{
    std::string text = enh_json(1);
    // The extra fields are spliced in before the closing brace, and only when the text ends with
    // one.
    if (rewind_on() && !text.empty() && text.back() == '}') {
        text.pop_back();
        text += ", \"rewind\": " + rewind_counters_json() + ", \"state_sections\": " + state_sections_json() + "}";
    }
    return text;
}

void report_counters()
{
    sync_log_flush_now();
    enh_present_close();
    char stats[640];
    qz_export_stats(stats, sizeof stats);
    std::fprintf(stderr,
                 "[qzorb] counters {\"dispatch_misses\": 0, \"interp_instructions\": 0, \"stub_hits\": 0, "
                 "\"sync_points\": %llu, \"a7_min\": null, \"stack_low\": %u, \"exported\": %s}\n",
                 static_cast<unsigned long long>(s_sync_rows), s_stack_low & 0xFFFFFF, stats);
    report_played();
}

void report_played()
{
    std::fprintf(stderr, "[qzorb] options %s\n", options_effective_json().c_str());
    std::fprintf(stderr, "[qzorb] enhance %s\n", enhance_line().c_str());
    std::fflush(stderr);
}
