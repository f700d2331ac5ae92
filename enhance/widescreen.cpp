// The wide view's scene test and state: the scene key and its name, the
// wide extents of the playfield that the game's hooks report (computed once
// per sync point), the notes and following of spawn placements with their
// play log, the "widescreen" state section and power-on.
#include "enhance/widescreen.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "enhance/enh_hooks.h"
#include "enhance/enh_report.h"
#include "enhance/ws_check.h"
#include "enhance/ws_draw.h"
#include "enhance/ws_street.h"
#include "enhance/ws_view.h"
#include "machine/machine.h"
#include "runtime/settings.h"

// View state shared with the drawing code; ws_power_on resets it to its default.
WsView g_ws_view{};

namespace ws {

// The saved section: the current scene, the camera-lock run and the spawn records being followed.
// It is copied raw by ws_saved_get and ws_saved_put.
WsSaved s_saved{};
// Name of the current scene, at most 23 characters; screen_now rewrites it whenever its inputs
// change.
char s_screen_id[24] = "boot";
int s_screen_wide = 0;
// For each HUD panel, the distinct attribute words read at power-on. The counts are kept in
// s_nhud_attr.
std::uint16_t s_hud_attr[2][8];
int s_nhud_attr[2];

}  // namespace ws

namespace {

using namespace ws;

// Scenes that are not gameplay sections, by their scene descriptor.
struct PlainScene {
    std::uint32_t key;
    const char* name;
    int wide;
};
// Keys are 24-bit scene descriptors as ws_scene_begin stores them. Only game-over is wide without
// the allwide switch.
constexpr PlainScene k_plain[] = {
    {0x049CCA, "orvex-logo", 0},        {0x049CEE, "orvex-logo-palette", 0},
    {0x049CDC, "copyright", 0},         {0x049674, "title", 0},
    {0x049A56, "player-select", 0},     {0x04A050, "skarvel-intro", 0},
    {0x04A062, "stage-card-1", 0},      {0x04A074, "stage-card-2", 0},
    {0x04A098, "stage-card-4", 0},      {0x047CD0, "story-asylum-gate", 0},
    {0x047CE2, "story-gate-scroll", 0}, {0x047CF4, "story-searchlight", 0},
    {0x047D06, "story-tower", 0},       {0x047D18, "story-facade", 0},
    {0x0489E2, "attract-skyline", 0},   {0x0489F4, "attract-scroll", 0},
    {0x048EDE, "continue", 0},          {0x048EF0, "game-over", 1},
    {0x04A52A, "ending-epilogue", 0},   {0x04A53C, "ending-glacen-cell", 0},
};
static_assert(std::size(k_plain) == 20);

constexpr std::uint32_t k_section = 0xFFF602;
constexpr std::uint32_t k_cam_lock = 0xFFDFC0, k_cam_x = 0xFFDFC4, k_cam_y = 0xFFDFC8;
// Panel tables: read_hud_attr takes the word at offset 4 of each of 7 entries, spaced 8 bytes
// apart.
constexpr std::uint32_t k_hud_panels[2] = {0x011974, 0x0119AC};

// Generation of the switches: forget_switches makes each read again.
unsigned s_switch_generation = 1;
// Each switch reads the environment lazily, on its first use after each change of generation.
EnvSwitch s_allwide("VQ_WS_ALLWIDE");
EnvSwitch s_play_off("VQ_WS_PLAY_OFF");
EnvSwitch s_play_trace("VQ_WS_PLAY_TRACE");
EnvSwitch s_play_log_name("VQ_WS_PLAY_LOG");

// The scene test's inputs when it last ran.
struct ScreenKey {
    bool known;
    std::uint32_t scene;
    std::uint16_t section;
    bool allwide;
};
// Because known starts false, the first screen_now call always evaluates the scene.
ScreenKey s_screen_key{};

// The extent cache of the hooks.
int s_ext_l = 0, s_ext_r = 320;
// -1 marks the cache stale, so the next hook call computes the extents again.
std::int64_t s_ext_sync = -1;

// The play log: tried once per process (or per forget_switches).
std::FILE* s_play_log = nullptr;
bool s_play_log_tried = false;

std::int16_t s16(std::uint32_t address) { return std::int16_t(m16(address)); }

bool camera_locked() { return m32(k_cam_lock) != 0; }

std::FILE* play_log()
{
    // The log is opened only once. An empty stem or a failed open leaves logging off until
    // forget_switches runs.
    if (s_play_log_tried) return s_play_log;
    s_play_log_tried = true;
    const std::string& stem = s_play_log_name.text();
    if (stem.empty()) return nullptr;
    char path[4096];
    // The process id suffix keeps runs apart: stem "play" in process 1234 writes "play.1234".
    const int n = std::snprintf(path, sizeof path, "%s.%d", stem.c_str(), int(getpid()));
    // A path that would be cut short disables the log rather than opening a truncated name.
    if (n <= 0 || std::size_t(n) >= sizeof path) return nullptr;
    s_play_log = std::fopen(path, "w");
    if (s_play_log)
        std::fputs("# place: sync section kind what sx moved obj serial locked\n"
                   "# end: sync section kind what sx0 moved frames in_view off_max minx maxx lastx ever_in why "
                   "first_in locked0 camera\n",
                   s_play_log);
    return s_play_log;
}

__attribute__((format(printf, 1, 2))) void log_line(const char* format, ...)
{
    std::FILE* f = play_log();
    if (!f) return;
    va_list ap;
    va_start(ap, format);
    std::vfprintf(f, format, ap);
    va_end(ap);
}

unsigned long long sync_now() { return static_cast<unsigned long long>(nm_sync_count()); }

// The object's word +86 (its serial), 0 without an object.
unsigned serial_of(std::uint32_t object) { return object ? m16(object + 86) : 0; }

// Counts an ended follow and writes its end record; the fields follow the header's second line,
// with the camera's x last.
void play_end(const WsTracked& t, const char* why)
{
    EnhPlayCounters& c = g_enh.play;
    c.followed_ended += 1;
    if (!t.ever_in) c.followed_never_in += 1;
    log_line("end %llu %04X %d %06X %d %d %u %u %u %d %d %d %d %s %u %u %d\n", sync_now(), unsigned(t.section),
             int(t.kind), unsigned(t.what), int(t.sx0), int(t.moved), unsigned(t.frames), unsigned(t.in_view),
             unsigned(t.off_max), int(t.minx), int(t.maxx), int(t.lastx), int(t.ever_in), why,
             unsigned(t.first_in), unsigned(t.locked0), int(s16(k_cam_x)));
}

// Removes record i: the last record takes its place.
void untrack(std::uint32_t i)
{
    std::uint32_t& n = s_saved.ntracked;
    // Record order is not kept. Callers must look at index i again after this call, because it now
    // holds what was the last record. When i is the last record, it is copied onto itself and then
    // zeroed.
    s_saved.tracked[i] = s_saved.tracked[n - 1];
    std::memset(&s_saved.tracked[n - 1], 0, sizeof(WsTracked));
    n -= 1;
}

// The extents of the hooks at this moment: 0 and 320 unless both flags are
// on; with them on, computed at the first call after each sync point.
void hook_extents()
{
    const std::int64_t sync = std::int64_t(nm_sync_count());
    if (sync == s_ext_sync) return;
    s_ext_sync = sync;
    s_ext_l = 0;
    s_ext_r = 320;
    // screen_now updates s_screen_wide first, so scenes that are not wide keep the extents at 0
    // and 320.
    screen_now();
    if (s_screen_wide) compute_extent(&s_ext_l, &s_ext_r);
}

enum class Hook { place_left, place_right, area_left, area_right, win_left, win_right };

int hook(Hook which)
{
    if (!g_opt.widescreen || !g_opt.wide_gameplay) return 0;
    hook_extents();
    screen_now();
    if (!s_screen_wide) return 0;
    const bool left = which == Hook::place_left || which == Hook::area_left || which == Hook::win_left;
    // The bit depends on the enum order: place hooks give 1, area hooks 2, win hooks 4.
    // VQ_WS_PLAY_OFF=5 turns off the place and win hooks; a turned-off win hook returns k_margin,
    // the others return 0.
    const long off_bit = which <= Hook::place_right ? 1 : which <= Hook::area_right ? 2 : 4;
    if (s_play_off.decimal() & off_bit) return off_bit == 4 ? k_margin : 0;
    // Left hooks return how far the extent reaches left of 0, as a positive number. An extent of
    // -40..360 gives 40 on both sides.
    return left ? -s_ext_l : s_ext_r - 320;
}

void read_hud_attr()
{
    for (int p = 0; p < 2; ++p) {
        s_nhud_attr[p] = 0;
        std::memset(s_hud_attr[p], 0, sizeof s_hud_attr[p]);
        // Duplicate words are dropped, so at most 7 slots are filled and the eighth stays zero.
        for (int i = 0; i < 7; ++i) {
            const std::uint16_t w = m16(k_hud_panels[p] + 8 * i + 4);
            std::uint16_t* end = s_hud_attr[p] + s_nhud_attr[p];
            if (std::find(s_hud_attr[p], end, w) == end) s_hud_attr[p][s_nhud_attr[p]++] = w;
        }
    }
}

}  // namespace

