/*
 * Keeps the run's counter record g_enh, its render-time samples and the scroll and screen tables,
 * and turns them into the one-line JSON report. enh_json writes fixed keys, then one section each
 * for present, ws, sprites and audio; a section is null when its setting flag in the record is
 * zero. enh_branch_begin and enh_branch_end must come in pairs: the first moves the record and
 * samples into carrier copies and starts fresh ones, and the second reports the branch and swaps
 * the run's back.
 */
#include "enhance/enh_report.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "enhance/ws_check.h"
#include "runtime/export.h"
#include "sound/sound2.h"

// Zero-initialised, so every counter and setting starts at 0 and every report section starts as
// null.
EnhCounters g_enh{};

namespace {

// Holds the run's record only between enh_branch_begin and enh_branch_end; a second begin before
// an end would overwrite it with the branch's record.
EnhCounters s_carrier{};
// One entry per enh_render_sample call, in call order; enh_render_p99 never reorders it.
std::vector<std::uint32_t> s_render_us;
std::vector<std::uint32_t> s_carrier_render_us;
EnhInterpolator s_interp = nullptr;

// Formats into a 128-byte buffer, so longer output is cut to 127 characters; a formatting error
// (negative n) or empty output appends nothing.
__attribute__((format(printf, 2, 3))) void add(std::string& out, const char* format, ...)
{
    char buf[128];
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n > 0) out.append(buf, std::min<std::size_t>(std::size_t(n), sizeof buf - 1));
}

// Only the first field after an opening brace passes first; every other field carries its own
// leading ", ", which is why the section writers begin with ", \"name\"".
void add_u(std::string& out, const char* key, std::uint64_t value, bool first = false)
{
    add(out, "%s\"%s\": %llu", first ? "" : ", ", key, static_cast<unsigned long long>(value));
}

void add_bool(std::string& out, const char* key, int value)
{
    add(out, ", \"%s\": %s", key, value ? "true" : "false");
}

// Reads exactly six values from v.
void add_array(std::string& out, const char* key, const std::uint64_t* v)
{
    add(out, ", \"%s\": [", key);
    for (int i = 0; i < 6; ++i) add(out, "%s%llu", i ? ", " : "", static_cast<unsigned long long>(v[i]));
    out += ']';
}

// A JSON string of a table text (names are the wide view's own, but the
// report stays valid whatever they hold).
void add_str(std::string& out, const char* s)
{
    out += '"';
    for (; *s; ++s) {
        const unsigned char c = static_cast<unsigned char>(*s);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            add(out, "\\u%04x", c);
        } else {
            out += char(c);
        }
    }
    out += '"';
}

void present_json(std::string& out, int with_render)
{
    const EnhCounters& e = g_enh;
    if (!e.present) {
        out += ", \"present\": null";
        return;
    }
    add(out, ", \"present\": {\"hz\": %d", e.hz);
    add_u(out, "frames", e.frames);
    add_u(out, "whole", e.whole);
    add_bool(out, "interpolator", e.interpolator);
    add_u(out, "sprites", e.sprites);
    add_u(out, "sprites_matched", e.sprites_matched);
    if (with_render) {
        add_u(out, "render_us_p99", enh_render_p99());
        add_u(out, "render_samples", s_render_us.size());
    } else {
        out += ", \"render_us_p99\": null, \"render_samples\": 0";
    }
    out += ", \"scroll\": {";
    // The count is clamped to the table size so a bad scroll_count cannot read past the array.
    const int n = std::clamp(e.scroll_count, 0, k_enh_scroll_max);
    for (int i = 0; i < n; ++i) {
        const EnhScrollEntry& s = e.scroll[i];
        // Each section key is its word in four upper-case hex digits, e.g. section 0x1A00 gives
        // "1A00".
        add(out, "%s\"%04X\": ", i ? ", " : "", unsigned(s.section));
        out += '{';
        add_u(out, "frames", s.frames, true);
        add_u(out, "interpolated", s.interpolated);
        add_u(out, "static_frames", s.static_frames);
        out += '}';
    }
    out += "}}";
}

