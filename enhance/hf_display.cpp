// Frame captures for the in-between pictures, and the owner tags of the
// captured sprites with their motion since the frame before.
#include "enhance/hf_display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "enhance/enh_hooks.h"
#include "enhance/hf_capture.h"
#include "enhance/present.h"
#include "enhance/widescreen.h"
#include "enhance/ws_view.h"
#include "machine/machine.h"
#include "runtime/settings.h"

// Indexed by the Dbg names for slots 0 to 7; slot 8 is raised by present.cpp when an in-between
// picture moved host sprites.
std::uint64_t g_hf_dbg[k_hf_dbg] = {};

namespace {

enum Dbg { unowned_nodes, walks, displays, displays_tagged, play_displays, play_tagged, host_displays, host_tagged };

// The 640 bytes from here (80 entries of 8) are copied at each walk and compared, byte by byte,
// with the displayed sprite table in table_matches.
constexpr std::uint32_t k_ram_sat = 0xFF9B56;
// s_adds is emptied once it grows past this, so nodes added before the clear find no add and get
// key 0 (unowned).
constexpr int k_adds_max = 4096;
// Caps the nodes of one hf_spr_walk2 call, which keeps its per-node array on the stack.
constexpr int k_walk_max = 416;
// s_seen is pruned only after it grows past this size.
constexpr std::size_t k_seen_max = 8192;

// One hf_spr_add note: the node, the key in force when it was added (the piece when set, else the
// object) and the object itself.
struct Add {
    std::uint16_t node;
    std::uint32_t key, owner;
};
// One node of an hf_spr_node walk, in walk order; ordinal counts the earlier nodes of the walk
// that share its key.
struct Node {
    std::uint32_t key;
    std::uint16_t ordinal;
    std::int16_t x, y;
    std::int32_t first;
    std::uint32_t owner;
};
// The last position and capture frame of a key and ordinal, used for motion when the frame just
// before has no match.
struct Seen {
    std::int16_t x, y;
    std::uint64_t frame;
};

// A nonzero s_piece takes the place of s_owner as the key of new adds.
std::uint32_t s_owner = 0, s_piece = 0;
// s_adds gathers adds until a walk ends; hf_spr_walk_end swaps it into s_adds_walk, the list
// hf_spr_walk2 searches.
std::vector<Add> s_adds, s_adds_walk;
std::vector<Node> s_nodes;
// The tags of the last walk, waiting for hf_display_end to copy them into a capture whose
// displayed table matches.
SprTag s_pending[k_hf_tags];
std::uint8_t s_pending_sat[640];
SprHostPiece s_pending_host[k_hf_host_max];
// Number of host pieces seen by the last walk; 0 after a plain walk, so host tags are then never
// copied.
int s_pending_nhost = 0;
// The table entries the last walk covered, from s_pending_from up to, but not including,
// s_pending_to.
int s_pending_from = 0, s_pending_to = 0;
// Key and ordinal in one 64-bit word: a piece key (bits 24-30 set) and an
// object address sharing their low bits stay apart.
std::unordered_map<std::uint64_t, Seen> s_seen;
// The two capture buffers alternate; s_writing, s_latest and s_prev index them, with -1 meaning
// none.
std::unique_ptr<Cap> s_cap[2];
int s_writing = -1, s_latest = -1, s_prev = -1;
// Logic frame counter, raised by hf_frame_done, that stamps each finished capture.
std::uint64_t s_frames = 0;
// The line after the last captured one; a VRAM change is tagged with it so replay applies it from
// that line on.
int s_line_next = 0;

bool on() { return g_opt.high_fps != 0; }

// Ordinal in the low 16 bits and key in bits 16 to 47, so e.g. key 0x7F000010 with ordinal 2 gives
// 0x7F0000100002.
std::uint64_t seen_key(std::uint32_t key, std::uint16_t ordinal) { return std::uint64_t(key) << 16 | ordinal; }

// The newest add of a node in a list, or null.
const Add* add_of(const std::vector<Add>& adds, std::uint16_t node)
{
    // Searched from the back, so a node address that was reused takes its latest add.
    for (auto it = adds.rbegin(); it != adds.rend(); ++it)
        if (it->node == node) return &*it;
    return nullptr;
}

void copy_ram_sat()
{
    for (int i = 0; i < 640; ++i) s_pending_sat[i] = ws::m8(k_ram_sat + std::uint32_t(i));
}

// cls, dx and dy stay zero here; measure sets them once the capture is finished.
SprTag tag_of(std::uint32_t key, std::uint16_t ordinal, std::int16_t x, std::int16_t y, std::uint32_t owner)
{
    SprTag t{};
    t.key = key;
    t.ordinal = ordinal;
    t.x = x;
    t.y = y;
    t.valid = 1;
    t.owner = owner;
    return t;
}

bool playing(std::uint16_t section)
{
    // Gameplay only for section values in this range while both RAM bytes read zero.
    return section >= 0x1100 && section <= 0x4FFF && ws::m8(0xFFF703) == 0 && ws::m8(0xFFF702) == 0;
}

// The pending table tags hold only when the displayed sprite table is the
// walked one: the link byte never counts, x only without the wide view
// (which moves sprites sideways).
bool table_matches(const Cap& c)
{
    // Bytes 0 to 2 and 4 to 5 of each entry are always compared, byte 3 never, and bytes 6 to 7
    // only without the wide view; e.g. entry 2, byte 4 is checked at base + 20.
    const std::uint32_t base = hf_sat_base(c.vdp);
    const bool with_x = g_opt.widescreen == 0;
    // The walked range is clipped to entries 0 to 79.
    for (int j = std::max(s_pending_from, 0); j < std::min(s_pending_to, k_hf_table_tags); ++j)
        for (int b = 0; b < 8; ++b) {
            if (b == 3 || (b >= 6 && !with_x)) continue;
            if (s_pending_sat[8 * j + b] != c.vdp.vram[(base + std::uint32_t(8 * j + b)) & 0xFFFF]) return false;
        }
    return true;
}

bool host_matches(const Cap& c)
{
    // No host pieces at the walk, or a count different from the displayed one, leaves the capture
    // without host tags.
    if (s_pending_nhost == 0 || s_pending_nhost != c.host_count) return false;
    for (int i = 0; i < c.host_count; ++i) {
        const SprHostPiece &a = c.host[i], &b = s_pending_host[i];
        if (a.y != b.y || a.size != b.size || a.attr != b.attr) return false;
        if (g_opt.widescreen == 0 && a.x != b.x) return false;
    }
    return true;
}

// The capture finished for the frame before this one, if any.
const Cap* match_source(std::uint64_t frame)
{
    // The latest is tried before the previous one; the capture being measured can't match itself,
    // since its frame is not one less than its own.
    for (int i : {s_latest, s_prev}) {
        if (i < 0) continue;
        const Cap& c = *s_cap[i];
        if (c.valid && c.frame + 1 == frame) return &c;
    }
    return nullptr;
}

// The nearest valid tag of the other capture with this key (or owner), one
// with the same ordinal at once.
const SprTag* find_match(const Cap& other, const SprTag& t)
{
    // E.g. t with key K, ordinal 1 at (12,10), and other holding K ordinal 0 at (10,10) and K
    // ordinal 2 at (50,10): no ordinal 1 exists, distances 2 and 38, so ordinal 0 is chosen.
    const SprTag* best = nullptr;
    int best_d = 0;
    for (const SprTag& o : other.tags) {
        if (!o.valid || o.key != t.key) continue;
        if (o.ordinal == t.ordinal) return &o;
        const int d = std::abs(t.x - o.x) + std::abs(t.y - o.y);
        if (!best || d < best_d) best = &o, best_d = d;
    }
    // The owner search runs only when no tag has the key and the key differs from a nonzero owner,
    // that is, when the key came from a piece.
    if (best || t.owner == 0 || t.owner == t.key) return best;
    for (const SprTag& o : other.tags) {
        if (!o.valid || o.owner != t.owner) continue;
        const int d = std::abs(t.x - o.x) + std::abs(t.y - o.y);
        if (!best || d < best_d) best = &o, best_d = d;
    }
    return best;
}

void measure(Cap& c)
{
    const Cap* other = match_source(c.frame);
    for (SprTag& t : c.tags) {
        if (!t.valid) continue;
        t.cls = hf_new;
        t.dx = t.dy = 0;
        if (t.key == 0) {
            t.cls = hf_unowned;
            continue;
        }
        bool moved = false;
        int dx = 0, dy = 0;
        if (const SprTag* o = other ? find_match(*other, t) : nullptr) {
            dx = t.x - o->x;
            dy = t.y - o->y;
            moved = true;
        } else if (auto it = s_seen.find(seen_key(t.key, t.ordinal)); it != s_seen.end()) {
            const Seen& s = it->second;
            // Only notes one or two frames old count; a two-frame gap is halved with truncation,
            // e.g. x from 10 to 31 gives dx 10.
            if (s.frame < c.frame && c.frame - s.frame <= 2) {
                const int apart = int(c.frame - s.frame);
                dx = (t.x - s.x) / apart;
                dy = (t.y - s.y) / apart;
                moved = true;
            }
        }
        if (!moved) continue;
        t.dx = std::int16_t(dx);
        t.dy = std::int16_t(dy);
        // A motion over 48 on either axis is classed snapped and won't be moved; exactly 48 still
        // counts as matched.
        t.cls = (std::abs(dx) > k_hf_snap || std::abs(dy) > k_hf_snap) ? hf_snapped : hf_matched;
    }
    // Notes three or more frames old can no longer serve the two-frame window, so they are
    // dropped, but only once the map grows past its limit.
    if (s_seen.size() > k_seen_max)
        std::erase_if(s_seen, [&](const auto& e) { return e.second.frame + 3 <= c.frame; });
    // Positions are recorded after classifying, so this frame's own notes never feed its motion.
    for (const SprTag& t : c.tags)
        if (t.valid && t.key != 0) s_seen[seen_key(t.key, t.ordinal)] = Seen{t.x, t.y, c.frame};
}

}  // namespace