namespace ws {

// --- switches ---

void EnvSwitch::read()
{
    if (generation_ == s_switch_generation) return;
    generation_ = s_switch_generation;
    const char* v = std::getenv(name_);
    present_ = v != nullptr;
    text_ = v ? v : "";
    // Numbers must be whole: anything else reads as 0.
    decimal_ = 0;
    hexadecimal_ = 0;
    if (text_.empty()) return;
    char* end = nullptr;
    errno = 0;
    const long d = std::strtol(text_.c_str(), &end, 10);
    // Only a full decimal parse counts: "12x" and "0x1F" both read as 0 here.
    if (!errno && !*end) decimal_ = d;
    errno = 0;
    const unsigned long h = std::strtoul(text_.c_str(), &end, 16);
    // The base-16 parse takes an optional 0x prefix, so "10" reads as 16. Text with a minus sign
    // is refused, since strtoul would wrap it.
    if (!errno && !*end && text_.find('-') == std::string::npos) hexadecimal_ = h;
}

bool EnvSwitch::present()
{
    read();
    return present_;
}

bool EnvSwitch::is_one()
{
    read();
    // Only the exact text "1" counts; "01" and "yes" do not.
    return text_ == "1";
}

const std::string& EnvSwitch::text()
{
    read();
    return text_;
}

long EnvSwitch::decimal()
{
    read();
    return decimal_;
}

unsigned long EnvSwitch::hexadecimal()
{
    read();
    return hexadecimal_;
}

void forget_switches()
{
    // Each switch sees the new generation at its next use and reads again. The log is closed so
    // that its next line reopens it under the current VQ_WS_PLAY_LOG.
    s_switch_generation += 1;
    if (s_play_log) std::fclose(s_play_log);
    s_play_log = nullptr;
    s_play_log_tried = false;
    draw_log_forget();
    check_files_forget();
}

// --- scene test ---

bool gameplay_now()
{
    const std::uint16_t s = m16(k_section);
    return s >= 0x1100 && s <= 0x4FFF && m8(0xFFF703) == 0 && m8(0xFFF702) == 0;
}

void screen_now()
{
    // The key includes the allwide switch, so a changed switch value is evaluated again even when
    // the scene and section stay the same.
    const ScreenKey key{true, s_saved.scene, m16(k_section), s_allwide.is_one()};
    const ScreenKey& k = s_screen_key;
    if (k.known && k.scene == key.scene && k.section == key.section && k.allwide == key.allwide) return;
    s_screen_key = key;
    // A zero scene, as after power-on, is "boot" and not wide.
    if (key.scene == 0) {
        std::snprintf(s_screen_id, sizeof s_screen_id, "boot");
        s_screen_wide = 0;
        return;
    }
    // The plain list is checked before the section range, so a listed scene stays narrow during a
    // gameplay section unless allwide is set.
    for (const PlainScene& p : k_plain) {
        if (p.key != key.scene) continue;
        std::snprintf(s_screen_id, sizeof s_screen_id, "%s", p.name);
        s_screen_wide = p.wide || key.allwide;
        return;
    }
    // Section 0x2310 gives "section-2310", which is wide. An unlisted scene 0x04B000 in section
    // 0x0500 gives "scene-04B000", which is narrow.
    if (key.section >= 0x1100 && key.section <= 0x4FFF) {
        std::snprintf(s_screen_id, sizeof s_screen_id, "section-%04X", unsigned(key.section));
        s_screen_wide = 1;
    } else {
        std::snprintf(s_screen_id, sizeof s_screen_id, "scene-%06X", unsigned(key.scene));
        s_screen_wide = 0;
    }
}

bool wide_play()
{
    if (!g_opt.widescreen || !g_opt.wide_gameplay) return false;
    screen_now();
    return s_screen_wide != 0;
}

void compute_extent(int* left, int* right)
{
    // s_rx_l and s_rx_r are saved here and restored at the end, so computing an extent leaves them
    // as they were.
    const int rx_l = s_rx_l, rx_r = s_rx_r;
    const Planes planes = planes_now();
    const Layer layer = layer_now(planes);
    if (!layer.valid) {
        if (gameplay_now()) {
            // The street's scene test on a fresh state, leaving the running
            // replica as it was.
            street_set_aside();
            StreetSaved fresh{};
            street_now(planes, k_margin, &fresh);
            // Content bars narrow the extent from each side: the left edge is lb - k_margin and
            // the right edge is 320 + k_margin - rb.
            int lb = 0, rb = 0;
            content_bars(planes, &lb, &rb, false);
            street_put_back();
            *left = lb - k_margin;
            *right = 320 + k_margin - rb;
        } else {
            *left = -k_margin;
            *right = 320 + k_margin;
        }
    } else {
        int shift = 0, lb = 0, rb = 0;
        // The extent moves with the view shift and is trimmed by the bars on each side.
        view_shift(layer, planes.vcol != 0, &shift, &lb, &rb);
        *left = shift - k_margin + lb;
        *right = 320 + k_margin + shift - rb;
    }
    s_rx_l = rx_l;
    s_rx_r = rx_r;
}

void play_frame()
{
    int l = 0, r = 320;
    // Unlike the hooks, this computes the extents fresh on every call rather than taking the
    // per-sync cache.
    compute_extent(&l, &r);
    EnhPlayCounters& c = g_enh.play;
    const bool locked = camera_locked();
    if (!locked) {
        s_saved.lock_run = 0;
    } else {
        s_saved.lock_run += 1;
        c.locked_frames += 1;
        // lock_run counts consecutive locked frames; lock_long counts once per run, when the run
        // reaches 3600.
        if (s_saved.lock_run == 3600) c.lock_long += 1;
    }
    const int cam_x = s16(k_cam_x);
    static constexpr std::uint32_t k_present[2] = {0xFFF675, 0xFFF6B5};
    static constexpr std::uint32_t k_player_x[2] = {0xFFF67E, 0xFFF6BE};
    for (int p = 0; p < 2; ++p) {
        // Bit 0 of each player's byte decides whether that player is counted at all.
        if (!(m8(k_present[p]) & 1)) continue;
        const int sx = s16(k_player_x[p]) - cam_x;
        // A player outside the extent counts as off view. A player inside the extent but outside
        // 0..319 counts as a margin frame.
        if (sx < l || sx >= r) {
            c.player_offview_frames += 1;
        } else if (sx < 0 || sx > 319) {
            c.player_margin_frames += 1;
            if (locked) c.player_margin_locked += 1;
        }
    }
    const unsigned long trace = s_play_trace.hexadecimal();
    // The index advances only for kept records, because untrack moves the last record into slot i.
    for (std::uint32_t i = 0; i < s_saved.ntracked;) {
        WsTracked& t = s_saved.tracked[i];
        const std::uint32_t o = t.object;
        // A follow ends when the object's first long changes, its word +4 is zero, or its serial
        // differs from the one recorded.
        if (m32(o) != t.first || m16(o + 4) == 0 || m16(o + 86) != t.serial) {
            play_end(t, "gone");
            untrack(i);
            continue;
        }
        const std::int16_t sx = std::int16_t(s16(o + 62) - cam_x);
        // Tracing writes a line only for a record whose script address equals VQ_WS_PLAY_TRACE
        // read as hexadecimal.
        if (trace != 0 && trace == t.what)
            log_line("tr %llu %04X %d %d %d %d %d\n", sync_now(), unsigned(t.serial), int(sx),
                     int(std::int16_t(s16(o + 66) - s16(k_cam_y))), cam_x, int(locked), int(t.frames));
        t.lastx = sx;
        t.frames += 1;
        t.minx = std::min(t.minx, sx);
        t.maxx = std::max(t.maxx, sx);
        // off_run is the current off-view streak and off_max the longest; followed_offview_long
        // counts once, when the longest reaches 600.
        if (sx < l || sx >= r) {
            t.off_run += 1;
            if (t.off_run > t.off_max) {
                t.off_max = t.off_run;
                if (t.off_max == 600) c.followed_offview_long += 1;
            }
        } else {
            // first_in is the frame count at the first frame in view, so an object in view on its
            // first followed frame gets 1.
            if (!t.ever_in) t.first_in = t.frames;
            t.in_view += 1;
            t.ever_in = 1;
            t.off_run = 0;
        }
        ++i;
    }
}

}  // namespace ws

