/*
 * Draws objects just outside the game's 320 pixels into the wide view's margins. During a
 * sprite-table walk the game's sprite and HUD hooks fill a node list and a queue of pieces, and
 * tag sprite-table entries with HUD kinds. ws_draw_walk_end marks where the walk's pieces end.
 * ws_draw_sent then turns the queue into the current pieces and the tags into the shown kinds.
 * draw_line runs as the video model's per-line sprite callback, installed at power-on, and paints
 * the current pieces into free margin pixels. State s is saved and loaded as raw bytes, and the
 * counters feed the report member.
 */
#include "enhance/ws_draw.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "enhance/enh_hooks.h"
#include "enhance/ws_street.h"
#include "enhance/ws_view.h"
#include "machine/kestron_vdp.h"
#include "runtime/settings.h"

namespace {

using ws::m16;
using ws::m32;
using ws::m8;

constexpr int k_nodes_max = 128;
constexpr int k_pieces_max = 256;
// The RAM sprite table's entries, 8 bytes each, from the low word of k_ram_sat upward.
constexpr int k_entries = 80;
constexpr std::uint32_t k_ram_sat = 0xFF9B56;

// The saved margin-drawing state ("ws_draw").
struct State {
    SprHostNode nodes[k_nodes_max];
    std::uint32_t owners[k_nodes_max];
    std::uint32_t nnodes;
    WsMarginPiece queued[k_pieces_max];
    std::uint32_t nqueued;
    std::uint32_t walk_end;  // queued pieces that came from the last walk
    WsMarginPiece current[k_pieces_max];
    std::uint32_t ncurrent;
    std::uint8_t tagged[k_entries];
    std::uint8_t shown[k_entries];
    std::int32_t direct;
};
// Save and load copy State as raw bytes, so any field change must also change
// k_ws_draw_save_bytes.
static_assert(sizeof(State) == k_ws_draw_save_bytes);

struct Counters {
    std::uint64_t culled_nodes, nodes_lost, unsupported, pieces, pieces_lost, pixels, frames;
};

State s;
Counters c;
// Holds the real counters while a branch run counts into zeroed ones.
Counters s_carrier_counters;

// The current pieces by line, for lines 0..255: the pieces that cover each
// line, in their order (rebuilt when the current pieces change).
constexpr int k_indexed_lines = 256;
// A counting-sort index: the pieces on line L are piece[start[L]] up to piece[start[L+1]], in
// ascending piece order. A piece covers at most 32 lines, so 256 pieces need at most 8192 entries,
// which still fits start's 16 bits.
struct ByLine {
    bool stale = true;
    std::uint16_t start[k_indexed_lines + 1];
    std::uint8_t piece[k_pieces_max * 32];
};
ByLine s_by_line;

void index_lines()
{
    ByLine& b = s_by_line;
    b.stale = false;
    const int count = int(std::min<std::uint32_t>(s.ncurrent, k_pieces_max));
    auto rows = [](const WsMarginPiece& p, int* from, int* to) {
        *from = std::max<int>(p.y, 0);
        *to = std::min<int>(p.y + 8 * ((p.size & 3) + 1), k_indexed_lines);
    };
    std::uint16_t n[k_indexed_lines + 1] = {};
    for (int i = 0; i < count; ++i) {
        int from = 0, to = 0;
        rows(s.current[i], &from, &to);
        for (int line = from; line < to; ++line) n[line + 1] += 1;
    }
    b.start[0] = 0;
    for (int line = 0; line < k_indexed_lines; ++line) b.start[line + 1] = std::uint16_t(b.start[line] + n[line + 1]);
    // at starts as a copy of start and advances as each line's slots are filled. Going through the
    // pieces in index order keeps each line in draw order.
    std::uint16_t at[k_indexed_lines];
    std::memcpy(at, b.start, sizeof at);
    for (int i = 0; i < count; ++i) {
        int from = 0, to = 0;
        rows(s.current[i], &from, &to);
        for (int line = from; line < to; ++line) b.piece[at[line]++] = std::uint8_t(i);
    }
}
std::uint64_t s_frame_pixels = 0;

ws::EnvSwitch s_off("VQ_WS_DRAW_OFF");
ws::EnvSwitch s_plant("VQ_WS_DRAW_PLANT");
ws::EnvSwitch s_log_dir("VQ_WS_DRAW_LOG");

// The margin-drawing log.
std::FILE* s_log = nullptr;
// The log is tried only once; draw_log_forget allows another try.
bool s_log_tried = false;
std::uint64_t s_gp_frames = 0;
bool s_sample = false;
// The last key seen in each object slot, indexed by handle / 2; handles up to 0xFFEF give indices
// below 0x8000.
std::uint32_t s_slot_key[0x8000];

void log_objects(std::uint64_t n, std::uint16_t section, int cam_x, int cam_y)
{
    std::uint32_t handle = m16(0xFFDE92);
    // Follows the object list through the link word at offset 6, stopping at the end handle, at a
    // handle past 0xFFEF, or after 200 steps.
    for (int count = 0; count < 200 && handle != 0xDE94 && handle <= 0xFFEF; ++count) {
        const std::uint32_t at = 0xFF0000 + handle;
        const std::uint32_t handler = m32(at);
        const std::uint16_t serial = m16(at + 86);
        const int x = std::int16_t(m16(at + 62)), y = std::int16_t(m16(at + 66));
        const std::uint32_t key = (handler ^ (std::uint32_t(serial) << 16)) + 1;
        if (handler == 0x0007D2) {
            // An N line is written only when the slot's key changed, so an object is logged once
            // when it appears or is replaced. On sampled frames an O line is added with at most 8
            // words of its sprite.
            if (key != s_slot_key[handle / 2]) {
                const std::uint32_t script = m32(0xFF0000 + m16(at + 10) + 42) & 0xFFFFFF;
                std::fprintf(s_log, "N %llu %04X %X %04X %06X %d %d %04X\n", static_cast<unsigned long long>(n),
                             unsigned(handle), unsigned(handler), unsigned(serial), unsigned(script), x - cam_x,
                             y - cam_y, unsigned(section));
            }
            if (s_sample) {
                const std::uint32_t sprite = 0xFF0000 + m16(at + 12);
                std::fprintf(s_log, "O %04X %04X %d %d %04X", unsigned(handle), unsigned(serial), x, y,
                             unsigned(m16(sprite + 56)));
                const int k = std::min<int>(m16(sprite + 20), 8);
                for (int i = 0; i < k; ++i) std::fprintf(s_log, " %04X", unsigned(m16(sprite + 2u * unsigned(i))));
                std::fputc('\n', s_log);
            }
        }
        // Every slot walked updates its key, whatever the object's handler.
        s_slot_key[handle / 2] = key;
        handle = m16(at + 6);
    }
}

// The log's part of a sprite-table walk: the frame's S line and the game's
// actors.
void log_frame()
{
    if (!s_log_tried) {
        s_log_tried = true;
        const std::string& dir = s_log_dir.text();
        if (!dir.empty()) {
            char name[4096];
            // The process id and the address of s keep the names of different processes and
            // instances apart.
            const int len = std::snprintf(name, sizeof name, "%s/wsdraw_%d_%p.txt", dir.c_str(), int(getpid()),
                                          static_cast<void*>(&s));
            if (len > 0 && std::size_t(len) < sizeof name) s_log = std::fopen(name, "w");
        }
    }
    // Cleared first, so ws_draw_logging is false on any frame that logs nothing.
    s_sample = false;
    if (!s_log) return;
    const std::uint16_t section = m16(0xFFF602);
    const std::int16_t ssection = std::int16_t(section);
    // Only frames that pass these section and flag tests are counted. Every fourth counted frame
    // (n = 0, 4, 8, …) is sampled and gets an S line.
    if (ssection < 0x1100 || ssection > 0x4FFF || m8(0xFFF703) != 0 || m8(0xFFF702) != 0) return;
    const std::uint64_t n = s_gp_frames++;
    const int cam_x = std::int16_t(m16(0xFFDFC4)), cam_y = std::int16_t(m16(0xFFDFC8));
    s_sample = n % 4 == 0;
    if (s_sample) {
        // Flushes the earlier frames' lines before a new sample begins.
        std::fflush(s_log);
        std::fprintf(s_log, "S %llu %04X %d %d\n", static_cast<unsigned long long>(n), unsigned(section), cam_x, cam_y);
    }
    log_objects(n, section, cam_x, cam_y);
}

std::uint8_t piece_byte(const WsMarginPiece& p, unsigned tile, unsigned byte, const std::uint8_t* vram)
{
    // Source 0 takes tiles from video memory: tile number from the attribute's low 11 bits, 32
    // bytes per tile, wrapped to 64 KiB. Example: attributes 0x0010, tile 2, byte 5 give (18 × 32
    // + 5) = 581.
    if (p.source == 0) return vram[((((p.attributes & 0x7FFu) + tile) * 32u) + byte) & 0xFFFF];
    return m8(p.art + tile * 32u + byte);  // 0 outside the cartridge and work RAM
}

// The video model's per-line sprite callback: margin pieces where no chip
// sprite is, then the street replica's line.
void draw_line(void*, KVDP* vdp, KVDPSpriteLayer* layer)
{
    if (layer->line == 0) {
        if (s_frame_pixels != 0) c.frames += 1;
        s_frame_pixels = 0;
    }
    const std::uint8_t* regs = vdp->regs;
    // Pieces are drawn only while the wide view has a margin, pieces are current, and register
    // 12's bits 0x06 are clear.
    if (g_opt.widescreen && g_ws_view.margin != 0 && s.ncurrent != 0 && (regs[12] & 0x06) == 0) {
        const bool plant = s_plant.is_one();
        const int shift = g_ws_view.shift;
        const int x0 = layer->origin - shift;
        // own_l..own_r are the game's own 320 columns in layer coordinates, which the chip draws
        // itself. The plant switch empties this range and moves left-half pieces 48 pixels right
        // and the others 48 left.
        const int own_l = plant ? 0 : x0, own_r = plant ? 0 : x0 + 320;
        const bool shadow = regs[12] & 0x08;
        const int line = layer->line;
        auto draw_piece = [&](const WsMarginPiece& p) {
            const int w = ((p.size >> 2) & 3) + 1, h = (p.size & 3) + 1;
            const int row = line - p.y;
            if (row < 0 || row >= 8 * h) return;
            int lx = layer->origin + p.x - shift;
            if (plant) lx += p.x < 160 ? 48 : -48;
            const int rx = lx + 8 * w;
            if (lx >= layer->width) return;
            // A piece is drawn only if it reaches past the right edge of the game's columns, or
            // starts left of them and ends after layer column 0.
            if (!(rx > x0 + 320 || (lx < x0 && rx > 0))) return;
            // Bit 0x1000 flips the piece vertically and bit 0x800 horizontally.
            const int sr = (p.attributes & 0x1000) ? 8 * h - 1 - row : row;
            const int palette = (p.attributes >> 13) & 3;
            const bool skip_14_15 = shadow && palette == 3;
            const std::uint8_t high = (p.attributes & 0x8000) ? 1 : 0;
            const int pw = 8 * w;
            const int j0 = std::max(0, -lx), j1 = std::min(pw, layer->width - lx);
            if (j0 >= j1) return;
            // The piece's row as shown, left to right (the flip applied).
            std::uint8_t shown[32];
            const bool flip = p.attributes & 0x800;
            // Tiles go in columns of h: column t, tile row sr / 8 is tile t × h + (sr >> 3). Each
            // byte holds two pixels, high nibble first. Example: w = 2, h = 3, sr = 10 reads tile
            // 4 at byte 8 for t = 1.
            for (int t = 0; t < w; ++t) {
                std::uint8_t bytes[4];
                for (unsigned k = 0; k < 4; ++k)
                    bytes[k] = piece_byte(p, unsigned(t * h + (sr >> 3)), unsigned(sr & 7) * 4 + k, vdp->vram);
                for (int q = 0; q < 8; ++q) {
                    const int sc = 8 * t + q;
                    const std::uint8_t b = bytes[q >> 1];
                    shown[flip ? pw - 1 - sc : sc] = std::uint8_t((q & 1) ? b & 15 : b >> 4);
                }
            }
            for (int j = j0; j < j1; ++j) {
                const int px = lx + j;
                if (px >= own_l && px < own_r) continue;
                // A pixel already set by a chip sprite or an earlier piece wins, so the first
                // piece in order is the one shown.
                if (layer->op[px]) continue;
                const int index = shown[j];
                // Index 0 is transparent. With register 12's 0x08 bit set, palette 3's indices 14
                // and 15 are skipped as well.
                if (index == 0 || (skip_14_15 && index >= 14)) continue;
                layer->idx[px] = std::uint8_t(palette * 16 + index);
                layer->op[px] = 1;
                layer->hi[px] = high;
                s_frame_pixels += 1;
                c.pixels += 1;
            }
        };
        if (line >= 0 && line < k_indexed_lines) {
            if (s_by_line.stale) index_lines();
            for (int k = s_by_line.start[line]; k < s_by_line.start[line + 1]; ++k)
                draw_piece(s.current[s_by_line.piece[k]]);
        } else {
            const int count = int(std::min<std::uint32_t>(s.ncurrent, k_pieces_max));
            for (int i = 0; i < count; ++i) draw_piece(s.current[i]);
        }
    }
    // The street replica's line is drawn on every line, with or without pieces.
    ws_street_line(vdp->vram, layer);
}

}  // namespace