void hf_display_begin()
{
    if (!on()) {
        s_writing = -1;
        return;
    }
    // Both buffers are made on first use only and then kept; a later forget leaves them allocated.
    if (!s_cap[0]) {
        for (auto& c : s_cap) {
            c = std::make_unique<Cap>();
            c->valid = 0;
            c->frame = 0;
            c->section = 0;
            c->gameplay = 0;
            c->lines = 0;
            std::memset(&c->vdp, 0, sizeof c->vdp);
            std::memset(c->line, 0, sizeof c->line);
            std::memset(c->tags, 0, sizeof c->tags);
            c->margin = 0;
            std::memset(&c->bars, 0, sizeof c->bars);
            c->host_count = 0;
            std::memset(c->host, 0, sizeof c->host);
        }
    }
    // Writes into whichever buffer is not s_prev, so the previous logic frame's capture survives
    // while this one is built; s_latest may be the one overwritten.
    s_writing = s_prev == 0 ? 1 : 0;
    Cap& c = *s_cap[s_writing];
    // Invalid until hf_display_end, so hf_interpolate refuses this buffer if s_latest still points
    // at it.
    c.valid = 0;
    c.lines = 0;
    c.vdp = g_machine.vdp;
    c.host_count = 0;
    c.margin = 0;
    c.changes.clear();
    c.colours.clear();
    c.palettes.clear();
    s_line_next = 0;
    if (spr_host_on()) {
        const SprHostPiece* drawn = nullptr;
        // The host table is taken at the frame start, clamped to 256 pieces; a null table gives
        // none.
        const int n = std::clamp(spr_host_drawn(&drawn), 0, k_hf_host_max);
        if (drawn && n > 0) std::memcpy(c.host, drawn, sizeof(SprHostPiece) * std::size_t(n));
        c.host_count = drawn ? n : 0;
    }
}

