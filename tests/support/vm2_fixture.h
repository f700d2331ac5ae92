// The kit for tests of actor script operations (VM2) and the routines built
// on them, on top of the game test kit: an actor in the pool's first four
// blocks, scripts planted in ROM or work RAM, turns run through the actor's
// handler with how they ended, the registers at each Yield, and test
// operations.
//
// A test program lists the game/actors/ units it runs: at least
// 0007D2_vm2_core.cpp (the turn and the yields), and 002CB2_script_flow.cpp
// where scripts use Goto, Gosub or Return (the actor's idle coroutine
// script is a Return). Test operations are either RAM code (vm2_ram_op, at
// $FF8000 and above: words $8000-$FFFF) or QZ_ROUTINEs of the test's own at
// the free addresses k_vm2_free_op onwards, which end as operations do, with
// vm2_dispatch (game/actors/actors.h).
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "tests/support/game_kit.h"

namespace vt::test {

// A script actor's four blocks, as 68000 addresses in the $FFFFxxxx form the
// handles give.
struct Vm2Actor {
    std::uint32_t obj, motion, block, sprite;  // A6, A3, A4, A5
};

// The actor of blocks 4n .. 4n + 3 of the pool ($FFAD54, 90 bytes a block).
Vm2Actor vm2_actor(int n);
// Writes an actor's handler ($000007D2), the handles of its blocks and its
// idle coroutines ($00002D28) into work RAM.
void plant_vm2_actor(const Vm2Actor& a);

inline constexpr std::uint32_t k_vm2_run = 0x0007D2;   // the turn
inline constexpr std::uint32_t k_vm2_idle = 0x002D28;  // the idle coroutine script
// Where tests put their scripts: ROM, and work RAM (either view).
inline constexpr std::uint32_t k_script_rom = 0x060000;
inline constexpr std::uint32_t k_script_ram = 0xFFFF9000;
// Addresses no routine of the game has (the cartridge header), for test
// operations: k_vm2_free_op, + 2, .. up to $0001FE. Their words are the
// addresses.
inline constexpr std::uint32_t k_vm2_free_op = 0x000100;

// Operation words of the core and of the script flow.
namespace op2 {
inline constexpr std::uint16_t next = 0x07E0, skip_word = 0x07E4, native = 0x07FC, enter = 0x07FE,
                               set_owner_id = 0x0804, set_resume = 0x080C, set_resume_here = 0x0818,
                               yield_goto = 0x0820, yield = 0x0822, yield_again = 0x0826,
                               call_native_rel = 0x2CB2, call_native = 0x2CBC,
                               call_native_rel_saved = 0x2CC4, gosub_abs_args = 0x2CE6,
                               gosub_args = 0x2D00, gosub_args3 = 0x2D04, gosub_args2 = 0x2D08,
                               gosub = 0x2D10, goto_abs = 0x2D1A, skip_goto = 0x2D20, go_to = 0x2D22,
                               ret = 0x2D2A, call_native_rel_switch = 0x2D30,
                               call_native_switch = 0x2D40;
}

// The relative offset, in the offset word at `at`, that names `target`.
std::uint16_t rel(std::uint32_t at, std::uint32_t target);

// Code in work RAM that works as an operation: the body runs on the
// register file, then the word at A2 is dispatched (A0 left as it is),
// unless the body transferred control itself.
void vm2_ram_op(std::uint32_t address, std::function<void()> body);
// Ends the running turn as a kill does: A7 := Vm2YieldSP, D0 := $FFFFFFFF,
// N set, Z, V and C clear; the return that follows (a routine's that binds
// neither D0 nor the condition codes, or a ram_stub's) goes back to the
// turn's caller.
void vm2_end_turn_killed();

// One turn as its caller sees it.
struct Vm2Turn {
    RunResult run;                  // the registers as the turn left them
    std::uint32_t d0;               // 0 after a yield, $FFFFFFFF after a kill
    bool z;                         // set after a yield, clear after a kill
    std::int32_t a7_balance;        // A7 after the turn minus A7 before it
    std::uint32_t resume;           // the actor's resume address (Vm2Block +42) after it
    std::vector<Cpu> yields;        // the registers at each entry of Yield, before it ran
    bool yielded() const { return d0 == 0 && z && a7_balance == 0; }
    bool killed() const { return d0 == 0xFFFFFFFF && !z && a7_balance == 0; }
};

// Tests with one actor (vm2_actor(0)) planted, the idle coroutine script
// (word $2D2A, Return) at $002D28 and the kit's stack in work RAM.
class Vm2Test : public GameTest {
protected:
    void SetUp() override;

    // Plants words at a ROM or work-RAM address; returns the address after
    // the last one.
    std::uint32_t script(std::uint32_t at, const std::vector<std::uint16_t>& words);
    // The actor's resume address: where its next turn starts.
    void resume_at(std::uint32_t address);
    // The registers a turn starts with: A6 the actor, A7 the kit's stack.
    Cpu actor_cpu() const;
    // Runs a turn: a call of the actor's handler ($0007D2) with `in`.
    Vm2Turn turn(const Cpu& in, const Stops& stops = {});
    Vm2Turn turn() { return turn(actor_cpu()); }
    // A turn of the given words followed by a Yield, planted at
    // k_script_rom and resumed there.
    Vm2Turn run_script(const std::vector<std::uint16_t>& words, const Cpu& in);
    Vm2Turn run_script(const std::vector<std::uint16_t>& words) { return run_script(words, actor_cpu()); }

    Vm2Actor actor = vm2_actor(0);
};

}  // namespace vt::test