void ws_json(std::string& out)
{
    const EnhCounters& e = g_enh;
    if (!e.wide) {
        out += ", \"ws\": null";
        return;
    }
    const EnhWsCounters& w = e.ws;
    out += ", \"ws\": {";
    add_u(out, "gameplay_frames", w.gameplay_frames, true);
    add_u(out, "terrain_checks", w.terrain_checks);
    add_u(out, "terrain_errors", w.terrain_errors);
    add_u(out, "streamed_frames", w.streamed_frames);
    add_u(out, "streamed_lines", w.streamed_lines);
    add_u(out, "streamed_lines_apart", w.streamed_lines_apart);
    add_u(out, "streamed_cells_left", w.streamed_cells_left);
    add_u(out, "streamed_cells_right", w.streamed_cells_right);
    add_u(out, "sprites_lost", w.sprites_lost);
    add_u(out, "hud_misplaced", w.hud_misplaced);
    add_u(out, "bars_unneeded", w.bars_unneeded);
    add_u(out, "edge_clamped_columns", w.edge_clamped_columns);
    add_u(out, "centre_mismatch", w.centre_mismatch);
    add_u(out, "host_sprites_checked", e.host_sprites_checked);
    add_u(out, "host_sprites_misplaced", e.host_sprites_misplaced);
    add_u(out, "host_shift_frames", e.host_shift_frames);
    const int n = std::clamp(e.screen_count, 0, k_enh_screen_max);
    // The screen table is written twice, as name-to-mode and then name-to-frames, over the same
    // clamped count so both maps list the same names in the same order.
    out += ", \"screens\": {";
    for (int i = 0; i < n; ++i) {
        if (i) out += ", ";
        add_str(out, e.screens[i].name);
        out += ": ";
        add_str(out, e.screens[i].mode);
    }
    out += "}, \"screen_frames\": {";
    for (int i = 0; i < n; ++i) {
        if (i) out += ", ";
        add_str(out, e.screens[i].name);
        add(out, ": %llu", static_cast<unsigned long long>(e.screens[i].frames));
    }
    out += '}';
    const std::string extra = ws_json_extra();
    // Appended only when non-empty, so no stray comma is left before the closing brace.
    if (!extra.empty()) {
        out += ", ";
        out += extra;
    }
    out += '}';
}

void sprites_json(std::string& out)
{
    const EnhCounters& e = g_enh;
    if (!e.sprite) {
        out += ", \"sprites\": null";
        return;
    }
    out += ", \"sprites\": {";
    add_u(out, "line_drops", e.line_drops, true);
    add_u(out, "line_drop_frames", e.line_drop_frames);
    add_u(out, "list_drops", e.list_drops);
    add_u(out, "list_drop_frames", e.list_drop_frames);
    add_u(out, "x0_masked_lines", e.x0_masked_lines);
    add_u(out, "cover_frames", e.cover_frames);
    out += '}';
}

void audio_json(std::string& out)
{
    const EnhCounters& e = g_enh;
    if (!e.audio) {
        out += ", \"audio\": null";
        return;
    }
    std::uint64_t in_flight = 0, age = 0;
    // The in-flight count and age are asked of the sound code when the report is made; they are
    // not kept in the record.
    snd_fx_in_flight(&in_flight, &age);
    out += ", \"audio\": {\"keyons_by_channel\": [";
    for (int i = 0; i < 6; ++i)
        add(out, "%s%llu", i ? ", " : "", static_cast<unsigned long long>(e.keyons_by_channel[i]));
    out += ']';
    add_bool(out, "music_machine", e.music_machine);
    if (e.music_machine)
        add_array(out, "music_keyons_by_channel", e.music_keyons_by_channel);
    else
        out += ", \"music_keyons_by_channel\": null";
    add_u(out, "notes_lost", e.notes_lost);
    add_u(out, "sfx_sent", e.sfx_sent);
    add_u(out, "sfx_started", e.sfx_started);
    add_u(out, "sfx_overwritten", e.sfx_overwritten);
    add_u(out, "sfx_in_flight", in_flight);
    add_u(out, "sfx_in_flight_age", age);
    add_u(out, "sfx_start_latency_max", e.sfx_start_latency_max);
    add_u(out, "machine2_reads", e.machine2_reads);
    add_u(out, "fade_pause_mismatch", e.fade_pause_mismatch);
    add_u(out, "audible_outside_effect", e.audible_outside_effect);
    add_bool(out, "pcm_hashed", e.pcm_hashed);
    if (e.pcm_hashed)
        add(out, ", \"pcm_fnv1a64\": \"%016llX\"", static_cast<unsigned long long>(e.pcm_fnv1a64));
    else
        out += ", \"pcm_fnv1a64\": null";
    add_u(out, "pcm_samples", e.pcm_samples);
    out += '}';
}

// Linear search by section; an unseen section is appended with zero counts. Returns null once all
// 96 slots are taken, so later new sections go uncounted while known ones keep counting.
EnhScrollEntry* scroll_entry(std::uint16_t section)
{
    EnhCounters& e = g_enh;
    const int n = std::clamp(e.scroll_count, 0, k_enh_scroll_max);
    for (int i = 0; i < n; ++i)
        if (e.scroll[i].section == section) return &e.scroll[i];
    if (n >= k_enh_scroll_max) return nullptr;
    e.scroll[n] = EnhScrollEntry{section, 0, 0, 0};
    e.scroll_count = n + 1;
    return &e.scroll[n];
}

// Copies at most size - 1 bytes and zero-fills the rest, so dst is always terminated and shorter
// text leaves no old bytes behind.
void copy_text(char* dst, std::size_t size, const char* src)
{
    std::size_t n = 0;
    while (n + 1 < size && src[n]) ++n;
    std::memcpy(dst, src, n);
    std::memset(dst + n, 0, size - n);
}

}  // namespace

std::string enh_json(int with_render)
{
    const EnhCounters& e = g_enh;
    std::string out = "{";
    add_u(out, "gameplay_frames", e.gameplay_frames, true);
    add_u(out, "sat_checks", e.sat_checks);
    add_u(out, "sat_cache_mismatch", e.sat_cache_mismatch);
    present_json(out, with_render);
    ws_json(out);
    sprites_json(out);
    audio_json(out);
    out += '}';
    return out;
}