void hf_display_line(int line)
{
    // Called with no capture open, or a line outside 0 to 239, it does nothing.
    if (s_writing < 0 || line < 0 || line >= k_hf_lines) return;
    Cap& c = *s_cap[s_writing];
    const KVDP& v = g_machine.vdp;
    HfLine& l = c.line[line];
    std::memcpy(l.vsram, v.vsram, sizeof l.vsram);
    std::memcpy(l.regs, v.regs, sizeof l.regs);
    l.carry = v.dot_overflow;
    // The line's horizontal scroll: plane A's word at the entry, plane B's at entry + 2.
    const std::uint32_t at = hf_hscroll_entry(v.regs, line);
    l.scroll_a = std::uint16_t(v.vram[at] << 8 | v.vram[(at + 1) & 0xFFFF]);
    l.scroll_b = std::uint16_t(v.vram[(at + 2) & 0xFFFF] << 8 | v.vram[(at + 3) & 0xFFFF]);

    std::int32_t* set = nullptr;
    std::uint16_t* values = nullptr;
    // Columns past the count ws_margin_columns returns are stored as unset.
    const int columns = ws_margin_columns(&set, &values);
    l.any_column = 0;
    for (int m = 0; m < k_hf_columns; ++m) {
        const bool is_set = m < columns && set[m] != 0;
        l.column_set[m] = is_set ? 1 : 0;
        l.column[m][0] = is_set ? values[2 * m] : 0;
        l.column[m][1] = is_set ? values[2 * m + 1] : 0;
        l.any_column |= l.column_set[m];
    }
    // Marks the capture so present.cpp applies margin columns on every line.
    if (l.any_column) c.margin = 1;

    // A new colour record, with the converted palette beside it, is stored only when CRAM differs
    // from the last record, so a frame with one CRAM holds one record.
    if (c.colours.empty() || std::memcmp(c.colours.back().data(), v.cram, sizeof v.cram) != 0) {
        auto& colour = c.colours.emplace_back();
        std::memcpy(colour.data(), v.cram, sizeof v.cram);
        auto& palette = c.palettes.emplace_back();
        std::memcpy(palette.data(), nm_palette(), sizeof(std::uint32_t) * 256);
    }
    l.colour = std::uint16_t(c.colours.size() - 1);
    // A frame whose last lines are never captured keeps a smaller count; replay and drawing stop
    // there.
    c.lines = std::max(c.lines, line + 1);
    s_line_next = line + 1;
}

