/*
 * Records each enhancement-hook call as a HookCall (its name and its integer arguments) and
 * answers from fields the test sets. The constructor installs the object as g_enh_hooks and keeps
 * the one it replaced; the destructor puts that one back, so fakes nest and the innermost living
 * one gets the calls. Each override goes through note, which only records, or answer, which
 * records and then returns a set value. Record and array arguments are flattened into the argument
 * list, and the two node queries hand out the refused and margin vectors' own storage.
 */
#include "tests/support/hook_fakes.h"

namespace vt::test {

namespace {

// Appends five values per entry, in the order y, size, link, attr, x, for n entries of p; two
// entries add ten values, and an n of 0 adds nothing and reads no entry.
void add_pieces(std::vector<std::int64_t>& args, const SprHostPiece* p, int n)
{
    for (int i = 0; i < n; ++i) args.insert(args.end(), {p[i].y, p[i].size, p[i].link, p[i].attr, p[i].x});
}

// Points *nodes at the vector's own storage, or at null when it is empty, and returns its size;
// per std::vector's rules, that pointer is invalidated if the test later grows or clears refused
// or margin.
int nodes_of(const std::vector<SprHostNode>& v, const SprHostNode** nodes)
{
    *nodes = v.empty() ? nullptr : v.data();
    return int(v.size());
}

}  // namespace

// gtest prints a HookCall through this in a failed expectation, as name(a, b, c); there is no
// separator before the first argument, and empty args print as name().
void PrintTo(const HookCall& c, std::ostream* os)
{
    *os << c.name << "(";
    for (std::size_t i = 0; i < c.args.size(); ++i) *os << (i ? ", " : "") << c.args[i];
    *os << ")";
}

// before_ may be another living fake, which the destructor restores, so fakes must end in the
// reverse order of their creation, as nested scopes in a test do.
HookFakes::HookFakes() : before_(g_enh_hooks) { g_enh_hooks = this; }

HookFakes::~HookFakes() { g_enh_hooks = before_; }

std::vector<std::string> HookFakes::names() const
{
    std::vector<std::string> out;
    for (const HookCall& c : calls) out.push_back(c.name);
    return out;
}

// Sets the same values as the header's initializers, so a reset fake answers like a new one (reach
// back to 80); before_ is untouched, so the installation stays as it is.
void HookFakes::reset()
{
    calls.clear();
    draw_on = host_on = logging = false;
    hud_kind = 0;
    reach = 80;
    place_left = place_right = area_left = area_right = win_left = win_right = 0;
    refused.clear();
    margin.clear();
}

// The args vector is taken by value and moved into the record; name is copied into the record's
// std::string.
void HookFakes::note(const char* name, std::vector<std::int64_t> args) { calls.push_back({name, std::move(args)}); }

// Records the call with no arguments and then returns value unchanged; the six place, area and
// window getters answer through this.
int HookFakes::answer(const char* name, int value)
{
    note(name);
    return value;
}

void HookFakes::ws_scene_begin(std::uint32_t descriptor) { note("ws_scene_begin", {descriptor}); }

int HookFakes::ws_place_left() { return answer("ws_place_left", place_left); }
int HookFakes::ws_place_right() { return answer("ws_place_right", place_right); }
int HookFakes::ws_area_left() { return answer("ws_area_left", area_left); }
int HookFakes::ws_area_right() { return answer("ws_area_right", area_right); }
int HookFakes::ws_win_left() { return answer("ws_win_left", win_left); }
int HookFakes::ws_win_right() { return answer("ws_win_right", win_right); }

// x arrives unsigned but is recorded through int32_t, so a value passed as unsigned(-20) is stored
// as -20 rather than 4294967276.
void HookFakes::ws_note_place(int kind, unsigned x, int moved, int object, int script)
{
    note("ws_note_place", {kind, std::int32_t(x), moved, object, script});
}

bool HookFakes::spr_host_on()
{
    note("spr_host_on");
    return host_on;
}

void HookFakes::spr_host_list_reset() { note("spr_host_list_reset"); }

void HookFakes::spr_host_list_refused(int kind, std::uint32_t frame, std::int16_t x, std::int16_t y,
                                      std::uint16_t attributes, std::uint16_t key)
{
    note("spr_host_list_refused", {kind, frame, x, y, attributes, key});
}

int HookFakes::spr_host_nodes(const SprHostNode** nodes)
{
    note("spr_host_nodes");
    // The count is the size of refused, 0 when it is empty, and nodes is then set to null.
    return nodes_of(refused, nodes);
}

void HookFakes::spr_host_table_built(const SprHostPiece* entries, int count, int lost)
{
    // count and lost come first, then five fields per entry: count 2 and lost 1 give 2 + 10 = 12
    // values.
    std::vector<std::int64_t> args{count, lost};
    add_pieces(args, entries, count);
    note("spr_host_table_built", std::move(args));
}

void HookFakes::spr_host_table_sent() { note("spr_host_table_sent"); }

void HookFakes::spr_host_table_cleared() { note("spr_host_table_cleared"); }

void HookFakes::spr_host_cover() { note("spr_host_cover"); }

void HookFakes::hf_spr_owner(std::uint32_t owner) { note("hf_spr_owner", {owner}); }

void HookFakes::hf_spr_add(std::uint16_t node) { note("hf_spr_add", {node}); }

void HookFakes::hf_spr_piece(std::uint32_t tag) { note("hf_spr_piece", {tag}); }

void HookFakes::hf_spr_node(std::uint16_t node, std::int16_t x, std::int16_t y, int first)
{
    note("hf_spr_node", {node, x, y, first});
}

void HookFakes::hf_spr_walk_end(int end) { note("hf_spr_walk_end", {end}); }

void HookFakes::hf_spr_walk2(const HfWalkNode* nodes, int count, const std::uint16_t* order, int first, int ntable,
                             const SprHostPiece* host, int nhost)
{
    // Four counts, then four values per node, then ntable + nhost order words, then five per host
    // piece: count 1, ntable 2 and nhost 1 give 4 + 4 + 3 + 5 = 16 values.
    std::vector<std::int64_t> args{count, first, ntable, nhost};
    for (int i = 0; i < count; ++i) args.insert(args.end(), {nodes[i].node, nodes[i].key, nodes[i].x, nodes[i].y});
    for (int i = 0; i < ntable + nhost; ++i) args.push_back(order[i]);
    add_pieces(args, host, nhost);
    note("hf_spr_walk2", std::move(args));
}

bool HookFakes::ws_draw_on()
{
    note("ws_draw_on");
    return draw_on;
}

int HookFakes::ws_draw_reach()
{
    note("ws_draw_reach");
    return reach;
}

void HookFakes::ws_draw_node(int kind, std::uint32_t frame, std::int16_t x, std::int16_t y, std::uint16_t attributes,
                             std::uint16_t key, std::uint32_t owner)
{
    note("ws_draw_node", {kind, frame, x, y, attributes, key, owner});
}

void HookFakes::ws_draw_list_reset() { note("ws_draw_list_reset"); }

void HookFakes::ws_draw_begin() { note("ws_draw_begin"); }

void HookFakes::ws_draw_walk_end() { note("ws_draw_walk_end"); }

int HookFakes::ws_draw_nodes(const SprHostNode** nodes)
{
    note("ws_draw_nodes");
    return nodes_of(margin, nodes);
}

void HookFakes::ws_draw_piece(const WsMarginPiece* p)
{
    // Reads the piece through p and records six of its fields in the order the header lists for
    // ws_draw_piece.
    note("ws_draw_piece", {p->x, p->y, p->size, p->source, p->attributes, p->art});
}

void HookFakes::ws_draw_unsupported() { note("ws_draw_unsupported"); }

bool HookFakes::ws_draw_logging()
{
    note("ws_draw_logging");
    return logging;
}

void HookFakes::ws_draw_log_node(const SprHostNode* node, std::uint32_t frame, std::int16_t x, std::int16_t y,
                                 int resident, int stored, int sent, int left, int top, int right, int bottom)
{
    // A null node is recorded as serial -1; otherwise its serial leads the ten values.
    note("ws_draw_log_node",
         {node ? node->serial : -1, frame, x, y, resident, stored, sent, left, top, right, bottom});
}

void HookFakes::ws_draw_sent() { note("ws_draw_sent"); }

void HookFakes::ws_draw_cleared() { note("ws_draw_cleared"); }

int HookFakes::ws_hud_direct_kind()
{
    note("ws_hud_direct_kind");
    return hud_kind;
}

void HookFakes::ws_hud_direct_begin(int kind) { note("ws_hud_direct_begin", {kind}); }

void HookFakes::ws_hud_tag(std::uint16_t start, std::uint16_t end, int kind)
{
    note("ws_hud_tag", {start, end, kind});
}

void HookFakes::ws_hud_direct_end() { note("ws_hud_direct_end"); }

}  // namespace vt::test
