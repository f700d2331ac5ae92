// The fixture of the effect interpreter tests: the pool, the main object
// list and the box lists set up by the game's own routines, effect objects
// made at the list's end, scripts assembled with labels into ROM or work
// RAM, frames of the object list, and test operations that note what they
// saw. Rand_Next and Rand_Below are stood in with planted draws. Programs
// without the real sprite frames add release_stand_in.cpp, whose
// Spr_ReleaseFrame notes the frame words it is given.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "tests/support/game_kit.h"

namespace vt::test {

// Operation words.
namespace op4 {
inline constexpr std::uint16_t next = 0x53BA, skip_word = 0x53BE, native = 0x53C4, enter = 0x53C6,
                               set_resume = 0x53D4, set_resume_here = 0x53E0, yield_goto_abs = 0x53E8,
                               yield_goto = 0x53EE, ret = 0x53F4, gosub = 0x53F6, kill = 0x5406,
                               goto_abs = 0x5422, random_switch = 0x5428, go_to = 0x5432, call_native = 0x5438,
                               replace_self = 0x557A, spawn_run_child = 0x55CA, spawn = 0x5606,
                               spawn_add_vel = 0x560E, jitter_x = 0x56F6, jitter_xy = 0x5702,
                               jitter_heading = 0x5722, jitter_draw_xy = 0x572E, offset_xy = 0x5750,
                               offset_y = 0x5756, offset_heading = 0x576A, fork_or_branch = 0x607C,
                               fork = 0x609E, fork_abs = 0x60AC, fork_abs_and_end = 0x60B8,
                               fork_and_end = 0x60BC, fork_rest_and_end = 0x60C2, child_add_own_vel = 0x6116,
                               from_self = 0x63A2, heading_from_self = 0x63B6, xy_from_self = 0x63C0,
                               clear_polar = 0x63CA;
// Test operations: note takes one operand word and notes it with the
// registers; set_spawn_regs sets D2-D5 from the four longs that follow it.
inline constexpr std::uint16_t note = 0x0100, set_spawn_regs = 0x0102;
}  // namespace op4

inline constexpr std::uint32_t k_run_list = 0x0087B6;
inline constexpr std::uint32_t k_run_object = 0x0053B4;
inline constexpr std::uint32_t k_spawn_block = 0xFFFFDEE2;
inline constexpr std::uint32_t k_free_count = 0xFFFFF4B0;
inline constexpr std::uint32_t k_list_head = 0xFFFFDE8C, k_list_tail = 0xFFFFDE94;

// A script in the making: words, longs and relative offsets to labels,
// planted at its base address (ROM, or work RAM from $FF0000).
class Script {
public:
    explicit Script(std::uint32_t base) : base_(base) {}
    Script& op(std::uint16_t w);
    Script& ops(std::initializer_list<std::uint16_t> ws);
    Script& word(std::uint16_t w) { return op(w); }
    Script& lng(std::uint32_t v);
    Script& rel(const std::string& label);  // a rel16 word to the label ("" = 0)
    Script& abs(const std::string& label);  // the label's address as a long
    Script& label(const std::string& label);
    std::uint32_t at(const std::string& label) const;
    std::uint32_t base() const { return base_; }
    std::uint32_t here() const { return base_ + 2 * std::uint32_t(words_.size()); }
    void plant(RomBuilder& rom) const;

private:
    std::uint32_t base_;
    std::vector<std::uint16_t> words_;
    std::map<std::string, std::uint32_t> labels_;
    std::vector<std::pair<std::size_t, std::string>> rels_, abss_;
};

// What a note operation saw.
struct Note {
    std::uint16_t tag;
    Cpu cpu;       // the registers at its entry
    std::uint8_t free_count;
};

class Vm4Test : public GameTest {
protected:
    void SetUp() override;

    // An effect object at the end of the main list, to start at `resume`.
    std::uint32_t effect(std::uint32_t resume);
    // A hit box taken from the pool and linked at the end of the enemy (or
    // the player) box list.
    std::uint32_t linked_box(bool player_list = false);
    // One pass of the object list.
    RunResult frame();
    // One turn of an object, run as the object list calls its handler.
    RunResult turn(std::uint32_t object, Cpu in = {});
    // One operation word run on `object` as a dispatch would enter it, A4
    // at its operands; A5 is the object unless `in` names a last child.
    RunResult run_op(std::uint16_t code, std::uint32_t a4, std::uint32_t object, Cpu in = {});
    // The objects of the main list in link order (prev links checked).
    std::vector<std::uint32_t> list();
    std::uint8_t free_count() { return ram.get8(k_free_count); }
    // Takes every free block out of the pool.
    void drain_pool();

    std::vector<Note>& notes();
    std::vector<std::uint16_t> tags();
    std::deque<std::uint16_t>& draws();  // what the next random draws give
    int& draw_count();
    std::vector<std::uint16_t>& released();  // frame words given to Spr_ReleaseFrame
};

// The frame words given to the stand-in Spr_ReleaseFrame.
std::vector<std::uint16_t>& released_frames();

}  // namespace vt::test
