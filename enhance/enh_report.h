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

// The street replica's and the fire lines' checks.
struct EnhStreetCounters {
    std::uint64_t frames;
    std::uint64_t pixels;
    std::uint64_t folded;
    std::uint64_t sprite_pixels;
    std::uint64_t errors;
};
struct EnhFireCounters {
    std::uint64_t frames;
    std::uint64_t continued;
    std::uint64_t lines;
    std::uint64_t errors;
};

// Spawn placements in 16:9 gameplay and the following of placed objects.
struct EnhPlayCounters {
    std::uint64_t placed_moved;           // a placement hook moved the spawn
    std::uint64_t placed_kept;            // not moved, within the game's 320 pixels
    std::uint64_t placed_unmoved;         // not moved, outside them
    std::uint64_t player_margin_frames;   // a player inside the wide extents, outside the 320 pixels
    std::uint64_t player_margin_locked;   // ... with the camera locked
    std::uint64_t player_offview_frames;  // a player outside the wide extents
    std::uint64_t followed_ended;
    std::uint64_t followed_never_in;      // ended without being seen inside the extents
    std::uint64_t followed_offview_long;  // 600 frames in a row outside them
    std::uint64_t untracked;              // not followed: 48 were followed already
    std::uint64_t locked_frames;          // wide gameplay frames with the camera locked
    std::uint64_t lock_long;              // lock runs that reached 3,600 frames
};

// HUD pixels that fell into a bar.
struct EnhHudBarCounters {
    std::uint64_t frames;
    std::uint64_t pixels;
    std::uint64_t hidden_frames;
    std::uint64_t hidden_pixels;
    std::uint64_t unmatched;
};

// One (screen, HUD kind) pair with pixels in a bar.
struct EnhHudBarRecord {
    char screen[24];
    std::int32_t item;
    std::uint64_t frames;
    std::uint64_t pixels;
    std::uint64_t hidden;
    std::int32_t depth;  // the largest depth into a bar in pixels
};

inline constexpr int k_enh_scroll_max = 96;
inline constexpr int k_enh_screen_max = 64;
inline constexpr int k_enh_hud_bar_max = 32;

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
    std::uint64_t hud_frames[6];  // gameplay frames per HUD kind 0..5
    std::uint64_t centre_rects_full;
    std::uint64_t host_sprites_checked;
    std::uint64_t host_sprites_misplaced;
    std::uint64_t host_shift_frames;
    EnhStreetCounters street;
    EnhFireCounters fire;
    EnhPlayCounters play;
    EnhHudBarCounters hud_bars;
    EnhHudBarRecord hud_bar_table[k_enh_hud_bar_max];
    std::int32_t hud_bar_count;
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

// Around a branch run: the run's record, its render-time samples and the
// wide view's report counts kept outside the record are set aside and fresh
// ones count (the settings are kept); the end gives the branch's report and
// puts the run's back.
void enh_branch_begin();
std::string enh_branch_end();
// Tests: the record, the samples, the interpolator and what a branch sets
// aside as at program start.
void enh_reset_for_test();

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
