// The display enhancements' counter record, the small tables kept in it,
// the render-time samples and the one-line JSON report made from them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct QzImage;

// Scroll statistics of one game section drawn over varying scroll.
struct EnhScrollEntry {
    std::uint16_t section;
    std::uint64_t frames;
    std::uint64_t interpolated;
    std::uint64_t static_frames;
};

// One screen the wide view saw: its name, "wide", "4:3" or "mixed", frames.
struct EnhScreenEntry {
    char name[24];
    char mode[8];
    std::uint64_t frames;
};

struct EnhWsCounters {
    std::uint64_t gameplay_frames;
    std::uint64_t terrain_checks;
    std::uint64_t terrain_errors;
    std::uint64_t streamed_frames;
    std::uint64_t streamed_lines;
    std::uint64_t streamed_lines_apart;
    std::uint64_t streamed_cells_left;
    std::uint64_t streamed_cells_right;
    std::uint64_t sprites_lost;
    std::uint64_t hud_misplaced;
    std::uint64_t bars_unneeded;
    std::uint64_t edge_clamped_columns;
    std::uint64_t centre_mismatch;
};

inline constexpr int k_enh_scroll_max = 96;
inline constexpr int k_enh_screen_max = 64;

// Counters are written by the parts that count; the int32 flags and hz are
// settings of the run. Zero at program start.
struct EnhCounters {
    std::uint64_t gameplay_frames;
    std::int32_t present;       // present log open or high frame rate on at start
    std::int32_t hz;            // the high frame rate at start
    std::uint64_t frames;       // pictures the present log accounted for
    std::uint64_t whole;        // logic frames the present log accounted for
    std::int32_t interpolator;  // an interpolator is registered
    std::uint64_t sprites;
    std::uint64_t sprites_matched;
    EnhScrollEntry scroll[k_enh_scroll_max];
    std::int32_t scroll_count;
    std::int32_t wide;          // the wide view has run
    EnhWsCounters ws;
    std::uint64_t host_sprites_checked;
    std::uint64_t host_sprites_misplaced;
    std::uint64_t host_shift_frames;
    EnhScreenEntry screens[k_enh_screen_max];
    std::int32_t screen_count;
    std::int32_t sprite;        // the host sprite table is in use
    std::uint64_t line_drops;
    std::uint64_t line_drop_frames;
    std::uint64_t list_drops;
    std::uint64_t list_drop_frames;
    std::uint64_t x0_masked_lines;
    std::uint64_t cover_frames;
    std::int32_t audio;         // the sound path counts
    std::uint64_t keyons_by_channel[6];
    std::int32_t music_machine; // the own-voices music path runs
    std::uint64_t music_keyons_by_channel[6];
    std::uint64_t notes_lost;
    std::uint64_t sfx_sent;
    std::uint64_t sfx_started;
    std::uint64_t sfx_overwritten;
    std::uint64_t sfx_start_latency_max;
    std::uint64_t machine2_reads;
    std::uint64_t fade_pause_mismatch;
    std::uint64_t audible_outside_effect;
    std::int32_t pcm_hashed;    // the audio hash is on
    std::uint64_t pcm_fnv1a64;
    std::uint64_t pcm_samples;
    std::uint64_t sat_checks;
    std::uint64_t sat_cache_mismatch;
};
extern EnhCounters g_enh;

// Draws the in-between picture at fraction t of frame d into out (rows
// stride pixels apart); false when it drew nothing.
using EnhInterpolator = bool (*)(std::uint64_t d, std::uint32_t* out, int stride, int width, int height, double t);

// The report object. with_render 0 gives null and 0 for the render
// percentile and sample count (branch reports).
std::string enh_json(int with_render);

// Around a branch run: the run's record is set aside and a fresh one counts
// (the settings are kept); the end gives the branch's report and puts the
// run's record back.
void enh_branch_begin();
std::string enh_branch_end();

void enh_set_interpolator(EnhInterpolator fn);
EnhInterpolator enh_interpolator();
void enh_render_sample(double us);
// The render-time percentile the report shows (0 without samples).
std::uint32_t enh_render_p99();
std::size_t enh_render_samples();

void enh_scroll_frame(std::uint16_t section, int moved);
void enh_scroll_static(std::uint16_t section);
void enh_ws_screen(const char* name, const char* mode);

// The section word of a machine image (work RAM $FFF602), and whether the
// image shows gameplay.
std::uint16_t enh_section(const QzImage* image);
int enh_gameplay(const QzImage* image);
