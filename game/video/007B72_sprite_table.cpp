// The RAM sprite table's build at frame end and its upload: the game's walk
// over the frame's sprite list, in drawing order, into at most 80 chip
// entries; then the uncapped walk on the host side over the same lists with
// the refused sprites and the wide view's margin nodes merged in, which
// checks the game's entries, rewrites them in the merged order when refused
// sprites exist, hands what did not fit to the host sprite table and gives
// the high-frame-rate code the owners of every entry; and the one DMA entry
// that sends the used entries to VRAM 0.
#include <algorithm>

#include "enhance/hf_display.h"
#include "enhance/spr_host.h"
#include "enhance/ws_draw.h"
#include "game/video/video.h"
#include "machine/kestron_vdp.h"
#include "qz_routines.h"
#include "runtime/flow.h"

namespace {

// The window of the build, in the sprite space where 32 is the screen's
// first line and column: p_y 0-255, p_x 0-351; entries get p + 96.
constexpr u16 k_window_y_max = 255, k_window_x_max = 351, k_entry_add = 96;
constexpr u16 k_flip_v = 0x1000, k_flip_h = 0x0800;
constexpr u16 k_front_slots_empty = k_spr_slots_first + 18;  // SprFrontPool with no front entry
constexpr u16 k_first_front_node = k_spr_slots_first + 6;
constexpr u16 k_head_node = k_spr_list_head + 6;

// One word or byte of a frame or piece record (ROM or work RAM), each
// address checked on its own.
u16 rd16(u32 a) { return at<const qz::mem<u16>>(a)->get(); }
u8 rd8(u32 a) { return at<const qz::mem<u8>>(a)->get(); }
u32 rd32(u32 a) { return at<const qz::mem<u32>>(a)->get(); }

// The art cache entry a sprite frame's residency word names (0 while the
// art is not in video memory), and its piece list: the first SprPiece and
// the number of pieces - 1.
u16 frame_entry(u32 frame) { return short_rec<const qz::mem<u16>>(rd16(frame)); }
struct Pieces {
    u32 first, last;
};
Pieces frame_pieces(u32 frame)
{
    const u32 list = rd32(frame + 2);
    return {list + 2, rd16(list)};
}

struct PieceView {
    u16 y, x;  // the offsets picked by the flips
    u16 size;
    u8 block, tile;
};
PieceView piece_view(u32 p, u16 attributes)
{
    return {rd16(p + ((attributes & k_flip_v) ? 0 : 2)), rd16(p + ((attributes & k_flip_h) ? 4 : 6)), rd16(p + 8),
            rd8(p + 10), rd8(p + 11)};
}

// The first VRAM tile of a piece's block: the art cache entry's tile number
// at the block byte.
u16 block_tile(u16 entry, u8 block) { return rd16(short_addr(entry) + 6 + block); }
u16 entry_tile(u16 entry, u16 attributes, const PieceView& p)
{
    return u16(((attributes & 0xFF00) | p.tile) + block_tile(entry, p.block));
}

// A damaged chain (a loop through nodes that draw nothing) would keep the
// game's walk going for ever; a sound list has at most 80 front nodes and
// the uncapped walk allows 164 in the rest of the chain.
constexpr int k_game_walk_nodes_max = 80 + 164;

// ---- The uncapped walk ----

struct WalkPiece {
    u16 y;
    u8 size, link;  // the link is 0
    u16 tile, x;
    u16 size_word;
    u16 node;  // the ordinal of the node the piece belongs to
};
constexpr u32 k_walk_pieces = 336, k_walk_nodes = 416, k_host_entries = 256;
constexpr int k_refused_max = 256, k_margin_max = 128, k_host_nodes_max = k_refused_max + k_margin_max;

// A node record is the high-frame-rate code's HfWalkNode: the game node's
// short address (0 for a host node), the owner a refused sprite carries
// (0 otherwise) and the position with the origin added.
struct Walk {
    WalkPiece pieces[k_walk_pieces];
    u32 len;    // pieces met inside the window, stored or not
    u16 count;  // nodes walked; a node's ordinal is the count before it
    s16 xoff, yoff;
    HfWalkNode nodes[k_walk_nodes];
};

Walk s_walk;
bool s_ws_on;    // margin drawing is on for this build
bool s_logging;  // and its log lines are wanted
SprHostPiece host[k_host_entries];
u16 piece_node[k_walk_pieces];

// The margins reach 80 pixels beyond each side of the 320.
bool within_margins(u16 x) { return unsigned(s16(x) + 80) <= 511; }

int tiles_of(u8 size) { return (((size >> 2) & 3) + 1) * ((size & 3) + 1); }

// One piece outside the table's window (or of a margin node) for the
// margin drawer: with the entry its tiles are in video memory, without it
// they are located in the frame's art.
bool ws_piece(u16 x, u16 y, const PieceView& p, u16 attributes, u16 entry, u32 art)
{
    if (!within_margins(x)) return false;
    WsMarginPiece m{};
    m.x = s16(x - 32);
    m.y = s16(y - 32);
    m.size = u8(p.size >> 8);
    const u16 t = u16((attributes & 0xFF00) | p.tile);
    if (entry != 0) {
        m.source = 0;
        m.attributes = u16(t + block_tile(entry, p.block));
        m.art = 0;
        ws_draw_piece(&m);
        return true;
    }
    m.source = 1;
    m.attributes = u16(attributes & 0xF800);
    const u32 chunk = p.block / 2u, chunks = rd16(art + 2);
    if (chunk < chunks) {
        u32 words = 0;
        for (u32 i = 0; i < chunk; ++i) words += 4u * (rd16(art + 4 + 2 * i) & 0x7F);
        const u32 first = t & 0x7FFu;
        if (rd16(art + 4 + 2 * chunk) / 4u >= first + u32(tiles_of(m.size))) {
            m.art = art + 4 + 2 * chunks + 2 * words + 32 * first;
            ws_draw_piece(&m);
            return true;
        }
    }
    ws_draw_unsupported();
    return false;
}

// The procedure walk_entry and walk_node share: one node, game (node !=
// 0) or host (h), its record, its pieces inside the window stored (up to
// 336) and counted, those right of it or of a margin node sent to the
// margins.
void walk_one(Walk& w, u16 node, const SprHostNode* h, s16 x, s16 y, u16 attributes, u32 frame)
{
    const u16 ordinal = w.count++;
    const bool margin = h && h->flag == 1;
    const u16 nx = u16(x + w.xoff), ny = u16(y + w.yoff);
    if (ordinal < k_walk_nodes) w.nodes[ordinal] = HfWalkNode{node, h && !margin ? h->owner : 0u, s16(nx), s16(ny)};
    const u16 entry = frame_entry(frame);
    const bool log = s_ws_on && s_logging;
    if (entry == 0 && !margin) {
        if (log) ws_draw_log_node(h, frame, s16(nx), s16(ny), 0, 0, 0, 0, 0, 0, 0);
        return;
    }
    // A margin node without art is drawn from the art itself.
    const Pieces list = frame_pieces(frame);
    const u32 art = entry ? 0 : rd32(frame + 6);
    int stored = 0, sent = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    bool boxed = false;
    u32 p = list.first;
    for (u32 i = 0; i <= list.last; ++i, p += 12) {
        const PieceView pc = piece_view(p, attributes);
        const u16 py = u16(ny + pc.y);
        if (py > k_window_y_max) continue;
        const u16 px = u16(nx + pc.x);
        if (s_ws_on) {
            const u8 size = u8(pc.size >> 8);
            const int l = s16(px) - 32, t = s16(py) - 32;
            const int r = l + 8 * (((size >> 2) & 3) + 1), b = t + 8 * ((size & 3) + 1);
            if (!boxed) left = l, top = t, right = r, bottom = b, boxed = true;
            left = std::min(left, l), top = std::min(top, t), right = std::max(right, r), bottom = std::max(bottom, b);
        }
        if (px > k_window_x_max || margin) {
            if (s_ws_on && ws_piece(px, py, pc, attributes, entry, art)) ++sent;
            continue;
        }
        if (w.len < k_walk_pieces) {
            w.pieces[w.len] = WalkPiece{u16(py + k_entry_add), u8(pc.size >> 8), 0,
                                        entry_tile(entry, attributes, pc), u16(px + k_entry_add), pc.size,
                                        ordinal};
            ++stored;
        }
        ++w.len;
    }
    if (log) ws_draw_log_node(h, frame, s16(nx), s16(ny), entry != 0, stored, sent, left, top, right, bottom);
}

void walk_entry(Walk& w, u16 node)
{
    const SprListNode& n = short_rec<SprListNode>(node);
    walk_one(w, node, nullptr, n.x, n.y, n.attributes, n.frame);
}

void walk_node(Walk& w, const SprHostNode* h) { walk_one(w, 0, h, h->x, h->y, h->attributes, h->frame); }

// A node array a hook handed over: none when it gives no pointer, at most
// the number its list can hold.
int host_nodes(const SprHostNode* nodes, int count, int max) { return nodes ? std::clamp(count, 0, max) : 0; }

constexpr int k_key_notes_max = 82;  // 81 key nodes and the sentinel
constexpr int k_chain_nodes_max = 164;

struct KeyNote {
    u16 slot, key;
};

// The walk in the game's drawing order with the host nodes merged in:
// front nodes (the game's by position, then the host's), then the depth
// groups with each sorted host node just before the first game group of a
// lower key, the back nodes, and the back host nodes last.
void walk_list(Walk& w)
{
    const SprHostNode* refused = nullptr;
    const SprHostNode* margins = nullptr;
    int nr = spr_host_nodes(&refused);
    nr = host_nodes(refused, nr, k_refused_max);
    int nm = 0;
    if (s_ws_on) {
        nm = ws_draw_nodes(&margins);
        nm = host_nodes(margins, nm, k_margin_max);
    }
    s_logging = s_ws_on && ws_draw_logging();
    auto node_of = [&](u16 i) { return i < nr ? &refused[i] : &margins[i - nr]; };

    // Refused nodes first, each list in its own order.
    u16 front[k_host_nodes_max], sorted[k_host_nodes_max], back[k_host_nodes_max];
    int nf = 0, ns = 0, nb = 0;
    for (int i = 0; i < nr + nm; ++i) {
        const SprHostNode* h = node_of(u16(i));
        if (h->kind == 0)
            front[nf++] = u16(i);
        else if (h->kind == 1 && h->key != 0)
            sorted[ns++] = u16(i);
        else
            back[nb++] = u16(i);
    }
    // Highest key first; equal keys keep their order.
    for (int i = 1; i < ns; ++i) {
        const u16 v = sorted[i];
        const u16 key = node_of(v)->key;
        int j = i;
        for (; j > 0 && node_of(sorted[j - 1])->key < key; --j) sorted[j] = sorted[j - 1];
        sorted[j] = v;
    }

    KeyNote keys[k_key_notes_max];
    int nkeys = 0;
    for (u16 k = SprListHead().next;; k = short_rec<SprListSlot>(k).next) {
        if (nkeys == k_key_notes_max) qz::fatal("Spr_BuildSAT (native): the key-node chain does not reach the tail");
        keys[nkeys++] = KeyNote{k, short_rec<SprListSlot>(k).key};
        if (k == k_spr_list_sentinel) break;
    }

    for (u32 s = k_spr_slots_first; s + 18 < SprFrontPool(); s += 18) walk_entry(w, u16(s + 6));
    for (int i = 0; i < nf; ++i) walk_node(w, node_of(front[i]));

    int pending = 0, next_key = 0, walked = 0;
    for (u16 d = SprListHead().node.link;;) {
        // The key nodes come in the order noted; a damaged chain may meet
        // them elsewhere.
        int k = next_key < nkeys && keys[next_key].slot == d ? next_key : -1;
        for (int i = 0; k < 0 && i < nkeys; ++i)
            if (keys[i].slot == d) k = i;
        if (k >= 0) {
            while (pending < ns && node_of(sorted[pending])->key > keys[k].key)
                walk_node(w, node_of(sorted[pending++]));
            next_key = k + 1;
        }
        const u16 link = short_rec<SprListNode>(u16(d + 6)).link;
        if (link > 0xFFF9) {
            while (pending < ns) walk_node(w, node_of(sorted[pending++]));
            for (int i = 0; i < nb; ++i) walk_node(w, node_of(back[i]));
            return;
        }
        walk_entry(w, u16(d + 6));
        d = link;
        if (++walked == k_chain_nodes_max + 1) qz::fatal("Spr_BuildSAT (native): the sorted list does not end");
    }
}

// Runs of equal node ordinals among the stored pieces [from, to): the
// sprites they belong to.
int node_runs(u32 from, u32 to)
{
    int runs = 0;
    for (u32 i = from; i < to; ++i)
        if (i == from || s_walk.pieces[i].node != s_walk.pieces[i - 1].node) ++runs;
    return runs;
}

bool piece_is_entry(const WalkPiece& p, const SprSatEntry& e, u8 link)
{
    return e.y == p.y && e.size == p.size && e.link == link && e.attributes == p.tile && e.x == p.x &&
           (p.size_word & 0xFF) == 0;
}

// The host table step: c0 entries before the build, c1 after the game's
// walk, which wrote from p0 on.
void native_table(u8 c0, u8 c1, u16 p0)
{
    const Walk& w = s_walk;
    const u32 len = w.len, stored = std::min(len, k_walk_pieces);
    const SprHostNode* refused = nullptr;
    const int held = spr_host_nodes(&refused);
    const u32 n = c0 < k_spr_table_entries ? u32(c1 - c0) : 0;
    const int beyond = len > k_walk_pieces ? 1 : 0;

    if (held == 0 && c0 < k_spr_table_entries) {
        bool same = len >= n && (c1 == k_spr_table_entries || len == n);
        for (u32 i = 0; same && i < n; ++i)
            same = piece_is_entry(w.pieces[i], short_rec<const SprSatEntry>(u16(p0 + 8 * i)), u8(c0 + i + 1));
        if (!same)
            qz::fatal("Spr_BuildSAT (native): the uncapped walk differs from the table (%u pieces, %u entries from %u)",
                      unsigned(len), unsigned(n), unsigned(c0));
    }
    if (!spr_host_on()) {
        spr_host_table_built(nullptr, 0, c1 < k_spr_table_entries ? 0 : node_runs(n, stored) + beyond);
        return;
    }
    if (held != 0) {
        for (u32 i = 0; i < n && i < len; ++i) {
            const WalkPiece& p = w.pieces[i];
            if (p.size_word & 0xFF)
                qz::fatal("Spr_BuildSAT (native): a piece's size word %04X has a low byte", p.size_word);
            SprSatEntry& e = short_rec<SprSatEntry>(u16(p0 + 8 * i));
            e.y = p.y;
            e.size = p.size;
            e.attributes = p.tile;
            e.x = p.x;
        }
    }
    u32 nhost = 0;
    int lost = 0;
    if (n < len) {
        for (u32 i = n; i < stored && nhost < k_host_entries; ++i, ++nhost) {
            const WalkPiece& p = w.pieces[i];
            host[nhost] = SprHostPiece{p.y, p.size, p.link, p.tile, p.x};
        }
        lost = node_runs(n + nhost, stored) + beyond;
    }
    spr_host_table_built(host, int(nhost), lost);
    const u32 ntable = std::min(n, len);
    for (u32 i = 0; i < ntable + nhost; ++i) piece_node[i] = w.pieces[i].node;
    hf_spr_walk2(w.nodes, std::min<int>(w.count, k_walk_nodes), piece_node, c0, int(ntable), host, int(nhost));
}

void uncapped_walk(u8 c0, u16 p0)
{
    Walk& w = s_walk;
    w.len = 0;
    w.count = 0;
    w.xoff = SprOriginX();
    w.yoff = SprOriginY();
    s_ws_on = ws_draw_on();
    if (s_ws_on) ws_draw_begin();
    walk_list(w);
    if (s_ws_on) ws_draw_walk_end();
    native_table(c0, SprTableCountByte(), p0);
}

u32 low_word(u32 reg, u16 value) { return (reg & 0xFFFF0000u) | value; }

}  // namespace

