// The HUD's named work-RAM variables. Every cell is big-endian game memory
// (qz::mem).
#pragma once
#include "runtime/game_mem.h"
#include "runtime/qz_types.h"

// PlayerStats ($FFF636-$FFF649): the present players summed up once a
// stage frame by the HUD update. Enemy scripts read the count and the
// highest weapon level to match the players.
struct PlayerStatsRec {
    qz::mem<u16> count;         // $FFF636 players present
    qz::mem<s16> weapon_max;    // $FFF638 weapon level (+42)
    qz::mem<s16> weapon_min;    // $FFF63A
    qz::mem<u16> weapon_sum;    // $FFF63C
    qz::mem<s16> health_max;    // $FFF63E health level (health / 16)
    qz::mem<s16> health_min;    // $FFF640
    qz::mem<u16> health_sum;    // $FFF642
    qz::mem<s16> lives_max;     // $FFF644 lives (+6)
    qz::mem<s16> lives_min;     // $FFF646
    qz::mem<u16> lives_sum;     // $FFF648
};
static_assert(sizeof(PlayerStatsRec) == 20);
inline PlayerStatsRec& PlayerStats() { return *at<PlayerStatsRec>(0xFFF636); }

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
// Non-zero: the GO sign's stop leaves the camera lock alone.
inline qz::mem<u8>& GoSignKeepLock() { return *at<qz::mem<u8>>(0xFFF4EC); }

// The GO sign, HudState's go_sign bytes ($FFED72-$FFED81).
struct GoSignStateRec {
    qz::mem<u16> frame;    // $FFED72 the frame word whose art the sign holds, 0 none
    qz::mem<u16> anim;     // $FFED74 animation counter, 0-31
    qz::mem<s32> speed;    // $FFED76 16.16 a frame, negative leftwards
    qz::mem<s32> x;        // $FFED7A 16.16
    qz::mem<s16> timer;    // $FFED7E 0 off, negative moving, positive the pause
    qz::mem<u16> camera_x; // $FFED80 the camera's whole X at the start
};
static_assert(sizeof(GoSignStateRec) == 16);
inline GoSignStateRec& GoSignState() { return *at<GoSignStateRec>(0xFFED72); }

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

// ---- Text map, menus and sprite text ------------------------------------
// The text-map buffer: a RAM copy of 28 rows of 40 name-table words of a
// plane, written by the text-map scripts and uploaded row by row. The same
// RAM is the stage scenes' column scroll buffer.
inline constexpr u32 k_textmap_buffer = 0xFFFF9000;
inline constexpr int k_textmap_columns = 40, k_textmap_rows = 28;
inline constexpr u32 k_textmap_row_bytes = 2 * k_textmap_columns;
inline qz::mem<u16>* TextMapBuffer() { return at<qz::mem<u16>>(k_textmap_buffer); }

// The interpreter's state: the font's character table and attribute base,
// the selected menu item, and the typewriter's saved registers and rate.
struct TextMapStateRec {
    qz::mem<u32> char_table;  // $FFF3AE translation table (A5)
    qz::mem<u16> attr_base;   // $FFF3B2 added to every character (D6)
    qz::mem<u16> menu_cursor; // $FFF3B4 MenuCursor
    qz::mem<u32> type_cursor; // $FFF3B6 saved A6
    qz::mem<u16> type_acc;    // $FFF3BA rate accumulator
    qz::mem<u16> type_rate;   // $FFF3BC added every call
    qz::mem<u16> type_count;  // $FFF3BE saved D7
    qz::mem<u32> type_script; // $FFF3C0 saved A0
};
static_assert(sizeof(TextMapStateRec) == 0xFFF3C4 - 0xFFF3AE);
inline TextMapStateRec& TextMapState() { return *at<TextMapStateRec>(0xFFF3AE); }
inline qz::mem<u16>& MenuCursor() { return TextMapState().menu_cursor; }
// $FF while the typewriter types a text out, 0 otherwise.
inline qz::mem<u8>& TypewriterOn() { return *at<qz::mem<u8>>(0xFFF4EE); }

// Sprite text: per glyph slot (a byte offset from here, given by the glyph
// record) the frame word whose art the slot holds, 0 for none.
inline constexpr u32 k_glyph_slots = 0xFFFFF376;
// The glyph records, one of 8 bytes per character code from 32.
inline constexpr u32 k_glyph_table = 0x0141B2;