namespace ws {

void draw_log_forget()
{
    if (s_log) std::fclose(s_log);
    s_log = nullptr;
    s_log_tried = false;
    s_gp_frames = 0;
    s_sample = false;
    // With the keys cleared, a new log reports every object again.
    std::memset(s_slot_key, 0, sizeof s_slot_key);
}

}  // namespace ws

void ws_draw_power_on()
{
    std::memset(&s, 0, sizeof s);
    s_by_line.stale = true;
    s_frame_pixels = 0;
    // The callback is chosen at power-on only, so toggling the option later leaves it as it was.
    if (g_opt.widescreen)
        kvdp_set_host_sprites(draw_line, nullptr);
    else
        kvdp_set_host_sprites(nullptr, nullptr);
}

std::size_t ws_draw_save(std::uint8_t* buffer, std::size_t length)
{
    if (!buffer) return k_ws_draw_save_bytes;
    if (length < k_ws_draw_save_bytes) return 0;
    std::memcpy(buffer, &s, k_ws_draw_save_bytes);
    return k_ws_draw_save_bytes;
}

int ws_draw_load(const std::uint8_t* buffer)
{
    std::memcpy(&s, buffer, k_ws_draw_save_bytes);
    // Counts from a damaged state stay inside the arrays.
    s.nnodes = std::min<std::uint32_t>(s.nnodes, k_nodes_max);
    s.nqueued = std::min<std::uint32_t>(s.nqueued, k_pieces_max);
    // walk_end is clamped after nqueued, so begin's keep count cannot wrap.
    s.walk_end = std::min(s.walk_end, s.nqueued);
    s.ncurrent = std::min<std::uint32_t>(s.ncurrent, k_pieces_max);
    s_by_line.stale = true;
    return 1;
}