void hf_display_vram(unsigned address)
{
    if (s_writing < 0) return;
    const std::uint16_t a = std::uint16_t(address);
    // The byte is read after the write, and replay puts it in from line s_line_next on.
    s_cap[s_writing]->changes.push_back({std::uint16_t(s_line_next), a, g_machine.vdp.vram[a]});
}

void hf_display_end()
{
    if (s_writing < 0) return;
    Cap& c = *s_cap[s_writing];
    c.valid = 1;
    c.frame = s_frames;
    c.section = ws::m16(0xFFF602);
    c.gameplay = playing(c.section) ? 1 : 0;
    // Tags are cleared first, so a capture whose table doesn't match the walk carries no table
    // tags.
    std::memset(c.tags, 0, sizeof c.tags);

    g_hf_dbg[displays] += 1;
    g_hf_dbg[play_displays] += std::uint64_t(c.gameplay);
    if (s_pending_to > 0 && table_matches(c)) {
        g_hf_dbg[displays_tagged] += 1;
        g_hf_dbg[play_tagged] += std::uint64_t(c.gameplay);
        // All 80 pending tags are copied; entries outside the walked range stay zero (invalid)
        // from the walk's clear.
        std::memcpy(c.tags, s_pending, sizeof(SprTag) * k_hf_table_tags);
    }

    // Bars are kept only with the wide view on and at least one side nonzero.
    if (g_opt.widescreen != 0 && (g_ws_bars.left != 0 || g_ws_bars.right != 0)) {
        c.bars = g_ws_bars;
    } else {
        c.bars.left = c.bars.right = 0;
        c.bars.count = 0;
    }

    if (c.host_count != 0) g_hf_dbg[host_displays] += 1;
    if (host_matches(c)) {
        std::memcpy(c.tags + k_hf_table_tags, s_pending + k_hf_table_tags, sizeof(SprTag) * std::size_t(c.host_count));
        g_hf_dbg[host_tagged] += 1;
    }

    // Measured before s_latest moves here, so match_source still sees the earlier captures.
    measure(c);
    s_latest = s_writing;
    s_writing = -1;
}

