// Video chip model: registers, VRAM, CRAM, VSRAM, the sprite-table cache,
// the sprite walk with the chip's limits, and the mode-5 scanline renderer.
//
// The record is plain data and sits at the head of the machine record, so it
// is saved and restored raw with it. The only host pointers in it are the
// CRAM hook and its user pointer, kept last: they are not meaningful across
// a load and the machine installs them again after every restore.
//
// The wide-view settings, the sprite-limit switches, the host sprite table,
// the per-line sprite callback and the statistics are module-level: they are
// in no snapshot and the display enhancements set them again after a restore.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Called after every CRAM store with the entry index and the stored value.
using KVDPCramHook = void (*)(void* user, int index, std::uint16_t value);

struct KVDP {
    std::uint8_t vram[65536];     // chip byte order: word at a = vram[a] << 8 | vram[a + 1]
    std::uint16_t cram[64];       // each & $0EEE
    std::uint8_t sat_cache[1024]; // sprite table bytes as last stored (512 used in H32)
    std::uint8_t dot_overflow;    // the previous line used up its sprite pixel budget
    std::uint16_t vsram[40];      // each & $07FF; even plane A, odd plane B, per 2-cell column
    std::uint8_t regs[24];
    std::uint8_t code;            // access code of the current command
    std::uint16_t addr;           // access address
    // Host pointers: reinstalled by the machine after a load.
    KVDPCramHook cram_hook;
    void* cram_hook_user;
};
static_assert(std::is_trivially_copyable_v<KVDP> && std::is_standard_layout_v<KVDP>);

// The bytes of KVDP that hold chip state (everything before the hook).
inline constexpr std::size_t k_kvdp_state_bytes = offsetof(KVDP, cram_hook);

// One host sprite-table entry: the chip's sprite-table layout in host order.
struct SprHostPiece {
    std::uint16_t y;    // 128 = top line
    std::uint8_t size;  // bits 3-2 width - 1, bits 1-0 height - 1 (cells)
    std::uint8_t link;  // not used by the model
    std::uint16_t attr; // priority, palette, flips, 11-bit tile
    std::uint16_t x;    // 128 = left edge
};
static_assert(sizeof(SprHostPiece) == 8);

// One line's sprite layer as handed to the per-line sprite callback. The
// arrays have one entry per output position of the line (width entries).
struct KVDPSpriteLayer {
    std::int32_t line;   // field row
    std::int32_t width;  // line width C
    std::int32_t origin; // output position of screen x 0
    std::uint8_t* idx;   // sprite code, palette x 16 + colour
    std::uint8_t* op;    // 1 where a sprite pixel is present
    std::uint8_t* hi;    // its priority bit
};

// Per-line sprite callback: may add pixels where op is 0 (set idx, op = 1, hi).
using KVDPHostSpritesFn = void (*)(void* user, KVDP* vdp, KVDPSpriteLayer* layer);

struct KVDPStats {
    std::uint64_t lines;            // lines rendered with the display on
    std::uint64_t drop_lines;       // lines that lost sprites
    std::uint64_t over_count;       // sprites lost to the per-line sprite limit
    std::uint64_t over_dots;        // sprites lost or cut by the pixel budget
    std::uint64_t masked_lines;     // lines on which x = 0 masking took effect
    std::uint64_t host_drawn;       // host-table sprites drawn
    std::uint64_t column_lookups;   // extra-column vertical scroll lookups
    std::uint64_t column_fallbacks; // ... of those, without an override
};

// Output codes.
inline constexpr std::uint8_t k_kvdp_shadow = 64;
inline constexpr std::uint8_t k_kvdp_highlight = 128;
inline constexpr std::uint8_t k_kvdp_black_bar = 192;
inline constexpr int k_kvdp_max_width = 512;

// Registers, memories and geometry.
void kvdp_init(KVDP* vdp);
void kvdp_store_vram_word(KVDP* vdp, std::uint32_t address, std::uint16_t word);
void kvdp_sat_byte(KVDP* vdp, std::uint32_t address, std::uint8_t byte);
void kvdp_store_cram(KVDP* vdp, std::uint32_t address, std::uint16_t word);
void kvdp_store_vsram(KVDP* vdp, std::uint32_t address, std::uint16_t word);
int kvdp_screen_width(const KVDP* vdp);
int kvdp_interlace_double(const KVDP* vdp);
int kvdp_output_height(const KVDP* vdp);
int kvdp_active_width(const KVDP* vdp);

// Scanline renderer: field row r (2y + field in interlace mode 2) into out
// (at least 512 bytes); returns the line width.
int kvdp_render_scanline(KVDP* vdp, int r, std::uint8_t* out);

// Wide-view settings.
void kvdp_set_ws_extra(int columns);
void kvdp_set_ws_canvas(int width);
void kvdp_set_ws_bar_black(int on);
int kvdp_set_ws_vscroll_column(int column, std::uint16_t a, std::uint16_t b);
void kvdp_clear_ws_vscroll_column(int column);
void kvdp_clear_ws_vscroll_columns();

// Sprites.
void kvdp_set_unlimited_sprites(int on);
void kvdp_set_ws_authentic_sprite_budget(int on);
int kvdp_set_host_sat(const SprHostPiece* entries, int n);
int kvdp_host_sat_count();
void kvdp_set_host_sprites(KVDPHostSpritesFn callback, void* user);
void kvdp_get_stats(KVDPStats* out);
void kvdp_reset_stats();
