// The effective settings every layer reads: the applied options and the run
// switches of the command line. The host fills them at start-up (from
// settings.ini, --options and the launcher, and from its command line) and
// after every option change; the console model, the sound path, the display
// enhancements and the game only read them. A model run that nobody fills
// plays with the defaults below, as the cartridge does.
#pragma once
#include <cstdint>

// The applied options, recomputed from the option texts after every change.
struct OptApplied {
    std::int32_t widescreen;
    std::int32_t wide_gameplay;
    std::int32_t high_fps;
    std::int32_t unlimited_sprites;
    std::int32_t music_voices;
    std::int32_t fm_ladder;
    std::int32_t fm_filter;
    std::int32_t weapon_level;
    std::int32_t start_section;
    std::int32_t lives;
};
// The values before any option is applied.
inline constexpr OptApplied k_opt_load_time = {0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
extern OptApplied g_opt;

// The game routines' only access to options.
inline std::int32_t opt_weapon_level() { return g_opt.weapon_level; }
inline std::int32_t opt_start_section() { return g_opt.start_section; }
inline std::int32_t opt_lives() { return g_opt.lives; }

// The run switches of the command line, read by the sound, the enhancement
// reports and the sync log.
struct EnhFlags {
    std::int32_t present_log;  // 1 when --present-log was given
    std::int32_t game_rows;
    std::int32_t hash_centre;
    std::int32_t audio_hash;
    std::int32_t suppress_sfx;
    std::int64_t flip_frame;   // -1: no flip
    std::int64_t render_from;  // 0: render every frame
};
extern EnhFlags g_enh_flags;
