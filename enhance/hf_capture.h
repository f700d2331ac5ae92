// The high-frame-rate display's frame captures, shared by the capture
// (hf_display.cpp), the in-between drawing (present.cpp) and their tests.
// The machine and the game use enhance/hf_display.h instead.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "enhance/ws_changes.h"
#include "machine/kestron_vdp.h"

inline constexpr int k_hf_lines = 240;
inline constexpr int k_hf_columns = 36;  // 2-cell columns -8..27 of the widened picture
inline constexpr int k_hf_table_tags = 80;
inline constexpr int k_hf_host_max = 256;
inline constexpr int k_hf_tags = k_hf_table_tags + k_hf_host_max;
inline constexpr int k_hf_snap = 48;  // a larger motion on an axis is a jump, not a move

// One line's state just before it was rendered.
struct HfLine {
    std::uint16_t vsram[40];
    std::uint8_t regs[24];
    std::uint16_t colour;          // index of the colour record in force
    std::uint8_t carry;            // the sprite state the video model carries to the next line
    std::uint16_t scroll_a, scroll_b;
    std::uint8_t any_column;       // some margin column is set
    std::uint8_t column_set[k_hf_columns];
    std::uint16_t column[k_hf_columns][2];  // plane A, plane B vertical scroll
};

enum HfClass : std::uint8_t { hf_new = 0, hf_matched = 1, hf_snapped = 2, hf_unowned = 3 };

// The owner of one captured sprite and its motion since the frame before.
struct SprTag {
    std::uint32_t key;      // piece key, else the object; 0 = no owner
    std::uint16_t ordinal;  // earlier walked nodes of the frame with the same key
    std::int16_t x, y;
    std::uint8_t valid;
    std::uint8_t cls;       // HfClass
    std::int16_t dx, dy;
    std::uint32_t owner;    // the object running when the node was added
};

struct Cap {
    // A video-memory byte the wide view wrote, in force from a line on.
    struct VDelta {
        std::uint16_t line, address;
        std::uint8_t value;
    };

    std::int32_t valid;
    std::uint64_t frame;
    std::uint16_t section;
    std::int32_t gameplay;
    std::int32_t lines;
    KVDP vdp;  // at the start of the frame
    HfLine line[k_hf_lines];
    std::vector<std::array<std::uint16_t, 64>> colours;
    std::vector<std::array<std::uint32_t, 256>> palettes;
    SprTag tags[k_hf_tags];  // 0-79 the sprite table's entries, 80-335 the host table's
    std::int32_t margin;
    WsBars bars;
    std::vector<VDelta> changes;
    std::int32_t host_count;
    SprHostPiece host[k_hf_host_max];
};

// The finished captures: the latest (R_k) and the previous logic frame's;
// null when there is none.
const Cap* hf_cap_latest();
const Cap* hf_cap_prev();
// Whether the latest capture is also the previous one (no frame finished
// since the last presented logic frame).
bool hf_cap_latest_is_prev();

// The nine tag counters: unowned nodes, walks, displays, displays tagged,
// gameplay displays, gameplay displays tagged, host-table displays,
// host-table displays tagged, in-between pictures that moved host sprites.
inline constexpr int k_hf_dbg = 9;
extern std::uint64_t g_hf_dbg[k_hf_dbg];

// The sprite-table base of a video state: 1,024-byte aligned in 40-cell
// mode, 512-byte in 32-cell mode.
inline std::uint32_t hf_sat_base(const KVDP& v)
{
    const std::uint32_t r5 = v.regs[5];
    return (kvdp_screen_width(&v) == 320 ? (r5 & 0x7E) : (r5 & 0x7F)) << 9 & 0xFFFF;
}

// The horizontal-scroll entry of a line by registers 13 and 11.
inline std::uint32_t hf_hscroll_entry(const std::uint8_t* regs, int line)
{
    const std::uint32_t base = (std::uint32_t(regs[13]) << 10) & 0xFFFF;
    switch (regs[11] & 3) {
    case 0: return base;
    case 2: return (base + std::uint32_t(line >> 3) * 32) & 0xFFFF;
    default: return (base + std::uint32_t(line) * 4) & 0xFFFF;
    }
}

// Forgets every capture and owner note (hf_invalidate).
void hf_capture_forget();
// As at program start: also the counters, frames and owner (tests).
void hf_reset_for_test();