void hf_spr_owner(std::uint32_t owner)
{
    ENH_HOOK(hf_spr_owner(owner));
    s_owner = owner;
}

void hf_spr_add(std::uint16_t node)
{
    ENH_HOOK(hf_spr_add(node));
    if (!on()) return;
    if (s_adds.size() > k_adds_max) s_adds.clear();
    // The key is the piece tag while one is set, else the running object; the object is kept as
    // owner either way.
    s_adds.push_back({node, s_piece ? s_piece : s_owner, s_owner});
}

void hf_spr_piece(std::uint32_t tag)
{
    ENH_HOOK(hf_spr_piece(tag));
    // Keeps the tag's low 24 bits and sets bits 24 to 30, e.g. 0x00123456 becomes 0x7F123456.
    s_piece = tag ? (tag & 0xFFFFFFu) | 0x7F000000u : 0;
}

std::uint32_t hf_spr_current_owner() { return s_piece ? s_piece : s_owner; }

void hf_spr_node(std::uint16_t node, std::int16_t x, std::int16_t y, int first)
{
    ENH_HOOK(hf_spr_node(node, x, y, first));
    if (!on()) return;
    // The first node of a walk sets where its pending range starts.
    if (s_nodes.empty()) s_pending_from = first;
    const Add* a = add_of(s_adds, node);
    const std::uint32_t key = a ? a->key : 0;
    if (key == 0) g_hf_dbg[unowned_nodes] += 1;
    // Counted over the walk's earlier nodes, so the third node with one key gets ordinal 2.
    const auto ordinal = std::uint16_t(std::count_if(s_nodes.begin(), s_nodes.end(), [&](const Node& n) { return n.key == key; }));
    // The stored position is the given one plus the 16-bit words at these two RAM addresses.
    const auto vx = std::int16_t(x + ws::m16(0xFF9DD8));
    const auto vy = std::int16_t(y + ws::m16(0xFF9DDA));
    s_nodes.push_back({key, ordinal, vx, vy, first, a ? a->owner : 0});
}

void hf_spr_walk_end(int end)
{
    ENH_HOOK(hf_spr_walk_end(end));
    if (!on()) return;
    std::memset(s_pending, 0, sizeof s_pending);
    g_hf_dbg[walks] += 1;
    if (s_nodes.empty()) {
        s_pending_to = 0;
    } else {
        // Each node owns the entries from its first up to the next node's first, the last node up
        // to end; e.g. firsts 0 and 3 with end 5 give entries 0 to 2 and 3 to 4.
        s_pending_to = std::min(end, k_hf_table_tags);
        for (std::size_t i = 0; i < s_nodes.size(); ++i) {
            const Node& n = s_nodes[i];
            const int to = i + 1 < s_nodes.size() ? s_nodes[i + 1].first : s_pending_to;
            for (int e = std::max(n.first, 0); e < std::min(to, k_hf_table_tags); ++e)
                s_pending[e] = tag_of(n.key, n.ordinal, n.x, n.y, n.owner);
        }
    }
    copy_ram_sat();
    // A plain walk leaves no host pieces, so host tags are only copied after hf_spr_walk2.
    s_pending_nhost = 0;
    s_nodes.clear();
    // The adds of this walk move to s_adds_walk for hf_spr_walk2; s_adds starts empty for the next
    // walk.
    std::swap(s_adds, s_adds_walk);
    s_adds.clear();
}