bool ws_draw_on()
{
    ENH_HOOK(ws_draw_on());
    return g_opt.widescreen && !s_off.is_one();
}

int ws_draw_reach()
{
    ENH_HOOK(ws_draw_reach());
    return 80;
}

void ws_draw_list_reset()
{
    ENH_HOOK(ws_draw_list_reset());
    s.nnodes = 0;
    std::memset(s.tagged, 0, sizeof s.tagged);
}

void ws_draw_node(int kind, std::uint32_t frame, std::int16_t x, std::int16_t y, std::uint16_t attributes,
                  std::uint16_t key, std::uint32_t owner)
{
    ENH_HOOK(ws_draw_node(kind, frame, x, y, attributes, key, owner));
    if (s.nnodes >= k_nodes_max) {
        c.nodes_lost += 1;
        return;
    }
    const std::uint32_t n = s.nnodes++;
    // owners runs parallel to nodes; the log reads the owner's low 16 bits.
    s.nodes[n] = SprHostNode{frame, x, y, attributes, key, std::uint8_t(kind), 1, std::uint16_t(n), 0};
    s.owners[n] = owner;
    c.culled_nodes += 1;
}

void ws_draw_begin()
{
    ENH_HOOK(ws_draw_begin());
    // Drops the pieces the previous walk queued and keeps those queued after it ended, moved to
    // the front. After a send both counts are 0, so nothing is kept.
    const std::uint32_t keep = s.nqueued - s.walk_end;
    std::memmove(s.queued, s.queued + s.walk_end, sizeof(WsMarginPiece) * keep);
    s.nqueued = keep;
    s.walk_end = 0;
    log_frame();
}

