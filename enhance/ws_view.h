// The wide view's shared state and geometry, for the units of the wide view
// (scene test and hooks, frame set-up, journal and per-line work, street
// replica, frame changes, checks) and their tests. The game and the machine
// use enhance/widescreen.h instead.
#pragma once
#include <cstdint>
#include <string>

// The wide view of the current frame, written once per displayed frame
// before its lines are drawn. For everything that moves with the playfield,
// canvas x = x0 + game x.
struct WsView {
    std::int32_t wide;       // the scene is wide
    std::int32_t margin;     // 40 when wide: the extra pixels on each side
    std::int32_t shift;      // -40..40: the game's picture moved left beyond its centred place
    std::int32_t bar_left;   // black bar widths at the canvas edges
    std::int32_t bar_right;
    std::int32_t x0;         // canvas x of the game's pixel column 0
    std::int32_t gameplay;   // the gameplay test holds
};
extern WsView g_ws_view;

namespace ws {

inline constexpr int k_margin = 40;
inline constexpr int k_blank_cell = 0x05FC;  // the blank tile word beside the picture
inline constexpr int k_tracked_max = 48;

// Game memory at a 24-bit 68000 address, big-endian, byte by byte: the
// cartridge ROM image below $400000, work RAM from $FF0000, else 0.
std::uint8_t m8(std::uint32_t address);
std::uint16_t m16(std::uint32_t address);
std::uint32_t m32(std::uint32_t address);

// The plane layout from the video chip's registers now.
struct Planes {
    std::int32_t cols, rows;        // plane size in cells
    std::int32_t base_a, base_b;    // name table addresses
    std::int32_t hscroll;           // horizontal scroll table address
    std::int32_t hmode;             // 0 whole screen, 2 per cell row, 1 and 3 per line
    std::int32_t vcol;              // vertical scroll per 2-cell column
};
Planes planes_now();

// The scrolling map layer of plane A's record ($FFED9C) when it can be used.
struct Layer {
    std::int32_t valid;
    std::int32_t plane;              // 0 plane A's name table, 1 plane B's
    std::int32_t x, y;               // position in pixels
    std::int32_t col, row;           // current block column and row in the map
    std::uint32_t plane_col, plane_row;  // plane cell column and row of that block
    std::int32_t map_w, map_h;       // map size in 16-pixel blocks
    std::uint32_t block_map, blocks; // 24-bit addresses
    std::uint32_t tile_base;         // added to each pair of tile words
    std::uint16_t stride;            // block-map row stride in bytes
};
Layer layer_now(const Planes& planes);

// The name-table word of plane 0 (A) or 1 (B) seen at game x (any value) on
// a line. Outside the game's 320 pixels, per-column vertical scroll takes
// the margin column's value when one is set, unless use_columns is false.
std::uint16_t cell_at(const Planes& planes, int plane, int x, int line, bool use_columns = true);
// The line's horizontal scroll word of a plane, low 10 bits, from the table
// as the game left it (before the view shift while s_hs_saved).
int hscroll_word(const Planes& planes, int plane, int line);
// The plane's vertical scroll at game x as cell_at takes it.
int vscroll_at(const Planes& planes, int plane, int x, bool use_columns = true);
// The bar widths from the blank cells beside each line's picture.
void content_bars(const Planes& planes, int* left, int* right, bool use_columns = true);
// The view shift and bars for a usable layer: the level's content placed
// against the canvas edges (0 with per-column vertical scroll).
void view_shift(const Layer& layer, bool vcol, int* shift, int* bar_left, int* bar_right);

// The frame's plane layout, the wide reach of the level in game x, the
// scroll table before the view shift (valid while s_hs_saved), whether the
// video model was set to the wide canvas, and the host sprite view's shifts
// of ordinary and HUD sprites.
extern Planes s_planes;
extern int s_rx_l, s_rx_r;
extern std::uint8_t s_hs_orig[1024];
extern int s_hs_saved;
extern int s_renderer_wide;
extern int s_host_shift, s_host_m;

// --- scene and hooks ---

// The scene test: the name (at most 23 characters) and whether it is wide.
void screen_now();
extern char s_screen_id[24];
extern int s_screen_wide;
// The section word is a gameplay section and no fade is under way.
bool gameplay_now();
// Both widescreen flags are on and the scene is wide (runs the scene test).
bool wide_play();
// The wide extents of the machine state now: the leftmost visible game x
// with level content and one past the rightmost.
void compute_extent(int* left, int* right);
// The following of placed objects in a wide gameplay frame.
void play_frame();

// The HUD panels' sprite tile-and-attribute words (panel 1, panel 2).
extern std::uint16_t s_hud_attr[2][8];
extern int s_nhud_attr[2];

// --- the "widescreen" state section ---

// The street replica's state carried from frame to frame.
struct StreetSaved {
    std::int16_t counter;      // the last sign panel frame counter
    std::uint8_t last[4];      // the panel states at that time
    std::uint8_t older[4];
    std::uint8_t valid;
    std::uint8_t fire_valid;
    std::uint16_t fire_base;   // the last fire base
};
static_assert(sizeof(StreetSaved) == 14);

// One object placed outside the game's 320 pixels in wide play, followed for
// the play log. Explicit padding keeps the saved bytes defined.
struct WsTracked {
    std::uint32_t object;  // 68000 address as the caller passed it
    std::uint32_t what;    // 24-bit address of the placing script or routine
    std::uint32_t first;   // the object's first long at placement
    std::uint16_t serial;  // its word +86 at placement
    std::uint16_t section;
    std::int16_t sx0, moved, minx, maxx, lastx;
    std::uint8_t kind, ever_in, locked0, pad;
    std::uint32_t frames, in_view, off_run, off_max;
    std::uint32_t sync;      // low 32 bits of the sync count at placement
    std::uint32_t first_in;  // frames when first inside (0 never)
};
static_assert(sizeof(WsTracked) == 56);

struct WsSaved {
    std::uint32_t scene;  // 24-bit scene descriptor address, 0 before the first scene
    StreetSaved street;
    std::uint16_t pad;
    WsTracked tracked[k_tracked_max];
    std::uint32_t ntracked;
    std::uint32_t lock_run;  // consecutive frames with the camera locked
};
static_assert(sizeof(WsSaved) == 2716);
extern WsSaved s_saved;

// --- journal ---

// The wide view's only way to write video memory: the word is journaled at
// its first write of the frame, so that the undo gives the game's value back.
void pw16(unsigned address, std::uint16_t value);
// Opens the frame's journal (the machine's video-memory routing goes on).
void journal_open();
// No journal open and nothing handed back (power-on).
void journal_power_on();
// The current stamp: a word belongs to the journal when its stamp equals it.
extern std::uint32_t s_stamp;
// Kind given to new entries (1 while margins are streamed), whether the
// scroll words were shifted, whether margins were streamed and on which
// plane (0 A, 1 B).
extern int s_jnext_kind;
extern int s_shifted;
extern int s_streamed, s_stream_plane;
// Streamed cells handed back to the game; finished frames.
extern std::uint64_t s_reclaimed;
extern std::uint64_t s_frame;
// Margin vertical scroll columns -8..27 (index column + 8).
extern std::int32_t s_col_set[36];
extern std::uint16_t s_col_val[36][2];

// --- test switches ---

// An environment switch read at its first use.
class EnvSwitch {
public:
    explicit EnvSwitch(const char* name) : name_(name) {}
    bool present();
    bool is_one();                 // exactly "1"
    long decimal();                // a whole decimal number, else 0
    unsigned long hexadecimal();   // a whole hexadecimal number, else 0
    const std::string& text();     // empty when absent

private:
    void read();
    const char* name_;
    unsigned generation_ = 0;
    bool present_ = false;
    std::string text_;
    long decimal_ = 0;
    unsigned long hexadecimal_ = 0;
};
// Tests: every switch is read again at its next use, and the play log is
// closed so that the next use may open a new one.
void forget_switches();

}  // namespace ws