void hf_spr_walk2(const HfWalkNode* nodes, int count, const std::uint16_t* order, int first, int ntable,
                  const SprHostPiece* host, int nhost)
{
    ENH_HOOK(hf_spr_walk2(nodes, count, order, first, ntable, host, nhost));
    if (!on()) return;
    count = std::clamp(count, 0, k_walk_max);
    struct Keyed {
        std::uint32_t key, owner;
        std::uint16_t ordinal;
    };
    Keyed keyed[k_walk_max];
    for (int i = 0; i < count; ++i) {
        Keyed& k = keyed[i];
        // A host node carries its key, which also serves as its owner.
        if (nodes[i].node == 0) {
            k.key = k.owner = nodes[i].key;
        } else {
            const Add* a = add_of(s_adds_walk, nodes[i].node);
            k.key = a ? a->key : 0;
            k.owner = a ? a->owner : 0;
        }
        k.ordinal = 0;
        // Counts earlier nodes with the same key, as hf_spr_node does.
        for (int j = 0; j < i; ++j) k.ordinal += keyed[j].key == k.key;
    }
    std::memset(s_pending, 0, sizeof s_pending);
    const int hosts = std::clamp(nhost, 0, k_hf_host_max);
    ntable = std::max(ntable, 0);
    for (int i = 0; i < ntable + hosts; ++i) {
        // The first ntable order entries fill table tags from first on; the rest fill host tags
        // from 80 on.
        const int tag = i < ntable ? first + i : k_hf_table_tags + (i - ntable);
        if (tag < 0 || (i < ntable && tag >= k_hf_table_tags)) continue;
        const int n = order[i];
        // An order index past the clamped node count leaves that tag empty.
        if (n >= count) continue;
        const Keyed& k = keyed[n];
        s_pending[tag] = tag_of(k.key, k.ordinal, nodes[n].x, nodes[n].y, k.owner);
    }
    s_pending_from = first;
    s_pending_to = std::min(first + ntable, k_hf_table_tags);
    copy_ram_sat();
    s_pending_nhost = hosts;
    if (hosts > 0) std::memcpy(s_pending_host, host, sizeof(SprHostPiece) * std::size_t(hosts));
}

void hf_frame_done()
{
    s_frames += 1;
    // Until the next capture ends, latest and prev are the same, and hf_interpolate draws nothing.
    s_prev = s_latest;
}

void hf_capture_forget()
{
    // Pending tags and s_adds_walk stay; only hf_reset_for_test clears them.
    s_writing = s_prev = s_latest = -1;
    s_adds.clear();
    s_nodes.clear();
    s_seen.clear();
}

void hf_reset_for_test()
{
    hf_capture_forget();
    s_adds_walk.clear();
    s_owner = s_piece = 0;
    s_frames = 0;
    s_pending_from = s_pending_to = s_pending_nhost = 0;
    std::memset(s_pending, 0, sizeof s_pending);
    std::fill(std::begin(g_hf_dbg), std::end(g_hf_dbg), 0);
}

const Cap* hf_cap_latest() { return s_latest >= 0 ? s_cap[s_latest].get() : nullptr; }
const Cap* hf_cap_prev() { return s_prev >= 0 ? s_cap[s_prev].get() : nullptr; }
bool hf_cap_latest_is_prev() { return s_latest >= 0 && s_latest == s_prev; }