void ws_draw_walk_end()
{
    ENH_HOOK(ws_draw_walk_end());
    s.walk_end = s.nqueued;
}

int ws_draw_nodes(const SprHostNode** nodes)
{
    ENH_HOOK(ws_draw_nodes(nodes));
    *nodes = s.nodes;
    return int(s.nnodes);
}

void ws_draw_piece(const WsMarginPiece* piece)
{
    ENH_HOOK(ws_draw_piece(piece));
    if (s.nqueued >= k_pieces_max) {
        c.pieces_lost += 1;
        return;
    }
    s.queued[s.nqueued++] = *piece;
    c.pieces += 1;
}

void ws_draw_unsupported()
{
    ENH_HOOK(ws_draw_unsupported());
    c.unsupported += 1;
}

bool ws_draw_logging()
{
    ENH_HOOK(ws_draw_logging());
    return s_sample;
}

void ws_draw_log_node(const SprHostNode* node, std::uint32_t frame, std::int16_t x, std::int16_t y,
                      int resident, int stored, int sent, int left, int top, int right, int bottom)
{
    ENH_HOOK(ws_draw_log_node(node, frame, x, y, resident, stored, sent, left, top, right, bottom));
    if (!s_log || !s_sample) return;
    // Nodes inside s.nodes are logged as 'C' with their owner; any other node is logged as 'L'
    // with owner 0.
    const bool ours = node >= s.nodes && node < s.nodes + k_nodes_max;
    const unsigned owner = ours ? unsigned(s.owners[node - s.nodes] & 0xFFFF) : 0;
    std::fprintf(s_log, "D %c %04X %08X %d %d %d %d %d %d %d %d %d\n", ours ? 'C' : 'L', owner, unsigned(frame), x, y,
                 resident, stored, sent, left, top, right, bottom);
}

