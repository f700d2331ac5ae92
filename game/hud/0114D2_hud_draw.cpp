// The HUD's tile pictures, built in the tile buffer from ROM art: the
// weapon bar, the score, the life ring and the two rows of panel text.
// Every tile is found the same way: a tile number from a ROM map, times 32
// as a signed word, from an art base; its 32 bytes are copied.
#include <algorithm>
#include <cstddef>

#include "game/hud/hud.h"
#include "game/players/players.h"
#include "qz_routines.h"

namespace {

constexpr u32 k_digit_tiles = 0x058712;
constexpr u32 k_hud_art = 0x058AA2;
constexpr u32 k_ring_maps_a = 0x058768, k_ring_maps_b = 0x0588CA;
constexpr u32 k_bar_rows = k_hud_tile_buffer + 32;  // row 1 of column 0

constexpr u32 k_score_column = 96, k_text_column = 64, k_tile = 32;
constexpr u32 k_ring_row = 118, k_bar_row = 72;

// The place values of the score's first five digits.
constexpr u32 places[5] = {100000, 10000, 1000, 100, 10};

u32 sx16(u16 w) { return u32(s32(s16(w))); }

// The art of the tile named by the map word at `map`, from `art`.
u32 tile_source(u32 map, u32 art) { return art + sx16(u16(mem_read16(map) << 5)); }

void copy_tile(u32 from, u32 to)
{
    for (u32 k = 0; k < k_tile; k += 4) mem_write32(to + k, mem_read32(from + k));
}

}  // namespace

// The bar's two rows under the score, the level from the shot charge's
// high byte. A full charge blinks between two pictures (a second pair
// while a rapid charge runs); the last 149 frames of a rapid charge show
// the base map every other redraw. A3 ends past the last tile copied and
// A4 at the last map word read.
QZ_ROUTINE(0x0114D2, HUD_DrawWeaponBar,
           (u16* d6, u16* d7, u32* a0, u32 a1, u32* a2, u32* a3, u32* a4, u32 a6))
{
    qz::mem<u16>& charge = PLAYER_CELL(u16, a6, shot_charge);
    qz::mem<u8>& flags = PLAYER_CELL(u8, a6, flags);
    const u16 rapid = PLAYER_CELL(u16, a6, rapid_charge);
    s16 level;
    if (s16(charge.get()) > 0x2AFF) {
        charge = u16((charge & 0x00FF) | 0x2B00);
        const bool was = (flags & k_panel_bar_blink) != 0;
        flags = u8(flags ^ k_panel_bar_blink);
        level = s16((rapid == 0 ? 43 : 45) + (was ? 1 : 0));
    } else {
        level = s16(s16(charge.get()) >> 8);
    }
    bool at_base = false;
    if (rapid != 0 && s16(rapid) <= 149) {
        const bool was = (flags & k_panel_rapid_blink) != 0;
        flags = u8(flags ^ k_panel_rapid_blink);
        at_base = !was;
    }
    if (!at_base) {
        const u16 kind = PLAYER_CELL(u16, a6, weapon_kind);
        const u32 kind_offset = kind == 0 ? 0 : kind == 1 ? 1152 : 2304;
        *a0 += kind_offset + sx16(u16((level & 7) * 144)) + sx16(u16(s16(level >> 3) * 12));
    }
    *a2 = k_bar_rows;
    for (int column = 0; column < 6; ++column) {
        for (u32 row = 0; row < 2; ++row) {
            *a4 = *a0 + k_bar_row * row;
            *a3 = tile_source(*a4, a1);
            copy_tile(*a3, *a2);
            *a3 += k_tile;
            *a2 += k_tile;
        }
        *a2 += k_tile;
        *a0 += 2;
    }
    *d6 = 0xFFFF;
    *d7 = 0xFFFF;
}