// The game's walk: front entries, the depth groups from the highest key
// down, the back entries, each node's pieces in list order, appended after
// the entries already in the table until it holds 80. The front list is
// joined to the chain here and stays joined until the next reset.
QZ_ROUTINE(0x007B72, Spr_BuildSAT,
           (u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a1, u32* a2, u32* a4, u32* a5,
            u32* a6))
{
    const u8 c0 = SprTableCountByte();
    const u16 p0 = SprTableNext();
    u8 count = c0;
    u16 next = p0;
    if (c0 < k_spr_table_entries) {
        const u16 ox = u16(SprOriginX()), oy = u16(SprOriginY());
        *a4 = short_addr(ox);
        *a5 = short_addr(oy);
        const u16 head_link = short_rec<SprListNode>(k_head_node).link;
        u16 node = u16(head_link + 6);
        if (SprFrontPool() != k_front_slots_empty) {
            short_rec<SprListNode>(u16(SprFrontPool() - 30)).link = head_link;
            node = k_first_front_node;
        }
        for (int walked = 0; count < k_spr_table_entries; ++walked) {
            if (walked == k_game_walk_nodes_max) qz::fatal("Spr_BuildSAT: the sprite chain does not end");
            const SprListNode& n = short_rec<SprListNode>(node);
            const u16 link = n.link;
            if (link > 0xFFF9) break;
            const s16 x = n.x, y = n.y;
            const u16 attributes = n.attributes;
            hf_spr_node(node, x, y, count);
            const u32 frame = n.frame;
            node = u16(link + 6);
            const u16 entry = frame_entry(frame);
            if (entry == 0) continue;
            const u16 px = u16(x + ox), py = u16(y + oy);
            *d4 = low_word(*d4, px);
            *d5 = low_word(*d5, py);
            *a2 = short_addr(entry);
            const Pieces list = frame_pieces(frame);
            u32 p = list.first;
            for (u32 i = 0; i <= list.last; ++i, p += 12) {
                *d7 = low_word(*d7, u16(list.last - i));
                const PieceView pc = piece_view(p, attributes);
                const u16 sy = u16(py + pc.y);
                if (sy > k_window_y_max) continue;
                const u16 sx = u16(px + pc.x);
                *d1 = low_word(*d1, sx);
                if (sx > k_window_x_max) continue;
                SprSatEntry& e = short_rec<SprSatEntry>(next);
                const u16 size_link = u16((pc.size | count) + 1);
                e.y = u16(sy + k_entry_add);
                e.size = u8(size_link >> 8);
                e.link = u8(size_link);
                const u16 tile = entry_tile(entry, attributes, pc);
                e.attributes = tile;
                e.x = u16(sx + k_entry_add);
                *d2 = low_word(*d2, size_link);
                *d3 = low_word(*d3, pc.block);
                *d6 = low_word(*d6, u16((attributes & 0xFF00) | pc.tile));
                next = u16(next + 8);
                if (++count == k_spr_table_entries) break;
            }
        }
        *a6 = short_addr(node);
    }
    hf_spr_walk_end(count);
    SprTableCountByte() = count;
    SprTableNext() = next;
    *a1 = short_addr(next);
    uncapped_walk(c0, p0);
}

