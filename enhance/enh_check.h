// Instruments that show the display enhancements change only the picture:
// the game CRC of a machine image, picture hashes, the centre hash of the
// game's own picture inside a wide frame (with shots on request), the
// present log of a benchmark run and the sprite-table cache check.
#pragma once
#include <cstdint>

struct KVDP;
struct QzImage;

// CRC-32 of the image with what the enhancements may change left out: work
// RAM bytes whose mask byte is nonzero (mask may be null), the plane, window
// and sprite tables in VRAM (placed by the video model's registers now) and
// the game's RAM sprite table. Z80 RAM does not count.
std::uint32_t enh_game_crc(const QzImage* image, const std::uint8_t* mask);

// FNV-1a 64 of an ARGB picture, row by row, each pixel least significant
// byte first.
inline constexpr std::uint64_t k_enh_fnv_basis = 0xCBF29CE484222325ull;
std::uint64_t enh_fb_hash(const std::uint32_t* pixels, int stride, int width, int height);

// Where the game's picture sits in the output frame, set by the wide view's
// frame set-up: x (-1: centred), a left strip that does not count, and the
// rectangles (x0, y0, x1, y1, exclusive ends) whose pixels hash as zero.
inline constexpr int k_enh_centre_rects_max = 48;
extern std::int32_t g_enh_centre_x0;
extern std::int32_t g_enh_centre_skip;
extern std::int32_t g_enh_centre_nrects;
extern std::int32_t g_enh_centre_rects[k_enh_centre_rects_max][4];

// Hash of the game's picture in the machine's framebuffer; 0 when the frame
// is narrower than that picture.
std::uint64_t enh_centre_hash();
// Writes the framebuffer and its centre geometry when VQ_CENTRE_SHOT names a
// folder and VQ_CENTRE_SHOT_SYNC lists sync.
void enh_centre_shot(std::uint64_t sync);

// The present log: one CSV row per picture the high-frame-rate display would
// show. A path that cannot be written ends the program with status 2.
void enh_present_init(const char* path);  // nullptr or "" = none
void enh_present_frame(std::uint64_t sync, int gameplay, int rendered, double logic_us);
void enh_present_close();

// The sprite-table cache check around a rendered picture: whether the video
// model's cache agrees with the sprite table in VRAM.
void enh_sat_begin();
void enh_sat_line(const KVDP* vdp);
void enh_sat_end();
// 1 when VQ_SAT_SELFTEST is "1" (read once).
int enh_sat_selftest();

// Tests: as at program start: the present log closed with no previous
// picture, the centre geometry unset, the cache check off, and the switches
// VQ_CENTRE_SHOT, VQ_CENTRE_SHOT_SYNC, HF_PLANT_LATE and VQ_SAT_SELFTEST read
// again at their next use.
void enh_check_reset_for_test();