void ws_draw_sent()
{
    ENH_HOOK(ws_draw_sent());
    // The queue becomes the picture's pieces until the next send or clear. The tags sent with it
    // become the shown kinds.
    std::memcpy(s.current, s.queued, sizeof(WsMarginPiece) * s.nqueued);
    s.ncurrent = s.nqueued;
    s_by_line.stale = true;
    std::memcpy(s.shown, s.tagged, sizeof s.shown);
    s.nqueued = 0;
    s.walk_end = 0;
}

void ws_draw_cleared()
{
    ENH_HOOK(ws_draw_cleared());
    s.ncurrent = 0;
    s_by_line.stale = true;
    s.nqueued = 0;
    s.walk_end = 0;
    std::memset(s.shown, 0, sizeof s.shown);
}

int ws_hud_direct_kind()
{
    ENH_HOOK(ws_hud_direct_kind());
    return s.direct;
}

void ws_hud_direct_begin(int kind)
{
    ENH_HOOK(ws_hud_direct_begin(kind));
    s.direct = kind;
}

void ws_hud_tag(std::uint16_t start, std::uint16_t end, int kind)
{
    ENH_HOOK(ws_hud_tag(start, end, kind));
    for (unsigned n = 0; n < k_entries; ++n) {
        // Entry n lies at the table's low word plus 8n, and it is tagged only if all 8 bytes lie
        // in [start, end). Example: start = base + 16 and end = base + 32 tag entries 2 and 3.
        const unsigned a = (k_ram_sat & 0xFFFF) + 8 * n;
        if (a >= start && a + 8 <= end) s.tagged[n] = std::uint8_t(kind);
    }
}

void ws_hud_direct_end()
{
    ENH_HOOK(ws_hud_direct_end());
    s.direct = 0;
}

int ws_hud_shown_kind(int n) { return n >= 0 && n < k_entries ? s.shown[n] : 0; }

std::string ws_draw_json()
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "\"margin_draws\": {\"culled_nodes\": %llu, \"nodes_lost\": %llu, \"unsupported\": %llu, "
                  "\"pieces\": %llu, \"pieces_lost\": %llu, \"pixels\": %llu, \"frames\": %llu}",
                  static_cast<unsigned long long>(c.culled_nodes), static_cast<unsigned long long>(c.nodes_lost),
                  static_cast<unsigned long long>(c.unsupported), static_cast<unsigned long long>(c.pieces),
                  static_cast<unsigned long long>(c.pieces_lost), static_cast<unsigned long long>(c.pixels),
                  static_cast<unsigned long long>(c.frames));
    return text;
}

void ws_draw_counters_clear() { c = Counters{}; }

void ws_draw_counters_set_aside()
{
    // Zero counters count for the branch; put_back restores the real ones and drops the branch's
    // counts.
    s_carrier_counters = c;
    c = Counters{};
}

void ws_draw_counters_put_back() { c = s_carrier_counters; }