// Row 0 of the six columns: the score capped at 999999, without leading
// zeros; each missing digit moves A2 on by D4.w (0: the digits start at
// the left, 96: they end at the right). D7.w = the cells left blank.
QZ_ROUTINE(0x01156E, HUD_DrawScore, (u16* d2, u16* d3, u16 d4, u16* d7, u32* a2, u32 a6))
{
    u32 value = PLAYER_CELL(u32, a6, score);
    if (value > 999998) value = 999999;
    *a2 = k_hud_tile_buffer;
    *d7 = 6;
    int first = 0;
    while (first < 5 && value <= places[first] - 1) {
        *a2 += sx16(d4);
        ++first;
    }
    for (int p = first; p < 5; ++p) hc_HUD_DrawScoreDigit(&value, places[p], d2, d3, d7, k_digit_tiles, k_hud_art, a2);
    *d2 = u16(value * 2);
    hc_HUD_CopyScoreDigit(*d2, d3, d7, k_digit_tiles, k_hud_art, a2);
}

// The digit of the place value D1 by repeated subtraction, then its tile.
QZ_ROUTINE(0x0115F0, HUD_DrawScoreDigit, (u32* d0, u32 d1, u16* d2, u16* d3, u16* d7, u32 a0, u32 a1, u32* a2))
{
    *d2 = 0;
    while (*d0 >= d1) {
        *d0 -= d1;
        *d2 = u16(*d2 + 2);
    }
    hc_HUD_CopyScoreDigit(*d2, d3, d7, a0, a1, a2);
}

// The digit tile D2.w / 2 into the cell at A2, which moves to the next
// column.
QZ_ROUTINE(0x0115FA, HUD_CopyScoreDigit, (u16 d2, u16* d3, u16* d7, u32 a0, u32 a1, u32* a2))
{
    *d3 = u16(mem_read16(a0 + sx16(d2)) << 5);
    copy_tile(a1 + sx16(*d3), *a2);
    *a2 += k_score_column;
    *d7 = u16(*d7 - 1);
}

// D7.w score cells from A2 on, a column apart, cleared.
QZ_ROUTINE(0x01161C, HUD_ClearTiles, (u16 d7, u32 a2))
{
    for (u16 n = 0; n < d7; ++n, a2 += k_score_column)
        for (u32 k = 0; k < k_tile; k += 4) mem_write32(a2 + k, 0);
}

// The 3 x 3 ring of the health level (16ths of full health, 0 to 16),
// from one of two map sets that take turns every four redraws. A3 ends
// past the last tile copied and A4 at the last map word read.
QZ_ROUTINE(0x011638, HUD_DrawLifeRing, (u16* d6, u16* d7, u32* a0, u32* a1, u32* a2, u32* a3, u32* a4, u32 a6))
{
    qz::mem<u8>& counter = player_cell<u8>(a6, k_hud_panel_offset + offsetof(HudPanel, ring_anim));
    const u8 n = u8(counter + 1);
    counter = n;
    const s16 health = PLAYER_CELL(s16, a6, health);
    const u32 level = health < 0 ? 0 : std::min<u32>(u32(health >> 4), 16);
    *a0 = ((n & 4) != 0 ? k_ring_maps_a : k_ring_maps_b) + 6 * level;
    *a1 = k_hud_art;
    *a2 = k_hud_tile_buffer;
    for (int column = 0; column < 3; ++column) {
        for (u32 row = 0; row < 3; ++row) {
            *a4 = *a0 + k_ring_row * row;
            *a3 = tile_source(*a4, *a1);
            copy_tile(*a3, *a2);
            *a3 += k_tile;
            *a2 += k_tile;
        }
        *a0 += 2;
    }
    *d6 = 0xFFFF;
    *d7 = 0xFFFF;
}

// Two rows of six characters from A3 into the text panel's 2-tile columns
// from A2; codes below the space wrap within the byte. A4 ends past the
// last tile copied.
QZ_ROUTINE(0x011710, HUD_DrawPanelText, (u16* d6, u16* d7, u32 a0, u32 a1, u32* a2, u32* a3, u32* a4))
{
    for (int row = 0; row < 2; ++row) {
        for (int k = 0; k < 6; ++k) {
            const u8 c = mem_read8(*a3);
            *a3 += 1;
            *a4 = tile_source(a0 + 2 * u8(c - 32), a1);
            copy_tile(*a4, *a2);
            *a4 += k_tile;
            *a2 += k_text_column;
        }
        *a2 = *a2 - 6 * k_text_column + k_tile;
    }
    *d6 = 0xFFFF;
    *d7 = 0xFFFF;
}
