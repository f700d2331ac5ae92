// The HUD's named work-RAM variables. Every cell is big-endian game memory
// (qz::mem).
#pragma once
#include "runtime/game_mem.h"
#include "runtime/qz_types.h"

// PlayerStats ($FFF636-$FFF648), the statistics over the present players
// gathered every frame by the HUD update: the word at $FFF638 is the
// highest weapon level among them.
inline qz::mem<u16>& WeaponLvlMax() { return *at<qz::mem<u16>>(0xFFF638); }

// ---- HUD state, the join lock, the tile staging buffer and the panels ----

// The HUD globals, $FFED64-$FFED8F.
struct HudStateRec {
    qz::mem<u16> redraw_step;       // $FFED64 offset of the next redraw step (0-20, by 4)
    qz::mem<u8> credit_text[12];    // $FFED66 two panel rows of six characters
    qz::mem<u8> go_sign[16];        // $FFED72 the GO sign's state
    qz::mem<u8> boss_meter_art[8];  // $FFED82 the boss meter's art state
    qz::mem<u16> boss_meter_obj;    // $FFED8A short pointer, 0 none
    qz::mem<u16> boss_energy_max;   // $FFED8C
    qz::mem<u16> boss_energy;       // $FFED8E
};
static_assert(sizeof(HudStateRec) == 44);
inline HudStateRec& HudState() { return *at<HudStateRec>(0xFFED64); }
// The redraw step that uploads the fixed HUD art.
inline constexpr u16 k_hud_step_fixed_art = 4;

// Non-zero: no player may join.
inline qz::mem<u8>& JoinLock() { return *at<qz::mem<u8>>(0xFFF4EB); }

// Where the redraw steps build one life ring (9 tiles) or one panel (18
// tiles) before a DMA takes it to VRAM: 32-byte tiles, column by column.
inline constexpr u32 k_hud_tile_buffer = 0xFFEA24;
inline constexpr u32 k_hud_tile_buffer_bytes = 576;

// The HUD's view of a PlayerRec's +10 to +37.
struct HudPanel {
    qz::mem<u16> home_x;       // +10 sprite-table coordinates
    qz::mem<u16> y;            // +12
    qz::mem<s32> x;            // +14 16.16, current
    qz::mem<s32> velocity;     // +18 16.16 a frame
    qz::mem<s32> accel;        // +22
    qz::mem<u32> text;         // +26 12 characters to draw once, 0 none
    qz::mem<u16> script_timer; // +30
    qz::mem<u32> script;       // +32 the panel script's next operation
    qz::mem<u8> ring_anim;     // +36 life-ring animation counter
    qz::mem<u8> flags;         // +37 the record's flags byte
};
static_assert(sizeof(HudPanel) == 28);
inline constexpr u32 k_hud_panel_offset = 10;
inline HudPanel& HudPanelOf(u32 player_rec) { return *at<HudPanel>(player_rec + k_hud_panel_offset); }
// The panel's flag bits (+37).
inline constexpr u8 k_panel_right = 0x04;       // player 2's panel: sits and slides right
inline constexpr u8 k_panel_bar_blink = 0x10;   // blink phase of the full weapon bar
inline constexpr u8 k_panel_rapid_blink = 0x20; // blink phase of the ending rapid charge
inline constexpr u8 k_panel_sliding = 0x40;     // sliding out
inline constexpr u8 k_panel_text = 0x80;        // shows text instead of score and bar
