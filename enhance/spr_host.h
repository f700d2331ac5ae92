// Host sprite table: sprites past the console's limits, drawn by the video
// model after the chip's own, without the chip's per-line limit (the
// unlimited_sprites option), mapped by the wide view when it sets a view.
#pragma once
#include <cstddef>
#include <cstdint>

// One host sprite-table entry, in the chip's sprite-table layout (the
// video model's, machine/kestron_vdp.h).
struct SprHostPiece;

// One sprite-list node kept outside the game's 80 slots: a refused sprite,
// or (flag 1) an object in the wide view's margins.
struct SprHostNode {
    std::uint32_t frame;   // the sprite frame's 68000 address
    std::int16_t x, y;
    std::uint16_t attributes, key;
    std::uint8_t kind;     // 0 front, 1 sorted, 2 back
    std::uint8_t flag;     // 1: a margin node
    std::uint16_t serial;
    std::uint32_t owner;   // the object the sprite belongs to
};
static_assert(sizeof(SprHostNode) == 20);

// Clears the host-sprite state, the view and the extra entries; with the
// option on sends an empty host table to the video model.
void spr_host_power_on();

// The host-sprite state: a null buffer asks for the size; a short buffer
// gives 0. The load sends the host table to the video model again; 1.
inline constexpr std::size_t k_spr_host_save_bytes = 9236;
std::size_t spr_host_save(std::uint8_t* buffer, std::size_t length);
int spr_host_load(const std::uint8_t* buffer);

// The hooks the game's sprite routines call.
// True when sprites past the limits are shown (the unlimited_sprites option).
bool spr_host_on();
// The sprite list was emptied at frame begin.
void spr_host_list_reset();
// The sprite list refused a sprite (its 80 slots are spent): list kind 0
// front, 1 sorted, 2 back; the sort key is 0 but for a sorted add.
void spr_host_list_refused(int kind, std::uint32_t frame, std::int16_t x, std::int16_t y,
                           std::uint16_t attributes, std::uint16_t key);
// The refused sprites kept this frame: the node array in *nodes, the count
// as the result.
int spr_host_nodes(const SprHostNode** nodes);
// The sprite-table build's host table (none: count 0) and the sprites it
// had to drop.
void spr_host_table_built(const SprHostPiece* entries, int count, int lost);
// The game queued its sprite table for sending.
void spr_host_table_sent();
// The game zeroed the chip's sprite table.
void spr_host_table_cleared();
// One frame drawn with the left-column mask.
void spr_host_cover();

// The wide view's mapping of the host table's entries (source to
// destination, n entries) for the frame being drawn, or none; and its extra
// entries shown after the game's, with the number that will be shown.
// Setting a view (or removing the one set) sends the table again. At most
// 256 extra entries are kept; the result is how many fit after the sent table.
using SprHostView = void (*)(const SprHostPiece* source, SprHostPiece* destination, int n);
void spr_host_set_view(SprHostView view);
int spr_host_set_extra(const SprHostPiece* entries, int n);

// The table made current at the last send (the game's entries), and the
// table handed to the video model (0 entries with the option off).
int spr_host_shown(const SprHostPiece** entries);
int spr_host_drawn(const SprHostPiece** entries);
// Hands the drawn table to the video model again (option on).
void spr_host_redraw();