// --- the game's hooks ---

void ws_scene_begin(std::uint32_t descriptor)
{
    ENH_HOOK(ws_scene_begin(descriptor));
    // The top byte is dropped so the key matches the 24-bit keys in k_plain.
    s_saved.scene = descriptor & 0xFFFFFF;
}

int ws_place_left() { ENH_HOOK(ws_place_left()); return hook(Hook::place_left); }
int ws_place_right() { ENH_HOOK(ws_place_right()); return hook(Hook::place_right); }
int ws_area_left() { ENH_HOOK(ws_area_left()); return hook(Hook::area_left); }
int ws_area_right() { ENH_HOOK(ws_area_right()); return hook(Hook::area_right); }
int ws_win_left() { ENH_HOOK(ws_win_left()); return hook(Hook::win_left); }
int ws_win_right() { ENH_HOOK(ws_win_right()); return hook(Hook::win_right); }
// Unlike the other hooks, this ignores the extents and the VQ_WS_PLAY_OFF switch.
int ws_act() { return wide_play() ? k_margin : 0; }

void ws_note_place(int kind, unsigned x, int moved, int object, int script)
{
    ENH_HOOK(ws_note_place(kind, x, moved, object, script));
    if (!wide_play()) return;
    const std::uint32_t obj = std::uint32_t(object);
    const unsigned section = m16(k_section);
    const int locked = camera_locked();
    const unsigned what = unsigned(script) & 0xFFFFFF;
    // Kind 5 only writes a world line: it touches no counter and is not followed.
    if (kind == 5) {
        log_line("world %llu %04X %d %06X %d 0 %06X %04X %d\n", sync_now(), section, 5, what, int(x),
                 unsigned(obj & 0xFFFFFF), serial_of(obj), locked);
        return;
    }
    EnhPlayCounters& c = g_enh.play;
    if (moved != 0)
        c.placed_moved += 1;
    else if (x <= 319)
        c.placed_kept += 1;
    else
        c.placed_unmoved += 1;
    log_line("place %llu %04X %d %06X %d %d %06X %04X %d\n", sync_now(), section, kind, what, int(x), moved,
             unsigned(obj & 0xFFFFFF), serial_of(obj), locked);
    // Only placements of a real object at x 320 or beyond are followed.
    if (obj == 0 || x < 320) return;

    // A reused object ends its old record first. That frees a slot, so the full-table check is
    // skipped.
    bool removed = false;
    for (std::uint32_t i = 0; i < s_saved.ntracked; ++i) {
        if (s_saved.tracked[i].object != obj) continue;
        play_end(s_saved.tracked[i], "reused");
        untrack(i);
        removed = true;
        break;
    }
    if (!removed && s_saved.ntracked >= std::uint32_t(k_tracked_max)) {
        c.untracked += 1;
        return;
    }
    WsTracked& t = s_saved.tracked[s_saved.ntracked++];
    std::memset(&t, 0, sizeof t);
    // The starting screen x is x plus moved, cut to 16 bits.
    const std::int16_t sx = std::int16_t(int(x) + moved);
    t.object = obj;
    t.what = what;
    t.first = m32(obj);
    t.serial = std::uint16_t(serial_of(obj));
    t.section = std::uint16_t(section);
    t.sx0 = t.minx = t.maxx = t.lastx = sx;
    t.moved = std::int16_t(moved);
    t.kind = std::uint8_t(kind);
    t.locked0 = std::uint8_t(locked);
    t.sync = std::uint32_t(nm_sync_count());
}

// --- state and power-on ---

void ws_power_on()
{
    g_ws_view = WsView{};
    std::memset(&s_saved, 0, sizeof s_saved);
    s_screen_key = ScreenKey{};
    s_ext_l = 0;
    s_ext_r = 320;
    s_ext_sync = -1;
    read_hud_attr();
    journal_power_on();
}

std::size_t ws_saved_size() { return sizeof s_saved; }

void ws_saved_get(std::uint8_t* buffer) { std::memcpy(buffer, &s_saved, sizeof s_saved); }

void ws_saved_put(const std::uint8_t* buffer)
{
    std::memcpy(&s_saved, buffer, sizeof s_saved);
    // A state from elsewhere may claim more records than there are.
    s_saved.ntracked = std::min(s_saved.ntracked, std::uint32_t(k_tracked_max));
    // A loaded state may hold another scene, so the extents must be computed again at the next
    // hook call.
    s_ext_sync = -1;
}
