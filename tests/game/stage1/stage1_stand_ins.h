// Stand-ins for the neighbours of stage 1's routines: each keeps the
// registers its binding names, logs the registers it was entered with and
// does the least its subsystem promises (objects handed out from the
// pool's first blocks while `blocks_free` lasts, random words from a list,
// a frame end that leaves the frame loop after a number of frames).
// Stage1Test is the fixture: the stand-ins' state fresh.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "tests/support/game_kit.h"

namespace stage1_test {

struct Entry {
    std::uint32_t address;
    vt::test::Cpu cpu;
};

struct StandIns {
    std::vector<Entry> log;            // every stand-in's entry, in order
    int blocks_free = 40;              // pool blocks left for the object stand-ins
    int blocks_used = 0;
    std::vector<std::uint16_t> rand_words;  // Rand_Next's answers in turn (then 0)
    std::size_t rand_next = 0;
    std::uint16_t rand_below = 0;      // Rand_Below's answer (modulo the bound)
    int frames_before_exit = 1;        // Frame_End leaves the loop on this call
    std::function<void()> on_frame_end;
    std::function<void()> on_terrain;  // the terrain routine's body
    std::uint32_t caller_target = 0;   // what the caller stand-in calls
    bool caller_resumed = false;       // whether its code after the call ran
    bool knock_took = true;            // the enemy knock's Z
    std::uint8_t tint_level = 0;       // the line-3 tint step's level
};
StandIns& stand_ins();

// The registers a stand-in was entered with, the n-th time (0 first).
const vt::test::Cpu& entry_of(std::uint32_t address, int n = 0);
int entries_of(std::uint32_t address);
// The stand-ins entered, in order.
std::vector<std::uint32_t> entered();

// Block k as the object stand-ins hand them out.
constexpr std::uint32_t block(int k) { return 0xFFFFAD54u + 90u * std::uint32_t(k); }

// A terrain routine at this address runs stand_ins().on_terrain.
inline constexpr std::uint32_t k_terrain = 0x051000;

// A routine at this address calls stand_ins().caller_target as a JSR and
// notes that it got control back: a routine that abandons its caller's
// caller (an OrQuit spawn) or returns through a planted address is run
// under it.
inline constexpr std::uint32_t k_caller = 0x051020;

class Stage1Test : public vt::test::GameTest {
protected:
    void SetUp() override;
    // Runs `target` under the caller stand-in.
    vt::test::RunResult run_called(std::uint32_t target, const vt::test::Cpu& in = {});
};

}  // namespace stage1_test