void enh_branch_begin()
{
    // Everything is first copied out; only the settings flags and hz are then carried over into
    // the zeroed record, so the branch's report keeps the run's section layout with its own
    // counts.
    s_carrier = g_enh;
    const EnhCounters& c = s_carrier;
    g_enh = EnhCounters{};
    g_enh.present = c.present;
    g_enh.hz = c.hz;
    g_enh.interpolator = c.interpolator;
    g_enh.wide = c.wide;
    g_enh.sprite = c.sprite;
    g_enh.audio = c.audio;
    g_enh.music_machine = c.music_machine;
    g_enh.pcm_hashed = c.pcm_hashed;
    // The branch's pictures are timed too: their samples are its own, not
    // the run's.
    s_carrier_render_us.swap(s_render_us);
    s_render_us.clear();
    ws_report_counts_set_aside();
}

std::string enh_branch_end()
{
    // Made before the run's record is restored, with with_render 0, so the branch's own samples
    // never appear in it.
    std::string report = enh_json(0);
    g_enh = s_carrier;
    s_render_us.swap(s_carrier_render_us);
    s_carrier_render_us.clear();
    ws_report_counts_put_back();
    return report;
}

void enh_reset_for_test()
{
    g_enh = EnhCounters{};
    s_carrier = EnhCounters{};
    s_render_us.clear();
    s_carrier_render_us.clear();
    s_interp = nullptr;
}

void enh_set_interpolator(EnhInterpolator fn)
{
    s_interp = fn;
    g_enh.interpolator = fn ? 1 : 0;
}

EnhInterpolator enh_interpolator() { return s_interp; }

void enh_render_sample(double us)
{
    // Truncated to whole microseconds; NaN and negatives count as 0.
    std::uint32_t v = 0;
    // Values at or above 2^32 - 1 saturate; others truncate, e.g. 12.9 gives 12.
    if (us >= 4294967295.0)
        v = 0xFFFFFFFFu;
    else if (us > 0)
        v = static_cast<std::uint32_t>(us);
    s_render_us.push_back(v);
}

std::uint32_t enh_render_p99()
{
    if (s_render_us.empty()) return 0;
    std::vector<std::uint32_t> sorted = s_render_us;
    // k = size * 99 / 100 with integer division, e.g. 200 samples give k = 198 (the 199th
    // smallest) and 50 samples give k = 49, the largest. The copy keeps the sample order intact.
    const std::size_t k = sorted.size() * 99 / 100;
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(k), sorted.end());
    return sorted[k];
}

std::size_t enh_render_samples() { return s_render_us.size(); }

void enh_scroll_frame(std::uint16_t section, int moved)
{
    EnhScrollEntry* s = scroll_entry(section);
    if (!s) return;
    s->frames += 1;
    // A frame counts as interpolated only when moved is nonzero; frames always counts.
    if (moved) s->interpolated += 1;
}

void enh_scroll_static(std::uint16_t section)
{
    if (EnhScrollEntry* s = scroll_entry(section)) s->static_frames += 1;
}

void enh_ws_screen(const char* name, const char* mode)
{
    // Null names and modes are stored as empty text.
    if (!name) name = "";
    if (!mode) mode = "";
    EnhCounters& e = g_enh;
    const int n = std::clamp(e.screen_count, 0, k_enh_screen_max);
    for (int i = 0; i < n; ++i) {
        EnhScreenEntry& s = e.screens[i];
        // Names and modes are compared as far as the table keeps them, so
        // that a long name finds its own entry again.
        if (std::strncmp(s.name, name, sizeof s.name - 1) != 0) continue;
        // A screen seen under a second mode becomes "mixed" and stays so, since later modes differ
        // from "mixed" and copy it again.
        if (std::strncmp(s.mode, mode, sizeof s.mode - 1) != 0) copy_text(s.mode, sizeof s.mode, "mixed");
        s.frames += 1;
        return;
    }
    // With the table full, new names are dropped.
    if (n >= k_enh_screen_max) return;
    EnhScreenEntry& s = e.screens[n];
    copy_text(s.name, sizeof s.name, name);
    copy_text(s.mode, sizeof s.mode, mode);
    s.frames = 1;
    e.screen_count = n + 1;
}

std::uint16_t enh_section(const QzImage* image)
{
    // Big-endian word from two RAM bytes, e.g. 0x12 at 0xF602 and 0x34 at 0xF603 give 0x1234.
    return static_cast<std::uint16_t>(image->ram[0xF602] << 8 | image->ram[0xF603]);
}

int enh_gameplay(const QzImage* image)
{
    const std::uint16_t s = enh_section(image);
    // True only for a section in 0x1100..0x4FFF inclusive with both RAM bytes 0xF702 and 0xF703
    // zero.
    return s >= 0x1100 && s <= 0x4FFF && image->ram[0xF703] == 0 && image->ram[0xF702] == 0;
}
