// The HUD's named work-RAM variables. Every cell is big-endian game memory
// (qz::mem).
#pragma once
#include "runtime/game_mem.h"
#include "runtime/qz_types.h"

// PlayerStats ($FFF636-$FFF648), the statistics over the present players
// gathered every frame by the HUD update: the word at $FFF638 is the
// highest weapon level among them, and the word at $FFF636 the number of
// players present.
inline qz::mem<u16>& PlayersPresent() { return *at<qz::mem<u16>>(0xFFF636); }
inline qz::mem<u16>& WeaponLvlMax() { return *at<qz::mem<u16>>(0xFFF638); }

// The energy the boss meter shows.
inline qz::mem<u16>& BossEnergy() { return *at<qz::mem<u16>>(0xFFED8E); }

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