// Closes the table (its last used entry links to 0; an empty table is sent
// as one zero entry) and queues its transfer to VRAM 0 in one entry taken
// without a budget charge.
QZ_ROUTINE(0x0079C0, Spr_QueueSATDMA, (u32* d1, u32* a3))
{
    const s16 free = s16(DmaFreeSlots() - 1);
    DmaFreeSlots() = free;
    if (free < 0) return;
    u16 end = SprTableNext();
    u16 n = SprTableCount();
    if (n == 0) {
        SprSatEntry& e = short_rec<SprSatEntry>(end);
        e.y = 0;
        e.size = 0;
        e.link = 0;
        e.attributes = 0;
        e.x = 0;
        end = u16(end + 8);
        n = 1;
    }
    *a3 = short_addr(end);
    short_rec<qz::mem<u8>>(u16(end - 5)) = 0;
    const u16 words = u16(4 * n);
    *d1 = u32(0x9300 | (words & 0xFF)) << 16 | u32(0x9400 | (words >> 8));
    DmaQueueEntry& q = short_rec<DmaQueueEntry>(DmaWritePtr());
    q.regs[0] = u16(*d1 >> 16);
    q.regs[1] = u16(*d1);
    q.regs[2] = 0x95AB;  // source $FF9B56 / 2
    q.regs[3] = 0x96CD;
    q.regs[4] = 0x977F;
    q.cmd_hi = 0x4000;  // VRAM write at 0, with DMA
    q.cmd_lo = 0x0080;
    DmaWritePtr() = u16(DmaWritePtr() + 14);
    spr_host_table_sent();
    ws_draw_sent();
}
