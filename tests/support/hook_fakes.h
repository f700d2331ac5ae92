// Fakes of the display-enhancement hooks that the game's routines call:
// while one lives, every hook is recorded (its name and its arguments, in
// call order) and answers what the test set.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "enhance/enh_hooks.h"
#include "machine/kestron_vdp.h"

namespace vt::test {

// One hook call. Integer arguments in order; a record argument as its
// fields, an array as its elements after the plain arguments:
//   ws_draw_piece:        x, y, size, source, attributes, art
//   spr_host_table_built: count, lost, then y, size, link, attributes, x of each entry
//   spr_host_nodes, ws_draw_nodes: none
//   ws_draw_log_node:     the node's serial (-1 for none), then the ten values
//   ws_note_place:        kind, x (as the signed value it carries), moved,
//                         object, script
//   hf_spr_walk2:         count, first, ntable, nhost, then node, key, x, y of
//                         each node, the ntable + nhost order words, the
//                         host entries as for spr_host_table_built
struct HookCall {
    std::string name;
    std::vector<std::int64_t> args;
    bool operator==(const HookCall&) const = default;
};
void PrintTo(const HookCall& c, std::ostream* os);

class HookFakes : public EnhHooks {
public:
    HookFakes();   // installs itself
    ~HookFakes();  // and goes
    HookFakes(const HookFakes&) = delete;
    HookFakes& operator=(const HookFakes&) = delete;

    std::vector<HookCall> calls;
    // The names of the calls, in order.
    std::vector<std::string> names() const;
    // No calls, and the answers of the off bodies.
    void reset();

    // What the hooks answer (as their off bodies until set).
    bool draw_on = false, host_on = false, logging = false;
    int hud_kind = 0, reach = 80;
    int place_left = 0, place_right = 0, area_left = 0, area_right = 0, win_left = 0, win_right = 0;
    std::vector<SprHostNode> refused, margin;  // spr_host_nodes, ws_draw_nodes

    void ws_scene_begin(std::uint32_t descriptor) override;
    int ws_place_left() override;
    int ws_place_right() override;
    int ws_area_left() override;
    int ws_area_right() override;
    int ws_win_left() override;
    int ws_win_right() override;
    void ws_note_place(int kind, unsigned x, int moved, int object, int script) override;
    bool spr_host_on() override;
    void spr_host_list_reset() override;
    void spr_host_list_refused(int kind, std::uint32_t frame, std::int16_t x, std::int16_t y,
                               std::uint16_t attributes, std::uint16_t key) override;
    int spr_host_nodes(const SprHostNode** nodes) override;
    void spr_host_table_built(const SprHostPiece* entries, int count, int lost) override;
    void spr_host_table_sent() override;
    void spr_host_table_cleared() override;
    void spr_host_cover() override;
    void hf_spr_owner(std::uint32_t owner) override;
    void hf_spr_add(std::uint16_t node) override;
    void hf_spr_piece(std::uint32_t tag) override;
    void hf_spr_node(std::uint16_t node, std::int16_t x, std::int16_t y, int first) override;
    void hf_spr_walk_end(int end) override;
    void hf_spr_walk2(const HfWalkNode* nodes, int count, const std::uint16_t* order, int first, int ntable,
                      const SprHostPiece* host, int nhost) override;
    bool ws_draw_on() override;
    int ws_draw_reach() override;
    void ws_draw_node(int kind, std::uint32_t frame, std::int16_t x, std::int16_t y, std::uint16_t attributes,
                      std::uint16_t key, std::uint32_t owner) override;
    void ws_draw_list_reset() override;
    void ws_draw_begin() override;
    void ws_draw_walk_end() override;
    int ws_draw_nodes(const SprHostNode** nodes) override;
    void ws_draw_piece(const WsMarginPiece* piece) override;
    void ws_draw_unsupported() override;
    bool ws_draw_logging() override;
    void ws_draw_log_node(const SprHostNode* node, std::uint32_t frame, std::int16_t x, std::int16_t y,
                          int resident, int stored, int sent, int left, int top, int right, int bottom) override;
    void ws_draw_sent() override;
    void ws_draw_cleared() override;
    int ws_hud_direct_kind() override;
    void ws_hud_direct_begin(int kind) override;
    void ws_hud_tag(std::uint16_t start, std::uint16_t end, int kind) override;
    void ws_hud_direct_end() override;

private:
    EnhHooks* before_;
    void note(const char* name, std::vector<std::int64_t> args = {});
    int answer(const char* name, int value);
};

}  // namespace vt::test
