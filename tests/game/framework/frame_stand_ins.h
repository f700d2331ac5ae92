// Stand-ins for the neighbours of the frame protocol, the scene set-up, the
// scene exits and the scene loops: each keeps the registers its binding
// names and does the least its subsystem promises, and what it saw is kept
// here. FrameTest is the fixture: vectors planted, the V-int enabled and
// unmasked, the stand-ins' state fresh.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "tests/support/game_kit.h"

namespace frame_test {

struct StandIns {
    // The V-int handler: FrameBusy at each run it counted, and the number
    // of full-path runs of one wait before it sets VIntDone (1: the first).
    std::vector<std::uint8_t> vint_busy;
    int vint_done_after = 1;
    int vint_full_runs = 0;

    // Rand_Next's words in turn (then 0).
    std::vector<std::uint16_t> rand_words;
    std::size_t rand_next = 0;

    // Obj_RunList: runs this each time (the frame's object code).
    std::function<void()> on_objects;

    // Obj_NewClear: blocks handed out, and how many it has left.
    int objects_made = 0;
    int objects_left = 2;

    // What ObjPool_Init and ArtCache_Init were given.
    std::uint16_t pool_blocks = 0, art_blocks = 0;
    std::uint32_t pool_base = 0;
};
StandIns& stand_ins();

// The blocks Obj_NewClear hands out: the pool's first blocks, as
// sign-extended short addresses.
inline std::uint32_t object_block(int n) { return 0xFFFFAD54u + 90u * std::uint32_t(n); }

// Register values the stand-ins leave, to see them come back.
inline constexpr std::uint32_t k_sat_a1 = 0xFFFF9B5E;  // Spr_BuildSAT's A1
inline constexpr std::uint32_t k_dma_d1 = 0x93409400;  // Spr_QueueSATDMA's D1
inline constexpr std::uint32_t k_view_d2 = 0x00002222; // Camera_UpdateView's D2

class FrameTest : public vt::test::GameTest {
protected:
    void SetUp() override;
    // A run with the V-int enabled and unmasked.
    vt::test::RunResult run_frame(std::uint32_t address, vt::test::Cpu in = {},
                                  const vt::test::Stops& stops = {});
};

}  // namespace frame_test
